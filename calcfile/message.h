// A message for people as its English template and named values: "Cannot
// open file {path}" with path = "cat.bmp". The core and the senders hand
// messages on in this form, so that a front end can look the template up in
// its language's catalog and fill the values in there, in the order that
// language puts them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace calcfile {

// Named values, in any order: {"path", "cat.bmp"}.
using MessageValues = std::vector<std::pair<std::string, std::string>>;

struct Message {
  std::string text;  // the English template, the catalogs' msgid
  MessageValues values;
};

// The template with each "{name}" replaced by its value. A placeholder
// without a value, and a brace that opens no placeholder, stay as written.
std::string FillMessage(std::string_view text, const MessageValues& values);

// The message in English.
inline std::string English(const Message& message) {
  return FillMessage(message.text, message.values);
}

// The values that make filled out of text, when text fills into exactly
// filled (each value at least one character, the shortest first);
// nothing when it does not. Lets a front end translate a message that
// reached it already filled in English.
std::optional<MessageValues> MatchMessage(std::string_view text, std::string_view filled);

// Whether text holds at least one "{name}" placeholder.
bool HasPlaceholders(std::string_view text);

}  // namespace calcfile
