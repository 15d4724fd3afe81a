// The frame journal: its text, what it records, how it restores, and what
// a run does with a journal it finds or a frame that ends the run.
#include "frame_journal.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "forecast_settings.hpp"
#include "held_frames.hpp"
#include "run_program.hpp"
#include "stop.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

using State = RecordedFile::State;

// The frame's stamp throughout these tests; its 19 characters are the count the journal text
// writes after "frame".
const std::string kStamp = "2024-09-10_03:00:00";

// One file in each of the states Length, Content (with text and empty) and Absent; the fields a
// state does not use are left 0 or empty.
FrameRecord sample_record() {
  return {kStamp,
          {{"sigma_lev.dat", State::Length, 4096, ""},
           {"swath_std.ctl", State::Content, 0, "DSET ^swath_std.dat\nend\n"},
           {"basic_std.msg", State::Content, 0, ""},
           {"storm_center", State::Absent, 0, ""}}};
}

// The journal of sample_record: "frame 19" counts the stamp's 19 characters, and "content 24"
// counts the 24 bytes of the descriptor text that follow. Each content block is closed by one
// extra newline, so the empty content of basic_std.msg shows as a bare line, and the journal ends
// with "end".
const std::string kSampleText =
    "tevanor frame journal\n"
    "frame 19\n"
    "2024-09-10_03:00:00\n"
    "length 4096 sigma_lev.dat\n"
    "content 24 swath_std.ctl\n"
    "DSET ^swath_std.dat\nend\n\n"
    "content 0 basic_std.msg\n"
    "\n"
    "absent storm_center\n"
    "end\n";

// Files are compared pairwise in order, so two records holding the same files in another order are
// different records.
bool same_record(const FrameRecord& a, const FrameRecord& b) {
  if (a.frame != b.frame || a.files.size() != b.files.size()) return false;
  for (std::size_t n = 0; n < a.files.size(); ++n) {
    const RecordedFile &x = a.files[n], &y = b.files[n];
    if (x.name != y.name || x.state != y.state || x.length != y.length || x.content != y.content)
      return false;
  }
  return true;
}

// The record's text matches kSampleText exactly, and parsing that text back gives an equal record,
// so writing and reading agree.
TEST(FrameJournal, TextOfARecordAndBack) {
  EXPECT_EQ(journal_text(sample_record()), kSampleText);
  FrameRecord read;
  ASSERT_EQ(parse_journal(kSampleText, read), JournalRead::Complete);
  EXPECT_TRUE(same_record(read, sample_record()));
}

// A journal cut anywhere while it was written is incomplete, never damaged.
TEST(FrameJournal, EveryCutShortJournalIsIncomplete) {
  // Every prefix from the empty string up to one byte short counts as incomplete, because a
  // journal is only complete once its closing "end" line is read.
  for (std::size_t n = 0; n < kSampleText.size(); ++n) {
    FrameRecord read;
    EXPECT_EQ(parse_journal(kSampleText.substr(0, n), read), JournalRead::Incomplete) << n;
  }
}

// Each text below is a complete one ending in "end" but breaks a rule; head is the valid header up
// to and including the stamp line.
TEST(FrameJournal, TextsThatAreNoJournalAreDamaged) {
  const std::string head = "tevanor frame journal\nframe 19\n" + kStamp + "\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"another first line", "tevanor journal\nframe 19\n" + kStamp + "\nend\n"},
      {"no frame line", "tevanor frame journal\nlength 1 a\nend\n"},
      {"a stamp longer than its count", "tevanor frame journal\nframe 3\n" + kStamp + "\nend\n"},
      {"an unknown entry", head + "size 4 a\nend\n"},
      {"a length without a number", head + "length x a\nend\n"},
      {"content longer than its count", head + "content 2 a\nabc\nend\n"},
      {"a name with a directory", head + "length 4 ../a\nend\n"},
      {"an absolute name", head + "absent /etc/a\nend\n"},
      {"an empty name", head + "length 4\nend\n"},
      {"text after the last line", head + "end\nlength 4 a\n"},
  };
  // Damaged, unlike Incomplete, is what a run refuses to restore from; see
  // DamagedJournalEndsTheRunAndIsKept.
  for (const auto& c : cases) {
    FrameRecord read;
    EXPECT_EQ(parse_journal(c.text, read), JournalRead::Damaged) << c.what;
  }
}

