// Shared by the tests of the send path: the fake calculator on the far end of
// libticables' virtual cable, run as a child process, and program files made
// with the core pipeline from the built templates.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/calculator.h"

namespace fakelink {

// The cables the senders use: the virtual cable's port 1, speaking the
// classic protocol or the TI-84 Plus's USB protocol; the fake takes port 2.
inline constexpr const char* kSenderCable = "tie:1";
inline constexpr const char* kSenderUsbCable = "tie-usb:1";

// The fake calculator (quorvane-fake-calc), started on port 2.
class FakeCalculator {
 public:
  // model "ti83", "ti83plus" or "ti84plus-usb"; mode as quorvane-fake-calc
  // takes it (accept, refuse, skip, full, break, silent, garbled, noisy,
  // delay, nonsense); what it receives goes to recordPrefix.header/.data/.checksum.
  FakeCalculator(const std::string& model, const std::string& mode,
                 const std::string& recordPrefix);
  // Ends a fake still running.
  ~FakeCalculator();
  FakeCalculator(const FakeCalculator&) = delete;
  FakeCalculator& operator=(const FakeCalculator&) = delete;

  // Waits until its end of the cable is open; false when it ended first.
  bool Ready();
  // Its exit status once it has ended: 0 when the exchange went as its mode
  // says and every packet passed its checks.
  int Finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// What the fake recorded: the RTS packet's variable header, the DATA packet's
// data and checksum. Empty when nothing was stored.
struct Received {
  std::vector<std::uint8_t> header, data, checksum;
};
Received ReadReceived(const std::string& recordPrefix);

// A program file made by the core pipeline from the built template of
// calculator, named name, with fixed planes.
std::vector<std::uint8_t> MakeProgramFile(const calcfile::Calculator& calculator,
                                          const std::string& name);

// A new empty folder under the test's temporary folder.
std::string NewDir();
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// What the calculator should receive of a program file: the variable header
// (data length, type, name, and on the TI-83 Plus version and flag), the data
// (the program's length and bytes) and the sum of the data.
std::vector<std::uint8_t> ExpectedHeader(const calcfile::Calculator& c,
                                         const std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> ExpectedData(const calcfile::Calculator& c,
                                       const std::vector<std::uint8_t>& file);
std::vector<std::uint8_t> ExpectedChecksum(const std::vector<std::uint8_t>& data);

}  // namespace fakelink
