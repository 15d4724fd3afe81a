/*
 * Tests the basic product writer and the surface product writer that runs after it. It uses a
 * hand-filled 5 x 3 standard grid and synthetic model frames sent through the whole field
 * pipeline. ProductCase fills every stack plane and level field with a value that encodes its
 * plane or field, level, point and frame, so a decoded record shows where each value went.
 * BasicFiles holds the six output files; each writer closes the files it is given, so every frame
 * after the first must reopen them. Descriptors, grid record, column description and data records
 * are compared line by line and value by value, a bad frame runs in a child process that must exit
 * without changing the basic files, and whole frames are read back through GrADS and imported with
 * CDO.
 */
#include "basic_product.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "basic_frame_fixture.hpp"
#include "expected_descriptor_lines.hpp"
#include "grads_reader.hpp"
#include "nc_value.hpp"
#include "product_checks.hpp"
#include "run_program.hpp"

using namespace tevanor;
using test::kUndef;

namespace {

// A blank descriptor line is 54 characters wide, the width the header and variable lines are
// padded to.
const std::string kBlank(54, ' ');

// The rotated surface stack lines up to ssq, the 2 m lines, the 10 m
// temperature and humidity lines, then the earth-relative 10 m wind.
const std::vector<std::string> kStackLines = test::concat({
    {test::kRotatedSurfaceStackLines.begin(), test::kRotatedSurfaceStackLines.begin() + 18},
    {" t02       0   0    2-m air temperature (K)           ",
     " td2       0   0    2-m dewpoint temperature (K)      "},
    {test::kRotatedSurfaceStackLines.begin() + 18, test::kRotatedSurfaceStackLines.begin() + 20},
    {" u10       0   0    10m zonal wind comp (m/s)         ",
     " v10       0   0    10m meridional wind (m/s)         "},
});

// One line per level field, each with 20 levels, in the order their records follow the 24 stack
// records.
const std::vector<std::string> kLevelLines = {
    " uu       20   0    zonal wind comp (m/s)             ",
    " vv       20   0    meridional wind (m/s)             ",
    " ww       20   0    vertical   wind (m/s)             ",
    " tt       20   0    air temperature (K)               ",
    " td       20   0    dewpoint temperature (K)          ",
    " qt       20   0    equiv. pot. temperature (K)       ",
    " gh       20   0    geopotential height (m)           ",
    " qq       20   0    specific humidity (kg/kg)         ",
    " cw       20   0    total condensate  (kg/kg)         ",
    " rh       20   0    relative humidity (%)             ",
};

// Each value 15 characters after a separating blank; the blank before the
// value that would reach column 80 stays at the end of the line.
const std::vector<std::string> kLevelList = {
    "    1000.000        950.0000        900.0000        850.0000     ",
    "    800.0000        750.0000        700.0000        650.0000     ",
    "    600.0000        550.0000        500.0000        450.0000     ",
    "    400.0000        350.0000        300.0000        250.0000     ",
    "    200.0000        150.0000        100.0000        55.00000    ",
};

// Stack plane p at (i, j): 100 p + 10 j + i; level field f at level L:
// 10000 (f + 1) + 100 L + 10 j + i; each plus 0.5 per frame.
float stack_value(int p, int i, int j, int frame) {
  // Frame 1 adds 0.5 to every value; e.g. plane 3 at (2, 1) in frame 1 is 300 + 10 + 2 + 0.5 =
  // 312.5.
  return static_cast<float>(100 * p + 10 * j + i) + 0.5f * static_cast<float>(frame);
}
// Field f is 0-based, so the first field starts at 10000; e.g. field 3 at level 11, point (1, 1),
// frame 0 is 40000 + 1100 + 10 + 1 = 41111.
float level_value(int f, int l, int i, int j, int frame) {
  return static_cast<float>(10000 * (f + 1) + 100 * l + 10 * j + i) + 0.5f * static_cast<float>(frame);
}

// A 5 x 3 standard grid at 0.5 degrees from (-61, 19) with its fields.
struct ProductCase {
  // Start date, domain, TDEF count and precipitation setting go into the descriptors and grid
  // record; tests change domain_id, center_on_storm and tdef_count to pick descriptor variants.
  RunConfig config;
  DomainAttributes domain;
  // Holds xtime in minutes, which the grid record splits into forecast hour and minute.
  FrameScalars frame;
  // Holds the standard grid and the fields interpolated onto it; write_surface_product takes the
  // whole state, write_basic_product the two parts.
  BasicProductState state;

