/*
 * Tests how get_dravo_static_dims and get_dravo_static_2d find a static grid file under a data
 * root, preferring static/static.dravo and otherwise using static/static.dravo.rotlat. Paths that
 * succeed capture output in-process through set_message_streams. Paths that stop the program run
 * in a child process, so the tests can check the exit status and both streams. write_static_file
 * builds the netCDF inputs, defining y before x so that x varies fastest in every value list.
 */
#include "module_dravo_static.hpp"

#include <netcdf.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "message_streams.hpp"
#include "run_program.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// The values must number nx times ny, because nc_put_var_float writes the whole variable from this
// buffer.
struct StaticVariable {
  std::string name;
  std::vector<float> values;  // x fastest
};

// A static grid file with dimensions "y" and "x" and float variables on them.
void write_static_file(const std::filesystem::path& file, int nx, int ny,
                       const std::vector<StaticVariable>& variables) {
  // The files live in a static/ subdirectory of the root, which has to exist before nc_create can
  // make the file there.
  std::filesystem::create_directories(file.parent_path());
  int id = 0, dims[2] = {0, 0};
  ASSERT_EQ(nc_create(file.c_str(), NC_CLOBBER, &id), NC_NOERR);
  // Defining y first makes x the last, fastest-varying netCDF dimension, so with nx 3 and ny 2 the
  // list {1..6} holds two rows of three.
  ASSERT_EQ(nc_def_dim(id, "y", static_cast<size_t>(ny), &dims[0]), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "x", static_cast<size_t>(nx), &dims[1]), NC_NOERR);
  std::vector<int> var_ids;
  for (const auto& variable : variables) {
    int var_id = 0;
    ASSERT_EQ(nc_def_var(id, variable.name.c_str(), NC_FLOAT, 2, dims, &var_id), NC_NOERR);
    var_ids.push_back(var_id);
  }
  // Variable data can only be written after define mode ends.
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  for (std::size_t n = 0; n < variables.size(); ++n) {
    ASSERT_EQ(nc_put_var_float(id, var_ids[n], variables[n].values.data()), NC_NOERR);
  }
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// These are the two file names the code looks for, in order of preference.
std::filesystem::path static_file(const TempDir& root) { return root / "static/static.dravo"; }
std::filesystem::path rotlat_file(const TempDir& root) {
  return root / "static/static.dravo.rotlat";
}

// Runs the code with standard output captured in-process.
template <typename Code>
std::string captured_output(Code code) {
  // Output goes to the string streams while code runs. The streams are then reset, and the test
  // expects nothing on the error stream.
  std::ostringstream out, err;
  set_message_streams(&out, &err);
  code();
  set_message_streams(nullptr, nullptr);
  EXPECT_EQ(err.str(), "");
  return out.str();
}

// Runs in a child because a missing or unreadable file ends the process. Resetting the streams to
// nullptr sends the messages to the child's real output, which ChildResult records.
ChildResult dims_in_child(const std::string& root) {
  return run_in_child([root] {
    set_message_streams(nullptr, nullptr);
    std::int32_t x = 0, y = 0;
    get_dravo_static_dims(root, x, y);
  });
}

TEST(DravoStatic, DimensionLineFromTheRotlatFileAlone) {
  TempDir root;
  write_static_file(rotlat_file(root), 120, 90, {});
  std::int32_t x = 0, y = 0;
  const std::string out = captured_output([&] { get_dravo_static_dims(root.path(), x, y); });
  // Each dimension is printed right-aligned in a field five characters wide, for example "  120".
  EXPECT_EQ(out, "QMX X-dimension =   120 QMX Y-dimension =    90\n");
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 90);
}

TEST(DravoStatic, FirstNameIsPreferredAndTrailingBlanksOfTheRootDoNotCount) {
  TempDir root;
  write_static_file(static_file(root), 7, 3, {});
  write_static_file(rotlat_file(root), 120, 90, {});
  std::int32_t x = 0, y = 0;
  // Trailing blanks on the root are ignored. With both files present, static.dravo is read, so its
  // 7 by 3 is reported instead of the rotlat 120 by 90.
  const std::string out =
      captured_output([&] { get_dravo_static_dims(root.path().string() + "   ", x, y); });
  EXPECT_EQ(out, "QMX X-dimension =     7 QMX Y-dimension =     3\n");
}

TEST(DravoStatic, MissingDimensionsAreReportedAsZero) {
  TempDir root;
  std::filesystem::create_directories(root / "static");
  int id = 0, dim = 0;
  // The file defines only x, so y is reported as 0 and overwrites the caller's -1.
  ASSERT_EQ(nc_create(static_file(root).c_str(), NC_CLOBBER, &id), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "x", 5, &dim), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
  std::int32_t x = -1, y = -1;
  const std::string out = captured_output([&] { get_dravo_static_dims(root.path(), x, y); });
  EXPECT_EQ(out, "QMX X-dimension =     5 QMX Y-dimension =     0\n");
  EXPECT_EQ(y, 0);
}

