// A TI-83 or a TI-83 Plus taking a variable silently, as far as the classic
// sender's tests need one, written from TI's link guides apart from
// classic/: it takes the computer's writes, answers through its reads,
// checks every packet's machine ID, checksum and place in the exchange, and
// keeps the variable it received. How it behaves is set by a Behaviour. Its
// packets are read and made as tests/fakes/classic_packets.h says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace classictest {

using Bytes = std::vector<std::uint8_t>;

enum class Behaviour {
  Accept,       // takes the program
  Exit,         // answers the header with SKIP/EXIT, code 01h (exit)
  Skip,         // ... code 02h (skip)
  Full,         // ... code 03h (out of memory)
  ErrOnce,      // answers the data with ERR once, then takes it again
  ErrAlways,    // answers the data with ERR every time
  HeaderErr,    // answers the header with ERR once
  Silent,       // never answers
  Vanish,       // gone once the data starts
  Trickle,      // its answers arrive one byte a read
  Together,     // its ACK and CTS arrive in one read
  NoEndAck,     // never acknowledges the end of the transmission
  BadChecksum,  // its SKIP/EXIT carries a wrong checksum
};

struct Received {
  Bytes header, data;
  int dataSends = 0;
  bool endOfTransmission = false;
};

class TestCalculator {
 public:
  TestCalculator(bool plus, Behaviour behaviour) : plus_(plus), behaviour_(behaviour) {}

  // One write of the computer; false once the calculator has gone.
  bool Write(const Bytes& bytes);
  // One read: nothing when the calculator has gone; empty when it has
  // nothing to say.
  std::optional<Bytes> Read();

  const Received& received() const { return received_; }
  const std::vector<std::string>& problems() const { return problems_; }
  // Every byte the computer wrote, in order.
  const Bytes& log() const { return log_; }

 private:
  void OnPacket(std::uint8_t command, const Bytes& data);
  void Answer(std::uint8_t command, const Bytes& data = {});
  void Problem(std::string what) { problems_.push_back(std::move(what)); }

  bool plus_;
  Behaviour behaviour_;
  Received received_;
  std::vector<std::string> problems_;
  Bytes log_, pending_, outbox_;
  enum class Step { Header, AckOfAnswer, Data, End, Over } step_ = Step::Header;
  bool refusing_ = false, refused_ = false, gone_ = false, headerErrSent_ = false;
};

}  // namespace classictest
