#include "frame_journal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <utility>

#include "held_frames.hpp"
#include "history_reader.hpp"
#include "message_streams.hpp"
#include "replaced_closes.hpp"
#include "run_lock.hpp"
#include "small_file.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kFirstLine = "tevanor frame journal";
constexpr std::string_view kContentEntry = "content";
constexpr std::string_view kAbsentEntry = "absent";
constexpr std::string_view kLinkEntry = "link";

// The most bytes of a journal: the record of frames held at its longest,
// and the other files a frame replaces (descriptors and column
// descriptions of a few kilobytes each, "storm_center" of at most 4096
// bytes) with a wide margin.
constexpr std::size_t kJournalLimit = kHeldFramesLimit + 1024 * 1024;

// The frame in progress: what its journal holds, the files it appends to
// and its minutes.
struct FrameInProgress {
  FrameRecord record;
  std::vector<std::string> appended;
  float minutes = 0.0f;
  RunSettings settings;  // kept in the record of frames held
};

// Set by begin_frame, cleared by finish_frame, and restored by
// restore_unfinished_frame_at_exit when the run ends between them.
// Constant-initialised, so it outlives the exit handler.
std::optional<FrameInProgress> g_unfinished;

std::string journal_path() { return std::string(kFrameJournalFile); }

std::string system_reason(int err) { return std::strerror(err); }

// --- Small POSIX helpers: each returns 0 or the errno of the failure. ---

// Gives the new file `path`, open as `fd`, the permissions `mode` and
// `bytes`, synced when `sync` is set, and closes it; a file left after a
// failure is removed.
int fill_new_file(int fd, const std::string& path, std::string_view bytes, mode_t mode,
                  bool sync) {
  int err = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (err == 0) err = write_all(fd, bytes);
  if (err == 0 && sync && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(path.c_str());
  return err;
}

// Writes `bytes` to the file `path`, created when missing or cut to nothing;
// never waiting on a named pipe given the name.
int write_new_file(const std::string& path, std::string_view bytes, mode_t mode, bool sync) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(path.c_str(), kFlags, kCreatedFileMode);
  if (fd < 0) return errno;
  return fill_new_file(fd, path, bytes, mode, sync);
}

// Writes `bytes` to the file `path` made fresh (create_fresh_file): the
// journal, and the replacements a restore renames over the files.
int write_fresh_file(const std::string& path, std::string_view bytes, mode_t mode, bool sync) {
  int fd = -1;
  if (const int err = create_fresh_file(path, kCreatedFileMode, fd); err != 0) return err;
  return fill_new_file(fd, path, bytes, mode, sync);
}

// Waits until the entries of the directory `path` are on the disk (a
// journal just made is then found, a replacement renamed stays renamed).
int sync_directory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

// Removes a file; a file that is not there is no failure.
int remove_file(const std::string& path, bool& removed) {
  if (::unlink(path.c_str()) == 0) {
    removed = true;
    return 0;
  }
  return errno == ENOENT ? 0 : errno;
}

