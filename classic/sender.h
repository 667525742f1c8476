// The computer's side of sending one variable silently to a TI-83 or a
// calculator of the TI-83 Plus family over the classic link protocol, as a
// state machine that does no I/O (sending/action.h). The exchange (TI-83
// Link Guide, TI-83+ Link Protocol Guide v1.1, "Silent transfers"):
//   RTS with the variable header, answered by ACK;
//   CTS, or SKIP/EXIT with its rejection code; the computer ACKs either, and
//   after a SKIP/EXIT sends nothing more;
//   DATA with the variable's data, answered by ACK;
//   EOT, answered by ACK.
// A packet answered by ERR (the calculator's checksum did not match) goes
// again, a few times at most. The bytes may come in reads of any size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calcfile/program_variable.h"
#include "classic/packet.h"
#include "sending/action.h"
#include "sending/outcome.h"
#include "sending/sender.h"

namespace classic {

using sending::Action;
using sending::Failure;
using sending::Outcome;

class Sender final : public sending::Sender {
 public:
  // Sends the variable to a calculator of its file's row.
  explicit Sender(calcfile::ProgramVariable variable);

  const Action& Next() const override { return action_; }
  void Written() override;
  void Received(const std::uint8_t* bytes, std::size_t size) override;
  void Waited() override {}
  void Failed(Failure failure) override;

  Outcome outcome() const override { return outcome_; }
  // SKIP/EXIT's rejection code, once one came; else -1.
  int refusalCode() const { return refusalCode_; }
  sending::Refusal refusal() const override;
  bool programTaken() const override { return dataTaken_; }
  // 0 to 100: the share of the exchange's bytes written, 100 once sent.
  int percent() const override;
  const calcfile::ProgramVariable& variable() const override { return variable_; }

 private:
  // What the sender waits for.
  enum class Step { HeaderAck, ClearToSend, DataAck, EndAck, Done };

  void TakePackets();
  void OnPacket(const Packet& packet);
  void Send(Bytes packet);
  void Acknowledge();
  void Finish(Outcome outcome);
  void UpdateAction();

  calcfile::ProgramVariable variable_;
  MachineIds ids_;
  Step step_ = Step::HeaderAck;
  PacketReader reader_;
  Bytes lastPacket_;  // the packet an ERR asks for again
  int sends_ = 0;     // how often lastPacket_ went
  Bytes pendingWrite_;
  bool writePending_ = false;
  bool dataDue_ = false;  // the DATA packet follows the ACK being written
  bool headerTaken_ = false, dataTaken_ = false;
  int refusalCode_ = -1;
  std::size_t written_ = 0, total_ = 0;
  Outcome outcome_ = Outcome::Sending;
  Action action_;
};

}  // namespace classic
