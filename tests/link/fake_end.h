// The calculator's end of libticables' virtual cable, for the fake
// calculators. libticables sets the cable up (its two pipes and the shared
// counter of its users); the fake then reads and writes the pipes through
// descriptors of its own, so that it can wait for bytes in wall-clock time
// and see when the sender has closed its end.
#pragma once

#include <ticables.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fakecalc {

class FakeEnd {
 public:
  FakeEnd() = default;
  ~FakeEnd();
  FakeEnd(const FakeEnd&) = delete;
  FakeEnd& operator=(const FakeEnd&) = delete;

  // Opens port 2 of the virtual cable; false, with the reason on stderr,
  // when it cannot.
  bool Open();

  // Reads count bytes; false when the sender has closed its end, or has
  // been silent for the fake's whole patience.
  bool Read(std::uint8_t* out, std::size_t count);
  bool Write(const std::vector<std::uint8_t>& bytes);
  // Waits until the sender has closed its end; false if any byte came
  // first.
  bool SenderGoesQuietly();
  // Reads and drops whatever comes until the sender has closed its end.
  void DrainUntilGone();
  // Every byte the sender wrote that the fake read, in order.
  const std::vector<std::uint8_t>& log() const { return log_; }

 private:
  enum class Wait { Ready, Gone, Idle };
  Wait WaitForBytes();

  CableHandle* cable_ = nullptr;
  int in_ = -1, out_ = -1;
  std::vector<std::uint8_t> log_;
};

}  // namespace fakecalc
