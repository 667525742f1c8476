// The one interface of every platform-free sender (classic/, dusb/): it does
// no I/O, says what to do next (sending/action.h) and is told what happened;
// once finished it tells its outcome and the message for it. The desktop,
// quorvane-send and the web page drive any sender through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calcfile/program_variable.h"
#include "sending/action.h"
#include "sending/messages.h"
#include "sending/outcome.h"

namespace sending {

// What the calculator said when it refused the program, if anything: a
// SKIP/EXIT code of the classic protocol, or an error code of the USB one.
struct Refusal {
  enum class Kind { None, SkipCode, UsbError } kind = Kind::None;
  int code = 0;
};

class Sender {
 public:
  virtual ~Sender() = default;

  // What to do now; Finish once outcome() is no longer Sending.
  virtual const Action& Next() const = 0;
  // The Write is done.
  virtual void Written() = 0;
  // The Read brought these bytes (possibly none).
  virtual void Received(const std::uint8_t* bytes, std::size_t size) = 0;
  // The Wait is over.
  virtual void Waited() = 0;
  virtual void Failed(Failure failure) = 0;

  virtual Outcome outcome() const = 0;
  // 0 to 100: how far the send has come; 100 once sent.
  virtual int percent() const = 0;
  // Whether the calculator has acknowledged all of the program: it then
  // keeps it, whatever happens to the end of the transmission.
  virtual bool programTaken() const = 0;
  virtual Refusal refusal() const = 0;
  virtual const calcfile::ProgramVariable& variable() const = 0;
};

// How a send ends when a transfer fails: sent once the calculator has
// acknowledged all of the program (only the end of the transmission was
// lost), no answer when a timeout came before it answered the first packet,
// else broken off.
Outcome OutcomeOfFailure(Failure failure, bool answered, bool programTaken);

// The message that tells how a send ended. tellRefusalCode: name the
// calculator's code in a refusal (the desktop does; the page does not).
Message EndMessage(const Sender& sender, bool tellRefusalCode = true);
// The messages of outcomes reached before or without a sender's end.
Message CancelledMessage(bool programTaken);
// The bytes are not a program file for calculator; null: for any of ours.
Message BadFileMessage(const calcfile::Calculator* calculator);
// A program for fileCalculator, but onCable on the cable.
Message WrongCalculatorMessage(const calcfile::Calculator& fileCalculator,
                               const calcfile::Calculator& onCable);

}  // namespace sending
