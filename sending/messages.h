// Every message a send ends with, in one table: an English template with
// named placeholders ("{name}") for each message, the outcome it tells, and
// the values that fill it. A translation hooks onto the template: it is the
// message's key, and the values are put in after.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calcfile/message.h"
#include "sending/outcome.h"

namespace sending {

enum class MessageId {
  Sent,                   // {name} {models} {runKeys}
  Refused,                // by SKIP/EXIT's exit code, or on the page by any error
  RefusedSkipped,         // by SKIP/EXIT's skip code
  RefusedCode,            // {code}: another SKIP/EXIT code
  RefusedError,           // {code}: the USB protocol's error code
  OutOfMemory,            // {name} {size}
  Broken,                 //
  NoAnswer,               //
  Garbled,                //
  Cancelled,              //
  CancelledAfterArrival,  //
  BadFile,                // {models}: not a program file for that calculator
  BadFileAny,             // not a program file of ours at all
  WrongCalculator,        // {models} {cableModels} {cableExtension}
  NoUsbPort,              // {models}
  ColourCalculator,       //
  NoCable,                //
  NoPermissionUsb,        //
  NoPermissionCable,      // {cable}
  NotConnected,           // {cable}
  InUse,                  // {cable}
  CouldNotOpen,           // {cable}
  CouldNotOpenBecause,    // {cable} {reason}
  UnknownCable,           // {cable}
};

struct MessageTemplate {
  MessageId id;
  Outcome outcome;
  std::string_view english;
};

// The table, one row a message.
extern const MessageTemplate kMessages[];
const MessageTemplate& TemplateOf(MessageId id);

using Values = std::vector<std::pair<std::string, std::string>>;

// A message with its values, as a send's end reports it.
struct Message {
  MessageId id = MessageId::NoAnswer;
  Values values;
};

// The template with each {key} replaced by its value; a key without a value
// stays as it is.
std::string Fill(std::string_view text, const Values& values);
// The message in English.
std::string English(const Message& message);
// The message as the core's messages travel (calcfile/message.h): its row's
// English template, the catalogs' key, and its values, for a front end to
// translate the template and fill the values in after.
calcfile::Message AsMessage(const Message& message);
// The outcome a message tells.
Outcome OutcomeOf(MessageId id);

}  // namespace sending
