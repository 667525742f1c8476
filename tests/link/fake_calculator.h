// The fake calculators' shared parts: how each is told to behave, and what
// it records of the variable it receives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/link/fake_end.h"

namespace fakecalc {

enum class Mode {
  Accept,    // takes the variable
  Refuse,    // refuses it (EXIT; on USB an error packet)
  Skip,      // answers SKIP (classic only)
  Full,      // has no room for it
  Break,     // vanishes halfway through the variable, as a pulled cable
  Silent,    // never answers the request to send
  Garbled,   // asks for the variable's data again once, then takes it
  Noisy,     // asks for the variable's data again and again
  Delay,     // makes the sender wait (USB: a delay packet) before it answers
  Nonsense,  // answers the request to send out of turn (classic only: CTS for ACK)
};

// What the fake received: the variable header in the layout of a program
// file's entry, the data, and (classic) the data packet's checksum.
struct Received {
  std::vector<std::uint8_t> header, data, checksum;
};

// Fails the fake's run with a line on stderr.
inline bool Fail(const std::string& why) {
  std::fprintf(stderr, "fake calculator: %s\n", why.c_str());
  return false;
}

// A byte or a code as the failure lines show it: hex digits and an h.
inline std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

// Each protocol's calculator side; true when the exchange went as the mode
// says and every packet passed the checks.
bool RunClassic(FakeEnd& end, bool plus, Mode mode, Received& received);
bool RunUsb(FakeEnd& end, Mode mode, Received& received);

}  // namespace fakecalc
