// ext_ncd_put_dom_ti: writing one global attribute, one member per value
// type, and the two predicates that decide the writing window (after the
// commit, before the first field write).
#include <netcdf.h>

#include <string>

#include "ext_ncd_support_routines.hpp"
#include "metadata_support.hpp"
#include "metadata_types.hpp"
#include "qmx_io_write.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Family name from which member_source forms each type's reporting source for warnings.
constexpr std::string_view kFamily = "ext_ncd_put_dom_ti";

// Fixed site numbers reported with each warning; each stays with its message.
constexpr std::int32_t kSiteBadHandle = 56;
constexpr std::int32_t kSiteNotOpened = 65;
constexpr std::int32_t kSiteReadOnly = 70;
constexpr std::int32_t kSiteRedef = 110;
constexpr std::int32_t kSiteLogicalBuffer = 119;
constexpr std::int32_t kSitePutAttribute = 145;
constexpr std::int32_t kSiteEnddef = 153;
constexpr std::int32_t kSiteBadState = 160;
constexpr std::int32_t kSiteOkLookup = 780;
constexpr std::int32_t kSiteFirstLookup = 829;


// Re-enters define mode, writes the attribute, leaves define mode. A file
// whose attribute write fails is returned to data mode all the same, so the
// fields that follow can still be written.
template <typename T>
void write_in_define_mode(const handle_record& record, const std::string& Element,
                          const PutValues<T>& data, const std::string& source,
                          std::int32_t& Status) {
  const int nc_id = record.nc_id;
  netcdf_err(nc_redef(nc_id), Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, source, kSiteRedef, Element);
    return;
  }
  // Trailing blanks are dropped, so a padded Element names the same attribute.
  const std::string name(trim_right(Element));
  int library_status = NC_NOERR;
  // A false return means the value buffer could not be allocated; a library failure comes back
  // through library_status instead. BlankText::kEmpty writes an all-blank text with length zero.
  if (!put_attribute_values<T>(nc_id, NC_GLOBAL, name, data, BlankText::kEmpty,
                               library_status)) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", source, kSiteLogicalBuffer);
    // The enddef result is ignored, so Status keeps the allocation error while the file still
    // returns to data mode.
    nc_enddef(nc_id);
    return;
  }
  netcdf_err(library_status, Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, source, kSitePutAttribute, Element);
    nc_enddef(nc_id);
    return;
  }
  // Status ends as the enddef result, so a successful write followed by a failed enddef still
  // reports failure.
  netcdf_err(nc_enddef(nc_id), Status);
  if (Status != STATUS_OK) warn_with_element(kNetcdfError, source, kSiteEnddef, Element);
}

template <typename T>
void put_dom_ti(std::int32_t DataHandle, const std::string& Element,
                const PutValues<T>& data, std::int32_t& Status) {
  const std::string source = member_source<T>(kFamily);
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", source, kSiteBadHandle);
    return;
  }
  // The window check comes before the state switch, so any call outside the window returns
  // STATUS_OK without a message, whatever the file state.
  if (!ncd_ok_to_put_dom_ti(DataHandle)) {
    Status = STATUS_OK;
    return;
  }
  // Only FILE_WRITING writes; closed and read-only files are refused, each with its own status and
  // site.
  switch (record->file_state) {
    case FILE_CLOSED:
      Status = STATUS_FILE_NOT_OPENED;
      warn("Warning FILE NOT OPENED in ", source, kSiteNotOpened);
      return;
    case FILE_READING:
      Status = STATUS_WRITE_READ_ONLY;
      warn("Warning WRITE READ ONLY FILE in ", source, kSiteReadOnly);
      return;
    case FILE_WRITING:
      write_in_define_mode<T>(*record, Element, data, source, Status);
      return;
    // Any other state, such as FILE_DRY_RUN or FILE_UPDATING if the window check lets it through,
    // is refused as a bad state.
    default:
      Status = STATUS_BAD_FILE_STATE;
      warn("Fatal error BAD FILE STATUS in ", source, kSiteBadState);
      return;
  }
}

}  // namespace

// Uses its own status variable, so the caller's Status is untouched; a bad handle warns at its
// site and answers false.
bool ncd_is_first_operation(std::int32_t DataHandle) {
  handle_record* record = nullptr;
  std::int32_t status = STATUS_OK;
  getdh(DataHandle, record, status);
  if (status != STATUS_OK) {
    warn_status(status, " in ", kSiteFirstLookup);
    return false;
  }
  return record->first_operation;
}

bool ncd_ok_to_put_dom_ti(std::int32_t DataHandle) {
  // The && short-circuits, so inside the dry run the first-operation lookup is skipped.
  // kSiteOkLookup is handed to the dry-run check.
  return ncd_outside_dry_run(DataHandle, kSiteOkLookup) && ncd_is_first_operation(DataHandle);
}

void ext_ncd_put_dom_ti_real(std::int32_t DataHandle, const std::string& Element,
                             const float* Data, std::int32_t Count, std::int32_t& Status) {
  // {Data, Count} wraps the caller's array and its length; the other numeric members below do the
  // same for their types.
  put_dom_ti<MetaReal>(DataHandle, Element, {Data, Count}, Status);
}

void ext_ncd_put_dom_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::int32_t* Data, std::int32_t Count,
                                std::int32_t& Status) {
  put_dom_ti<MetaInteger>(DataHandle, Element, {Data, Count}, Status);
}

void ext_ncd_put_dom_ti_double(std::int32_t DataHandle, const std::string& Element,
                               const double* Data, std::int32_t Count, std::int32_t& Status) {
  put_dom_ti<MetaDouble>(DataHandle, Element, {Data, Count}, Status);
}

void ext_ncd_put_dom_ti_logical(std::int32_t DataHandle, const std::string& Element,
                                const bool* Data, std::int32_t Count, std::int32_t& Status) {
  put_dom_ti<MetaLogical>(DataHandle, Element, {Data, Count}, Status);
}

void ext_ncd_put_dom_ti_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& Data, std::int32_t& Status) {
  // The text is passed by address, without a count.
  put_dom_ti<MetaChar>(DataHandle, Element, {&Data}, Status);
}

}  // namespace tevanor
