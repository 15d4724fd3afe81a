// Opening model files for reading and update, what the opens refuse, and
// closing, flushing and the definition-mode switches.
#include <string>

#include "access_layer_fixture.hpp"
#include "model_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

using OpenCloseTest = AccessLayerTest;

// Exercises opening model files for reading and for update, the refusals those opens report,
// closing, and the sync, redef and enddef calls. Each case is judged by the status it returns, the
// exact warning text collected by messages(), and the fields of handle_table. A handle is the
// 1-based slot number, so handle h lives in handle_table[h - 1]. blanks_then pads a number with
// the given count of leading blanks, the way the messages print it, so each expected text can be
// written out whole.
std::string blanks_then(int blanks, const std::string& number) {
  return std::string(blanks, ' ') + number;
}

// A file of the given dimensions and variables (CDL declarations) with
// no data.
std::string declarations(const std::string& dims, const std::string& vars) {
  // There is no data section, so the unlimited Time dimension has no records.
  return "netcdf f {\ndimensions:\n" + dims + "variables:\n" + vars + "}\n";
}

// The Time and DateStrLen pair, with Times as char (Time, DateStrLen), is the layout the opens
// accept; each refusal case below changes one part of it.
const std::string kTimeDims = "  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n";
const std::string kTimesVar = "  char Times(Time, DateStrLen) ;\n";

