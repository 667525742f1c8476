// The web page's send session over WebUSB, in plain C++ so that the tests
// run it natively: the devices the browser's chooser offers for a
// calculator, and one send to the device chosen, by the classic protocol
// over a SilverLink or by the TI-84 Plus's USB protocol on its own port.
// web/usb/send_binding.cpp hands it to the page's script by name (Embind).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calcfile/calculator.h"
#include "sending/action.h"
#include "sending/outcome.h"
#include "sending/sender.h"

namespace websend {

// How the chosen device carries the program.
enum class Protocol : std::int32_t {
  Classic = 1,  // a SilverLink, to the round link port
  Usb = 2,      // a TI-84 Plus on its own USB port
};

struct UsbDevice {
  std::uint16_t vendorId;
  std::uint16_t productId;
  Protocol protocol;
  std::uint8_t configuration;
  std::uint8_t interfaceNumber;
  std::uint8_t endpointOut;
  std::uint8_t endpointIn;
  std::uint16_t packetSize;  // of a read: one read takes at most one
  std::string_view name;     // for people: "SilverLink cable"
};

// Every device the page can send through.
const std::vector<UsbDevice>& UsbDevices();
// The ones that reach a calculator of this row: the SilverLink always, the
// calculator's own USB port where it has one.
std::vector<UsbDevice> DevicesFor(const calcfile::Calculator& calculator);
// The device with this product id, or null.
const UsbDevice* DeviceOf(std::uint16_t vendorId, std::uint16_t productId);

// The page's name of an outcome: "sent", "refused", "out-of-memory",
// "unplugged", "no-answer", "bad-file", "wrong-calculator", "garbled",
// "colour-calculator", ...
std::string_view OutcomeName(sending::Outcome outcome);

class SendSession {
 public:
  // Starts sending a program file for the calculator the user chose, to the
  // device chosen (its product id and USB product name). Sending, or the
  // outcome that stops it before anything goes: a file that is no program
  // of ours or not for that calculator, or a colour calculator.
  sending::Outcome Begin(const std::uint8_t* file, std::size_t size,
                         const calcfile::Calculator& chosen, std::uint16_t productId,
                         std::string_view productName);

  sending::Action::Kind Next() const;
  const sending::Bytes& WriteBytes() const;
  std::uint32_t WaitMicroseconds() const;
  void Written();
  void Received(const std::uint8_t* bytes, std::size_t size);
  void Waited();
  void Failed(sending::Failure failure);

  sending::Outcome outcome() const;
  int percent() const;
  // The outcome's message in English: the page's words.
  std::string message() const;
  // The message's row of the table, for a translation.
  sending::Message said() const;

 private:
  std::unique_ptr<sending::Sender> sender_;
  sending::Outcome refusal_ = sending::Outcome::Sending;
  sending::Message refusalSaid_;
};

}  // namespace websend
