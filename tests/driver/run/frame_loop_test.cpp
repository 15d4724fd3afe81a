// End-to-end runs of tevanor over small history files made with ncgen.
#include <gtest/gtest.h>


#include "history_cdl.hpp"
#include "run_program.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

const std::string kStamp0 = "2026-08-01_00:00:00";
const std::string kStamp1 = "2026-08-01_06:00:00";

std::string info_lines_2d(const std::string& stamp) {
  std::string s;
  for (const char* name : {"U10      ", "V10      ", "MSLP     ", "ACPREC   "})
    s += std::string(" ") + name + " 2   4   7  1  XY " + stamp + "\n";
  s += " NPREC     0   1   1  1   0 " + stamp + "\n";
  s += " XTIME     0   1   1  1   0 " + stamp + "\n";
  for (const char* name : {"HLAT     ", "HLON     ", "Z0       ", "SM       "})
    s += std::string(" ") + name + " 2   4   7  1  XY " + stamp + "\n";
  return s;
}

std::string info_lines_3d(const std::string& stamp) {
  std::string s = info_lines_2d(stamp);
  for (const char* name : {"FIS      ", "SST      ", "QS       ", "THS      ", "USTAR    ",
                           "TWBS     ", "QWBS     "})
    s += std::string(" ") + name + " 2   4   7  1  XY " + stamp + "\n";
  for (const char* name : {"U        ", "V        ", "W        ", "T        ", "Q        ",
                           "PINT     ", "CWM      "}) {
    const bool interfaces = name[0] == 'W' || name[0] == 'P';
    s += std::string(" ") + name + " 3   4   7  " + (interfaces ? "3" : "2") + " XYZ " + stamp +
         "\n";
  }
  return s;
}

// The output ends with the CPU-time line (two F12.5 values) and the
// termination line followed by an empty line.
bool ends_with_closing_lines(const std::string& out) {
  const std::string label = " Elapsed  CPU  Time (sec): usr, tot =";
  const std::string termination = " Normal Termination  -- \n\n";
  const std::size_t width = label.size() + 24 + 1 + termination.size();
  if (out.size() < width) return false;
  const std::string tail = out.substr(out.size() - width);
  if (tail.compare(0, label.size(), label) != 0) return false;
  if (tail.compare(tail.size() - termination.size(), termination.size(), termination) != 0)
    return false;
  for (int n = 0; n < 2; ++n) {
    const std::string value = tail.substr(label.size() + 12 * n, 12);
    const std::size_t point = value.find('.');
    if (point == std::string::npos || value.size() - point - 1 != 5) return false;
  }
  return tail[label.size() + 24] == '\n';
}

struct FrameLoop : ::testing::Test {
  TempDir dir;
  std::string history = (dir / "history.nc").string();

  ChildResult run(const std::vector<std::string>& args) {
    return run_program(environment("TEVANOR_BIN"), args, dir.path());
  }
  void make(const HistoryCdlOptions& o) {
    ASSERT_TRUE(write_history_file(history, o));
    write_file(dir / "storm_center", kHistoryStormCenter);
  }
};

}  // namespace

TEST_F(FrameLoop, TwoFramesWithoutThreeDimensionalProducts) {
  make({});
  const auto r = run(tevanor_arguments(history));
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const std::string head = "\n Reading " + history + "\n\n";
  ASSERT_EQ(r.out.substr(0, head.size()), head);
  EXPECT_NE(r.out.find(info_lines_2d(kStamp0)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(info_lines_2d(kStamp1)), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" FIS "), std::string::npos);
  EXPECT_EQ(r.out.find(" u10 "), std::string::npos);
  EXPECT_TRUE(ends_with_closing_lines(r.out)) << r.out;
}

TEST_F(FrameLoop, ThreeDimensionalSwitchReadsAll24Fields) {
  make({.frames = 1, .double_mslp = true});  // MSLP stored in double precision
  auto args = tevanor_arguments(history);
  set_argument(args, 27, "1");  // rereduce_mslp: a three-dimensional step, no product file
  const auto r = run(args);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find(info_lines_3d(kStamp0)), std::string::npos) << r.out;
}

TEST_F(FrameLoop, FileWithoutFrames) {
  make({.frames = 0});
  const auto r = run(tevanor_arguments(history));
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 12), "\n Reading " + history.substr(0, 2));
  EXPECT_EQ(r.out.find("XY"), std::string::npos);
  EXPECT_TRUE(ends_with_closing_lines(r.out)) << r.out;
}