TEST_F(OpenCloseTest, ReadOpenLoadsStampsAndDataVariables) {
  const std::string file = make_file("model.nc", model_cdl());
  const std::int32_t handle = open_read(file);
  // The first open in a fresh fixture takes slot 1.
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(messages(), "");
  const handle_record& record = handle_table[0];
  EXPECT_EQ(record.file_state, FILE_READING);
  EXPECT_EQ(record.file_path, file);
  EXPECT_EQ(record.time_count, 3);
  // time_stamps is keyed by the 1-based frame number, so at(3) is the last of the three stamps.
  EXPECT_EQ(record.time_stamps.at(3), kStamps[2]);
  // Times is not counted among the data variables, which leaves the nine others in file order.
  EXPECT_EQ(record.var_count, 9);
  const char* names[] = {"T2", "U", "PINT", "W", "NPREC", "XTIME", "SC", "LMASK", "HLEV"};
  for (int n = 0; n < 9; ++n) {
    EXPECT_EQ(record.var_names[n], names[n]);
    EXPECT_EQ(record.var_ids[n], n + 1);  // Times is variable 0
  }
  // Opening alone does not clear this flag; the reads in the read tests do.
  EXPECT_TRUE(record.first_operation);
  std::int32_t status = -1;
  ext_ncd_ioclose(handle, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_TRUE(record.is_free);
  EXPECT_EQ(record.file_state, FILE_READING);  // a released slot keeps its state
}

TEST_F(OpenCloseTest, MissingFile) {
  std::int32_t handle = -1, status = 0;
  ext_ncd_open_for_read((dir_ / "missing.nc").string(), 0, 0, "", handle, status);
  EXPECT_EQ(status, STATUS_NETCDF_ERROR);
  // A failed library open still leaves the slot taken, so the caller must close the handle to
  // release it.
  EXPECT_EQ(handle, 1);  // the slot stays taken
  EXPECT_EQ(messages(), line("NetCDF error: No such file or directory") +
                            line("NetCDF error in qmx_io, line" + blanks_then(10, "989")));
  // Its close frees the slot; there was no file to close.
  clear_messages();
  ext_ncd_ioclose(handle, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_TRUE(handle_table[0].is_free);
  EXPECT_EQ(messages(), line("Warning FILE NOT OPENED in ext_ncd_ioclose qmx_io, line" +
                             blanks_then(9, "1371")));
}

TEST_F(OpenCloseTest, AFailedOpenNeverClosesAnotherHandlesFile) {
  const std::string file = make_file("model.nc", model_cdl());
  const std::int32_t first = open_read(file);
  const std::int32_t second = open_read(file);
  // Keep the library id of the second file before its close releases the slot.
  const std::int32_t second_id = handle_table[second - 1].nc_id;
  std::int32_t status = -1;
  ext_ncd_ioclose(second, status);
  // The freed slot is taken by an open that fails at the library open...
  std::int32_t failed = -1;
  ext_ncd_open_for_read((dir_ / "missing.nc").string(), 0, 0, "", failed, status);
  // The failed open reuses the slot the close just freed.
  EXPECT_EQ(failed, second);
  // ...and the library may hand its old id to the next file.
  const std::int32_t third = open_read(file);
  ASSERT_EQ(handle_table[third - 1].nc_id, second_id);  // the case worth guarding
  // Closing the failed handle must leave alone the library file now owned by the third handle;
  // nc_inq_nvars then succeeds on first and third only while both files are still open.
  ext_ncd_ioclose(failed, status);
  EXPECT_EQ(status, STATUS_OK);
  for (std::int32_t handle : {first, third}) {
    int nvars = 0;
    EXPECT_EQ(nc_inq_nvars(handle_table[handle - 1].nc_id, &nvars), NC_NOERR) << handle;
  }
}

TEST_F(OpenCloseTest, RefusalsOfMalformedFiles) {
  struct Case {
    std::string name, cdl;
    std::int32_t status;
    std::string messages;
  };
  // Each case breaks one rule: Times stored as int, stamps 20 characters long, no Times variable,
  // and Times without the Time dimension.
  const Case cases[] = {
      {"int_times", declarations(kTimeDims, "  int Times(Time, DateStrLen) ;\n"),
       STATUS_TYPE_MISMATCH,
       line("Warning TYPE MISMATCH in qmx_io, line" + blanks_then(9, "1009"))},
      {"long_stamps",
       declarations("  Time = UNLIMITED ;\n  DateStrLen = 20 ;\n", kTimesVar),
       STATUS_DATE_LENGTH,
       line("Warning DATESTR BAD LENGTH in qmx_io, line" + blanks_then(9, "1022"))},
      {"no_times", declarations(kTimeDims, "  float T(Time) ;\n"), STATUS_NETCDF_ERROR,
       line("NetCDF error: NetCDF: Variable not found") +
           line("NetCDF error in qmx_io, line" + blanks_then(10, "996"))},
      {"times_without_time", declarations(kTimeDims, "  char Times(DateStrLen) ;\n"),
       STATUS_NETCDF_ERROR,
       line("NetCDF error: NetCDF: Invalid dimension ID or name") +
           line("NetCDF error in qmx_io, line" + blanks_then(9, "1029"))},
  };
  for (const Case& c : cases) {
    const std::string file = make_file(c.name + ".nc", c.cdl);
    clear_messages();
    std::int32_t handle = -1, status = 0;
    ext_ncd_open_for_read(file, 0, 0, "", handle, status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(messages(), c.messages) << c.name;
    // Even a refused open holds a slot, so each case closes it, and the close returns OK.
    ext_ncd_ioclose(handle, status);
    EXPECT_EQ(status, STATUS_OK) << c.name;
  }
}

TEST_F(OpenCloseTest, UpdateOpenReportsUnderItsOwnSites) {
  const std::string file =
      make_file("int_times.nc", declarations(kTimeDims, "  int Times(Time, DateStrLen) ;\n"));
  std::int32_t handle = -1, status = 0;
  // The same int Times file gives the same status as on a read open, but the update path reports
  // it from its own site.
  ext_ncd_open_for_update(file, 0, 0, "", handle, status);
  EXPECT_EQ(status, STATUS_TYPE_MISMATCH);
  EXPECT_EQ(messages(), line("Warning TYPE MISMATCH in qmx_io, line" + blanks_then(9, "1142")));
}

TEST_F(OpenCloseTest, UpdateOpenRefusesTimesOfAnotherRank) {
  // A stamp written after an update open is one (DateStrLen, Time) slab:
  // "Times" must have exactly these two dimensions.
  struct Case {
    std::string name, dims, times;
  };
  const Case cases[] = {
      {"rank1", kTimeDims, "  char Times(DateStrLen) ;\n"},
      {"rank3", kTimeDims + "  n = 2 ;\n", "  char Times(Time, n, DateStrLen) ;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = make_file(c.name + ".nc", declarations(c.dims, c.times));
    // The bytes are kept so the end of the case can show that a refused update open and its close
    // leave the file unchanged.
    const std::string before = read_file(file);
    clear_messages();
    std::int32_t handle = -1, status = 0;
    ext_ncd_open_for_update(file, 0, 0, "", handle, status);
    EXPECT_EQ(status, STATUS_DIMENSIONS_INCONSISTENT);
    EXPECT_EQ(messages(),
              line("Warning TIMES BAD DIMENSIONS in qmx_io, line" + blanks_then(9, "1145")));
    ext_ncd_ioclose(handle, status);
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(read_file(file), before);
  }
}

// Only the lower-case md___ prefix and the exact name Times are left out: MD___xyz and Times2 stay
// listed, which gives two variables.
TEST_F(OpenCloseTest, MetadataVariablesAreNotListed) {
  const std::string file = make_file(
      "meta.nc", declarations(kTimeDims, kTimesVar + "  float md___xyz(Time) ;\n"
                                                     "  float MD___xyz(Time) ;\n"
                                                     "  float Times2(Time) ;\n"));
  open_read(file);
  const handle_record& record = handle_table[0];
  EXPECT_EQ(record.var_count, 2);
  EXPECT_EQ(record.var_names[0], "MD___xyz");
  EXPECT_EQ(record.var_names[1], "Times2");
}

// Names longer than 31 characters keep only their first 31.
TEST_F(OpenCloseTest, LongVariableNamesAreCutTo31) {
  const std::string long_name(40, 'a');
  const std::string file =
      make_file("long.nc", declarations(kTimeDims, kTimesVar + "  float " + long_name +
                                                       "(Time) ;\n"));
  open_read(file);
  EXPECT_EQ(handle_table[0].var_names[0], std::string(31, 'a'));
}

TEST_F(OpenCloseTest, EmptyFilesOpen) {
  // No data variable, and no time record.
  const std::string file = make_file("empty.nc", declarations(kTimeDims, kTimesVar));
  const std::int32_t handle = open_read(file);
  // Buffers prefilled with '?' show that running out of times or of variables writes nothing into
  // them.
  std::string stamp(19, '?'), name(31, '?');
  std::int32_t status = 0;
  ext_ncd_get_next_time(handle, stamp, status);
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(stamp, std::string(19, '?'));
  ext_ncd_get_next_var(handle, name, status);
  EXPECT_EQ(status, STATUS_NO_MORE_VARIABLES);
  EXPECT_EQ(messages(), "");
}

// A file with `records` time records written with the library (no fill, so
// it stays small on disk).
void write_records(const std::string& file, std::size_t records) {
  // Writing only the record at index records - 1 grows the unlimited Time dimension to `records`;
  // no earlier record is written.
  int nc = 0, dims[2], var = 0;
  ASSERT_EQ(nc_create(file.c_str(), NC_CLOBBER, &nc), NC_NOERR);
  int old_mode = 0;
  // Without NC_NOFILL the library would write fill values into every earlier record.
  ASSERT_EQ(nc_set_fill(nc, NC_NOFILL, &old_mode), NC_NOERR);
  ASSERT_EQ(nc_def_dim(nc, "Time", NC_UNLIMITED, &dims[0]), NC_NOERR);
  ASSERT_EQ(nc_def_dim(nc, "DateStrLen", 19, &dims[1]), NC_NOERR);
  ASSERT_EQ(nc_def_var(nc, "Times", NC_CHAR, 2, dims, &var), NC_NOERR);
  ASSERT_EQ(nc_enddef(nc), NC_NOERR);
  const std::size_t start[2] = {records - 1, 0}, count[2] = {1, 19};
  ASSERT_EQ(nc_put_vara_text(nc, var, start, count, "2024-09-01_00:00:00"), NC_NOERR);
  ASSERT_EQ(nc_close(nc), NC_NOERR);
}

TEST_F(OpenCloseTest, TimeRecordLimit) {
  const std::string file = (dir_ / "many.nc").string();
  // 900000 records open; the same file with one more record is refused below.
  write_records(file, 900000);
  const std::int32_t handle = open_read(file);
  EXPECT_EQ(handle_table[handle - 1].time_count, 900000);
  EXPECT_EQ(handle_table[handle - 1].time_stamps.at(900000), "2024-09-01_00:00:00");
  std::int32_t status = -1;
  ext_ncd_ioclose(handle, status);

  // NC_CLOBBER replaces the file at the same path with one of 900001 records.
  write_records(file, 900001);
  clear_messages();
  std::int32_t refused = -1;
  ext_ncd_open_for_read(file, 0, 0, "", refused, status);
  EXPECT_EQ(status, STATUS_TIME_DIMENSION_TOO_SMALL);
  EXPECT_EQ(messages(),
            line("Fatal TOO MANY TIME VALUES in qmx_io, line" + blanks_then(9, "1035")));
}

TEST_F(OpenCloseTest, MoreThan2000DataVariablesAreRefused) {
  const std::string file = (dir_ / "wide.nc").string();
  int nc = 0, dims[2], var = 0;
  ASSERT_EQ(nc_create(file.c_str(), NC_CLOBBER, &nc), NC_NOERR);
  ASSERT_EQ(nc_def_dim(nc, "Time", NC_UNLIMITED, &dims[0]), NC_NOERR);
  ASSERT_EQ(nc_def_dim(nc, "DateStrLen", 19, &dims[1]), NC_NOERR);
  ASSERT_EQ(nc_def_var(nc, "Times", NC_CHAR, 2, dims, &var), NC_NOERR);
  // Declares 2001 one-dimensional data variables besides Times; the open refuses this many.
  for (int n = 0; n < 2001; ++n) {
    ASSERT_EQ(nc_def_var(nc, ("V" + std::to_string(n)).c_str(), NC_FLOAT, 1, dims, &var),
              NC_NOERR);
  }
  // nc_close ends define mode itself, so a file with no data needs no nc_enddef.
  ASSERT_EQ(nc_close(nc), NC_NOERR);
  std::int32_t handle = -1, status = 0;
  ext_ncd_open_for_read(file, 0, 0, "", handle, status);
  EXPECT_EQ(status, STATUS_TOO_MANY_VARIABLES);
  EXPECT_EQ(messages(),
            line("Warning TOO MANY VARIABLES in qmx_io, line" + blanks_then(9, "1060")));
}

TEST_F(OpenCloseTest, OneStepWriteOpenIsNotSupported) {
  // handle starts at 5 to show that the call resets it to 0 and does nothing else.
  std::int32_t handle = 5, status = 0;
  ext_ncd_open_for_write("x.nc", 0, 0, "", handle, status);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(status, STATUS_NOOP);
  EXPECT_EQ(messages(), "");
}

TEST_F(OpenCloseTest, CloseTwiceAndCloseInDryRun) {
  const std::string file = make_file("model.nc", model_cdl());
  std::int32_t handle = -1, status = -1;
  ext_ncd_open_for_read_begin(file, 0, 0, "", handle, status);
  ASSERT_EQ(status, STATUS_OK);
  // The begin call leaves the slot in the dry-run state; close warns about it but still releases
  // the slot.
  EXPECT_EQ(handle_table[handle - 1].file_state, FILE_DRY_RUN);
  ext_ncd_ioclose(handle, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(messages(), line("Warning TRY TO CLOSE DRYRUN in ext_ncd_ioclose qmx_io, line" +
                             blanks_then(9, "1375")));
  clear_messages();
  // The slot is already released, so the second close is refused as a bad handle, printed as -14.
  ext_ncd_ioclose(handle, status);
  EXPECT_EQ(status, STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(), line("Warning Status =" + blanks_then(11, "-14") +
                             "  in ext_ncd_ioclose qmx_io, line" + blanks_then(9, "1365")));
}

TEST_F(OpenCloseTest, SyncRedefAndEnddefByState) {
  const std::string file = make_file("model.nc", model_cdl());
  const std::int32_t reading = open_read(file);
  std::int32_t status = -1;
  // Sync on a file open for reading succeeds without a message.
  ext_ncd_iosync(reading, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(messages(), "");

  // redef on a read-only file warns, then passes on the library's write-to-read-only error, and
  // the state stays FILE_READING.
  ext_ncd_redef(reading, status);
  EXPECT_EQ(status, STATUS_NETCDF_ERROR);
  EXPECT_EQ(messages(), line("Warning FILE OPEN FOR READ in qmx_io, line" + blanks_then(9, "1478")) +
                            line("NetCDF error: NetCDF: Write to read only") +
                            line("NetCDF error in qmx_io, line" + blanks_then(9, "1489")));
  EXPECT_EQ(handle_table[reading - 1].file_state, FILE_READING);

  std::int32_t updating = -1;
  // The same file, opened again for update, takes a second slot in FILE_UPDATING.
  ext_ncd_open_for_update(file, 0, 0, "", updating, status);
  ASSERT_EQ(status, STATUS_OK);
  EXPECT_EQ(handle_table[updating - 1].file_state, FILE_UPDATING);
  clear_messages();
  // Sync and enddef both refuse a file in the updating state with BAD_FILE_STATE, each from its
  // own site.
  ext_ncd_iosync(updating, status);
  EXPECT_EQ(status, STATUS_BAD_FILE_STATE);
  EXPECT_EQ(messages(), line("Fatal error BAD FILE STATUS in ext_ncd_iosync qmx_io, line" +
                             blanks_then(9, "1433")));
  clear_messages();
  ext_ncd_enddef(updating, status);
  EXPECT_EQ(status, STATUS_BAD_FILE_STATE);
  EXPECT_EQ(messages(),
            line("Fatal error BAD FILE STATUS in qmx_io, line" + blanks_then(9, "1530")));
  ext_ncd_ioclose(updating, status);
  EXPECT_EQ(status, STATUS_OK);
}

}  // namespace
