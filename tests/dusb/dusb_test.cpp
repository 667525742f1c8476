// The TI-84 Plus USB protocol's packets, and whole sends against the tests'
// own calculator (test_calculator.h) in each of its behaviours.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "dusb/commands.h"
#include "dusb/sender.h"
#include "dusb/variable.h"
#include "tests/dusb/test_calculator.h"
#include "tests/fakes/drive_sender.h"

namespace {

using dusb::Bytes;
using dusbtest::Behaviour;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The variable data of a TI-83 Plus program file, read from the published
// file layout on its own: the entry's header length at 55, then after the
// entry's header the data length again and the data.
Bytes DataSectionOf(const Bytes& file) {
  const std::size_t headerLength = file.at(55) | file.at(56) << 8;
  const std::size_t lengthAt = 57 + headerLength;
  const std::size_t length = file.at(lengthAt) | file.at(lengthAt + 1) << 8;
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2),
               file.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2 + length));
}

dusb::Variable TemplateVariable() {
  const Bytes file = ReadFile(QUORVANE_CONFIG8X_DAT);
  dusb::Variable variable;
  const calcfile::Calculator* other = nullptr;
  EXPECT_EQ(dusb::VariableOfFile(file.data(), file.size(), variable, other),
            dusb::FileCheck::Usable);
  return variable;
}

dusb::Variable MadeUpVariable(std::size_t size) {
  dusb::Variable variable{&calcfile::kTi83Plus, "TEST", 0x06, {}, Bytes(size), size};
  for (std::size_t i = 0; i < size; ++i) variable.contents[i] = static_cast<std::uint8_t>(i * 7);
  return variable;
}

// What a send did, seen from both ends.
struct SendRun {
  dusb::Outcome outcome;
  std::string message;
  std::vector<std::uint32_t> waits;
  int percent;
};

// A whole send through the tests' driver (tests/fakes/drive_sender.h).
SendRun Drive(dusb::Sender& sender, dusbtest::TestCalculator& calculator) {
  SendRun run{};
  run.waits = fakedrive::Drive(sender, calculator);
  run.outcome = sender.outcome();
  run.message = sender.message();
  run.percent = sender.percent();
  return run;
}

// Carries out the one write or read the sender asks for next.
testing::AssertionResult Step(dusb::Sender& sender, dusbtest::TestCalculator& calculator) {
  const dusb::Action& action = sender.Next();
  if (action.kind == dusb::Action::Kind::Write) {
    if (!calculator.Write(action.bytes))
      return testing::AssertionFailure() << "the calculator turned a write away";
    sender.Written();
    return testing::AssertionSuccess();
  }
  if (action.kind != dusb::Action::Kind::Read)
    return testing::AssertionFailure() << "the sender asked for neither a write nor a read";
  const std::optional<Bytes> bytes = calculator.Read();
  if (!bytes) return testing::AssertionFailure() << "the calculator had nothing to read";
  sender.Received(bytes->data(), bytes->size());
  return testing::AssertionSuccess();
}

// ---- Packets ------------------------------------------------------------------

TEST(DusbPackets, PingIsThePublishedExample) {
  const std::vector<dusb::RawPacket> raw = dusb::Fragment(dusb::PingPacket(), 250);
  ASSERT_EQ(raw.size(), 1u);
  const Bytes expected = {0x00, 0x00, 0x00, 0x10, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x01,
                          0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0xD0};
  EXPECT_EQ(dusb::EncodeRaw(raw[0]), expected);
}

TEST(DusbPackets, RequestToSendNamesTheVariable) {
  const dusb::VirtualPacket packet = dusb::RequestToSendPacket({"AB", 0x06, 0x0D48});
  const Bytes expected = {0x00, 0x02, 'A',  'B',  0x00, 0x00, 0x00, 0x0D, 0x48, 0x01, 0x00,
                          0x03, 0x00, 0x02, 0x00, 0x04, 0xF0, 0x07, 0x00, 0x06, 0x00, 0x03,
                          0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(packet.type, dusb::VirtualType::RequestToSend);
  EXPECT_EQ(packet.payload, expected);
}

TEST(DusbPackets, ReaderTakesBytesInAnyPieces) {
  Bytes stream = dusb::EncodeRaw(dusb::AcknowledgePacket());
  const Bytes second =
      dusb::EncodeRaw(dusb::BufferSizePacket(dusb::RawType::BufferSizeAllocation, 250));
  stream.insert(stream.end(), second.begin(), second.end());
  dusb::RawReader reader(1024);
  std::vector<dusb::RawPacket> packets;
  for (std::uint8_t byte : stream) {
    reader.Feed(&byte, 1);
    while (std::optional<dusb::RawPacket> packet = reader.Next()) packets.push_back(*packet);
  }
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].type, dusb::RawType::Acknowledge);
  EXPECT_EQ(packets[1].data, (Bytes{0x00, 0x00, 0x00, 0xFA}));
  EXPECT_FALSE(reader.garbled());
}