// Whether `name` is a symbolic link.
bool is_link(const std::string& name) {
  struct stat status {};
  return ::lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// --- Recording ---

// The content of a rewritten file, read without blocking (read_small_file,
// no bound but the file's): 0, ENOENT for nothing of that name or a link
// to nothing, or the errno of the failure. A file that is not a regular
// file ends the run.
int read_rewritten_file(const std::string& name, std::string& content) {
  SmallFileRead read = read_small_file(name, std::numeric_limits<std::size_t>::max());
  switch (read.fault) {
    case SmallFileFault::None: content = std::move(read.content); return 0;
    case SmallFileFault::Missing:
    case SmallFileFault::DanglingLink:
    case SmallFileFault::CannotRead: return read.error;
    case SmallFileFault::NotRegular: fail_run(not_regular_output_file_text(name, read.kind));
    case SmallFileFault::TooLarge: break;  // beyond any length: not reached
  }
  return EFBIG;
}

RecordedFile record_file(const JournalFile& file) {
  RecordedFile recorded;
  recorded.name = file.name;
  if (file.created_by_run) return recorded;  // absent before the run
  int err = 0;
  if (appends(file.kind)) {
    struct stat status {};
    if (::stat(file.name.c_str(), &status) != 0) {
      err = errno;
    } else if (!S_ISREG(status.st_mode)) {
      fail_run(not_regular_output_file_text(file.name, file_kind_text(status.st_mode)));
    } else {
      recorded.state = RecordedFile::State::Length;
      recorded.length = static_cast<std::uint64_t>(status.st_size);
    }
  } else {
    err = read_rewritten_file(file.name, recorded.content);
    if (err == 0) recorded.state = RecordedFile::State::Content;
  }
  if (err == ENOENT) {
    // A link whose target is missing is not a missing file: its restore
    // must not remove it.
    recorded.state = is_link(file.name) ? RecordedFile::State::Link : RecordedFile::State::Absent;
  } else if (err != 0) {
    fail_run("tevanor: cannot record file " + quoted(file.name) +
             " in the journal: " + system_reason(err));
  }
  return recorded;
}

// --- Parsing ---

// One entry after the stamp; Complete with `done` set at the last line.
JournalRead parse_entry(std::string_view& text, FrameRecord& record, bool& done) {
  std::string_view line;
  if (!take_line(text, line)) return JournalRead::Incomplete;
  if (line == kLastLine) {
    done = true;
    return text.empty() ? JournalRead::Complete : JournalRead::Damaged;
  }
  RecordedFile file;
  std::string_view keyword, name;
  if (line.starts_with(std::string(kAbsentEntry) + " ")) {
    file.state = RecordedFile::State::Absent;
    name = line.substr(kAbsentEntry.size() + 1);
  } else if (line.starts_with(std::string(kLinkEntry) + " ")) {
    file.state = RecordedFile::State::Link;
    name = line.substr(kLinkEntry.size() + 1);
  } else {
    std::uint64_t count = 0;
    if (!split_entry(line, keyword, count, name)) return JournalRead::Damaged;
    if (keyword == kLengthEntry) {
      file.state = RecordedFile::State::Length;
      file.length = count;
    } else if (keyword == kContentEntry) {
      file.state = RecordedFile::State::Content;
      const JournalRead read = take_counted(text, count, file.content);
      if (read != JournalRead::Complete) return read;
    } else {
      return JournalRead::Damaged;
    }
  }
  if (!plain_name(name)) return JournalRead::Damaged;
  file.name = std::string(name);
  record.files.push_back(std::move(file));
  return JournalRead::Complete;
}

// --- Restoring ---
//
// A restore examines every file it will touch before it changes any, so
// that a file it cannot put back (a named pipe, a directory, a file cut
// shorter than its record) stops it with every file as it found it. The
// files are read without blocking, and no further than the record.

std::string not_regular(const std::string& name, mode_t mode) {
  return "file " + quoted(name) + " is " + file_kind_text(mode) + ", not a regular file";
}

// Why the directory that holds `path` does not let the restore create or
// remove a file in it; empty when it does.
std::string directory_fault(const std::string& path) {
  const std::string directory = containing_directory(path);
  if (::access(directory.c_str(), W_OK | X_OK) == 0) return {};
  const int err = errno;
  return "cannot restore file " + quoted(path) + ": the directory " + quoted(directory) +
         " does not allow it (" + system_reason(err) + ")";
}

// Why an appended file cannot be cut back to its recorded length; empty
// when it can. `size` is its length, none when it is missing.
std::string length_fault(const RecordedFile& file, std::optional<std::uint64_t>& size) {
  size.reset();
  struct stat status {};
  if (::stat(file.name.c_str(), &status) != 0) {
    const int err = errno;
    if (err != ENOENT)
      return "cannot examine file " + quoted(file.name) + ": " + system_reason(err);
    if (file.length != 0)
      return "file " + quoted(file.name) + " is missing; it held " + std::to_string(file.length) +
             " bytes before the frame";
    return directory_fault(file.name);
  }
  if (!S_ISREG(status.st_mode)) return not_regular(file.name, status.st_mode);
  size = static_cast<std::uint64_t>(status.st_size);
  if (*size < file.length)
    return "file " + quoted(file.name) + " holds " + std::to_string(*size) +
           " bytes, fewer than the " + std::to_string(file.length) + " it held before the frame";
  if (*size > file.length && ::access(file.name.c_str(), W_OK) != 0) {
    const int err = errno;
    return "cannot cut file " + quoted(file.name) + " back: " + system_reason(err);
  }
  return {};
}

// Whether the file holds other bytes than its record (or none at all),
// in `differs`; empty, or why it cannot be read.
std::string compare_content(const RecordedFile& file, bool& differs) {
  const SmallFileRead read = read_small_file(file.name, file.content.size());
  switch (read.fault) {
    case SmallFileFault::None:
      differs = read.content != file.content;
      return {};
    case SmallFileFault::Missing:
    case SmallFileFault::DanglingLink:
    case SmallFileFault::TooLarge:
      differs = true;
      return {};
    case SmallFileFault::NotRegular:
      return "file " + quoted(file.name) + " " + small_file_fault_text(read, 0);
    case SmallFileFault::CannotRead: break;
  }
  return "cannot read file " + quoted(file.name) + ": " + system_reason(read.error);
}

// Why a replaced file cannot get its content back, or an absent one be
// removed; empty when it can. `target` is what the restore writes, and
// `differs` whether a replaced file holds other bytes than its record.
std::string content_fault(const RecordedFile& file, std::string& target, bool& differs) {
  if (file.state == RecordedFile::State::Link) return {};
  if (const int err = rewrite_target(file.name, target); err != 0)
    return "cannot restore file " + quoted(file.name) + ": " + system_reason(err);
  const std::string replacement = replacement_name(target);
  struct stat status {};
  if (::lstat(replacement.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode))
      return "cannot remove file " + quoted(replacement) + ": " + system_reason(EISDIR);
    if (std::string fault = directory_fault(replacement); !fault.empty()) return fault;
  }
  if (::lstat(file.name.c_str(), &status) != 0) {
    const int err = errno;
    if (err != ENOENT)
      return "cannot examine file " + quoted(file.name) + ": " + system_reason(err);
    if (file.state == RecordedFile::State::Absent) return {};
    differs = true;
    return directory_fault(target);
  }
  // A link that has taken the place of an absent file is left to it.
  if (S_ISLNK(status.st_mode) && file.state == RecordedFile::State::Absent) return {};
  if (file.state == RecordedFile::State::Absent)
    return S_ISREG(status.st_mode) ? directory_fault(file.name)
                                   : not_regular(file.name, status.st_mode);
  if (std::string fault = compare_content(file, differs); !fault.empty()) return fault;
  return differs ? directory_fault(target) : std::string();
}

