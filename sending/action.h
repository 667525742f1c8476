// What a platform-free sender asks of the code that carries its bytes: write
// these bytes, read what the calculator has, wait, or stop. Every sender
// (classic/, dusb/) does no I/O of its own and asks for time this way; the
// desktop, quorvane-send and the web page each carry the actions over their
// own cable.
#pragma once

#include <cstdint>
#include <vector>

namespace sending {

using Bytes = std::vector<std::uint8_t>;

struct Action {
  enum class Kind : std::int32_t { Write = 1, Read = 2, Wait = 3, Finish = 4 };
  Kind kind = Kind::Finish;
  Bytes bytes;                     // Write: one transfer (possibly empty)
  std::uint32_t microseconds = 0;  // Wait
};

// What went wrong on the computer's side of the cable.
enum class Failure : std::int32_t {
  TransferError = 1,  // a transfer failed: the calculator or the cable went away
  Timeout = 2,        // a read got nothing in time
};

}  // namespace sending