  // frame_number shifts every value by 0.5 per frame, so records from different frames can be told
  // apart.
  explicit ProductCase(int frame_number = 0) {
    config.settings.start_date = 2008090800;
    config.settings.domain_id = 1;
    config.settings.tdef_count = 2;
    // The setting and the switch are both set; the precipitation test clears both to get the rate
    // line.
    config.settings.accumulate_precip = 1;
    config.switches.accumulate_precip = true;
    // Model resolution, written as the last two columns of the grid record (0.1800).
    domain.dx = 0.18f;
    domain.dy = 0.18f;
    frame.xtime = 7230.0f;  // 120 h 30 min
    StandardGrid& g = state.grid;
    g.nxo = 5;
    g.nyo = 3;
    g.dxo = g.dyo = 0.5f;
    // The rotated coordinate arrays are sized but not filled; only std_lon and std_lat get values.
    for (Field2* f : {&g.std_lon, &g.std_lat, &g.std_rlon, &g.std_rlat}) f->resize(5, 3);
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 5; ++i) {
        // Longitudes run from -61 to -59 and latitudes from 19 to 20; the grid record reports
        // these as the west, east, south and north bounds.
        g.std_lon(i, j) = -61.0f + 0.5f * static_cast<float>(i - 1);
        g.std_lat(i, j) = 19.0f + 0.5f * static_cast<float>(j - 1);
      }
    StandardGridFields& out = state.interpolated;
    // The record test expects 24 stack planes ahead of the level records.
    out.stack.resize(5, 3, kBasicStackPlanes);
    for (int p = 1; p <= kBasicStackPlanes; ++p)
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 5; ++i) out.stack(i, j, p) = stack_value(p, i, j, frame_number);
    // The record test expects 10 level fields of 20 levels each.
    for (int f = 0; f < kBasicLevelFieldCount; ++f) {
      out.levels[f].resize(5, 3, kBasicLevelCount);
      for (int l = 1; l <= kBasicLevelCount; ++l)
        for (int j = 1; j <= 3; ++j)
          for (int i = 1; i <= 5; ++i) out.levels[f](i, j, l) = level_value(f, l, i, j, frame_number);
    }
  }
};

// The data files take appended records, the .txt file appended text lines, and the .msg file is
// rewritten.
struct BasicFiles {
  OutputFile data, descriptor, grid_record, column_description, surface_data, surface_descriptor;
  explicit BasicFiles(const test::TempDir& dir)
      : data((dir / "basic_std.dat").string(), FileKind::AppendedRecords),
        descriptor((dir / "basic_std.ctl").string(), FileKind::Descriptor),
        grid_record((dir / "basic_std.txt").string(), FileKind::AppendedText),
        column_description((dir / "basic_std.msg").string(), FileKind::RewrittenText),
        surface_data((dir / "bas2d_std.dat").string(), FileKind::AppendedRecords),
        surface_descriptor((dir / "bas2d_std.ctl").string(), FileKind::Descriptor) {
    // Opening in the constructor prepares the first frame; later frames must call open() again.
    open();
  }
  // Reopens every file; needed before each frame after the first, because each writer closes the
  // files it was given.
  void open() {
    for (OutputFile* f : all()) f->open();
  }
  std::vector<OutputFile*> all() {
    return {&data, &descriptor, &grid_record, &column_description, &surface_data, &surface_descriptor};
  }
  // surface_data is not passed here, so it stays open after write_basic_product.
  BasicProductFiles basic() { return {data, descriptor, grid_record, column_description}; }
  SurfaceProductFiles surface() { return {surface_data, surface_descriptor}; }
};

using Adjust = std::function<void(ProductCase&, int frame)>;

// Writes frames 0 to frames - 1, the basic product before the surface product, applying adjust to
// each freshly built case before it is written.
void write_frames(const test::TempDir& dir, int frames, const Adjust& adjust = {}) {
  BasicFiles files(dir);
  for (int frame = 0; frame < frames; ++frame) {
    ProductCase c(frame);
    if (adjust) adjust(c, frame);
    if (frame > 0) files.open();
    write_basic_product(c.config, c.domain, c.frame, c.state.grid, c.state.interpolated,
                        files.basic());
    write_surface_product(c.config, c.state, files.surface());
  }
}