TEST(DusbPackets, ReaderRefusesImpossibleLengthsAndTypes) {
  for (const Bytes& bad :
       {Bytes{0x00, 0x00, 0x10, 0x00, 0x04}, Bytes{0x00, 0x00, 0x00, 0x00, 0x09}}) {
    dusb::RawReader reader(1024);
    reader.Feed(bad.data(), bad.size());
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.garbled());
  }
}

struct FragmentCase {
  std::size_t payload, maxData, fragments;
  bool emptyTransfer;
};

class DusbFragments : public testing::TestWithParam<FragmentCase> {};

TEST_P(DusbFragments, CutToTheGrantedSizeAndJoinedAgain) {
  const FragmentCase c = GetParam();
  const dusb::VirtualPacket packet = dusb::ContentsPacket(MadeUpVariable(c.payload).contents);
  const std::vector<dusb::RawPacket> raw = dusb::Fragment(packet, c.maxData);
  ASSERT_EQ(raw.size(), c.fragments);
  dusb::VirtualAssembler assembler;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const bool last = i + 1 == raw.size();
    EXPECT_EQ(raw[i].type, last ? dusb::RawType::VirtualDataLast : dusb::RawType::VirtualData);
    EXPECT_LE(raw[i].data.size(), c.maxData);
    if (!last) {
      EXPECT_EQ(raw[i].data.size(), c.maxData);
    }
    EXPECT_EQ(assembler.Add(raw[i]), last ? dusb::VirtualAssembler::State::Complete
                                          : dusb::VirtualAssembler::State::Incomplete);
  }
  const dusb::VirtualPacket joined = assembler.Take();
  EXPECT_EQ(joined.type, packet.type);
  EXPECT_EQ(joined.payload, packet.payload);
  EXPECT_EQ(dusb::NeedsEmptyTransfer(c.payload, c.maxData), c.emptyTransfer);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DusbFragments,
    testing::Values(FragmentCase{0, 250, 1, false}, FragmentCase{244, 250, 1, false},
                    FragmentCase{245, 250, 2, false}, FragmentCase{494, 250, 2, true},
                    FragmentCase{744, 250, 3, true}, FragmentCase{3400, 250, 14, false},
                    FragmentCase{58, 64, 1, false}, FragmentCase{122, 64, 2, true}));

// The empty transfer after a full last fragment is never needed for the
// programs the tools make: their contents always have the same size.
TEST(DusbPackets, OurProgramsNeedNoEmptyTransfer) {
  EXPECT_FALSE(dusb::NeedsEmptyTransfer(calcfile::kTi83Plus.dataLength(), 250));
}

TEST(DusbPackets, FreeRamIsReadFromTheParameterAnswer) {
  const Bytes known = {0x00, 0x01, 0x00, 0x0E, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0x5D, 0xC0};
  EXPECT_EQ(dusb::FreeRamOfAnswer(known), 24000u);
  const Bytes unknown = {0x00, 0x01, 0x00, 0x0E, 0x01};
  EXPECT_FALSE(dusb::FreeRamOfAnswer(unknown));
  const Bytes cutShort = {0x00, 0x01, 0x00, 0x0E, 0x00, 0x00, 0x08, 0, 0};
  EXPECT_FALSE(dusb::FreeRamOfAnswer(cutShort));
}

// ---- The program file -----------------------------------------------------------

TEST(DusbVariable, TheTemplatesVariableIsItsDataSection) {
  const Bytes file = ReadFile(QUORVANE_CONFIG8X_DAT);
  ASSERT_FALSE(file.empty()) << QUORVANE_CONFIG8X_DAT;
  const dusb::Variable variable = TemplateVariable();
  EXPECT_EQ(variable.contents, DataSectionOf(file));
  EXPECT_EQ(variable.type, file.at(59));
  EXPECT_EQ(variable.name, std::string(reinterpret_cast<const char*>(&file.at(60))));
  EXPECT_EQ(calcfile::RunKeys(*variable.calculator, variable.name), "Asm(prgm" + variable.name);
}

