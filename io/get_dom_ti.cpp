// ext_ncd_get_dom_ti: reading one global attribute, one member per value
// type, and the guard that keeps them silent during a dry run.
#include <netcdf.h>

#include <string>

#include "ext_ncd_support_routines.hpp"
#include "metadata_support.hpp"
#include "metadata_types.hpp"
#include "qmx_io.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kFamily = "ext_ncd_get_dom_ti";

constexpr std::int32_t kSiteGuardLookup = 806;
constexpr std::int32_t kSiteLookup = 57;
constexpr std::int32_t kSiteNotOpened = 66;
constexpr std::int32_t kSiteWriteOnly = 76;
constexpr std::int32_t kSiteInquiry = 83;
constexpr std::int32_t kSiteRealMismatch = 91;
constexpr std::int32_t kSiteOtherMismatch = 99;
constexpr std::int32_t kSiteTooShort = 107;
constexpr std::int32_t kSiteAllocation = 116;
// A text attribute longer than the caller's Data.
constexpr std::int32_t kSiteTextTooLong = 124;
constexpr std::int32_t kSiteRead = 128;
constexpr std::int32_t kSiteBadState = 153;

// The shared inquire and read helpers warn with these numbers, so their messages name this
// family's steps. Real mismatches and other type mismatches get separate sites.
constexpr AttributeSites kAttributeSites{kSiteInquiry,
                                         {kSiteRealMismatch, kSiteOtherMismatch},
                                         kSiteAllocation,
                                         kSiteTextTooLong,
                                         kSiteRead};

// The state check: true when the file is opened for reading.
bool state_allows(const handle_record& record, std::string_view source, std::int32_t& Status) {
  switch (record.file_state) {
    case FILE_CLOSED:
      Status = STATUS_FILE_NOT_OPENED;
      warn("Warning FILE NOT OPENED in ", source, kSiteNotOpened);
      return false;
    case FILE_WRITING:
      Status = STATUS_READ_WRITE_ONLY;
      warn("Warning READ WRITE ONLY FILE in ", source, kSiteWriteOnly);
      return false;
    case FILE_READING:
      return true;
    default:
      Status = STATUS_BAD_FILE_STATE;
      warn("Fatal error BAD FILE STATUS in ", source, kSiteBadState);
      return false;
  }
}

// The steps before the read, shared by every member: answers false when the
// call ends here (with STATUS_OK when the dry-run guard ends it); `record`
// and `length` describe the file and the attribute `name` otherwise.
template <typename T>
bool find_attribute(std::int32_t DataHandle, const std::string& Element, const std::string& name,
                    std::string_view source, handle_record*& record, std::size_t& length,
                    std::int32_t& Status) {
  // The handle is resolved first, so an unknown handle is reported even during a dry run. The
  // guard then ends the call before the state check could warn.
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", source, kSiteLookup);
    return false;
  }
  // Status is forced to STATUS_OK, so the caller sees success and Data stays as it was.
  if (!ncd_ok_to_get_dom_ti(DataHandle)) {
    Status = STATUS_OK;
    return false;
  }
  if (!state_allows(*record, source, Status)) return false;
  // The helper fills length from the stored attribute and warns under the family's sites when the
  // stored type does not match T.
  if (!inquire_attribute<T>(record->nc_id, NC_GLOBAL, name, Element, source, kAttributeSites,
                            length, Status)) {
    return false;
  }
  // A zero-length attribute is refused with a status rather than delivering nothing.
  if (length < 1) {
    Status = STATUS_LENGTH_AT_MOST_ONE;
    warn("Warning LENGTH < 1 in ", source, kSiteTooShort);
    return false;
  }
  return true;
}

template <typename T>
void get_dom_ti(std::int32_t DataHandle, const std::string& Element, const GetValues<T>& data,
                std::int32_t& Status) {
  const std::string source = member_source<T>(kFamily);
  // Only the library lookup uses the trimmed name. Element itself still travels to the helpers so
  // that their warnings quote it as given.
  const std::string name(trim_right(Element));
  handle_record* record = nullptr;
  std::size_t length = 0;
  if (!find_attribute<T>(DataHandle, Element, name, source, record, length, Status)) return;
  // The text and numeric paths are chosen at compile time from T. Text is checked against the
  // caller's string size, numbers against Count.
  if constexpr (T::is_text) {
    // Data is all blanks before the text is read, and after a refused one.
    data.text->assign(data.text->size(), ' ');
    read_attribute_text(record->nc_id, NC_GLOBAL, name, length, Element, *data.text, source,
                        kAttributeSites, Status);
  } else {
    read_attribute_values<T>(record->nc_id, NC_GLOBAL, name, length, Element, data, source,
                             kAttributeSites, Status);
  }
}

}  // namespace

bool ncd_ok_to_get_dom_ti(std::int32_t DataHandle) {
  // A failed handle lookup inside the guard reports under its own site number.
  return ncd_outside_dry_run(DataHandle, kSiteGuardLookup);
}

void ext_ncd_get_dom_ti_real(std::int32_t DataHandle, const std::string& Element, float* Data,
                             std::int32_t Count, std::int32_t& DeliveredCount,
                             std::int32_t& Status) {
  // The brace list carries Data, the capacity Count and where to store how many values were
  // delivered.
  get_dom_ti<MetaReal>(DataHandle, Element, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_dom_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                std::int32_t* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status) {
  get_dom_ti<MetaInteger>(DataHandle, Element, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_dom_ti_double(std::int32_t DataHandle, const std::string& Element,
                               double* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                               std::int32_t& Status) {
  get_dom_ti<MetaDouble>(DataHandle, Element, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_dom_ti_logical(std::int32_t DataHandle, const std::string& Element, bool* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status) {
  get_dom_ti<MetaLogical>(DataHandle, Element, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_dom_ti_char(std::int32_t DataHandle, const std::string& Element,
                             std::string& Data, std::int32_t& Status) {
  // The text member carries only the string. Its current size serves as the capacity that the
  // stored text must fit.
  get_dom_ti<MetaChar>(DataHandle, Element, {&Data}, Status);
}

}  // namespace tevanor