// domain_id 2 gives relative axes in both descriptors, so the two descriptors share their head
// lines apart from DSET and TITLE.
TEST(BasicProduct, DescriptorsLineByLine) {
  test::TempDir dir;
  write_frames(dir, 1, [](ProductCase& c, int) { c.config.settings.domain_id = 2; });
  const std::vector<std::string> head = {kBlank,
                                         " DSET    basic_std.dat                                ",
                                         " TITLE   Basic p-level data on standard latlon grid   ",
                                         " OPTIONS sequential big_endian                        ",
                                         " UNDEF   0.10E+26",
                                         kBlank,
                                         // Relative axes: (1 - 5) * 0.5 * 0.5, (1 - 3) * 0.5 * 0.5.
                                         " XDEF      5   LINEAR   -1.00000    0.50000",
                                         " YDEF      3   LINEAR   -0.50000    0.50000"};
  const std::vector<std::string> tail = {" ENDVARS                                              ", kBlank};
  // The basic descriptor declares 20 pressure levels and VARS 34: 24 stack variables plus 10 level
  // fields.
  const auto basic = test::concat({head,
                                   {" ZDEF     20   LEVELS"},
                                   kLevelList,
                                   {" TDEF      2   LINEAR   00:00Z01JAN0001  1yr", kBlank, " VARS 34"},
                                   kStackLines,
                                   kLevelLines,
                                   tail});
  // 8 head lines + ZDEF + 5 level-list lines + TDEF, blank, VARS + 24 + 10 + 2 tail lines = 53.
  ASSERT_EQ(basic.size(), 53u);
  EXPECT_EQ(test::file_lines(dir / "basic_std.ctl"), basic);

  auto surface_head = head;
  surface_head[1] = " DSET    bas2d_std.dat                                ";
  surface_head[2] = " TITLE   Surface-level data on standard latlon grid   ";
  // The surface descriptor has one level and only the 24 stack variables: 8 + 4 + 24 + 2 = 38
  // lines.
  const auto surface = test::concat({surface_head,
                                     {" ZDEF      1   LINEAR          1          1 ",
                                      " TDEF      2   LINEAR   00:00Z01JAN0001  1yr", kBlank, " VARS 24"},
                                     kStackLines,
                                     tail});
  ASSERT_EQ(surface.size(), 38u);
  EXPECT_EQ(test::file_lines(dir / "bas2d_std.ctl"), surface);
}

// Index 6 of a descriptor is its XDEF line and index 7 its YDEF line.
TEST(BasicProduct, RelativeOrAbsoluteAxesAndThePrecipitationLine) {
  const std::string absolute_x = " XDEF      5   LINEAR  -61.00000    0.50000";
  const std::string absolute_y = " YDEF      3   LINEAR   19.00000    0.50000";
  const std::string relative_x = " XDEF      5   LINEAR   -1.00000    0.50000";
  // Domain 1 alone gives absolute axes in both descriptors; center_on_storm makes only the basic
  // one relative; domains 2 and 3 are relative in both.
  struct Case {
    int domain_id, center_on_storm;
    bool basic_relative, surface_relative;
  } cases[] = {{1, 0, false, false}, {1, 1, true, false}, {2, 0, true, true}, {3, 1, true, true}};
  for (const auto& c : cases) {
    ProductCase p;
    p.config.settings.domain_id = c.domain_id;
    p.config.settings.center_on_storm = c.center_on_storm;
    const auto basic = descriptor_lines(basic_descriptor(p.config, p.state.grid));
    const auto surface = descriptor_lines(surface_descriptor(p.config, p.state.grid));
    EXPECT_EQ(basic[6], c.basic_relative ? relative_x : absolute_x) << c.domain_id << c.center_on_storm;
    EXPECT_EQ(surface[6], c.surface_relative ? relative_x : absolute_x) << c.domain_id << c.center_on_storm;
    // YDEF is checked only where it is absolute; its first value, 19, is std_lat at row 1.
    if (!c.surface_relative) {
      EXPECT_EQ(surface[7], absolute_y);
    }
  }
  ProductCase p;
  // Without accumulation, the eighth stack line becomes the rate line: index 24 in the basic
  // descriptor and 19 in the surface descriptor.
  p.config.settings.accumulate_precip = 0;
  p.config.switches.accumulate_precip = false;
  EXPECT_EQ(descriptor_lines(basic_descriptor(p.config, p.state.grid))[24],
            " prc       0   0    precipitation rate (mm/hr)        ");
  EXPECT_EQ(descriptor_lines(surface_descriptor(p.config, p.state.grid))[19],
            " prc       0   0    precipitation rate (mm/hr)        ");
  // 601 points at 0.06: (1 - 601) * 0.5 * 0.06 = -18.
  p.state.grid.nxo = 601;
  p.state.grid.dxo = 0.06f;
  // Domain 2 gives the relative form, whose first value depends only on nxo and dxo.
  p.config.settings.domain_id = 2;
  EXPECT_EQ(descriptor_lines(basic_descriptor(p.config, p.state.grid))[6],
            " XDEF    601   LINEAR  -18.00000    0.06000");
}

