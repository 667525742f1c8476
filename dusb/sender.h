// The computer's side of sending one variable to a TI-84 Plus on its own USB
// port, as a state machine that does no I/O: it says what to do next (write
// these bytes to the bulk OUT endpoint, read from the bulk IN endpoint, wait,
// or stop) and is told what happened. The session:
//   buffer size request and allocation (raw types 1 and 2);
//   ping (0001), answered by a mode set (0012);
//   optionally, the free RAM asked for (0007, answered by 0008, or by an
//   error from a calculator that cannot tell);
//   request to send (000B), answered by an acknowledgement (AA00) or an
//   error (EE00);
//   the variable's contents (000D), acknowledged (AA00);
//   end of transmission (DD00).
// Every fragment either side sends is acknowledged by a raw type 5; a delay
// (BB00) from the calculator means wait, then read on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dusb/raw_packet.h"
#include "dusb/variable.h"
#include "dusb/virtual_packet.h"
#include "sending/action.h"
#include "sending/outcome.h"
#include "sending/sender.h"

namespace dusb {

// A Write is one bulk transfer (possibly empty).
using sending::Action;
using sending::Failure;
using sending::Outcome;

struct SenderOptions {
  // Ask the calculator's free RAM first, and stop with OutOfMemory when the
  // variable would not fit.
  bool checkFreeRam = true;
  std::uint32_t requestedBufferSize = kRequestedBufferSize;
};

class Sender final : public sending::Sender {
 public:
  explicit Sender(Variable variable, SenderOptions options = {});

  const Action& Next() const override { return action_; }
  void Written() override;
  void Received(const std::uint8_t* bytes, std::size_t size) override;
  void Waited() override;
  void Failed(Failure failure) override;

  Outcome outcome() const override { return outcome_; }
  // The end's message in English, as the web page shows it: a refusal
  // without the calculator's error code.
  std::string message() const;
  // 0 to 100: the share of the variable's contents the calculator has taken.
  int percent() const override;
  bool programTaken() const override { return contentsTaken_; }
  sending::Refusal refusal() const override;
  const Variable& variable() const override { return variable_; }
  // The size of a raw packet's data, once the calculator has granted it.
  std::size_t bufferSize() const { return maxData_; }

 private:
  // What the session waits for.
  enum class Step { BufferSize, Ping, FreeRam, RequestToSend, Contents, EndOfTransmission };

  void Send(const VirtualPacket& packet);
  void WriteNextFragment();
  void OnRawPacket(const RawPacket& packet);
  void OnFragmentAcknowledged();
  void OnVirtualPacket(const VirtualPacket& packet);
  void OnAnswer(const VirtualPacket& packet);
  void SendRequestToSend();
  void Finish(Outcome outcome);
  void UpdateAction();

  Variable variable_;
  SenderOptions options_;
  Step step_ = Step::BufferSize;
  std::size_t maxData_ = 0;
  RawReader reader_;
  VirtualAssembler assembler_;

  std::deque<Bytes> writes_;  // queued bulk transfers, written in turn
  std::uint32_t pendingWait_ = 0;
  bool waitPending_ = false;
  int delaysInARow_ = 0;

  // The virtual packet going out, fragment by fragment.
  std::vector<RawPacket> fragments_;
  std::size_t nextFragment_ = 0;
  bool awaitingFragmentAck_ = false;
  bool emptyTransferAfterLast_ = false;
  std::size_t contentsAcknowledged_ = 0;  // payload bytes, for percent()

  int errorCode_ = -1;  // the calculator's error packet's code, once one came
  bool requestAccepted_ = false;
  bool contentsTaken_ = false;
  Outcome outcome_ = Outcome::Sending;
  Action action_;
};

}  // namespace dusb