// A symbolic link whose target is missing is recorded as a link, never as
// absent: the restore of an absent file removes it.
TEST(FrameJournal, RecordsLengthsContentsAbsentFilesAndLinks) {
  // Only a.dat, a.ctl and the dangling link exist; b.txt and c.msg are never created, whatever
  // their kind.
  TempDir dir;
  write_file(dir / "a.dat", std::string(10, 'x'));
  write_file(dir / "a.ctl", "old descriptor\n");
  std::filesystem::create_symlink(dir / "missing", dir / "storm_center");
  // Each file is recorded by its kind and whether it is there: an existing appended file keeps its
  // length (10), an existing descriptor its content, and a missing file of either appended or
  // rewritten kind is Absent. The names stay the full paths they were given.
  const FrameRecord record = record_files({{(dir / "a.dat").string(), FileKind::AppendedRecords},
                                           {(dir / "a.ctl").string(), FileKind::Descriptor},
                                           {(dir / "b.txt").string(), FileKind::AppendedText},
                                           {(dir / "c.msg").string(), FileKind::RewrittenText},
                                           {(dir / "storm_center").string(), FileKind::RewrittenText}},
                                          kStamp);
  EXPECT_TRUE(
      same_record(record, {kStamp,
                           {{(dir / "a.dat").string(), State::Length, 10, ""},
                            {(dir / "a.ctl").string(), State::Content, 0, "old descriptor\n"},
                            {(dir / "b.txt").string(), State::Absent, 0, ""},
                            {(dir / "c.msg").string(), State::Absent, 0, ""},
                            {(dir / "storm_center").string(), State::Link, 0, ""}}}));
  // A Link entry is written as "link <name>" with no count and reads back unchanged.
  const FrameRecord link{kStamp, {{"storm_center", State::Link, 0, ""}}};
  const std::string text = "tevanor frame journal\nframe 19\n" + kStamp + "\nlink storm_center\nend\n";
  EXPECT_EQ(journal_text(link), text);
  FrameRecord read;
  ASSERT_EQ(parse_journal(text, read), JournalRead::Complete);
  EXPECT_TRUE(same_record(read, link));
}

// A named pipe given the name of a file since it was opened is never read
// (a read would wait for a writer): the recording ends the run naming it.
TEST(FrameJournal, RecordingRefusesANamedPipeWithoutReadingIt) {
  // Both the rewritten and the appended kind must refuse the pipe. Each is run in a child because
  // the refusal ends the process with status 127.
  for (const FileKind kind : {FileKind::RewrittenText, FileKind::AppendedText}) {
    SCOPED_TRACE(appends(kind) ? "appended" : "rewritten");
    TempDir dir;
    const std::string pipe = (dir / "c.msg").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto result = run_in_child([&] { record_files({{pipe, kind}}, kStamp); });
    EXPECT_EQ(result.exit_status, 127) << describe(result);
    EXPECT_EQ(result.err, "tevanor: output file \"" + pipe +
                              "\" is a named pipe (FIFO), not a regular file; put the "
                              "forecast's file back, or run the forecast again in a fresh "
                              "directory\n");
  }
}

// Each test gets its own temporary directory; path() gives the full name of a file inside it.
struct RestoreFiles : ::testing::Test {
  TempDir dir;
  std::string path(const char* name) const { return (dir / name).string(); }
};

