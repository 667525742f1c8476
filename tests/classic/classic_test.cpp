// The classic link protocol's packets, and whole silent sends to the tests'
// own TI-83 and TI-83 Plus (test_calculator.h) in each of their behaviours.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "calcfile/program_variable.h"
#include "classic/packet.h"
#include "classic/sender.h"
#include "tests/classic/test_calculator.h"
#include "tests/fakes/drive_sender.h"

namespace {

using classic::Bytes;
using classic::Outcome;
using classictest::Behaviour;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* TemplateOf(bool plus) {
  return plus ? QUORVANE_CONFIG8X_DAT : QUORVANE_CONFIG_DAT;
}

calcfile::ProgramVariable TemplateVariable(bool plus) {
  const Bytes file = ReadFile(TemplateOf(plus));
  std::optional<calcfile::ProgramVariable> variable =
      calcfile::VariableOfFile(file.data(), file.size());
  EXPECT_TRUE(variable.has_value()) << TemplateOf(plus);
  return variable ? *variable : calcfile::ProgramVariable{};
}

// The variable's header and data as the published file layout has them,
// read on their own: the entry header after its length word at 55, and the
// data after the data length that follows it.
Bytes HeaderOf(const Bytes& file) {
  const std::size_t length = file.at(55) | file.at(56) << 8;
  return Bytes(file.begin() + 57, file.begin() + std::ptrdiff_t(57 + length));
}
Bytes DataOf(const Bytes& file) {
  const std::size_t at = 57 + (file.at(55) | file.at(56) << 8);
  const std::size_t length = file.at(at) | file.at(at + 1) << 8;
  return Bytes(file.begin() + std::ptrdiff_t(at + 2),
               file.begin() + std::ptrdiff_t(at + 2 + length));
}

struct SendRun {
  Outcome outcome;
  int refusalCode;
  int percent;
};

// A whole send through the tests' driver (tests/fakes/drive_sender.h).
SendRun Drive(classic::Sender& sender, classictest::TestCalculator& calculator) {
  fakedrive::Drive(sender, calculator);
  return {sender.outcome(), sender.refusalCode(), sender.percent()};
}

// ---- Packets ------------------------------------------------------------------

TEST(ClassicPackets, DataPacketCarriesItsLengthAndSum) {
  const Bytes packet = classic::Encode(0x23, classic::Command::Data, {0x01, 0x02, 0xFF});
  EXPECT_EQ(packet, (Bytes{0x23, 0x15, 0x03, 0x00, 0x01, 0x02, 0xFF, 0x02, 0x01}));
}

TEST(ClassicPackets, MachineIdsOfEachCalculator) {
  EXPECT_EQ(classic::MachineIdsOf(calcfile::kTi83).computer, 0x03);
  EXPECT_EQ(classic::MachineIdsOf(calcfile::kTi83).calculator, 0x83);
  EXPECT_EQ(classic::MachineIdsOf(calcfile::kTi83Plus).computer, 0x23);
  EXPECT_EQ(classic::MachineIdsOf(calcfile::kTi83Plus).calculator, 0x73);
}

TEST(ClassicPackets, ReaderTakesPacketsCutAnywhere) {
  const Bytes stream = {0x73, 0x56, 0x00, 0x00, 0x73, 0x36, 0x01, 0x00, 0x02, 0x02, 0x00};
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    classic::PacketReader reader;
    reader.Feed(stream.data(), cut);
    reader.Feed(stream.data() + cut, stream.size() - cut);
    const std::optional<classic::Packet> ack = reader.Next();
    const std::optional<classic::Packet> skip = reader.Next();
    ASSERT_TRUE(ack && skip) << cut;
    EXPECT_EQ(ack->command, classic::Command::Ack);
    EXPECT_EQ(skip->command, classic::Command::Skip);
    EXPECT_EQ(skip->data, Bytes{0x02});
    EXPECT_FALSE(reader.Next());
  }
}

TEST(ClassicPackets, WrongChecksumIsGarbled) {
  const Bytes stream = {0x73, 0x36, 0x01, 0x00, 0x02, 0x03, 0x00};
  classic::PacketReader reader;
  reader.Feed(stream.data(), stream.size());
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.garbled());
}

// ---- Whole sends ---------------------------------------------------------------

struct SendCase {
  const char* name;
  Behaviour behaviour;
  Outcome outcome;
  int refusalCode;
  bool programArrives;
};

class ClassicSend : public testing::TestWithParam<std::tuple<bool, SendCase>> {};

TEST_P(ClassicSend, EndsAsTheCalculatorSays) {
  const auto& [plus, c] = GetParam();
  classictest::TestCalculator calculator(plus, c.behaviour);
  classic::Sender sender(TemplateVariable(plus));
  const SendRun run = Drive(sender, calculator);
  EXPECT_EQ(run.outcome, c.outcome);
  EXPECT_EQ(run.refusalCode, c.refusalCode);
  EXPECT_EQ(calculator.problems(), std::vector<std::string>{});
  const Bytes file = ReadFile(TemplateOf(plus));
  EXPECT_EQ(calculator.received().header, HeaderOf(file));
  if (c.programArrives) {
    EXPECT_EQ(calculator.received().data, DataOf(file));
    EXPECT_EQ(run.percent, 100);
  } else {
    EXPECT_TRUE(calculator.received().data.empty());
    EXPECT_LT(run.percent, 100);
  }
}

const SendCase kSendCases[] = {
    {"Accept", Behaviour::Accept, Outcome::Sent, -1, true},
    {"Exit", Behaviour::Exit, Outcome::Refused, 1, false},
    {"Skip", Behaviour::Skip, Outcome::Refused, 2, false},
    {"Full", Behaviour::Full, Outcome::OutOfMemory, 3, false},
    {"ErrOnce", Behaviour::ErrOnce, Outcome::Sent, -1, true},
    {"ErrAlways", Behaviour::ErrAlways, Outcome::Broken, -1, false},
    {"HeaderErr", Behaviour::HeaderErr, Outcome::Sent, -1, true},
    {"Silent", Behaviour::Silent, Outcome::NoAnswer, -1, false},
    {"Vanish", Behaviour::Vanish, Outcome::Broken, -1, false},
    {"Trickle", Behaviour::Trickle, Outcome::Sent, -1, true},
    {"Together", Behaviour::Together, Outcome::Sent, -1, true},
    {"NoEndAck", Behaviour::NoEndAck, Outcome::Sent, -1, true},
    {"BadChecksum", Behaviour::BadChecksum, Outcome::Garbled, -1, false},
};

INSTANTIATE_TEST_SUITE_P(EveryBehaviour, ClassicSend,
                         testing::Combine(testing::Bool(), testing::ValuesIn(kSendCases)),
                         [](const testing::TestParamInfo<ClassicSend::ParamType>& info) {
                           return std::string(std::get<0>(info.param) ? "Ti83Plus" : "Ti83") +
                                  std::get<1>(info.param).name;
                         });

TEST(ClassicSend, DataGoesAtMostThreeTimes) {
  classictest::TestCalculator calculator(true, Behaviour::ErrAlways);
  classic::Sender sender(TemplateVariable(true));
  Drive(sender, calculator);
  EXPECT_EQ(calculator.received().dataSends, 3);
}

TEST(ClassicSend, EndOfTransmissionFollowsTheData) {
  classictest::TestCalculator calculator(false, Behaviour::Accept);
  classic::Sender sender(TemplateVariable(false));
  Drive(sender, calculator);
  EXPECT_TRUE(calculator.received().endOfTransmission);
}

}  // namespace
