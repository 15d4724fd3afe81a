/*
 * Keeps a text record in the working directory of the frames already written there, so that a
 * later run passes them over and stops when the directory's files no longer match it. The record
 * is a first line, then optionally one "argument" line per kept setting, then for each frame a
 * frame line giving the stamp's length and the minutes, the stamp itself, an optional center line
 * and one length line per file, and finally the last line. RecordParser reads this text back and
 * names the faulty line; held_frames_text writes it. frame_is_held checks the files against the
 * record before it looks for the frame, and record_held_frame adds a frame and rewrites the whole
 * file.
 */
#include "held_frames.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>

#include "forecast_settings.hpp"
#include "history_reader.hpp"
#include "message_streams.hpp"
#include "model_file_layout.hpp"
#include "number_text.hpp"
#include "output_file.hpp"
#include "small_file.hpp"
#include "stop.hpp"
#include "storm_centre.hpp"

namespace tevanor {

namespace {

// The record's first line, followed by the keywords that begin a settings line and a storm centre
// line, each of which is followed by a space.
constexpr std::string_view kFirstLine = "tevanor frames held";
constexpr std::string_view kSettingEntry = "argument";
constexpr std::string_view kCenterEntry = "center";

// The longest file a length may give: what an offset can reach.
constexpr std::uint64_t kLongestFile =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The most characters of a value a message shows.
constexpr std::size_t kShownValue = 40;

// What the user can do about a record that does not fit the files.
constexpr std::string_view kWhatToDo =
    "; put back the directory's files and \"tevanor.frames\" of one and the same time, or run "
    "the forecast again in a fresh directory";

// ... and about a frame run with other settings.
constexpr std::string_view kSameSettings =
    "; run every frame of a forecast with the same arguments (all but history_file and "
    "tdef_count), or run the forecast again in a fresh directory";

// The shortest text that reads back as `minutes`, and back.
std::string minutes_text(float minutes) { return shortest_fixed_text(minutes); }

// The whole text must be consumed, so "12.5" is read but "12.5x" is refused because next stops
// short of end; from_chars may accept "inf" or "nan", and isfinite refuses them.
bool read_minutes(std::string_view text, float& minutes) {
  const char* end = text.data() + text.size();
  const auto [next, error] = std::from_chars(text.data(), end, minutes);
  return error == std::errc() && next == end && !text.empty() && std::isfinite(minutes);
}

// A value of the record as a message shows it: quoted, and cut when long.
std::string shown(std::string_view value) {
  // A value longer than kShownValue keeps its first 40 characters and gets "..." inside the
  // quotes.
  if (value.size() <= kShownValue) return quoted(value);
  return quoted(std::string(value.substr(0, kShownValue)) + "...");
}

// Gives text such as "argument 3 (NAME)", with the slot's name from setting_slot.
std::string setting_named(int position) {
  return "argument " + std::to_string(position) + " (" + setting_slot(position).name + ")";
}

// --- Parsing ---

// Reads a record line by line; a fault names the line and what is wrong.
class RecordParser {
 public:
  // whole_ never moves, so that line numbers can be counted from it; rest_ shrinks as each line is
  // taken.
  explicit RecordParser(std::string_view text) : whole_(text), rest_(text) {}

  EntriesRead parse(HeldRecord& record) {
    std::string_view line;
    // An empty text is Damaged, while a text that breaks off partway through is Incomplete through
    // cut_short.
    if (rest_.empty()) return refuse(EntriesRead::Damaged, "it is empty");
    if (!take_line(rest_, line)) return cut_short();
    if (line != kFirstLine)
      return refuse(EntriesRead::Damaged,
                    "it does not begin with the line " + quoted(kFirstLine));
    // Settings count as present only when the second line starts with "argument "; every kept
    // position must then follow in order, with none missing.
    record.has_settings = rest_.starts_with(std::string(kSettingEntry) + ' ');
    if (record.has_settings)
      for (int position = kFirstKeptSetting; position <= kLastKeptSetting; ++position)
        if (const EntriesRead read = parse_setting(position, record.settings);
            read != EntriesRead::Complete)
          return read;
    // The loop ends when parse_frame sets done at the last line; any result other than Complete
    // returns at once.
    for (bool done = false; !done;)
      if (const EntriesRead read = parse_frame(record, done); read != EntriesRead::Complete)
        return read;
    // A record holds at least one frame, which is what lets frame_is_held use frames.back()
    // without a check.
    if (record.frames.empty()) return refuse(EntriesRead::Damaged, "it holds no frame");
    return EntriesRead::Complete;
  }

