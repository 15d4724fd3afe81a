// The frame journal: every frame of a run is all or nothing.
//
// Before a frame writes anything, the run records in the journal file
// "tevanor.journal" in the working directory the length of every file the
// frame appends to and the whole content of every file it replaces (the
// descriptors, the rewritten text files, "storm_center" and the record of
// the frames held, held_frames.hpp), and syncs the journal to disk. When
// the frame has finished, it is added to the record of frames held, every
// file it wrote and the directories that hold them are synced to disk, and
// only then is the journal removed: a crash or power loss at any point
// leaves either the journal or the whole frame, with its record, on the
// disk.
//
// A frame that ends the run before it has finished (a failed write, a
// stop) puts every recorded file back as the journal has it, syncs them
// and their directories, removes the journal and says so on the error
// stream. A run that starts and finds a journal (a run was killed in the
// middle of a frame; the directory's lock, run_lock.hpp, keeps a run that
// is still working out) does the same before it opens its output files,
// and then goes on. Either way the files are then exactly as they were
// before that frame, so running the frame again gives what an
// uninterrupted run would have made.
//
// A symbolic link is never recorded as absent and never removed: a link
// whose target does not exist is recorded as a link and left as it is
// (the frame cannot write through it), and a file recorded as absent that
// a link has taken the place of since is left to the link.
//
// The journal is a text file: a first line naming it, the frame's time
// stamp, one entry per file and a last line "end":
//   tevanor frame journal
//   frame 19
//   <the 19 characters of the stamp>
//   length 4096 sigma_lev.dat       an appended file and its length
//   content 865 swath_std.ctl       a replaced file and its content:
//   <the 865 bytes>
//   absent storm_center             a file that did not exist
//   link basic_std.msg              a link whose target did not exist
//   end
// A journal without its last line was cut short while it was written,
// before the frame wrote anything; it is removed and nothing is restored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry_lines.hpp"
#include "output_file.hpp"
#include "run_settings.hpp"

namespace tevanor {

inline constexpr std::string_view kFrameJournalFile = "tevanor.journal";

// A file a frame writes, and the kind of writing it receives. A file the
// run created (empty) before its first frame is recorded as absent: an end
// of that frame removes it, as an end before the frame would have.
struct JournalFile {
  std::string name;
  FileKind kind;
  bool created_by_run = false;
};

// What the journal holds for one file.
struct RecordedFile {
  enum class State { Length, Content, Absent, Link };
  std::string name;
  State state = State::Absent;
  std::uint64_t length = 0;  // State::Length
  std::string content;       // State::Content
};

// The journal of one frame.
struct FrameRecord {
  std::string frame;  // the frame's time stamp
  std::vector<RecordedFile> files;
};

// The present state of the files: the length of an appended kind, the
// content of a rewritten kind, absent, or a link whose target is. A file that cannot be examined
// ends the run with a diagnostic naming it (exit status 127).
FrameRecord record_files(const std::vector<JournalFile>& files, const std::string& frame);

std::string journal_text(const FrameRecord& record);

using JournalRead = EntriesRead;

// Reads a journal's text into `record`. Incomplete: the text ends before
// the last line. Damaged: anything else that is not a journal (names with
// a directory part included, so that no other directory is touched).
JournalRead parse_journal(std::string_view text, FrameRecord& record);

struct RestoreResult {
  bool changed = false;  // some file differed from the record, or a replacement was left
  std::string failure;   // what could not be restored; empty on success
};

// Puts every recorded file back. Every file is examined first, and one
// that cannot be put back (a named pipe, a device or a directory where a
// file is recorded, a file shorter than its record, a directory that does
// not let it be written) fails the restore before any file is changed.
// Then appended files are cut back to their length first (freeing the
// space the rest may need), then replaced files get their recorded content
// back (by a replacement renamed over them, or over the target of a
// symbolic link, which stays a link), absent ones are removed (unless a
// symbolic link has taken their place), links recorded as such are left as
// they are, and replacements left behind are removed. The files are not
// synced here (see sync_recorded_files).
RestoreResult restore_files(const FrameRecord& record);

// Puts the recorded files on the disk: the data of each (side by side on
// the run's threads when `side_by_side`), then the working directory and
// every other directory that holds one of them (through a link). Empty,
// or what could not be synced ("cannot sync file "NAME": REASON").
std::string sync_recorded_files(const FrameRecord& record, bool side_by_side);

// At start-up, before the output files are opened: restores the files of
// a journal left by a killed run, syncs them, removes the journal and says
// so on the error stream. The run's lock is checked first
// (keep_run_lock). A journal that cannot be read or used (a named pipe, a
// device, more bytes than a journal holds, not a journal's text), or a
// file that cannot be restored, ends the run with a diagnostic (exit
// status 127) and keeps the journal.
void recover_unfinished_frame();

// Checks the run's lock (keep_run_lock), records the files and the record
// of frames held, and writes and syncs the journal; from here until
// finish_frame an end of the run restores them. A journal that cannot be
// written ends the run with a diagnostic (exit status 127) before the
// frame writes anything. `minutes` is the frame's XTIME, `settings` the
// run's, which the record of frames held keeps.
void begin_frame(const std::vector<JournalFile>& files, const std::string& frame, float minutes,
                 const RunSettings& settings);

// The frame has finished: adds it to the record of frames held, syncs the
// data of every recorded file, then the working directory and any other
// directory that holds one of them (a failure ends the run with a
// diagnostic naming the file or directory, exit status 127, and the files
// are restored), then removes the journal (a failure ends the run with a
// diagnostic, exit status 127, and the next run restores the frame).
void finish_frame();

}  // namespace tevanor
