// The time-frame and variable cursors, and the time record of a stamp.
#include <string>

#include "access_layer_fixture.hpp"
#include "model_fixture.hpp"
#include "qmx_io_write.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

class TimeFramesTest : public AccessLayerTest {
 protected:
  void SetUp() override {
    AccessLayerTest::SetUp();
    file_ = make_file("model.nc", model_cdl());
  }
  std::string file_;
};

std::string blanks_then(int blanks, const std::string& number) {
  return std::string(blanks, ' ') + number;
}

// Each of the three stamps comes back in record order. One more call reports STATUS_NO_MORE_TIMES,
// leaves stamp holding the last frame and leaves the cursor at 3, so the cursor does not move past
// the final frame.
TEST_F(TimeFramesTest, FramesInRecordOrderThenNoMoreTimes) {
  const std::int32_t handle = open_read(file_);
  // The buffer has the 19-character width of a stamp, and each successful call overwrites all of
  // it.
  std::string stamp(19, ' ');
  std::int32_t status = -1;
  for (const char* expected : kStamps) {
    ext_ncd_get_next_time(handle, stamp, status);
    EXPECT_EQ(status, STATUS_OK);
    EXPECT_EQ(stamp, expected);
  }
  ext_ncd_get_next_time(handle, stamp, status);
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(stamp, kStamps[2]);
  // Handles count from 1, so handle N is kept in handle_table[N - 1].
  EXPECT_EQ(handle_table[handle - 1].time_cursor, 3);
  EXPECT_EQ(messages(), "");
}

