#include "frame_loop.hpp"

#include "agrid_fields.hpp"
#include "basic_fields.hpp"
#include "basic_product.hpp"
#include "behind_frame.hpp"
#include "cfad_product.hpp"
#include "cylinder_files.hpp"
#include "data_file_checks.hpp"
#include "fixed_format.hpp"
#include "frame_journal.hpp"
#include "grid_geometry.hpp"
#include "height_fields.hpp"
#include "height_level_product.hpp"
#include "held_frames.hpp"
#include "history_reader.hpp"
#include "message_streams.hpp"
#include "qmx_io.hpp"
#include "pressure_level_product.hpp"
#include "pressure_levels.hpp"
#include "qmx_status.hpp"
#include "run_lock.hpp"
#include "settings_checks.hpp"
#include "sigma_level_product.hpp"
#include "standard_grid.hpp"
#include "storm_centre.hpp"
#include "storm_cylinder.hpp"
#include "storm_fix.hpp"
#include "storm_records.hpp"
#include "storm_structure.hpp"
#include "surface_layer.hpp"
#include "swath_product.hpp"
#include "thermo_fields.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

// The conditions of the frame order: which of the steps that do not run
// in every frame run in this one.
FrameSteps frame_steps(const RunConfig& config, const FrameScalars& frame) {
  const RunSwitches& on = config.switches;
  FrameSteps steps;
  steps.reduce_initial_wind10 = frame.xtime == 0.0f && config.settings.init_wind10 == 1;
  steps.derive_thermodynamic_fields = on.any_3d_product;
  steps.diagnose_surface_layer = on.any_3d_product && on.surface_layer;
  steps.equivalent_potential_temperature = on.any_3d_product;
  steps.swath = on.do_swath;
  steps.sigma = on.do_sigma;
  steps.pressure = on.do_pressure;
  steps.basic = on.do_basic;
  steps.height_fields = on.height_fields;
  steps.height = on.do_height;
  steps.cylinder = on.do_cylinder;
  steps.cfad = on.do_cfad;
  // The storm steps read the geometry at a few points only; the products
  // read its arrays.
  steps.geometry_arrays = steps.swath || steps.sigma || steps.pressure || steps.basic ||
                          steps.height_fields || steps.height || steps.cylinder || steps.cfad;
  return steps;
}

