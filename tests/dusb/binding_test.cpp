// The page's C exports of dusb (web/usb/dusb_binding.cpp), compiled natively
// so that the sanitizer build checks them too: a whole send through them
// against the tests' calculator, and the files they turn away.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/dusb/test_calculator.h"

extern "C" {
std::uint8_t* dusb_buffer(std::uint32_t size);
std::int32_t dusb_begin(std::uint32_t size);
std::int32_t dusb_next();
const std::uint8_t* dusb_write_data();
std::uint32_t dusb_write_size();
void dusb_written();
void dusb_received(std::uint32_t size);
void dusb_waited();
void dusb_failed(std::int32_t failure);
std::int32_t dusb_outcome();
std::int32_t dusb_percent();
const char* dusb_message();
std::uint32_t dusb_message_size();
void dusb_end();
}

namespace {

using dusbtest::Bytes;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::int32_t Begin(const Bytes& file) {
  std::memcpy(dusb_buffer(static_cast<std::uint32_t>(file.size())), file.data(), file.size());
  return dusb_begin(static_cast<std::uint32_t>(file.size()));
}

std::string Message() {
  return std::string(dusb_message(), dusb_message_size());
}

TEST(DusbBinding, SendsAProgramFileThroughTheCExports) {
  const Bytes file = ReadFile(QUORVANE_CONFIG8X_DAT);
  ASSERT_EQ(Begin(file), 0);
  dusbtest::TestCalculator calculator({});
  for (int step = 0; step < 1000 && dusb_next() != 4; ++step) {
    if (dusb_next() == 1) {
      ASSERT_TRUE(
          calculator.Write(Bytes(dusb_write_data(), dusb_write_data() + dusb_write_size())));
      dusb_written();
    } else if (dusb_next() == 2) {
      const Bytes bytes = calculator.Read().value();
      if (bytes.empty()) {
        dusb_failed(2);
        continue;
      }
      std::memcpy(dusb_buffer(static_cast<std::uint32_t>(bytes.size())), bytes.data(),
                  bytes.size());
      dusb_received(static_cast<std::uint32_t>(bytes.size()));
    } else {
      dusb_waited();
    }
  }
  EXPECT_EQ(dusb_outcome(), 1) << Message();
  EXPECT_EQ(dusb_percent(), 100);
  EXPECT_EQ(Message().rfind("ZPICTURE is on the TI-83 Plus/TI-84 Plus.", 0), 0u);
  EXPECT_EQ(calculator.problems(), std::vector<std::string>{});
  EXPECT_TRUE(calculator.received().endOfTransmission);
  dusb_end();
  EXPECT_EQ(dusb_next(), 4);
}

TEST(DusbBinding, TurnsAwayFilesItCannotSend) {
  EXPECT_EQ(Begin(Bytes(20, 0x2A)), 6);
  EXPECT_EQ(Message(), "This is not a program file for the TI-83 or TI-83 Plus.");
  EXPECT_EQ(dusb_next(), 4);
  EXPECT_EQ(Begin(ReadFile(QUORVANE_CONFIG_DAT)), 7);
  EXPECT_EQ(Message().rfind("This program is for the TI-83, but", 0), 0u);
  // A size beyond the buffer is no file at all.
  dusb_buffer(4);
  EXPECT_EQ(dusb_begin(4000), 6);
  dusb_end();
}

}  // namespace
