// Carries a platform-free sender's actions (sending/sender.h) over an open
// libticables cable: its writes go out as they are, its reads take what the
// calculator has sent (a byte at a time: the senders take bytes however they
// are cut), its waits are slept. Reports progress, and stops when the user
// cancels. Internal to link/.
#pragma once

#include <chrono>

#include "link/library.h"
#include "link/send.h"
#include "sending/sender.h"

namespace calclink::detail {

struct DriveEnd {
  bool cancelled = false;
};

// Runs sender to its end over cable. silence: the longest the calculator may
// say nothing. waitsByCheck: that silence is measured here, in wall-clock
// time, by asking the cable whether bytes have come; else the cable's own
// timeout measures it.
DriveEnd Drive(sending::Sender& sender, CableHandle* cable, const Observer& observer,
               std::chrono::milliseconds silence, bool waitsByCheck);

}  // namespace calclink::detail