namespace {

// Everything the frames of one run share.
struct RunState {
  std::int32_t handle = 0;
  GridSizes sizes;
  DomainAttributes domain;
  FrameScalars frame;
  AGridFields fields;
  FrameWork work;
  GridGeometry geometry;
  StormFix storm;  // search_radius and pass_count carry over between frames
  PressureLevelFields pressure_levels;
  SwathState swath;  // the fixed swath grid, kept for the whole run
  BasicProductState basic;  // released after the surface product
  HeightFields heights;      // released at the end of the frame
  CylinderSample cylinder;   // kept from frame to frame (its storage is reused)
  CylinderExit cylinder_exit;  // run-wide: the lowest level the cylinder left the domain
  int frames_written = 0;
  int frames_passed_over = 0;  // held by the directory already
};

LevelProductFiles level_files(OutputFileSet& set, OutputFileId data, OutputFileId rotated,
                              OutputFileId standard) {
  return {set.file(data), set.file(rotated), set.file(standard)};
}

void write_basic_and_surface_products(RunContext& run, RunState& state, BasicLevels levels) {
  const RunConfig& config = run.config;
  BasicProductState& basic = state.basic;
  build_basic_fields(config, state.sizes, state.fields, state.geometry, basic.fields, levels);
  build_basic_source_grid(config, state.sizes, state.domain, state.fields, state.geometry,
                          basic.fields, basic.source);
  build_standard_grid(config, state.sizes, state.domain, state.geometry, state.storm,
                      basic.source.dxs, basic.grid);
  interpolate_to_standard_grid(config, basic.source, basic.grid, basic.interpolated);
  write_basic_product(config, state.domain, state.frame, basic.grid, basic.interpolated,
                      basic_product_files(run.output_files));
  write_surface_product(config, basic, surface_product_files(run.output_files));
  basic.release();  // nothing of it is needed after its files
}

// The products of the frame; each writes and closes its own files. Three
// products are written behind the frame, one at a time, beside steps that
// do not change what they read: the swath and sigma-level products from
// before the equivalent potential temperature on (started by
// process_frame) beside it, the storm steps and the pressure-level
// interpolation (the swath fills the earth-relative 10 m wind that the
// basic fields fill again), the pressure-level product beside the basic
// and surface products, the frequency diagrams and the height fields (each
// pressure-level field is released once its records are written, and an
// interpolated height field is made only after one has been), the
// height-level product beside the cylinder (the height fields last until
// the end of the frame).
void write_products(const FrameSteps& steps, RunContext& run, RunState& state) {
  const RunConfig& config = run.config;
  OutputFileSet& files = run.output_files;
  // With both on, the basic product's level fields are interpolated with
  // the pressure levels, while the same source columns are at hand.
  const bool basic_with_pressure = steps.pressure && steps.basic;
  if (basic_with_pressure)
    interpolate_to_pressure_levels(state.sizes, state.fields, state.pressure_levels,
                                   basic_level_targets(state.sizes, state.basic.fields),
                                   kBasicLevels);
  else if (steps.pressure)
    interpolate_to_pressure_levels(state.sizes, state.fields, state.pressure_levels);
  wait_behind_frame();
  if (steps.pressure)
    run_behind_frame([&] {
      write_pressure_level_product(config, state.sizes, state.domain, state.fields,
                                   state.geometry, state.pressure_levels,
                                   level_files(files, OutputFileId::PressLevDat,
                                               OutputFileId::PressRotCtl, OutputFileId::PressStdCtl),
                                   report_work_progress);
    });
  if (steps.basic)
    write_basic_and_surface_products(
        run, state, basic_with_pressure ? BasicLevels::Given : BasicLevels::Interpolate);
  // The cylinder's arrays are made, and the frequency diagrams (which read
  // only the vertical velocity) written, while the pressure-level product
  // is still being written.
  if (steps.cylinder)
    prepare_storm_cylinder(config, state.domain, state.storm, state.cylinder);
  if (steps.cfad)
    write_cfad_product(config, state.sizes, state.fields,
                       {files.file(OutputFileId::CfadsDemoDat), files.file(OutputFileId::CfadsDemoCtl)});
  // Each interpolated height field takes the memory of a pressure-level
  // field the product has written and released.
  if (steps.height_fields)
    build_height_fields(state.sizes, state.fields, state.geometry, state.heights,
                        wait_for_work_progress);
  wait_behind_frame();
  if (steps.height)
    run_behind_frame([&] {
      write_height_level_product(config, state.sizes, state.domain, state.fields, state.geometry,
                                 state.heights,
                                 level_files(files, OutputFileId::HeightLevDat,
                                             OutputFileId::HeightRotCtl, OutputFileId::HeightStdCtl));
    });
  if (steps.cylinder) {
    sample_storm_cylinder(config, state.sizes, state.domain, state.storm, state.geometry,
                          state.fields, state.heights, state.cylinder, state.cylinder_exit);
    write_cylinder_files(config, state.cylinder,
                         {files.file(OutputFileId::HeightCylDat), files.file(OutputFileId::HeightCylCtl),
                          files.file(OutputFileId::HeightCprCtl)});
  }
  wait_behind_frame();
  if (steps.height_fields) state.heights = HeightFields{};  // the frame's last use of them
}

// The swath and sigma-level products, behind the frame: the sigma levels'
// qt records wait until the frame has derived it.
void start_swath_and_sigma_products(const FrameSteps& steps, RunContext& run, RunState& state) {
  const RunConfig& config = run.config;
  OutputFileSet& files = run.output_files;
  close_frame_gate();
  run_behind_frame([&steps, &config, &files, &state] {
    if (steps.swath)
      write_swath_product(config, state.sizes, state.domain, state.fields, state.geometry,
                          state.swath, swath_product_files(files));
    if (steps.sigma)
      write_sigma_level_product(config, state.sizes, state.domain, state.fields, state.geometry,
                                level_files(files, OutputFileId::SigmaLevDat,
                                            OutputFileId::SigmaRotCtl, OutputFileId::SigmaStdCtl),
                                wait_at_frame_gate);
  });
}

// One frame in frame order after its history read; the steps that do not
// run in every frame run when frame_steps says so.
void process_frame(RunContext& run, RunState& state) {
  const RunConfig& config = run.config;
  const FrameSteps steps = frame_steps(config, state.frame);
  build_grid_geometry(state.sizes, state.domain, state.frame, state.geometry,
                      steps.geometry_arrays ? GeometryExtent::Arrays : GeometryExtent::LatticeOnly);
  if (steps.reduce_initial_wind10) reduce_initial_wind10(config, state.fields);
  if (steps.derive_thermodynamic_fields)
    derive_thermodynamic_fields(config, state.sizes, state.work.dp, state.work.supplied,
                                state.fields);
  if (steps.diagnose_surface_layer)
    diagnose_surface_layer(config, state.sizes, state.frame, state.fields);
  if (steps.swath || steps.sigma) start_swath_and_sigma_products(steps, run, state);
  // On the frame's threads: the helper writes the sigma levels' records
  // before qt meanwhile.
  if (steps.equivalent_potential_temperature)
    derive_equivalent_potential_temperatures(state.fields);
  open_frame_gate();
  search_storm_centre(state.sizes, state.domain, state.frame, state.fields, state.geometry,
                      state.storm);
  analyse_storm_structure(state.sizes, state.domain, state.frame, state.fields, state.geometry,
                          state.storm);
  write_storm_records(config, state.sizes, state.domain, state.frame, state.geometry,
                      state.storm, storm_track_files(run.output_files));
  write_products(steps, run, state);
}

// The files a frame writes: the selected files of the output file set and
// "storm_center".
std::vector<JournalFile> frame_files(const OutputFileSet& set) {
  std::vector<JournalFile> files;
  for (const OutputFile* file : set.selected_files())
    files.push_back({file->name(), file->kind(), output_file_created_by_run(file->name())});
  files.push_back({std::string(kStormCenterFile), FileKind::RewrittenText});
  return files;
}

// A history file without frames writes nothing: said, since the run
// otherwise ends as a normal one does.
void warn_without_frames(const RunSettings& settings) {
  std::ostream& err = error_stream();
  err << "tevanor: warning: the history file \"" << trim_right(settings.history_file)
      << "\" holds no frames: nothing is written, and the output files that did not exist "
         "are left empty\n";
  err.flush();
}

[[noreturn]] void end_run(RunContext& run, RunState& state) {
  if (state.frames_written == 0 && state.frames_passed_over == 0)
    warn_without_frames(run.config.settings);
  state.fields = AGridFields{};
  std::int32_t status = 0;
  ext_ncd_ioclose(state.handle, status);
  output_stream() << end_of_run_text(run.cpu_timer.user_elapsed(),
                                     run.cpu_timer.total_elapsed(), state.cylinder_exit.flag,
                                     state.cylinder_exit.level);
  release_run_lock();
  // A run whose every frame the directory held changes nothing: the exit
  // handlers remove the output files it created.
  if (state.frames_written == 0 && state.frames_passed_over > 0) stop_run_quietly(kStopNormal);
  keep_created_output_files();  // a run without frames leaves them empty
  stop_run_at_end(kStopNormal);
}

}  // namespace

