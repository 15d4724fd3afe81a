// The record of the frames a working directory holds: a frame is written
// into the directory's files once, however often it is run.
//
// Batch schedulers run a job at least once, not exactly once: a requeue or
// a resubmission of a frame that has finished must not append it again.
// So the end of every frame adds the frame to the text file
// "tevanor.frames": its time stamp, its forecast minutes (XTIME), the
// minutes "storm_center" holds after it, and the length after it of every
// file the directory's frames append to. The record is written inside the
// frame's journal (frame_journal.hpp): it is replaced by "tevanor.frames.new"
// renamed over it, synced with the frame's other files, and put back with
// them when the frame does not finish, so a crash at any point leaves
// either the whole frame and its record, or neither.
//
// A frame whose stamp and minutes the record holds is passed over: it
// changes nothing, and the run says so and goes on with its next frame.
// Before that, and before a frame that is not held is written, the files
// must be as the record says after its last frame: every appended file
// exactly as long, and "storm_center" at the same minutes. A file that is
// not (cut short, grown, copied back without the record) ends the run
// before it writes anything. A directory without a record (one made by an
// earlier version) is run as before.
//
// The text:
//   tevanor frames held
//   frame 19 180               the stamp's length and the frame's minutes
//   <the 19 characters of the stamp>
//   center 180                 the minutes of "storm_center" after it
//   length 4096 sigma_lev.dat  an appended file and its length after it
//   ...
//   end
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry_lines.hpp"

namespace tevanor {

inline constexpr std::string_view kHeldFramesFile = "tevanor.frames";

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

std::string held_frames_text(const std::vector<HeldFrame>& frames);

// Reads a record's text into `frames`.
EntriesRead parse_held_frames(std::string_view text, std::vector<HeldFrame>& frames);

// After a frame's history read, before it writes anything: whether the
// directory's record holds the frame (its stamp and minutes). A held frame
// is announced on the error stream:
//   tevanor: the frame <stamp> is in this directory already
//   ("tevanor.frames" holds it); it is not written again
// A directory without a record holds no frame. A record that cannot be
// read, or files that are not as it says, end the run with a diagnostic
// that names the file (exit status 127).
bool frame_is_held(const std::string& stamp, float minutes);

// At the end of a frame, inside its journal: adds the frame, with the
// lengths of `appended` (the files it appended to) and the minutes now in
// "storm_center", to the record. A failure ends the run with a diagnostic
// (exit status 127); the frame is then restored.
void record_held_frame(const std::string& stamp, float minutes,
                       const std::vector<std::string>& appended);

}  // namespace tevanor
