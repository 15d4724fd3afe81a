// A model file written through the whole protocol (write open, training,
// variable attributes and metadata definitions, commit, global attributes,
// three frames of fields and metadata, close) reads back value for value
// through the reading side and has the file layout a reader expects.
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "write_fixture.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// Grid sizes: x has 4 points, y 3 and z 2.
constexpr int kNx = 4, kNy = 3, kNz = 2;
const std::string kFrames[3] = {kStampA, kStampB, kStampC};

// The caller's arrays of one frame f (1..3), each filled by a formula of
// the frame and the file-order indices x, y, z (1-based), so the file's
// content can be predicted independently of the transposition.
float t2_of(int f, int x, int y) { return f * 100 + y * 10 + x; }
// The added 0.5 keeps every value exact in float, and it still shows a wrong fractional part.
float u_of(int f, int x, int y, int z) { return f * 1000 + z * 100 + y * 10 + x + 0.5f; }
// The 1e-12 term survives only in a double, so a narrowing anywhere in the path fails the
// comparison.
double q_of(int f, int x, int y, int z) { return f + x * 0.125 + y * 0.25 + z * 0.5 + 1e-12; }
std::int32_t nprec_of(int f, int x, int y) { return f * 50 + y * 7 + x; }
std::int32_t mask_of(int x, int y) { return (x + y) % 2; }
float w_of(int f, int x, int y, int z) { return -(f * 1000 + z * 100 + y * 10 + x); }

// Each array is laid out in its own memory order; only the T2 array has a halo.
struct Frame {
  // T2 "XY" inside a halo: memory 0..nx+1 x 0..ny+1, section 1..nx x 1..ny.
  std::vector<float> t2 = std::vector<float>((kNx + 2) * (kNy + 2), -1.0f);
  std::vector<float> u = std::vector<float>(kNx * kNz * kNy);          // "XZY": (x, z, y)
  std::vector<double> q = std::vector<double>(kNx * kNy * kNz);        // "XYZ"
  std::vector<std::int32_t> nprec = std::vector<std::int32_t>(kNy * kNx);  // "yx", mirrored
  std::vector<std::int32_t> mask = std::vector<std::int32_t>(kNx * kNy);   // "XY" logical
  std::vector<float> w = std::vector<float>(kNz * kNy * kNx);          // "zyx", mirrored
  std::vector<float> hlev = std::vector<float>(kNz);                   // "Z"
  double xtime = 0;                                                    // "0"
};

// For frame 1, memory index x + 6y of t2 holds t2_of(1, x, y); the halo row and column at 0 and 5
// keep -1.
Frame make_frame(int f) {
  Frame fr;
  for (int y = 1; y <= kNy; ++y)
    for (int x = 1; x <= kNx; ++x) {
      fr.t2[x + (kNx + 2) * y] = t2_of(f, x, y);  // memory index from 0
      // "yx" mirrored: memory (i = y, j = x) holds file point (nx+1-j, ny+1-i).
      fr.nprec[(y - 1) + kNy * (x - 1)] = nprec_of(f, kNx + 1 - x, kNy + 1 - y);
      fr.mask[(x - 1) + kNx * (y - 1)] = mask_of(x, y);
      for (int z = 1; z <= kNz; ++z) {
        // "XZY": x runs fastest, then z, then y.
        fr.u[(x - 1) + kNx * (z - 1) + kNx * kNz * (y - 1)] = u_of(f, x, y, z);
        fr.q[(x - 1) + kNx * (y - 1) + kNx * kNy * (z - 1)] = q_of(f, x, y, z);
        // "zyx" mirrored: memory (i = z, j = y, k = x) holds the mirrored point.
        fr.w[(z - 1) + kNz * (y - 1) + kNz * kNy * (x - 1)] =
            w_of(f, kNx + 1 - x, kNy + 1 - y, kNz + 1 - z);
      }
    }
  // For frame 2 the levels are 21 and 22.
  for (int z = 1; z <= kNz; ++z) fr.hlev[z - 1] = f * 10.0f + z;
  // 180.25 is exact in binary, so doubles compare exactly after the round trip.
  fr.xtime = f * 180.25;
  return fr;
}

// Memory spans 0..5 by 0..4, while the section writes only the 1..4 by 1..3 interior.
const Bounds kT2Bounds{{0, 0}, {kNx + 1, kNy + 1}, {1, 1}, {kNx, kNy}};