TEST(DravoStatic, UnreadableFirstFileStopsEvenWithTheRotlatFilePresent) {
  TempDir root;
  std::filesystem::create_directories(root / "static");
  // Opening static.dravo fails on this text file. The code stops with exit status 1 instead of
  // falling back to the valid rotlat file.
  write_file(static_file(root), "not a netCDF file\n");
  write_static_file(rotlat_file(root), 120, 90, {});
  const ChildResult result = dims_in_child(root.path());
  EXPECT_EQ(result.exit_status, 1) << describe(result);
  // NC_ENOTNC is -51.
  EXPECT_EQ(result.out, "NetCDF error opening QMX static file:   -51\n");
  EXPECT_EQ(result.err, "open_dravo_static\n");
}

TEST(DravoStatic, NeitherFileStopsWithTheNotFoundLines) {
  TempDir root;
  // The root's trailing blanks are trimmed before the path is built. The message then prints the
  // rotlat path blank-padded to 255 characters.
  const ChildResult result = dims_in_child(root.path().string() + "  ");
  const std::string rotlat = root.path().string() + "/static/static.dravo.rotlat";
  EXPECT_EQ(result.exit_status, 1) << describe(result);
  EXPECT_EQ(result.out, "rotlat Static file not found, either: \n" + rotlat +
                            std::string(255 - rotlat.size(), ' ') + "\n");
  EXPECT_EQ(result.err, "open_dravo_static\n");
}

TEST(DravoStatic, PathLongerThan255CharactersIsNotCutToAnotherFile) {
  // A root of 236 characters: the static path has 256, so its first 255
  // characters end in "static.drav", a file that exists here. Neither that
  // file nor the whole path's is taken: the path does not fit.
  TempDir base;
  // The fill is computed so that base, a slash and the fill add up to exactly 236 characters; a
  // base of 20 characters gives a fill of 215.
  const std::size_t fill = 236 - base.path().string().size() - 1;
  ASSERT_LT(fill, 255u);
  const std::string root = (base.path() / std::string(fill, 'd')).string();
  ASSERT_EQ(root.size(), 236u);
  // "/static/static.drav" is 19 characters (255 in all) and "/static/static.dravo" is 20 (256 in
  // all). Both files exist, yet neither is taken.
  write_static_file(root + "/static/static.drav", 4, 4, {});
  write_static_file(root + "/static/static.dravo", 5, 5, {});
  const ChildResult result = dims_in_child(root);
  EXPECT_EQ(result.exit_status, 1) << describe(result);
  EXPECT_EQ(result.out,
            "rotlat Static file not found, either: \n" + root + "/static/static.drav\n");
  EXPECT_EQ(result.err, "open_dravo_static\n");
}

TEST(DravoStatic, ReadsAWholeVariableXFastest) {
  TempDir root;
  write_static_file(static_file(root), 3, 2,
                    {{"HGT", {1, 2, 3, 4, 5, 6}}, {"LU", {9, 9, 9, 9, 9, 9}}});
  std::vector<float> data(6, 0.0f);
  // A name with trailing blanks still finds HGT. The 6-element array exactly fits the 3 by 2 grid,
  // and success prints nothing.
  const std::string out = captured_output(
      [&] { get_dravo_static_2d(root.path(), "HGT    ", std::span<float>(data)); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(data, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(DravoStatic, MissingOrTooLargeVariableLeavesTheArrayAlone) {
  TempDir root;
  write_static_file(static_file(root), 3, 2, {{"HGT", {1, 2, 3, 4, 5, 6}}});
  struct Case {
    const char* name;
    std::size_t array_size;
  };
  // The first case is a variable that is absent; the second is an array of 5, too small for 6
  // values. Both print the problem line and leave the whole 8-element buffer unchanged.
  for (const Case c : {Case{"LANDMASK", 6}, Case{"HGT", 5}}) {
    // The array is the first part of a larger buffer, to show nothing past it
    // is touched either.
    std::vector<float> buffer(8, -7.0f);
    const std::string out = captured_output([&] {
      get_dravo_static_2d(root.path(), c.name, std::span<float>(buffer.data(), c.array_size));
    });
    EXPECT_EQ(out, "Problem getting 2D data.\n") << c.name;
    EXPECT_EQ(buffer, std::vector<float>(8, -7.0f)) << c.name;
  }
}

TEST(DravoStatic, ReadingCallsStopWhenThereIsNoFile) {
  TempDir root;
  const std::string data_root = root.path();
  // With no file at all, reading data stops the same way the dimension lookup does, with the same
  // error-stream line.
  const ChildResult result = run_in_child([data_root] {
    set_message_streams(nullptr, nullptr);
    std::vector<float> data(4);
    get_dravo_static_2d(data_root, "HGT", std::span<float>(data));
  });
  EXPECT_EQ(result.exit_status, 1) << describe(result);
  EXPECT_EQ(result.err, "open_dravo_static\n");
}

}  // namespace
