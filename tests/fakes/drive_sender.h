// Plays the part of a cable's driver between a sender (sending/sender.h) and
// one of the tests' own calculators in the same process (anything with
// Write(bytes), false once it has gone, and Read(), nothing once it has gone
// and empty when it has nothing to say): one write per Write, one read per
// Read, and an empty read is a read that timed out. Used by the classic and
// the USB sender's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "sending/sender.h"

namespace fakedrive {

// Drives the sender until it finishes; the microseconds of every Wait it
// asked for, in order.
template <typename Calculator>
std::vector<std::uint32_t> Drive(sending::Sender& sender, Calculator& calculator) {
  std::vector<std::uint32_t> waits;
  for (int step = 0; step < 10000; ++step) {
    const sending::Action& action = sender.Next();
    if (action.kind == sending::Action::Kind::Finish) break;
    if (action.kind == sending::Action::Kind::Write) {
      if (calculator.Write(action.bytes))
        sender.Written();
      else
        sender.Failed(sending::Failure::TransferError);
    } else if (action.kind == sending::Action::Kind::Read) {
      const auto bytes = calculator.Read();
      if (!bytes)
        sender.Failed(sending::Failure::TransferError);
      else if (bytes->empty())
        sender.Failed(sending::Failure::Timeout);
      else
        sender.Received(bytes->data(), bytes->size());
    } else {
      waits.push_back(action.microseconds);
      sender.Waited();
    }
  }
  return waits;
}

}  // namespace fakedrive
