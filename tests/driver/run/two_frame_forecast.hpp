// A small forecast of three frames, one history file per frame: the
// storm's records and the sigma-level product (a data file and two
// descriptors), on a grid small enough that a run takes a moment. The
// directory after its first two frames is the starting state of the tests
// that spoil its record of frames or change the settings.
//
// Header-only; POSIX.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directory_snapshot.hpp"
#include "fault_injection.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

namespace tevanor::test {

inline constexpr int kForecastFrames = 3;
inline constexpr int kDoSigmaArgument = 2;
inline constexpr int kTdefArgument = 29;

inline const std::vector<std::string> kForecastStamps = {
    "2024-09-10_00:00:00", "2024-09-10_03:00:00", "2024-09-10_06:00:00"};

// The history file of frame 1..3.
inline std::string forecast_file(int frame) { return "h.nc_00" + std::to_string(frame); }

// The forecast's arguments for a frame: the storm's records and the sigma
// levels, the descriptors declaring the forecast's three frames.
inline std::vector<std::string> forecast_arguments(int frame) {
  auto args = tevanor_arguments(forecast_file(frame));
  set_argument(args, kDoSigmaArgument, "1");
  set_argument(args, kTdefArgument, std::to_string(kForecastFrames));
  return args;
}

inline ChildResult run_forecast(const std::filesystem::path& dir,
                                const std::vector<std::string>& args, const Fault& fault = {}) {
  return run_program_with_fault(environment("TEVANOR_BIN"), args, dir, fault);
}

// The directory of the forecast run without a fault: before frame 1 (the
// history files and the first guess) and after each of the first
// `frames` frames.
inline std::vector<Snapshot> forecast_states(int frames) {
  TempDir dir;
  std::vector<Snapshot> states;
  const auto made = run_program(
      environment("TEVANOR_TOOLS") + "/make_sample_history",
      {"--frames", std::to_string(kForecastFrames), "--ix", "21", "--jy", "40", "--kz", "8", "-o",
       "h.nc", "--per-frame", "--storm-center", "storm_center"},
      dir.path());
  EXPECT_EQ(made.exit_status, 0) << describe(made);
  states.push_back(snapshot(dir.path()));
  for (int frame = 1; frame <= frames; ++frame) {
    const auto r = run_forecast(dir.path(), forecast_arguments(frame));
    EXPECT_EQ(r.exit_status, 0) << describe(r);
    EXPECT_EQ(r.err, "");
    states.push_back(snapshot(dir.path()));
  }
  return states;
}

// The record's lines, each with its line end.
inline std::vector<std::string> record_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// What a refusal of "tevanor.frames" tells the user to do.
inline const std::string kRecordWhatToDo =
    "; put back the directory's files and \"tevanor.frames\" of one and the same time, or run "
    "the forecast again in a fresh directory\n";

}  // namespace tevanor::test
