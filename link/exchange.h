// The exchanges that put one variable on a calculator, one per protocol.
// Internal to link/.
#pragma once

#include "calcfile/calculator.h"
#include "link/library.h"
#include "link/watch.h"

namespace calclink::detail {

// How far an exchange came.
struct ExchangeEnd {
  int error = 0;              // the library's result; 0 when it went through
  bool headerTaken = false;   // the calculator agreed to take the variable
  bool dataTaken = false;     // ... and acknowledged all of it
  bool damagedAgain = false;  // it asked for a packet again, and again
};

// The classic protocol's silent send: request to send, CTS or SKIP/EXIT,
// the data, the end of transmission, each answered by ACK; a packet answered
// by ERR (checksum error) goes again, a few times at most. Stops at a
// SKIP/EXIT, once it is acknowledged.
ExchangeEnd RunClassic(CalcHandle* calc, const calcfile::Calculator& calculator,
                       const VarEntry& entry, Watch& watch);

// The USB protocol's: buffer sizes, ping and mode set, then libticalcs's send
// of the variable (request to send, contents, end of transmission).
ExchangeEnd RunUsb(CalcHandle* calc, FileContent* content, Watch& watch);

}  // namespace calclink::detail