  const std::string& fault() const { return fault_; }

 private:
  EntriesRead refuse(EntriesRead read, std::string fault) {
    fault_ = std::move(fault);
    return read;
  }
  EntriesRead cut_short() {
    return refuse(EntriesRead::Incomplete, "it ends before its last line " + quoted(kLastLine));
  }
  // A fault of the line that begins at `line`.
  EntriesRead damaged(std::string_view line, const std::string& reason) {
    const std::ptrdiff_t before = line.data() - whole_.data();
    const std::ptrdiff_t number = 1 + std::count(whole_.begin(), whole_.begin() + before, '\n');
    return refuse(EntriesRead::Damaged, "line " + std::to_string(number) + " " + reason);
  }

  // A text of `width` characters between quotes, and the line end.
  bool quoted_text_at(std::size_t width) const {
    // Needs the quote, width characters, the closing quote and '\n', so width + 3 characters in
    // all; a width of 0 never matches.
    return width > 0 && rest_.size() >= width + 3 && rest_[0] == '"' && rest_[width + 1] == '"' &&
           rest_[width + 2] == '\n';
  }

  // "argument P NAME VALUE"; a text value is taken by its width, so that
  // whatever characters it holds are kept.
  EntriesRead parse_setting(int position, RunSettings& settings) {
    const std::string head = std::string(kSettingEntry) + ' ' + std::to_string(position) + ' ' +
                             setting_slot(position).name + ' ';
    const std::string_view at = rest_;
    if (!rest_.starts_with(head)) {
      // When what is left is only the start of the expected head, the text broke off and the
      // result is Incomplete rather than Damaged.
      if (std::string_view(head).starts_with(rest_)) return cut_short();
      return damaged(at, "does not give " + setting_named(position) +
                             ", the setting that comes next");
    }
    rest_.remove_prefix(head.size());
    std::string_view value;
    // A setting with a text width is taken as exactly that many characters between quotes, so a
    // quote or newline inside it stays part of the value, which is passed on with its quotes
    // (width + 2). A width of 0, or text that does not fit the width, falls back to the rest of
    // the line.
    if (const std::size_t width = text_setting_width(position); quoted_text_at(width)) {
      value = rest_.substr(0, width + 2);
      rest_.remove_prefix(width + 3);
    } else if (!take_line(rest_, value)) {
      return cut_short();
    }
    if (!read_setting_value(value, position, settings))
      return damaged(at, "gives " + setting_named(position) + " the value " + shown(value) +
                             ", which the setting cannot have");
    return EntriesRead::Complete;
  }

  // One frame from its "frame" line on; Complete with `done` at the last line.
  EntriesRead parse_frame(HeldRecord& record, bool& done) {
    std::string_view line, keyword, rest;
    if (!take_line(rest_, line)) return cut_short();
    if (line == kLastLine) {
      done = true;
      if (!rest_.empty()) return damaged(rest_, "follows the last line " + quoted(kLastLine));
      return EntriesRead::Complete;
    }
    std::uint64_t count = 0;
    HeldFrame frame;
    if (!split_entry(line, keyword, count, rest) || keyword != kFrameEntry)
      return damaged(line, "is not a line of a record of frames");
    // The count line gives the stamp's length, which may be no more than kDateStrLength
    // characters.
    if (count > kDateStrLength)
      return damaged(line, "gives the frame's stamp " + std::to_string(count) +
                               " characters, more than the " + std::to_string(kDateStrLength) +
                               " of a stamp");
    if (!read_minutes(rest, frame.minutes))
      return damaged(line, "gives the frame's minutes as " + shown(rest) +
                               ", which is not a finite number");
    // The view is kept so that a fault in the stamp names the stamp's own line.
    const std::string_view stamp = rest_;
    // Reads exactly count characters, so the stamp may hold any character; text too short for them
    // is Incomplete.
    const EntriesRead read = take_counted(rest_, count, frame.stamp);
    if (read == EntriesRead::Incomplete) return cut_short();
    if (read != EntriesRead::Complete)
      return damaged(stamp, "does not hold the frame's stamp of " + std::to_string(count) +
                                " characters alone");
    if (const EntriesRead entries = parse_entries(frame); entries != EntriesRead::Complete)
      return entries;
    record.frames.push_back(std::move(frame));
    return EntriesRead::Complete;
  }