// The sample tool's history file without frames, every product on: the
// run ends as a normal one does, with a warning that names the file; each
// output file that did not exist is left empty, and one that did keeps
// its content.
TEST_F(FrameLoop, FileWithoutFramesIsSaidAndLeavesNewFilesEmpty) {
  const auto made = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                {"-o", "empty.nc", "--frames", "0"}, dir.path());
  ASSERT_EQ(made.exit_status, 0) << describe(made);
  write_file(dir / "storm_center", kHistoryStormCenter);
  const std::string earlier = "an earlier forecast's line\n";
  write_file(dir / "fcst_track.txt", earlier);
  auto args = tevanor_arguments("empty.nc");
  for (const int product : {2, 3, 4, 5, 6, 7, 9}) set_argument(args, product, "1");
  const auto r = run(args);
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_EQ(r.err,
            "tevanor: warning: the history file \"empty.nc\" holds no frames: nothing is "
            "written, and the output files that did not exist are left empty\n");
  EXPECT_TRUE(ends_with_closing_lines(r.out)) << r.out;
  const std::vector<std::string> outputs = {
      "atcf_track.msg", "atcf_track.txt", "bas2d_std.ctl",  "bas2d_std.dat",  "basic_std.ctl",
      "basic_std.dat",  "basic_std.msg",  "basic_std.txt",  "cfads_demo.ctl", "cfads_demo.dat",
      "fcst_track.msg", "fcst_track.txt", "height_cpr.ctl", "height_cyl.ctl", "height_cyl.dat",
      "height_lev.dat", "height_rot.ctl", "height_std.ctl", "press_lev.dat",  "press_rot.ctl",
      "press_std.ctl",  "sigma_lev.dat",  "sigma_rot.ctl",  "sigma_std.ctl",  "swath_std.ctl",
      "swath_std.dat"};
  for (const std::string& name : outputs)
    EXPECT_EQ(read_file(dir / name), name == "fcst_track.txt" ? earlier : "") << name;
  std::vector<std::string> expected = outputs;
  expected.insert(expected.end(), {"empty.nc", "storm_center"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directory_entries(dir.path()), expected);
  EXPECT_EQ(read_file(dir / "storm_center"), kHistoryStormCenter);
}

