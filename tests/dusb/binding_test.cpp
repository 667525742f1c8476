// The page's send session (web/usb/send_session.h), compiled natively so
// that the sanitizer build checks it too: whole sends through it against the
// tests' TI-84 Plus on its USB port and the tests' TI-83 and TI-83 Plus
// behind a SilverLink, the devices the chooser offers, a colour calculator,
// and the files it turns away.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "calcfile/calculator.h"
#include "classic/silverlink.h"
#include "dusb/device.h"
#include "tests/classic/test_calculator.h"
#include "tests/dusb/test_calculator.h"
#include "web/usb/send_session.h"

namespace {

using dusbtest::Bytes;
using sending::Action;
using sending::Outcome;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr std::uint16_t kTi84Plus = 0xE003, kSilverEdition = 0xE008;

// Carries the session's actions to a calculator with Write and Read.
template <typename Calculator>
void Drive(websend::SendSession& session, Calculator& calculator) {
  for (int step = 0; step < 10000 && session.Next() != Action::Kind::Finish; ++step) {
    if (session.Next() == Action::Kind::Write) {
      if (calculator.Write(session.WriteBytes()))
        session.Written();
      else
        session.Failed(sending::Failure::TransferError);
    } else if (session.Next() == Action::Kind::Read) {
      const std::optional<Bytes> bytes = calculator.Read();
      if (!bytes)
        session.Failed(sending::Failure::TransferError);
      else if (bytes->empty())
        session.Failed(sending::Failure::Timeout);
      else
        session.Received(bytes->data(), bytes->size());
    } else {
      session.Waited();
    }
  }
}

TEST(SendSession, SendsToATi84PlusOnItsUsbPort) {
  const Bytes file = ReadFile(QUORVANE_CONFIG8X_DAT);
  websend::SendSession session;
  ASSERT_EQ(session.Begin(file.data(), file.size(), calcfile::kTi83Plus, kTi84Plus, "TI-84 Plus"),
            Outcome::Sending);
  dusbtest::TestCalculator calculator({});
  Drive(session, calculator);
  EXPECT_EQ(session.outcome(), Outcome::Sent) << session.message();
  EXPECT_EQ(session.percent(), 100);
  EXPECT_EQ(session.message().rfind("ZPICTURE is on the TI-83 Plus/TI-84 Plus.", 0), 0u);
  EXPECT_EQ(calculator.problems(), std::vector<std::string>{});
  EXPECT_TRUE(calculator.received().endOfTransmission);
}

class SendSessionSilverLink : public testing::TestWithParam<bool> {};

TEST_P(SendSessionSilverLink, SendsToTheCalculatorOnItsRoundPort) {
  const bool plus = GetParam();
  const Bytes file = ReadFile(plus ? QUORVANE_CONFIG8X_DAT : QUORVANE_CONFIG_DAT);
  const calcfile::Calculator& chosen = plus ? calcfile::kTi83Plus : calcfile::kTi83;
  websend::SendSession session;
  ASSERT_EQ(session.Begin(file.data(), file.size(), chosen, classic::kSilverLinkProductId, ""),
            Outcome::Sending);
  classictest::TestCalculator calculator(plus, classictest::Behaviour::Trickle);
  Drive(session, calculator);
  EXPECT_EQ(session.outcome(), Outcome::Sent) << session.message();
  EXPECT_EQ(calculator.problems(), std::vector<std::string>{});
  EXPECT_NE(session.message().find(plus ? "Asm(prgmZPICTURE" : "Send(9prgmZPICTURE"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothCalculators, SendSessionSilverLink, testing::Bool());

TEST(SendSession, TheChooserOffersTheDevicesThatFit) {
  const std::vector<websend::UsbDevice> ti83 = websend::DevicesFor(calcfile::kTi83);
  ASSERT_EQ(ti83.size(), 1u);
  EXPECT_EQ(ti83[0].productId, classic::kSilverLinkProductId);
  EXPECT_EQ(ti83[0].packetSize, 32);
  const std::vector<websend::UsbDevice> plus = websend::DevicesFor(calcfile::kTi83Plus);
  ASSERT_EQ(plus.size(), 3u);
  EXPECT_EQ(plus[0].productId, kTi84Plus);
  EXPECT_EQ(plus[1].productId, kSilverEdition);
  EXPECT_EQ(plus[2].protocol, websend::Protocol::Classic);
}

TEST(SendSession, AColourCalculatorGetsNothing) {
  const Bytes file = ReadFile(QUORVANE_CONFIG8X_DAT);
  for (const char* name : {"TI-84 Plus CE", "TI-84 Plus C Silver Edition", "TI-83 Premium CE"}) {
    websend::SendSession session;
    EXPECT_EQ(session.Begin(file.data(), file.size(), calcfile::kTi83Plus, kSilverEdition, name),
              Outcome::ColourCalculator)
        << name;
    EXPECT_EQ(session.Next(), Action::Kind::Finish);
    EXPECT_EQ(websend::OutcomeName(session.outcome()), "colour-calculator");
    EXPECT_NE(session.message().find("cannot run these programs"), std::string::npos);
  }
  EXPECT_FALSE(dusb::IsColourProductName("TI-84 Plus Silver Edition"));
  EXPECT_FALSE(dusb::IsColourProductName("TI-84 Plus"));
  EXPECT_FALSE(dusb::IsColourProductName(""));
}

TEST(SendSession, TurnsAwayFilesItCannotSend) {
  websend::SendSession session;
  const Bytes junk(20, 0x2A);
  EXPECT_EQ(session.Begin(junk.data(), junk.size(), calcfile::kTi83Plus, kTi84Plus, ""),
            Outcome::BadFile);
  EXPECT_EQ(session.message(), "This is not a program file for the TI-83 or TI-83 Plus.");
  EXPECT_EQ(session.Next(), Action::Kind::Finish);
  const Bytes ti83 = ReadFile(QUORVANE_CONFIG_DAT);
  EXPECT_EQ(session.Begin(ti83.data(), ti83.size(), calcfile::kTi83, kTi84Plus, ""),
            Outcome::WrongCalculator);
  EXPECT_EQ(session.message().rfind("This program is for the TI-83, but", 0), 0u);
  EXPECT_EQ(session.Begin(nullptr, 0, calcfile::kTi83, classic::kSilverLinkProductId, ""),
            Outcome::BadFile);
}

}  // namespace
