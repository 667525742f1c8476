// Sending a program file to a calculator on a link cable, for the desktop
// tool and quorvane-send alike. The cables and the calculators' link
// protocols are libticables' and libticalcs'; this layer finds the cable,
// sends one program, and turns what happened into a result a person can act
// on. Standard C++ only in this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calcfile/calculator.h"

namespace calclink {

// One cable, by its kind and port. Kinds: "silverlink" (the grey USB cable),
// "directlink" (the USB cable straight into a TI-84 Plus), "blacklink"
// (serial), "parallel", and "tie", the virtual cable between two programs
// on this machine.
struct Cable {
  std::string kind;
  int port = 1;
  // The calculator the cable itself tells, as a TI-84 Plus on its own USB
  // port does; null where the cable cannot know (a silverlink holds any).
  const calcfile::Calculator* calculator = nullptr;
};

// "silverlink", "directlink:2", "tie:1": the kind, then a port 1 to 4 after a
// colon (default 1). False, with the reason in error, for anything else.
bool ParseCable(std::string_view text, Cable& cable, std::string& error);
// The cable as people call it: "SilverLink USB cable (port 1)".
std::string Describe(const Cable& cable);

enum class Outcome {
  Sent,
  NoCable,          // no link cable attached
  NoPermission,     // a cable is there but this user may not use it
  CableError,       // the cable could not be opened for another reason
  NoAnswer,         // nothing answered in time: calculator off, busy, or not plugged in
  Refused,          // the calculator said no (SKIP/EXIT)
  OutOfMemory,      // the calculator has no room for the program
  Broken,           // the transfer stopped halfway
  Cancelled,        // the user stopped it
  WrongCalculator,  // the program is for the other calculator
  BadFile,          // the bytes are not a program file of ours
};

struct Result {
  Outcome outcome = Outcome::Sent;
  std::string message;  // plain words, one or two sentences
};

// What a send reports while it runs and asks whether to stop. Both may be
// empty.
struct Observer {
  std::function<void(int percent)> progress;
  std::function<bool()> cancelled;
};

struct SendOptions {
  // How long to wait for each answer of the calculator, in tenths of a second.
  unsigned timeoutTenths = 20;
};

// The cables attached to this machine, USB first. Quick: no calculator is
// asked. When a cable is there that this user may not open, permissionDenied
// is set (and that cable is not listed).
std::vector<Cable> FindCables(bool& permissionDenied);

// The result of finding no usable cable, in plain words.
Result NoCableResult(bool permissionDenied);

// The calculator a program file's bytes are for, by their signature; null
// when they are not a program file of ours.
const calcfile::Calculator* CalculatorOfFile(const std::uint8_t* bytes, std::size_t size);

// The program's name as stored in the file ("ZPICTURE").
std::string ProgramNameOfFile(const std::uint8_t* bytes, std::size_t size);

// The keys that run the program on its calculator: "Send(9prgmNAME" on the
// TI-83, "Asm(prgmNAME" on the TI-83 Plus family.
std::string RunKeys(const calcfile::Calculator& calculator, std::string_view name);

// Sends the program file held in bytes over the cable. The calculator
// stores the program only once all of it has arrived with the right
// checksum, so a send that fails leaves nothing of it behind.
Result SendProgram(const Cable& cable, const std::uint8_t* bytes, std::size_t size,
                   const Observer& observer = {}, const SendOptions& options = {});

// The process's exit status for an outcome, after the converter's
// conventions: 0 sent, 1 failed, 2 bad arguments (not an outcome here).
int ExitStatus(Outcome outcome);

}  // namespace calclink
