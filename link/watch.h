// What one send sees on the link: every event of the cable and of the
// calculator library passes here. It passes each operation's own result on,
// notes what the calculator said, reports progress, stops the send when the
// user cancels, and makes each wait for the calculator last the time it
// says, in wall-clock time. Internal to link/.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "link/library.h"
#include "link/send.h"

namespace calclink::detail {

// The result a send's operations get once the user has cancelled; no number
// of the libraries.
inline constexpr int kCancelledError = 0x7EC0;

class Watch {
 public:
  Watch(const Observer& observer, std::size_t total, std::chrono::milliseconds silence,
        bool waitsByCheck);

  // Hooks both handles to this watch, which must outlive them.
  void Attach(CableHandle* cable, CalcHandle* calc);

  bool cancelled() const { return cancelled_; }
  // Asks the observer again; true once the user has cancelled.
  bool PollCancel();

  // The last packet the calculator sent: its command (classic protocol) or
  // virtual packet type (USB protocol), and its first data bytes.
  std::uint16_t lastCommand() const { return lastCommand_; }
  // SKIP/EXIT's code or the USB error packet's code, once one came; else -1.
  int refusal() const { return refusal_; }
  // The USB exchange: acknowledgements of the request to send and of the
  // variable's contents.
  bool usbHeaderTaken() const { return usbHeaderTaken_; }
  bool usbDataTaken() const { return usbDataTaken_; }

 private:
  static int OnCable(CableHandle* cable, uint32_t, const CableEventData* event, void* user);
  static int OnCalc(CalcHandle*, uint32_t, const CalcEventData* event, void* user);
  int BeforeReceive(CableHandle* cable);
  int WaitForBytes(CableHandle* cable);
  void Sent(std::size_t bytes);
  void NoteClassicPacket(const CalcEventData& event);
  void NoteUsbPacket(const CalcEventData& event);

  const Observer& observer_;
  std::size_t sent_ = 0, total_;
  int lastPercent_ = -1;
  std::chrono::milliseconds silence_;
  bool waitsByCheck_;
  bool cancelled_ = false;
  std::uint16_t lastCommand_ = 0;
  int refusal_ = -1;
  std::uint16_t lastUsbSent_ = 0;
  bool usbHeaderTaken_ = false, usbDataTaken_ = false;
};

}  // namespace calclink::detail
