#include "dusb/outcome.h"

namespace dusb {

std::string SentMessage(const Variable& variable) {
  return variable.name + " is on the " + std::string(kUsbCalculator.models) + ". To run it, type " +
         RunKeys(variable.name) + " at the home screen and press ENTER.";
}

std::string RefusedMessage() {
  return "The calculator refused the program. Quit any menu or running program (2nd QUIT), "
         "then send again.";
}

std::string OutOfMemoryMessage(const Variable& variable) {
  return "The calculator does not have enough free memory for " + variable.name + " (" +
         std::to_string(variable.fileSize) +
         " bytes). Delete or archive something (2nd MEM) and send again.";
}

std::string UnpluggedMessage() {
  return "The transfer broke off halfway. The calculator keeps no part of the program. Check "
         "that the cable is pushed in firmly at both ends and send again.";
}

std::string NoAnswerMessage() {
  return "The calculator did not answer. Check that it is turned on, at the home screen and not "
         "busy, and that the cable is pushed in firmly at both ends.";
}

std::string BadFileMessage() {
  return "This is not a program file for the TI-83 or TI-83 Plus.";
}

std::string WrongCalculatorMessage(const calcfile::Calculator& fileCalculator) {
  return "This program is for the " + std::string(fileCalculator.models) +
         ", but the calculator on the cable is a " + std::string(kUsbCalculator.models) +
         ". Make a ." + std::string(kUsbCalculator.extension) + " file for it instead.";
}

std::string GarbledMessage() {
  return "The calculator answered in a way that makes no sense here. Unplug it, plug it in "
         "again, and send again.";
}

}  // namespace dusb
