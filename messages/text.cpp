/*
 * Cuts texts or pads them with spaces only; equal_trimmed compares texts after trim_right has
 * dropped their trailing blanks.
 */
#include "text.hpp"

namespace tevanor {

std::string_view trim_right(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  // npos means the text is empty or all blanks.
  if (last == std::string_view::npos) return {};
  return text.substr(0, last + 1);
}

std::string padded(std::string_view text, std::size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

void assign_padded(std::string& dest, std::string_view source) {
  const std::size_t n = dest.size();
  dest.assign(source.substr(0, n));
  dest.resize(n, ' ');
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

bool equal_trimmed(std::string_view a, std::string_view b) {
  return trim_right(a) == trim_right(b);
}

std::string right_justified(std::string_view text, std::size_t n) {
  // A longer text keeps its last n characters: "12345" in width 3 gives "345".
  if (text.size() >= n) return std::string(text.substr(text.size() - n));
  return std::string(n - text.size(), ' ') + std::string(text);
}

}  // namespace tevanor
