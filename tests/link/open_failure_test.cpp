// What a failed open of a cable tells, for each of libticables' open errors:
// no cable, no permission, in use, or the library's own words.
#include "link/open_failure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/send.h"

namespace {

using calclink::Outcome;
using namespace calclink::detail;

// One row of the table: cable, error and deviceWithoutAccess go into OpenFailure, while outcome
// and starts are what must come out.
struct Case {
  const char* label;
  const char* cable;
  int error;
  bool deviceWithoutAccess;
  Outcome outcome;
  // Only the beginning of the message, so a row can leave out advice or library text that follows.
  const char* starts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failure then shows the label instead of raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.label;
}

class OpenFailureSays : public testing::TestWithParam<Case> {};

TEST_P(OpenFailureSays, WhatToDo) {
  const Case& c = GetParam();
  // The dereference needs a cable text that ParseCable accepts, which a new row must provide.
  const calclink::SendReport report =
      OpenFailure(*calclink::ParseCable(c.cable), c.error, c.deviceWithoutAccess);
  EXPECT_EQ(report.outcome, c.outcome) << report.message;
  // Searching backwards from position 0 can match only at the very start: the result is 0 for a
  // message that begins with starts, else npos.
  EXPECT_EQ(report.message.rfind(c.starts, 0), 0u) << report.message;
}

// Names neither cable nor port, unlike the messages of the other rows.
const char kNoPermission[] = "A link cable is connected, but you have no permission to use it.";

// SilverlinkNotConnected and DeviceWithoutAccess differ in the flag alone, which turns NoCable
// into NoPermission for the same error. A text without a number means port 1, while "directlink:2"
// must show port 2. The labels become part of the test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Errors, OpenFailureSays,
    testing::Values(
        Case{"SilverlinkNotConnected", "silverlink", kUsbOpenFailed, false, Outcome::NoCable,
             "The SilverLink USB cable (port 1) is not connected. Plug it in"},
        Case{"DirectlinkNotConnected", "directlink:2", kUsbOpenFailed, false, Outcome::NoCable,
             "The USB cable (DirectLink) (port 2) is not connected."},
        Case{"DeviceWithoutAccess", "silverlink", kUsbOpenFailed, true, Outcome::NoPermission,
             kNoPermission},
        Case{"NoUsbFilesystem", "directlink", kNoUsbFilesystem, false, Outcome::NoCable,
             "The USB cable (DirectLink) (port 1) is not connected."},
        Case{"InUse", "silverlink", kUsbClaimFailed, false, Outcome::CableError,
             "The SilverLink USB cable (port 1) is in use by another program."},
        Case{"SerialWithoutAccess", "blacklink", kNoTtyAccess, false, Outcome::NoPermission,
             "You have no permission to use the serial BlackLink cable (port 1). Add yourself "
             "to the dialout group"},
        Case{"ParallelWithoutAccess", "parallel", kNoParportAccess, false, Outcome::NoPermission,
             "You have no permission to use the parallel link cable (port 1)."},
        Case{"SerialNotThere", "blacklink:3", kTtyOpenFailed, false, Outcome::NoCable,
             "The serial BlackLink cable (port 3) could not be opened. Check that it is "
             "plugged in"},
        Case{"AnyOther", "tie", 9999, false, Outcome::CableError,
             "The virtual link cable (port 1) could not be opened: "}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// A colour calculator on its own USB port (product e008h, as the TI-84 Plus
// Silver Edition): nothing is sent, and the report says why.
TEST(ColourCalculator, NothingIsSent) {
  calclink::Cable cable = *calclink::ParseCable("directlink");
  cable.colourScreen = true;
  // As long as a real program file but all zeros; the report must speak of the screen, not of the
  // contents.
  const std::vector<std::uint8_t> file(calcfile::kTi83Plus.fileSize);
  const calclink::SendReport report = calclink::SendProgram(cable, calcfile::kTi83Plus, file);
  EXPECT_EQ(report.outcome, calclink::Outcome::ColourCalculator);
  EXPECT_EQ(report.message,
            "This calculator has a colour screen: it shows pictures in colour with TI's own "
            "software and cannot run these programs. Nothing was sent.");
  // The same cable text is refused with the flag and accepted without it, so the refusal hangs on
  // colourScreen alone.
  ASSERT_TRUE(calclink::CableRefusal(cable).has_value());
  EXPECT_FALSE(calclink::CableRefusal(*calclink::ParseCable("directlink")).has_value());
}

}  // namespace