// Two frames one hour apart each append one grid record line, while the column description is
// rewritten each time.
TEST(BasicProduct, GridRecordAndColumnDescription) {
  test::TempDir dir;
  write_frames(dir, 2, [](ProductCase& c, int frame) { c.frame.xtime = 7230.0f + 60.0f * frame; });
  const auto records = test::file_lines(dir / "basic_std.txt");
  ASSERT_EQ(records.size(), 2u);
  // The columns are date, hour, minute, domain, nxo, nyo, north 19 + 2 x 0.5 = 20, south 19, west
  // -61, east -61 + 4 x 0.5 = -59, then output and model resolution.
  EXPECT_EQ(records[0],
            "2008090800  120 30  1     5    3  20.0000  19.0000  -61.0000  -59.0000  0.5000  0.5000"
            "  0.1800  0.1800");
  // The fixed-width columns make this record 102 characters long.
  EXPECT_EQ(records[0].size(), 102u);
  // The second frame's 7290 minutes give 121 h 30 min.
  EXPECT_EQ(records[1].substr(0, 18), "2008090800  121 30");

  const std::string blank58(58, ' ');
  // The Example column stays the same whatever the frame (e.g. 997 x 721 points, not 5 x 3), and
  // after two frames the file holds a single copy.
  const std::vector<std::string> msg = {
      blank58,
      " Column  Description of the Data                   Example",
      " ------  -------------------------------------  ----------",
      "    1    Starting date:                         2008090800",
      "    2    Forecast hour:                                120",
      "    3    Forecast minute:                               30",
      "    4    Domain number:                                  1",
      "    5    Number of grid points in X-direction:         997",
      "    6    Number of grid points in Y-direction:         721",
      "    7    Northern  most  latitude   (degree):      40.2000",
      "    8    Southern  most  latitude   (degree):      -3.0000",
      "    9    Western   most  longitude  (degree):    -110.0000",
      "   10    Eastern   most  longitude  (degree):     -50.0000",
      "   11    Output resolution in X-dir (degree):       0.0600",
      "   12    Output resolution in Y-dir (degree):       0.0600",
      "   13    Model  resolution in X-dir (degree):       0.1800",
      "   14    Model  resolution in Y-dir (degree):       0.1800",
      blank58,
  };
  EXPECT_EQ(test::file_lines(dir / "basic_std.msg"), msg);
}

// Each frame appends 224 records of 15 values with x fastest; the surface data file gets copies of
// the first 24.
TEST(BasicProduct, RecordsOfTwoFramesAndTheSurfaceCopy) {
  test::TempDir dir;
  write_frames(dir, 2);
  const auto basic = test::decode_records(dir / "basic_std.dat");
  const auto surface = test::decode_records(dir / "bas2d_std.dat");
  ASSERT_EQ(basic.error, "");
  ASSERT_EQ(surface.error, "");
  ASSERT_EQ(basic.records.size(), 2u * 224u);
  ASSERT_EQ(surface.records.size(), 2u * 24u);
  for (int frame = 0; frame < 2; ++frame) {
    for (int r = 1; r <= 224; ++r) {
      const auto& record = basic.records[frame * 224 + r - 1];
      ASSERT_EQ(record.size(), 15u);
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 5; ++i) {
          // Records 1 to 24 are stack planes; a record r above 24 is field (r - 25) / 20 at level
          // (r - 25) % 20 + 1, e.g. record 224 is field 9 at level 20.
          const float expected = r <= 24 ? stack_value(r, i, j, frame)
                                         : level_value((r - 25) / 20, (r - 25) % 20 + 1, i, j, frame);
          ASSERT_EQ(record[(j - 1) * 5 + i - 1], expected) << frame << " " << r;
        }
    }
    // Each surface record equals the basic stack record of the same frame, value for value.
    for (int r = 1; r <= 24; ++r) ASSERT_EQ(surface.records[frame * 24 + r - 1], basic.records[frame * 224 + r - 1]);
  }
}

