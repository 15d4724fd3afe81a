// Output files: appended kinds grow, rewritten kinds are replaced whole at
// their close, and a failed write leaves the old content.
#include "output_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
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

}  // namespace
