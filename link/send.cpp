// The send path over libticables and libticalcs. The link libraries report
// failures as numbers that their public headers do not name, so what went
// wrong is read from the packets themselves: every byte the calculator sends
// passes the cable's event hook, where a small reader of the link packets
// (TI's link protocol guides, "Packet formats") notes the answers.
#include "link/send.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

// The libraries' headers use C's `restrict`, which C++ spells __restrict.
#define restrict __restrict
#include <ticables.h>
#include <ticalcs.h>
#include <tifiles.h>
#undef restrict

namespace calclink {
namespace {

struct CableKind {
  std::string_view name;
  CableModel model;
  std::string_view people;
};

constexpr CableKind kCableKinds[] = {
    {"silverlink", CABLE_SLV, "SilverLink USB cable"},
    {"directlink", CABLE_USB, "USB cable (DirectLink)"},
    {"blacklink", CABLE_BLK, "serial BlackLink cable"},
    {"graylink", CABLE_GRY, "serial GrayLink cable"},
    {"parallel", CABLE_PAR, "parallel link cable"},
    {"tie", CABLE_TIE, "virtual link cable"},
};

// How the link library knows each calculator of the table: its model on a
// serial cable, and which one a TI-84 Plus on its own USB port takes.
struct LinkModel {
  const calcfile::Calculator* calculator;
  CalcModel serialModel;
  bool takenOverUsb;
};
constexpr LinkModel kLinkModels[] = {
    {&calcfile::kTi83, CALC_TI83, false},
    {&calcfile::kTi83Plus, CALC_TI83P, true},
};
static_assert(std::size(kLinkModels) == calcfile::kCalculatorCount,
              "every calculator has its link model");

const LinkModel& LinkModelOf(const calcfile::Calculator& calculator) {
  for (const LinkModel& m : kLinkModels)
    if (m.calculator == &calculator) return m;
  return kLinkModels[0];
}

// The calculator whose programs a calculator on its own USB port takes.
const calcfile::Calculator* UsbCalculator() {
  for (const LinkModel& m : kLinkModels)
    if (m.takenOverUsb) return m.calculator;
  return nullptr;
}

const CableKind* KindByName(std::string_view name) {
  for (const CableKind& k : kCableKinds)
    if (k.name == name) return &k;
  return nullptr;
}

// Texas Instruments' USB vendor ID and the link products the cables package
// gives access to (its udev rules name the same ones).
constexpr std::string_view kTiVendor = "0451";
constexpr std::string_view kTiProducts[] = {"e001", "e003", "e004", "e008", "e012"};

// The libraries log through GLib, warnings included for an empty USB bus;
// what matters reaches the user as a Result, so their log stays quiet unless
// QUORVANE_LINK_LOG is set.
void DropLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void InitLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (std::getenv("QUORVANE_LINK_LOG") == nullptr) {
      for (const char* domain : {"ticables", "ticalcs", "tifiles", "ticonv"})
        g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL), DropLog,
                          nullptr);
    }
    ticables_library_init();
    tifiles_library_init();
    ticalcs_library_init();
  });
}

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Whether a TI link device is attached that this user may not open: its
// node under /dev/bus/usb, found by its bus and device numbers in sysfs.
bool TiDeviceWithoutAccess() {
  const std::string root = "/sys/bus/usb/devices/";
  DIR* dir = opendir(root.c_str());
  if (dir == nullptr) return false;
  bool denied = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string device = root + entry->d_name + "/";
    if (ReadLine(device + "idVendor") != kTiVendor) continue;
    const std::string product = ReadLine(device + "idProduct");
    if (std::find(std::begin(kTiProducts), std::end(kTiProducts), product) == std::end(kTiProducts))
      continue;
    const int bus = std::atoi(ReadLine(device + "busnum").c_str());
    const int number = std::atoi(ReadLine(device + "devnum").c_str());
    char node[64];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, number);
    if (access(node, R_OK | W_OK) != 0) denied = true;
  }
  closedir(dir);
  return denied;
}

// ---- What the calculator said ------------------------------------------------

// Command IDs of the link packets (TI-83 and TI-83+ Link Protocol Guides).
constexpr std::uint8_t kCmdCts = 0x09, kCmdData = 0x15, kCmdSkip = 0x36, kCmdAck = 0x56,
                       kCmdEot = 0x92;
constexpr std::uint8_t kRejectOutOfMemory = 0x03;

