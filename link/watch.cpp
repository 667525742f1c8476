#include "link/watch.h"

#include <algorithm>
#include <thread>

namespace calclink::detail {
namespace {

// Command IDs of the classic protocol (TI-83 and TI-83+ Link Protocol
// Guides) and virtual packet types of the USB protocol (B. Moody's notes).
constexpr std::uint8_t kSkip = 0x36;
constexpr std::uint16_t kUsbRequestToSend = 0x000B, kUsbContents = 0x000D, kUsbDataAck = 0xAA00,
                        kUsbError = 0xEE00;

bool IsAfter(CableEventType type) {
  return type == CABLE_EVENT_TYPE_AFTER_OPEN || type == CABLE_EVENT_TYPE_AFTER_CLOSE ||
         type == CABLE_EVENT_TYPE_AFTER_RESET || type == CABLE_EVENT_TYPE_AFTER_SEND ||
         type == CABLE_EVENT_TYPE_AFTER_RECV || type == CABLE_EVENT_TYPE_AFTER_GENERIC_OPERATION;
}

}  // namespace

Watch::Watch(const Observer& observer, std::size_t total, std::chrono::milliseconds silence,
             bool waitsByCheck)
    : observer_(observer),
      total_(std::max<std::size_t>(total, 1)),
      silence_(silence),
      waitsByCheck_(waitsByCheck) {}

void Watch::Attach(CableHandle* cable, CalcHandle* calc) {
  ticables_cable_set_event_user_pointer(cable, this);
  ticables_cable_set_event_hook(cable, OnCable);
  ticalcs_calc_set_event_user_pointer(calc, this);
  ticalcs_calc_set_event_hook(calc, OnCalc);
}

bool Watch::PollCancel() {
  if (!cancelled_ && observer_.cancelled && observer_.cancelled()) cancelled_ = true;
  return cancelled_;
}

// The library takes what the hook returns as the operation's result: an
// "after" event passes the operation's own result on; a "before" event lets
// the operation go ahead (0), or stops it with a result of its own.
int Watch::OnCable(CableHandle* cable, uint32_t, const CableEventData* event, void* user) {
  auto* watch = static_cast<Watch*>(user);
  switch (event->type) {
    case CABLE_EVENT_TYPE_BEFORE_SEND:
      return watch->PollCancel() ? kCancelledError : 0;
    case CABLE_EVENT_TYPE_BEFORE_RECV:
      return watch->BeforeReceive(cable);
    case CABLE_EVENT_TYPE_AFTER_SEND:
      if (event->retval == 0) watch->Sent(event->data.data.len);
      return event->retval;
    default:
      return IsAfter(event->type) ? event->retval : 0;
  }
}

int Watch::OnCalc(CalcHandle*, uint32_t, const CalcEventData* event, void* user) {
  auto* watch = static_cast<Watch*>(user);
  if (event->retval == 0) {
    if (event->type == CALC_EVENT_TYPE_AFTER_RECV_DBUS_PKT_HEADER ||
        event->type == CALC_EVENT_TYPE_AFTER_RECV_DBUS_PKT_DATA)
      watch->NoteClassicPacket(*event);
    else if (event->type == CALC_EVENT_TYPE_AFTER_RECV_DUSB_VPKT ||
             event->type == CALC_EVENT_TYPE_AFTER_SEND_DUSB_VPKT)
      watch->NoteUsbPacket(*event);
  }
  return event->retval;
}

int Watch::BeforeReceive(CableHandle* cable) {
  if (PollCancel()) return kCancelledError;
  return waitsByCheck_ ? WaitForBytes(cable) : 0;
}

// Waits until the cable has a byte for us, the silence has lasted as long as
// allowed, or the user cancels; the cable's own read then returns at once.
int Watch::WaitForBytes(CableHandle* cable) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + silence_;
  for (;;) {
    CableStatus status = STATUS_NONE;
    if (const int error = ticables_cable_check(cable, &status)) return error;
    if (status & STATUS_RX) return 0;
    if (PollCancel()) return kCancelledError;
    if (Clock::now() >= deadline) return ERROR_READ_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Watch::Sent(std::size_t bytes) {
  sent_ += bytes;
  const int percent = int(std::min<std::size_t>(100, sent_ * 100 / total_));
  if (percent != lastPercent_ && observer_.progress) {
    lastPercent_ = percent;
    observer_.progress(percent);
  }
}

void Watch::NoteClassicPacket(const CalcEventData& event) {
  // The header event tells the command; the data event, its data only.
  const DBUSPacket& packet = event.data.dbus_pkt;
  if (event.type == CALC_EVENT_TYPE_AFTER_RECV_DBUS_PKT_HEADER)
    lastCommand_ = packet.cmd;
  else if (lastCommand_ == kSkip)
    refusal_ = packet.length > 0 && packet.data != nullptr ? packet.data[0] : 0;
}

void Watch::NoteUsbPacket(const CalcEventData& event) {
  const DUSBVirtualPacket& packet = event.data.dusb_vpkt;
  if (event.type == CALC_EVENT_TYPE_AFTER_SEND_DUSB_VPKT) {
    lastUsbSent_ = packet.type;
    return;
  }
  lastCommand_ = packet.type;
  if (packet.type == kUsbError)
    refusal_ =
        packet.size >= 2 && packet.data != nullptr ? (packet.data[0] << 8) | packet.data[1] : 0;
  if (packet.type == kUsbDataAck && lastUsbSent_ == kUsbRequestToSend) usbHeaderTaken_ = true;
  if (packet.type == kUsbDataAck && lastUsbSent_ == kUsbContents) usbDataTaken_ = true;
}

}  // namespace calclink::detail