// Before the restore, a.dat holds a torn frame 2, a.ctl holds frame 2's descriptor with mode 0600,
// and leftover ".new" replacements exist for b.ctl and storm_center.
TEST_F(RestoreFiles, EveryFileBackAsRecorded) {
  write_file(dir / "a.dat", "frame 1 frame 2 (torn");
  write_file(dir / "a.ctl", "descriptor of frame 2\n");
  ::chmod(path("a.ctl").c_str(), 0600);
  write_file(dir / "b.ctl.new", "half a descrip");
  write_file(dir / "b.ctl", "descriptor of frame 1\n");
  write_file(dir / "storm_center", "  20.1  -70.2  180.0\n");
  write_file(dir / "storm_center.new", "  20.3");
  // c.dat is missing but recorded at length 0, so the restore creates it empty; storm_center was
  // absent, so it is removed.
  const FrameRecord record{kStamp,
                           {{path("a.dat"), State::Length, 8, ""},
                            {path("a.ctl"), State::Content, 0, "descriptor of frame 1\n"},
                            {path("b.ctl"), State::Content, 0, "descriptor of frame 1\n"},
                            {path("c.dat"), State::Length, 0, ""},
                            {path("storm_center"), State::Absent, 0, ""}}};
  // a.dat is cut back to its 8 bytes ("frame 1 "), a.ctl gets its old content and keeps mode 0600,
  // and both ".new" files and storm_center are gone.
  const RestoreResult result = restore_files(record);
  EXPECT_EQ(result.failure, "");
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(directory_entries(dir.path()),
            (std::vector<std::string>{"a.ctl", "a.dat", "b.ctl", "c.dat"}));
  EXPECT_EQ(read_file(dir / "a.dat"), "frame 1 ");
  EXPECT_EQ(read_file(dir / "a.ctl"), "descriptor of frame 1\n");
  EXPECT_EQ(std::filesystem::status(dir / "a.ctl").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(read_file(dir / "c.dat"), "");

  // Restoring again changes nothing.
  const RestoreResult again = restore_files(record);
  EXPECT_EQ(again.failure, "");
  // A restore that finds every file already as recorded reports no change, so a second restore of
  // the same record does nothing.
  EXPECT_FALSE(again.changed);
}

// A restore never removes a link: not one recorded as such (its target
// back meanwhile), nor one that has taken the place of an absent file.
TEST_F(RestoreFiles, LinksAreLeftAsTheyAre) {
  write_file(dir / "target", "  20.0  -70.0  0\n");
  std::filesystem::create_symlink(dir / "target", dir / "storm_center");
  std::filesystem::create_symlink(dir / "target", dir / "basic_std.msg");
  // basic_std.msg is recorded Absent, yet the link now at its name stays, and so does the target's
  // text.
  const RestoreResult result =
      restore_files({kStamp,
                     {{path("storm_center"), State::Link, 0, ""},
                      {path("basic_std.msg"), State::Absent, 0, ""}}});
  EXPECT_EQ(result.failure, "");
  EXPECT_FALSE(result.changed);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "storm_center"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "basic_std.msg"));
  EXPECT_EQ(read_file(dir / "target"), "  20.0  -70.0  0\n");
}

TEST_F(RestoreFiles, FileShorterThanItsRecordCannotBeRestored) {
  write_file(dir / "a.dat", "short");
  write_file(dir / "a.ctl", "new\n");
  // a.ctl comes first in the record, but the short a.dat fails the restore. A length can only be
  // cut, never grown back, so 5 bytes cannot become the recorded 8.
  const RestoreResult result = restore_files(
      {kStamp,
       {{path("a.ctl"), State::Content, 0, "old\n"}, {path("a.dat"), State::Length, 8, ""}}});
  EXPECT_EQ(result.failure, "file \"" + path("a.dat") +
                                "\" holds 5 bytes, fewer than the 8 it held before the frame");
  EXPECT_EQ(read_file(dir / "a.dat"), "short");
}