TEST(DusbVariable, OtherFilesAreTurnedAway) {
  const Bytes ti83 = ReadFile(QUORVANE_CONFIG_DAT);
  ASSERT_FALSE(ti83.empty()) << QUORVANE_CONFIG_DAT;
  dusb::Variable variable;
  const calcfile::Calculator* other = nullptr;
  EXPECT_EQ(dusb::VariableOfFile(ti83.data(), calcfile::kTi83.fileSize, variable, other),
            dusb::FileCheck::OtherCalculator);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(sending::English(sending::WrongCalculatorMessage(*other, dusb::kUsbCalculator)),
            "This program is for the TI-83, but the calculator on the cable is a TI-83 "
            "Plus/TI-84 Plus. Make a .8xp file for it instead.");
  Bytes truncated = ReadFile(QUORVANE_CONFIG8X_DAT);
  truncated.pop_back();
  EXPECT_EQ(dusb::VariableOfFile(truncated.data(), truncated.size(), variable, other),
            dusb::FileCheck::NotAProgramFile);
  EXPECT_EQ(dusb::VariableOfFile(nullptr, 0, variable, other), dusb::FileCheck::NotAProgramFile);
}

// ---- Whole sends ---------------------------------------------------------------

struct SendCase {
  const char* name;
  Behaviour behaviour;
  dusb::Outcome outcome;
  const char* messageStart;
  bool contentsArrive;
  std::vector<std::uint16_t> commands;  // the virtual packets the calculator saw
};

class DusbSend : public testing::TestWithParam<SendCase> {};

TEST_P(DusbSend, EndsAsTheCalculatorBehaves) {
  const SendCase& c = GetParam();
  const dusb::Variable variable = TemplateVariable();
  dusbtest::TestCalculator calculator({.behaviour = c.behaviour});
  dusb::Sender sender(variable);
  const SendRun run = Drive(sender, calculator);

  EXPECT_EQ(run.outcome, c.outcome);
  EXPECT_EQ(run.message.rfind(c.messageStart, 0), 0u) << run.message;
  EXPECT_EQ(calculator.problems(), std::vector<std::string>{});
  EXPECT_EQ(calculator.commands(), c.commands);
  EXPECT_EQ(calculator.received().contentsComplete, c.contentsArrive);
  if (c.contentsArrive) {
    EXPECT_EQ(calculator.received().contents, DataSectionOf(ReadFile(QUORVANE_CONFIG8X_DAT)));
    EXPECT_EQ(calculator.received().name, variable.name);
    EXPECT_EQ(calculator.received().type, calcfile::kTi83Plus.programType);
    EXPECT_FALSE(calculator.received().archived);
    EXPECT_TRUE(calculator.received().endOfTransmission);
    EXPECT_EQ(run.percent, 100);
  }
  EXPECT_EQ(run.waits.size(), static_cast<std::size_t>(calculator.delaysSent()));
  for (std::uint32_t wait : run.waits) EXPECT_EQ(wait, 100000u);
}

const std::vector<std::uint16_t> kWholeSession = {0x0001, 0x0007, 0x000B, 0x000D, 0xDD00};
const std::vector<std::uint16_t> kUpToRequest = {0x0001, 0x0007, 0x000B};