  // The frame's entries, up to the next frame or the last line.
  EntriesRead parse_entries(HeldFrame& frame) {
    const std::string in_frame = " in the frame " + time_stamp_text(frame.stamp);
    std::string_view line, keyword, rest;
    // ahead moves forward, and rest_ catches up only after a line is accepted, so the line that
    // ends the loop (the next frame line or the last line) stays in rest_ for parse_frame.
    for (std::string_view ahead = rest_; take_line(ahead, line); rest_ = ahead) {
      if (line.starts_with(std::string(kCenterEntry) + ' ')) {
        const std::string_view minutes = line.substr(kCenterEntry.size() + 1);
        const std::string center = "the minutes of " + quoted(kStormCenterFile);
        // A frame may have at most one center line.
        if (frame.has_center) return damaged(line, "gives " + center + " a second time" + in_frame);
        if (!read_minutes(minutes, frame.center_minutes))
          return damaged(line, "gives " + center + " as " + shown(minutes) +
                                   ", which is not a finite number");
        frame.has_center = true;
        continue;
      }
      std::uint64_t length = 0;
      // Any line that is not a length entry ends this frame's entries without a fault; the caller
      // decides what that line is.
      if (!split_entry(line, keyword, length, rest) || keyword != kLengthEntry) break;
      if (!plain_name(rest))
        return damaged(line, "names " + shown(rest) + ", which is not a file of this directory");
      // A length above the largest int64 is refused, because no st_size can reach it.
      if (length > kLongestFile)
        return damaged(line, "gives the file " + quoted(rest) + " " + std::to_string(length) +
                                 " bytes, more than a file can hold");
      // A file may appear only once in each frame.
      const bool named = std::any_of(frame.lengths.begin(), frame.lengths.end(),
                                     [&](const FileLength& file) { return file.name == rest; });
      if (named)
        return damaged(line, "names the file " + quoted(rest) + " a second time" + in_frame);
      frame.lengths.push_back({std::string(rest), length});
    }
    return EntriesRead::Complete;
  }

