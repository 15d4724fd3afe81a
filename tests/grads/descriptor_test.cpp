/*
 * Tests the GrADS descriptor line builders and their checks. It covers the exact fixed-width text
 * of each line kind, the full line set with and without a PDEF projection and VECTORPAIRS, and the
 * faults descriptor_fault finds in counts, spacings, levels and names. It also covers
 * write_descriptor, which replaces the file whole or, on a fault, ends the run with status 127 and
 * leaves the old file. small_content is a valid baseline that each test extends or spoils one
 * field at a time.
 */
#include "descriptor.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "expected_descriptor_lines.hpp"
#include "run_program.hpp"

using namespace tevanor;

namespace {

// A blank descriptor line is 54 spaces, not an empty string; both descriptor_blank_line and the
// blank lines inside descriptor_lines must equal it.
const std::string kBlank(54, ' ');

// 39 pressure levels from 1000 down in steps of 25 to 75, then 55; test 287 expects them spread as
// a ZDEF heading plus level lines, ten lines in all.
const float kPressureTable[39] = {1000, 975, 950, 925, 900, 875, 850, 825, 800, 775,
                                  750,  725, 700, 675, 650, 625, 600, 575, 550, 525,
                                  500,  475, 450, 425, 400, 375, 350, 325, 300, 275,
                                  250,  225, 200, 175, 150, 125, 100, 75,  55};

DescriptorContent small_content() {
  DescriptorContent c;
  c.data_file = "test.dat";
  c.title = "A test";
  c.x = linear_axis(4, -1.5f, 1.0f);
  c.y = linear_axis(3, -1.0f, 1.0f);
  // Two index levels: tt below declares 2 levels, so it fits the z axis exactly, and ps declares 0
  // levels.
  c.z = index_axis(2);
  c.tdef_count = 2;
  c.variables = {{"ps", 0, "surface air pressure (mb)"}, {"tt", 2, "air temperature (K)"}};
  return c;
}

}  // namespace