TEST_F(TimeFramesTest, VariablesOfEveryFrame) {
  const std::int32_t handle = open_read(file_);
  // name starts as 31 '?' characters, so the later check for blank padding shows that the call
  // fills the whole buffer and does not just write the name.
  std::string stamp(19, ' '), name(31, '?');
  std::int32_t status = -1;
  // The variable list belongs to a frame, so a time step comes before the first variable request.
  ext_ncd_get_next_time(handle, stamp, status);
  ext_ncd_get_next_var(handle, name, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(name, "T2" + std::string(29, ' '));
  // Eight more calls after T2 reach the ninth variable, HLEV, which is the last variable in the
  // model file.
  for (int n = 2; n <= 9; ++n) ext_ncd_get_next_var(handle, name, status);
  EXPECT_EQ(name, "HLEV" + std::string(27, ' '));
  // Asking again past the end keeps giving STATUS_NO_MORE_VARIABLES and leaves name holding the
  // last variable that was returned.
  for (int again = 0; again < 3; ++again) {
    ext_ncd_get_next_var(handle, name, status);
    EXPECT_EQ(status, STATUS_NO_MORE_VARIABLES);
  }
  EXPECT_EQ(name, "HLEV" + std::string(27, ' '));
  // Moving to the next frame starts the variable list again from T2.
  ext_ncd_get_next_time(handle, stamp, status);
  // The name is cut or blank-padded to the caller's length: a 3-character buffer gets "T2 ".
  std::string short_name(3, '?');
  ext_ncd_get_next_var(handle, short_name, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(short_name, "T2 ");
  EXPECT_EQ(messages(), "");
}

TEST_F(TimeFramesTest, SetTime) {
  const std::int32_t handle = open_read(file_);
  std::int32_t status = -1;
  // An 18-character stamp, one short, is refused with STATUS_DATE_LENGTH and a warning.
  ext_ncd_set_time(handle, std::string(kStamps[1]).substr(0, 18), status);
  EXPECT_EQ(status, STATUS_DATE_LENGTH);
  EXPECT_EQ(messages(), line("Warning DATE STRING ERROR in qmx_io, line" + blanks_then(9, "2884")));
  clear_messages();
  // A stamp with the right form that the file does not hold gives STATUS_TIME_NOT_FOUND and writes
  // no message.
  ext_ncd_set_time(handle, "2030-01-01_00:00:00", status);
  EXPECT_EQ(status, STATUS_TIME_NOT_FOUND);
  EXPECT_EQ(messages(), "");
  // Setting the second frame puts the cursor there, so the next get_next_time returns the third
  // frame.
  ext_ncd_set_time(handle, kStamps[1], status);
  EXPECT_EQ(status, STATUS_OK);
  std::string stamp(19, ' ');
  ext_ncd_get_next_time(handle, stamp, status);
  EXPECT_EQ(stamp, kStamps[2]);
}

TEST_F(TimeFramesTest, PreviousTimeStepsBackToBeforeTheFirstFrame) {
  const std::int32_t handle = open_read(file_);
  std::string stamp(19, ' ');
  std::int32_t status = -1;
  ext_ncd_get_next_time(handle, stamp, status);
  ext_ncd_get_next_time(handle, stamp, status);
  // After two forward steps, one step back returns the first frame.
  ext_ncd_get_previous_time(handle, stamp, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(stamp, kStamps[0]);
  // A step back from the first frame is refused, stamp is left unchanged and the cursor is set to
  // 0, before the first frame. A further step back is refused again, and the next forward step
  // gives frame 1.
  ext_ncd_get_previous_time(handle, stamp, status);
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(stamp, kStamps[0]);
  EXPECT_EQ(handle_table[handle - 1].time_cursor, 0);
  ext_ncd_get_previous_time(handle, stamp, status);
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(messages(), "");
  ext_ncd_get_next_time(handle, stamp, status);
  EXPECT_EQ(stamp, kStamps[0]);
}

TEST_F(TimeFramesTest, CursorRefusalsByState) {
  std::int32_t updating = -1, dry_run = -1, status = -1;
  // One handle is opened for update and one is only at the begin stage of a read open. The
  // messages from opening are then cleared, so each case sees only its own message.
  ext_ncd_open_for_update(file_, 0, 0, "", updating, status);
  ext_ncd_open_for_read_begin(file_, 0, 0, "", dry_run, status);
  std::string stamp(19, ' '), name(31, ' ');
  clear_messages();

  // A handle opened for update may still step forward through the times.
  ext_ncd_get_next_time(updating, stamp, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(stamp, kStamps[0]);

  // Each case makes one call through the captured status and compares the status and the exact
  // text of the message.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::int32_t status;
    std::string messages;
  };
  const Case cases[] = {
      {"set_time updating", [&] { ext_ncd_set_time(updating, kStamps[0], status); },
       STATUS_BAD_FILE_STATE,
       line("Fatal error BAD FILE STATUS in qmx_io, line" + blanks_then(9, "2921"))},
      {"previous updating", [&] { ext_ncd_get_previous_time(updating, stamp, status); },
       STATUS_BAD_FILE_STATE,
       line("Fatal error BAD FILE STATUS in qmx_io, line" + blanks_then(9, "3009"))},
      {"next_time dry run", [&] { ext_ncd_get_next_time(dry_run, stamp, status); },
       STATUS_READ_IN_DRY_RUN, line("Warning DRYRUN READ in qmx_io, line" + blanks_then(9, "2949"))},
      {"set_time dry run", [&] { ext_ncd_set_time(dry_run, kStamps[0], status); },
       STATUS_FILE_NOT_COMMITTED,
       line("Warning FILE NOT COMMITTED in qmx_io, line" + blanks_then(9, "2900"))},
      {"next_var dry run", [&] { ext_ncd_get_next_var(dry_run, name, status); },
       STATUS_READ_IN_DRY_RUN, line("Warning DRYRUN READ in qmx_io, line" + blanks_then(9, "3040"))},
      {"next_time bad handle", [&] { ext_ncd_get_next_time(0, stamp, status); },
       STATUS_BAD_HANDLE,
       line("Warning Status =" + blanks_then(11, "-14") + "  in qmx_io, line" +
            blanks_then(9, "2939"))},
  };
  for (const Case& c : cases) {
    clear_messages();
    // status is reset to -1 so that a call which does not set it cannot pass by keeping the value
    // from the case before.
    status = -1;
    c.call();
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(messages(), c.messages) << c.what;
  }

  // A slot whose open failed is still closed.
  std::int32_t failed = -1;
  // The open of a missing file fails, but failed still refers to a slot, so the call reports
  // STATUS_FILE_NOT_OPENED rather than STATUS_BAD_HANDLE.
  ext_ncd_open_for_read((dir_ / "missing.nc").string(), 0, 0, "", failed, status);
  clear_messages();
  ext_ncd_get_next_var(failed, name, status);
  EXPECT_EQ(status, STATUS_FILE_NOT_OPENED);
  EXPECT_EQ(messages(), line("Warning FILE NOT OPENED in qmx_io, line" + blanks_then(9, "3036")));
}

// end_of_frame only checks the handle. Unlike get_next_time, handle 0 gives STATUS_BAD_HANDLE here
// without writing any message.
TEST_F(TimeFramesTest, EndOfFrameOnlyLooksTheHandleUp) {
  const std::int32_t handle = open_read(file_);
  std::int32_t status = -1;
  ext_ncd_end_of_frame(handle, status);
  EXPECT_EQ(status, STATUS_OK);
  ext_ncd_end_of_frame(0, status);
  EXPECT_EQ(status, STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(), "");
}

// In read mode the index is the 1-based record that holds the stamp, so the third stamp gives 3. A
// short stamp gives STATUS_BAD_DATE. An unknown stamp gives a warning that names it, while
// set_time stays silent in the same case.
TEST_F(TimeFramesTest, TimeIndexOnReading) {
  const std::int32_t handle = open_read(file_);
  std::int32_t index = 0, status = -1;
  gettimeindex("read", handle, kStamps[2], index, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(index, 3);
  gettimeindex("read", handle, std::string(kStamps[2]).substr(0, 18), index, status);
  EXPECT_EQ(status, STATUS_BAD_DATE);
  EXPECT_EQ(messages(), line("Warning DATE STRING ERROR in qmx_io, line" + blanks_then(10, "368")));
  clear_messages();
  gettimeindex("read", handle, "2030-01-01_00:00:00", index, status);
  EXPECT_EQ(status, STATUS_TIME_NOT_FOUND);
  EXPECT_EQ(messages(), line("Warning TIME 2030-01-01_00:00:00 NOT FOUND in qmx_io, line" +
                             blanks_then(10, "410")));
}

// The stamps of "Times" in the file, record 1 first.
std::string stored_stamps(const std::string& file) {
  // Reads Times directly through the netCDF C API, without the access layer, so the test checks
  // what was actually written. The record count is the length of the first dimension of Times.
  int nc = 0, var = 0, dims[2] = {0, 0};
  std::size_t records = 0;
  EXPECT_EQ(nc_open(file.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  nc_inq_varid(nc, "Times", &var);
  nc_inq_vardimid(nc, var, dims);
  nc_inq_dimlen(nc, dims[0], &records);
  std::string stored(records * 19, '?');
  const std::size_t start[2] = {0, 0}, count[2] = {records, 19};
  // With no records nothing is read, and the empty string is returned.
  if (records > 0) {
    EXPECT_EQ(nc_get_vara_text(nc, var, start, count, stored.data()), NC_NOERR);
  }
  nc_close(nc);
  return stored;
}

// In write mode a stamp is compared only with the last stamp written. So a, b, a gets three
// records: the second a is not the last stamp when it arrives.
TEST_F(TimeFramesTest, TimeIndexOnWritingComparesTheLastStampOnly) {
  const std::string a = "2025-01-01_00:00:00", b = "2025-01-01_06:00:00";
  const std::string file = (dir_ / "written.nc").string();
  std::int32_t handle = -1, status = -1, index = 0;
  ext_ncd_open_for_write_begin(file, 0, 0, "", handle, status);
  ext_ncd_open_for_write_commit(handle, status);
  ASSERT_EQ(status, STATUS_OK);
  std::int32_t records[3] = {};
  gettimeindex("write", handle, a, records[0], status);
  // A mode with trailing blanks still counts as write mode.
  gettimeindex("write  ", handle, b, records[1], status);
  gettimeindex("write", handle, a, records[2], status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(records[0], 1);
  EXPECT_EQ(records[1], 2);
  EXPECT_EQ(records[2], 3);
  // A repeated stamp keeps its frame; a read finds the first slot holding it.
  gettimeindex("write", handle, a, index, status);
  EXPECT_EQ(index, 3);
  gettimeindex("read", handle, a, index, status);
  EXPECT_EQ(index, 1);
  ext_ncd_ioclose(handle, status);
  EXPECT_EQ(status, STATUS_OK);
  // After close the file holds a, b, a, which is 57 characters.
  EXPECT_EQ(stored_stamps(file), a + b + a);
  EXPECT_EQ(messages(), "");
}

// After an update open, write mode looks through all the stored stamps. A stamp already in the
// file gets its own record (kStamps[1] gives 2). New stamps go after record 3 (a gives 4, b gives
// 5), and repeats get their records again even when they were not the last written.
TEST_F(TimeFramesTest, TimeIndexAfterAnUpdateOpenFindsOrAppends) {
  const std::string a = "2025-01-01_00:00:00", b = "2025-01-01_06:00:00";
  std::int32_t handle = -1, status = -1;
  ext_ncd_open_for_update(file_, 0, 0, "", handle, status);
  ASSERT_EQ(status, STATUS_OK);
  struct Write {
    std::string stamp;
    std::int32_t record;
  };
  const Write writes[] = {{kStamps[1], 2}, {a, 4}, {kStamps[0], 1}, {b, 5}, {a, 4},
                          {kStamps[2], 3}, {b, 5}};
  for (const Write& w : writes) {
    std::int32_t index = 0;
    gettimeindex("write", handle, w.stamp, index, status);
    EXPECT_EQ(status, STATUS_OK) << w.stamp;
    EXPECT_EQ(index, w.record) << w.stamp;
  }
  ext_ncd_ioclose(handle, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(stored_stamps(file_),
            std::string(kStamps[0]) + kStamps[1] + kStamps[2] + a + b);
  EXPECT_EQ(messages(), "");
}

TEST_F(TimeFramesTest, TimeIndexPastTheLastSlot) {
  std::int32_t handle = -1, status = -1, index = 0;
  ext_ncd_open_for_write_begin((dir_ / "full.nc").string(), 0, 0, "", handle, status);
  ext_ncd_open_for_write_commit(handle, status);
  // Setting last_time_index to kMaxTimes means any new stamp would need a record past the last
  // slot, so the call gives STATUS_NO_MORE_TIMES and the TIME EOF warning.
  handle_table[handle - 1].last_time_index = kMaxTimes;
  gettimeindex("write", handle, "2025-01-01_00:00:00", index, status);
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(messages(), line("Warning TIME EOF in qmx_io, line" + blanks_then(10, "383")));
  clear_messages();

  // After an update open the record after the last one held is the next.
  std::int32_t updating = -1;
  ext_ncd_open_for_update(file_, 0, 0, "", updating, status);
  ASSERT_EQ(status, STATUS_OK);
  // Filling held with kMaxTimes blank stamps leaves no record for a new stamp. The refused write
  // adds nothing, and the file keeps its three records.
  handle_table[updating - 1].time_stamps.held.assign(std::size_t{kMaxTimes} * 19, ' ');
  gettimeindex("write", updating, "2025-01-01_00:00:00", index, status);
  EXPECT_EQ(status, STATUS_NO_MORE_TIMES);
  EXPECT_EQ(messages(), line("Warning TIME EOF in qmx_io, line" + blanks_then(10, "383")));
  ext_ncd_ioclose(updating, status);
  EXPECT_EQ(stored_stamps(file_).size(), 3u * 19);
}

}  // namespace