TEST_F(RestoreFiles, MissingFileThatHeldBytesCannotBeRestored) {
  // A Length entry of 8 cannot be met by creating an empty file, unlike the length-0 c.dat in
  // EveryFileBackAsRecorded.
  const RestoreResult result = restore_files({kStamp, {{path("a.dat"), State::Length, 8, ""}}});
  EXPECT_EQ(result.failure,
            "file \"" + path("a.dat") + "\" is missing; it held 8 bytes before the frame");
}

// Every file is examined before any is changed: a file that cannot be put
// back fails the restore with the appended file still uncut and the
// replaced one still as it was. Named pipes are never opened (a test that
// blocks on one ends at its time limit).
TEST_F(RestoreFiles, FileThatCannotBeRestoredFailsItBeforeAnyFileIsChanged) {
  // Each case adds one bad file after a.dat (16 bytes, recorded as 8) and a.ctl (recorded with
  // frame 1's descriptor), so the earlier two would be changed first if the restore did not check
  // every file beforehand.
  const struct {
    const char* what;
    std::function<void(const TempDir&)> make;
    RecordedFile file;  // recorded after the two others
    std::string failure;
  } cases[] = {
      {"a named pipe where a replaced file is",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "c.msg").c_str(), 0600), 0); },
       {"c.msg", State::Content, 0, "old\n"},
       "file \"c.msg\" is a named pipe (FIFO), not a regular file"},
      {"a named pipe where an appended file is",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / "c.dat").c_str(), 0600), 0); },
       {"c.dat", State::Length, 0, ""},
       "file \"c.dat\" is a named pipe (FIFO), not a regular file"},
      {"a directory where an absent file is",
       [](const TempDir& d) { std::filesystem::create_directory(d / "c.msg"); },
       {"c.msg", State::Absent, 0, ""}, "file \"c.msg\" is a directory, not a regular file"},
      {"a directory where a replacement is removed",
       [](const TempDir& d) {
         // c.msg itself is a regular file; only its leftover replacement c.msg.new is a directory,
         // and failing to remove it still stops the restore before any change.
         write_file(d / "c.msg", "new\n");
         std::filesystem::create_directory(d / "c.msg.new");
       },
       {"c.msg", State::Content, 0, "old\n"},
       "cannot remove file \"c.msg.new\": Is a directory"},
      {"a link to a named pipe where a replaced file is",
       [](const TempDir& d) {
         // The link resolves to a FIFO, so the type check follows the link and must still refuse
         // without opening the pipe.
         ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink("pipe", d / "c.msg");
       },
       {"c.msg", State::Content, 0, "old\n"},
       "file \"c.msg\" is a named pipe (FIFO), not a regular file"},
      {"an appended file cut short", [](const TempDir& d) { write_file(d / "c.dat", "short"); },
       {"c.dat", State::Length, 8, ""},
       "file \"c.dat\" holds 5 bytes, fewer than the 8 it held before the frame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    write_file(d / "a.dat", "frame 1 frame 2 ");
    write_file(d / "a.ctl", "descriptor of frame 2\n");
    c.make(d);
    // Run in a child in the case's directory, so the relative names resolve there and a blocked
    // open ends only the child.
    const ChildResult result = run_in_child(
        [&] {
          const RestoreResult restored = restore_files(
              {kStamp,
               {{"a.dat", State::Length, 8, ""},
                {"a.ctl", State::Content, 0, "descriptor of frame 1\n"},
                c.file}});
          // The child prints the failure, then the two files, so one comparison shows the message
          // and that a.dat is still 16 bytes and a.ctl still frame 2's.
          std::cout << restored.failure << '\n'
                    << read_file("a.dat") << '\n'
                    << read_file("a.ctl");
        },
        d.path());
    // The child must return from the lambda rather than end the run: a failed restore is reported
    // as a value here.
    EXPECT_EQ(result.exit_status, kChildReturned) << describe(result);
    EXPECT_EQ(result.out, c.failure + "\nframe 1 frame 2 \ndescriptor of frame 2\n");
  }
}

