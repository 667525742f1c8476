// The link libraries (libticables, libticalcs, libtifiles) as the send path
// uses them: their headers, and owners that release each handle on every
// path. Internal to link/.
#pragma once

#include <memory>

// The libraries' headers use C's `restrict`, which C++ spells __restrict.
#define restrict __restrict
#include <ticables.h>
#include <ticalcs.h>
#include <tifiles.h>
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
struct DeleteCalc {
  void operator()(CalcHandle* calc) const { ticalcs_handle_del(calc); }
};
struct DeleteContent {
  void operator()(FileContent* content) const { tifiles_content_delete_regular(content); }
};
using CablePtr = std::unique_ptr<CableHandle, DeleteCable>;
using CalcPtr = std::unique_ptr<CalcHandle, DeleteCalc>;
using ContentPtr = std::unique_ptr<FileContent, DeleteContent>;

}  // namespace calclink::detail
