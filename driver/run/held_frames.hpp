// The record of the frames a working directory holds: a frame is written
// into the directory's files once, however often it is run.
//
// Batch schedulers run a job at least once, not exactly once: a requeue or
// a resubmission of a frame that has finished must not append it again.
// So the end of every frame adds the frame to the text file
// "tevanor.frames": its time stamp, its forecast minutes (XTIME), the
// minutes "storm_center" holds after it, and the length after it of every
// file the directory's frames append to; it keeps the settings the frames
// are made with as well. The record is written inside the frame's journal
// (frame_journal.hpp): it is replaced by "tevanor.frames.new" renamed over
// it, synced with the frame's other files, and put back with them when the
// frame does not finish, so a crash at any point leaves either the whole
// frame and its record, or neither.
//
// A frame whose stamp and minutes the record holds is passed over: it
// changes nothing, and the run says so and goes on with its next frame.
// Before that, and before a frame that is not held is written, the files
// must be as the record says after its last frame: every appended file
// exactly as long, and "storm_center" at the same minutes. A file that is
// not (cut short, grown, copied back without the record) ends the run
// before it writes anything. So does a frame that is not held when the
// run's settings are not those the record keeps (forecast_settings.hpp);
// a held frame changes nothing, so it is passed over whatever they are.
// A directory without a record (one made by an earlier version) is run as
// before, and a record without settings (likewise) gains them with the
// next frame written.
//
// The record is read as strictly as it is written: a regular file, or a
// link to one, of at most kHeldFramesLimit bytes (a named pipe or a
// device is never opened), every line of the form below, every number a
// finite one in range, each file named once in a frame. Anything else is
// refused, naming the line and what is wrong with it, before the frame
// writes anything.
//
// The text (the settings first, one line for each of positions 2 to 28,
// a text setting quoted and of its width):
//   tevanor frames held
//   argument 2 do_sigma 1      position, name and value of a setting
//   ...
//   argument 14 basin_letter "L"
//   ...
//   argument 28 accumulate_precip 0
//   frame 19 180               the stamp's length and the frame's minutes
//   <the 19 characters of the stamp>
//   center 180                 the minutes of "storm_center" after it
//   length 4096 sigma_lev.dat  an appended file and its length after it
//   ...
//   end
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry_lines.hpp"
#include "run_settings.hpp"

namespace tevanor {

inline constexpr std::string_view kHeldFramesFile = "tevanor.frames";

// The most bytes of a record. A frame takes about 600: its frame and
// stamp lines (45), its center line (20) and the length lines of the 11
// files the products append to (45 each with a length of 20 digits); the
// settings take 800 once. So 16 MiB hold 28000 frames, more than a
// fortnight's forecast with a frame every minute (20160); a forecast holds
// tens to a few hundred.
inline constexpr std::size_t kHeldFramesLimit = 16 * 1024 * 1024;

struct FileLength {
  std::string name;
  std::uint64_t length = 0;
};

struct HeldFrame {
  std::string stamp;
  float minutes = 0.0f;
  bool has_center = false;     // "storm_center" could be read after the frame
  float center_minutes = 0.0f;
  std::vector<FileLength> lengths;  // every appended file of the directory's frames
};

struct HeldRecord {
  bool has_settings = false;  // a record of an earlier version keeps none
  RunSettings settings;       // positions 2 to 28, when it keeps them
  std::vector<HeldFrame> frames;
};

std::string held_frames_text(const HeldRecord& record);

// Reads a record's text into `record`. When it is not Complete, `fault`
// says why, to follow "is not a record of frames: " ("line 5 gives the
// frame's minutes as "nan", which is not a finite number").
EntriesRead parse_held_frames(std::string_view text, HeldRecord& record, std::string& fault);

// After a frame's history read, before it writes anything: whether the
// directory's record holds the frame (its stamp and minutes). A held frame
// is announced on the error stream:
//   tevanor: the frame <stamp> is in this directory already
//   ("tevanor.frames" holds it); it is not written again
// A directory without a record holds no frame. A record that cannot be
// read, files that are not as it says, or, for a frame it does not hold,
// `settings` other than those it keeps, end the run with a diagnostic
// that names the file or the first argument that differs (exit status
// 127):
//   tevanor: argument 2 (do_sigma) is 0 in this run, but 1 in the frames
//   this directory holds ("tevanor.frames" keeps the settings they were
//   made with); ...
bool frame_is_held(const std::string& stamp, float minutes, const RunSettings& settings);

// At the end of a frame, inside its journal: adds the frame, with the
// lengths of `appended` (the files it appended to) and the minutes now in
// "storm_center", to the record, which keeps `settings` from then on. A
// failure ends the run with a diagnostic (exit status 127); the frame is
// then restored.
void record_held_frame(const std::string& stamp, float minutes,
                       const std::vector<std::string>& appended, const RunSettings& settings);

}  // namespace tevanor
