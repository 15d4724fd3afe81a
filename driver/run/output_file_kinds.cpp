/*
 * Ends the run at the first selected output file whose name is given to something other than a
 * regular file, naming its kind.
 */
#include "output_file_kinds.hpp"

#include <sys/types.h>

#include "output_file.hpp"
#include "stop.hpp"

namespace tevanor {

void check_output_file_kinds(const OutputFileSet& files) {
  for (const OutputFile* file : files.selected_files()) {
    mode_t mode = 0;
    if (names_other_than_regular_file(file->name(), mode))
      fail_run(not_regular_output_file_text(file->name(), file_kind_text(mode)));
  }
}

}  // namespace tevanor
