// How a send ended, one vocabulary for every sender and every front end:
// the platform-free senders (classic/, dusb/), the desktop, quorvane-send
// and the web page. The web page gets the names through the core's binding.
#pragma once

#include <cstdint>

namespace sending {

enum class Outcome : std::int32_t {
  Sending = 0,            // not finished yet
  Sent = 1,               // the program is on the calculator
  Refused = 2,            // the calculator said no (SKIP/EXIT, or an error packet)
  OutOfMemory = 3,        // no room for the program
  Broken = 4,             // the transfer broke off halfway
  NoAnswer = 5,           // nothing answered in time: off, busy, or not plugged in
  BadFile = 6,            // the bytes are not a program file of ours
  WrongCalculator = 7,    // the program is for another calculator than the one on the cable
  Garbled = 8,            // the calculator's answers made no sense
  Cancelled = 9,          // the user stopped it
  NoCable = 10,           // no link cable attached, or not the one named
  NoPermission = 11,      // a cable is there but this user may not use it
  CableError = 12,        // the cable could not be opened for another reason
  ColourCalculator = 13,  // a colour calculator, which cannot run these programs
};

}  // namespace sending
