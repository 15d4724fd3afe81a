// Runs that are refused before they write anything: settings that give a
// product no grid or descriptor, data files that are not whole frames of
// the run, history files and frames the run cannot use. Each runs tevanor
// on a small history file made with ncgen, in a directory that holds the
// outputs of one sound frame, and checks the exit status, the message and
// that every file of the directory is as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "exit_statuses.hpp"
#include "history_cdl.hpp"
#include "run_program.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

// Positions of the command line.
constexpr int kDoSigma = 2, kDoSwath = 5, kDoBasic = 6, kDoCylinder = 7;
constexpr int kAccumulate = 28, kTdef = 29;

// FNV-1a over a file's bytes.
std::uint64_t checksum(const std::string& bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The directory's listing with each regular file's checksum (0 for any
// other entry).
std::map<std::string, std::uint64_t> snapshot(const TempDir& dir) {
  std::map<std::string, std::uint64_t> files;
  for (const std::string& name : directory_entries(dir.path()))
    files[name] = std::filesystem::is_regular_file(dir / name) ? checksum(read_file(dir / name)) : 0;
  return files;
}

struct RefusedRun : ::testing::Test {
  TempDir dir;
  std::string history = (dir / "history.nc").string();

  ChildResult run(const std::vector<std::string>& args) {
    return run_program(environment("TEVANOR_BIN"), args, dir.path());
  }
  // Every product on, as after a sound first frame.
  std::vector<std::string> all_products() {
    auto args = tevanor_arguments(history);
    for (int p : {2, 3, 4, 5, 6, 7, 9}) set_argument(args, p, "1");
    return args;
  }
  void make(const SpoiltHistory& h = SpoiltHistory({.frames = 1})) {
    ASSERT_TRUE(h.write(history));
    write_file(dir / "storm_center", kHistoryStormCenter);
  }
  // A directory of an earlier version, which keeps no record of its
  // frames: a frame of the sound frame's stamp and minutes is not held.
  void forget_held_frames() { std::filesystem::remove(dir / "tevanor.frames"); }
  // One sound frame of every product, from a history file of its own.
  void sound_frame() {
    ASSERT_TRUE(SpoiltHistory({.frames = 1}).write(dir / "sound.nc"));
    write_file(dir / "storm_center", kHistoryStormCenter);
    auto args = all_products();
    args[0] = (dir / "sound.nc").string();
    const auto r = run(args);
    ASSERT_EQ(r.exit_status, 0) << describe(r);
  }
  void expect_refused(const std::vector<std::string>& args, int status, const std::string& text) {
    const auto before = snapshot(dir);
    const auto r = run(args);
    EXPECT_EQ(r.exit_status, status) << describe(r);
    EXPECT_NE(r.err.find(text), std::string::npos) << describe(r);
    EXPECT_EQ(snapshot(dir), before);
  }
};

// ---- settings -------------------------------------------------------------

TEST_F(RefusedRun, SettingsThatBreakAProductAreRefusedAtStartUp) {
  make();
  sound_frame();
  struct Case {
    int product, position;
    const char* value;
    const char* message;
  } cases[] = {
      {kDoSwath, kTdef, "0",
       "tevanor: argument 29 (tdef_count) 0 is no number of times a descriptor can declare: it "
       "must lie in 1..9999999\n"},
      {kDoSigma, 19, "-1",
       "tevanor: argument 19 (aspect_ratio) -1 gives the latlon grids no rows: it must be "
       "positive (0: 0.8)\n"},
      {kDoCylinder, 24, "800",
       "tevanor: argument 24 (cyl_dazimuth) 800 gives the storm cylinder no azimuth: it "
       "must be at most 720 degrees\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto args = all_products();
    set_argument(args, c.position, c.value);
    expect_refused(args, kExitDiagnostic, c.message);
    // The product alone, in an empty directory: nothing is created.
    TempDir empty;
    auto alone = tevanor_arguments(history);
    set_argument(alone, c.product, "1");
    set_argument(alone, c.position, c.value);
    const auto r = run_program(environment("TEVANOR_BIN"), alone, empty.path());
    EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(directory_entries(empty.path()).empty());
  }
}

TEST_F(RefusedRun, SettingsThatBreakAProductOnThisDomainAreRefusedBeforeTheFirstFrame) {
  make();
  sound_frame();
  // 20000 / 0.18 degrees gives a swath grid of 111111 x 88889 points.
  auto args = all_products();
  set_argument(args, kDoBasic, "0");  // its grid would be refused at start-up
  set_argument(args, 18, "20000");
  expect_refused(args, kExitDiagnostic,
                 "tevanor: argument 18 (box_width_d1) 20000 and argument 19 (aspect_ratio) "
                 "0.8 give the swath grid of 111111 x 88889 points, too large for one record");
}

// ---- data files -------------------------------------------------------------

TEST_F(RefusedRun, DataFileThatIsNotWholeFramesOfThisRunIsRefused) {
  make();
  sound_frame();
  write_file(dir / "cfads_demo.dat", read_file(dir / "cfads_demo.dat") + "x");
  expect_refused(all_products(), kExitDiagnostic,
                 "tevanor: data file \"cfads_demo.dat\" is damaged or was made with other "
                 "settings: it holds 657 bytes, not a whole number of this run's frames (1 "
                 "records of 81 x 2 values, 656 bytes)");
}

TEST_F(RefusedRun, DataFileMadeWithOtherSettingsIsRefused) {
  make();
  sound_frame();
  // The first frame's swath grid had 111 x 89 points (20 degrees wide).
  auto args = all_products();
  set_argument(args, 18, "10");
  expect_refused(args, kExitDiagnostic,
                 "tevanor: data file \"swath_std.dat\" is damaged or was made with other "
                 "settings: it holds 158096 bytes, not a whole number of this run's frames (4 "
                 "records of 57 x 47 values, 42896 bytes)");
}

// The swath grid of this history file with the default settings: 111 x 89
// points (20 degrees wide), 4 records a frame; a record holds 111 * 89 * 4
// bytes of values between two 4-byte length markers.
constexpr std::uint32_t kSwathValueBytes = 111 * 89 * 4;
constexpr int kSwathFrameRecords = 4;

// `count` records of the swath's plane size, length markers and all.
std::string swath_records(int count) {
  std::string marker;
  for (int shift : {24, 16, 8, 0}) marker += static_cast<char>(kSwathValueBytes >> shift & 0xff);
  std::string records;
  for (int n = 0; n < count; ++n)
    records += marker + std::string(kSwathValueBytes, static_cast<char>(n + 1)) + marker;
  return records;
}

// Whole records of the run's plane size, but not whole frames: one frame
// and one record, 5 * 39524 = 197620 bytes against frames of 158096.
TEST_F(RefusedRun, DataFileOfWholeRecordsButNotWholeFramesIsRefused) {
  make();
  const std::string data = swath_records(kSwathFrameRecords + 1);
  write_file(dir / "swath_std.dat", data);
  const std::string storm_center = read_file(dir / "storm_center");
  const auto r = run(all_products());
  EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
  EXPECT_EQ(r.err,
            "tevanor: data file \"swath_std.dat\" is damaged or was made with other settings: it "
            "holds 197620 bytes, not a whole number of this run's frames (4 records of 111 x 89 "
            "values, 158096 bytes)\n");
  EXPECT_EQ(read_file(dir / "swath_std.dat"), data);
  EXPECT_EQ(read_file(dir / "storm_center"), storm_center);
  // Nothing written: any other output file the run opened is empty.
  for (const std::string& name : directory_entries(dir.path())) {
    if (name == "swath_std.dat" || name == "storm_center" || name.rfind("history.nc", 0) == 0)
      continue;
    EXPECT_EQ(read_file(dir / name), "") << name;
  }
}

// Whole frames are accepted: a data file of two frames of this run's
// settings gets a third after them.
TEST_F(RefusedRun, DataFileOfWholeFramesIsAccepted) {
  make();
  const std::string two_frames = swath_records(2 * kSwathFrameRecords);
  write_file(dir / "swath_std.dat", two_frames);
  auto swath = tevanor_arguments(history);
  set_argument(swath, kDoSwath, "1");
  const auto r = run(swath);
  ASSERT_EQ(r.exit_status, 0) << describe(r);
  const std::string after = read_file(dir / "swath_std.dat");
  EXPECT_EQ(after.size(), two_frames.size() * 3 / 2);
  EXPECT_EQ(after.substr(0, two_frames.size()), two_frames);
}

// ---- the history file ---------------------------------------------------------

// A history file or frame the run cannot use, and the start of the
// message that refuses it. Each case is a test of its own (named by
// `name`), so that the cases, each a sound frame and a refused run, run
// side by side.
struct SpoiltCase {
  const char* name;
  SpoiltHistory history;
  const char* message;
};

struct RefusedHistory : RefusedRun, ::testing::WithParamInterface<SpoiltCase> {};

std::string case_name(const ::testing::TestParamInfo<SpoiltCase>& info) { return info.param.name; }

// What ctest lists beside each case's name.
void PrintTo(const SpoiltCase& c, std::ostream* out) { *out << c.name; }

const std::vector<SpoiltCase> kHistoryFilesTheRunCannotUse = {
    {"Rows", SpoiltHistory({.frames = 1}).attribute("SOUTH-NORTH_GRID_DIMENSION", "2000000000"),
     "tevanor: the history file's attribute \"SOUTH-NORTH_GRID_DIMENSION\" (2000000000) "
     "disagrees with its fields: \"U10\" is stored with 7 rows, which needs 8\n"},
    {"Columns", SpoiltHistory({.frames = 1}).attribute("WEST-EAST_GRID_DIMENSION", "2000000000"),
     "tevanor: the history file's attribute \"WEST-EAST_GRID_DIMENSION\" (2000000000) "
     "disagrees with its fields: \"U10\" is stored with 4 values per row, which needs 5\n"},
    {"NegativeColumns", SpoiltHistory({.frames = 1}).attribute("WEST-EAST_GRID_DIMENSION", "-7"),
     "tevanor: the history file's grid dimensions do not describe an E-grid"},
    {"Levels", SpoiltHistory({.frames = 1}).attribute("BOTTOM-TOP_GRID_DIMENSION", "100000"),
     "tevanor: the history file's attribute \"BOTTOM-TOP_GRID_DIMENSION\" (100000) disagrees "
     "with its fields: \"U\" is stored with 2 levels, which needs 3\n"},
    {"DxNaN", SpoiltHistory({.frames = 1}).attribute("DX", "NaNf"),
     "tevanor: the history file's attribute \"DX\" is not a finite number\n"},
    {"CenLatNaN", SpoiltHistory({.frames = 1}).attribute("CEN_LAT", "NaNf"),
     "tevanor: the history file's attribute \"CEN_LAT\" is not a finite number\n"},
    {"DyZero", SpoiltHistory({.frames = 1}).attribute("DY", "0.f"),
     "tevanor: the history file's attribute \"DY\" (0) is not a positive spacing\n"},
    {"TwoFramesOfOneStamp",
     SpoiltHistory({.frames = 3}).replace("\"2026-08-01_06:00:00\"", "\"2026-08-01_00:00:00\""),
     "tevanor: the history file holds two frames with the time stamp \"2026-08-01_00:00:00\"\n"},
};

using HistoryFilesTheRunCannotUse = RefusedHistory;

TEST_P(HistoryFilesTheRunCannotUse, AreRefused) {
  make(GetParam().history);
  sound_frame();
  expect_refused(all_products(), kExitFailed, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(RefusedRun, HistoryFilesTheRunCannotUse,
                         ::testing::ValuesIn(kHistoryFilesTheRunCannotUse), case_name);

TEST_F(RefusedRun, ClassicFileCutShortAfterItsHeaderIsRefused) {
  make(SpoiltHistory({.frames = 2}));
  sound_frame();
  const std::string whole = read_file(history);
  write_file(history, whole.substr(0, 3000));
  expect_refused(all_products(), kExitFailed,
                 "tevanor: the history file \"" + history + "\" is cut short: it holds 3000 bytes");
}

TEST_F(RefusedRun, HistoryPathThatIsNotARegularFileIsRefused) {
  make();
  sound_frame();
  const std::string fifo = (dir / "fifo.nc").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto args = all_products();
  args[0] = fifo;
  expect_refused(args, kExitFailed,
                 "tevanor: the history file \"" + fifo + "\" is a named pipe (FIFO), not a "
                 "regular file\n");
  args[0] = dir.path().string();
  expect_refused(args, kExitFailed, "is a directory, not a regular file\n");
}

// ---- frames -----------------------------------------------------------------------

const std::vector<SpoiltCase> kFramesThatCannotBeUsed = {
    {"SeaLevelPressureNaN", SpoiltHistory({.frames = 1}).values("MSLP", "NaNf"),
     "tevanor: the storm fix's minimum pressure is not a finite number: the frame is not "
     "written and \"storm_center\" keeps the last good fix\n"},
    {"XtimeNaN", SpoiltHistory({.frames = 1}).values("XTIME", "NaNf"),
     "tevanor: history field \"XTIME\" holds a value that is not a finite number\n"},
    {"HlonInfinite", SpoiltHistory({.frames = 1}).values("HLON", "Infinityf"),
     "tevanor: history field \"HLON\" holds a value that is not a finite number\n"},
    {"MslpMissing", SpoiltHistory({.frames = 1}).without("MSLP"),
     "tevanor: history field \"MSLP\" is needed by this run, and no frame has supplied it\n"},
    {"CwmMissing", SpoiltHistory({.frames = 1}).without("CWM"),
     "tevanor: history field \"CWM\" is needed by this run, and no frame has supplied it\n"},
    {"NprecARealNaN",
     SpoiltHistory({.frames = 1})
         .replace("int NPREC(Time) ;\n    NPREC:FieldType = 106", "float NPREC(Time) ;\n    NPREC:FieldType = 104")
         .values("NPREC", "NaNf"),
     "tevanor: history field \"NPREC\" (nan) is not a number of time steps\n"},
};

using FrameThatCannotBeUsed = RefusedHistory;

TEST_P(FrameThatCannotBeUsed, StopsBeforeItWrites) {
  make(GetParam().history);
  sound_frame();
  forget_held_frames();  // the frame has the sound frame's stamp
  auto args = all_products();
  set_argument(args, kAccumulate, "0");  // a precipitation rate, which needs the bucket
  expect_refused(args, kExitFailed, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(RefusedRun, FrameThatCannotBeUsed, ::testing::ValuesIn(kFramesThatCannotBeUsed),
                         case_name);

// U10, which the storm needs, in a type the reader does not take: the
// access layer refuses to describe it (its netCDF type disagrees with its
// "FieldType"), or describes a logical field. The frame's stop names the
// field, how it is stored and what the run reads it as, and no warning
// says it again.
TEST_F(RefusedRun, FieldSkippedForItsTypeIsNamedWithTheTypeItNeeds) {
  const std::string needed =
      "tevanor: history field \"U10\" is needed by this run, and no frame has supplied it: it "
      "is stored as ";
  const std::string reads =
      ", and the run reads it as float with \"FieldType\" 104 or double with \"FieldType\" "
      "105\n";
  const struct {
    const char* what;
    SpoiltHistory history;
    std::string stored;
  } cases[] = {
      {"float with the FieldType of double", SpoiltHistory({.frames = 1, .bad_field_type = true}),
       "float with \"FieldType\" 105"},
      {"int with the FieldType of float",
       SpoiltHistory({.frames = 1}).replace("  float U10(", "  int U10(").values("U10", "5"),
       "int with \"FieldType\" 104"},
      {"logical",
       SpoiltHistory({.frames = 1})
           .replace("  float U10(", "  int U10(")
           .replace("U10:FieldType = 104", "U10:FieldType = 107")
           .values("U10", "1"),
       "int with \"FieldType\" 107"},
  };
  sound_frame();
  forget_held_frames();  // the frames have the sound frame's stamp
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.history.write(history));
    const auto before = snapshot(dir);
    const auto r = run(all_products());
    EXPECT_EQ(r.exit_status, kExitFailed) << describe(r);
    const std::string last = needed + c.stored + reads;
    ASSERT_GE(r.err.size(), last.size()) << describe(r);
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
    EXPECT_EQ(r.err.find("tevanor: warning"), std::string::npos) << r.err;
    EXPECT_EQ(snapshot(dir), before);
  }
}

// Adler-32 of `bytes`: the check a zlib stream ends with, big-endian.
std::string adler32_check(const std::string& bytes) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % kModulus;
    b = (b + a) % kModulus;
  }
  const std::uint32_t check = (b << 16) | a;
  std::string text;
  for (int shift : {24, 16, 8, 0}) text += static_cast<char>((check >> shift) & 0xff);
  return text;
}

// A netCDF-4 history file whose U10 is stored deflated, the one frame in
// one chunk of 4 x 7 values 5.0 (little-endian 00 00 a0 40), and that
// chunk damaged after ncgen: the check at the end of its zlib stream is
// found in the file by its value and inverted. The file opens and every
// other field reads; U10 cannot be read. False when the check is not
// found exactly once.
bool write_damaged_u10(const std::string& path) {
  const SpoiltHistory h = SpoiltHistory({.frames = 1})
                              .replace("U10:MemoryOrder = \"XY \" ;",
                                       "U10:MemoryOrder = \"XY \" ;\n    U10:_DeflateLevel = 1 ;"
                                       "\n    U10:_ChunkSizes = 1, 7, 4 ;\n"
                                       "    U10:_Endianness = \"little\" ;")
                              .values("U10", "5.f");
  if (!h.write(path, "netCDF-4")) return false;
  std::string values;
  for (int n = 0; n < 4 * 7; ++n) values += std::string("\x00\x00\xa0\x40", 4);
  const std::string check = adler32_check(values);
  std::string file = read_file(path);
  const std::size_t at = file.find(check);
  if (at == std::string::npos || file.find(check, at + 1) != std::string::npos) return false;
  for (std::size_t k = 0; k < check.size(); ++k) file[at + k] = static_cast<char>(~file[at + k]);
  write_file(path, file);
  return true;
}

// A field the access layer cannot read (its compressed data damaged): the
// access layer's lines, the two lines on standard output, then the field
// named on the error stream before the stop notice, on one thread (storm
// records only) and with the reader on the helper thread (sigma levels).
TEST_F(RefusedRun, FieldThatCannotBeReadIsNamedBeforeTheStop) {
  ASSERT_TRUE(write_damaged_u10(history));
  write_file(dir / "storm_center", kHistoryStormCenter);
  const std::string last =
      "tevanor: history field \"U10\" of the frame 2026-08-01_00:00:00 cannot be read: the "
      "access layer answers status -1021 (NetCDF error), and the lines before this one say "
      "why\nSTOP\n";
  const std::string out_tail =
      " Error in reading data:\n"
      " ndim, end_index(1:3) =            2            4            7            1\n";
  for (const int sigma : {0, 1}) {
    SCOPED_TRACE(sigma);
    auto args = tevanor_arguments(history);
    set_argument(args, kDoSigma, std::to_string(sigma));
    const auto before = snapshot(dir);
    const auto r = run(args);
    EXPECT_EQ(r.exit_status, kExitFailed) << describe(r);
    ASSERT_GE(r.err.size(), last.size()) << describe(r);
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
    EXPECT_NE(r.err.find("    NetCDF error: "), std::string::npos) << r.err;
    ASSERT_GE(r.out.size(), out_tail.size()) << describe(r);
    EXPECT_EQ(r.out.substr(r.out.size() - out_tail.size()), out_tail);
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST_F(RefusedRun, FieldWithMoreValuesThanTheGridIsRefusedBeforeItsBufferIsSized) {
  // A netCDF-4 file of a few kilobytes whose HLAT has 300000 levels.
  SpoiltHistory h({.frames = 1});
  h.replace("  bottom_top_stag = 3 ;\n", "  bottom_top_stag = 3 ;\n  huge = 300000 ;\n")
      .replace("float HLAT(Time, south_north, west_east) ;\n    HLAT:FieldType = 104 ;\n"
               "    HLAT:MemoryOrder = \"XY \"",
               "float HLAT(Time, huge, south_north, west_east) ;\n    HLAT:FieldType = 104 ;\n"
               "    HLAT:MemoryOrder = \"XYZ\"");
  const std::string cdl = h.cdl();
  const std::size_t data = cdl.find("\n HLAT = ");
  SpoiltHistory trimmed = h;
  trimmed.replace(cdl.substr(data + 1, cdl.find(" ;\n", data) + 3 - data - 1), "");
  ASSERT_TRUE(trimmed.write(history, "netCDF-4"));
  write_file(dir / "storm_center", kHistoryStormCenter);
  sound_frame();
  expect_refused(all_products(), kExitFailed,
                 "tevanor: history field \"HLAT\" is not stored with the grid's shape\n");
}

// ---- arguments ---------------------------------------------------------------------

TEST_F(RefusedRun, ArgumentsThatCannotBeUsedAreRefusedAtStartUp) {
  make();
  sound_frame();
  struct Case {
    int position;
    std::string value;
    std::string message;
  } cases[] = {
      {1, std::string(241, 'h'),
       "tevanor: argument 1 (history_file) is 241 characters long: a path of at most 240 "
       "characters is taken\n"},
      {25, "'T,EA'",
       "tevanor: argument 25 (technique) \"T,EA\" holds a comma or a quote, which would split "
       "the ATCF records\n"},
      {25, "TE\"A",
       "tevanor: argument 25 (technique) \"TE\"A\" holds a comma or a quote, which would split "
       "the ATCF records\n"},
      {16, "-2026080100",
       "tevanor: argument 16 (start_date) \"-2026080100\" is not a date of ten digits "
       "(YYYYMMDDHH)\n"},
      {16, "202608010",
       "tevanor: argument 16 (start_date) \"202608010\" is not a date of ten digits "
       "(YYYYMMDDHH)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto args = all_products();
    set_argument(args, c.position, c.value);
    const auto before = snapshot(dir);
    const auto r = run(args);
    EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST_F(RefusedRun, FrameBeforeTheMinutesOfStormCenterIsRefusedBeforeItWrites) {
  struct Case {
    const char* what;
    SpoiltHistory history;
    const char* storm_center;
    const char* message;
  } cases[] = {
      {"an earlier frame", SpoiltHistory({.frames = 1}).values("XTIME", "180"),
       "  20.0  -60.0  360.0\n",
       "tevanor: the frame 2026-08-01_00:00:00 at 180 minutes comes before the 360 minutes held "
       "in \"storm_center\"; run the frames of a forecast in forecast-time order\n"},
      {"fractional minutes", SpoiltHistory({.frames = 1}).values("XTIME", "360"),
       "  20.0  -60.0  360.5\n",
       "tevanor: the frame 2026-08-01_00:00:00 at 360 minutes comes before the 360.5 minutes "
       "held in \"storm_center\"; run the frames of a forecast in forecast-time order\n"},
      {"a forecast run again from its first frame", SpoiltHistory({.frames = 2}),
       "  20.0  -60.0  360.0\n",
       "tevanor: the frame 2026-08-01_00:00:00 at 0 minutes comes before the 360 minutes held in "
       "\"storm_center\"; run the frames of a forecast in forecast-time order\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.history);
    sound_frame();
    forget_held_frames();  // the storm_center of a later frame, by hand
    write_file(dir / "storm_center", c.storm_center);
    const auto before = snapshot(dir);
    const auto r = run(all_products());
    EXPECT_EQ(r.exit_status, kExitFailed) << describe(r);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(snapshot(dir), before);
  }
}

TEST_F(RefusedRun, FrameAtTheMinutesOfStormCenterRuns) {
  make(SpoiltHistory({.frames = 1}).values("XTIME", "360"));
  write_file(dir / "storm_center", "  20.0  -60.0  360.0\n");
  const auto r = run(all_products());
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(read_file(dir / "fcst_track.txt"), "");
}

// ---- runs that end before their first frame ---------------------------------------

// A run that ends before its first frame begins removes the files of the
// output file set it created and leaves those that were there.
TEST_F(RefusedRun, RunEndingBeforeItsFirstFrameLeavesNoFileItCreated) {
  struct Case {
    const char* what;
    std::string history;  // the first argument
    int status;
    const char* err;      // the error stream's last line
  } cases[] = {
      {"history file missing", (dir / "missing.nc").string(), kExitFailed,
       "missing.nc\" cannot be opened: the access layer answers status -1021 (NetCDF error), "
       "and the lines before this one say why\nSTOP\n"},
      {"history path a directory", dir.path().string(), kExitFailed,
       "is a directory, not a regular file\n"},
      {"domain attribute missing", (dir / "no_dx.nc").string(), kExitFailed, "\"DX\""},
  };
  ASSERT_TRUE(SpoiltHistory({.frames = 1, .omit_domain_dx = true}).write(dir / "no_dx.nc"));
  write_file(dir / "storm_center", kHistoryStormCenter);
  // Once in a directory of none of the run's files, then in one that holds
  // the swath product's files of an earlier frame: those stay as they were.
  for (const bool earlier_swath : {false, true}) {
    if (earlier_swath) {
      ASSERT_TRUE(SpoiltHistory({.frames = 1}).write(dir / "sound.nc"));
      auto swath = tevanor_arguments((dir / "sound.nc").string());
      set_argument(swath, kDoSwath, "1");
      ASSERT_EQ(run(swath).exit_status, 0);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (earlier_swath ? ", after a swath frame" : ""));
      auto args = all_products();
      args[0] = c.history;
      const auto before = snapshot(dir);
      const auto r = run(args);
      EXPECT_EQ(r.exit_status, c.status) << describe(r);
      EXPECT_NE(r.err.find(c.err), std::string::npos) << describe(r);
      EXPECT_EQ(snapshot(dir), before);
    }
  }
}

// ---- runs that go on -----------------------------------------------------------------

TEST_F(RefusedRun, BucketOfZeroMinutesGivesTheAccumulation) {
  make(SpoiltHistory({.frames = 1}).values("NPREC", "0"));
  auto args = tevanor_arguments(history);
  set_argument(args, kDoSwath, "1");
  set_argument(args, kAccumulate, "0");
  const auto r = run(args);
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_NE(read_file(dir / "fcst_track.txt"), "");
}

TEST_F(RefusedRun, RerunAfterARefusalAppendsOneFrame) {
  make(SpoiltHistory({.frames = 2}));  // the sound frame, then one more
  sound_frame();
  const std::string track = read_file(dir / "fcst_track.txt");
  auto bad = all_products();
  set_argument(bad, kTdef, "0");
  EXPECT_EQ(run(bad).exit_status, kExitDiagnostic);
  const auto r = run(all_products());
  ASSERT_EQ(r.exit_status, 0) << describe(r);
  const std::string after = read_file(dir / "fcst_track.txt");
  EXPECT_EQ(after.substr(0, track.size()), track);
  EXPECT_EQ(after.size(), 2 * track.size());
}

}  // namespace