std::string end_of_run_text(float usr, float tot, bool cylinder_exit, std::int32_t exit_level) {
  std::string text = " Elapsed  CPU  Time (sec): usr, tot =";
  text += fmt_f(usr, 12, 5);
  text += fmt_f(tot, 12, 5);
  text += '\n';
  if (cylinder_exit) {
    text += " Cylinder falls OUT domain at level =";
    text += fmt_i(exit_level, 9);
    text += '\n';
  }
  text += " Normal Termination  -- \n\n";
  return text;
}

void run_history_frames(RunContext& run) {
  RunState state;
  state.handle = open_history_file(run.config.settings);
  read_domain_attributes(state.handle, run.config, state.sizes, state.domain);
  const ProductGrids grids = check_domain_settings(run.config, state.sizes, state.domain);
  check_whole_frames(run.config, state.sizes, grids, run.output_files);
  allocate_agrid_field_set(state.sizes, run.config.switches.any_3d_product, state.fields,
                           state.work);
  initialise_uncomputed_members(run.config, state.fields);

  std::int32_t status = 0;
  ext_ncd_get_next_time(state.handle, state.frame.date_str, status);
  bool first = true;
  while (status == STATUS_OK) {
    if (!first) run.output_files.reopen_closed_files();
    first = false;
    // The read writes no file, so a frame the directory holds is passed
    // over, and one that comes before the last one run here is refused,
    // before its journal and its first write.
    read_history_frame(state.handle, run.config, state.sizes, state.domain, state.frame,
                       state.fields, state.work);
    const std::string stamp = time_stamp_text(state.frame.date_str);
    if (frame_is_held(stamp, state.frame.xtime, run.config.settings)) {
      ++state.frames_passed_over;  // written by an earlier run: never again
    } else {
      check_frame_order(state.frame);
      begin_frame(frame_files(run.output_files), stamp, state.frame.xtime, run.config.settings);
      keep_created_output_files();  // from here on the journal restores them
      process_frame(run, state);
      finish_frame();
      ++state.frames_written;
    }
    ext_ncd_get_next_time(state.handle, state.frame.date_str, status);
  }
  end_run(run, state);
}

}  // namespace tevanor