class WriteProtocolTest : public WriteTest {
 protected:
  // Writes (or, in the dry run, trains) every field of frame f.
  void write_fields(std::int32_t h, const std::string& stamp, const Frame& fr) {
    // T2 trains first, so its lengths 4 and 3 claim DIM0002 and DIM0003.
    EXPECT_EQ(write(h, stamp, "T2", fr.t2.data(), TYPE_REAL, "XY", kT2Bounds), STATUS_OK);
    // The names are given in "XZY" memory order, yet the file defines west_east, south_north and
    // bottom_top in x, y, z order.
    EXPECT_EQ(write(h, stamp, "U", fr.u.data(), TYPE_REAL, "XZY", whole({kNx, kNz, kNy}),
                    {"west_east", "bottom_top", "south_north"}),
              STATUS_OK);
    EXPECT_EQ(write(h, stamp, "Q", fr.q.data(), TYPE_DOUBLE, "XYZ", whole({kNx, kNy, kNz})),
              STATUS_OK);
    EXPECT_EQ(write(h, stamp, "NPREC", fr.nprec.data(), TYPE_INTEGER, "yx", whole({kNy, kNx})),
              STATUS_OK);
    EXPECT_EQ(write(h, stamp, "LMASK", fr.mask.data(), TYPE_LOGICAL, "XY", whole({kNx, kNy})),
              STATUS_OK);
    EXPECT_EQ(write(h, stamp, "W", fr.w.data(), TYPE_REAL, "zyx", whole({kNz, kNy, kNx})),
              STATUS_OK);
    EXPECT_EQ(write(h, stamp, "HLEV", fr.hlev.data(), TYPE_REAL, "Z", whole({kNz})), STATUS_OK);
    // Memory order "0" with an empty box is a scalar per frame, stored over Time alone.
    EXPECT_EQ(write(h, stamp, "XTIME", &fr.xtime, TYPE_DOUBLE, "0", scalar()), STATUS_OK);
  }

  // Time-dependent metadata of frame f (defined in the dry run with f = 1).
  void put_metadata(std::int32_t h, const std::string& stamp, int f) {
    std::int32_t s = -99;
    const float maxval[2] = {f * 1.5f, f * 2.5f};
    ext_ncd_put_var_td_real(h, "MAXVAL", stamp, "T2", maxval, 2, s);
    EXPECT_EQ(s, STATUS_OK);
    const bool flags[2] = {f % 2 == 1, f == 2};
    ext_ncd_put_var_td_logical(h, "FLAGS", stamp, "U", flags, 2, s);
    EXPECT_EQ(s, STATUS_OK);
    const double scale = f * 0.1;
    ext_ncd_put_var_td_double(h, "SCALE", stamp, "U", &scale, 1, s);
    EXPECT_EQ(s, STATUS_OK);
    const std::int32_t step = f * 12;
    ext_ncd_put_dom_td_integer(h, "STEP", stamp, &step, 1, s);
    EXPECT_EQ(s, STATUS_OK);
    // "frame 1 " is 8 characters, trailing blank included, and claims DIM0008 in the dry run.
    ext_ncd_put_dom_td_char(h, "LABEL", stamp, "frame " + std::to_string(f) + " ", s);
    EXPECT_EQ(s, STATUS_OK);
  }

  void put_variable_attributes(std::int32_t h) {
    std::int32_t s = -99;
    ext_ncd_put_var_ti_char(h, "units", "T2", "K   ", s);
    EXPECT_EQ(s, STATUS_OK);
    const float range[3] = {180.5f, 330.25f, 1.0f};
    ext_ncd_put_var_ti_real(h, "range", "T2", range, 3, s);
    EXPECT_EQ(s, STATUS_OK);
    const std::int32_t levels[2] = {2, 7};
    ext_ncd_put_var_ti_integer(h, "levels", "U", levels, 2, s);
    EXPECT_EQ(s, STATUS_OK);
    const double offset = 273.15;
    ext_ncd_put_var_ti_double(h, "offset", "U", &offset, 1, s);
    EXPECT_EQ(s, STATUS_OK);
    const bool staggered[2] = {true, false};
    ext_ncd_put_var_ti_logical(h, "staggered", "U", staggered, 2, s);
    EXPECT_EQ(s, STATUS_OK);
  }

