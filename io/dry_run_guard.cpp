// The dry-run guard of the global attribute members: the file's state as
// the file name inquiry reports it.
#include "ext_ncd_support_routines.hpp"
#include "qmx_io.hpp"

namespace tevanor {

bool ncd_outside_dry_run(std::int32_t DataHandle, std::int32_t site) {
  std::string file_name(kFileNameLength, ' ');
  std::int32_t state = FILE_CLOSED;
  std::int32_t status = STATUS_OK;
  ext_ncd_inquire_filename(DataHandle, file_name, state, status);
  if (status != STATUS_OK) {
    warn_status(status, " in ", site);
    return false;
  }
  return state != FILE_DRY_RUN;
}

}  // namespace tevanor
