#include "calcfile/message.h"

#include <algorithm>

namespace calcfile {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The placeholder's name when a "{name}" starts at text[at], else empty.
std::string_view PlaceholderAt(std::string_view text, std::size_t at) {
  if (text[at] != '{') return {};
  std::size_t end = at + 1;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  if (end == at + 1 || end >= text.size() || text[end] != '}') return {};
  return text.substr(at + 1, end - at - 1);
}

// A template in pieces: literal text, or a placeholder's name.
struct Piece {
  bool placeholder;
  std::string_view text;
};

std::vector<Piece> Split(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t literalStart = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view name = PlaceholderAt(text, at);
    if (name.empty()) continue;
    if (at > literalStart) pieces.push_back({false, text.substr(literalStart, at - literalStart)});
    pieces.push_back({true, name});
    at += name.size() + 1;
    literalStart = at + 1;
  }
  if (literalStart < text.size()) pieces.push_back({false, text.substr(literalStart)});
  return pieces;
}

bool MatchFrom(const std::vector<Piece>& pieces, std::size_t piece, std::string_view filled,
               std::size_t at, MessageValues& values) {
  if (piece == pieces.size()) return at == filled.size();
  const Piece& p = pieces[piece];
  if (!p.placeholder) {
    if (filled.substr(at, p.text.size()) != p.text) return false;
    return MatchFrom(pieces, piece + 1, filled, at + p.text.size(), values);
  }
  for (std::size_t end = at + 1; end <= filled.size(); ++end) {
    values.emplace_back(std::string(p.text), std::string(filled.substr(at, end - at)));
    if (MatchFrom(pieces, piece + 1, filled, end, values)) return true;
    values.pop_back();
  }
  return false;
}

}  // namespace

std::string FillMessage(std::string_view text, const MessageValues& values) {
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::string_view name = PlaceholderAt(text, at);
    const auto value = std::find_if(values.begin(), values.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (name.empty() || value == values.end()) {
      filled += text[at];
      continue;
    }
    filled += value->second;
    at += name.size() + 1;
  }
  return filled;
}

std::optional<MessageValues> MatchMessage(std::string_view text, std::string_view filled) {
  MessageValues values;
  if (!MatchFrom(Split(text), 0, filled, 0, values)) return std::nullopt;
  return values;
}

bool HasPlaceholders(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at)
    if (!PlaceholderAt(text, at).empty()) return true;
  return false;
}

}  // namespace calcfile
