// The output file set: the track and ATCF files and the data files and
// descriptors of the products, in the working directory.
//
// The set knows all 26 files; the run switches select which of them a run
// opens. Writers find their files by OutputFileId and close them at the end
// of their step; before every later frame reopen_closed_files() opens
// again, with its kind, every selected file that is closed. A file that
// cannot be opened ends the run with a diagnostic naming it and the
// system's reason (exit status 127).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "output_file.hpp"
#include "run_settings.hpp"

namespace tevanor {

// The files in their opening order.
enum class OutputFileId {
  FcstTrackMsg,
  FcstTrackTxt,
  AtcfTrackMsg,
  AtcfTrackTxt,
  SwathStdCtl,
  SwathStdDat,
  SigmaLevDat,
  SigmaRotCtl,
  SigmaStdCtl,
  PressLevDat,
  PressRotCtl,
  PressStdCtl,
  BasicStdCtl,
  BasicStdDat,
  BasicStdMsg,
  BasicStdTxt,
  Bas2dStdCtl,
  Bas2dStdDat,
  HeightLevDat,
  HeightRotCtl,
  HeightStdCtl,
  HeightCylDat,
  HeightCylCtl,
  HeightCprCtl,
  CfadsDemoCtl,
  CfadsDemoDat,
};
inline constexpr std::size_t kOutputFileCount = 26;

class OutputFileSet {
 public:
  // Builds the set, every file closed; `switches` decide the selection.
  explicit OutputFileSet(const RunSwitches& switches);

  // Opens every selected file in table order.
  void open_selected();
  // Opens again every selected file that is closed.
  void reopen_closed_files();

  // The selected files in table order.
  std::vector<const OutputFile*> selected_files() const;
  OutputFile& file(OutputFileId id) { return files_[index(id)]; }
  const OutputFile& file(OutputFileId id) const { return files_[index(id)]; }

 private:
  static std::size_t index(OutputFileId id) { return static_cast<std::size_t>(id); }

  std::vector<OutputFile> files_;
  std::array<bool, kOutputFileCount> selected_{};
};

// Builds the set for the run and opens the files its switches select.
OutputFileSet open_output_files(const RunSwitches& switches);

// A run that ends before its first frame begins leaves no file of the set
// that it created. From track_created_output_files on, every file of the
// set that an open creates is noted, and an end of the run through the
// exit handlers (every stop) removes the noted files; files that existed
// before are left as they were. keep_created_output_files ends this once
// the first frame has begun, or at the normal end of a run without frames
// (which leaves the files it created, empty).
void track_created_output_files();
void keep_created_output_files();

// Whether the file `name` of the set is one this run created, while they
// are tracked.
bool output_file_created_by_run(const std::string& name);

}  // namespace tevanor