// write_basic_product closes only its four files; surface_data stays open until
// write_surface_product closes both surface files.
TEST(BasicProduct, EachProductClosesItsFiles) {
  test::TempDir dir;
  BasicFiles files(dir);
  ProductCase c;
  write_basic_product(c.config, c.domain, c.frame, c.state.grid, c.state.interpolated, files.basic());
  EXPECT_FALSE(files.data.is_open());
  EXPECT_FALSE(files.descriptor.is_open());
  EXPECT_FALSE(files.grid_record.is_open());
  EXPECT_FALSE(files.column_description.is_open());
  EXPECT_TRUE(files.surface_data.is_open());
  write_surface_product(c.config, c.state, files.surface());
  EXPECT_FALSE(files.surface_data.is_open());
  EXPECT_FALSE(files.surface_descriptor.is_open());
}

// A good frame is written first, then a spoiled frame runs in a child that must exit with status
// 127 and leave the four basic files as they were. In the NaN case this shows the surface
// descriptor is checked before any basic output is written.
TEST(BasicProduct, AFrameItCannotDescribeStopsBeforeAnyRecord) {
  struct Case {
    const char* what;
    Adjust spoil;
    const char* diagnostic;
  } cases[] = {
      {"tdef 0", [](ProductCase& c, int) { c.config.settings.tdef_count = 0; },
       "basic_std.ctl\": TDEF count 0 is outside"},
      {"NaN corner of the surface descriptor",
       [](ProductCase& c, int) {
         c.config.settings.center_on_storm = 1;  // basic_std.ctl relative, bas2d_std.ctl absolute
         // Only the absolute surface XDEF reads std_lon(1, 1), so the failure names bas2d_std.ctl.
         c.state.grid.std_lon(1, 1) = NAN;
       },
       "bas2d_std.ctl\": XDEF first value is not a finite number"},
      {"short fields", [](ProductCase& c, int) { c.state.interpolated.levels[kBasicGH].resize(5, 3, 19); },
       "the interpolated fields do not fill the standard latlon grid of 5 x 3 points"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    write_frames(dir, 1);
    std::vector<std::string> before;
    for (const char* name : {"basic_std.dat", "basic_std.ctl", "basic_std.txt", "basic_std.msg"})
      before.push_back(test::read_file(dir / name));
    // write_frames builds new file objects, so the child reopens the files the parent wrote.
    const auto result = test::run_in_child([&] { write_frames(dir, 1, c.spoil); });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(c.diagnostic), std::string::npos) << c.what << ": " << result.err;
    int n = 0;
    for (const char* name : {"basic_std.dat", "basic_std.ctl", "basic_std.txt", "basic_std.msg"})
      EXPECT_EQ(test::read_file(dir / name), before[n++]) << c.what << " " << name;
  }
}

// The whole basic product of a synthetic frame, as the frame loop makes it.
void make_basic_frame(test::SyntheticFrame& f, BasicProductState& state, BasicFiles& files,
                      const StormFix& fix) {
  // The steps depend on each other in this order: the basic fields feed the source grid, the
  // source dxs sizes the standard grid, interpolation fills it, and then both writers run.
  build_basic_fields(f.config, f.sizes, f.fields, f.geometry, state.fields);
  build_basic_source_grid(f.config, f.sizes, f.domain, f.fields, f.geometry, state.fields,
                          state.source);
  build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, state.source.dxs, state.grid);
  interpolate_to_standard_grid(f.config, state.source, state.grid, state.interpolated);
  write_basic_product(f.config, f.domain, f.frame, state.grid, state.interpolated, files.basic());
  write_surface_product(f.config, state, files.surface());
}

