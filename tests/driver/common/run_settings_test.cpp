/*
 * Checks how the 29 positional arguments become a RunConfig. parse_run_settings reads each
 * position by its type and either fills RunSettings or returns false with a diagnostic.
 * derive_run_switches then sets the switches and the active history field table, and
 * derive_grid_flags adds the grid flags once DX is known. argument_value_fault is a separate later
 * check of values that did parse, such as the start date. Each case replaces one position of a
 * command line that parses, so any failure points at that argument.
 */
#include "run_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text.hpp"

using namespace tevanor;

namespace {

// A complete, valid command line (positions 1 to 29).
std::vector<std::string> base_arguments() {
  // Positions 2 to 12 are off, domain_id is 1, basin L, cyclone 09, start 2023081500, box widths
  // 10 and 20, aspect 0.8, cylinder radius 300 with dr 0, technique TEVA and tdef_count 21. Tests
  // replace one entry at index position minus one.
  return {"hist.nc", "0", "0", "0",  "0",          "0",   "0",   "0",   "0",   "0",
          "0",       "0", "1", "L",  "09",         "2023081500", "10.", "20.", "0.8", "0",
          "0",       "300", "0", "0", "TEVA",       "0",   "0",   "0",   "21"};
}

// Fails the current test and prints the diagnostic if parsing refuses. Switches and history fields
// are filled only by derive_run_switches, so every check of them goes through this helper.
RunConfig parsed(const std::vector<std::string>& arguments) {
  RunConfig config;
  std::string diagnostic;
  EXPECT_TRUE(parse_run_settings(arguments, config.settings, diagnostic)) << diagnostic;
  derive_run_switches(config);
  return config;
}

struct ArgumentCase {
  int position;
  std::string text;
  std::function<void(const RunConfig&)> check;
};

TEST(RunSettings, ArgumentReadingRules) {
  const auto sigma_on = [](const RunConfig& c) { EXPECT_TRUE(c.switches.do_sigma); };
  const auto sigma_off = [](const RunConfig& c) { EXPECT_FALSE(c.switches.do_sigma); };
  const auto box = [](float v) {
    return [v](const RunConfig& c) { EXPECT_EQ(c.settings.box_width, v); };
  };
  const auto aspect = [](float v) {
    return [v](const RunConfig& c) { EXPECT_EQ(c.settings.aspect_ratio, v); };
  };
  const auto basin = [](const char* code) {
    return [code](const RunConfig& c) { EXPECT_EQ(c.switches.basin_code, code); };
  };
  const auto cyclone = [](const char* number) {
    return [number](const RunConfig& c) { EXPECT_EQ(c.settings.cyclone_number, number); };
  };
  const auto technique = [](const char* name) {
    return [name](const RunConfig& c) { EXPECT_EQ(c.settings.technique, name); };
  };
  // For do_sigma, only the value 1 turns the switch on, however it is written ("01", "+1", " 1,").
  // Any other whole number, including 2 and -1, leaves it off.
  const ArgumentCase cases[] = {
      {2, "1", sigma_on},
      {2, "01", sigma_on},
      {2, "+1", sigma_on},
      {2, "2", sigma_off},
      {2, "-1", sigma_off},
      {2, "0", sigma_off},
      {2, " 1,", sigma_on},
      // Only the first 20 characters count.
      {17, "5.0000000000000000007", box(5.0f)},
      {29, "000000000000000000012",
       [](const RunConfig& c) { EXPECT_EQ(c.settings.tdef_count, 1); }},
      {17, "5", box(5.0f)},
      {17, "5.", box(5.0f)},
      {17, "0.25", box(0.25f)},
      {17, "2.5E1", box(25.0f)},
      {17, "2.5D1", box(25.0f)},
      {17, "-1.5e-1", box(-0.15f)},
      {19, "0", aspect(0.800000011920929f)},
      {19, "0.0", aspect(0.800000011920929f)},
      {19, "-0.5", aspect(-0.5f)},
      {19, "0.00001", aspect(0.00001f)},
      {14, "L", basin("AL")},
      {14, "E", basin("EP")},
      {14, "e", basin("XX")},
      {14, "l", basin("XX")},
      {14, "W", basin("XX")},
      {14, "AL", basin("XX")},
      {14, "'E'", basin("EP")},
      {15, "9", cyclone("9 ")},
      {15, "09", cyclone("09")},
      {15, "123", cyclone("12")},
      {25, "AB", technique("AB  ")},
      {25, "'A B'", technique("A B ")},
      {25, "\"x,y/\"", technique("x,y/")},
      {25, "LONGNAME", technique("LONG")},
      {16, "2023081500",
       [](const RunConfig& c) { EXPECT_EQ(c.settings.start_date, 2023081500); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("argument " + std::to_string(c.position) + " = \"" + c.text + "\"");
    auto arguments = base_arguments();
    arguments[c.position - 1] = c.text;
    c.check(parsed(arguments));
  }
}

// The history file is not cut at 20 characters: leading blanks and commas are kept, the value is
// padded with blanks to 240, and a longer value is cut to 240.
TEST(RunSettings, HistoryFileIsTakenWholeUpTo240Characters) {
  auto arguments = base_arguments();
  arguments[0] = "  dir/hist file, 1.nc";
  EXPECT_EQ(parsed(arguments).settings.history_file, padded("  dir/hist file, 1.nc", 240));

  const std::string long_path(300, 'p');
  arguments[0] = long_path;
  EXPECT_EQ(parsed(arguments).settings.history_file, std::string(240, 'p'));
}

// A 30th argument is ignored, and parsed still requires success.
TEST(RunSettings, ExtraArgumentsAreNotLookedAt) {
  auto arguments = base_arguments();
  arguments.push_back("junk");
  parsed(arguments);
}

struct FailureCase {
  int position;     // argument to replace, or 0 to drop the last one
  std::string text;
  std::string diagnostic;
};

TEST(RunSettings, MissingOrUnreadableArgumentsAreRefused) {
  // Numbers outside the setting's type are refused, not wrapped or rounded. A whole number must
  // fit in 32 bits. A nonzero real smaller in magnitude than the least single-precision value,
  // such as -1d-50, is refused rather than read as zero.
  const FailureCase cases[] = {
      {0, "",
       "tevanor: 28 arguments were given: the program takes 29, and argument 29 (tdef_count) is "
       "missing\n" + usage_line()},
      // Numbers of the setting's form that its type cannot hold.
      {16, "9999999999",
       "tevanor: argument 16 (start_date) \"9999999999\" is out of range for the setting: a "
       "whole number from -2147483648 to 2147483647"},
      {17, "3.5e38",
       "tevanor: argument 17 (box_width) \"3.5e38\" is out of range for the setting: a number "
       "of magnitude from 1.4e-45 to 3.4028235e+38, or 0"},
      {17, "-1d-50",
       "tevanor: argument 17 (box_width) \"-1d-50\" is out of range for the setting: a number "
       "of magnitude from 1.4e-45 to 3.4028235e+38, or 0"},
      {2, "abc", "tevanor: argument 2 (do_sigma) \"abc\" is not a whole number"},
      {2, "", "tevanor: argument 2 (do_sigma) \"\" is not a whole number"},
      {2, ",1", "tevanor: argument 2 (do_sigma) \",1\" is not a whole number"},
      {2, "/", "tevanor: argument 2 (do_sigma) \"/\" is not a whole number"},
      {2, "2*1", "tevanor: argument 2 (do_sigma) \"2*1\" is not a whole number"},
      {13, "1.", "tevanor: argument 13 (domain_id) \"1.\" is not a whole number"},
      {17, "   ", "tevanor: argument 17 (box_width) \"   \" is not a number"},
      {17, "x5", "tevanor: argument 17 (box_width) \"x5\" is not a number"},
      {14, "", "tevanor: argument 14 (basin_letter) \"\" is not a text"},
      {25, "'open", "tevanor: argument 25 (technique) \"'open\" is not a text"},
      // The 20-character cut loses the closing mark.
      {25, "'abcdefghijklmnopqrstu'",
       "tevanor: argument 25 (technique) \"'abcdefghijklmnopqrstu'\" is not a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("argument " + std::to_string(c.position) + " = \"" + c.text + "\"");
    auto arguments = base_arguments();
    // Position 0 stands for dropping the last argument, which leaves 28.
    if (c.position == 0) {
      arguments.pop_back();
    } else {
      arguments[c.position - 1] = c.text;
    }
    RunSettings settings;
    std::string diagnostic;
    EXPECT_FALSE(parse_run_settings(arguments, settings, diagnostic));
    EXPECT_EQ(diagnostic, c.diagnostic);
  }
}

// The first line of the diagnostic gives the count, singular or plural, and the range of missing
// arguments with their names. It is followed by a newline and the usage line. With zero arguments
// no range is given.
TEST(RunSettings, TooFewArgumentsSayHowManyAndShowTheUsage) {
  const std::string usage =
      "usage: tevanor history_file do_sigma do_pressure do_height do_swath do_basic do_cylinder "
      "track_tilt do_cfad keep_rim refine_coarse surface_layer domain_id basin_letter "
      "cyclone_number start_date box_width box_width_d1 aspect_ratio grid_spacing "
      "center_on_storm cyl_radius cyl_dr cyl_dazimuth technique init_wind10 rereduce_mslp "
      "accumulate_precip tdef_count";
  EXPECT_EQ(usage_line(), usage);
  struct Case {
    std::size_t given;
    std::string first_line;
  } cases[] = {
      {0, "tevanor: no arguments were given: the program takes 29"},
      {1, "tevanor: 1 argument was given: the program takes 29, and arguments 2 (do_sigma) to 29 "
          "(tdef_count) are missing"},
      {16, "tevanor: 16 arguments were given: the program takes 29, and arguments 17 (box_width) "
           "to 29 (tdef_count) are missing"},
  };
  for (const auto& c : cases) {
    auto arguments = base_arguments();
    arguments.resize(c.given);
    RunSettings settings;
    std::string diagnostic;
    EXPECT_FALSE(parse_run_settings(arguments, settings, diagnostic));
    EXPECT_EQ(diagnostic, c.first_line + "\n" + usage);
    if (c.given == 0) {
      // Even after the refusal, history_file reads as 240 blanks.
      EXPECT_EQ(settings.history_file, std::string(240, ' '));
    }
  }
}

struct SwitchCase {
  std::vector<int> positions_on;
  bool any_3d;
  bool height_fields;
};

TEST(RunSettings, DerivedSwitchesAndActiveHistoryFields) {
  // any_3d_product comes from do_sigma, do_height, do_cylinder, do_cfad, do_basic or
  // rereduce_mslp, but not from do_swath, track_tilt or the surface and precipitation flags.
  // height_fields comes only from do_height or do_cylinder.
  const SwitchCase cases[] = {
      {{}, false, false},
      {{5}, false, false},       // do_swath alone
      {{8}, false, false},       // track_tilt alone
      {{27}, true, false},       // rereduce_mslp alone
      {{2}, true, false},        // do_sigma
      {{4}, true, true},         // do_height
      {{7}, true, true},         // do_cylinder
      {{9}, true, false},        // do_cfad
      {{6}, true, false},        // do_basic
      {{12, 10, 26, 28}, false, false},  // surface_layer, keep_rim, init_wind10, accumulate
  };
  for (const auto& c : cases) {
    auto arguments = base_arguments();
    for (int p : c.positions_on) arguments[p - 1] = std::string("1");
    SCOPED_TRACE(::testing::PrintToString(c.positions_on));
    const RunConfig config = parsed(arguments);
    EXPECT_EQ(config.switches.any_3d_product, c.any_3d);
    EXPECT_EQ(config.switches.height_fields, c.height_fields);
    // The active history field table has 24 entries when any three-dimensional product is on, and
    // 10 otherwise.
    EXPECT_EQ(config.history_fields.active_count, c.any_3d ? 24 : 10);
  }
}

// Parsing accepts any whole number for start_date, and argument_value_fault checks the calendar
// afterwards, returning an empty string when the date is valid. 2028 and 2000 have a 29 February
// but 2100 does not, and hours run from 00 to 23.
TEST(RunSettings, StartDateMustBeADate) {
  const std::string not_a_date = "is not a date (YYYYMMDDHH): ";
  const struct {
    const char* date;
    std::string fault;  // empty: accepted
  } cases[] = {
      {"2026080100", ""},
      {"2028022923", ""},  // a leap day
      {"2000022900", ""},
      {"2026130100", not_a_date + "there is no month 13"},
      {"2026000100", not_a_date + "there is no month 00"},
      {"2026043100", not_a_date + "month 04 of 2026 has no day 31"},
      {"2026022900", not_a_date + "month 02 of 2026 has no day 29"},
      {"2100022900", not_a_date + "month 02 of 2100 has no day 29"},
      {"2026080000", not_a_date + "month 08 of 2026 has no day 00"},
      {"2026080199", not_a_date + "there is no hour 99 (00 to 23)"},
      {"2026080124", not_a_date + "there is no hour 24 (00 to 23)"},
  };
  for (const auto& c : cases) {
    auto arguments = base_arguments();
    // Index 15 is position 16, start_date.
    arguments[15] = c.date;
    const RunConfig config = parsed(arguments);
    const std::string expected =
        c.fault.empty() ? "" : "tevanor: argument 16 (start_date) \"" + std::string(c.date) + "\" " + c.fault;
    EXPECT_EQ(argument_value_fault(arguments, config.settings), expected) << c.date;
  }
}

// Table names are padded with blanks to one fixed width. Index 9 is the last of the 10 fields
// always active, and indices 22 and 23 are the last two of the 24.
TEST(RunSettings, HistoryFieldTableNamesArePadded) {
  const RunConfig config = parsed(base_arguments());
  EXPECT_EQ(config.history_fields.names[0], "U10                ");
  EXPECT_EQ(config.history_fields.names[9], "SM                 ");
  EXPECT_EQ(config.history_fields.names[22], "PINT               ");
  EXPECT_EQ(config.history_fields.names[23], "CWM                ");
}

TEST(RunSettings, GridFlagsFromDx) {
  struct Case {
    float dx;
    const char* refine_coarse;
    bool coarse, refine;
  };
  // coarse_domain is set when dx is above 0.1: 0.12 sets it, while 0.1 and 0.03 do not.
  // refine_levels is set only on a coarse domain whose refine_coarse (position 11, index 10) is
  // exactly 1, so 0 and 2 leave it off.
  const Case cases[] = {
      {0.1f, "1", false, false},
      {0.12f, "1", true, true},
      {0.12f, "0", true, false},
      {0.12f, "2", true, false},
      {0.03f, "1", false, false},
  };
  for (const auto& c : cases) {
    auto arguments = base_arguments();
    arguments[10] = c.refine_coarse;
    RunConfig config = parsed(arguments);
    derive_grid_flags(c.dx, config);
    EXPECT_EQ(config.switches.coarse_domain, c.coarse) << c.dx;
    EXPECT_EQ(config.switches.refine_levels, c.refine) << c.dx << ' ' << c.refine_coarse;
  }
}

}  // namespace
