#include "link/drive.h"

#include <algorithm>
#include <thread>

namespace calclink::detail {
namespace {

using Clock = std::chrono::steady_clock;

// How the driver waits: in slices short enough for Cancel to stop it soon.
constexpr auto kSlice = std::chrono::milliseconds(1);

class Driver {
 public:
  Driver(sending::Sender& sender, CableHandle* cable, const Observer& observer,
         std::chrono::milliseconds silence, bool waitsByCheck)
      : sender_(sender),
        cable_(cable),
        observer_(observer),
        silence_(silence),
        waitsByCheck_(waitsByCheck) {}

  DriveEnd Run() {
    for (;;) {
      const sending::Action& action = sender_.Next();
      if (action.kind == sending::Action::Kind::Finish) break;
      if (Cancelled()) return {true};
      switch (action.kind) {
        case sending::Action::Kind::Write:
          Write(action.bytes);
          break;
        case sending::Action::Kind::Read:
          Read();
          break;
        case sending::Action::Kind::Wait:
          Sleep(std::chrono::microseconds(action.microseconds));
          if (cancelled_) return {true};
          sender_.Waited();
          break;
        case sending::Action::Kind::Finish:
          break;
      }
      Progress();
    }
    // Cancel pressed while the last answer was awaited counts too.
    return {Cancelled()};
  }

 private:
  bool Cancelled() {
    if (!cancelled_ && observer_.cancelled && observer_.cancelled()) cancelled_ = true;
    return cancelled_;
  }

  void Progress() {
    const int percent = sender_.percent();
    if (percent != lastPercent_ && observer_.progress) observer_.progress(percent);
    lastPercent_ = percent;
  }

  void Write(const sending::Bytes& bytes) {
    // An empty write is a transfer of its own on a USB cable.
    std::uint8_t none = 0;
    const int error =
        ticables_cable_send(cable_, bytes.empty() ? &none : const_cast<std::uint8_t*>(bytes.data()),
                            static_cast<std::uint32_t>(bytes.size()));
    if (error == 0)
      sender_.Written();
    else
      sender_.Failed(sending::Failure::TransferError);
  }

  void Read() {
    if (waitsByCheck_) {
      const int waited = WaitForBytes();
      if (waited != 0) return Fail(waited);
    }
    std::uint8_t byte = 0;
    if (const int error = ticables_cable_get(cable_, &byte)) return Fail(error);
    sender_.Received(&byte, 1);
  }

  void Fail(int error) {
    if (cancelled_) return;
    sender_.Failed(error == ERROR_READ_TIMEOUT ? sending::Failure::Timeout
                                               : sending::Failure::TransferError);
  }

  // Until the cable has a byte, the silence has lasted as long as allowed,
  // or the user cancels: 0, or the error that ends the read.
  int WaitForBytes() {
    const Clock::time_point deadline = Clock::now() + silence_;
    for (;;) {
      CableStatus status = STATUS_NONE;
      if (const int error = ticables_cable_check(cable_, &status)) return error;
      if (status & STATUS_RX) return 0;
      if (Cancelled()) return ERROR_READ_TIMEOUT;
      if (Clock::now() >= deadline) return ERROR_READ_TIMEOUT;
      std::this_thread::sleep_for(kSlice);
    }
  }

  void Sleep(std::chrono::microseconds length) {
    const Clock::time_point end = Clock::now() + length;
    while (Clock::now() < end && !Cancelled())
      std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, end - Clock::now()));
  }

  sending::Sender& sender_;
  CableHandle* cable_;
  const Observer& observer_;
  std::chrono::milliseconds silence_;
  bool waitsByCheck_;
  bool cancelled_ = false;
  int lastPercent_ = -1;
};

}  // namespace

DriveEnd Drive(sending::Sender& sender, CableHandle* cable, const Observer& observer,
               std::chrono::milliseconds silence, bool waitsByCheck) {
  return Driver(sender, cable, observer, silence, waitsByCheck).Run();
}

}  // namespace calclink::detail
