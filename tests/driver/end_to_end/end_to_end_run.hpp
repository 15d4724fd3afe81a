// The end-to-end forecast shared by the value checks: one generated
// history file of two frames (XTIME 0 and 150 minutes) on a coarse grid
// (DX 0.5, DY 0.4 rotated degrees) whose nest lies 12 degrees west and 8
// degrees north of the rotated grid's centre and moves one point west and
// one point south between the frames, with land in its north-west, a storm
// moving south-west and, 600 nm north-west of the storm, a patch where the
// stored 10 m wind is exactly 34 kt. tevanor runs on it twice, each in its
// own directory: once with every product on, once with the swath product
// alone (no three-dimensional product, so the initial 10 m wind comes from
// the stored one by the logarithmic law). The file is made once per test
// process, each run the first time a test asks for it.
//
// Header-only.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grads_reader.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

namespace tevanor::test::e2e {

// The generator's options for the shared history file. The patch wind
// 17.4911098 m/s is the one single-precision value whose speed in knots,
// by the storm analysis's factor 1.9438445, is exactly 34.
inline const std::vector<std::string> kHistoryOptions = {
    "-o", "history.nc", "--frames", "2", "--first-minutes", "0", "--interval", "150",
    "--ix", "29", "--jy", "66", "--kz", "11", "--dx", "0.5", "--dy", "0.4",
    "--cen-lat", "15", "--cen-lon", "-60", "--nest-i", "-24", "--nest-j", "20",
    "--nest-move-i", "-1", "--nest-move-j", "-1", "--storm-u", "-6", "--storm-v", "-5",
    "--vmax", "40", "--rmw", "60", "--pressure-deficit", "25",
    "--wind-patch", "-19.6,-17.4,14.6,16.6,17.4911098,0", "--storm-center", "storm_center"};

// Every product on, the surface layer on, the initial 10 m wind reduced,
// precipitation as a rate; domain 2, a 10 degree basic grid, a 40 degree
// swath grid, a cylinder of 300 km in 25 km rings with automatic azimuths.
inline std::vector<std::string> all_products_arguments() {
  std::vector<std::string> args = tevanor_arguments("../history.nc");
  for (int pos : {2, 3, 4, 5, 6, 7, 9, 12, 26}) set_argument(args, pos, "1");
  set_argument(args, 13, "2");
  set_argument(args, 16, "2024091000");
  set_argument(args, 17, "10.0");
  set_argument(args, 18, "40.0");
  set_argument(args, 19, "0.8");
  set_argument(args, 20, "0");
  set_argument(args, 22, "300.0");
  set_argument(args, 23, "25");
  set_argument(args, 24, "0");
  return args;
}

// The swath product alone, the surface layer and the initial 10 m wind
// reduction on, precipitation accumulated; domain 1.
inline std::vector<std::string> swath_only_arguments() {
  std::vector<std::string> args = tevanor_arguments("../history.nc");
  for (int pos : {5, 12, 26, 28}) set_argument(args, pos, "1");
  set_argument(args, 16, "2024091000");
  set_argument(args, 18, "40.0");
  return args;
}

class EndToEndRun {
 public:
  static const EndToEndRun& get() {
    static const std::unique_ptr<EndToEndRun> run(new EndToEndRun);
    return *run;
  }

  const std::filesystem::path& history() const { return history_; }
  std::filesystem::path main_dir() const { return dir_ / "all"; }
  std::filesystem::path swath_dir() const { return dir_ / "swath"; }
  const ChildResult& generator() const { return generator_; }
  const ChildResult& main() const {
    if (!main_) main_ = run_in(main_dir(), all_products_arguments());
    return *main_;
  }
  const ChildResult& swath_only() const {
    if (!swath_only_) swath_only_ = run_in(swath_dir(), swath_only_arguments());
    return *swath_only_;
  }

  // The records of a data file of the run with every product on (or of
  // the swath-only run), decoded once.
  const std::vector<std::vector<float>>& records(const std::string& file,
                                                 bool swath_only = false) const {
    (void)(swath_only ? this->swath_only() : main());
    const std::filesystem::path path = (swath_only ? swath_dir() : main_dir()) / file;
    auto found = decoded_.find(path.string());
    if (found == decoded_.end()) {
      DecodedRecords d = decode_records(path);
      found = decoded_.emplace(path.string(), std::move(d.records)).first;
    }
    return found->second;
  }

 private:
  EndToEndRun() {
    history_ = dir_ / "history.nc";
    generator_ = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                             kHistoryOptions, dir_.path());
  }

  ChildResult run_in(const std::filesystem::path& dir,
                     const std::vector<std::string>& args) const {
    std::filesystem::create_directory(dir);
    std::filesystem::copy_file(dir_ / "storm_center", dir / "storm_center");
    return run_program(environment("TEVANOR_BIN"), args, dir);
  }

  TempDir dir_;
  std::filesystem::path history_;
  ChildResult generator_;
  mutable std::optional<ChildResult> main_, swath_only_;
  mutable std::map<std::string, std::vector<std::vector<float>>> decoded_;
};

}  // namespace tevanor::test::e2e