// A 31 x 25 A-grid at 0.1 degrees about (-60, 20); every column with
// mid-layers at 1000, 800, 600, 400, 200 and 50 mb, tt falling 10 K per
// layer from 300 K plus 2 K per frame; p0 linear in the rotated
// coordinates.
test::SyntheticFrame physical_frame(int frame) {
  test::SyntheticFrame f(31, 25, 6, 0.1f, 0.1f, -60.0f, 20.0f);
  const float layers[6] = {1000.0f, 800.0f, 600.0f, 400.0f, 200.0f, 50.0f};
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= 25; ++j)
      for (int i = 1; i <= 31; ++i) {
        f.fields.pp(i, j, k) = layers[k - 1];
        f.fields.tt(i, j, k) = 300.0f - 10.0f * static_cast<float>(k - 1) + 2.0f * frame;
        f.fields.td(i, j, k) = f.fields.tt(i, j, k) - 5.0f;
        // gh rises 2000 m per layer from 40 m.
        f.fields.gh(i, j, k) = 40.0f + 2000.0f * static_cast<float>(k - 1);
        f.fields.rh(i, j, k) = 70.0f;
      }
  f.fill_rotated(f.fields.p0, [](float x, float y) { return 1000.0f + 2.0f * x + 3.0f * y; });
  f.fields.ps.fill(1005.0f);
  f.fields.q02.fill(0.012f);
  f.fields.t02.fill(299.0f);
  // Frames are one hour apart.
  f.frame.xtime = 60.0f * frame;
  f.config.settings.box_width_d1 = 2.0f;  // 21 x 17 points at 0.1
  // Three times are declared while tests write two frames, so the third time has no stored data.
  f.config.settings.tdef_count = 3;
  return f;
}

TEST(BasicProduct, WholeFramesReadBackThroughGrads) {
  test::TempDir dir;
  {
    // One state for the run, as the frame loop keeps it.
    BasicFiles files(dir);
    StormFix fix;
    BasicProductState state;
    for (int frame = 0; frame < 2; ++frame) {
      test::SyntheticFrame f = physical_frame(frame);
      if (frame > 0) files.open();
      make_basic_frame(f, state, files, fix);
    }
  }
  const auto basic = test::decode_records(dir / "basic_std.dat");
  // Two frames of 224 records, each record on the 21 x 17 standard grid.
  ASSERT_EQ(basic.records.size(), 448u);
  ASSERT_EQ(basic.records[0].size(), 21u * 17u);
  // tt at 500 mb, halfway between the layers at 600 and 400 mb: 275 K.
  const int tt500 = 24 + 3 * 20 + 11;
  const std::size_t centre = 8 * 21 + 10;  // point (11, 9)
  // tt is the fourth level field and 500 mb the 11th level, so tt500 is record 24 + 3 x 20 + 11 =
  // 95.
  EXPECT_NEAR(basic.records[tt500 - 1][centre], 275.0f, 1e-3);
  // The second frame's copy is 224 records further on and 2 K warmer.
  EXPECT_NEAR(basic.records[224 + tt500 - 1][centre], 277.0f, 1e-3);
  // p0 at the centre, the rotated origin: 1000.
  EXPECT_NEAR(basic.records[12 - 1][centre], 1000.0f, 1e-3);

  // Reads point (i, j) of a 1-based record, with x fastest over 21 columns.
  const auto value = [&](int record, int i, int j) {
    return static_cast<double>(basic.records[record - 1][(j - 1) * 21 + i - 1]);
  };
  // Each query gives name, x, y, level and time and must match the decoded value; rh at 55 mb of
  // frame 2 is the last record, 448, and p0 at the undeclared-data time 3 must give no value.
  test::expect_grads_values(
      dir, "basic_std.ctl",
      {test::GradsQuery::at_level("tt", 11, 9, 500, 1), test::GradsQuery::at_level("tt", 11, 9, 500, 2),
       test::GradsQuery::at_level("rh", 18, 14, 55, 2), {"p0", 5, 4, 1, 2}, {"p0", 5, 4, 1, 3}},
      {value(tt500, 11, 9), value(224 + tt500, 11, 9), value(448, 18, 14), value(224 + 12, 5, 4),
       std::nullopt});
  std::string log;
  // The surface descriptor must find v10, the 24th stack plane, and p0 at the same places as the
  // basic records.
  const auto surface = test::grads_values(dir.path(), "bas2d_std.ctl",
                                          {{"v10", 18, 14, 1, 2}, {"p0", 11, 9, 1, 1}}, &log);
  ASSERT_TRUE(surface[0] && surface[1]) << log;
  EXPECT_NEAR(*surface[0], value(224 + 24, 18, 14), 1e-3) << log;
  EXPECT_NEAR(*surface[1], value(12, 11, 9), 1e-3) << log;
}