INSTANTIATE_TEST_SUITE_P(
    Behaviours, DusbSend,
    testing::Values(
        SendCase{"Accept", Behaviour::Accept, dusb::Outcome::Sent,
                 "ZPICTURE is on the TI-83 Plus/TI-84 Plus. To run it, type Asm(prgmZPICTURE", true,
                 kWholeSession},
        SendCase{"Refuse", Behaviour::Refuse, dusb::Outcome::Refused,
                 "The calculator refused the program.", false, kUpToRequest},
        SendCase{"OutOfMemory", Behaviour::OutOfMemory, dusb::Outcome::OutOfMemory,
                 "The calculator does not have enough free memory for ZPICTURE (3474 bytes).",
                 false, kUpToRequest},
        SendCase{"LowRam",
                 Behaviour::LowRam,
                 dusb::Outcome::OutOfMemory,
                 "The calculator does not have enough free memory for ZPICTURE",
                 false,
                 {0x0001, 0x0007}},
        SendCase{"NoFreeRam", Behaviour::NoFreeRam, dusb::Outcome::Sent, "ZPICTURE is on the", true,
                 kWholeSession},
        SendCase{"Delay", Behaviour::Delay, dusb::Outcome::Sent, "ZPICTURE is on the", true,
                 kWholeSession},
        SendCase{"Trickle", Behaviour::Trickle, dusb::Outcome::Sent, "ZPICTURE is on the", true,
                 kWholeSession},
        SendCase{"VanishHalfway", Behaviour::VanishHalfway, dusb::Outcome::Broken,
                 "The transfer broke off halfway.", false, kUpToRequest},
        SendCase{"Silent",
                 Behaviour::Silent,
                 dusb::Outcome::NoAnswer,
                 "The calculator did not answer.",
                 false,
                 {}}),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

struct SizeCase {
  std::size_t contents;
  std::uint32_t bufferSize;
  int emptyTransfers;
};

class DusbSendSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(DusbSendSizes, EveryByteArrivesAtEveryGrantedSize) {
  const SizeCase c = GetParam();
  const dusb::Variable variable = MadeUpVariable(c.contents);
  dusbtest::TestCalculator calculator({.bufferSize = c.bufferSize});
  dusb::Sender sender(variable);
  const SendRun run = Drive(sender, calculator);
  EXPECT_EQ(run.outcome, dusb::Outcome::Sent) << run.message;
  EXPECT_EQ(sender.bufferSize(), c.bufferSize);
  EXPECT_EQ(calculator.problems(), std::vector<std::string>{});
  EXPECT_EQ(calculator.received().contents, variable.contents);
  EXPECT_EQ(calculator.emptyTransfers(), c.emptyTransfers);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DusbSendSizes,
                         testing::Values(SizeCase{1, 250, 0}, SizeCase{244, 250, 0},
                                         SizeCase{245, 250, 0}, SizeCase{494, 250, 1},
                                         SizeCase{744, 250, 1}, SizeCase{3400, 250, 0},
                                         SizeCase{122, 64, 1}, SizeCase{3400, 1024, 0}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return std::to_string(info.param.contents) + "BytesIn" +
                                  std::to_string(info.param.bufferSize);
                         });

TEST(DusbSendFailures, ATimeoutAfterTheContentsWereTakenStillCountsAsSent) {
  dusb::Sender sender(MadeUpVariable(10), {.checkFreeRam = false});
  dusbtest::TestCalculator calculator({});
  // Run the session up to the end of transmission's acknowledgement.
  while (calculator.commands().empty() || calculator.commands().back() != 0xDD00)
    ASSERT_TRUE(Step(sender, calculator));
  ASSERT_EQ(sender.Next().kind, dusb::Action::Kind::Read);
  sender.Failed(dusb::Failure::Timeout);
  EXPECT_EQ(sender.outcome(), dusb::Outcome::Sent);
}

TEST(DusbSendFailures, AFailedLastAcknowledgementKeepsTheOutcome) {
  dusbtest::TestCalculator calculator({.behaviour = Behaviour::Refuse});
  dusb::Sender sender(MadeUpVariable(10));
  // Run until the refusal has come and only its acknowledgement is owed.
  while (sender.outcome() == dusb::Outcome::Sending) ASSERT_TRUE(Step(sender, calculator));
  ASSERT_EQ(sender.Next().kind, dusb::Action::Kind::Write);
  sender.Failed(dusb::Failure::TransferError);
  EXPECT_EQ(sender.Next().kind, dusb::Action::Kind::Finish);
  EXPECT_EQ(sender.outcome(), dusb::Outcome::Refused);
}

TEST(DusbSendFailures, AnEmptyReadIsReadAgain) {
  // A calculator ends a transfer whose length is a multiple of the USB
  // packet size with an empty one.
  dusb::Sender sender(MadeUpVariable(10));
  sender.Written();
  sender.Received(nullptr, 0);
  EXPECT_EQ(sender.Next().kind, dusb::Action::Kind::Read);
  EXPECT_EQ(sender.outcome(), dusb::Outcome::Sending);
}

TEST(DusbSendFailures, NonsenseFromTheCalculatorEndsTheSend) {
  dusb::Sender sender(MadeUpVariable(10));
  sender.Written();
  const Bytes nonsense = {0x00, 0x00, 0x00, 0x02, 0x05, 0xE0, 0x00};  // an ack, not an allocation
  sender.Received(nonsense.data(), nonsense.size());
  EXPECT_EQ(sender.outcome(), dusb::Outcome::Garbled);
  EXPECT_EQ(sender.Next().kind, dusb::Action::Kind::Finish);
  EXPECT_FALSE(sender.message().empty());
}

}  // namespace
