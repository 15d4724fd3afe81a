/*
 * Cuts the run's text files into lines, counted byte blocks and "keyword count rest" entries. Each
 * taker advances the one string_view past what it consumed, so a parser calls them in file order.
 * Running out of text is reported apart from a wrong form.
 */
#include "entry_lines.hpp"

#include <charconv>

namespace tevanor {

bool take_line(std::string_view& text, std::string_view& line) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

bool split_entry(std::string_view line, std::string_view& keyword, std::uint64_t& count,
                 std::string_view& rest) {
  const std::size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  keyword = line.substr(0, first);
  const std::string_view tail = line.substr(first + 1);
  const char* end = tail.data() + tail.size();
  // from_chars takes neither sign nor leading space, so "frame -1" fails. "frame 5x" reads 5 but
  // fails below, because "x" does not start with a space.
  const auto [next, error] = std::from_chars(tail.data(), end, count);
  if (error != std::errc() || next == tail.data()) return false;
  rest = std::string_view(next, static_cast<std::size_t>(end - next));
  if (!rest.empty()) {
    if (rest.front() != ' ') return false;
    rest.remove_prefix(1);
  }
  return true;
}

EntriesRead take_counted(std::string_view& text, std::uint64_t count, std::string& bytes) {
  // The count must be below the size so that the byte after the counted ones exists: with count 3,
  // "abc\n" has size 4 and passes. "abcd" is damaged.
  if (count >= text.size()) return EntriesRead::Incomplete;
  const auto n = static_cast<std::size_t>(count);
  if (text[n] != '\n') return EntriesRead::Damaged;
  bytes.assign(text.substr(0, n));
  text.remove_prefix(n + 1);
  return EntriesRead::Complete;
}

bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\n") == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string quoted(std::string_view name) {
  std::string text = "\"";
  text += name;
  text += '"';
  return text;
}

}  // namespace tevanor
