// The settings checks that refuse a run before it writes: what the
// arguments alone decide, and what they decide on a domain.
#include "settings_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "run_program.hpp"

using namespace tevanor;

namespace {

// Every product off; the settings of the command lines of the tests.
RunConfig base_config() {
  // These settings pass both checks as they stand; each case starts from a fresh copy and changes
  // only what it tests.
  RunConfig c;
  RunSettings& s = c.settings;
  s.domain_id = 1;
  s.start_date = 2026080100;
  s.box_width = 10.0f;
  s.box_width_d1 = 20.0f;
  s.aspect_ratio = 0.8f;
  s.grid_spacing = 0.1f;
  s.cyl_radius = 300.0f;
  s.tdef_count = 2;
  return c;
}

// Each case names itself for a failing expectation (`what`), changes a fresh base config (`set`),
// and gives the exact message expected (`fault`).
struct FaultCase {
  const char* what;
  std::function<void(RunConfig&)> set;
  std::string fault;  // empty: accepted
};

TEST(ArgumentSettingsFault, OnlyTheSettingsOfProductsThatAreOnCount) {
  // Builds a setter from a pointer to a RunSwitches flag, so a case turns one product on by naming
  // its member: on(&RunSwitches::do_cfad)(c) sets c.switches.do_cfad to true.
  const auto on = [](bool RunSwitches::*product) {
    return [product](RunConfig& c) { c.switches.*product = true; };
  };
  // The first and third cases give settings out of range for products that are off, and they are
  // accepted. The basic product's 20-degree width at a spacing of 1e-6 degrees would need about
  // 2e7 points a row, above the 9999999 that the messages allow.
  const FaultCase cases[] = {
      {"all off, tdef 0 and aspect -1", [](RunConfig& c) { c.settings.tdef_count = 0; c.settings.aspect_ratio = -1.0f; }, ""},
      {"cfad with tdef 10000000",
       [&](RunConfig& c) { on(&RunSwitches::do_cfad)(c); c.settings.tdef_count = 10000000; },
       "argument 29 (tdef_count) 10000000 is no number of times a descriptor can declare: it "
       "must lie in 1..9999999"},
      {"cylinder with aspect -1",
       [&](RunConfig& c) { on(&RunSwitches::do_cylinder)(c); c.settings.aspect_ratio = -1.0f; }, ""},
      {"height with aspect 0 after the replacement",
       [&](RunConfig& c) { on(&RunSwitches::do_height)(c); c.settings.aspect_ratio = -0.0f; },
       "argument 19 (aspect_ratio) -0 gives the latlon grids no rows: it must be positive "
       "(0: 0.8)"},
      {"swath with a negative width",
       [&](RunConfig& c) { on(&RunSwitches::do_swath)(c); c.settings.box_width_d1 = -1.0f; },
       "argument 18 (box_width_d1) -1 gives the swath grid no points: it must not be "
       "negative"},
      {"basic on domain 2 with a negative box_width",
       [&](RunConfig& c) { on(&RunSwitches::do_basic)(c); c.settings.domain_id = 2; c.settings.box_width = -4.0f; },
       "argument 17 (box_width) -4 gives the basic product's latlon grid no points: it "
       "must not be negative"},
      {"basic with a tiny spacing",
       [&](RunConfig& c) { on(&RunSwitches::do_basic)(c); c.settings.grid_spacing = 1e-6f; },
       "argument 18 (box_width_d1) 20 with argument 20 (grid_spacing) 0.000001 at a "
       "spacing of 0.000001 degrees gives the basic product's latlon grid more than 9999999 "
       "points a row"},
      {"basic with a huge aspect ratio",
       [&](RunConfig& c) { on(&RunSwitches::do_basic)(c); c.settings.aspect_ratio = 1e6f; },
       "argument 19 (aspect_ratio) 1000000 gives the basic product's latlon grid of 201 "
       "points a row more than 9999999 rows"},
      {"basic with its spacing from DX", [&](RunConfig& c) { on(&RunSwitches::do_basic)(c); c.settings.grid_spacing = 0.0f; }, ""},
      {"cylinder with a negative ring spacing",
       [&](RunConfig& c) { on(&RunSwitches::do_cylinder)(c); c.settings.cyl_dr = -5.0f; },
       "argument 23 (cyl_dr) -5 gives the storm cylinder no rings: it must not be "
       "negative (0: automatic)"},
      {"cylinder with a negative radius",
       [&](RunConfig& c) { on(&RunSwitches::do_cylinder)(c); c.settings.cyl_radius = -1.0f; },
       "argument 22 (cyl_radius) -1 gives the storm cylinder no rings: it must not be "
       "negative"},
      {"cylinder with 720 degrees", [&](RunConfig& c) { on(&RunSwitches::do_cylinder)(c); c.settings.cyl_dazimuth = 720.0f; }, ""},
  };
  // The config is rebuilt for each case, so one case's change never reaches the next.
  for (const auto& c : cases) {
    RunConfig config = base_config();
    c.set(config);
    EXPECT_EQ(argument_settings_fault(config), c.fault) << c.what;
  }
}

// A radius of 0.002 km and a ring spacing of 0.0004 km pass the range check. The YDEF step written
// in F10.3 shows as 0.000, so the descriptor check refuses it.
TEST(CheckArgumentSettings, AGivenRingSpacingIsCheckedWithTheDescriptors) {
  RunConfig config = base_config();
  config.switches.do_cylinder = true;
  config.settings.cyl_radius = 0.002f;
  config.settings.cyl_dr = 0.0004f;  // 5 rings of 0.0004 km, which shows as 0.000 in F10.3
  // The check ends the process instead of returning, so it runs in a child process whose exit
  // status and error stream can be examined.
  const auto result = test::run_in_child([&] { check_argument_settings(config); });
  EXPECT_EQ(result.exit_status, 127) << test::describe(result);
  EXPECT_NE(result.err.find("\"height_cyl.ctl\": YDEF step"), std::string::npos) << result.err;
}

// A 41 x 31 A-grid at 0.1 degrees about (-60, 20).
struct Domain {
  // The 41 and 31 among these sizes match the 41 x 31 grid named in the comment above.
  GridSizes sizes{22, 32, 4, 21, 31, 41, 31, 3};
  // The third test replaces this object's dx and dy for each of its cases.
  DomainAttributes domain{20.0f, -60.0f, 0.1f, 0.1f, 30.0f};
};

TEST(CheckDomainSettings, GridsOfTheProductsThatAreOn) {
  RunConfig config = base_config();
  RunSwitches& on = config.switches;
  // The chained assignment turns five products on at once. cyl_dr is given so that the ring count
  // comes from the radius.
  on.do_swath = on.do_sigma = on.do_basic = on.do_cylinder = on.do_cfad = true;
  config.settings.cyl_dr = 10.0f;
  const Domain d;
  const ProductGrids grids = check_domain_settings(config, d.sizes, d.domain);
  EXPECT_EQ(grids.swath_nx, 201);  // 20 / 0.1
  EXPECT_EQ(grids.swath_ny, 161);
  // The level products' grid has the domain's own 41 x 31 size.
  EXPECT_EQ(grids.level.nx, 41);
  EXPECT_EQ(grids.level.ny, 31);
  EXPECT_EQ(grids.basic_nx, 201);  // 20 / 0.1 (grid_spacing)
  EXPECT_EQ(grids.basic_ny, 161);
  // With cyl_radius 300 and cyl_dr 10, the cylinder has 300 / 10 = 30 rings.
  EXPECT_EQ(grids.cylinder.n_r, 30);
}

// The settings pass the argument-only check; the faults appear only with the domain's sizes and
// spacing.
TEST(CheckDomainSettings, ProductsTheSettingsBreakOnThisDomainEndTheRun) {
  const FaultCase cases[] = {
      {"level products' standard grid",
       [](RunConfig& c) { c.switches.do_pressure = true; c.settings.aspect_ratio = 3e5f; },
       "tevanor: argument 19 (aspect_ratio) 300000 gives the level products' standard grid "
       "of 41 points a row more than 9999999 rows"},
      {"swath grid", [](RunConfig& c) { c.switches.do_swath = true; c.settings.box_width_d1 = 1e7f; },
       "tevanor: argument 18 (box_width_d1) 10000000 at the history file's spacing \"DX\" "
       "of 0.1 degrees gives the swath grid more than 9999999 points a row"},
      {"swath descriptor",
       [](RunConfig& c) {
         c.switches.do_swath = true;
         // An aspect ratio of 1e-5 leaves the grid only 3 rows. The expected message shows an XDEF
         // first value of -10060.00000, which is 12 characters, one more than F11.5 holds.
         c.settings.box_width_d1 = 20000.0f;  // 200001 x 3 points
         c.settings.aspect_ratio = 1e-5f;
       },
       "tevanor: cannot write descriptor \"swath_std.ctl\" on this domain with argument 18 "
       "(box_width_d1) 20000: XDEF first value -10060.00000 does not fit F11.5"},
      {"basic grid from DX",
       [](RunConfig& c) { c.switches.do_basic = true; c.settings.grid_spacing = 0.0f; c.settings.box_width_d1 = 1e7f; },
       "tevanor: argument 18 (box_width_d1) 10000000 at the history file's spacing \"DX\" "
       "of 0.1 degrees gives the basic product's latlon grid more than 9999999 points a row"},
      {"automatic ring spacing",
       [](RunConfig& c) { c.switches.do_cylinder = true; c.settings.cyl_dr = 0.0f; c.settings.cyl_radius = 1e9f; },
       "cannot sample the storm cylinder: the ring count cyl_radius / cyl_dr"},
  };
  // One domain serves every case, because these cases change only the config.
  const Domain d;
  for (const auto& c : cases) {
    RunConfig config = base_config();
    c.set(config);
    // A refusal ends the child with status 127. Only the key text is searched for, so any lines
    // before it do not matter.
    const auto result = test::run_in_child([&] { check_domain_settings(config, d.sizes, d.domain); });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    EXPECT_NE(result.err.find(c.fault), std::string::npos) << c.what << ": " << result.err;
  }
}

// A fault that the history file's spacing makes is said to be the
// attribute's: the message names it and its value.
TEST(CheckDomainSettings, FaultsOfTheHistoryFilesSpacingNameTheAttribute) {
  // A case also carries the domain spacings dx and dy, because the faults here come from the
  // history file's spacing and not from the arguments.
  const struct {
    const char* what;
    float dx, dy;
    std::function<void(RunConfig&)> set;
    std::string fault;
  } cases[] = {
      {"swath grid at a DX of 1e-30", 1e-30f, 0.1f,
       [](RunConfig& c) { c.switches.do_swath = true; },
       "tevanor: argument 18 (box_width_d1) 20 at the history file's spacing \"DX\" of "
       "1e-30 degrees gives the swath grid more than 9999999 points a row\n"},
      {"basic grid at a third of a coarse DX", 0.3f, 0.3f,
       [](RunConfig& c) {
         // On a coarse domain, DX 0.3 is divided by 3, as the message states, before the 1e7 width
         // is applied.
         c.switches.do_basic = c.switches.coarse_domain = true;
         c.settings.grid_spacing = 0.0f;
         c.settings.box_width_d1 = 1e7f;
       },
       "tevanor: argument 18 (box_width_d1) 10000000 at the history file's spacing \"DX\" "
       "of 0.3 degrees, divided by 3 on a coarse domain, gives the basic product's latlon grid "
       "more than 9999999 points a row\n"},
      {"automatic ring spacing at a DY of 1e-30", 0.1f, 1e-30f,
       [](RunConfig& c) { c.switches.do_cylinder = true; c.settings.cyl_dr = 0.0f; },
       "tevanor: argument 23 (cyl_dr) 0 asks for the storm cylinder's automatic ring spacing, "
       "\"DY\" * 100 km rounded, and the history file's attribute \"DY\" (1e-30) gives 0 km: "
       "give cyl_dr a ring spacing in km\n"},
  };
  for (const auto& c : cases) {
    // A fresh Domain for each case keeps one case's dx and dy out of the next.
    Domain d;
    d.domain.dx = c.dx;
    d.domain.dy = c.dy;
    RunConfig config = base_config();
    c.set(config);
    // Passing the changed d.domain makes the attribute's value the one that is named in the
    // refusal.
    const auto result = test::run_in_child([&] { check_domain_settings(config, d.sizes, d.domain); });
    EXPECT_EQ(result.exit_status, 127) << c.what << "\n" << test::describe(result);
    // The whole error stream is compared, trailing newline included, so it must hold this one line
    // and nothing else.
    EXPECT_EQ(result.err, c.fault) << c.what;
  }
}

}  // namespace
