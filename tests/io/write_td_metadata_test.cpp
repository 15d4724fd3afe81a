// Time-dependent metadata: the formed names, definition in the dry run, one
// row per frame after the commit, reading rows back, and the refusals,
// including items whose formed names collide or are too long.
#include <string>
#include <vector>

#include "write_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

using WriteTdMetadataTest = WriteTest;

std::string b(int n) { return std::string(n, ' '); }

const std::string kDomain = "E_X_T_D_O_M_A_I_N_M_E_T_A_DATA_";

std::string formed(const std::string& element, const std::string& var, std::size_t length) {
  std::string name(length, '*');
  std::int32_t s = -99;
  getname(element, var, name, s);
  EXPECT_EQ(s, STATUS_OK);
  return name;
}

TEST_F(WriteTdMetadataTest, FormedNames) {
  EXPECT_EQ(formed("SOUTH-NORTH_GRID_DIMENSION", "U", 80),
            "md___south_north_grid_dimensionu" + b(48));
  EXPECT_EQ(formed("A:B  ", kDomain, 80), "md___a_be_x_t_d_o_m_a_i_n_m_e_t_a_data_" + b(41));
  EXPECT_EQ(formed("Elem", "V", 10), "md___elemv");
}

class TdRoundTrip : public WriteTdMetadataTest {
 protected:
  // Defines and writes items over the frames A and B, then closes.
  void write_file() {
    const std::int32_t h = begin("td.nc");
    const std::vector<float> field(5, 0.0f);
    EXPECT_EQ(write(h, kStampA, "T", field.data(), TYPE_REAL, "Z", whole({5})), STATUS_OK);
    std::int32_t s = -99;
    const float row3[3] = {1, 2, 3};
    ext_ncd_put_var_td_real(h, "R", kStampA, "T", row3, 3, s);
    EXPECT_EQ(s, STATUS_OK);
    ext_ncd_put_var_td_real(h, "R", kStampA, "T", row3, 3, s);
    EXPECT_EQ(s, STATUS_TWO_TRAININGS);
    ext_ncd_put_var_td_real(h, "Z", kStampA, "T", row3, 0, s);
    EXPECT_EQ(s, STATUS_PUT_ZERO_WORDS);
    const float row5[5] = {10, 20, 30, 40, 50};
    ext_ncd_put_var_td_real(h, "FIVE", kStampA, "T", row5, 5, s);
    ext_ncd_put_var_td_char(h, "NAME", kStampA, "T", std::string(24, 'x'), s);
    ext_ncd_put_var_td_char(h, "STAMP", kStampA, "T", std::string(19, 's'), s);
    const std::int32_t step = 1;
    ext_ncd_put_dom_td_integer(h, "STEP", kStampA, &step, 1, s);
    EXPECT_EQ(s, STATUS_OK);
    EXPECT_EQ(messages(), "");  // the two refusals above are silent
    ASSERT_EQ(commit(h), STATUS_OK);

    const float a[2] = {7, 8};
    ext_ncd_put_var_td_real(h, "R", kStampA, "T", a, 2, s);
    EXPECT_EQ(s, STATUS_OK);
    const float four[4] = {1, 2, 3, 4};
    ext_ncd_put_var_td_real(h, "R", kStampA, "T", four, 4, s);
    EXPECT_EQ(s, STATUS_MORE_THAN_EXISTS);
    ext_ncd_put_var_td_real(h, "FIVE", kStampA, "T", row5, 5, s);
    ext_ncd_put_var_td_char(h, "NAME", kStampA, "T", "abcdefghijklmnopqrstuvwx", s);
    EXPECT_EQ(s, STATUS_OK);
    ext_ncd_put_var_td_char(h, "NAME", kStampA, "T", std::string(30, 'y'), s);
    EXPECT_EQ(s, STATUS_MORE_THAN_EXISTS);
    const std::int32_t two = 2;
    ext_ncd_put_var_td_integer(h, "NEVER", kStampA, "T", &two, 1, s);
    EXPECT_EQ(s, STATUS_METADATA_NOT_FOUND);
    // A new stamp appends a frame without any field written at it.
    ext_ncd_put_dom_td_integer(h, "STEP", kStampB, &two, 1, s);
    EXPECT_EQ(s, STATUS_OK);
    EXPECT_EQ(messages(),
              line("Warning COUNT TOO LONG in ext_ncd_put_var_td REAL, line" + b(10) + "170") +
                  line("Warning COUNT TOO LONG in ext_ncd_put_var_td CHAR, line" + b(10) + "170") +
                  line("Warning METADATA NOT FOUND in ext_ncd_put_var_td INTEGER, line" + b(10) +
                       "156"));
    clear_messages();
    EXPECT_EQ(close(h), STATUS_OK);
  }
};