// Each case pairs a builder's output with its exact expected text, spaces included. In the
// expected text, linear_axis without format pairs prints first and step in 11 columns with 5
// decimals. A {10, 3} pair prints 10 columns with 3 decimals, and {13, 6} prints 13 columns with 6
// decimals, as the YDEF and second XDEF cases show.
TEST(DescriptorLines, FixedAndNumberedLineKinds) {
  struct Case { std::string got, want; } cases[] = {
      {descriptor_blank_line(), kBlank},
      {dset_line("sigma_lev.dat"), " DSET    sigma_lev.dat                                "},
      {title_line("Sigma-p-level data on rotated latlon grid"),
       " TITLE   Sigma-p-level data on rotated latlon grid    "},
      {options_line(), " OPTIONS sequential big_endian                        "},
      {undef_line(), " UNDEF   0.10E+26"},
      {pdef_line({595, 451, -75.5f, 20.25f, 0.06f, 0.06f}),
       " PDEF    595   451     ETA.U  -75.50000   20.25000    0.06000    0.06000"},
      {axis_lines(" XDEF", linear_axis(997, -19.92f, 0.04f))[0],
       " XDEF    997   LINEAR  -19.92000    0.04000"},
      {axis_lines(" YDEF", linear_axis(21, 0.0f, 10.0f, {10, 3}, {10, 3}))[0],
       " YDEF     21   LINEAR     0.000    10.000"},
      {axis_lines(" XDEF", linear_axis(73, -180.0f, 5.0f, {10, 3}, {13, 6}))[0],
       " XDEF     73   LINEAR  -180.000     5.000000"},
      {axis_lines(" ZDEF", index_axis(42))[0], " ZDEF     42   LINEAR          1          1 "},
      {tdef_line(2), " TDEF      2   LINEAR   00:00Z01JAN0001  1yr"},
      {vectorpairs_line(), " VECTORPAIRS   u10,v10  uu,vv                         "},
      {vars_line(4), " VARS  4"},
      {vars_line(33), " VARS 33"},
      {variable_line({"xx", 0, "Earth longitude (deg)"}),
       " xx        0   0    Earth longitude (deg)             "},
      {variable_line({"uu", 42, "rotated x-wind (m/s)"}),
       " uu       42   0    rotated x-wind (m/s)              "},
      {endvars_line(), " ENDVARS                                              "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // The UNDEF and PDEF lines are not 54 characters like kBlank; their own lengths are 17 and 72.
  EXPECT_EQ(undef_line().size(), 17u);
  EXPECT_EQ(pdef_line({595, 451, -75.5f, 20.25f, 0.06f, 0.06f}).size(), 72u);
}

TEST(DescriptorLines, PressureLevelListFillsTenFreeFormatLines) {
  const auto lines = axis_lines(" ZDEF", levels_axis(kPressureTable));
  EXPECT_EQ(lines, test::kPressureLevelListLines);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(lines[n].size(), 65u) << n;
}

// Line order is: blank, DSET, TITLE, OPTIONS, UNDEF, blank, axes, TDEF, blank, VARS, variables,
// ENDVARS, blank.
TEST(DescriptorLines, LineSetWithoutAndWithProjection) {
  DescriptorContent c = small_content();
  const std::vector<std::string> plain = {
      kBlank,
      " DSET    test.dat                                     ",
      " TITLE   A test                                       ",
      " OPTIONS sequential big_endian                        ",
      " UNDEF   0.10E+26",
      kBlank,
      " XDEF      4   LINEAR   -1.50000    1.00000",
      " YDEF      3   LINEAR   -1.00000    1.00000",
      " ZDEF      2   LINEAR          1          1 ",
      " TDEF      2   LINEAR   00:00Z01JAN0001  1yr",
      kBlank,
      " VARS  2",
      " ps        0   0    surface air pressure (mb)         ",
      " tt        2   0    air temperature (K)               ",
      " ENDVARS                                              ",
      kBlank,
  };
  EXPECT_EQ(descriptor_lines(c), plain);

  // The PdefSpec values are taken in the order x count, y count, centre longitude, centre
  // latitude, x spacing, y spacing, as the PDEF text at 318 shows.
  c.pdef = PdefSpec{4, 3, 10.0f, 20.0f, 1.0f, 1.0f};
  c.vector_pairs = true;
  std::vector<std::string> projected = plain;
  projected.insert(projected.begin() + 6,
                   " PDEF      4     3     ETA.U   10.00000   20.00000    1.00000    1.00000");
  // Index 12 counts the PDEF line already inserted at 6. VECTORPAIRS therefore lands after the
  // blank that follows TDEF and just before VARS.
  projected.insert(projected.begin() + 12,
                   " VECTORPAIRS   u10,v10  uu,vv                         ");
  EXPECT_EQ(descriptor_lines(c), projected);
}

TEST(DescriptorFaults, InvalidCountsSizesAndSpacingsAreFound) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // spoil is a plain function pointer, so the lambdas cannot capture inf and nan; the loop passes
  // them in as arguments instead.
  struct Case { const char* what; void (*spoil)(DescriptorContent&, float, float); const char* fault; } cases[] = {
      {"tdef 0", [](DescriptorContent& c, float, float) { c.tdef_count = 0; }, "TDEF count 0"},
      {"tdef negative", [](DescriptorContent& c, float, float) { c.tdef_count = -3; }, "TDEF count -3"},
      {"y count", [](DescriptorContent& c, float, float) { c.y.count = -171; }, "YDEF count -171"},
      {"x count too wide", [](DescriptorContent& c, float, float) { c.x.count = 10000000; }, "XDEF count"},
      {"z count 0", [](DescriptorContent& c, float, float) { c.z.count = 0; c.variables[1].levels = 0; }, "ZDEF count 0"},
      {"step 0", [](DescriptorContent& c, float, float) { c.x.step = 0.0f; }, "XDEF step"},
      {"step negative", [](DescriptorContent& c, float, float) { c.y.step = -0.1f; }, "YDEF step"},
      {"step infinite", [](DescriptorContent& c, float i, float) { c.x.step = i; }, "XDEF step"},
      {"first NaN", [](DescriptorContent& c, float, float n) { c.y.first = n; }, "YDEF first value"},
      {"first too wide", [](DescriptorContent& c, float, float) { c.x.first = -12345.0f; }, "XDEF first value"},
      {"pdef ny too wide", [](DescriptorContent& c, float, float) { c.pdef = PdefSpec{4, 1000000, 0, 0, 1, 1}; }, "PDEF y count"},
      {"pdef dx 0", [](DescriptorContent& c, float, float) { c.pdef = PdefSpec{4, 3, 0, 0, 0, 1}; }, "PDEF x spacing"},
      {"no variables", [](DescriptorContent& c, float, float) { c.variables.clear(); }, "VARS count 0"},
      {"long name", [](DescriptorContent& c, float, float) { c.variables[0].name = "tooLong"; }, "variable name"},
      {"levels beyond z", [](DescriptorContent& c, float, float) { c.variables[1].levels = 3; }, "variable tt has 3 levels"},
      {"level NaN", [](DescriptorContent& c, float, float n) { c.z = levels_axis(std::vector<float>{1000.0f, n}); }, "ZDEF holds a level"},
  };
  // An empty string means no fault; the unspoiled baseline must produce one.
  EXPECT_EQ(descriptor_fault(small_content()), "");
  for (const auto& c : cases) {
    DescriptorContent content = small_content();
    c.spoil(content, inf, nan);
    // The check looks for a fragment rather than the whole text, because messages go on with the
    // value's allowed range, e.g. "outside 1..9999999" for TDEF.
    EXPECT_NE(descriptor_fault(content).find(c.fault), std::string::npos)
        << c.what << ": " << descriptor_fault(content);
  }
}

TEST(WriteDescriptor, ReplacesTheWholeFile) {
  test::TempDir dir;
  const auto path = dir / "test.ctl";
  // 5000 bytes is far longer than the new descriptor, so any leftover tail from the old content
  // would show in the comparison.
  test::write_file(path, std::string(5000, 'x'));
  OutputFile file(path.string(), FileKind::Descriptor);
  file.open();
  write_descriptor(file, small_content());
  file.close();
  std::string expected;
  for (const auto& line : descriptor_lines(small_content())) expected += line + "\n";
  EXPECT_EQ(test::read_file(path), expected);
}

TEST(WriteDescriptor, FaultEndsTheRunAndKeepsTheOldFile) {
  test::TempDir dir;
  const auto path = dir / "test.ctl";
  test::write_file(path, "old descriptor\n");
  // The fault ends the process, so the writing runs in a child. Its close is never reached, and
  // the rewritten file is never replaced.
  const auto result = test::run_in_child([&] {
    OutputFile file(path.string(), FileKind::Descriptor);
    file.open();
    DescriptorContent c = small_content();
    c.tdef_count = 0;
    write_descriptor(file, c);
    file.close();
  });
  EXPECT_EQ(result.exit_status, 127) << test::describe(result);
  EXPECT_EQ(result.err,
            "tevanor: cannot write descriptor \"" + path.string() +
                "\": TDEF count 0 is outside 1..9999999\n");
  EXPECT_EQ(test::read_file(path), "old descriptor\n");
}
