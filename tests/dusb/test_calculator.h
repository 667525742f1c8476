// A TI-84 Plus on its own USB port, as far as the send tests need one,
// written from the published notes on TI's USB protocol apart from dusb/:
// it takes the computer's bulk transfers, answers through its own, checks
// every packet's size and place in the session, and keeps the variable it
// received. How it behaves is set by a Behaviour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dusbtest {

using Bytes = std::vector<std::uint8_t>;

enum class Behaviour {
  Accept,         // takes the program
  Refuse,         // answers the request to send with an error
  OutOfMemory,    // answers it with the memory-full error
  LowRam,         // tells too little free RAM when asked
  Delay,          // asks the computer to wait before each answer
  Trickle,        // its answers arrive a few bytes a transfer
  VanishHalfway,  // gone after a few fragments of the contents
  Silent,         // never answers
};

struct CalculatorSettings {
  Behaviour behaviour = Behaviour::Accept;
  std::uint32_t bufferSize = 250;  // what it grants, whatever is asked
  std::uint64_t freeRam = 24000;
  int vanishAfterFragments = 3;
};

// What arrived, as the calculator understood it.
struct Received {
  std::string name;
  std::uint8_t type = 0;
  bool archived = true;
  std::uint32_t declaredSize = 0;
  Bytes contents;
  bool contentsComplete = false;
  bool endOfTransmission = false;
};

class TestCalculator {
 public:
  explicit TestCalculator(CalculatorSettings settings) : settings_(settings) {}

  // One bulk OUT transfer from the computer; false once the calculator has
  // gone (the transfer fails).
  bool Write(const Bytes& transfer);
  // One bulk IN transfer to the computer: nothing when the calculator has
  // gone; empty when it has nothing to say.
  std::optional<Bytes> Read();

  const Received& received() const { return received_; }
  // Every way the computer broke the protocol, in plain words.
  const std::vector<std::string>& problems() const { return problems_; }
  // The virtual packet types the computer sent, in order.
  const std::vector<std::uint16_t>& commands() const { return commands_; }
  int emptyTransfers() const { return emptyTransfers_; }
  int delaysSent() const { return delaysSent_; }

 private:
  void OnRaw(std::uint8_t type, const Bytes& data);
  void OnFragment(std::uint8_t type, const Bytes& data);
  void OnVirtual(std::uint16_t type, const Bytes& payload);
  void OnRequestToSend(const Bytes& payload);
  void Answer(std::uint16_t type, const Bytes& payload);
  void QueueRaw(std::uint8_t type, const Bytes& data);
  void SendNextFragment();
  void Problem(std::string what) { problems_.push_back(std::move(what)); }

  CalculatorSettings settings_;
  Received received_;
  std::vector<std::string> problems_;
  std::vector<std::uint16_t> commands_;
  std::vector<Bytes> outbox_;  // raw packets waiting to be read
  Bytes trickle_;              // Trickle: the rest of the packet being read
  bool gone_ = false;
  bool bufferAgreed_ = false;
  // The calculator's own fragments go out one at a time, each after the
  // computer acknowledged the one before.
  std::vector<Bytes> fragmentsToSend_;
  bool awaitingAck_ = false;
  Bytes incoming_;  // the virtual packet being received: header, payload
  int fragmentsOfPacket_ = 0;
  bool waitingForEmptyTransfer_ = false;
  int contentsFragments_ = 0;
  int emptyTransfers_ = 0;
  int delaysSent_ = 0;
};

}  // namespace dusbtest
