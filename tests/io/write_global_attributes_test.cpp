// Global attributes written between the commit and the first field write,
// skipped silently outside that window, and refused in the states that
// cannot take them.
#include <string>
#include <vector>

#include "model_fixture.hpp"
#include "write_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

using WriteGlobalAttributesTest = WriteTest;

std::string b(int n) { return std::string(n, ' '); }

// True only when the library finds a global attribute of that name.
bool has_global(int nc, const std::string& name) {
  int id = -1;
  return nc_inq_attid(nc, NC_GLOBAL, name.c_str(), &id) == NC_NOERR;
}

TEST_F(WriteGlobalAttributesTest, WrittenOnlyBetweenCommitAndFirstFieldWrite) {
  const std::int32_t h = begin("g.nc");
  const std::vector<float> z = {1, 2};
  const float one = 1.0f;
  std::int32_t s = -99;
  EXPECT_EQ(write(h, kStampA, "A", z.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  // In the dry run the attribute is skipped silently: the status is OK, yet the file does not have
  // it.
  ext_ncd_put_dom_ti_real(h, "IN_DRY_RUN", &one, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  ASSERT_EQ(commit(h), STATUS_OK);
  // Trailing blanks of the name are dropped; the file holds "AFTER_COMMIT".
  ext_ncd_put_dom_ti_real(h, "AFTER_COMMIT  ", &one, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  // The text value loses its trailing blanks too, and an all-blank value is stored as empty text.
  ext_ncd_put_dom_ti_char(h, "TEXT", "abc  ", s);
  EXPECT_EQ(s, STATUS_OK);
  ext_ncd_put_dom_ti_char(h, "BLANK", "   ", s);
  EXPECT_EQ(s, STATUS_OK);
  const bool flags[3] = {true, false, true};
  ext_ncd_put_dom_ti_logical(h, "FLAGS", flags, 3, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "A", z.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  const std::int32_t five = 5;
  // This comes after the first committed field write, so it is skipped silently like the dry-run
  // one.
  ext_ncd_put_dom_ti_integer(h, "AFTER_FIELD", &five, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);
  EXPECT_EQ(messages(), "");

  const int nc = open_library();
  EXPECT_FALSE(has_global(nc, "IN_DRY_RUN"));
  EXPECT_TRUE(has_global(nc, "AFTER_COMMIT"));
  EXPECT_FALSE(has_global(nc, "AFTER_FIELD"));
  EXPECT_EQ(text_attribute(nc, NC_GLOBAL, "TEXT"), "abc");
  EXPECT_EQ(text_attribute(nc, NC_GLOBAL, "BLANK"), "");
  int stored[3] = {-1, -1, -1};
  nc_get_att_int(nc, NC_GLOBAL, "FLAGS", stored);
  // Logicals are stored as integers, 1 for true and 0 for false.
  EXPECT_EQ(std::vector<int>(stored, stored + 3), (std::vector<int>{1, 0, 1}));
  nc_close(nc);
}

TEST_F(WriteGlobalAttributesTest, ReadAndUpdateFiles) {
  const std::string file = make_file("model.nc", model_cdl());
  const std::int32_t r = open_read(file);
  const float one = 1.0f;
  std::int32_t s = -99;
  // On a read file the put is refused while no field has been read yet.
  ext_ncd_put_dom_ti_real(r, "X", &one, 1, s);
  EXPECT_EQ(s, STATUS_WRITE_READ_ONLY);
  EXPECT_EQ(messages(),
            line("Warning WRITE READ ONLY FILE in ext_ncd_put_dom_ti REAL, line" + b(11) + "70"));
  clear_messages();
  std::vector<float> t2(kNx * kNy);
  EXPECT_EQ(read(r, kStamps[0], "T2", t2.data(), TYPE_REAL, "XY", whole({kNx, kNy})), STATUS_OK);
  // After a field read, the same put reports OK with no message.
  ext_ncd_put_dom_ti_real(r, "X", &one, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(messages(), "");

  std::int32_t u = -1;
  ext_ncd_open_for_update(file, 0, 0, "", u, s);
  const std::int32_t five = 5;
  // A file opened for update is in a state that takes no global attributes; the refusal is a
  // fatal-error line.
  ext_ncd_put_dom_ti_integer(u, "X", &five, 1, s);
  EXPECT_EQ(s, STATUS_BAD_FILE_STATE);
  EXPECT_EQ(messages(),
            line("Fatal error BAD FILE STATUS in ext_ncd_put_dom_ti INTEGER, line" + b(10) + "160"));
}

TEST_F(WriteGlobalAttributesTest, BadHandlesAndThePredicates) {
  const double d = 1.0;
  // Handles 0 and 100 both fail the handle check, each with one warning line.
  for (std::int32_t handle : {0, 100}) {
    std::int32_t s = -99;
    ext_ncd_put_dom_ti_double(handle, "X", &d, 1, s);
    EXPECT_EQ(s, STATUS_BAD_HANDLE);
  }
  const std::string bad =
      line("Warning Status =" + b(11) + "-14  in ext_ncd_put_dom_ti DOUBLE, line" + b(11) + "56");
  EXPECT_EQ(messages(), bad + bad);
  clear_messages();
  // Handle 3 is not open in this test; the check answers false and warns with status -14.
  EXPECT_FALSE(ncd_is_first_operation(3));
  EXPECT_EQ(messages(), line("Warning Status =" + b(11) + "-14  in qmx_io, line" + b(10) + "829"));
  clear_messages();
  // This predicate writes two warning lines for the same bad handle.
  EXPECT_FALSE(ncd_ok_to_put_dom_ti(3));
  EXPECT_EQ(messages(), line("Warning Status =" + b(11) + "-14  in qmx_io, line" + b(9) + "2861") +
                            line("Warning Status =" + b(11) + "-14  in qmx_io, line" + b(10) + "780"));
}

TEST_F(WriteGlobalAttributesTest, RefusedNameLeavesTheFileWritable) {
  const std::int32_t h = begin("bad.nc");
  const std::vector<float> z = {1, 2};
  EXPECT_EQ(write(h, kStampA, "A", z.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  ASSERT_EQ(commit(h), STATUS_OK);
  const float one = 1.0f;
  std::int32_t s = -99;
  // The slash makes the library reject the name; the error line names the element.
  ext_ncd_put_dom_ti_real(h, "bad/name", &one, 1, s);
  EXPECT_EQ(s, STATUS_NETCDF_ERROR);
  EXPECT_EQ(messages(), line("NetCDF error: NetCDF: Name contains illegal characters") +
                            line("NetCDF error in ext_ncd_put_dom_ti REAL, line" + b(10) +
                                 "145  Element bad/name"));
  clear_messages();
  // The file is back in data mode: the next attribute and the fields go in.
  ext_ncd_put_dom_ti_real(h, "good", &one, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(write(h, kStampA, "A", z.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  EXPECT_EQ(close(h), STATUS_OK);
  EXPECT_EQ(messages(), "");
  const int nc = open_library();
  EXPECT_TRUE(has_global(nc, "good"));
  nc_close(nc);
}

}  // namespace
