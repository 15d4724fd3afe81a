#include "held_frames.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>

#include "history_reader.hpp"
#include "message_streams.hpp"
#include "number_text.hpp"
#include "output_file.hpp"
#include "stop.hpp"
#include "storm_centre.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kFirstLine = "tevanor frames held";
constexpr std::string_view kCenterEntry = "center";

// What the user can do about a record that does not fit the files.
constexpr std::string_view kWhatToDo =
    "; put back the directory's files and \"tevanor.frames\" of one and the same time, or run "
    "the forecast again in a fresh directory";

// The shortest text that reads back as `minutes`, and back.
std::string minutes_text(float minutes) { return shortest_fixed_text(minutes); }

bool read_minutes(std::string_view text, float& minutes) {
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, minutes);
  return error == std::errc() && next == end && !text.empty();
}

// The minutes "storm_center" holds: none when it cannot be used (the
// storm step then says what is wrong with it).
std::optional<float> storm_center_minutes() {
  const std::optional<StormCenterRecord> record = usable_storm_center();
  if (!record) return std::nullopt;
  return record->xtime;
}

// --- Parsing ---

// One frame from its "frame" line on; Complete with `done` at the last line.
EntriesRead parse_frame(std::string_view& text, std::vector<HeldFrame>& frames, bool& done) {
  std::string_view line, keyword, rest;
  if (!take_line(text, line)) return EntriesRead::Incomplete;
  if (line == kLastLine) {
    done = true;
    return text.empty() ? EntriesRead::Complete : EntriesRead::Damaged;
  }
  std::uint64_t count = 0;
  HeldFrame frame;
  if (!split_entry(line, keyword, count, rest) || keyword != kFrameEntry ||
      !read_minutes(rest, frame.minutes))
    return EntriesRead::Damaged;
  const EntriesRead stamp = take_counted(text, count, frame.stamp);
  if (stamp != EntriesRead::Complete) return stamp;
  // Its entries, up to the next frame or the last line.
  for (std::string_view ahead = text; take_line(ahead, line); text = ahead) {
    if (line.starts_with(std::string(kCenterEntry) + ' ')) {
      if (frame.has_center || !read_minutes(line.substr(kCenterEntry.size() + 1),
                                            frame.center_minutes))
        return EntriesRead::Damaged;
      frame.has_center = true;
      continue;
    }
    if (!split_entry(line, keyword, count, rest) || keyword != kLengthEntry) break;
    if (!plain_name(rest)) return EntriesRead::Damaged;
    frame.lengths.push_back({std::string(rest), count});
  }
  frames.push_back(std::move(frame));
  return EntriesRead::Complete;
}

// --- Checking the files against the record ---

[[noreturn]] void fail_record(const std::string& what) {
  fail_run("tevanor: " + what + std::string(kWhatToDo));
}

std::string after_frame(const HeldFrame& frame) {
  return " that " + quoted(kHeldFramesFile) + " holds for it after the frame " +
         time_stamp_text(frame.stamp);
}

// The files are as the record says after its last frame.
void check_files_agree(const HeldFrame& last) {
  for (const FileLength& file : last.lengths) {
    struct stat status {};
    std::uint64_t size = 0;
    if (::stat(file.name.c_str(), &status) == 0) {
      size = static_cast<std::uint64_t>(status.st_size);
    } else if (errno != ENOENT) {
      fail_run("tevanor: cannot examine file " + quoted(file.name) + ": " + std::strerror(errno));
    }
    if (size != file.length)
      fail_record("file " + quoted(file.name) + " holds " + std::to_string(size) +
                  " bytes, not the " + std::to_string(file.length) + after_frame(last));
  }
  if (!last.has_center) return;
  const std::optional<float> minutes = storm_center_minutes();
  if (minutes && *minutes != last.center_minutes)
    fail_record("file " + quoted(kStormCenterFile) + " holds the minutes " +
                minutes_text(*minutes) + ", not the " + minutes_text(last.center_minutes) +
                after_frame(last));
}

