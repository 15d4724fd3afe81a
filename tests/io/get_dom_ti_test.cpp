// Reading global attributes in the five value types.
#include <string>

#include "access_layer_fixture.hpp"
#include "model_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// Builds the fixed-width number fields of the messages. Line numbers come out 13 wide (10 blanks
// before "124", 11 before "83"), and the status field is 14 wide.
std::string blanks_then(int blanks, const std::string& number) {
  return std::string(blanks, ' ') + number;
}

// Every test starts with the model file open for reading; handle_ holds its handle.
class GetDomTiTest : public AccessLayerTest {
 protected:
  void SetUp() override {
    AccessLayerTest::SetUp();
    file_ = make_file("model.nc", model_cdl());
    handle_ = open_read(file_);
  }
  std::string file_;
  std::int32_t handle_ = 0;
};

TEST_F(GetDomTiTest, NumbersAndCounts) {
  float reals[5] = {-1, -1, -1, -1, -1};
  std::int32_t delivered = -1, status = -1;
  ext_ncd_get_dom_ti_real(handle_, "DX", reals, 1, delivered, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(reals[0], 0.5f);
  EXPECT_EQ(delivered, 1);

  // TRIPLE holds more values than the count of 1. Only the first is delivered, the status reports
  // more data, and reals[1] keeps its -1.
  ext_ncd_get_dom_ti_real(handle_, "TRIPLE", reals, 1, delivered, status);
  EXPECT_EQ(status, STATUS_MORE_DATA_AVAILABLE);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(reals[0], 1.5f);
  EXPECT_EQ(reals[1], -1.0f);

  std::int32_t ints[5] = {-1, -1, -1, -1, -1};
  // A count of 5 above the single stored value delivers 1 and leaves the remaining slots
  // untouched.
  ext_ncd_get_dom_ti_integer(handle_, "BOTTOM-TOP_GRID_DIMENSION", ints, 5, delivered, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(ints[1], -1);

  // A double attribute read as 4-byte reals, a float one as 8-byte reals.
  ext_ncd_get_dom_ti_real(handle_, "DT", reals, 1, delivered, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(reals[0], 30.25f);
  double d = 0;
  ext_ncd_get_dom_ti_double(handle_, "CEN_LAT", &d, 1, delivered, status);
  EXPECT_EQ(d, 25.5);

  // The flags are preset to the opposite of the result: only a stored 1 reads as true.
  bool flags[3] = {false, true, true};
  ext_ncd_get_dom_ti_logical(handle_, "FLAGS", flags, 3, delivered, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_TRUE(flags[0]);
  EXPECT_FALSE(flags[1]);
  EXPECT_FALSE(flags[2]);  // a stored 2 is false

  // No count, nothing delivered.
  ext_ncd_get_dom_ti_real(handle_, "TRIPLE", reals, 0, delivered, status);
  // Even with a count of zero, the status still reports that more data is available.
  EXPECT_EQ(status, STATUS_MORE_DATA_AVAILABLE);
  EXPECT_EQ(delivered, 0);
  EXPECT_EQ(messages(), "");
}

TEST_F(GetDomTiTest, Text) {
  // The text is blank-padded to the buffer's length. A 2-wide buffer receives blanks only, gets
  // STRING_TOO_LONG and produces one warning line.
  std::string title(10, '?');
  std::int32_t status = -1;
  ext_ncd_get_dom_ti_char(handle_, "TITLE", title, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(title, "abc       ");
  std::string narrow(2, '?');
  ext_ncd_get_dom_ti_char(handle_, "TITLE", narrow, status);
  EXPECT_EQ(status, STATUS_STRING_TOO_LONG);
  EXPECT_EQ(narrow, "  ");
  EXPECT_EQ(messages(), line("Warning LEN CHAR STRING > LEN DATA in ext_ncd_get_dom_ti CHAR, line" +
                             blanks_then(10, "124")));
}

TEST_F(GetDomTiTest, Refusals) {
  std::int32_t ints[1] = {-1}, delivered = -1, status = -1;
  // A missing attribute produces two message lines and leaves both the values and the delivered
  // count untouched.
  ext_ncd_get_dom_ti_integer(handle_, "MISSING", ints, 1, delivered, status);
  EXPECT_EQ(status, STATUS_NETCDF_ERROR);
  EXPECT_EQ(messages(), line("NetCDF error: NetCDF: Attribute not found") +
                            line("NetCDF error in ext_ncd_get_dom_ti INTEGER, line" +
                                 blanks_then(11, "83") + "  Element MISSING"));
  EXPECT_EQ(ints[0], -1);
  EXPECT_EQ(delivered, -1);

  clear_messages();
  float reals[1] = {-1};
  // An integer attribute read as real, and a real one read as text, are refused with
  // TYPE_MISMATCH.
  ext_ncd_get_dom_ti_real(handle_, "WEST-EAST_GRID_DIMENSION", reals, 1, delivered, status);
  EXPECT_EQ(status, STATUS_TYPE_MISMATCH);
  EXPECT_EQ(messages(), line("Warning TYPE MISMATCH in ext_ncd_get_dom_ti REAL, line" +
                             blanks_then(11, "91")));
  clear_messages();
  std::string text(8, ' ');
  ext_ncd_get_dom_ti_char(handle_, "DX", text, status);
  EXPECT_EQ(status, STATUS_TYPE_MISMATCH);
  EXPECT_EQ(messages(), line("Warning TYPE MISMATCH in ext_ncd_get_dom_ti CHAR, line" +
                             blanks_then(11, "99")));
  clear_messages();
  // Handle 0 lies outside the slot range, so the call returns BAD_HANDLE, printed as -14, and
  // leaves reals unchanged.
  ext_ncd_get_dom_ti_real(0, "DX", reals, 1, delivered, status);
  EXPECT_EQ(status, STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(), line("Warning Status =" + blanks_then(11, "-14") +
                             "  in ext_ncd_get_dom_ti REAL, line" + blanks_then(11, "57")));
  EXPECT_EQ(reals[0], -1.0f);
}

TEST_F(GetDomTiTest, FileStates) {
  std::int32_t updating = -1, dry_run = -1, status = -1, delivered = -1;
  // The dry-run handle from open_for_read_begin answers OK without delivering anything. The update
  // handle is refused as a bad file state.
  ext_ncd_open_for_update(file_, 0, 0, "", updating, status);
  ext_ncd_open_for_read_begin(file_, 0, 0, "", dry_run, status);
  float dx = -1;
  ext_ncd_get_dom_ti_real(dry_run, "DX", &dx, 1, delivered, status);
  EXPECT_EQ(status, STATUS_OK);
  EXPECT_EQ(dx, -1.0f);
  EXPECT_EQ(delivered, -1);
  EXPECT_EQ(messages(), "");

  ext_ncd_get_dom_ti_real(updating, "DX", &dx, 1, delivered, status);
  EXPECT_EQ(status, STATUS_BAD_FILE_STATE);
  EXPECT_EQ(messages(), line("Fatal error BAD FILE STATUS in ext_ncd_get_dom_ti REAL, line" +
                             blanks_then(10, "153")));
  clear_messages();
  // Slots are indexed by handle minus 1. Forcing the writing state makes a read return
  // READ_WRITE_ONLY.
  handle_table[dry_run - 1].file_state = FILE_WRITING;
  std::int32_t ints[1];
  ext_ncd_get_dom_ti_integer(dry_run, "DX", ints, 1, delivered, status);
  EXPECT_EQ(status, STATUS_READ_WRITE_ONLY);
  EXPECT_EQ(messages(), line("Warning READ WRITE ONLY FILE in ext_ncd_get_dom_ti INTEGER, line" +
                             blanks_then(11, "76")));
}

}  // namespace
