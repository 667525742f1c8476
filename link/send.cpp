// One send, in steps that each do one thing: check the file, prepare it for
// the link library, open the cable, run the protocol's exchange, and tell
// the outcome. The libraries report what went wrong as numbers; what the
// calculator said is noted from the packets themselves (link/watch.h).
#include "link/send.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "link/exchange.h"
#include "link/library.h"
#include "link/open_failure.h"
#include "link/tables.h"
#include "link/usb_devices.h"
#include "link/watch.h"

namespace calclink {
namespace {

using namespace detail;

// Rejection codes of SKIP/EXIT (TI-83+ Link Protocol Guide), and the USB
// protocol's error code for a full memory (libticalcs's table of the
// calculator's error codes).
constexpr int kExit = 0x01, kSkip = 0x02, kOutOfMemory = 0x03;
constexpr int kUsbOutOfMemory = 0x000C;

// A folder of our own holding the program under the name its calculator's
// extension gives, for libtifiles to read; removed afterwards.
class TempProgram {
 public:
  TempProgram() = default;
  TempProgram(const TempProgram&) = delete;
  TempProgram& operator=(const TempProgram&) = delete;
  ~TempProgram() {
    if (!path_.empty()) std::remove(path_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }

  calcfile::Status Write(const calcfile::Calculator& calculator,
                         std::span<const std::uint8_t> file) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/quorvane-send-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return Failed();
    dir_ = pattern;
    path_ = dir_ + "/program." + std::string(calculator.extension);
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out.flush()) return Failed();
    return {};
  }
  const std::string& path() const { return path_; }

