#include "sending/sender.h"

#include <cstdio>

namespace sending {
namespace {

// Rejection codes of SKIP/EXIT (TI-83+ Link Protocol Guide).
constexpr int kExitCode = 0x01, kSkipCode = 0x02;

std::string HexCode(int code, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, unsigned(code));
  return text;
}

Message RefusalMessage(const Refusal& refusal, bool tellCode) {
  if (!tellCode || refusal.kind == Refusal::Kind::None) return {MessageId::Refused, {}};
  if (refusal.kind == Refusal::Kind::UsbError)
    return {MessageId::RefusedError, {{"code", HexCode(refusal.code, 4)}}};
  if (refusal.code == kExitCode) return {MessageId::Refused, {}};
  if (refusal.code == kSkipCode) return {MessageId::RefusedSkipped, {}};
  return {MessageId::RefusedCode, {{"code", HexCode(refusal.code, 2)}}};
}

}  // namespace

Message EndMessage(const Sender& sender, bool tellRefusalCode) {
  const calcfile::ProgramVariable& v = sender.variable();
  switch (sender.outcome()) {
    case Outcome::Sent:
      return {MessageId::Sent,
              {{"name", v.name},
               {"models", std::string(v.calculator->models)},
               {"runKeys", calcfile::RunKeys(*v.calculator, v.name)}}};
    case Outcome::Refused:
      return RefusalMessage(sender.refusal(), tellRefusalCode);
    case Outcome::OutOfMemory:
      return {MessageId::OutOfMemory, {{"name", v.name}, {"size", std::to_string(v.fileSize)}}};
    case Outcome::Broken:
      return {MessageId::Broken, {}};
    case Outcome::Garbled:
      return {MessageId::Garbled, {}};
    case Outcome::Cancelled:
      return CancelledMessage(sender.programTaken());
    default:
      return {MessageId::NoAnswer, {}};
  }
}

Message CancelledMessage(bool programTaken) {
  return {programTaken ? MessageId::CancelledAfterArrival : MessageId::Cancelled, {}};
}

Message BadFileMessage(const calcfile::Calculator* calculator) {
  if (calculator == nullptr) return {MessageId::BadFileAny, {}};
  return {MessageId::BadFile, {{"models", std::string(calculator->models)}}};
}

Message WrongCalculatorMessage(const calcfile::Calculator& fileCalculator,
                               const calcfile::Calculator& onCable) {
  return {MessageId::WrongCalculator,
          {{"models", std::string(fileCalculator.models)},
           {"cableModels", std::string(onCable.models)},
           {"cableExtension", std::string(onCable.extension)}}};
}

Outcome OutcomeOfFailure(Failure failure, bool answered, bool programTaken) {
  if (programTaken) return Outcome::Sent;
  if (failure == Failure::Timeout && !answered) return Outcome::NoAnswer;
  return Outcome::Broken;
}

}  // namespace sending