  void put_global_attributes(std::int32_t h) {
    std::int32_t s = -99;
    const float dx = 0.18f;
    ext_ncd_put_dom_ti_real(h, "DX", &dx, 1, s);
    EXPECT_EQ(s, STATUS_OK);
    const std::int32_t dims[1] = {kNx + 1};
    // The trailing blanks are dropped; the reader asks for the name without them.
    ext_ncd_put_dom_ti_integer(h, "WEST-EAST_GRID_DIMENSION  ", dims, 1, s);
    EXPECT_EQ(s, STATUS_OK);
    const double dt[2] = {30.125, 1e-9};
    ext_ncd_put_dom_ti_double(h, "DT", dt, 2, s);
    EXPECT_EQ(s, STATUS_OK);
    const bool flags[3] = {true, false, true};
    ext_ncd_put_dom_ti_logical(h, "FLAGS", flags, 3, s);
    EXPECT_EQ(s, STATUS_OK);
    ext_ncd_put_dom_ti_char(h, "TITLE", "abc  ", s);
    EXPECT_EQ(s, STATUS_OK);
  }

  // The order matters: training, variable attributes and metadata definitions in the dry run, then
  // the commit, then global attributes before the first field write, then the frames.
  void write_whole_file() {
    const std::int32_t h = begin("written.nc");
    const Frame first = make_frame(1);
    // Frame 1's data goes through training first, which stores none of it; its values are written
    // in the loop below.
    write_fields(h, kStampA, first);  // the dry run: training
    put_variable_attributes(h);
    put_metadata(h, kStampA, 1);
    ASSERT_EQ(commit(h), STATUS_OK);
    put_global_attributes(h);
    for (int f = 1; f <= 3; ++f) {
      write_fields(h, kFrames[f - 1], make_frame(f));
      put_metadata(h, kFrames[f - 1], f);
    }
    EXPECT_EQ(close(h), STATUS_OK);
    EXPECT_EQ(messages(), "");
  }
};

