// The settings a forecast's frames are made with, kept in its record of
// frames: a frame run with other settings is refused before it writes
// anything, naming the first argument that differs; the same settings
// typed differently, another tdef_count or a record of an earlier version
// (which keeps none) run.
#include "forecast_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_statuses.hpp"
#include "two_frame_forecast.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

RunSettings settings_of(const std::vector<std::string>& arguments) {
  RunConfig config;
  read_run_settings(arguments, config);
  return config.settings;
}

// The settings of the tests' command line with argument `position` given
// as `text`.
RunSettings settings_with(int position, const std::string& text) {
  auto args = tevanor_arguments("h.nc");
  set_argument(args, position, text);
  return settings_of(args);
}

// Settings are compared as the run holds them: "10.0" and "10" are one
// width, "TEVAX" is the technique "TEVA", aspect_ratio 0 is the 0.8 it
// stands for; a switch of 2 is not one of 0, though both are off.
TEST(ForecastSettings, ComparedAsTheRunHoldsThem) {
  const struct {
    int position;
    std::string text;  // the tests' command line has "10.0", "TEVA", "0.8", "0", "09"
    int differs;       // the position found, 0 for the same settings
  } cases[] = {
      {17, "10", 0},      {17, "1e1", 0},  {17, "10.5", 17}, {25, "TEVAX", 0}, {25, "TEVB", 25},
      {19, "0", 0},       {19, "0.80", 0}, {2, "00", 0},     {2, "2", 2},       {15, "9", 15},
      {29, "5", 0},  // tdef_count is not kept
  };
  const RunSettings kept = settings_of(tevanor_arguments("h.nc"));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " " + c.text);
    EXPECT_EQ(first_differing_setting(kept, settings_with(c.position, c.text)), c.differs);
  }
}

// Each kept setting reads back from its text as it was.
TEST(ForecastSettings, ValueTextsReadBack) {
  RunSettings settings = settings_of(tevanor_arguments("h.nc"));
  settings.cyclone_number = " 9";
  settings.cyl_dr = 1.0e-30f;
  settings.aspect_ratio = -0.0f;
  for (int position = kFirstKeptSetting; position <= kLastKeptSetting; ++position) {
    SCOPED_TRACE(position);
    RunSettings read;
    ASSERT_TRUE(read_setting_value(setting_value_text(settings, position), position, read));
    EXPECT_EQ(setting_value_text(read, position), setting_value_text(settings, position));
  }
  EXPECT_EQ(setting_value_text(settings, 15), "\" 9\"");
  EXPECT_EQ(setting_value_text(settings, 23), "1e-30");
  EXPECT_EQ(setting_value_text(settings, 16), "2026080100");
}

// --- runs of a forecast -----------------------------------------------------------

const std::string kSameSettings =
    " in the frames this directory holds (\"tevanor.frames\" keeps the settings they were made "
    "with); run every frame of a forecast with the same arguments (all but history_file and "
    "tdef_count), or run the forecast again in a fresh directory\n";

// Frame 3 of a forecast whose frames 1 and 2 were made with the sigma
// levels on, Atlantic storm 09 from 2026080100, technique TEVA, widths 10
// and 20 and spacing 0.1, run with one argument changed.
TEST(ForecastSettings, FrameRunWithOtherSettingsIsRefusedAndNothingChanges) {
  const Snapshot after_two = forecast_states(2).at(2);
  const struct {
    int position;
    std::string text;
    std::string err;
  } cases[] = {
      {2, "0", "tevanor: argument 2 (do_sigma) is 0 in this run, but 1" + kSameSettings},
      {17, "12.5", "tevanor: argument 17 (box_width) is 12.5 in this run, but 10" + kSameSettings},
      {20, "0.2",
       "tevanor: argument 20 (grid_spacing) is 0.2 in this run, but 0.1" + kSameSettings},
      {14, "E",
       "tevanor: argument 14 (basin_letter) is \"E\" in this run, but \"L\"" + kSameSettings},
      {15, "10",
       "tevanor: argument 15 (cyclone_number) is \"10\" in this run, but \"09\"" + kSameSettings},
      {16, "2026080200",
       "tevanor: argument 16 (start_date) is 2026080200 in this run, but 2026080100" +
           kSameSettings},
      {25, "TEVB",
       "tevanor: argument 25 (technique) is \"TEVB\" in this run, but \"TEVA\"" + kSameSettings},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    TempDir dir;
    write_snapshot(after_two, dir.path());
    auto args = forecast_arguments(3);
    set_argument(args, c.position, c.text);
    const auto r = run_forecast(dir.path(), args);
    EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(differences(snapshot(dir.path()), after_two), std::vector<std::string>{});
  }
}

// The TDEF line of a descriptor that declares `count` times.
std::string tdef_line(int count) {
  const std::string number = std::to_string(count);
  return " TDEF" + std::string(7 - number.size(), ' ') + number +
         "   LINEAR   00:00Z01JAN0001  1yr\n";
}

std::string with_tdef(std::string descriptor, int from, int to) {
  const std::size_t at = descriptor.find(tdef_line(from));
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? descriptor
                                 : descriptor.replace(at, tdef_line(from).size(), tdef_line(to));
}

// The same settings typed otherwise, another tdef_count, or a record that
// keeps no settings (an earlier version's): frame 3 runs, and the
// directory is the forecast's after it but for the descriptors' count of
// times.
TEST(ForecastSettings, SameSettingsOtherCountOrARecordWithoutSettingsRun) {
  const std::vector<Snapshot> states = forecast_states(3);
  Snapshot without_settings = states.at(2);
  {
    const std::string record = without_settings.at("tevanor.frames");
    const std::size_t first = record.find("argument 2 ");
    const std::size_t frames = record.find("frame 19 0\n");
    ASSERT_NE(first, std::string::npos);
    without_settings["tevanor.frames"] = record.substr(0, first) + record.substr(frames);
  }
  const struct {
    const char* what;
    const Snapshot& before;
    std::vector<std::pair<int, std::string>> changed;
    int tdef;  // the count the descriptors declare after it
  } cases[] = {
      {"the same settings typed otherwise", states.at(2),
       {{2, "01"}, {17, "10"}, {19, "0"}, {25, "TEVAX"}}, kForecastFrames},
      {"another tdef_count", states.at(2), {{kTdefArgument, "5"}}, 5},
      {"a record without settings", without_settings, {}, kForecastFrames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_snapshot(c.before, dir.path());
    auto args = forecast_arguments(3);
    for (const auto& [position, text] : c.changed) set_argument(args, position, text);
    const auto r = run_forecast(dir.path(), args);
    EXPECT_EQ(r.exit_status, 0) << describe(r);
    EXPECT_EQ(r.err, "");
    Snapshot expected = states.at(3);
    for (const char* descriptor : {"sigma_rot.ctl", "sigma_std.ctl"})
      expected[descriptor] = with_tdef(expected.at(descriptor), kForecastFrames, c.tdef);
    EXPECT_EQ(differences(snapshot(dir.path()), expected), std::vector<std::string>{});
  }
}

}  // namespace