// A new state for each frame and two declared times; CDO must import both descriptors, and its
// values must equal the decoded records.
TEST(BasicProduct, CdoImportsBothDescriptors) {
  test::TempDir dir;
  {
    BasicFiles files(dir);
    StormFix fix;
    for (int frame = 0; frame < 2; ++frame) {
      test::SyntheticFrame f = physical_frame(frame);
      f.config.settings.tdef_count = 2;
      BasicProductState state;
      if (frame > 0) files.open();
      make_basic_frame(f, state, files, fix);
    }
  }
  const auto basic = test::decode_records(dir / "basic_std.dat");
  ASSERT_EQ(basic.records.size(), 448u);
  for (const char* ctl : {"basic_std.ctl", "bas2d_std.ctl"}) {
    const auto result = test::cdo_import(dir.path(), ctl, std::string(ctl) + ".nc");
    ASSERT_EQ(result.exit_status, 0) << ctl << "\n" << test::describe(result);
  }
  // tt of frame 2 at 500 mb (level 11), point (11, 9); ps of frame 1.
  EXPECT_EQ(test::nc_value(dir / "basic_std.ctl.nc", "tt", {1, 10, 8, 10}), basic.records[224 + 24 + 60 + 10][8 * 21 + 10]);
  // In the surface file the indices are (time, y, x), 0-based, giving frame 1's record 11 at point
  // (11, 9).
  EXPECT_EQ(test::nc_value(dir / "bas2d_std.ctl.nc", "ps", {0, 8, 10}), basic.records[10][8 * 21 + 10]);
  // rh at level 20 of frame 2 is the last record, index 447, here at point (18, 14).
  EXPECT_EQ(test::nc_value(dir / "basic_std.ctl.nc", "rh", {1, 19, 13, 17}), basic.records[447][13 * 21 + 17]);
}

TEST(BasicProduct, RefinedSourceGridKeepsTheWindowOfTheAGrid) {
  // The same frame on the A-grid (margin 4) and refined (margin 12): the
  // same standard grid points are defined, with nearly the same values.
  std::array<BasicProductState, 2> states;
  std::array<std::vector<float>, 2> p0;
  for (int refined = 0; refined < 2; ++refined) {
    test::SyntheticFrame f = physical_frame(0);
    f.config.switches.coarse_domain = refined == 1;
    f.config.settings.box_width_d1 = 4.0f;  // wider than the 3 x 2.4 degree domain
    StormFix fix;
    BasicProductState& s = states[refined];
    build_basic_fields(f.config, f.sizes, f.fields, f.geometry, s.fields);
    build_basic_source_grid(f.config, f.sizes, f.domain, f.fields, f.geometry, s.fields, s.source);
    // Both runs size the standard grid from 0.1 rather than from the source dxs, so they share one
    // grid.
    build_standard_grid(f.config, f.sizes, f.domain, f.geometry, fix, 0.1f, s.grid);
    interpolate_to_standard_grid(f.config, s.source, s.grid, s.interpolated);
    // Stack plane 12 is p0.
    const auto plane = s.interpolated.stack.level(12);
    p0[refined].assign(plane.begin(), plane.end());
  }
  ASSERT_EQ(p0[0].size(), p0[1].size());
  int defined = 0;
  for (std::size_t n = 0; n < p0[0].size(); ++n) {
    // Each point must be undefined in both runs or in neither.
    ASSERT_EQ(p0[0][n] == kUndef, p0[1][n] == kUndef) << n;
    if (p0[0][n] == kUndef) continue;
    ++defined;
    EXPECT_NEAR(p0[0][n], p0[1][n], 1e-3);
  }
  // At least 200 defined and 200 undefined points show that the box reaches past the domain on
  // some points but not on all.
  EXPECT_GT(defined, 200);
  EXPECT_LT(defined, static_cast<int>(p0[0].size()) - 200);
}

}  // namespace
