// Sequential output files of the program, opened by name in the working
// directory.
//
// Kinds:
//   RewrittenText, Descriptor  the whole content is replaced by what the
//                              run writes between an open and the close:
//                              the first write opens a new file beside it
//                              (replacement_name), and the close renames
//                              that over the file, so the file holds either
//                              its old or its new content, never a part;
//                              until the close it keeps its old content;
//                              a symbolic link stays a link, and its
//                              target is replaced (rewrite_target); the
//                              new file is made fresh (create_fresh_file),
//                              and the last close of the old content is
//                              made behind the caller (replaced_closes.hpp)
//   AppendedText, AppendedRecords  writes follow the existing content
// A file is created empty when it does not exist; a file of that name that
// is not a regular file (a named pipe, a device, a socket, a directory, or
// a link to one) is refused, never opened in a way that could block or hand
// the frame's writes to something else. Small writes are buffered
// and flushed in large blocks, large ones (a record) go to the file at once;
// appended bytes are handed to the disk early (start_write_back), so that
// the sync at the end of a frame mostly waits for writes already under way;
// every open, write, rename and close is checked, and a failure ends the run
// with a diagnostic naming the file and the system's reason (exit status
// 127); a replacement begun is then removed. Files may be written by two
// threads at once (each file by one): before each open, write and close a
// stop that a helper thread has met is made (make_deferred_stop), so that
// the run ends with its first failure.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tevanor {

enum class FileKind { RewrittenText, AppendedText, Descriptor, AppendedRecords };

// The permissions of a file the program creates (before the umask).
inline constexpr unsigned kCreatedFileMode = 0644;

// True for the kinds whose writes follow the existing content.
bool appends(FileKind kind);

// What a file of the mode is, for messages: "a directory", "a named pipe
// (FIFO)", "a character device", "a block device", "a socket", "a
// regular file".
std::string file_kind_text(mode_t mode);

// The diagnostic of an output file `name` that is not a regular file but
// `kind` (a file_kind_text):
//   tevanor: output file "sigma_lev.dat" is a named pipe (FIFO), not a
//   regular file; put the forecast's file back, or run the forecast again
//   in a fresh directory
std::string not_regular_output_file_text(std::string_view name, std::string_view kind);

// Whether `path` names something other than a regular file, its mode then
// in `mode`: a named pipe, a device, a socket or a directory, or a
// symbolic link to one. Nothing of that name, a regular file, a link to
// one and a link whose target cannot be reached are not. Examined without
// opening it.
bool names_other_than_regular_file(const std::string& path, mode_t& mode);

// The name of the new file a rewritten kind is written to before it
// replaces the file `name`.
std::string replacement_name(std::string_view name);

// The directory that holds `path` ("." for a bare name), where its
// replacement is made.
std::string containing_directory(const std::string& path);

// Creates the file `path` anew for writing, with the permissions `mode`
// (before the umask), and gives its descriptor in `fd`. Whatever was left
// under that name (a file, a symbolic link, a named pipe) is removed first,
// a link itself and never what it names, and the file is then created
// exclusively and not through a link: what is opened is always a new
// regular file of this run, never a pipe that would block or a file
// elsewhere that a link names. 0, or the errno of the failure (EISDIR for a
// directory of that name, which is left as it is).
int create_fresh_file(const std::string& path, unsigned mode, int& fd);

// The file a rewrite of `name` replaces: `name` itself, or, when `name` is
// a symbolic link, the link's final target, so that the link stays a link
// and its target receives the new content (the replacement is written
// beside the target, in its directory). 0, or the errno of the failure.
int rewrite_target(const std::string& name, std::string& target);

// The absolute path of `path`, every link resolved. 0, or the errno of the
// failure.
int resolved_path(const std::string& path, std::string& resolved);

// Writes all of `bytes` to the open file `fd`, again after a partial write
// or an interruption; 0, or the errno of the failure.
int write_all(int fd, std::string_view bytes);

class OutputFile {
 public:
  OutputFile(std::string name, FileKind kind);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;

  const std::string& name() const { return name_; }
  FileKind kind() const { return kind_; }
  bool is_open() const { return fd_ >= 0; }

  // Opens (creating when missing); a no-op when already open. A file of
  // the name that is not a regular file ends the run with
  // not_regular_output_file_text, without blocking on it.
  void open();
  // Appends bytes; the first write after an open of a rewritten kind
  // begins the replacement.
  void write(std::string_view bytes);
  // Writes the text and a line end.
  void write_line(std::string_view line);
  // Flushes and closes; a rewritten kind that was written then replaces
  // the file. A no-op when not open.
  void close();

 private:
  void begin_replacement();
  void flush();
  void write_through(std::string_view bytes);
  void start_write_back(std::uint64_t least);
  [[noreturn]] void fail(std::string_view what) const;

  std::string name_;
  std::string target_;  // what a rewrite replaces (rewrite_target)
  FileKind kind_;
  int fd_ = -1;            // the named file
  int replacing_fd_ = -1;  // the replacement being written (rewritten kinds)
  bool replaced_ = false;  // the writes of this open have begun (or append)
  // Appended kinds: the offset up to which the system has been told to
  // write the file to the disk, and the end of what this open has written
  // (both -1 for a rewritten kind; the end -1 too once the file system has
  // refused an early write-back).
  std::int64_t written_back_ = -1;
  std::int64_t written_end_ = -1;
  std::string buffer_;
};

}  // namespace tevanor
