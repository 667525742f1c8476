/*
 * Builds the fixed table of USB devices and runs one send at a time by choosing a protocol sender
 * and forwarding to it. Begin checks the file, the chosen calculator and the device, then leaves
 * either a live sender or a refusal with its message. The caller then asks Next what to do, does
 * it, and reports back through Written, Received, Waited or Failed. The queries answer from the
 * sender if there is one, otherwise from the stored refusal.
 */
#include "web/usb/send_session.h"

#include "calcfile/program_variable.h"
#include "classic/sender.h"
#include "classic/silverlink.h"
#include "dusb/device.h"
#include "dusb/sender.h"

namespace websend {
namespace {

// Gives WriteBytes something that outlives the call to refer to when there is no sender.
const sending::Bytes kNoBytes;

std::vector<UsbDevice> MakeDevices() {
  std::vector<UsbDevice> devices;
  for (const std::uint16_t product : dusb::kProductIds)
    devices.push_back({dusb::kVendorId, product, Protocol::Usb, dusb::kConfiguration,
                       dusb::kInterface, dusb::kEndpointOut, dusb::kEndpointIn, dusb::kPacketSize,
                       "TI-84 Plus USB port"});
  devices.push_back({classic::kSilverLinkVendorId, classic::kSilverLinkProductId, Protocol::Classic,
                     classic::kSilverLinkConfiguration, classic::kSilverLinkInterface,
                     classic::kSilverLinkEndpointOut, classic::kSilverLinkEndpointIn,
                     classic::kSilverLinkPacketSize, "SilverLink cable"});
  return devices;
}

struct Name {
  sending::Outcome outcome;
  std::string_view name;
};
// The page's names; "unplugged" is its name of a broken transfer.
constexpr Name kNames[] = {
    {sending::Outcome::Sending, "sending"},
    {sending::Outcome::Sent, "sent"},
    {sending::Outcome::Refused, "refused"},
    {sending::Outcome::OutOfMemory, "out-of-memory"},
    {sending::Outcome::Broken, "unplugged"},
    {sending::Outcome::NoAnswer, "no-answer"},
    {sending::Outcome::BadFile, "bad-file"},
    {sending::Outcome::WrongCalculator, "wrong-calculator"},
    {sending::Outcome::Garbled, "garbled"},
    {sending::Outcome::Cancelled, "cancelled"},
    {sending::Outcome::NoCable, "no-cable"},
    {sending::Outcome::NoPermission, "no-permission"},
    {sending::Outcome::CableError, "cable-error"},
    {sending::Outcome::ColourCalculator, "colour-calculator"},
};

}  // namespace

const std::vector<UsbDevice>& UsbDevices() {
  // Built on the first call and never changed afterwards, so the pointers DeviceOf hands out stay
  // good.
  static const std::vector<UsbDevice> devices = MakeDevices();
  return devices;
}

// The result holds copies in table order. With ownUsbPort false only the SilverLink row is left;
// with it true the whole table is returned.
std::vector<UsbDevice> DevicesFor(const calcfile::Calculator& calculator) {
  std::vector<UsbDevice> devices;
  for (const UsbDevice& d : UsbDevices())
    if (d.protocol == Protocol::Classic || calculator.ownUsbPort) devices.push_back(d);
  return devices;
}

const UsbDevice* DeviceOf(std::uint16_t vendorId, std::uint16_t productId) {
  for (const UsbDevice& d : UsbDevices())
    if (d.vendorId == vendorId && d.productId == productId) return &d;
  return nullptr;
}

std::string_view OutcomeName(sending::Outcome outcome) {
  for (const Name& n : kNames)
    if (n.outcome == outcome) return n.name;
  // Reached only by an outcome without a row in kNames, so a new outcome needs a row there to get
  // its own name.
  return "garbled";
}

// The first test that matches decides the message, so a file for another calculator is reported as
// such even if no variable could be read from it. An unknown product id leaves device null: usb is
// then false, the file is compared with chosen, and a matching file still ends as a bad file.
sending::Outcome SendSession::Begin(const std::uint8_t* file, std::size_t size,
                                    const calcfile::Calculator& chosen, std::uint16_t productId,
                                    std::string_view productName) {
  // Drops any earlier send, so a session can be used again; the test for a refusal below also
  // relies on sender_ being null here.
  sender_.reset();
  refusal_ = sending::Outcome::Sending;
  const UsbDevice* device = DeviceOf(dusb::kVendorId, productId);
  const bool usb = device != nullptr && device->protocol == Protocol::Usb;
  const calcfile::Calculator* fileCalculator = calcfile::CalculatorOfFile(file, size);
  std::optional<calcfile::ProgramVariable> variable = calcfile::VariableOfFile(file, size);
  // On its own USB port the calculator is the USB row's, whatever was chosen.
  const calcfile::Calculator& onCable = usb ? dusb::kUsbCalculator : chosen;
  // Calculators are compared by address, not by content, so chosen must be the very row that
  // CalculatorOfFile would return, not a copy of it.
  if (usb && dusb::IsColourProductName(productName))
    refusalSaid_ = {sending::MessageId::ColourCalculator, {}};
  else if (fileCalculator != nullptr && fileCalculator != &onCable)
    refusalSaid_ = sending::WrongCalculatorMessage(*fileCalculator, onCable);
  else if (!variable || device == nullptr)
    refusalSaid_ = sending::BadFileMessage(nullptr);
  else if (usb)
    sender_ = std::make_unique<dusb::Sender>(std::move(*variable));
  else
    sender_ = std::make_unique<classic::Sender>(std::move(*variable));
  // Without a sender, the outcome is derived from the message, so the two agree.
  if (!sender_) refusal_ = sending::OutcomeOf(refusalSaid_.id);
  return refusal_;
}

// Finish without a sender lets a caller's loop end at once after a refusal.
sending::Action::Kind SendSession::Next() const {
  return sender_ ? sender_->Next().kind : sending::Action::Kind::Finish;
}

const sending::Bytes& SendSession::WriteBytes() const {
  return sender_ ? sender_->Next().bytes : kNoBytes;
}

std::uint32_t SendSession::WaitMicroseconds() const {
  return sender_ ? sender_->Next().microseconds : 0;
}

void SendSession::Written() {
  if (sender_) sender_->Written();
}

void SendSession::Received(const std::uint8_t* bytes, std::size_t size) {
  if (sender_) sender_->Received(bytes, size);
}

void SendSession::Waited() {
  if (sender_) sender_->Waited();
}

void SendSession::Failed(sending::Failure failure) {
  if (sender_) sender_->Failed(failure);
}

sending::Outcome SendSession::outcome() const {
  return sender_ ? sender_->outcome() : refusal_;
}

int SendSession::percent() const {
  return sender_ ? sender_->percent() : 0;
}

// Empty while the send is still running. refusalSaid_ is read only without a sender, since a
// successful Begin does not clear what an earlier refusal left in it.
sending::Message SendSession::said() const {
  if (!sender_) return refusalSaid_;
  if (sender_->outcome() == sending::Outcome::Sending) return {};
  return sending::EndMessage(*sender_, false);
}

std::string SendSession::message() const {
  // Also covers a session before its first Begin, where refusal_ is still Sending and there is
  // nothing to say.
  if (outcome() == sending::Outcome::Sending) return {};
  return sending::English(said());
}

}  // namespace websend
