// The web page's door to dusb/: plain C functions over one send session at a
// time, for web/usb/usb_send.js. Bytes pass through one buffer in the
// module's memory: the page asks for it with dusb_buffer, fills it, then
// calls dusb_begin (a program file) or dusb_received (bytes from the
// calculator). Numbers are dusb::Outcome, dusb::Action::Kind and
// dusb::Failure.
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "dusb/device.h"
#include "dusb/sender.h"
#include "dusb/variable.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define DUSB_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define DUSB_EXPORT extern "C"
#endif

namespace {

struct Session {
  dusb::Bytes buffer;
  std::optional<dusb::Sender> sender;
  dusb::Outcome refusal = dusb::Outcome::Sending;  // a file that cannot be sent
  std::string message;
};

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace

// ---- The device --------------------------------------------------------------

DUSB_EXPORT std::uint32_t dusb_vendor_id() {
  return dusb::kVendorId;
}

DUSB_EXPORT std::uint32_t dusb_product_count() {
  return static_cast<std::uint32_t>(std::size(dusb::kProductIds));
}

DUSB_EXPORT std::uint32_t dusb_product_id(std::uint32_t index) {
  return index < std::size(dusb::kProductIds) ? dusb::kProductIds[index] : 0;
}

DUSB_EXPORT std::uint32_t dusb_configuration() {
  return dusb::kConfiguration;
}

DUSB_EXPORT std::uint32_t dusb_interface() {
  return dusb::kInterface;
}

DUSB_EXPORT std::uint32_t dusb_endpoint_out() {
  return dusb::kEndpointOut;
}

DUSB_EXPORT std::uint32_t dusb_endpoint_in() {
  return dusb::kEndpointIn;
}

// ---- The send session -------------------------------------------------------

// A buffer of size bytes for the page to fill; valid until the next call.
DUSB_EXPORT std::uint8_t* dusb_buffer(std::uint32_t size) {
  Session& s = TheSession();
  s.buffer.assign(size, 0);
  return s.buffer.data();
}

// Starts sending the program file held in the buffer (its first size bytes).
// Returns 0 when the send has started, or the outcome that stops it: the
// bytes are no program file, or one for a calculator without a USB port.
DUSB_EXPORT std::int32_t dusb_begin(std::uint32_t size) {
  Session& s = TheSession();
  s.sender.reset();
  s.message.clear();
  s.refusal = dusb::Outcome::Sending;
  dusb::Variable variable;
  const calcfile::Calculator* other = nullptr;
  const std::uint32_t held = size <= s.buffer.size() ? size : 0;
  switch (dusb::VariableOfFile(s.buffer.data(), held, variable, other)) {
    case dusb::FileCheck::Usable:
      s.sender.emplace(std::move(variable));
      break;
    case dusb::FileCheck::OtherCalculator:
      s.refusal = dusb::Outcome::WrongCalculator;
      s.message = sending::English(sending::WrongCalculatorMessage(*other, dusb::kUsbCalculator));
      break;
    case dusb::FileCheck::NotAProgramFile:
      s.refusal = dusb::Outcome::BadFile;
      s.message = sending::English(sending::BadFileMessage(nullptr));
      break;
  }
  return static_cast<std::int32_t>(s.refusal);
}

// What to do next: 1 write, 2 read, 3 wait, 4 finish.
DUSB_EXPORT std::int32_t dusb_next() {
  const Session& s = TheSession();
  if (!s.sender) return static_cast<std::int32_t>(dusb::Action::Kind::Finish);
  return static_cast<std::int32_t>(s.sender->Next().kind);
}

// The bytes of a write (one bulk transfer, possibly empty).
DUSB_EXPORT const std::uint8_t* dusb_write_data() {
  const Session& s = TheSession();
  return s.sender ? s.sender->Next().bytes.data() : nullptr;
}

DUSB_EXPORT std::uint32_t dusb_write_size() {
  const Session& s = TheSession();
  return s.sender ? static_cast<std::uint32_t>(s.sender->Next().bytes.size()) : 0;
}

DUSB_EXPORT std::uint32_t dusb_wait_microseconds() {
  const Session& s = TheSession();
  return s.sender ? s.sender->Next().microseconds : 0;
}

DUSB_EXPORT void dusb_written() {
  if (Session& s = TheSession(); s.sender) s.sender->Written();
}

// The read brought the first size bytes of the buffer.
DUSB_EXPORT void dusb_received(std::uint32_t size) {
  Session& s = TheSession();
  if (s.sender && size <= s.buffer.size()) s.sender->Received(s.buffer.data(), size);
}

DUSB_EXPORT void dusb_waited() {
  if (Session& s = TheSession(); s.sender) s.sender->Waited();
}

// 1: a transfer failed (the calculator went away); 2: a read timed out.
DUSB_EXPORT void dusb_failed(std::int32_t failure) {
  Session& s = TheSession();
  if (s.sender)
    s.sender->Failed(failure == 2 ? dusb::Failure::Timeout : dusb::Failure::TransferError);
}

DUSB_EXPORT std::int32_t dusb_outcome() {
  const Session& s = TheSession();
  return static_cast<std::int32_t>(s.sender ? s.sender->outcome() : s.refusal);
}

DUSB_EXPORT std::int32_t dusb_percent() {
  const Session& s = TheSession();
  return s.sender ? s.sender->percent() : 0;
}

// The outcome's message in UTF-8, without a terminating NUL; valid until the
// next call.
DUSB_EXPORT const char* dusb_message() {
  Session& s = TheSession();
  if (s.sender) s.message = s.sender->message();
  return s.message.c_str();
}

DUSB_EXPORT std::uint32_t dusb_message_size() {
  Session& s = TheSession();
  if (s.sender) s.message = s.sender->message();
  return static_cast<std::uint32_t>(s.message.size());
}

// Ends the session and frees its memory.
DUSB_EXPORT void dusb_end() {
  Session& s = TheSession();
  s.sender.reset();
  s.buffer = {};
  s.message = {};
}
