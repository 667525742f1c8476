// How a send over USB ended, and the message that tells a person what to do.
// Where the desktop's send over a link cable ends the same way, the words
// are the same.
#pragma once

#include <cstdint>
#include <string>

#include "calcfile/calculator.h"
#include "dusb/variable.h"

namespace dusb {

// The numbers are the web page's too (web/usb/usb_send.js).
enum class Outcome : std::int32_t {
  Sending = 0,          // not finished yet
  Sent = 1,             // the program is on the calculator
  Refused = 2,          // the calculator answered the request with an error
  OutOfMemory = 3,      // no room for the program
  Unplugged = 4,        // the transfer broke off halfway
  NoAnswer = 5,         // nothing answered in time
  BadFile = 6,          // the bytes are not a program file of ours
  WrongCalculator = 7,  // a program for a calculator without a USB port
  Garbled = 8,          // the calculator's answers made no sense
};

std::string SentMessage(const Variable& variable);
std::string RefusedMessage();
std::string OutOfMemoryMessage(const Variable& variable);
std::string UnpluggedMessage();
std::string NoAnswerMessage();
std::string BadFileMessage();
std::string WrongCalculatorMessage(const calcfile::Calculator& fileCalculator);
std::string GarbledMessage();

}  // namespace dusb
