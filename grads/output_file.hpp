// Sequential output files of the program, opened by name in the working
// directory.
//
// Kinds:
//   RewrittenText, Descriptor  the whole content is replaced by the run's
//                              first write; until then the file keeps it
//   AppendedText, AppendedRecords  writes follow the existing content
// A file is created empty when it does not exist. Small writes are buffered
// and flushed in large blocks, large ones (a record) go to the file at once;
// every open, write and close is checked, and a
// failure ends the run with a diagnostic naming the file and the system's
// reason (exit status 127).
#pragma once

#include <string>
#include <string_view>

namespace tevanor {

enum class FileKind { RewrittenText, AppendedText, Descriptor, AppendedRecords };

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

  // Opens (creating when missing); a no-op when already open.
  void open();
  // Appends bytes; the first write after an open of a rewritten kind
  // replaces the content.
  void write(std::string_view bytes);
  // Writes the text and a line end.
  void write_line(std::string_view line);
  // Flushes and closes; a no-op when not open.
  void close();

 private:
  void flush();
  void write_through(std::string_view bytes);
  [[noreturn]] void fail(std::string_view what) const;

  std::string name_;
  FileKind kind_;
  int fd_ = -1;
  bool replaced_ = false;
  std::string buffer_;
};

}  // namespace tevanor
