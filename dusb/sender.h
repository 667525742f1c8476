// The computer's side of sending one variable to a TI-84 Plus on its own USB
// port, as a state machine that does no I/O: it says what to do next (write
// these bytes to the bulk OUT endpoint, read from the bulk IN endpoint, wait,
// or stop) and is told what happened. The session:
//   buffer size request and allocation (raw types 1 and 2);
//   ping (0001), answered by a mode set (0012);
//   optionally, the free RAM asked for (0007, answered by 0008);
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

#include "dusb/outcome.h"
#include "dusb/raw_packet.h"
#include "dusb/variable.h"
#include "dusb/virtual_packet.h"

namespace dusb {

struct Action {
  enum class Kind : std::int32_t { Write = 1, Read = 2, Wait = 3, Finish = 4 };
  Kind kind = Kind::Finish;
  Bytes bytes;                     // Write: one bulk transfer (possibly empty)
  std::uint32_t microseconds = 0;  // Wait
};

struct SenderOptions {
  // Ask the calculator's free RAM first, and stop with OutOfMemory when the
  // variable would not fit.
  bool checkFreeRam = true;
  std::uint32_t requestedBufferSize = kRequestedBufferSize;
};

// What went wrong on the computer's side of the cable.
enum class Failure : std::int32_t {
  TransferError = 1,  // a transfer failed: the calculator went away
  Timeout = 2,        // a read got nothing in time
};

class Sender {
 public:
  explicit Sender(Variable variable, SenderOptions options = {});

  // What to do now; Finish once outcome() is no longer Sending.
  const Action& Next() const { return action_; }
  // The Write is done.
  void Written();
  // The Read brought these bytes (possibly none).
  void Received(const std::uint8_t* bytes, std::size_t size);
  // The Wait is over.
  void Waited();
  void Failed(Failure failure);

  Outcome outcome() const { return outcome_; }
  std::string message() const;
  // 0 to 100: the share of the variable's contents the calculator has taken.
  int percent() const;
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

  bool requestAccepted_ = false;
  bool contentsTaken_ = false;
  Outcome outcome_ = Outcome::Sending;
  Action action_;
};

}  // namespace dusb
