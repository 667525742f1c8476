// libticalcs's own senders, for the tests only: the reference our senders
// (classic/, dusb/) are compared with. Sends one program file over the
// virtual cable's port 1, by the classic protocol's silent send or by the
// TI-84 Plus's USB protocol, as libticalcs does it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/calculator.h"

namespace fakelink {

// Empty when the send went through; else what failed.
std::string SendWithLibticalcs(bool overUsb, const calcfile::Calculator& calculator,
                               const std::vector<std::uint8_t>& file);

}  // namespace fakelink
