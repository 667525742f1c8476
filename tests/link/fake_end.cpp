#include "tests/link/fake_end.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace fakecalc {
namespace {

// The virtual cable's pipes, as libticables names them: port 1 (the
// sender) writes the first and reads the second; port 2, the other way.
constexpr const char* kFromSender = "/tmp/.vlc_0_1";
constexpr const char* kToSender = "/tmp/.vlc_1_0";

// How long the fake waits for the sender before it gives up.
constexpr int kPatienceMs = 30000;

}  // namespace

FakeEnd::~FakeEnd() {
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (cable_ != nullptr) {
    if (ticables_cable_close(cable_) != 0) std::fputs("fake calculator: close failed\n", stderr);
    ticables_handle_del(cable_);
  }
}

bool FakeEnd::Open() {
  cable_ = ticables_handle_new(CABLE_TIE, PORT_2);
  if (cable_ == nullptr || ticables_cable_open(cable_) != 0) {
    std::fputs("fake calculator: cannot open the virtual cable\n", stderr);
    return false;
  }
  in_ = open(kFromSender, O_RDONLY | O_NONBLOCK);
  out_ = open(kToSender, O_WRONLY | O_NONBLOCK);
  if (in_ < 0 || out_ < 0) {
    std::perror("fake calculator: the virtual cable's pipes");
    return false;
  }
  // Whatever an earlier sender left is not for this one.
  std::uint8_t stale[256];
  while (read(in_, stale, sizeof stale) > 0) {
  }
  return true;
}

// A pipe's read end reports a hang-up only once a writer has come and gone,
// so that "gone" means the sender closed its end.
FakeEnd::Wait FakeEnd::WaitForBytes() {
  pollfd p = {in_, POLLIN, 0};
  const int ready = poll(&p, 1, kPatienceMs);
  if (ready == 0) return Wait::Idle;
  if (ready < 0) return Wait::Gone;
  if (p.revents & POLLIN) return Wait::Ready;
  return Wait::Gone;
}

bool FakeEnd::Read(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    if (WaitForBytes() != Wait::Ready) return false;
    const ssize_t got = read(in_, out, count);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return false;
    }
    log_.insert(log_.end(), out, out + got);
    out += got;
    count -= std::size_t(got);
  }
  return true;
}

bool FakeEnd::Write(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  const auto start = std::chrono::steady_clock::now();
  while (done < bytes.size()) {
    const ssize_t put = write(out_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += std::size_t(put);
    } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    } else if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kPatienceMs)) {
      return false;
    } else {
      usleep(1000);
    }
  }
  return true;
}

bool FakeEnd::SenderGoesQuietly() {
  switch (WaitForBytes()) {
    case Wait::Gone:
      return true;
    case Wait::Idle:
      return false;
    case Wait::Ready:
      break;
  }
  std::uint8_t byte = 0;
  return read(in_, &byte, 1) == 0;
}

void FakeEnd::DrainUntilGone() {
  std::uint8_t bytes[256];
  while (WaitForBytes() == Wait::Ready)
    if (read(in_, bytes, sizeof bytes) == 0) return;
}

}  // namespace fakecalc