 private:
  static calcfile::Error Failed() {
    return calcfile::Fail("Could not prepare the program for sending (temporary file).");
  }
  std::string dir_, path_;
};

calcfile::Result<ContentPtr> ReadProgram(const std::string& path, CalcModel model) {
  ContentPtr content(tifiles_content_create_regular(model));
  if (content == nullptr || tifiles_file_read_regular(path.c_str(), content.get()) != 0 ||
      content->num_entries != 1 || content->entries == nullptr || content->entries[0] == nullptr)
    return calcfile::Fail("This is not a program file the link library can read.");
  return content;
}

// The callbacks of libticalcs's progress structure, which take no argument:
// progress and Cancel go through the cable's events instead.
void Ignore() {}

// The cable and the calculator library's handle on it, opened once and
// closed and released on every path.
class Link {
 public:
  Link(const CableKind& kind, int port, CalcModel model)
      : cable_(ticables_handle_new(kind.model, static_cast<CablePort>(port))),
        calc_(ticalcs_handle_new(model)) {
    update_.start = update_.stop = update_.refresh = update_.pbar = update_.label = Ignore;
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  // Closes the cable once; the handles then go however the close went.
  ~Link() {
    if (open_) static_cast<void>(ticalcs_cable_detach(calc_.get()));
  }

  // Opens the cable (libticalcs opens it as it attaches it); the library's
  // error number, or 0.
  int Open(Watch& watch, unsigned timeoutTenths) {
    if (cable_ == nullptr || calc_ == nullptr) return -1;
    ticables_options_set_timeout(cable_.get(), timeoutTenths);
    watch.Attach(cable_.get(), calc_.get());
    if (const int error = ticalcs_update_set(calc_.get(), &update_)) return error;
    const int error = ticalcs_cable_attach(calc_.get(), cable_.get());
    open_ = error == 0;
    return error;
  }
  CalcHandle* calc() const { return calc_.get(); }

 private:
  CablePtr cable_;
  CalcPtr calc_;
  CalcUpdate update_ = {};
  bool open_ = false;
};

std::string RefusedBecause(Protocol protocol, int code) {
  char number[16];
  if (protocol == Protocol::DirectUsb) {
    std::snprintf(number, sizeof number, "%04Xh", unsigned(code));
    return " (error " + std::string(number) + ")";
  }
  if (code == kExit) return "";
  if (code == kSkip) return ": it skipped it";
  std::snprintf(number, sizeof number, "%02Xh", unsigned(code));
  return " (code " + std::string(number) + ")";
}

// What the user is told, from how far the exchange came and what the
// calculator said on the way.
SendReport Tell(const ExchangeEnd& end, const Watch& watch, Protocol protocol,
                const calcfile::Calculator& calculator, const std::string& name, std::size_t size) {
  const std::string nothingKept = "The calculator keeps no part of the program.";
  const int refusal = watch.refusal();
  const bool full = refusal == (protocol == Protocol::DirectUsb ? kUsbOutOfMemory : kOutOfMemory);
  if (full)
    return {Outcome::OutOfMemory,
            "The calculator does not have enough free memory for " + name + " (" +
                std::to_string(size) +
                " bytes). Delete or archive something (2nd MEM) and send again."};
  if (refusal >= 0)
    return {Outcome::Refused, "The calculator refused the program" +
                                  RefusedBecause(protocol, refusal) +
                                  ". Quit any menu or running program (2nd QUIT), then send "
                                  "again."};
  if (watch.cancelled())
    return {Outcome::Cancelled, end.dataTaken ? "Sending cancelled after the program had "
                                                "arrived; it is on the calculator."
                                              : "Sending cancelled. " + nothingKept};
  if (end.dataTaken)
    return {Outcome::Sent, name + " is on the " + std::string(calculator.models) +
                               ". To run it, type " + RunKeys(calculator, name) +
                               " at the home screen and press ENTER."};
  if (end.headerTaken || end.damagedAgain)
    return {Outcome::Broken, "The transfer broke off halfway. " + nothingKept +
                                 " Check that the cable is pushed in firmly at both ends and "
                                 "send again."};
  return {Outcome::NoAnswer,
          "The calculator did not answer. Check that it is turned on, at the home screen and "
          "not busy, and that the cable is pushed in firmly at both ends."};
}

// Runs the protocol's exchange, unless the user has cancelled already.
ExchangeEnd Transfer(const Link& link, Protocol protocol, const calcfile::Calculator& calculator,
                     FileContent& content, Watch& watch) {
  if (watch.PollCancel()) return {kCancelledError};
  if (protocol == Protocol::DirectUsb) return RunUsb(link.calc(), &content, watch);
  return RunClassic(link.calc(), calculator, *content.entries[0], watch);
}

// The checks made before any library is asked.
std::optional<SendReport> CheckFile(const Cable& cable, const calcfile::Calculator& calculator,
                                    std::span<const std::uint8_t> file) {
  if (CalculatorOfFile(file) != &calculator)
    return SendReport{Outcome::BadFile,
                      "This is not a program file for the " + std::string(calculator.models) + "."};
  if (cable.calculator != nullptr && cable.calculator != &calculator)
    return SendReport{Outcome::WrongCalculator,
                      "This program is for the " + std::string(calculator.models) +
                          ", but the calculator on the cable is a " +
                          std::string(cable.calculator->models) + ". Make a ." +
                          std::string(cable.calculator->extension) + " file for it instead."};
  if (CableKindNamed(cable.kind) == nullptr)
    return SendReport{Outcome::CableError, "Unknown cable '" + cable.kind + "'."};
  return std::nullopt;
}

}  // namespace

const calcfile::Calculator* CalculatorOfFile(std::span<const std::uint8_t> file) {
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    if (file.size() == c->fileSize &&
        std::memcmp(file.data(), c->signature, calcfile::kSignatureLength) == 0)
      return c;
  return nullptr;
}

std::string ProgramNameOfFile(std::span<const std::uint8_t> file) {
  if (file.size() < calcfile::kNameOffset + calcfile::kMaxNameLength) return {};
  const char* name = reinterpret_cast<const char*>(file.data() + calcfile::kNameOffset);
  return std::string(name, strnlen(name, calcfile::kMaxNameLength));
}

std::string RunKeys(const calcfile::Calculator& calculator, std::string_view name) {
  return std::string(calculator.runCommand) + std::string(name);
}

int ExitStatus(Outcome outcome) {
  return outcome == Outcome::Sent ? 0 : 1;
}

SendReport SendProgram(const Cable& cable, const calcfile::Calculator& calculator,
                       std::span<const std::uint8_t> file, const Observer& observer,
                       const SendOptions& options) {
  if (std::optional<SendReport> stop = CheckFile(cable, calculator, file)) return *stop;
  const CableKind& kind = *CableKindNamed(cable.kind);
  const CalcModel model = ModelFor(calculator, kind.protocol);
  if (model == CALC_NONE)
    return {Outcome::WrongCalculator, "The " + std::string(calculator.models) +
                                          " has no USB port of its own; use a SilverLink "
                                          "cable."};
  InitLibraries();

  // Prepare: the program as libtifiles reads it, from a file named for its
  // calculator.
  TempProgram temp;
  if (const calcfile::Status written = temp.Write(calculator, file); !written)
    return {Outcome::CableError, written.reason()};
  calcfile::Result<ContentPtr> content = ReadProgram(temp.path(), model);
  if (!content) return {Outcome::BadFile, content.reason()};

  // Open the cable once.
  Watch watch(observer, file.size(), std::chrono::milliseconds(100 * options.timeoutTenths),
              kind.waitsByCheck);
  Link link(kind, cable.port, model);
  if (const int error = link.Open(watch, options.timeoutTenths))
    return OpenFailure(cable, error, TiDeviceWithoutAccess());

  // Transfer.
  const ExchangeEnd end = Transfer(link, kind.protocol, calculator, **content, watch);
  // Tell: Cancel pressed while the last answer was awaited counts too.
  watch.PollCancel();
  return Tell(end, watch, kind.protocol, calculator, ProgramNameOfFile(file), file.size());
}

}  // namespace calclink
