// One send, in steps that each do one thing: check the file, open the cable,
// run the protocol's sender over it, and tell the outcome.
#include "link/send.h"

#include <optional>

#include "calcfile/program_variable.h"
#include "classic/sender.h"
#include "dusb/sender.h"
#include "link/drive.h"
#include "link/library.h"
#include "link/open_failure.h"
#include "link/tables.h"
#include "link/usb_devices.h"

namespace calclink {
namespace {

using namespace detail;
using sending::Message;
using sending::MessageId;

// The cable, opened once and closed and released on every path.
class OpenCable {
 public:
  OpenCable(const CableKind& kind, int port)
      : cable_(ticables_handle_new(kind.model, static_cast<CablePort>(port))) {}
  OpenCable(const OpenCable&) = delete;
  OpenCable& operator=(const OpenCable&) = delete;
  ~OpenCable() {
    if (open_) static_cast<void>(ticables_cable_close(cable_.get()));
  }

  // The library's error number, or 0.
  int Open(unsigned timeoutTenths) {
    if (cable_ == nullptr) return -1;
    ticables_options_set_timeout(cable_.get(), timeoutTenths);
    const int error = ticables_cable_open(cable_.get());
    open_ = error == 0;
    return error;
  }
  CableHandle* get() const { return cable_.get(); }

 private:
  CablePtr cable_;
  bool open_ = false;
};

// The checks made before any cable is opened.
std::optional<SendReport> CheckFile(const Cable& cable, const calcfile::Calculator& calculator,
                                    std::span<const std::uint8_t> file) {
  if (std::optional<SendReport> refusal = CableRefusal(cable)) return refusal;
  if (calcfile::CalculatorOfFile(file.data(), file.size()) != &calculator)
    return ReportOf(sending::BadFileMessage(&calculator));
  if (cable.calculator != nullptr && cable.calculator != &calculator)
    return ReportOf(sending::WrongCalculatorMessage(calculator, *cable.calculator));
  const CableKind* kind = CableKindNamed(cable.kind);
  if (kind == nullptr) return ReportOf({MessageId::UnknownCable, {{"cable", cable.kind}}});
  if (kind->protocol == Protocol::DirectUsb && !calculator.ownUsbPort)
    return ReportOf({MessageId::NoUsbPort, {{"models", std::string(calculator.models)}}});
  return std::nullopt;
}

// The protocol's sender. Over USB the free RAM is not asked first, as
// libticalcs does not: the calculator's error answers a full memory.
std::unique_ptr<sending::Sender> SenderFor(Protocol protocol, calcfile::ProgramVariable variable) {
  if (protocol == Protocol::DirectUsb)
    return std::make_unique<dusb::Sender>(std::move(variable),
                                          dusb::SenderOptions{.checkFreeRam = false});
  return std::make_unique<classic::Sender>(std::move(variable));
}

// What the user is told: what the calculator said first, then a Cancel.
Message Tell(const sending::Sender& sender, const DriveEnd& end) {
  const Outcome outcome = sender.outcome();
  if (end.cancelled && outcome != Outcome::Refused && outcome != Outcome::OutOfMemory)
    return sending::CancelledMessage(sender.programTaken());
  return sending::EndMessage(sender);
}

}  // namespace

SendReport ReportOf(const sending::Message& said) {
  return {sending::OutcomeOf(said.id), sending::English(said), said};
}

int ExitStatus(Outcome outcome) {
  return outcome == Outcome::Sent ? 0 : 1;
}

SendReport SendProgram(const Cable& cable, const calcfile::Calculator& calculator,
                       std::span<const std::uint8_t> file, const Observer& observer,
                       const SendOptions& options) {
  if (std::optional<SendReport> stop = CheckFile(cable, calculator, file)) return *stop;
  std::optional<calcfile::ProgramVariable> variable =
      calcfile::VariableOfFile(file.data(), file.size());
  if (!variable) return ReportOf(sending::BadFileMessage(&calculator));
  const CableKind& kind = *CableKindNamed(cable.kind);
  InitLibraries();

  OpenCable link(kind, cable.port);
  if (const int error = link.Open(options.timeoutTenths))
    return OpenFailure(cable, error, TiDeviceWithoutAccess());

  const std::unique_ptr<sending::Sender> sender = SenderFor(kind.protocol, std::move(*variable));
  const DriveEnd end =
      Drive(*sender, link.get(), observer, std::chrono::milliseconds(100 * options.timeoutTenths),
            kind.waitsByCheck);
  return ReportOf(Tell(*sender, end));
}

}  // namespace calclink
