// Any bytes as a calculator's answers to our senders themselves, in the
// process, without a cable: the first byte picks the classic sender to a
// TI-83 or a TI-83 Plus, or the USB sender to a TI-84 Plus, and how the
// answers are cut into reads; the rest is what the calculator says, handed
// over read by read whenever the sender reads. Every sender must end, with
// an outcome that has a message, within a bounded number of its actions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "calcfile/calculator.h"
#include "classic/sender.h"
#include "dusb/sender.h"
#include "sending/messages.h"
#include "sending/sender.h"

namespace {

// A program variable for calculator: zero data of its file's length.
calcfile::ProgramVariable Variable(const calcfile::Calculator& calculator) {
  calcfile::ProgramVariable v;
  v.calculator = &calculator;
  v.name = "FUZZ";
  v.type = calculator.programType;
  v.header.assign(calculator.entryHeaderLength, 0);
  v.contents.assign(calculator.dataLength(), 0);
  v.fileSize = calculator.fileSize;
  return v;
}

std::unique_ptr<sending::Sender> SenderFor(std::uint8_t choice) {
  switch (choice % 3) {
    case 0:
      return std::make_unique<classic::Sender>(Variable(calcfile::kTi83));
    case 1:
      return std::make_unique<classic::Sender>(Variable(calcfile::kTi83Plus));
    default:
      return std::make_unique<dusb::Sender>(Variable(calcfile::kTi83Plus));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::unique_ptr<sending::Sender> sender = SenderFor(data[0]);
  // 1 to 64 bytes a read.
  const std::size_t readSize = 1 + (data[0] >> 2) % 64;
  std::size_t at = 1;
  for (int step = 0; step < 100000; ++step) {
    const sending::Action& action = sender->Next();
    if (action.kind == sending::Action::Kind::Finish) break;
    if (action.kind == sending::Action::Kind::Write) {
      sender->Written();
    } else if (action.kind == sending::Action::Kind::Wait) {
      sender->Waited();
    } else if (at >= size) {
      sender->Failed(sending::Failure::Timeout);
    } else {
      const std::size_t count = std::min(readSize, size - at);
      sender->Received(data + at, count);
      at += count;
    }
  }
  if (sender->outcome() == sending::Outcome::Sending) __builtin_trap();
  if (sending::English(sending::EndMessage(*sender)).empty()) __builtin_trap();
  return 0;
}
