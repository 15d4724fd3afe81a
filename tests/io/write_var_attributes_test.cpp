// Variable attributes: put in the dry run on trained variables, read from
// files opened for reading, and the refusals of both families.
#include <string>
#include <vector>

#include "write_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

using WriteVarAttributesTest = WriteTest;

std::string b(int n) { return std::string(n, ' '); }

const std::vector<float> kZ = {1, 2};

const std::string kAttributesCdl =
    "netcdf a {\ndimensions:\n  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n  n = 2 ;\n"
    "variables:\n  char Times(Time, DateStrLen) ;\n"
    "  float T(Time, n) ;\n    T:FieldType = 104 ;\n    T:MemoryOrder = \"Z  \" ;\n"
    "    T:dbl = 1.5, 2.5, 3.5 ;\n    T:flt = 0.5f ;\n    T:txt = \"abc\" ;\n"
    "    T:lg = 1, 0, 2 ;\n}\n";

TEST_F(WriteVarAttributesTest, PutInTheDryRunOnly) {
  const std::int32_t h = begin("v.nc");
  EXPECT_EQ(write(h, kStampA, "T", kZ.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  std::int32_t s = -99;
  ext_ncd_put_var_ti_char(h, "units", "T", "K", s);
  EXPECT_EQ(s, STATUS_OK);
  ext_ncd_put_var_ti_char(h, "blank", "T", "    ", s);
  EXPECT_EQ(s, STATUS_OK);
  const bool flags[2] = {true, false};
  ext_ncd_put_var_ti_logical(h, "flags", "T", flags, 2, s);
  EXPECT_EQ(s, STATUS_OK);
  const float none = 0;
  ext_ncd_put_var_ti_real(h, "empty", "T", &none, 0, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(messages(), "");
  ASSERT_EQ(commit(h), STATUS_OK);
  ext_ncd_put_var_ti_char(h, "late", "T", "K", s);
  EXPECT_EQ(s, STATUS_METADATA_AFTER_COMMIT);
  EXPECT_EQ(messages(), line("Warning WRITE METADATA AFTER OPEN in ext_ncd_put_var_ti CHAR, line" +
                             b(11) + "78"));
  EXPECT_EQ(close(h), STATUS_OK);

  const int nc = open_library();
  int id = -1;
  nc_inq_varid(nc, "T", &id);
  EXPECT_EQ(text_attribute(nc, id, "units"), "K");
  EXPECT_EQ(text_attribute(nc, id, "blank"), std::string(1, '\0'));
  EXPECT_EQ(text_attribute(nc, id, "late"), "<no attribute>");
  int stored[2] = {-1, -1};
  nc_get_att_int(nc, id, "flags", stored);
  EXPECT_EQ(stored[0] * 10 + stored[1], 10);
  nc_close(nc);

  // Read back through the reading side.
  const std::int32_t r = open_read(path_);
  bool got[2] = {false, true};
  std::int32_t n = -1;
  ext_ncd_get_var_ti_logical(r, "flags", "T", got, 2, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_TRUE(got[0]);
  EXPECT_FALSE(got[1]);
  float empty = -1;
  ext_ncd_get_var_ti_real(r, "empty", "T", &empty, 1, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(empty, -1);
}

TEST_F(WriteVarAttributesTest, PutRefusals) {
  const std::int32_t h = begin("p.nc");
  EXPECT_EQ(write(h, kStampA, "T", kZ.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  // B's training fails: it keeps its name but holds no variable.
  EXPECT_EQ(write(h, kStampA, "B", kZ.data(), 999, "Z", whole({2})), STATUS_TYPE_NOT_FOUND);
  clear_messages();
  const float one = 1;
  std::int32_t s = -99;
  const std::string not_found = "Warning VARIABLE NOT FOUND in ext_ncd_put_var_ti REAL, line" +
                                b(11) + "88" + b(9) + "2000 ";
  struct Case {
    std::string var;
    std::string lines;
  };
  const Case cases[] = {{"X", line(not_found + "X")},
                        {"NULL", line(not_found + "NULL")},
                        {"B", line(not_found + "B")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.var);
    ext_ncd_put_var_ti_real(h, "a", c.var, &one, 1, s);
    EXPECT_EQ(s, STATUS_VARIABLE_NOT_FOUND);
    EXPECT_EQ(messages(), c.lines);
    clear_messages();
  }
  ext_ncd_put_var_ti_real(h, "bad/name", "T", &one, 1, s);
  EXPECT_EQ(s, STATUS_NETCDF_ERROR);
  EXPECT_EQ(messages(),
            line("NetCDF error: NetCDF: Name contains illegal characters") +
                line("NetCDF error for Var T Element bad/name in ext_ncd_put_var_ti REAL, line" +
                     b(10) + "124"));
  clear_messages();
  ext_ncd_put_var_ti_integer(0, "a", "T", nullptr, 1, s);
  EXPECT_EQ(s, STATUS_BAD_HANDLE);
  EXPECT_EQ(messages(), line("Warning Status =" + b(11) +
                             "-14  in ext_ncd_put_var_ti INTEGER, line" + b(11) + "61"));
}

TEST_F(WriteVarAttributesTest, GetValuesAndCounts) {
  const std::int32_t r = open_read(make_file("a.nc", kAttributesCdl));
  std::int32_t s = -99, n = -1;
  float values[5] = {0, 0, 0, 0, 0};
  ext_ncd_get_var_ti_real(r, "dbl", "T", values, 5, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(values[2], 3.5f);
  values[2] = 0;
  ext_ncd_get_var_ti_real(r, "dbl", "T", values, 2, n, s);
  EXPECT_EQ(s, STATUS_MORE_DATA_AVAILABLE);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(values[1], 2.5f);
  EXPECT_EQ(values[2], 0);
  double d = 0;
  ext_ncd_get_var_ti_double(r, "flt", "T", &d, 1, n, s);
  EXPECT_EQ(d, 0.5);
  bool lg[3] = {false, true, true};
  ext_ncd_get_var_ti_logical(r, "lg", "T", lg, 3, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_TRUE(lg[0]);
  EXPECT_FALSE(lg[1]);
  EXPECT_FALSE(lg[2]);  // a stored 2 is false
  std::string text = "0123456789";
  ext_ncd_get_var_ti_char(r, "txt", "T", text, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(text, "abc3456789");
  EXPECT_EQ(messages(), "");
}

TEST_F(WriteVarAttributesTest, GetRefusals) {
  const std::int32_t r = open_read(make_file("a.nc", kAttributesCdl));
  std::int32_t s = -99, n = -7;
  std::int32_t i = -7;
  float f = -7;
  ext_ncd_get_var_ti_integer(r, "flt", "T", &i, 1, n, s);
  EXPECT_EQ(s, STATUS_TYPE_MISMATCH);
  std::string two = "xy";
  ext_ncd_get_var_ti_char(r, "txt", "T", two, s);
  EXPECT_EQ(s, STATUS_STRING_TOO_LONG);
  EXPECT_EQ(two, "xy");
  ext_ncd_get_var_ti_real(r, "nothere", "T", &f, 1, n, s);
  EXPECT_EQ(s, STATUS_NETCDF_ERROR);
  EXPECT_EQ(f, -7);
  EXPECT_EQ(n, -7);
  ext_ncd_get_var_ti_real(r, "dbl", "Q", &f, 1, n, s);
  EXPECT_EQ(s, STATUS_VARIABLE_NOT_FOUND);
  ext_ncd_get_var_ti_real(0, "dbl", "T", &f, 0, n, s);
  EXPECT_EQ(s, STATUS_GET_ZERO_WORDS);
  EXPECT_EQ(messages(),
            line("Warning TYPE MISMATCH in ext_ncd_get_var_ti INTEGER, line" + b(10) + "118") +
                line("Warning LEN CHAR STRING > LEN DATA in ext_ncd_get_var_ti CHAR, line" + b(10) +
                     "137") +
                line("NetCDF error: NetCDF: Attribute not found") +
                line("NetCDF error in ext_ncd_get_var_ti REAL, line" + b(10) +
                     "103  Element nothere") +
                line("Warning VARIABLE NOT FOUND in ext_ncd_get_var_ti REAL, line" + b(11) + "94") +
                line("Warning ZERO LENGTH GET in ext_ncd_get_var_ti REAL, line" + b(11) + "60"));
  clear_messages();

  // The states that cannot be read.
  const std::int32_t w = begin("w.nc");
  EXPECT_EQ(write(w, kStampA, "T", kZ.data(), TYPE_REAL, "Z", whole({2})), STATUS_OK);
  ext_ncd_get_var_ti_real(w, "a", "T", &f, 1, n, s);
  EXPECT_EQ(s, STATUS_READ_IN_DRY_RUN);
  ASSERT_EQ(commit(w), STATUS_OK);
  ext_ncd_get_var_ti_real(w, "a", "T", &f, 1, n, s);
  EXPECT_EQ(s, STATUS_READ_WRITE_ONLY);
  std::int32_t u = -1;
  ext_ncd_open_for_update(make_file("u.nc", kAttributesCdl), 0, 0, "", u, s);
  ext_ncd_get_var_ti_real(u, "dbl", "T", &f, 1, n, s);
  EXPECT_EQ(s, STATUS_BAD_FILE_STATE);
  EXPECT_EQ(messages(),
            line("Warning DRYRUN READ in ext_ncd_get_var_ti REAL, line" + b(11) + "80") +
                line("Warning READ WONLY FILE in ext_ncd_get_var_ti REAL, line" + b(11) + "85") +
                line("Fatal error BAD FILE STATUS in ext_ncd_get_var_ti REAL, line" + b(10) +
                     "170"));
}

}  // namespace