// The record; empty when the directory has none.
std::vector<HeldFrame> read_held_frames() {
  const std::string path(kHeldFramesFile);
  std::string text;
  const FileRead read = read_whole_file(path, text);
  std::vector<HeldFrame> frames;
  if (read.error == ENOENT && read.at_open) return frames;
  if (read.error != 0)
    fail_run("tevanor: cannot read file " + quoted(kHeldFramesFile) + ": " +
             std::strerror(read.error));
  if (parse_held_frames(text, frames) != EntriesRead::Complete || frames.empty())
    fail_record("file " + quoted(kHeldFramesFile) + " is not a record of frames");
  return frames;
}

// The lengths after this frame: those after the last one, the frame's own
// files updated or added.
std::vector<FileLength> lengths_after(const std::vector<HeldFrame>& frames,
                                      const std::vector<std::string>& appended) {
  std::vector<FileLength> lengths;
  if (!frames.empty()) lengths = frames.back().lengths;
  for (const std::string& name : appended) {
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0)
      fail_run("tevanor: cannot record file " + quoted(name) + " in " + quoted(kHeldFramesFile) +
               ": " + std::strerror(errno));
    const auto length = static_cast<std::uint64_t>(status.st_size);
    const auto it = std::find_if(lengths.begin(), lengths.end(),
                                 [&](const FileLength& file) { return file.name == name; });
    if (it != lengths.end())
      it->length = length;
    else
      lengths.push_back({name, length});
  }
  return lengths;
}

}  // namespace

std::string held_frames_text(const std::vector<HeldFrame>& frames) {
  std::string text(kFirstLine);
  text += '\n';
  for (const HeldFrame& frame : frames) {
    text += std::string(kFrameEntry) + ' ' + std::to_string(frame.stamp.size()) + ' ' +
            minutes_text(frame.minutes) + '\n';
    text += frame.stamp + '\n';
    if (frame.has_center)
      text += std::string(kCenterEntry) + ' ' + minutes_text(frame.center_minutes) + '\n';
    for (const FileLength& file : frame.lengths)
      text += std::string(kLengthEntry) + ' ' + std::to_string(file.length) + ' ' + file.name +
              '\n';
  }
  text += kLastLine;
  text += '\n';
  return text;
}

EntriesRead parse_held_frames(std::string_view text, std::vector<HeldFrame>& frames) {
  frames.clear();
  std::string_view line;
  if (!take_line(text, line)) return EntriesRead::Incomplete;
  if (line != kFirstLine) return EntriesRead::Damaged;
  for (bool done = false; !done;) {
    const EntriesRead frame = parse_frame(text, frames, done);
    if (frame != EntriesRead::Complete) return frame;
  }
  return EntriesRead::Complete;
}

bool frame_is_held(const std::string& stamp, float minutes) {
  const std::vector<HeldFrame> frames = read_held_frames();
  if (frames.empty()) return false;
  check_files_agree(frames.back());
  const bool held = std::any_of(frames.begin(), frames.end(), [&](const HeldFrame& frame) {
    return frame.stamp == stamp && frame.minutes == minutes;
  });
  if (held) {
    std::ostream& err = error_stream();
    err << "tevanor: the frame " << time_stamp_text(stamp) << " is in this directory already ("
        << quoted(kHeldFramesFile) << " holds it); it is not written again\n";
    err.flush();
  }
  return held;
}

void record_held_frame(const std::string& stamp, float minutes,
                       const std::vector<std::string>& appended) {
  std::vector<HeldFrame> frames = read_held_frames();
  HeldFrame frame;
  frame.stamp = stamp;
  frame.minutes = minutes;
  const std::optional<float> center_minutes = storm_center_minutes();
  frame.has_center = center_minutes.has_value();
  frame.center_minutes = center_minutes.value_or(0.0f);
  frame.lengths = lengths_after(frames, appended);
  frames.push_back(std::move(frame));
  OutputFile record(std::string(kHeldFramesFile), FileKind::RewrittenText);
  record.open();
  record.write(held_frames_text(frames));
  record.close();
}

}  // namespace tevanor