TEST_F(FrameLoop, HistoryFileThatCannotBeOpened) {
  const std::string missing = (dir / "missing.nc").string();
  write_file(dir / "storm_center", kHistoryStormCenter);
  const auto r = run(tevanor_arguments(missing));
  EXPECT_EQ(r.exit_status, 1);
  const std::string field = missing + std::string(240 - missing.size(), ' ');
  const std::string tail = " Error opening\n " + field + "\n  Status =         -1021\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_NE(r.out.find("\n Reading " + missing + "\n"), std::string::npos);
  // The access layer's lines, then the line that names the file.
  const std::string last = "tevanor: the history file \"" + missing +
                           "\" cannot be opened: the access layer answers status -1021 (NetCDF "
                           "error), and the lines before this one say why\nSTOP\n";
  ASSERT_GE(r.err.size(), last.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
  EXPECT_NE(r.err.find("    NetCDF error: No such file or directory\n"), std::string::npos) << r.err;
}

TEST_F(FrameLoop, RefusedFieldReadStopsWithTheTwoErrorLines) {
  // MSLP is stored with two spatial dimensions but claims the order "XYZ":
  // its information gives the time as its third length (1, the shape of a
  // surface field), the read of three dimensions is refused.
  ASSERT_TRUE(SpoiltHistory({.frames = 1})
                  .replace("MSLP:MemoryOrder = \"XY \"", "MSLP:MemoryOrder = \"XYZ\"")
                  .write(history));
  write_file(dir / "storm_center", kHistoryStormCenter);
  // Without products, and with the sigma levels on (the reader then reads
  // each variable while it converts the one before): the info lines up to
  // V10, the access layer's two lines of the refused read, then the two
  // lines.
  std::vector<std::string> sigma_on = tevanor_arguments(history);
  set_argument(sigma_on, 2, "1");
  for (const auto& args : {tevanor_arguments(history), sigma_on}) {
    const auto r = run(args);
    EXPECT_EQ(r.exit_status, 1);
    const std::string tail =
        " V10       2   4   7  1  XY 2026-08-01_00:00:00\n"
        "    Fatal error BAD VARIABLE DIMENSION in ext_ncd_read_field MSLP2026-08-01_00:00:00\n"
        "      StoredDim             3  .NE. NDim+1             4\n"
        " Error in reading data:\n"
        " ndim, end_index(1:3) =            3            4            7            1\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_EQ(r.err.substr(r.err.size() - 5), "STOP\n");
  }
}

TEST_F(FrameLoop, VariableWhoseInformationIsRefusedIsSkipped) {
  // U10's FieldType says double while it is stored as float.
  make({.frames = 1, .bad_field_type = true});
  const auto r = run(tevanor_arguments(history));
  EXPECT_EQ(r.out.find(" U10 "), std::string::npos);
  EXPECT_NE(r.out.find(" V10 "), std::string::npos);
}

// An active field of a type the reader does not take, which this run
// does not need, is skipped with a warning that says how it is stored and
// what the run reads it as; the run goes on.
TEST_F(FrameLoop, FieldOfAnotherTypeTheRunDoesNotNeedIsSkippedWithAWarning) {
  struct Case {
    const char* what;
    std::string name, from, to;  // the field, its declaration changed
    std::string value;           // its values then
    std::string warning;
  };
  const Case cases[] = {
      {"Z0 stored as int", "Z0", "  float Z0(", "  int Z0(", "1",
       "tevanor: warning: history field \"Z0\" is skipped: it is stored as int with "
       "\"FieldType\" 104, and the run reads it as float with \"FieldType\" 104 or double "
       "with \"FieldType\" 105\n"},
      {"NPREC stored as short", "NPREC", "  int NPREC(", "  short NPREC(", "720",
       "tevanor: warning: history field \"NPREC\" is skipped: it is stored as short with "
       "\"FieldType\" 106, and the run reads it as int with \"FieldType\" 106\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(
        SpoiltHistory({.frames = 1}).replace(c.from, c.to).values(c.name, c.value).write(history));
    write_file(dir / "storm_center", kHistoryStormCenter);
    const auto r = run(tevanor_arguments(history));
    EXPECT_EQ(r.exit_status, 0) << describe(r);
    ASSERT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    // After the access layer's line that refuses the type, nothing else.
    EXPECT_EQ(r.err.substr(r.err.size() - c.warning.size()), c.warning);
    for (const std::string& name : directory_entries(dir.path()))
      if (name != "history.nc" && name != "history.nc.cdl") std::filesystem::remove(dir / name);
  }
}

TEST_F(FrameLoop, MissingDomainAttributeStops) {
  make({.frames = 1, .omit_domain_dx = true});
  const auto r = run(tevanor_arguments(history));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("\"DX\""), std::string::npos) << r.err;
}

// A field stored as integers is converted at its values, as the same values
// stored as reals: the sea-level pressure, read with every product off and
// with the basic product on (the reader then alternates two buffers).
TEST_F(FrameLoop, FieldsStoredAsIntegersGiveWhatTheSameRealsGive) {
  struct Case {
    const char* what;
    int position;  // the switch set on, 0 for none
  };
  for (const Case c : {Case{"storm records only", 0}, Case{"basic product", 6}}) {
    SCOPED_TRACE(c.what);
    TempDir reals_dir, integers_dir;
    const auto history_in = [](const TempDir& d) { return (d / "history.nc").string(); };
    ASSERT_TRUE(SpoiltHistory({.frames = 1}).write(history_in(reals_dir)));
    ASSERT_TRUE(SpoiltHistory({.frames = 1})
                    .replace("  float MSLP(", "  int MSLP(")
                    .replace("MSLP:FieldType = 104", "MSLP:FieldType = 106")
                    .write(history_in(integers_dir)));
    std::string out[2];
    std::vector<std::string> names[2];
    const TempDir* dirs[2] = {&reals_dir, &integers_dir};
    for (int n = 0; n < 2; ++n) {
      const TempDir& d = *dirs[n];
      write_file(d / "storm_center", kHistoryStormCenter);
      auto args = tevanor_arguments(history_in(d));
      if (c.position > 0) set_argument(args, c.position, "1");
      const auto r = run_program(environment("TEVANOR_BIN"), args, d.path());
      ASSERT_EQ(r.exit_status, 0) << r.err;
      // From the info lines to the CPU times (the history's path and the
      // times differ).
      out[n] = r.out.substr(r.out.find("\n\n", 1));
      out[n] = out[n].substr(0, out[n].find(" Elapsed"));
      names[n] = directory_entries(d.path());
    }
    EXPECT_EQ(out[1], out[0]);
    ASSERT_EQ(names[1], names[0]);
    for (const std::string& name : names[0]) {
      if (name.rfind("history.nc", 0) == 0) continue;
      EXPECT_TRUE(read_file(integers_dir / name) == read_file(reals_dir / name)) << name;
    }
  }
}
