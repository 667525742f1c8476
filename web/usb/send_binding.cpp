// The page's door to the senders (web/usb/send_session.h), by name through
// Embind: the outcomes, actions, failures and protocols as enums, the
// devices as plain objects, and the session as a class. No script copies a
// number of the core.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/calculator.h"
#include "web/binding/calculator_at.h"
#include "web/usb/send_session.h"

namespace {

using emscripten::val;

// Copies the fields into a plain JavaScript object, so the page can keep the result without owning
// or freeing anything in the module.
val DeviceObject(const websend::UsbDevice& d) {
  val device = val::object();
  device.set("vendorId", d.vendorId);
  device.set("productId", d.productId);
  device.set("protocol", d.protocol);
  device.set("configuration", d.configuration);
  device.set("interfaceNumber", d.interfaceNumber);
  device.set("endpointOut", d.endpointOut);
  device.set("endpointIn", d.endpointIn);
  device.set("packetSize", d.packetSize);
  device.set("name", std::string(d.name));
  return device;
}

// The devices the chooser offers for the calculator of kCalculators[index].
val SendDevicesFor(int index) {
  // A place outside the table, such as -1, gives an empty array rather than null, so the page can
  // loop over the result unchecked.
  val list = val::array();
  const calcfile::Calculator* calculator = webbinding::CalculatorAt(index);
  if (calculator == nullptr) return list;
  for (const websend::UsbDevice& d : websend::DevicesFor(*calculator))
    list.call<void>("push", DeviceObject(d));
  return list;
}

// Copies a JavaScript array into memory the module owns, since the session takes a pointer and a
// length. The elements are not range-checked, so the page must pass real bytes.
std::vector<std::uint8_t> BytesOf(const val& array) {
  return emscripten::convertJSArrayToNumberVector<std::uint8_t>(array);
}

// The session, with the page's byte arrays in and out.
class PageSession {
 public:
  sending::Outcome begin(const val& file, int calculatorIndex, int productId,
                         const std::string& productName) {
    const std::vector<std::uint8_t> bytes = BytesOf(file);
    // A place that holds no calculator stands for the default one.
    const calcfile::Calculator* chosen = webbinding::CalculatorAt(calculatorIndex);
    // The pointer holds only during this call, because bytes is freed on return. The cast keeps
    // the low 16 bits, the width of a USB product id: 65537 would arrive as 1.
    return session_.Begin(bytes.data(), bytes.size(),
                          chosen != nullptr ? *chosen : calcfile::kDefaultCalculator,
                          static_cast<std::uint16_t>(productId), productName);
  }
  // Tells only the kind of step. The page fetches the details with writeBytes or waitMicroseconds,
  // does the step, then reports it through written, received, waited or failed.
  sending::Action::Kind next() const { return session_.Next(); }
  // A copy: the module's memory may move.
  val writeBytes() const {
    const sending::Bytes& bytes = session_.WriteBytes();
    // The memory view is just a window onto the module's heap, which is detached when that memory
    // grows. Building a Uint8Array from it moves the bytes into a buffer of their own; an empty
    // write gives an array of length 0.
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(bytes.size(), bytes.data()))
        .call<val>("slice");
  }
  std::uint32_t waitMicroseconds() const { return session_.WaitMicroseconds(); }
  void written() { session_.Written(); }
  void received(const val& bytes) {
    const std::vector<std::uint8_t> copy = BytesOf(bytes);
    // The length is the array's own, so a short read is passed on at its true size.
    session_.Received(copy.data(), copy.size());
  }
  void waited() { session_.Waited(); }
  void failed(sending::Failure failure) { session_.Failed(failure); }
  sending::Outcome outcome() const { return session_.outcome(); }
  std::string outcomeName() const { return std::string(websend::OutcomeName(outcome())); }
  int percent() const { return session_.percent(); }
  std::string message() const { return session_.message(); }
  // The message as its row's English template and its values, so that the
  // page translates the template and fills the values in after.
  std::string messageTemplate() const {
    // The template and messageValues both come from the session's current message, so read the two
    // together, before the session is driven further.
    return std::string(sending::TemplateOf(session_.said().id).english);
  }
  val messageValues() const {
    val values = val::object();
    // Each value becomes a property under its name; a message without values gives an empty
    // object.
    for (const auto& [name, value] : session_.said().values) values.set(name, value);
    return values;
  }

 private:
  // Held by value, so it lives exactly as long as the page's SendSession object, which the page
  // must release with delete().
  websend::SendSession session_;
};

}  // namespace

// The quoted names are what scripts depend on: renaming one breaks them, while reordering the C++
// enumerators does not.
EMSCRIPTEN_BINDINGS(quorvane_send) {
  using sending::Outcome;
  // A new Outcome needs a line here too, as Embind can hand the page only the values registered.
  emscripten::enum_<Outcome>("SendOutcome")
      .value("Sending", Outcome::Sending)
      .value("Sent", Outcome::Sent)
      .value("Refused", Outcome::Refused)
      .value("OutOfMemory", Outcome::OutOfMemory)
      .value("Broken", Outcome::Broken)
      .value("NoAnswer", Outcome::NoAnswer)
      .value("BadFile", Outcome::BadFile)
      .value("WrongCalculator", Outcome::WrongCalculator)
      .value("Garbled", Outcome::Garbled)
      .value("Cancelled", Outcome::Cancelled)
      .value("NoCable", Outcome::NoCable)
      .value("NoPermission", Outcome::NoPermission)
      .value("CableError", Outcome::CableError)
      .value("ColourCalculator", Outcome::ColourCalculator);
  using Kind = sending::Action::Kind;
  emscripten::enum_<Kind>("SendAction")
      .value("Write", Kind::Write)
      .value("Read", Kind::Read)
      .value("Wait", Kind::Wait)
      .value("Finish", Kind::Finish);
  // This enum travels the other way: the page passes one of its values to failed.
  emscripten::enum_<sending::Failure>("SendFailure")
      .value("TransferError", sending::Failure::TransferError)
      .value("Timeout", sending::Failure::Timeout);
  emscripten::enum_<websend::Protocol>("SendProtocol")
      .value("Classic", websend::Protocol::Classic)
      .value("Usb", websend::Protocol::Usb);
  emscripten::function("sendDevicesFor", &SendDevicesFor);
  // The plus turns the lambda into a plain function pointer, from which Embind can deduce the
  // signature. The result is a place that sendDevicesFor and begin accept.
  emscripten::function(
      "usbPortCalculatorIndex",
      +[] { return static_cast<int>(calcfile::CalculatorIndex(calcfile::kUsbPortCalculator)); });
  emscripten::class_<PageSession>("SendSession")
      .constructor<>()
      .function("begin", &PageSession::begin)
      .function("next", &PageSession::next)
      .function("writeBytes", &PageSession::writeBytes)
      .function("waitMicroseconds", &PageSession::waitMicroseconds)
      .function("written", &PageSession::written)
      .function("received", &PageSession::received)
      .function("waited", &PageSession::waited)
      .function("failed", &PageSession::failed)
      .function("outcome", &PageSession::outcome)
      .function("outcomeName", &PageSession::outcomeName)
      .function("percent", &PageSession::percent)
      .function("message", &PageSession::message)
      .function("messageTemplate", &PageSession::messageTemplate)
      .function("messageValues", &PageSession::messageValues);
}