bool CarriesData(std::uint8_t command) {
  return command == 0x06 || command == kCmdData || command == kCmdSkip || command == 0x88 ||
         command == 0xA2 || command == 0xC9;
}

// Reads the packets of one direction from the bytes as they come, in any
// pieces.
class PacketReader {
 public:
  // Returns each whole packet's command through onPacket (and its first data
  // byte, or -1).
  template <class F>
  void Feed(const std::uint8_t* data, std::size_t length, F onPacket) {
    bytes_.insert(bytes_.end(), data, data + length);
    for (;;) {
      if (bytes_.size() < 4) return;
      const std::uint8_t command = bytes_[1];
      std::size_t whole = 4;
      if (CarriesData(command)) whole += std::size_t(bytes_[2] | (bytes_[3] << 8)) + 2;
      if (bytes_.size() < whole) return;
      onPacket(command, whole > 4 + 2 ? int(bytes_[4]) : -1);
      bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(whole));
    }
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct Transfer {
  const Observer* observer = nullptr;
  CalcUpdate update = {};
  PacketReader fromCalculator, toCalculator;
  bool answered = false;     // any whole packet came back
  bool clearToSend = false;  // the calculator took the header (CTS)
  bool dataSent = false;     // the program's DATA packet went out
  bool dataTaken = false;    // ... and the calculator acknowledged it
  bool endSent = false;      // EOT went out
  bool endTaken = false;     // ... and the calculator acknowledged it
  int rejection = -1;        // the SKIP/EXIT code, if one came
  bool cancelled = false;
  std::size_t sent = 0, total = 1;
  int lastPercent = -1;
};

// The callbacks of CalcUpdate take no argument: the transfer under way.
thread_local Transfer* current = nullptr;

void PollCancel() {
  if (current == nullptr || current->observer->cancelled == nullptr) return;
  if (current->observer->cancelled()) {
    current->cancelled = true;
    current->update.cancel = 1;
  }
}

void Report() {
  if (current == nullptr || current->observer->progress == nullptr) return;
  const int percent = int(std::min<std::size_t>(100, current->sent * 100 / current->total));
  if (percent != current->lastPercent) {
    current->lastPercent = percent;
    current->observer->progress(percent);
  }
}

void NoOp() {}
void Refresh() {
  PollCancel();
}

int OnCableEvent(CableHandle*, uint32_t, const CableEventData* event, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (event->retval != 0) return 0;
  const auto* bytes = event->data.data.data;
  const std::size_t length = event->data.data.len;
  if (event->type == CABLE_EVENT_TYPE_AFTER_RECV && bytes != nullptr) {
    t->fromCalculator.Feed(bytes, length, [t](std::uint8_t command, int first) {
      t->answered = true;
      if (command == kCmdCts) t->clearToSend = true;
      if (command == kCmdSkip) t->rejection = first;
      if (command == kCmdAck && t->dataSent) t->dataTaken = true;
      if (command == kCmdAck && t->endSent) t->endTaken = true;
    });
  } else if (event->type == CABLE_EVENT_TYPE_AFTER_SEND && bytes != nullptr) {
    t->toCalculator.Feed(bytes, length, [t](std::uint8_t command, int) {
      if (command == kCmdData) t->dataSent = true;
      if (command == kCmdEot) t->endSent = true;
    });
    t->sent += length;
    Report();
  }
  if (event->type == CABLE_EVENT_TYPE_BEFORE_SEND || event->type == CABLE_EVENT_TYPE_BEFORE_RECV)
    PollCancel();
  return 0;
}

std::string LibraryMessage(int error) {
  char* text = nullptr;
  if (ticables_error_get(error, &text) != 0 && ticalcs_error_get(error, &text) != 0) return {};
  std::string message = text != nullptr ? text : "";
  g_free(text);
  // The first line, without the library's "Msg: " lead.
  message = message.substr(0, message.find('\n'));
  if (message.rfind("Msg: ", 0) == 0) message.erase(0, 5);
  return message;
}

// A folder of our own for the file libtifiles reads, removed afterwards.
class TempFile {
 public:
  TempFile(const calcfile::Calculator& calculator, const std::uint8_t* bytes, std::size_t size) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/quorvane-send-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    path_ = dir_ + "/program." + std::string(calculator.extension);
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    if (!out.flush()) path_.clear();
  }
  ~TempFile() {
    if (!dir_.empty()) {
      std::remove((dir_ + "/program.83p").c_str());
      std::remove((dir_ + "/program.8xp").c_str());
      rmdir(dir_.c_str());
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

Result Make(Outcome outcome, std::string message) {
  return {outcome, std::move(message)};
}

}  // namespace

bool ParseCable(std::string_view text, Cable& cable, std::string& error) {
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const CableKind* kind = KindByName(name);
  if (kind == nullptr) {
    error = "unknown cable '" + std::string(name) +
            "' (silverlink, directlink, blacklink, graylink, parallel or tie)";
    return false;
  }
  int port = 1;
  if (colon != std::string_view::npos) {
    const std::string_view number = text.substr(colon + 1);
    if (number.size() != 1 || number[0] < '1' || number[0] > '4') {
      error = "the cable's port must be 1 to 4: '" + std::string(text) + "'";
      return false;
    }
    port = number[0] - '0';
  }
  // A TI-84 Plus on its own USB port takes the TI-83 Plus family's program.
  cable =
      Cable{std::string(kind->name), port, kind->model == CABLE_USB ? UsbCalculator() : nullptr};
  return true;
}

std::string Describe(const Cable& cable) {
  const CableKind* kind = KindByName(cable.kind);
  return std::string(kind != nullptr ? kind->people : cable.kind) + " (port " +
         std::to_string(cable.port) + ")";
}

std::vector<Cable> FindCables(bool& permissionDenied) {
  InitLibraries();
  std::vector<Cable> cables;
  CableDeviceInfo* devices = nullptr;
  int count = 0;
  if (ticables_get_usb_device_info(&devices, &count) == 0 && devices != nullptr) {
    for (int i = 0; i < count && i < 4; ++i) {
      if (devices[i].family == CABLE_FAMILY_DBUS)
        cables.push_back({"silverlink", i + 1, nullptr});
      else if (devices[i].family == CABLE_FAMILY_USB_TI8X)
        // A TI-84 Plus on its own USB port: the TI-83 Plus family's program.
        cables.push_back({"directlink", i + 1, UsbCalculator()});
    }
  }
  ticables_free_usb_device_info(devices);
  permissionDenied = TiDeviceWithoutAccess();
  return cables;
}

Result NoCableResult(bool permissionDenied) {
  if (permissionDenied)
    return Make(Outcome::NoPermission,
                "A link cable is connected, but you have no permission to use it. Install the "
                "libticables2 package (libticables2-8 on Debian 12): its udev rules give you "
                "access to TI link cables. Then unplug the cable and plug it in again.");
  return Make(Outcome::NoCable,
              "No link cable found. Connect the calculator with its USB cable or a SilverLink "
              "cable, turn the calculator on, and try again.");
}

const calcfile::Calculator* CalculatorOfFile(const std::uint8_t* bytes, std::size_t size) {
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    if (size == c->fileSize && std::memcmp(bytes, c->signature, calcfile::kSignatureLength) == 0)
      return c;
  return nullptr;
}

std::string ProgramNameOfFile(const std::uint8_t* bytes, std::size_t size) {
  if (size < calcfile::kNameOffset + calcfile::kMaxNameLength) return {};
  const char* name = reinterpret_cast<const char*>(bytes + calcfile::kNameOffset);
  return std::string(name, strnlen(name, calcfile::kMaxNameLength));
}

std::string RunKeys(const calcfile::Calculator& calculator, std::string_view name) {
  return std::string(calculator.runCommand) + std::string(name);
}

int ExitStatus(Outcome outcome) {
  return outcome == Outcome::Sent ? 0 : 1;
}

Result SendProgram(const Cable& cable, const std::uint8_t* bytes, std::size_t size,
                   const Observer& observer, const SendOptions& options) {
  const calcfile::Calculator* calculator = CalculatorOfFile(bytes, size);
  if (calculator == nullptr)
    return Make(Outcome::BadFile, "This is not a program file for the TI-83 or TI-83 Plus.");
  if (cable.calculator != nullptr && cable.calculator != calculator)
    return Make(Outcome::WrongCalculator,
                "This program is for the " + std::string(calculator->models) +
                    ", but the calculator on the cable is a " +
                    std::string(cable.calculator->models) + ". Make a ." +
                    std::string(cable.calculator->extension) + " file for it instead.");
  const CableKind* kind = KindByName(cable.kind);
  if (kind == nullptr) return Make(Outcome::CableError, "Unknown cable '" + cable.kind + "'.");
  const std::string name = ProgramNameOfFile(bytes, size);

  InitLibraries();
  // A cable whose far end goes away (the virtual one is a pair of pipes)
  // must end this send with an error, not end the program.
  struct sigaction pipe = {};
  if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL)
    std::signal(SIGPIPE, SIG_IGN);

  TempFile file(*calculator, bytes, size);
  if (file.path().empty())
    return Make(Outcome::CableError, "Could not prepare the program for sending (temporary file).");
  const CalcModel model = cable.kind == "directlink"
                              ? ticalcs_remap_model_to_usb(CABLE_USB, CALC_TI84P)
                              : LinkModelOf(*calculator).serialModel;
  FileContent* content = tifiles_content_create_regular(model);
  if (content == nullptr || tifiles_file_read_regular(file.path().c_str(), content) != 0) {
    if (content != nullptr) tifiles_content_delete_regular(content);
    return Make(Outcome::BadFile, "This is not a program file the link library can read.");
  }

  CableHandle* handle = ticables_handle_new(kind->model, static_cast<CablePort>(cable.port));
  ticables_options_set_timeout(handle, options.timeoutTenths);
  Transfer transfer;
  transfer.observer = &observer;
  transfer.total = size;
  ticables_cable_set_event_user_pointer(handle, &transfer);
  ticables_cable_set_event_hook(handle, OnCableEvent);

  Result result;
  const int opened = ticables_cable_open(handle);
  if (opened != 0) {
    if (TiDeviceWithoutAccess())
      result = NoCableResult(true);
    else
      result = Make(Outcome::CableError,
                    "The " + Describe(cable) + " could not be opened: " + LibraryMessage(opened));
  } else {
    CalcHandle* calc = ticalcs_handle_new(model);
    ticalcs_cable_attach(calc, handle);
    transfer.update.start = NoOp;
    transfer.update.stop = NoOp;
    transfer.update.refresh = Refresh;
    transfer.update.pbar = Refresh;
    transfer.update.label = NoOp;
    ticalcs_update_set(calc, &transfer.update);
    current = &transfer;
    PollCancel();
    const int error = transfer.cancelled ? -1 : ticalcs_calc_send_var(calc, MODE_NORMAL, content);
    // The calculator acknowledges the end of the transmission too; that
    // answer is taken before the cable closes, so that it is not left for
    // the next user of the cable (and a calculator at the other end of the
    // virtual cable gets to send it). Its absence changes nothing: the
    // program had arrived.
    if (error == 0 && transfer.endSent && !transfer.endTaken) {
      std::uint8_t answer[4];
      ticables_cable_recv(handle, answer, sizeof answer);
    }
    // Cancel pressed while the last answer was awaited counts too.
    PollCancel();
    current = nullptr;
    ticalcs_cable_detach(calc);
    ticalcs_handle_del(calc);
    ticables_cable_close(handle);

    const std::string where = "The calculator keeps no part of the program.";
    if (error == 0 && !transfer.cancelled) {
      result = Make(Outcome::Sent, name + " is on the " + std::string(calculator->models) +
                                       ". To run it, type " + RunKeys(*calculator, name) +
                                       " at the home screen and press ENTER.");
    } else if (transfer.cancelled) {
      result = Make(Outcome::Cancelled, transfer.dataTaken
                                            ? "Sending cancelled after the program had arrived; "
                                              "it is on the calculator."
                                            : "Sending cancelled. " + where);
    } else if (transfer.rejection == kRejectOutOfMemory) {
      result = Make(Outcome::OutOfMemory,
                    "The calculator does not have enough free memory for " + name + " (" +
                        std::to_string(size) +
                        " bytes). Delete or archive something (2nd MEM) and send again.");
    } else if (transfer.rejection >= 0) {
      result = Make(Outcome::Refused,
                    "The calculator refused the program. Quit any menu or running program "
                    "(2nd QUIT), then send again.");
    } else if (transfer.clearToSend) {
      result = Make(Outcome::Broken, "The transfer broke off halfway. " + where +
                                         " Check that the cable is pushed in firmly at both "
                                         "ends and send again.");
    } else {
      result = Make(Outcome::NoAnswer,
                    "The calculator did not answer. Check that it is turned on, at the home "
                    "screen and not busy, and that the cable is pushed in firmly at both ends.");
    }
  }
  ticables_handle_del(handle);
  tifiles_content_delete_regular(content);
  return result;
}

}  // namespace calclink
