// Which steps of a frame run: the conditions of the frame order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_loop.hpp"

using namespace tevanor;

namespace {

// The steps that run, by name, in frame order.
std::string running(const FrameSteps& s) {
  // Each step's flag is paired with its short name, in frame order, because the expected strings
  // below compare that order exactly.
  const std::pair<bool, const char*> steps[] = {{s.geometry_arrays, "geometry"},
                                                {s.reduce_initial_wind10, "wind10"},
                                                {s.derive_thermodynamic_fields, "thermo"},
                                                {s.diagnose_surface_layer, "surface"},
                                                {s.equivalent_potential_temperature, "thetae"},
                                                {s.swath, "swath"},
                                                {s.sigma, "sigma"},
                                                {s.pressure, "pressure"},
                                                {s.basic, "basic"},
                                                {s.height_fields, "heights"},
                                                {s.height, "height"},
                                                {s.cylinder, "cylinder"},
                                                {s.cfad, "cfad"}};
  // Names are joined by single spaces, with none leading or trailing; the sigma case, for example,
  // gives "geometry wind10 thermo thetae sigma".
  std::string names;
  for (const auto& [on, name] : steps) {
    if (!on) continue;
    if (!names.empty()) names += ' ';
    names += name;
  }
  // A frame in which no step runs gives the empty string.
  return names;
}

TEST(FrameSteps, EachStepRunsUnderItsCondition) {
  struct Case {
    // Pointers to members, so that each case can list any number of settings to set to 1.
    std::vector<std::int32_t RunSettings::*> on;  // settings given as 1
    std::int32_t init_wind10;
    float xtime;
    const char* steps;
  };
  using S = RunSettings;
  // The wind10 step runs only with init_wind10 1 at XTIME 0; XTIME 0.5 or init_wind10 2 leaves it
  // off. surface_layer alone runs nothing, but it adds the surface step once rereduce_mslp is on.
  const Case cases[] = {
      {{}, 0, 0.0f, ""},
      {{}, 1, 0.0f, "wind10"},
      {{}, 1, 0.5f, ""},
      {{}, 2, 0.0f, ""},
      {{&S::surface_layer}, 1, 180.0f, ""},
      {{&S::rereduce_mslp, &S::surface_layer}, 0, 0.0f, "thermo surface thetae"},
      {{&S::rereduce_mslp}, 0, 0.0f, "thermo thetae"},
      {{&S::do_swath, &S::surface_layer}, 0, 0.0f, "geometry swath"},
      {{&S::do_sigma}, 1, 0.0f, "geometry wind10 thermo thetae sigma"},
      {{&S::do_pressure}, 0, 0.0f, "geometry thermo thetae pressure"},
      {{&S::do_basic, &S::keep_rim}, 0, 0.0f, "geometry thermo thetae basic"},
      {{&S::do_height}, 0, 0.0f, "geometry thermo thetae heights height"},
      {{&S::do_cylinder, &S::track_tilt}, 0, 0.0f, "geometry thermo thetae heights cylinder"},
      {{&S::do_cfad}, 0, 0.0f, "geometry thermo thetae cfad"},
  };
  for (const Case& c : cases) {
    // A fresh config for each case, so no setting carries over from the case before.
    RunConfig config;
    for (auto setting : c.on) config.settings.*setting = 1;
    config.settings.init_wind10 = c.init_wind10;
    // The switches are derived only after every setting of the case is in place.
    derive_run_switches(config);
    FrameScalars frame;
    frame.xtime = c.xtime;
    // The message names init_wind10 and XTIME because cases with the same settings differ only in
    // these.
    EXPECT_EQ(running(frame_steps(config, frame)), c.steps)
        << "init_wind10 " << c.init_wind10 << ", XTIME " << c.xtime;
  }
}

}  // namespace
