#include "rewritten_file_checks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "entry_lines.hpp"
#include "held_frames.hpp"
#include "output_file.hpp"
#include "stop.hpp"
#include "storm_centre.hpp"

namespace tevanor {

namespace {

// A regular file of that name (or a link to one) must open for writing, as
// the output files do when the run opens them. A pipe or a device is never
// opened here.
void check_writable(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail_run("tevanor: cannot open file " + quoted(name) + ": " + std::strerror(errno));
  (void)::close(fd);  // nothing was written through it
}

// The replacement of the file must not find a directory in its place.
void check_replacement(const std::string& name) {
  std::string target;
  if (rewrite_target(name, target) != 0) return;  // a link to nothing: the frame says so
  const std::string replacement = replacement_name(target);
  struct stat status {};
  if (::lstat(replacement.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
  fail_run("tevanor: file " + quoted(name) + " cannot be rewritten: each frame writes it to " +
           quoted(replacement) + " and renames that over " + quoted(target) + ", and " +
           quoted(replacement) + " is a directory; remove the directory or move it away, then run "
           "again");
}

}  // namespace

void check_rewritten_files(const OutputFileSet& files) {
  // The output files of the set are opened for writing at start-up, which
  // refuses one the run may not write; the two files beside them are
  // opened only in a frame, so they are tried here.
  for (const std::string& name : {std::string(kStormCenterFile), std::string(kHeldFramesFile)}) {
    check_writable(name);
    check_replacement(name);
  }
  for (const OutputFile* file : files.selected_files())
    if (!appends(file->kind())) check_replacement(file->name());
}

}  // namespace tevanor
