// ext_ncd_get_dom_ti: reading one global attribute, one member per value
// type, and the guard that keeps them silent during a dry run.
#include <netcdf.h>

#include <algorithm>
#include <new>
#include <vector>

#include "ext_ncd_support_routines.hpp"
#include "qmx_io.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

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

// The member-specific parts of the family.
struct RealMember {
  using Value = float;
  using Stored = float;
  static constexpr std::string_view kSource = "ext_ncd_get_dom_ti REAL";
  static bool accepts(nc_type t) { return t == NC_FLOAT || t == NC_DOUBLE; }
  static constexpr std::int32_t kMismatchSite = kSiteRealMismatch;
  static int read(int nc, const char* name, Stored* v) {
    return nc_get_att_float(nc, NC_GLOBAL, name, v);
  }
  static Value convert(Stored v) { return v; }
};

struct DoubleMember {
  using Value = double;
  using Stored = double;
  static constexpr std::string_view kSource = "ext_ncd_get_dom_ti DOUBLE";
  static bool accepts(nc_type t) { return t == NC_FLOAT || t == NC_DOUBLE; }
  static constexpr std::int32_t kMismatchSite = kSiteRealMismatch;
  static int read(int nc, const char* name, Stored* v) {
    return nc_get_att_double(nc, NC_GLOBAL, name, v);
  }
  static Value convert(Stored v) { return v; }
};

struct IntegerMember {
  using Value = std::int32_t;
  using Stored = int;
  static constexpr std::string_view kSource = "ext_ncd_get_dom_ti INTEGER";
  static bool accepts(nc_type t) { return t == NC_INT; }
  static constexpr std::int32_t kMismatchSite = kSiteOtherMismatch;
  static int read(int nc, const char* name, Stored* v) {
    return nc_get_att_int(nc, NC_GLOBAL, name, v);
  }
  static Value convert(Stored v) { return v; }
};

struct LogicalMember {
  using Value = bool;
  using Stored = int;
  static constexpr std::string_view kSource = "ext_ncd_get_dom_ti LOGICAL";
  static bool accepts(nc_type t) { return t == NC_INT; }
  static constexpr std::int32_t kMismatchSite = kSiteOtherMismatch;
  static int read(int nc, const char* name, Stored* v) {
    return nc_get_att_int(nc, NC_GLOBAL, name, v);
  }
  static Value convert(Stored v) { return v == 1; }
};

constexpr std::string_view kCharSource = "ext_ncd_get_dom_ti CHAR";

void family_warning(std::string_view reason, std::string_view source, std::int32_t site) {
  warn(reason, source, site);
}

void element_warning(std::string_view source, std::int32_t site, const std::string& Element) {
  send_warning(warning_with_tail("NetCDF error in ", source, site).text(" Element ").text(Element));
}

// Steps 1 to 6, shared by every member: answers false when the call ends
// here; `type` and `length` describe the attribute otherwise. `silent` is
// set when the dry-run guard ends the call with STATUS_OK.
bool find_attribute(std::int32_t DataHandle, const std::string& Element,
                    std::string_view source, bool (*accepts)(nc_type), std::int32_t mismatch_site,
                    handle_record*& record, std::size_t& length, std::int32_t& Status) {
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", source, kSiteLookup);
    return false;
  }
  if (!ncd_ok_to_get_dom_ti(DataHandle)) {
    Status = STATUS_OK;
    return false;
  }
  switch (record->file_state) {
    case FILE_CLOSED:
      Status = STATUS_FILE_NOT_OPENED;
      family_warning("Warning FILE NOT OPENED in ", source, kSiteNotOpened);
      return false;
    case FILE_WRITING:
      Status = STATUS_READ_WRITE_ONLY;
      family_warning("Warning READ WRITE ONLY FILE in ", source, kSiteWriteOnly);
      return false;
    case FILE_READING:
      break;
    default:
      Status = STATUS_BAD_FILE_STATE;
      family_warning("Fatal error BAD FILE STATUS in ", source, kSiteBadState);
      return false;
  }
  nc_type type = NC_NAT;
  const std::string name(trim_right(Element));
  netcdf_err(nc_inq_att(record->nc_id, NC_GLOBAL, name.c_str(), &type, &length), Status);
  if (Status != STATUS_OK) {
    element_warning(source, kSiteInquiry, Element);
    return false;
  }
  if (!accepts(type)) {
    Status = STATUS_TYPE_MISMATCH;
    family_warning("Warning TYPE MISMATCH in ", source, mismatch_site);
    return false;
  }
  if (length < 1) {
    Status = STATUS_LENGTH_AT_MOST_ONE;
    family_warning("Warning LENGTH < 1 in ", source, kSiteTooShort);
    return false;
  }
  return true;
}