TEST_F(TdRoundTrip, RowsReadBack) {
  write_file();
  const std::int32_t r = open_read(path_);
  EXPECT_EQ(handle_table[r - 1].time_count, 2);
  std::int32_t s = -99, n = -1;
  float r3[3] = {0, 0, 0};
  ext_ncd_get_var_td_real(r, "R", kStampA, "T", r3, 3, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(r3[0], 7);
  EXPECT_EQ(r3[1], 8);
  float r8[8] = {};
  ext_ncd_get_var_td_real(r, "FIVE", kStampA, "T", r8, 8, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(r8[4], 50);
  float first3[3] = {};
  ext_ncd_get_var_td_real(r, "FIVE", kStampA, "T", first3, 3, n, s);
  EXPECT_EQ(s, STATUS_MORE_DATA_AVAILABLE);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(first3[2], 30);
  std::string forty(40, '*');
  ext_ncd_get_var_td_char(r, "NAME", kStampA, "T", forty, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(forty, "abcdefghijklmnopqrstuvwx" + b(16));
  std::int32_t step = 0;
  ext_ncd_get_var_td_integer(r, "STEP", kStampB, kDomain, &step, 1, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(step, 2);
  EXPECT_EQ(messages(), "");
  std::string ten(10, ' ');
  ext_ncd_get_var_td_char(r, "NAME", kStampA, "T", ten, s);
  EXPECT_EQ(s, STATUS_STRING_TOO_LONG);
  EXPECT_EQ(messages(),
            line("Warning LEN CHAR STRING > LEN DATA in ext_ncd_get_var_td CHAR, line" + b(10) +
                 "189"));

  const int nc = open_library();
  EXPECT_EQ(var_dim_names(nc, "md___stampt"), (std::vector<std::string>{"Time", "DateStrLen"}));
  EXPECT_EQ(var_dim_names(nc, "md___fivet"), (std::vector<std::string>{"Time", "DIM0002"}));
  EXPECT_EQ(var_dim_names(nc, "md___rt"), (std::vector<std::string>{"Time", "DIM0003"}));
  nc_close(nc);
}

TEST_F(WriteTdMetadataTest, SpellingsOfOneItemAreOneItem) {
  // Case, "-" and ":" against "_" do not tell items apart: every spelling
  // forms the same stored name, and the get side reads it back.
  const std::int32_t h = begin("spellings.nc");
  std::int32_t s = -99;
  const float one = 1, two = 2;
  const std::int32_t nx = 4, nx2 = 5;
  ext_ncd_put_var_td_real(h, "RV", kStampA, "T", &one, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  ext_ncd_put_var_td_real(h, "rv", kStampA, "t", &one, 1, s);
  EXPECT_EQ(s, STATUS_TWO_TRAININGS);
  ext_ncd_put_dom_td_integer(h, "WEST-EAST_GRID_DIMENSION", kStampA, &nx, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  ext_ncd_put_dom_td_integer(h, "WEST_EAST_GRID_DIMENSION", kStampA, &nx, 1, s);
  EXPECT_EQ(s, STATUS_TWO_TRAININGS);
  EXPECT_EQ(messages(), "");  // a second definition of an item is silent
  ASSERT_EQ(commit(h), STATUS_OK);
  ext_ncd_put_var_td_real(h, "rv", kStampA, "t", &two, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  ext_ncd_put_dom_td_integer(h, "West_East:Grid_Dimension", kStampA, &nx2, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(close(h), STATUS_OK);
  // The items of the slot are released with it.
  EXPECT_EQ(handle_table[h - 1].meta_var_items.capacity(), 0u);

  const std::int32_t r = open_read(path_);
  float got = 0;
  std::int32_t n = 0, dim = 0;
  ext_ncd_get_var_td_real(r, "RV", kStampA, "T", &got, 1, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(got, 2);
  ext_ncd_get_dom_td_integer(r, "WEST-EAST_GRID_DIMENSION", kStampA, &dim, 1, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(dim, 5);
  EXPECT_EQ(messages(), "");
}

TEST_F(WriteTdMetadataTest, CollidingAndOverlongNamesAreRefused) {
  const std::int32_t h = begin("clash.nc");
  std::int32_t s = -99;
  const float c[1] = {2}, d[1] = {3};
  // Element and variable name meet in one text: "X" of "YT" is "XY" of "T".
  ext_ncd_put_var_td_real(h, "X", kStampA, "YT", d, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  ext_ncd_put_var_td_real(h, "XY", kStampA, "T", d, 1, s);
  EXPECT_EQ(s, STATUS_TWO_TRAININGS);
  const std::string e44(44, 'e'), e45(45, 'e');
  ext_ncd_put_dom_td_real(h, e45, kStampA, d, 1, s);
  EXPECT_EQ(s, STATUS_STRING_TOO_LONG);
  ext_ncd_put_dom_td_real(h, e44, kStampA, d, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(messages(),
            line("Warning METADATA NAME IN USE in ext_ncd_put_var_td REAL, line" + b(10) +
                 "107  Element XY") +
                line("Warning METADATA NAME TOO LONG in ext_ncd_put_var_td REAL, line" + b(10) +
                     "101  Element " + e45));
  clear_messages();
  ASSERT_EQ(commit(h), STATUS_OK);
  ext_ncd_put_var_td_real(h, "xy", kStampA, "t", c, 1, s);
  EXPECT_EQ(s, STATUS_METADATA_NOT_FOUND);
  ext_ncd_put_dom_td_real(h, e45, kStampA, c, 1, s);
  EXPECT_EQ(s, STATUS_STRING_TOO_LONG);
  ext_ncd_put_var_td_real(h, "X", kStampA, "YT", d, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  ext_ncd_put_dom_td_real(h, e44, kStampA, d, 1, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(messages(),
            line("Warning METADATA NOT FOUND in ext_ncd_put_var_td REAL, line" + b(10) + "156") +
                line("Warning METADATA NAME TOO LONG in ext_ncd_put_var_td REAL, line" + b(10) +
                     "151  Element " + e45));
  clear_messages();
  EXPECT_EQ(close(h), STATUS_OK);

  const std::int32_t r = open_read(path_);
  float got = 0;
  std::int32_t n = 0;
  ext_ncd_get_var_td_real(r, "X", kStampA, "YT", &got, 1, n, s);
  EXPECT_EQ(got, 3);  // the refused item did not land on it
  ext_ncd_get_dom_td_real(r, e44, kStampA, &got, 1, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(got, 3);
  EXPECT_EQ(messages(), "");
}

TEST_F(WriteTdMetadataTest, PutRefusals) {
  const std::int32_t h = begin("p.nc");
  std::int32_t s = -99;
  const float v = 1;
  ext_ncd_put_var_td_real(h, "R", kStampA.substr(0, 18), "T", &v, 1, s);
  EXPECT_EQ(s, STATUS_DATE_LENGTH);
  ext_ncd_put_var_td_logical(0, "R", kStampA, "T", nullptr, 1, s);
  EXPECT_EQ(s, STATUS_BAD_HANDLE);
  ASSERT_EQ(commit(h), STATUS_OK);
  const bool t = true;
  ext_ncd_put_var_td_logical(h, "R", kStampA, "T", &t, 0, s);
  EXPECT_EQ(s, STATUS_METADATA_NOT_FOUND);
  EXPECT_EQ(close(h), STATUS_OK);
  const std::int32_t r = open_read(path_);
  ext_ncd_put_dom_td_double(r, "R", kStampA, nullptr, 1, s);
  EXPECT_EQ(s, STATUS_WRITE_READ_ONLY);
  EXPECT_EQ(messages(),
            line("Warning DATE STRING ERROR in ext_ncd_put_var_td REAL, line" + b(11) + "67") +
                line("Warning Status =" + b(11) + "-14  in ext_ncd_put_var_td LOGICAL, line" +
                     b(11) + "74") +
                line("Warning METADATA NOT FOUND in ext_ncd_put_var_td LOGICAL, line" + b(10) +
                     "156") +
                line("Warning WRITE READ ONLY FILE in ext_ncd_put_var_td DOUBLE, line" + b(11) +
                     "94"));
}

TEST_F(WriteTdMetadataTest, GetRefusals) {
  const std::string file = make_file(
      "m.nc",
      "netcdf m {\ndimensions:\n  Time = UNLIMITED ;\n  DateStrLen = 19 ;\n  n = 2 ;\n"
      "variables:\n  char Times(Time, DateStrLen) ;\n  float md___rt(Time, n) ;\n"
      "  int md___it(Time, n) ;\n  float md___cubet(Time, n, n) ;\n"
      "data:\n  Times = \"" + kStampA + "\" ;\n  md___rt = 1, 2 ;\n  md___it = 3, 4 ;\n}\n");
  const std::int32_t r = open_read(file);
  std::int32_t s = -99, n = 0;
  float f[2] = {0, 0};
  std::int32_t i[2] = {0, 0};
  ext_ncd_get_var_td_real(r, "R", kStampA, "T", f, 0, n, s);
  EXPECT_EQ(s, STATUS_GET_ZERO_WORDS);
  ext_ncd_get_var_td_real(r, "NONE", kStampA, "T", f, 2, n, s);
  EXPECT_EQ(s, STATUS_NETCDF_ERROR);
  ext_ncd_get_var_td_real(r, "I", kStampA, "T", f, 2, n, s);
  EXPECT_EQ(s, STATUS_TYPE_MISMATCH);
  ext_ncd_get_var_td_integer(r, "R", kStampA, "T", i, 2, n, s);
  EXPECT_EQ(s, STATUS_TYPE_MISMATCH);
  ext_ncd_get_var_td_real(r, "CUBE", kStampA, "T", f, 2, n, s);
  EXPECT_EQ(s, STATUS_METADATA_NOT_1D);
  EXPECT_EQ(messages(),
            line("Warning ZERO LENGTH GET in ext_ncd_get_var_td REAL, line" + b(11) + "73") +
                line("NetCDF error: NetCDF: Variable not found") +
                line("NetCDF error in ext_ncd_get_var_td REAL, line" + b(10) +
                     "120  Element NONE") +
                line("Warning TYPE MISMATCH in ext_ncd_get_var_td REAL, line" + b(10) + "136") +
                line("Warning TYPE MISMATCH in ext_ncd_get_var_td INTEGER, line" + b(10) + "144") +
                line("Fatal MDVAR DIM NOT 1D in ext_ncd_get_var_td REAL, line" + b(10) + "152"));
  clear_messages();
  // A stamp the file does not hold; a shorter text is padded and names none.
  ext_ncd_get_var_td_real(r, "R", kStampB, "T", f, 2, n, s);
  EXPECT_EQ(s, STATUS_TIME_NOT_FOUND);
  EXPECT_EQ(messages(), line("Warning TIME " + kStampB + " NOT FOUND in qmx_io, line" + b(10) +
                             "410") +
                            line("Warning in ext_ncd_get_var_td REAL, line" + b(10) + "167"));
  clear_messages();
  ext_ncd_get_var_td_real(r, "R", "2024", "T", f, 2, n, s);
  EXPECT_EQ(s, STATUS_TIME_NOT_FOUND);
  ext_ncd_get_var_td_real(r, "R", kStampA + "xyz", "T", f, 2, n, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(f[1], 2);

  const std::int32_t w = begin("w.nc");
  ext_ncd_get_dom_td_real(w, "R", kStampA, f, 1, n, s);
  EXPECT_EQ(s, STATUS_READ_IN_DRY_RUN);
}

}  // namespace
