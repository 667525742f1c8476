/*
 * Sends a program file with libticalcs over the virtual cable. The bytes go through a temporary
 * file, because libtifiles reads its content from a path, and the resulting entry is sent either
 * by the library's own USB send or packet by packet in SendClassic. Handles owns what the
 * libraries hand out, so a return at any stage releases just what was obtained by then.
 */
#include "tests/link/libticalcs_sender.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

// The libraries' headers use C's `restrict`, which C++ spells __restrict.
#define restrict __restrict
#include <ticables.h>
#include <ticalcs.h>
#include <tifiles.h>
// After ticalcs.h, which it needs.
#include <cmdz80.h>
#undef restrict

namespace fakelink {
namespace {

// The order of release matters: detaching needs both handles alive, so it comes before either is
// deleted.
struct Handles {
  CableHandle* cable = nullptr;
  CalcHandle* calc = nullptr;
  FileContent* content = nullptr;
  bool attached = false;
  ~Handles() {
    if (attached) ticalcs_cable_detach(calc);
    if (content != nullptr) tifiles_content_delete_regular(content);
    if (calc != nullptr) ticalcs_handle_del(calc);
    if (cable != nullptr) ticables_handle_del(cable);
  }
};

// The classic silent send: RTS (with the version and flag bytes on the TI-83
// Plus family), ACK, CTS, ACK, DATA, ACK, EOT, ACK.
int SendClassic(CalcHandle* calc, const calcfile::Calculator& calculator, const VarEntry& e) {
  const std::uint8_t target = tiz80_handle_to_dbus_mid(calc);
  // An entry header of 13 bytes is length (2), type (1), name (8), version and flag; a shorter one
  // lacks the last two, so the RTS goes without them.
  int error = calculator.entryHeaderLength < 13
                  ? ti82_send_RTS(calc, uint16_t(e.size), e.type, e.name)
                  : ti73_send_RTS(calc, uint16_t(e.size), e.type, e.name, e.attr, e.version);
  std::uint8_t code = 0;
  // The first error stops the exchange, as later steps run only while error is 0, and is what the
  // caller gets.
  if (error == 0) error = tiz80_recv_ACK(calc, nullptr);
  if (error == 0) error = tiz80_recv_SKP(calc, &code);
  if (error == 0) error = tiz80_send_ACK(calc, target);
  if (error == 0) error = tiz80_send_XDP(calc, uint16_t(e.size), e.data, target);
  if (error == 0) error = tiz80_recv_ACK(calc, nullptr);
  if (error == 0) error = tiz80_send_EOT(calc, target);
  if (error == 0) error = tiz80_recv_ACK(calc, nullptr);
  return error;
}

}  // namespace

std::string SendWithLibticalcs(bool overUsb, const calcfile::Calculator& calculator,
                               const std::vector<std::uint8_t>& file) {
  ticables_library_init();
  tifiles_library_init();
  ticalcs_library_init();
  const CalcModel model = overUsb                           ? CALC_TI84P_USB
                          : &calculator == &calcfile::kTi83 ? CALC_TI83
                                                            : CALC_TI83P;
  char dir[] = "/tmp/quorvane-reference-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "no temporary folder";
  const std::string path = std::string(dir) + "/program." + std::string(calculator.extension);
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // libtifiles opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

  Handles h;
  h.content = tifiles_content_create_regular(model);
  const bool read = h.content != nullptr && tifiles_file_read_regular(path.c_str(), h.content) == 0;
  // Removed before the result is looked at, so that a failed read leaves nothing behind; rmdir
  // needs the folder empty.
  std::remove(path.c_str());
  rmdir(dir);
  if (!read || h.content->num_entries != 1) return "libtifiles cannot read the file";
  h.cable = ticables_handle_new(CABLE_TIE, PORT_1);
  h.calc = ticalcs_handle_new(model);
  if (h.cable == nullptr || h.calc == nullptr) return "no handles";
  // In tenths of a second: 50 is 5 seconds.
  ticables_options_set_timeout(h.cable, 50);
  if (ticalcs_cable_attach(h.calc, h.cable) != 0) return "the cable did not open";
  // Set only after a successful attach, or the destructor would detach a cable that was never
  // attached.
  h.attached = true;
  int error = 0;
  if (overUsb) {
    // The fake wants the buffer sizes and the ping before a request to send, so the ready check
    // goes first.
    error = ticalcs_calc_isready(h.calc);
    if (error == 0) error = ticalcs_calc_send_var(h.calc, MODE_NORMAL, h.content);
  } else {
    error = SendClassic(h.calc, calculator, *h.content->entries[0]);
  }
  return error == 0 ? "" : "libticalcs error " + std::to_string(error);
}

}  // namespace fakelink
