// libticalcs as the reference of our own senders: the same program file goes
// once through libticalcs's sender to the fake calculator on the virtual
// cable, which logs every byte it is sent, and once through our sender
// (classic/ or dusb/) to the tests' own calculator; the two logs are equal,
// packet for packet, for the TI-83, the TI-83 Plus on the classic protocol
// and the TI-84 Plus on its own USB port.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "calcfile/program_variable.h"
#include "classic/sender.h"
#include "dusb/sender.h"
#include "dusb/variable.h"
#include "tests/classic/test_calculator.h"
#include "tests/dusb/test_calculator.h"
#include "tests/link/fake_link.h"
#include "tests/link/libticalcs_sender.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// What libticalcs's sender writes for file, as the fake on the far end of
// the virtual cable read it.
Bytes LibticalcsLog(const char* model, bool overUsb, const calcfile::Calculator& calculator,
                    const Bytes& file) {
  const std::string dir = fakelink::NewDir();
  fakelink::FakeCalculator fake(model, "accept", dir + "/received");
  EXPECT_TRUE(fake.Ready());
  EXPECT_EQ(fakelink::SendWithLibticalcs(overUsb, calculator, file), "");
  EXPECT_EQ(fake.Finish(), 0);
  return fakelink::ReadBytes(dir + "/received.log");
}

// What our classic sender writes for file to a calculator that takes it.
Bytes ClassicLog(const Bytes& file) {
  const std::optional<calcfile::ProgramVariable> variable =
      calcfile::VariableOfFile(file.data(), file.size());
  EXPECT_TRUE(variable.has_value());
  classictest::TestCalculator calculator(variable->calculator != &calcfile::kTi83,
                                         classictest::Behaviour::Accept);
  classic::Sender sender(*variable);
  for (int step = 0; step < 1000 && sender.Next().kind != classic::Action::Kind::Finish; ++step) {
    if (sender.Next().kind == classic::Action::Kind::Write) {
      EXPECT_TRUE(calculator.Write(sender.Next().bytes));
      sender.Written();
    } else {
      const std::optional<Bytes> bytes = calculator.Read();
      EXPECT_TRUE(bytes && !bytes->empty());
      if (!bytes || bytes->empty()) break;
      sender.Received(bytes->data(), bytes->size());
    }
  }
  EXPECT_EQ(sender.outcome(), classic::Outcome::Sent);
  return calculator.log();
}

// What our USB sender writes for file to a TI-84 Plus that takes it,
// without the free RAM question, which libticalcs's sender does not ask.
Bytes UsbLog(const Bytes& file) {
  dusb::Variable variable;
  const calcfile::Calculator* other = nullptr;
  EXPECT_EQ(dusb::VariableOfFile(file.data(), file.size(), variable, other),
            dusb::FileCheck::Usable);
  dusbtest::TestCalculator calculator({});
  dusb::Sender sender(variable, {.checkFreeRam = false});
  Bytes log;
  for (int step = 0; step < 1000 && sender.Next().kind != dusb::Action::Kind::Finish; ++step) {
    const dusb::Action& action = sender.Next();
    if (action.kind == dusb::Action::Kind::Write) {
      log.insert(log.end(), action.bytes.begin(), action.bytes.end());
      EXPECT_TRUE(calculator.Write(action.bytes));
      sender.Written();
    } else if (action.kind == dusb::Action::Kind::Read) {
      const std::optional<Bytes> bytes = calculator.Read();
      EXPECT_TRUE(bytes && !bytes->empty());
      if (!bytes || bytes->empty()) break;
      sender.Received(bytes->data(), bytes->size());
    } else {
      sender.Waited();
    }
  }
  EXPECT_EQ(sender.outcome(), dusb::Outcome::Sent);
  return log;
}

TEST(Reference, Ti83ClassicPacketsEqualLibticalcs) {
  const Bytes file = fakelink::MakeProgramFile(calcfile::kTi83, "SENDME");
  EXPECT_EQ(ClassicLog(file), LibticalcsLog("ti83", false, calcfile::kTi83, file));
}

TEST(Reference, Ti83PlusClassicPacketsEqualLibticalcs) {
  const Bytes file = fakelink::MakeProgramFile(calcfile::kTi83Plus, "SENDME");
  EXPECT_EQ(ClassicLog(file), LibticalcsLog("ti83plus", false, calcfile::kTi83Plus, file));
}

TEST(Reference, Ti84PlusUsbPacketsEqualLibticalcs) {
  const Bytes file = fakelink::MakeProgramFile(calcfile::kTi83Plus, "SENDME");
  const Bytes ours = UsbLog(file);
  const Bytes theirs = LibticalcsLog("ti84plus-usb", true, calcfile::kTi83Plus, file);
  const auto [a, b] = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  EXPECT_TRUE(a == ours.end() && b == theirs.end())
      << "first difference at byte " << (a - ours.begin()) << " of " << ours.size() << " and "
      << theirs.size();
}

}  // namespace
