// The cable library (libticables) as the send path uses it: its header, and
// an owner that releases a cable's handle on every path. Internal to link/.
#pragma once

#include <memory>
#include <string>

// The libraries' headers use C's `restrict`, which C++ spells __restrict.
#define restrict __restrict
#include <ticables.h>
#undef restrict

namespace calclink::detail {

// Sets the libraries up once per process and keeps their log quiet unless
// QUORVANE_LINK_LOG is set: what matters reaches the user as a report.
void InitLibraries();

// The library's words for one of its error numbers, first line only.
std::string LibraryMessage(int error);

struct DeleteCable {
  void operator()(CableHandle* cable) const { ticables_handle_del(cable); }
};
using CablePtr = std::unique_ptr<CableHandle, DeleteCable>;

}  // namespace calclink::detail
