#include "link/exchange.h"

#include <cmdz80.h>

#include <functional>

namespace calclink::detail {
namespace {

// Command IDs of the classic protocol (TI-83 and TI-83+ Link Protocol
// Guides): SKIP/EXIT, ERR (checksum error, send again).
constexpr std::uint16_t kSkip = 0x36, kErr = 0x5A;
// How often a packet goes when the calculator keeps answering ERR.
constexpr int kMaxSends = 3;
constexpr std::uint16_t kHeaderWithVersion = 13;

// Sends a packet and takes the calculator's ACK; an ERR sends it again.
int SendAcknowledged(CalcHandle* calc, Watch& watch, const std::function<int()>& send,
                     ExchangeEnd& end) {
  for (int sends = 1;; ++sends) {
    if (const int error = send()) return error;
    const int error = tiz80_recv_ACK(calc, nullptr);
    if (error == 0 || watch.lastCommand() != kErr) return error;
    if (sends == kMaxSends) {
      end.damagedAgain = true;
      return error;
    }
  }
}

// The variable header as the calculator's files have it: with the version
// and flag bytes where their entry header has them (13 bytes, the TI-83
// Plus family), without on the TI-83 (11).
int SendHeader(CalcHandle* calc, const calcfile::Calculator& calculator, const VarEntry& entry) {
  if (calculator.entryHeaderLength < kHeaderWithVersion)
    return ti82_send_RTS(calc, uint16_t(entry.size), entry.type, entry.name);
  return ti73_send_RTS(calc, uint16_t(entry.size), entry.type, entry.name, entry.attr,
                       entry.version);
}

}  // namespace

ExchangeEnd RunClassic(CalcHandle* calc, const calcfile::Calculator& calculator,
                       const VarEntry& entry, Watch& watch) {
  ExchangeEnd end;
  const std::uint8_t target = tiz80_handle_to_dbus_mid(calc);
  end.error = SendAcknowledged(
      calc, watch, [&] { return SendHeader(calc, calculator, entry); }, end);
  if (end.error != 0) return end;

  std::uint8_t code = 0;
  end.error = tiz80_recv_SKP(calc, &code);
  if (end.error != 0) return end;
  // CTS or SKIP/EXIT: either is acknowledged; after a SKIP/EXIT nothing more
  // goes.
  end.error = tiz80_send_ACK(calc, target);
  if (end.error != 0 || watch.lastCommand() == kSkip) return end;
  end.headerTaken = true;

  end.error = SendAcknowledged(
      calc, watch, [&] { return tiz80_send_XDP(calc, uint16_t(entry.size), entry.data, target); },
      end);
  if (end.error != 0) return end;
  end.dataTaken = true;

  // The calculator acknowledges the end of the transmission too; that
  // answer is taken before the cable closes, so that it is not left for the
  // next user of the cable. Its absence changes nothing: the program is
  // there.
  end.error = tiz80_send_EOT(calc, target);
  if (end.error == 0) {
    const int answered = tiz80_recv_ACK(calc, nullptr);
    static_cast<void>(answered);
  }
  return end;
}

ExchangeEnd RunUsb(CalcHandle* calc, FileContent* content, Watch& watch) {
  ExchangeEnd end;
  end.error = ticalcs_calc_isready(calc);
  if (end.error == 0) end.error = ticalcs_calc_send_var(calc, MODE_NORMAL, content);
  end.headerTaken = watch.usbHeaderTaken();
  end.dataTaken = watch.usbDataTaken();
  return end;
}

}  // namespace calclink::detail