// What a run does with a journal it finds at start-up.
struct RecoverUnfinishedFrame : ::testing::Test {
  TempDir dir;
  // The recovery runs in a child inside dir; if it returns, stop_run_quietly ends the child with
  // the normal stop status, so a status of 127 can only come from the recovery ending the run
  // itself.
  ChildResult recover() {
    return run_in_child(
        [] {
          recover_unfinished_frame();
          stop_run_quietly(kStopNormal);
        },
        dir.path());
  }
};

// Files left as a killed frame would leave them: sigma_lev.dat is 4100 bytes against its recorded
// 4096, and the others differ from the journal.
TEST_F(RecoverUnfinishedFrame, RestoresRemovesTheJournalAndSaysSo) {
  write_file(dir / "sigma_lev.dat", std::string(4100, 'r'));
  write_file(dir / "swath_std.ctl", "torn");
  write_file(dir / "basic_std.msg", "x");
  write_file(dir / "storm_center", "  20.3  -70.4  180.0\n");
  write_file(dir / "tevanor.journal", kSampleText);
  const ChildResult result = recover();
  EXPECT_EQ(result.exit_status, 0) << describe(result);
  EXPECT_EQ(result.err, "tevanor: the frame " + kStamp +
                            " of an earlier run did not finish; its output files are restored "
                            "from \"tevanor.journal\" to their state before it\n");
  // The journal is removed along with storm_center, which the journal records as absent.
  EXPECT_EQ(directory_entries(dir.path()),
            (std::vector<std::string>{"basic_std.msg", "sigma_lev.dat", "swath_std.ctl"}));
  EXPECT_EQ(read_file(dir / "sigma_lev.dat"), std::string(4096, 'r'));
  EXPECT_EQ(read_file(dir / "swath_std.ctl"), "DSET ^swath_std.dat\nend\n");
  EXPECT_EQ(read_file(dir / "basic_std.msg"), "");
}

TEST_F(RecoverUnfinishedFrame, NothingWithoutAJournal) {
  write_file(dir / "storm_center", "  20.3  -70.4  180.0\n");
  const ChildResult result = recover();
  EXPECT_EQ(result.exit_status, 0) << describe(result);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"storm_center"});
}

TEST_F(RecoverUnfinishedFrame, IncompleteJournalIsRemovedAndNothingRestored) {
  write_file(dir / "sigma_lev.dat", std::string(4100, 'r'));
  // The header is 22 + 9 + 20 = 51 bytes and the first entry line ends at byte 77, so a cut at 70
  // falls inside it. The journal is finished before the frame writes, so nothing is restored and
  // sigma_lev.dat keeps all 4100 bytes.
  write_file(dir / "tevanor.journal", kSampleText.substr(0, 70));
  const ChildResult result = recover();
  EXPECT_EQ(result.exit_status, 0) << describe(result);
  EXPECT_EQ(result.err,
            "tevanor: removed the incomplete journal \"tevanor.journal\" of a run that stopped "
            "before its frame wrote anything\n");
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"sigma_lev.dat"});
  EXPECT_EQ(read_file(dir / "sigma_lev.dat").size(), 4100u);
}

TEST_F(RecoverUnfinishedFrame, DamagedJournalEndsTheRunAndIsKept) {
  // The text is complete but names a file outside the directory, so it is Damaged rather than
  // Incomplete.
  write_file(dir / "tevanor.journal",
             "tevanor frame journal\nframe 19\n" + kStamp + "\nlength 0 ../outside\nend\n");
  const ChildResult result = recover();
  EXPECT_EQ(result.exit_status, 127) << describe(result);
  EXPECT_EQ(result.err,
            "tevanor: file \"tevanor.journal\" is not a frame journal; check the output files, "
            "then remove it\n");
  // The damaged journal is kept so the files it speaks of can still be checked by hand.
  EXPECT_TRUE(std::filesystem::exists(dir / "tevanor.journal"));
}

