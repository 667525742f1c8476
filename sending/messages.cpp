#include "sending/messages.h"

#include <iterator>

namespace sending {

const MessageTemplate kMessages[] = {
    {MessageId::Sent, Outcome::Sent,
     "{name} is on the {models}. To run it, type {runKeys} at the home screen and press ENTER."},
    {MessageId::Refused, Outcome::Refused,
     "The calculator refused the program. Quit any menu or running program (2nd QUIT), then "
     "send again."},
    {MessageId::RefusedSkipped, Outcome::Refused,
     "The calculator refused the program: it skipped it. Quit any menu or running program "
     "(2nd QUIT), then send again."},
    {MessageId::RefusedCode, Outcome::Refused,
     "The calculator refused the program (code {code}). Quit any menu or running program "
     "(2nd QUIT), then send again."},
    {MessageId::RefusedError, Outcome::Refused,
     "The calculator refused the program (error {code}). Quit any menu or running program "
     "(2nd QUIT), then send again."},
    {MessageId::OutOfMemory, Outcome::OutOfMemory,
     "The calculator does not have enough free memory for {name} ({size} bytes). Delete or "
     "archive something (2nd MEM) and send again."},
    {MessageId::Broken, Outcome::Broken,
     "The transfer broke off halfway. The calculator keeps no part of the program. Check that "
     "the cable is pushed in firmly at both ends and send again."},
    {MessageId::NoAnswer, Outcome::NoAnswer,
     "The calculator did not answer. Check that it is turned on, at the home screen and not "
     "busy, and that the cable is pushed in firmly at both ends."},
    {MessageId::Garbled, Outcome::Garbled,
     "The calculator answered in a way that makes no sense here. Unplug it, plug it in again, "
     "and send again."},
    {MessageId::Cancelled, Outcome::Cancelled,
     "Sending cancelled. The calculator keeps no part of the program."},
    {MessageId::CancelledAfterArrival, Outcome::Cancelled,
     "Sending cancelled after the program had arrived; it is on the calculator."},
    {MessageId::BadFile, Outcome::BadFile, "This is not a program file for the {models}."},
    {MessageId::BadFileAny, Outcome::BadFile,
     "This is not a program file for the TI-83 or TI-83 Plus."},
    {MessageId::WrongCalculator, Outcome::WrongCalculator,
     "This program is for the {models}, but the calculator on the cable is a {cableModels}. "
     "Make a .{cableExtension} file for it instead."},
    {MessageId::NoUsbPort, Outcome::WrongCalculator,
     "The {models} has no USB port of its own; use a SilverLink cable."},
    {MessageId::ColourCalculator, Outcome::ColourCalculator,
     "This calculator has a colour screen: it shows pictures in colour with TI's own software "
     "and cannot run these programs. Nothing was sent."},
    {MessageId::NoCable, Outcome::NoCable,
     "No link cable found. Connect the calculator with its USB cable or a SilverLink cable, "
     "turn the calculator on, and try again."},
    {MessageId::NoPermissionUsb, Outcome::NoPermission,
     "A link cable is connected, but you have no permission to use it. Install the "
     "libticables2 package (libticables2-8 on Debian 12): its udev rules give you access to TI "
     "link cables. Then unplug the cable and plug it in again."},
    {MessageId::NoPermissionCable, Outcome::NoPermission,
     "You have no permission to use the {cable}. Add yourself to the dialout group (lp for a "
     "parallel cable), log in again, and try again."},
    {MessageId::NotConnected, Outcome::NoCable,
     "The {cable} is not connected. Plug it in, connect the calculator, turn it on, and try "
     "again."},
    {MessageId::InUse, Outcome::CableError,
     "The {cable} is in use by another program. Close that program and try again."},
    {MessageId::CouldNotOpen, Outcome::NoCable,
     "The {cable} could not be opened. Check that it is plugged in, and try again."},
    {MessageId::CouldNotOpenBecause, Outcome::CableError,
     "The {cable} could not be opened: {reason}"},
    {MessageId::UnknownCable, Outcome::CableError, "Unknown cable '{cable}'."},
};

const MessageTemplate& TemplateOf(MessageId id) {
  for (const MessageTemplate& m : kMessages)
    if (m.id == id) return m;
  return kMessages[0];
}

std::string Fill(std::string_view text, const Values& values) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at), close = text.find('}', open);
    if (open == std::string_view::npos || close == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const std::string_view key = text.substr(open + 1, close - open - 1);
    const std::string* value = nullptr;
    for (const auto& [k, v] : values)
      if (k == key) value = &v;
    out += value != nullptr ? std::string_view(*value) : text.substr(open, close + 1 - open);
    at = close + 1;
  }
  return out;
}

std::string English(const Message& message) {
  return Fill(TemplateOf(message.id).english, message.values);
}

calcfile::Message AsMessage(const Message& message) {
  return {std::string(TemplateOf(message.id).english), message.values};
}

Outcome OutcomeOf(MessageId id) {
  return TemplateOf(id).outcome;
}

}  // namespace sending