  std::string_view whole_;
  std::string_view rest_;
  std::string fault_;
};

// --- Checking the files against the record ---

[[noreturn]] void fail_record(const std::string& what) {
  // Every fault of the record ends the run with the same advice appended.
  fail_run("tevanor: " + what + std::string(kWhatToDo));
}

std::string after_frame(const HeldFrame& frame) {
  return " that " + quoted(kHeldFramesFile) + " holds for it after the frame " +
         time_stamp_text(frame.stamp);
}

// The minutes "storm_center" holds: none when it cannot be used (the
// storm step then says what is wrong with it).
std::optional<float> storm_center_minutes() {
  // The stored xtime of storm_center, or none when usable_storm_center finds no usable record.
  const std::optional<StormCenterRecord> record = usable_storm_center();
  if (!record) return std::nullopt;
  return record->xtime;
}

// The files are as the record says after its last frame.
void check_files_agree(const HeldFrame& last) {
  for (const FileLength& file : last.lengths) {
    struct stat status {};
    std::uint64_t size = 0;
    // A missing file (ENOENT) counts as 0 bytes, so a recorded length of 0 matches a file that is
    // absent; any other stat failure ends the run.
    if (::stat(file.name.c_str(), &status) == 0) {
      size = static_cast<std::uint64_t>(status.st_size);
    } else if (errno != ENOENT) {
      fail_run("tevanor: cannot examine file " + quoted(file.name) + ": " + std::strerror(errno));
    }
    // For example, a record that says 1024 while the file holds 2048 bytes stops the run.
    if (size != file.length)
      fail_record("file " + quoted(file.name) + " holds " + std::to_string(size) +
                  " bytes, not the " + std::to_string(file.length) + after_frame(last));
  }
  // The minutes are compared only when the frame has a center line and storm_center is usable; an
  // unusable file skips this check.
  if (!last.has_center) return;
  const std::optional<float> minutes = storm_center_minutes();
  if (minutes && *minutes != last.center_minutes)
    fail_record("file " + quoted(kStormCenterFile) + " holds the minutes " +
                minutes_text(*minutes) + ", not the " + minutes_text(last.center_minutes) +
                after_frame(last));
}

// The run's settings are those of the record's frames.
void check_settings_agree(const HeldRecord& record, const RunSettings& settings) {
  // A record without settings accepts any settings; first_differing_setting gives 0 when every
  // kept setting agrees.
  if (!record.has_settings) return;
  const int position = first_differing_setting(record.settings, settings);
  if (position == 0) return;
  fail_run("tevanor: " + setting_named(position) + " is " +
           setting_value_text(settings, position) + " in this run, but " +
           setting_value_text(record.settings, position) + " in the frames this directory holds (" +
           quoted(kHeldFramesFile) + " keeps the settings they were made with)" +
           std::string(kSameSettings));
}

// The record; none when the directory has none.
std::optional<HeldRecord> read_held_frames() {
  const std::string file = "file " + quoted(kHeldFramesFile) + " ";
  const SmallFileRead read = read_small_file(std::string(kHeldFramesFile), kHeldFramesLimit);
  // Only a missing file means no record; every other read fault, and any parse that is not
  // Complete (Incomplete included), ends the run.
  if (read.fault == SmallFileFault::Missing) return std::nullopt;
  if (read.fault != SmallFileFault::None)
    fail_record(file + small_file_fault_text(read, kHeldFramesLimit));
  HeldRecord record;
  std::string fault;
  if (parse_held_frames(read.content, record, fault) != EntriesRead::Complete)
    fail_record(file + "is not a record of frames: " + fault);
  return record;
}

// The lengths after this frame: those after the last one, the frame's own
// files updated or added.
std::vector<FileLength> lengths_after(const std::vector<HeldFrame>& frames,
                                      const std::vector<std::string>& appended) {
  // Starting from the previous frame's lengths keeps the lengths of files this frame did not
  // touch; each appended file then has its current size updated in place or added at the end.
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

// Writes exactly the layout RecordParser reads back; giving the stamp's length on the frame line
// is what lets the stamp hold any characters.
std::string held_frames_text(const HeldRecord& record) {
  std::string text(kFirstLine);
  text += '\n';
  if (record.has_settings)
    for (int position = kFirstKeptSetting; position <= kLastKeptSetting; ++position)
      text += std::string(kSettingEntry) + ' ' + std::to_string(position) + ' ' +
              setting_slot(position).name + ' ' + setting_value_text(record.settings, position) +
              '\n';
  for (const HeldFrame& frame : record.frames) {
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

EntriesRead parse_held_frames(std::string_view text, HeldRecord& record, std::string& fault) {
  // The record is reset first, so a parse that stops partway never mixes its entries with earlier
  // contents.
  record = HeldRecord{};
  RecordParser parser(text);
  const EntriesRead read = parser.parse(record);
  fault = parser.fault();
  return read;
}

bool frame_is_held(const std::string& stamp, float minutes, const RunSettings& settings) {
  const std::optional<HeldRecord> record = read_held_frames();
  if (!record) return false;
  // The files are checked against the last frame before any lookup, even when the frame turns out
  // to be held.
  check_files_agree(record->frames.back());
  const bool held =
      std::any_of(record->frames.begin(), record->frames.end(), [&](const HeldFrame& frame) {
        // Floats are compared exactly; this depends on minutes_text writing a text that reads back
        // as the same value.
        return frame.stamp == stamp && frame.minutes == minutes;
      });
  // Settings are checked only for a frame that is new; a held frame is only reported and skipped.
  if (!held) {
    check_settings_agree(*record, settings);
    return false;
  }
  std::ostream& err = error_stream();
  err << "tevanor: the frame " << time_stamp_text(stamp) << " is in this directory already ("
      << quoted(kHeldFramesFile) << " holds it); it is not written again\n";
  err.flush();
  return true;
}

void record_held_frame(const std::string& stamp, float minutes,
                       const std::vector<std::string>& appended, const RunSettings& settings) {
  // With no record yet, a new record starts empty; either way the current run's settings replace
  // those stored.
  HeldRecord record = read_held_frames().value_or(HeldRecord{});
  record.has_settings = true;
  record.settings = settings;
  HeldFrame frame;
  frame.stamp = stamp;
  frame.minutes = minutes;
  const std::optional<float> center_minutes = storm_center_minutes();
  // Without a usable storm_center the 0 is never written, because has_center is false.
  frame.has_center = center_minutes.has_value();
  frame.center_minutes = center_minutes.value_or(0.0f);
  frame.lengths = lengths_after(record.frames, appended);
  record.frames.push_back(std::move(frame));
  // The whole file is rewritten from the record, with the new frame last.
  OutputFile file(std::string(kHeldFramesFile), FileKind::RewrittenText);
  file.open();
  file.write(held_frames_text(record));
  file.close();
}

}  // namespace tevanor