// A journal is read without blocking and no further than a journal can
// reach: a named pipe, or a file larger than any journal, is no journal.
TEST_F(RecoverUnfinishedFrame, JournalThatIsNoFileOrTooLargeEndsTheRunAndIsKept) {
  const std::string check = "; check the output files, then remove it\n";
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    std::string err;
  } cases[] = {
      {"a named pipe",
       [](const std::filesystem::path& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); },
       "tevanor: file \"tevanor.journal\" is a named pipe (FIFO), not a frame journal" + check},
      {"a file of 32 MiB",
       [](const std::filesystem::path& journal) {
         write_file(journal, kSampleText);
         // 32u << 20 is 33554432 bytes, beyond the 17825792 the message gives as a journal's upper
         // bound; the size alone refuses it, without reading the whole file.
         std::filesystem::resize_file(journal, 32u << 20);
       },
       "tevanor: file \"tevanor.journal\" holds more than 17825792 bytes, more than a frame "
       "journal holds" + check},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a journal, because mkfifo and write_file need the name free.
    std::filesystem::remove(dir / "tevanor.journal");
    c.make(dir / "tevanor.journal");
    const ChildResult result = recover();
    EXPECT_EQ(result.exit_status, 127) << describe(result);
    EXPECT_EQ(result.err, c.err);
    // symlink_status looks at the name itself, so the FIFO is checked as still present without
    // being opened.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir / "tevanor.journal")));
  }
}

TEST_F(RecoverUnfinishedFrame, FileThatCannotBeRestoredEndsTheRunAndKeepsTheJournal) {
  // The journal records sigma_lev.dat at 4096 bytes, but only 5 remain, so the restore fails.
  write_file(dir / "sigma_lev.dat", "short");
  write_file(dir / "tevanor.journal", kSampleText);
  const ChildResult result = recover();
  EXPECT_EQ(result.exit_status, 127) << describe(result);
  EXPECT_EQ(result.err, "tevanor: the frame " + kStamp +
                            " of an earlier run did not finish and file \"sigma_lev.dat\" holds 5 "
                            "bytes, fewer than the 4096 it held before the frame; the journal "
                            "\"tevanor.journal\" is kept\n");
  // The journal is kept and the short file untouched, so a later run can meet the same state
  // again.
  EXPECT_TRUE(std::filesystem::exists(dir / "tevanor.journal"));
  EXPECT_EQ(read_file(dir / "sigma_lev.dat"), "short");
}

// A frame in progress: the journal exists from begin_frame to finish_frame;
// a run that ends between them restores the files.
TEST(BeginFrame, JournalLastsUntilTheFrameFinishes) {
  TempDir dir;
  const ChildResult result = run_in_child(
      [] {
        write_file("a.dat", "frame 1 ");
        // begin_frame must leave the journal on disk before the frame writes; the child's stop
        // with status 3 would fail the status check below if it did not.
        begin_frame({{"a.dat", FileKind::AppendedRecords}}, kStamp, 180.0f, RunSettings{});
        if (!std::filesystem::exists("tevanor.journal")) stop_run("no journal", 3);
        write_file("a.dat", "frame 1 frame 2 ");
        // finish_frame removes the journal and appends the frame to tevanor.frames, hence the two
        // entries below.
        finish_frame();
        stop_run_quietly(kStopNormal);
      },
      dir.path());
  EXPECT_EQ(result.exit_status, 0) << describe(result);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{"a.dat", "tevanor.frames"}));
  EXPECT_EQ(read_file(dir / "a.dat"), "frame 1 frame 2 ");
  // The frame joined the record of frames held, with the file's length
  // after it (and no "storm_center" here to take the minutes from), and
  // the record keeps the frame's settings.
  const std::string record = read_file(dir / "tevanor.frames");
  // "length 16" is the length of a.dat after the frame ("frame 1 frame 2 "), and 180 is the value
  // passed to begin_frame.
  EXPECT_TRUE(record.ends_with("\nframe 19 180\n2024-09-10_03:00:00\nlength 16 a.dat\nend\n"))
      << record;
  HeldRecord held;
  std::string fault;
  ASSERT_EQ(parse_held_frames(record, held, fault), EntriesRead::Complete) << fault;
  EXPECT_TRUE(held.has_settings);
  // 0 means no setting differs: the settings given to begin_frame are the ones kept.
  EXPECT_EQ(first_differing_setting(held.settings, RunSettings{}), 0);
}

