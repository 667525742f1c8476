// Sending a program file to a calculator on a link cable, for the desktop
// tool and quorvane-send alike. The cables are libticables'; the protocols
// are our own platform-free senders (classic/, dusb/); this layer finds the
// cable, runs the sender over it, and tells what happened in the words of
// the sending core's one table (sending/messages.h). Standard C++ only in
// this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calcfile/calculator.h"
#include "calcfile/result.h"
#include "sending/messages.h"
#include "sending/outcome.h"

namespace calclink {

// One cable, by its kind and port. The kinds are listed by CableKindNames():
// "silverlink" (the grey USB cable), "directlink" (the USB cable straight
// into a TI-84 Plus), the serial and parallel ones, and "tie" and "tie-usb",
// the virtual cable between two programs on this machine, speaking the
// classic link protocol or the TI-84 Plus's USB protocol.
struct Cable {
  std::string kind;
  int port = 1;
  // The calculator the cable itself tells, as a TI-84 Plus on its own USB
  // port does; null where the cable cannot know (a silverlink holds any).
  const calcfile::Calculator* calculator = nullptr;
  // A colour calculator on its own USB port (the TI-84 Plus C Silver
  // Edition, TI-84 Plus CE, TI-83 Premium CE): it cannot run our programs.
  bool colourScreen = false;
};

// "silverlink", "directlink:2", "tie:1": the kind, then a port 1 to 4 after a
// colon (default 1).
calcfile::Result<Cable> ParseCable(std::string_view text);
// The cable as people call it: "SilverLink USB cable (port 1)".
std::string Describe(const Cable& cable);
// The kinds for a usage text: "silverlink, directlink, ..., tie or tie-usb".
std::string CableKindNames();

// How a send ends: the sending core's one vocabulary.
using sending::Outcome;

// How a send ended, in plain words (one or two sentences).
struct SendReport {
  Outcome outcome = Outcome::Sent;
  std::string message;    // in English
  sending::Message said;  // the message's row in the table, and its values
};

// The report of a message of the table.
SendReport ReportOf(const sending::Message& said);

// What a send reports while it runs and asks whether to stop. Both may be
// empty; both are called on the thread that sends.
struct Observer {
  std::function<void(int percent)> progress;
  std::function<bool()> cancelled;
};

struct SendOptions {
  // The longest silence of the calculator tolerated, in tenths of a second
  // of wall-clock time.
  unsigned timeoutTenths = 20;
};

// The cables attached to this machine, USB first. Quick: no calculator is
// asked. When a cable is there that this user may not open, permissionDenied
// is set (and that cable is not listed).
std::vector<Cable> FindCables(bool& permissionDenied);

// The report of finding no usable cable, in plain words.
SendReport NoCableReport(bool permissionDenied);

// What a cable tells before anything is sent: that the calculator on it
// cannot run our programs (a colour one); nothing when it may be sent to.
std::optional<SendReport> CableRefusal(const Cable& cable);

// Sends the program file made for calculator over the cable. The calculator
// stores the program only once all of it has arrived with the right
// checksum, so a send that fails leaves nothing of it behind. A process that
// calls this ignores or blocks SIGPIPE: the far end of a cable may go away.
SendReport SendProgram(const Cable& cable, const calcfile::Calculator& calculator,
                       std::span<const std::uint8_t> file, const Observer& observer = {},
                       const SendOptions& options = {});

// The process's exit status for an outcome, after the converter's
// conventions: 0 sent, 1 failed, 2 bad arguments (not an outcome here).
int ExitStatus(Outcome outcome);

}  // namespace calclink
