// The lines of the run's own text files in the working directory: the
// frame journal (frame_journal.hpp) and the record of the frames the
// directory holds (held_frames.hpp). Each is a first line naming the
// file, entries of the form "keyword count rest" (a count of bytes that
// follow on the next lines, or a length), and a last line "end"; a text
// cut short anywhere is incomplete, never taken for another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tevanor {

enum class EntriesRead { Complete, Incomplete, Damaged };

// The words both files use: the frame's entry ("frame" and its stamp's
// length), an appended file's length, and the last line.
inline constexpr std::string_view kFrameEntry = "frame";
inline constexpr std::string_view kLengthEntry = "length";
inline constexpr std::string_view kLastLine = "end";

// Takes the text up to the next line end; false when there is none.
bool take_line(std::string_view& text, std::string_view& line);

// A line "keyword count rest" (rest may be empty): false when it does not
// have that form.
bool split_entry(std::string_view line, std::string_view& keyword, std::uint64_t& count,
                 std::string_view& rest);

// Takes `count` bytes and the line end after them.
EntriesRead take_counted(std::string_view& text, std::uint64_t count, std::string& bytes);

// A plain name of the working directory: no directory part, no line end.
bool plain_name(std::string_view name);

// The name between quotation marks, as the run's messages show it.
std::string quoted(std::string_view name);

}  // namespace tevanor