TEST(BeginFrame, RunEndingInTheFrameRestoresItsFiles) {
  TempDir dir;
  const ChildResult result = run_in_child(
      [] {
        write_file("a.dat", "frame 1 ");
        write_file("a.ctl", "descriptor 1\n");
        // Both a.dat and a.ctl are recorded, and both are changed before the failure, so both must
        // come back.
        begin_frame({{"a.dat", FileKind::AppendedRecords}, {"a.ctl", FileKind::Descriptor}},
                    "2024-09-10_03:00:00", 180.0f, RunSettings{});
        write_file("a.dat", "frame 1 fra");
        write_file("a.ctl", "descriptor 2\n");
        // fail_run prints the message and ends the run; because a frame is open, it restores the
        // files and adds the restoration line.
        fail_run("tevanor: cannot write file \"a.dat\": No space left on device");
      },
      dir.path());
  EXPECT_EQ(result.exit_status, 127) << describe(result);
  EXPECT_EQ(result.err,
            "tevanor: cannot write file \"a.dat\": No space left on device\n"
            "tevanor: the frame 2024-09-10_03:00:00 did not finish; its output files are "
            "restored to their state before it\n");
  // No journal and no tevanor.frames remain: the frame never finished, and the restore removed its
  // journal.
  EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{"a.ctl", "a.dat"}));
  EXPECT_EQ(read_file(dir / "a.dat"), "frame 1 ");
  EXPECT_EQ(read_file(dir / "a.ctl"), "descriptor 1\n");
}

// A library that ends the process itself in the middle of the frame (the
// OpenMP runtime after a thread or memory it cannot get prints its line
// and exits with status 1): the files are restored and the run ends as its
// failures do.
TEST(BeginFrame, LibraryExitInTheFrameRestoresItsFilesWithTheFailureStatus) {
  TempDir dir;
  const ChildResult result = run_in_child(
      [] {
        write_file("a.dat", "frame 1 ");
        begin_frame({{"a.dat", FileKind::AppendedRecords}}, "2024-09-10_03:00:00", 180.0f,
                    RunSettings{});
        write_file("a.dat", "frame 1 fra");
        std::fputs("\nlibgomp: Thread creation failed: Resource temporarily unavailable\n", stderr);
        // The test expects 127, not the 1 passed to std::exit, and also expects the library's own
        // line to reach the error stream before the restoration line.
        std::exit(1);
      },
      dir.path());
  EXPECT_EQ(result.exit_status, 127) << describe(result);
  EXPECT_EQ(result.err,
            "\nlibgomp: Thread creation failed: Resource temporarily unavailable\n"
            "tevanor: the frame 2024-09-10_03:00:00 did not finish; its output files are "
            "restored to their state before it\n");
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"a.dat"});
  EXPECT_EQ(read_file(dir / "a.dat"), "frame 1 ");
}

TEST(BeginFrame, StopBeforeTheFrameWroteAnythingSaysNothingMore) {
  TempDir dir;
  const ChildResult result = run_in_child(
      [] {
        write_file("a.dat", "frame 1 ");
        begin_frame({{"a.dat", FileKind::AppendedRecords}}, kStamp, 180.0f, RunSettings{});
        // Nothing was written since begin_frame, so the normal stop prints only "STOP" and exits
        // 0; the journal is gone, no frame is added to tevanor.frames, and no restoration is
        // announced.
        stop_run(kStopNormal);
      },
      dir.path());
  EXPECT_EQ(result.exit_status, 0) << describe(result);
  EXPECT_EQ(result.err, "STOP\n");
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{"a.dat"});
}

}  // namespace