TEST_F(WriteProtocolTest, ReadsBackThroughTheReadingSide) {
  write_whole_file();
  const std::int32_t h = open_read(path_);
  std::string stamp(19, ' ');
  for (int f = 1; f <= 3; ++f) {
    std::int32_t s = -99;
    ext_ncd_get_next_time(h, stamp, s);
    ASSERT_EQ(s, STATUS_OK);
    EXPECT_EQ(stamp, kFrames[f - 1]);
    const Frame want = make_frame(f);
    Frame got;
    std::fill(got.u.begin(), got.u.end(), 0.0f);
    // Only the section is filled, so the halo of the default Frame keeps its -1.
    EXPECT_EQ(read(h, stamp, "T2", got.t2.data(), TYPE_REAL, "XY", kT2Bounds), STATUS_OK);
    EXPECT_EQ(got.t2, want.t2);  // the halo stays as it was (-1)
    EXPECT_EQ(read(h, stamp, "U", got.u.data(), TYPE_REAL, "XZY", whole({kNx, kNz, kNy})),
              STATUS_OK);
    EXPECT_EQ(got.u, want.u);
    EXPECT_EQ(read(h, stamp, "Q", got.q.data(), TYPE_DOUBLE, "XYZ", whole({kNx, kNy, kNz})),
              STATUS_OK);
    EXPECT_EQ(got.q, want.q);
    EXPECT_EQ(read(h, stamp, "NPREC", got.nprec.data(), TYPE_INTEGER, "yx", whole({kNy, kNx})),
              STATUS_OK);
    EXPECT_EQ(got.nprec, want.nprec);
    EXPECT_EQ(read(h, stamp, "LMASK", got.mask.data(), TYPE_LOGICAL, "XY", whole({kNx, kNy})),
              STATUS_OK);
    EXPECT_EQ(got.mask, want.mask);
    EXPECT_EQ(read(h, stamp, "W", got.w.data(), TYPE_REAL, "zyx", whole({kNz, kNy, kNx})),
              STATUS_OK);
    EXPECT_EQ(got.w, want.w);
    EXPECT_EQ(read(h, stamp, "HLEV", got.hlev.data(), TYPE_REAL, "Z", whole({kNz})), STATUS_OK);
    EXPECT_EQ(got.hlev, want.hlev);
    EXPECT_EQ(read(h, stamp, "XTIME", &got.xtime, TYPE_DOUBLE, "0", scalar()), STATUS_OK);
    EXPECT_EQ(got.xtime, want.xtime);

    std::int32_t n = 0;
    float maxval[3] = {0, 0, 0};
    ext_ncd_get_var_td_real(h, "MAXVAL", stamp, "T2", maxval, 3, n, s);
    EXPECT_EQ(s, STATUS_OK);
    // n is the count actually stored, 2, though the buffer has room for 3.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(maxval[0], f * 1.5f);
    EXPECT_EQ(maxval[1], f * 2.5f);
    bool flags[2] = {false, false};
    ext_ncd_get_var_td_logical(h, "FLAGS", stamp, "U", flags, 2, n, s);
    EXPECT_EQ(s, STATUS_OK);
    EXPECT_EQ(flags[0], f % 2 == 1);
    EXPECT_EQ(flags[1], f == 2);
    double scale = 0;
    ext_ncd_get_var_td_double(h, "SCALE", stamp, "U", &scale, 1, n, s);
    EXPECT_EQ(scale, f * 0.1);
    std::int32_t step = 0;
    ext_ncd_get_dom_td_integer(h, "STEP", stamp, &step, 1, n, s);
    EXPECT_EQ(s, STATUS_OK);
    EXPECT_EQ(step, f * 12);
    std::string label(10, '*');
    ext_ncd_get_dom_td_char(h, "LABEL", stamp, label, s);
    EXPECT_EQ(s, STATUS_OK);
    // The 8 stored characters are followed by blanks up to the 10-character buffer, so "frame 1 "
    // reads back as "frame 1" with three blanks.
    EXPECT_EQ(label, "frame " + std::to_string(f) + "   ");
  }

  std::int32_t s = -99, n = 0;
  float dx = 0;
  ext_ncd_get_dom_ti_real(h, "DX", &dx, 1, n, s);
  EXPECT_EQ(dx, 0.18f);
  std::int32_t we = 0;
  ext_ncd_get_dom_ti_integer(h, "WEST-EAST_GRID_DIMENSION", &we, 1, n, s);
  EXPECT_EQ(we, kNx + 1);
  double dt[2] = {0, 0};
  ext_ncd_get_dom_ti_double(h, "DT", dt, 2, n, s);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(dt[0], 30.125);
  EXPECT_EQ(dt[1], 1e-9);
  bool flags[3] = {false, true, false};
  ext_ncd_get_dom_ti_logical(h, "FLAGS", flags, 3, n, s);
  EXPECT_TRUE(flags[0] && !flags[1] && flags[2]);
  std::string title(6, '*');
  ext_ncd_get_dom_ti_char(h, "TITLE", title, s);
  // The six-character buffer is blank-padded after "abc".
  EXPECT_EQ(title, "abc   ");

  std::string units(3, '*');
  ext_ncd_get_var_ti_char(h, "units", "T2", units, s);
  EXPECT_EQ(s, STATUS_OK);
  EXPECT_EQ(units, "K**");  // the characters after the stored ones stay
  float range[3] = {0, 0, 0};
  ext_ncd_get_var_ti_real(h, "range", "T2", range, 3, n, s);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(range[1], 330.25f);
  std::int32_t levels[2] = {0, 0};
  ext_ncd_get_var_ti_integer(h, "levels", "U", levels, 2, n, s);
  EXPECT_EQ(levels[1], 7);
  double offset = 0;
  ext_ncd_get_var_ti_double(h, "offset", "U", &offset, 1, n, s);
  EXPECT_EQ(offset, 273.15);
  bool staggered[2] = {false, true};
  ext_ncd_get_var_ti_logical(h, "staggered", "U", staggered, 2, n, s);
  EXPECT_TRUE(staggered[0]);
  EXPECT_FALSE(staggered[1]);
  EXPECT_EQ(messages(), "");
}