std::string restore_fault(const RecordedFile& file) {
  std::optional<std::uint64_t> size;
  std::string target;
  bool differs = false;
  return file.state == RecordedFile::State::Length ? length_fault(file, size)
                                                   : content_fault(file, target, differs);
}

// Cuts an appended file back to its recorded length.
std::string restore_length(const RecordedFile& file, bool& changed) {
  std::optional<std::uint64_t> size;
  if (std::string fault = length_fault(file, size); !fault.empty()) return fault;
  if (size == file.length) return {};
  if (!size) {
    const int created = write_new_file(file.name, {}, kCreatedFileMode, false);
    if (created != 0)
      return "cannot create file " + quoted(file.name) + ": " + system_reason(created);
  } else if (::truncate(file.name.c_str(), static_cast<off_t>(file.length)) != 0) {
    const int err = errno;
    return "cannot cut file " + quoted(file.name) + " back: " + system_reason(err);
  }
  changed = true;
  return {};
}

// Gives a replaced file its recorded content back, or removes a file that
// was absent; removes a replacement left behind. A link is never removed.
std::string restore_content(const RecordedFile& file, bool& changed) {
  std::string target;
  bool differs = false;
  if (std::string fault = content_fault(file, target, differs); !fault.empty()) return fault;
  // A link whose target was missing: the frame wrote nothing through it.
  if (file.state == RecordedFile::State::Link) return {};
  // A symbolic link stays one: its target gets the content back.
  const std::string replacement = replacement_name(target);
  int err = remove_file(replacement, changed);
  if (err != 0) return "cannot remove file " + quoted(replacement) + ": " + system_reason(err);
  if (file.state == RecordedFile::State::Absent) {
    if (is_link(file.name)) return {};  // put there since by the user: not the frame's
    err = remove_file(file.name, changed);
    if (err != 0) return "cannot remove file " + quoted(file.name) + ": " + system_reason(err);
    return {};
  }
  if (!differs) return {};
  struct stat status {};
  const mode_t mode =
      ::stat(file.name.c_str(), &status) == 0 ? status.st_mode & ALLPERMS : kCreatedFileMode;
  err = write_fresh_file(replacement, file.content, mode, false);
  if (err == 0 && ::rename(replacement.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(replacement.c_str());
  }
  if (err != 0) return "cannot restore file " + quoted(file.name) + ": " + system_reason(err);
  changed = true;
  return {};
}

std::string remove_journal() {
  bool removed = false;
  const int err = remove_file(journal_path(), removed);
  if (err != 0)
    return "cannot remove file " + quoted(kFrameJournalFile) + ": " + system_reason(err);
  return {};
}

// --- Syncing a finished frame ---

// Opens a file to sync it: for reading, or for writing when it may not be
// read (neither changes it); never waiting on a named pipe given the name.
int open_to_sync(const std::string& path) {
  constexpr int kWithoutWaiting = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(path.c_str(), O_RDONLY | kWithoutWaiting);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(path.c_str(), O_WRONLY | kWithoutWaiting);
}

// Waits until the data of the file `name` is on the disk; 0 or the errno of
// the failure. A file that is not there, or not a regular file, has none.
int sync_file_data(const std::string& name) {
  const int fd = open_to_sync(name);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  struct stat status {};
  int err = ::fstat(fd, &status) == 0 ? 0 : errno;
  if (err == 0 && S_ISREG(status.st_mode) && ::fdatasync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

// The most files synced one after another on the run's own thread (the
// records of a frame without products and "storm_center").
constexpr std::ptrdiff_t kFilesSyncedInTurn = 8;

// The data of each file, side by side or in turn: 0 or the errno of each.
std::vector<int> sync_each_file(const std::vector<RecordedFile>& files, bool side_by_side) {
  std::vector<int> errors(files.size(), 0);
  const auto count = static_cast<std::ptrdiff_t>(files.size());
#pragma omp parallel for schedule(dynamic, 1) if (side_by_side && count > kFilesSyncedInTurn)
  for (std::ptrdiff_t n = 0; n < count; ++n) {
    const auto at = static_cast<std::size_t>(n);
    errors[at] = sync_file_data(files[at].name);
  }
  return errors;
}

// Puts the files of `record` back, then on the disk, and only then removes
// the journal: a power loss before its removal finds the journal again.
RestoreResult restore_and_remove_journal(const FrameRecord& record) {
  RestoreResult result = restore_files(record);
  if (result.failure.empty()) result.failure = sync_recorded_files(record, false);
  if (result.failure.empty()) result.failure = remove_journal();
  return result;
}

// Puts the unfinished frame's files back, and says so.
void restore_frame_files() {
  const FrameRecord record = std::move(g_unfinished->record);
  g_unfinished.reset();
  const RestoreResult result = restore_and_remove_journal(record);
  std::ostream& err = error_stream();
  if (!result.failure.empty()) {
    err << "tevanor: the frame " << time_stamp_text(record.frame) << " did not finish and "
        << result.failure << "; the next run restores its files from " << quoted(kFrameJournalFile)
        << '\n';
  } else if (result.changed) {
    err << "tevanor: the frame " << time_stamp_text(record.frame)
        << " did not finish; its output files are restored to their state before it\n";
  }
  err.flush();
}

// The exit handler: a run that ends while a frame is unfinished. An exit
// the run did not make (a library's, after its own line) ends the run as
// its failures do: the helper threads come to rest, the files are
// restored, and the exit status is that of a failure with a diagnostic.
void restore_unfinished_frame_at_exit() {
  if (!g_unfinished) return;
  const bool library_exit = !run_is_ending();
  if (library_exit) let_helpers_rest();
  restore_frame_files();
  if (!library_exit) return;
  output_stream().flush();
  std::fflush(nullptr);
  std::_Exit(kStopDiagnostic);
}

}  // namespace

FrameRecord record_files(const std::vector<JournalFile>& files, const std::string& frame) {
  FrameRecord record;
  record.frame = frame;
  for (const JournalFile& file : files) record.files.push_back(record_file(file));
  return record;
}

std::string journal_text(const FrameRecord& record) {
  std::string text(kFirstLine);
  text += '\n';
  text += std::string(kFrameEntry) + ' ' + std::to_string(record.frame.size()) + '\n';
  text += record.frame + '\n';
  for (const RecordedFile& file : record.files) {
    switch (file.state) {
      case RecordedFile::State::Length:
        text += std::string(kLengthEntry) + ' ' + std::to_string(file.length) + ' ' + file.name;
        text += '\n';
        break;
      case RecordedFile::State::Content:
        text += std::string(kContentEntry) + ' ' + std::to_string(file.content.size()) + ' ' +
                file.name + '\n';
        text += file.content + '\n';
        break;
      case RecordedFile::State::Absent:
        text += std::string(kAbsentEntry) + ' ' + file.name + '\n';
        break;
      case RecordedFile::State::Link:
        text += std::string(kLinkEntry) + ' ' + file.name + '\n';
        break;
    }
  }
  text += kLastLine;
  text += '\n';
  return text;
}

JournalRead parse_journal(std::string_view text, FrameRecord& record) {
  record = FrameRecord{};
  std::string_view line;
  if (!take_line(text, line)) return JournalRead::Incomplete;
  if (line != kFirstLine) return JournalRead::Damaged;
  if (!take_line(text, line)) return JournalRead::Incomplete;
  std::string_view keyword, rest;
  std::uint64_t count = 0;
  if (!split_entry(line, keyword, count, rest) || keyword != kFrameEntry || !rest.empty())
    return JournalRead::Damaged;
  const JournalRead stamp = take_counted(text, count, record.frame);
  if (stamp != JournalRead::Complete) return stamp;
  for (bool done = false; !done;) {
    const JournalRead entry = parse_entry(text, record, done);
    if (entry != JournalRead::Complete) return entry;
  }
  return JournalRead::Complete;
}

RestoreResult restore_files(const FrameRecord& record) {
  RestoreResult result;
  for (const RecordedFile& file : record.files) {
    result.failure = restore_fault(file);
    if (!result.failure.empty()) return result;
  }
  for (const RecordedFile& file : record.files) {
    if (file.state != RecordedFile::State::Length) continue;
    result.failure = restore_length(file, result.changed);
    if (!result.failure.empty()) return result;
  }
  for (const RecordedFile& file : record.files) {
    if (file.state == RecordedFile::State::Length) continue;
    result.failure = restore_content(file, result.changed);
    if (!result.failure.empty()) return result;
  }
  return result;
}

void recover_unfinished_frame() {
  const std::string journal = quoted(kFrameJournalFile);
  const SmallFileRead read = read_small_file(journal_path(), kJournalLimit);
  const std::string check = "; check the output files, then remove it";
  switch (read.fault) {
    case SmallFileFault::None: break;
    case SmallFileFault::Missing:
    case SmallFileFault::DanglingLink: return;
    case SmallFileFault::NotRegular:
      fail_run("tevanor: file " + journal + " is " + read.kind + ", not a frame journal" + check);
    case SmallFileFault::TooLarge:
      fail_run("tevanor: file " + journal + " holds more than " + std::to_string(kJournalLimit) +
               " bytes, more than a frame journal holds" + check);
    case SmallFileFault::CannotRead:
      fail_run("tevanor: cannot read file " + journal + ": " + system_reason(read.error));
  }
  FrameRecord record;
  switch (parse_journal(read.content, record)) {
    case JournalRead::Incomplete: {
      const std::string failure = remove_journal();
      if (!failure.empty()) fail_run("tevanor: " + failure);
      error_stream() << "tevanor: removed the incomplete journal " << journal
                     << " of a run that stopped before its frame wrote anything\n";
      return;
    }
    case JournalRead::Damaged:
      fail_run("tevanor: file " + journal + " is not a frame journal" + check);
    case JournalRead::Complete:
      break;
  }
  // A run that is still working must not have its journal taken for a
  // killed run's.
  keep_run_lock();
  const RestoreResult result = restore_and_remove_journal(record);
  if (!result.failure.empty())
    fail_run("tevanor: the frame " + time_stamp_text(record.frame) +
             " of an earlier run did not finish and " + result.failure + "; the journal " +
             journal + " is kept");
  error_stream() << "tevanor: the frame " << time_stamp_text(record.frame)
                 << " of an earlier run did not finish; its output files are restored from "
                 << journal << " to their state before it\n";
}

std::string sync_recorded_files(const FrameRecord& record, bool side_by_side) {
  std::string working;
  int err = resolved_path(".", working);
  if (err != 0) return "cannot sync the working directory: " + system_reason(err);
  // Side by side, the file system commits the files to the disk together
  // instead of once for each file. The first failure in the files' order
  // is the one named.
  const std::vector<RecordedFile>& files = record.files;
  const std::vector<int> errors = sync_each_file(files, side_by_side);
  std::vector<std::string> directories{working};
  for (std::size_t n = 0; n < files.size(); ++n) {
    const RecordedFile& file = files[n];
    err = errors[n];
    std::string resolved;
    if (err == 0) err = resolved_path(file.name, resolved);
    if (err == ENOENT) continue;  // not there: nothing of it to lose
    if (err != 0) return "cannot sync file " + quoted(file.name) + ": " + system_reason(err);
    const std::string directory = containing_directory(resolved);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end())
      directories.push_back(directory);
  }
  for (const std::string& directory : directories) {
    err = sync_directory(directory);
    if (err != 0) return "cannot sync directory " + quoted(directory) + ": " + system_reason(err);
  }
  return {};
}

void begin_frame(const std::vector<JournalFile>& files, const std::string& frame, float minutes,
                 const RunSettings& settings) {
  static const bool registered = std::atexit(restore_unfinished_frame_at_exit) == 0;
  if (!registered) fail_run("tevanor: cannot register the restoring of an unfinished frame");
  keep_run_lock();
  std::vector<JournalFile> journaled = files;
  journaled.push_back({std::string(kHeldFramesFile), FileKind::RewrittenText});
  FrameInProgress frame_in_progress{record_files(journaled, frame), {}, minutes, settings};
  for (const JournalFile& file : files)
    if (appends(file.kind)) frame_in_progress.appended.push_back(file.name);
  int err = write_fresh_file(journal_path(), journal_text(frame_in_progress.record),
                             kCreatedFileMode, true);
  if (err == 0) err = sync_directory(".");
  if (err != 0) {
    ::unlink(journal_path().c_str());
    fail_run("tevanor: cannot write file " + quoted(kFrameJournalFile) + ": " + system_reason(err));
  }
  g_unfinished = std::move(frame_in_progress);
}

// The frame's files are all written: the frame joins the record of frames
// held, and everything goes to the disk before the journal goes.
void finish_frame() {
  if (g_unfinished) {
    record_held_frame(g_unfinished->record.frame, g_unfinished->minutes, g_unfinished->appended,
                      g_unfinished->settings);
    // The old contents of the files the frame replaced are closed first: a
    // close that failed fails the frame.
    finish_replaced_closes();
    const std::string failure = sync_recorded_files(g_unfinished->record, true);
    if (!failure.empty()) fail_run("tevanor: " + failure);
  }
  const std::string failure = remove_journal();
  if (!failure.empty()) fail_run("tevanor: " + failure);
  g_unfinished.reset();
}

}  // namespace tevanor
