/*
 * Holds the table of the 26 output files and the set built from it, together with process-wide
 * tracking of the files a run creates so that the exit handler can remove them. The constructor
 * turns each table entry into an OutputFile and marks it selected when its switch member is null
 * or true. open_selected and reopen_closed_files open the selected files through
 * open_noting_creation, which checks whether the name is absent before opening it.
 * track_created_output_files must be called before the opens whose files are to be noted.
 * keep_created_output_files empties the list, so the handler then removes nothing.
 */
#include "output_file_set.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "stop.hpp"

namespace tevanor {

namespace {

// The files of the set this run created, while they are tracked.
struct CreatedFiles {
  bool tracked = false;
  std::vector<std::string> names;
};

CreatedFiles& created_files() {
  static auto* files = new CreatedFiles();  // never destroyed: the exit handler reads it
  return *files;
}

void remove_created_files_at_exit() {
  CreatedFiles& created = created_files();
  // tracked is cleared before the unlinks, so a second call does nothing. The results of unlink
  // are not checked.
  if (!created.tracked) return;
  created.tracked = false;
  for (const std::string& name : created.names) ::unlink(name.c_str());
}

// Opens the file, noting it when the open creates it and files are tracked.
void open_noting_creation(OutputFile& file) {
  CreatedFiles& created = created_files();
  struct stat status {};
  const bool absent =
      created.tracked && ::lstat(file.name().c_str(), &status) != 0 && errno == ENOENT;
  file.open();
  // A file this run created is present when it is reopened later, so its name is noted only once.
  if (absent) created.names.push_back(file.name());
}

struct OutputFileEntry {
  OutputFileId id;
  const char* name;
  FileKind kind;
  // A pointer to a bool member of RunSwitches; the constructor reads it from the switches it is
  // given.
  bool RunSwitches::*selected_by;  // nullptr: always opened
};

constexpr auto kRewritten = FileKind::RewrittenText;
constexpr auto kAppended = FileKind::AppendedText;
constexpr auto kDescriptor = FileKind::Descriptor;
constexpr auto kRecords = FileKind::AppendedRecords;

using Id = OutputFileId;
using S = RunSwitches;

// Indexed by OutputFileId. The check below makes sure that file(id) and index n name the same
// entry.
constexpr OutputFileEntry kOutputFiles[kOutputFileCount] = {
    {Id::FcstTrackMsg, "fcst_track.msg", kRewritten, nullptr},
    {Id::FcstTrackTxt, "fcst_track.txt", kAppended, nullptr},
    {Id::AtcfTrackMsg, "atcf_track.msg", kRewritten, nullptr},
    {Id::AtcfTrackTxt, "atcf_track.txt", kAppended, nullptr},
    {Id::SwathStdCtl, "swath_std.ctl", kDescriptor, &S::do_swath},
    {Id::SwathStdDat, "swath_std.dat", kRecords, &S::do_swath},
    {Id::SigmaLevDat, "sigma_lev.dat", kRecords, &S::do_sigma},
    {Id::SigmaRotCtl, "sigma_rot.ctl", kDescriptor, &S::do_sigma},
    {Id::SigmaStdCtl, "sigma_std.ctl", kDescriptor, &S::do_sigma},
    {Id::PressLevDat, "press_lev.dat", kRecords, &S::do_pressure},
    {Id::PressRotCtl, "press_rot.ctl", kDescriptor, &S::do_pressure},
    {Id::PressStdCtl, "press_std.ctl", kDescriptor, &S::do_pressure},
    {Id::BasicStdCtl, "basic_std.ctl", kDescriptor, &S::do_basic},
    {Id::BasicStdDat, "basic_std.dat", kRecords, &S::do_basic},
    {Id::BasicStdMsg, "basic_std.msg", kRewritten, &S::do_basic},
    {Id::BasicStdTxt, "basic_std.txt", kAppended, &S::do_basic},
    {Id::Bas2dStdCtl, "bas2d_std.ctl", kDescriptor, &S::do_basic},
    {Id::Bas2dStdDat, "bas2d_std.dat", kRecords, &S::do_basic},
    {Id::HeightLevDat, "height_lev.dat", kRecords, &S::do_height},
    {Id::HeightRotCtl, "height_rot.ctl", kDescriptor, &S::do_height},
    {Id::HeightStdCtl, "height_std.ctl", kDescriptor, &S::do_height},
    {Id::HeightCylDat, "height_cyl.dat", kRecords, &S::do_cylinder},
    {Id::HeightCylCtl, "height_cyl.ctl", kDescriptor, &S::do_cylinder},
    {Id::HeightCprCtl, "height_cpr.ctl", kDescriptor, &S::do_cylinder},
    {Id::CfadsDemoCtl, "cfads_demo.ctl", kDescriptor, &S::do_cfad},
    {Id::CfadsDemoDat, "cfads_demo.dat", kRecords, &S::do_cfad},
};

constexpr bool entries_in_id_order() {
  for (std::size_t n = 0; n < kOutputFileCount; ++n) {
    // For example, entry 5 must be SwathStdDat, whose enumerator value is 5.
    if (static_cast<std::size_t>(kOutputFiles[n].id) != n) return false;
  }
  return true;
}
static_assert(entries_in_id_order(), "the table must list the files in OutputFileId order");

}  // namespace

OutputFileSet::OutputFileSet(const RunSwitches& switches) {
  // Exactly kOutputFileCount entries are added, so the vector never reallocates while it is
  // filled.
  files_.reserve(kOutputFileCount);
  for (std::size_t n = 0; n < kOutputFileCount; ++n) {
    const OutputFileEntry& entry = kOutputFiles[n];
    files_.emplace_back(entry.name, entry.kind);
    // For example, SigmaLevDat is selected only when switches.do_sigma is true, while the four
    // track files have a null member and are always selected.
    selected_[n] = entry.selected_by == nullptr || switches.*entry.selected_by;
  }
}

void OutputFileSet::open_selected() {
  for (std::size_t n = 0; n < kOutputFileCount; ++n) {
    if (selected_[n]) open_noting_creation(files_[n]);
  }
}

void OutputFileSet::reopen_closed_files() {
  for (std::size_t n = 0; n < kOutputFileCount; ++n) {
    // Files that are already open are left alone, so this can be called before every frame.
    if (selected_[n] && !files_[n].is_open()) open_noting_creation(files_[n]);
  }
}

std::vector<const OutputFile*> OutputFileSet::selected_files() const {
  std::vector<const OutputFile*> selected;
  for (std::size_t n = 0; n < kOutputFileCount; ++n) {
    // The pointers point into files_ of this set.
    if (selected_[n]) selected.push_back(&files_[n]);
  }
  return selected;
}

OutputFileSet open_output_files(const RunSwitches& switches) {
  // The set is returned by value, so its files_ vector moves with it.
  OutputFileSet set(switches);
  set.open_selected();
  return set;
}

void track_created_output_files() {
  // Thanks to the static, the handler is registered only on the first call. Its result is kept, so
  // a failed registration ends the run on this call and on any later one.
  static const bool registered = std::atexit(remove_created_files_at_exit) == 0;
  if (!registered) fail_run("tevanor: cannot register the removal of the files a failed run created");
  created_files().tracked = true;
}

bool output_file_created_by_run(const std::string& name) {
  const CreatedFiles& created = created_files();
  // Answers false once tracking has ended, even for a name that was noted earlier.
  return created.tracked &&
         std::find(created.names.begin(), created.names.end(), name) != created.names.end();
}

void keep_created_output_files() {
  CreatedFiles& created = created_files();
  // Clearing the names as well means that a later track_created_output_files starts with an empty
  // list.
  created.tracked = false;
  created.names.clear();
}

}  // namespace tevanor