TEST_F(WriteProtocolTest, FileLayoutSeenByTheLibrary) {
  write_whole_file();
  const int nc = open_library();
  // "Time" first (unlimited), "DateStrLen" second, then the spatial
  // dimensions in the order the trainings defined them.
  int ndims = 0, unlimited = -1;
  nc_inq_ndims(nc, &ndims);
  nc_inq_unlimdim(nc, &unlimited);
  // The unlimited dimension has id 0, so Time is defined first.
  EXPECT_EQ(unlimited, 0);
  // The automatic names here match their library ids, e.g. DIM0007 is dimension 7, since Time sits
  // before the slot table.
  const std::vector<std::pair<std::string, std::size_t>> dims = {
      {"Time", 3},       {"DateStrLen", 19},  {"DIM0002", 4},   {"DIM0003", 3},
      {"west_east", 4},  {"south_north", 3},  {"bottom_top", 2}, {"DIM0007", 1},
      {"DIM0008", 8}};
  ASSERT_EQ(ndims, static_cast<int>(dims.size()));
  for (int d = 0; d < ndims; ++d) {
    char name[NC_MAX_NAME + 1] = {};
    std::size_t length = 0;
    nc_inq_dim(nc, d, name, &length);
    EXPECT_EQ(name, dims[d].first);
    EXPECT_EQ(length, dims[d].second);
  }
  EXPECT_EQ(var_dim_names(nc, "Times"), (std::vector<std::string>{"Time", "DateStrLen"}));
  // Three stamps of 19 characters with no terminators between them; the extra zero byte ends the
  // string.
  char stamps[3 * 19 + 1] = {};
  int times = -1;
  nc_inq_varid(nc, "Times", &times);
  nc_get_var_text(nc, times, stamps);
  EXPECT_EQ(std::string(stamps), kStampA + kStampB + kStampC);

  // Library order: "Time" first, then z, y, x. An automatic dimension is
  // the first one of its length, whatever its name.
  struct Expected {
    const char* name;
    nc_type type;
    int field_type;
    const char* order;
    std::vector<std::string> dims;
  };
  // Mirrored orders such as "yx" and "zyx" are stored as "XY " and "XYZ", padded to three
  // characters, and logicals are stored as NC_INT.
  const Expected vars[] = {
      {"T2", NC_FLOAT, 104, "XY ", {"Time", "DIM0003", "DIM0002"}},
      {"U", NC_FLOAT, 104, "XYZ", {"Time", "bottom_top", "south_north", "west_east"}},
      {"Q", NC_DOUBLE, 105, "XYZ", {"Time", "bottom_top", "DIM0003", "DIM0002"}},
      {"NPREC", NC_INT, 106, "XY ", {"Time", "DIM0003", "DIM0002"}},
      {"LMASK", NC_INT, 107, "XY ", {"Time", "DIM0003", "DIM0002"}},
      {"W", NC_FLOAT, 104, "XYZ", {"Time", "bottom_top", "DIM0003", "DIM0002"}},
      {"HLEV", NC_FLOAT, 104, "Z  ", {"Time", "bottom_top"}},
      {"XTIME", NC_DOUBLE, 105, "0  ", {"Time"}},
  };
  for (const Expected& v : vars) {
    SCOPED_TRACE(v.name);
    int id = -1;
    ASSERT_EQ(nc_inq_varid(nc, v.name, &id), NC_NOERR);
    nc_type type = NC_NAT;
    nc_inq_vartype(nc, id, &type);
    EXPECT_EQ(type, v.type);
    int field_type = 0;
    nc_get_att_int(nc, id, "FieldType", &field_type);
    EXPECT_EQ(field_type, v.field_type);
    EXPECT_EQ(text_attribute(nc, id, "MemoryOrder"), v.order);
    EXPECT_EQ(var_dim_names(nc, v.name), v.dims);
  }

  // Frame 2 of the stored fields, x fastest, by the formulas alone.
  auto frame = [&](const char* name, std::size_t per_frame, auto& values) {
    int id = -1;
    nc_inq_varid(nc, name, &id);
    values.resize(per_frame);
    std::size_t start[4] = {1, 0, 0, 0};
    std::size_t count[4] = {1, kNz, kNy, kNx};
    int nd = 0;
    nc_inq_varndims(nc, id, &nd);
    if (nd == 3) {
      count[1] = kNy;
      count[2] = kNx;
    }
    // The element type of the output vector picks the library call, so the library converts to
    // that type.
    if constexpr (std::is_same_v<typename std::decay_t<decltype(values)>::value_type, float>) {
      EXPECT_EQ(nc_get_vara_float(nc, id, start, count, values.data()), NC_NOERR);
    } else if constexpr (std::is_same_v<typename std::decay_t<decltype(values)>::value_type,
                                        double>) {
      EXPECT_EQ(nc_get_vara_double(nc, id, start, count, values.data()), NC_NOERR);
    } else {
      EXPECT_EQ(nc_get_vara_int(nc, id, start, count, values.data()), NC_NOERR);
    }
  };
  std::vector<float> t2, u, w;
  std::vector<double> q;
  std::vector<int> nprec, mask;
  frame("T2", kNx * kNy, t2);
  frame("U", kNx * kNy * kNz, u);
  frame("Q", kNx * kNy * kNz, q);
  frame("NPREC", kNx * kNy, nprec);
  frame("LMASK", kNx * kNy, mask);
  frame("W", kNx * kNy * kNz, w);
  // Mirrored NPREC and W were un-mirrored on the way in, so plain file point (x, y, z) holds the
  // formula's value.
  for (int z = 1; z <= kNz; ++z)
    for (int y = 1; y <= kNy; ++y)
      for (int x = 1; x <= kNx; ++x) {
        const int p2 = (x - 1) + kNx * (y - 1);
        const int p3 = p2 + kNx * kNy * (z - 1);
        if (z == 1) {
          EXPECT_EQ(t2[p2], t2_of(2, x, y));
          EXPECT_EQ(nprec[p2], nprec_of(2, x, y));
          EXPECT_EQ(mask[p2], mask_of(x, y));
        }
        EXPECT_EQ(u[p3], u_of(2, x, y, z));
        EXPECT_EQ(q[p3], q_of(2, x, y, z));
        EXPECT_EQ(w[p3], w_of(2, x, y, z));
      }

  // Time-dependent metadata: (row, Time) variables named from "md___".
  EXPECT_EQ(var_dim_names(nc, "md___maxvalt2"), (std::vector<std::string>{"Time", "bottom_top"}));
  EXPECT_EQ(var_dim_names(nc, "md___flagsu"), (std::vector<std::string>{"Time", "bottom_top"}));
  EXPECT_EQ(var_dim_names(nc, "md___stepe_x_t_d_o_m_a_i_n_m_e_t_a_data_"),
            (std::vector<std::string>{"Time", "DIM0007"}));
  // "frame 1 " is 8 characters: a new dimension of that length.
  EXPECT_EQ(var_dim_names(nc, "md___labele_x_t_d_o_m_a_i_n_m_e_t_a_data_"),
            (std::vector<std::string>{"Time", "DIM0008"}));
  int flags_id = -1;
  nc_inq_varid(nc, "md___flagsu", &flags_id);
  int flags[2] = {-1, -1};
  // Start 2 is the third record: frame 3 has flags (true, false), stored as 1 and 0.
  const std::size_t start[2] = {2, 0}, count[2] = {1, 2};
  nc_get_vara_int(nc, flags_id, start, count, flags);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 0);

  // Global attributes of the five types.
  nc_type type = NC_NAT;
  std::size_t length = 0;
  nc_inq_att(nc, NC_GLOBAL, "DX", &type, &length);
  EXPECT_EQ(type, NC_FLOAT);
  nc_inq_att(nc, NC_GLOBAL, "WEST-EAST_GRID_DIMENSION", &type, &length);
  EXPECT_EQ(type, NC_INT);
  nc_inq_att(nc, NC_GLOBAL, "DT", &type, &length);
  EXPECT_EQ(type, NC_DOUBLE);
  EXPECT_EQ(length, 2u);
  int logicals[3] = {-1, -1, -1};
  nc_get_att_int(nc, NC_GLOBAL, "FLAGS", logicals);
  // The three logicals read as digits give 101, i.e. 1, 0 and 1.
  EXPECT_EQ(logicals[0] * 100 + logicals[1] * 10 + logicals[2], 101);
  EXPECT_EQ(text_attribute(nc, NC_GLOBAL, "TITLE"), "abc");
  int units_var = -1;
  nc_inq_varid(nc, "T2", &units_var);
  // The variable attribute "K   " is stored without its trailing blanks.
  EXPECT_EQ(text_attribute(nc, units_var, "units"), "K");
  nc_close(nc);
}

}  // namespace