template <typename Member>
void get_dom_ti(std::int32_t DataHandle, const std::string& Element,
                typename Member::Value* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                std::int32_t& Status) {
  handle_record* record = nullptr;
  std::size_t length = 0;
  if (!find_attribute(DataHandle, Element, Member::kSource, Member::accepts,
                      Member::kMismatchSite, record, length, Status)) {
    return;
  }
  std::vector<typename Member::Stored> buffer;
  try {
    buffer.resize(length);
  } catch (const std::bad_alloc&) {
    Status = STATUS_ALLOCATION_ERROR;
    family_warning("Fatal ALLOCATION ERROR in ", Member::kSource, kSiteAllocation);
    return;
  }
  const std::string name(trim_right(Element));
  netcdf_err(Member::read(record->nc_id, name.c_str(), buffer.data()), Status);
  if (Status != STATUS_OK) {
    element_warning(Member::kSource, kSiteRead, Element);
    return;
  }
  const std::int64_t stored = static_cast<std::int64_t>(length);
  const std::int64_t delivered = std::max<std::int64_t>(0, std::min<std::int64_t>(Count, stored));
  for (std::int64_t v = 0; v < delivered; ++v) Data[v] = Member::convert(buffer[v]);
  DeliveredCount = static_cast<std::int32_t>(delivered);
  Status = Count < stored ? STATUS_MORE_DATA_AVAILABLE : STATUS_OK;
}

bool accepts_text(nc_type t) { return t == NC_CHAR; }

}  // namespace

bool ncd_ok_to_get_dom_ti(std::int32_t DataHandle) {
  std::string file_name(kFileNameLength, ' ');
  std::int32_t state = FILE_CLOSED;
  std::int32_t status = STATUS_OK;
  ext_ncd_inquire_filename(DataHandle, file_name, state, status);
  if (status != STATUS_OK) {
    warn_status(status, " in ", kSiteGuardLookup);
    return false;
  }
  return state != FILE_DRY_RUN;
}

void ext_ncd_get_dom_ti_real(std::int32_t DataHandle, const std::string& Element, float* Data,
                             std::int32_t Count, std::int32_t& DeliveredCount,
                             std::int32_t& Status) {
  get_dom_ti<RealMember>(DataHandle, Element, Data, Count, DeliveredCount, Status);
}

void ext_ncd_get_dom_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                std::int32_t* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status) {
  get_dom_ti<IntegerMember>(DataHandle, Element, Data, Count, DeliveredCount, Status);
}

void ext_ncd_get_dom_ti_double(std::int32_t DataHandle, const std::string& Element,
                               double* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                               std::int32_t& Status) {
  get_dom_ti<DoubleMember>(DataHandle, Element, Data, Count, DeliveredCount, Status);
}

void ext_ncd_get_dom_ti_logical(std::int32_t DataHandle, const std::string& Element, bool* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status) {
  get_dom_ti<LogicalMember>(DataHandle, Element, Data, Count, DeliveredCount, Status);
}

void ext_ncd_get_dom_ti_char(std::int32_t DataHandle, const std::string& Element,
                             std::string& Data, std::int32_t& Status) {
  handle_record* record = nullptr;
  std::size_t length = 0;
  if (!find_attribute(DataHandle, Element, kCharSource, accepts_text, kSiteOtherMismatch, record,
                      length, Status)) {
    return;
  }
  Data.assign(Data.size(), ' ');
  if (length > Data.size()) {
    Status = STATUS_STRING_TOO_LONG;
    family_warning("Warning LEN CHAR STRING > LEN DATA in ", kCharSource, kSiteTextTooLong);
    return;
  }
  std::string stored(length, ' ');
  const std::string name(trim_right(Element));
  netcdf_err(nc_get_att_text(record->nc_id, NC_GLOBAL, name.c_str(), stored.data()), Status);
  if (Status != STATUS_OK) {
    element_warning(kCharSource, kSiteRead, Element);
    return;
  }
  Data.replace(0, length, stored);
  Status = STATUS_OK;
}

}  // namespace tevanor
