// Output files: appended kinds grow, rewritten kinds are replaced whole at
// their close, a failed write leaves the old content, and a name given to
// something other than a regular file is refused without blocking.
#include "output_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "run_program.hpp"

using namespace tevanor;

namespace {

TEST(OutputFile, RewrittenKindsAreReplacedWholeAtTheirClose) {
  for (const FileKind kind : {FileKind::Descriptor, FileKind::RewrittenText}) {
    test::TempDir dir;
    const auto path = dir / "a.ctl";
    test::write_file(path, std::string(5000, 'x'));
    ::chmod(path.c_str(), 0640);
    OutputFile file(path.string(), kind);
    file.open();
    file.write_line("first line");
    file.write("second");
    // Until the close the file keeps its content; the new one is beside it.
    EXPECT_EQ(test::read_file(path), std::string(5000, 'x'));
    EXPECT_EQ(test::directory_entries(dir.path()),
              (std::vector<std::string>{"a.ctl", "a.ctl.new"}));
    file.close();
    EXPECT_EQ(test::read_file(path), "first line\nsecond");
    EXPECT_EQ(test::directory_entries(dir.path()), std::vector<std::string>{"a.ctl"});
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
  }
}

TEST(OutputFile, RewrittenKindNotWrittenKeepsItsContent) {
  test::TempDir dir;
  const auto path = dir / "a.msg";
  test::write_file(path, "old\n");
  OutputFile file(path.string(), FileKind::RewrittenText);
  file.open();
  file.close();
  EXPECT_EQ(test::read_file(path), "old\n");
  EXPECT_EQ(test::directory_entries(dir.path()), std::vector<std::string>{"a.msg"});
}

TEST(OutputFile, AppendedKindsFollowTheContent) {
  for (const FileKind kind : {FileKind::AppendedText, FileKind::AppendedRecords}) {
    test::TempDir dir;
    const auto path = dir / "a.dat";
    test::write_file(path, "old ");
    OutputFile file(path.string(), kind);
    for (const char* frame : {"one ", "two"}) {
      file.open();
      file.write(frame);
      file.close();
    }
    EXPECT_EQ(test::read_file(path), "old one two");
    EXPECT_EQ(test::directory_entries(dir.path()), std::vector<std::string>{"a.dat"});
  }
}

// A write the file system refuses (here: beyond the process's file size
// limit) ends the run naming the file; a replaced file keeps its old
// content and its unfinished replacement is removed.
TEST(OutputFile, FailedWriteEndsTheRunAndKeepsTheOldContent) {
  constexpr rlim_t kLimit = 1000;
  for (const FileKind kind : {FileKind::Descriptor, FileKind::AppendedRecords}) {
    test::TempDir dir;
    const auto path = dir / "a.ctl";
    test::write_file(path, "old\n");
    const auto result = test::run_in_child([&] {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{kLimit, kLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      OutputFile file(path.string(), kind);
      file.open();
      file.write(std::string(2 * kLimit, 'n'));
      file.close();
    });
    EXPECT_EQ(result.exit_status, 127) << test::describe(result);
    EXPECT_EQ(result.err, "tevanor: cannot write file \"" + path.string() + "\": File too large\n");
    if (kind == FileKind::Descriptor) {
      EXPECT_EQ(test::read_file(path), "old\n");
    } else {
      EXPECT_EQ(test::read_file(path), "old\n" + std::string(kLimit - 4, 'n'));
    }
    EXPECT_EQ(test::directory_entries(dir.path()), std::vector<std::string>{"a.ctl"});
  }
}

// A pipe (with no reader: a plain open would wait for one), a link to a
// pipe, a directory or a device under the name ends the run naming the
// file, whatever the kind, and is left as it is. Nothing is written: a
// rewritten kind linked to a device would have its replacement renamed
// over the device.
TEST(OutputFile, NameOfSomethingOtherThanARegularFileIsRefusedWithoutBlocking) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<void(const fs::path& path, const fs::path& pipe)> make;
    const char* kind;
  } cases[] = {
      {"a named pipe",
       [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "a named pipe (FIFO)"},
      {"a link to a named pipe",
       [](const fs::path& path, const fs::path& pipe) {
         ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
         fs::create_symlink(pipe, path);
       },
       "a named pipe (FIFO)"},
      {"a directory", [](const fs::path& path, const fs::path&) { fs::create_directory(path); },
       "a directory"},
      {"a link to a device",
       [](const fs::path& path, const fs::path&) { fs::create_symlink("/dev/null", path); },
       "a character device"},
  };
  for (const auto& c : cases) {
    for (const FileKind kind : {FileKind::AppendedRecords, FileKind::Descriptor}) {
      SCOPED_TRACE(std::string(c.what) + (appends(kind) ? ", appended" : ", rewritten"));
      test::TempDir dir;
      const fs::path path = dir / "a.dat";
      c.make(path, dir / "pipe");
      const fs::file_type before = fs::symlink_status(path).type();
      const auto result = test::run_in_child([&] {
        OutputFile file(path.string(), kind);
        file.open();
      });
      EXPECT_EQ(result.exit_status, 127) << test::describe(result);
      EXPECT_EQ(result.err, "tevanor: output file \"" + path.string() + "\" is " + c.kind +
                                ", not a regular file; put the forecast's file back, or run the "
                                "forecast again in a fresh directory\n");
      EXPECT_EQ(fs::symlink_status(path).type(), before);
    }
  }
}

}  // namespace
