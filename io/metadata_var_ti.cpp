// ext_ncd_put_var_ti and ext_ncd_get_var_ti: time-independent attributes of
// one data variable, one member per value type and direction. Attributes
// are put during the dry run on a trained variable and read from a file
// opened for reading.
#include <netcdf.h>

#include <algorithm>
#include <string>

#include "ext_ncd_support_routines.hpp"
#include "metadata_support.hpp"
#include "metadata_types.hpp"
#include "qmx_io_write.hpp"
#include "text.hpp"
#include "write_field_slots.hpp"

namespace tevanor {

namespace {

// member_source joins this family name, a blank and the type word, so a put of doubles reports
// itself as "ext_ncd_put_var_ti DOUBLE".
constexpr std::string_view kPutFamily = "ext_ncd_put_var_ti";
constexpr std::string_view kGetFamily = "ext_ncd_get_var_ti";

// Sites of the put family.
constexpr std::int32_t kPutBadHandle = 61;
// Each site number is handed to warn with its message. Put and get numbers overlap (68 is a bad
// handle for a get but a closed file for a put), so a site identifies a check only together with
// its source text.
constexpr std::int32_t kPutNotOpened = 68;
constexpr std::int32_t kPutReadOnly = 73;
constexpr std::int32_t kPutAfterCommit = 78;
constexpr std::int32_t kPutNotFound = 88;
constexpr std::int32_t kPutLogicalBuffer = 99;
constexpr std::int32_t kPutLibrary = 124;
constexpr std::int32_t kPutBadState = 140;

// Sites of the get family.
constexpr std::int32_t kGetZeroCount = 60;
// The get checks run in this order: zero count, handle, state, variable lookup, attribute inquiry,
// type match, buffer, text length, then the read itself.
constexpr std::int32_t kGetBadHandle = 68;
constexpr std::int32_t kGetNotOpened = 75;
constexpr std::int32_t kGetDryRun = 80;
constexpr std::int32_t kGetWriteOnly = 85;
constexpr std::int32_t kGetNotFound = 94;
constexpr std::int32_t kGetInquire = 103;
constexpr std::int32_t kGetRealMismatch = 110;
constexpr std::int32_t kGetOtherMismatch = 118;
constexpr std::int32_t kGetBuffer = 128;
constexpr std::int32_t kGetTextTooLong = 137;
constexpr std::int32_t kGetRead = 146;
constexpr std::int32_t kGetBadState = 170;

// ---- put ---------------------------------------------------------------------

// The state check of a put: true when the file is in its dry run.
bool put_state_allows(const handle_record& record, const std::string& source,
                      std::int32_t& Status) {
  // Only FILE_DRY_RUN lets a put go on. Each refused state sets its own Status and warns at its
  // own site, and any state value outside these four is reported as fatal BAD FILE STATUS.
  switch (record.file_state) {
    case FILE_CLOSED:
      Status = STATUS_FILE_NOT_OPENED;
      warn("Warning FILE NOT OPENED in ", source, kPutNotOpened);
      return false;
    case FILE_READING:
      Status = STATUS_WRITE_READ_ONLY;
      warn("Warning WRITE READ ONLY FILE in ", source, kPutReadOnly);
      return false;
    // After the commit's nc_enddef the file has left define mode, so it takes no new attributes.
    case FILE_WRITING:
      Status = STATUS_METADATA_AFTER_COMMIT;
      warn("Warning WRITE METADATA AFTER OPEN in ", source, kPutAfterCommit);
      return false;
    case FILE_DRY_RUN:
      return true;
    default:
      Status = STATUS_BAD_FILE_STATE;
      warn("Fatal error BAD FILE STATUS in ", source, kPutBadState);
      return false;
  }
}

// The steps run in a fixed order: handle, state, trained variable, attribute write, library
// status. Each step sets Status, and the first refusal returns, leaving Status as that step set
// it.
template <typename T>
void put_var_ti(std::int32_t DataHandle, const std::string& Element, const std::string& VarName,
                const PutValues<T>& data, std::int32_t& Status) {
  const std::string source = member_source<T>(kPutFamily);
  // Names in the slot tables are compared at kNameLength (31), so VarName is fitted to that length
  // before the lookup.
  const std::string name31 = padded(VarName, kNameLength);
  handle_record* record = nullptr;
  // getdh fills both record and Status; record is dereferenced only after Status comes back
  // STATUS_OK.
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", source, kPutBadHandle);
    return;
  }
  if (!put_state_allows(*record, source, Status)) return;

  // Slots count from 1, so 0 means no trained variable has this name. Slot 3, for example, reads
  // var_ids[2].
  const std::int32_t slot = find_trained_variable(*record, name31, kMaxVars);
  if (slot == 0) {
    Status = STATUS_VARIABLE_NOT_FOUND;
    // The warning's tail carries kMaxVars and the padded name that was searched for.
    FreeFormat message = warning_with_tail("Warning VARIABLE NOT FOUND in ", source,
                                           kPutNotFound);
    message.integer(kMaxVars).text(name31);
    send_warning(message);
    return;
  }
  const int var_id = record->var_ids[slot - 1];
  // The attribute name is Element without its trailing blanks, while name31 stays at its fitted
  // length for the lookup.
  const std::string attribute(trim_right(Element));
  int library_status = NC_NOERR;
  // The library's code comes back separately in library_status. A false return from the helper is
  // reported as an allocation failure at kPutLogicalBuffer and never reaches netcdf_err.
  if (!put_attribute_values<T>(record->nc_id, var_id, attribute, data, BlankText::kOneNul,
                               library_status)) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", source, kPutLogicalBuffer);
    return;
  }
  // netcdf_err turns the library code into Status; on failure the message names the variable and
  // element with trailing blanks dropped.
  netcdf_err(library_status, Status);
  if (Status != STATUS_OK) {
    FreeFormat message;
    message.text("NetCDF error for Var ").text(trim_right(name31)).text(" Element ")
        .text(trim_right(Element)).text(" in ").text(source).text(", line")
        .integer(kPutLibrary);
    send_warning(message);
  }
}

// ---- get ---------------------------------------------------------------------

constexpr GetStateSites kGetStateSites{kGetNotOpened, kGetDryRun, kGetWriteOnly, kGetBadState};
// The helpers take their report sites from this bundle: one for the inquiry, separate mismatch
// sites for real and for other types, then buffer, text length and read.
constexpr AttributeSites kGetAttributeSites{kGetInquire,
                                            {kGetRealMismatch, kGetOtherMismatch},
                                            kGetBuffer,
                                            kGetTextTooLong,
                                            kGetRead};

// The first of the file's data variables 1..var_count named `name31`; 0
// when none is.
std::int32_t find_listed_variable(const handle_record& record, const std::string& name31) {
  // Only the first var_count slots are filled by the read open, and the min keeps the loop inside
  // the table. With var_count 5, slots 1 to 5 are searched.
  const std::int32_t count = std::min(record.var_count, kMaxVars);
  for (std::int32_t slot = 1; slot <= count; ++slot) {
    // The first match wins, so when a name is listed twice the lower slot is returned.
    if (equal_trimmed(record.var_names[slot - 1], name31)) return slot;
  }
  return 0;
}

// Unlike the put side, this searches the list that the read open built from the file, not the
// trained slots.
template <typename T>
void get_var_ti(std::int32_t DataHandle, const std::string& Element, const std::string& VarName,
                const GetValues<T>& data, std::int32_t& Status) {
  const std::string source = member_source<T>(kGetFamily);
  // The count is checked before the handle is looked up, so a zero count is refused even for an
  // invalid handle.
  if (!get_count_allowed<T>(data, source, kGetZeroCount, Status)) return;
  const std::string name31 = padded(VarName, kNameLength);
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", source, kGetBadHandle);
    return;
  }
  if (!get_state_allows(*record, source, kGetStateSites, Status)) return;

  const std::int32_t slot = find_listed_variable(*record, name31);
  if (slot == 0) {
    Status = STATUS_VARIABLE_NOT_FOUND;
    warn("Warning VARIABLE NOT FOUND in ", source, kGetNotFound);
    return;
  }
  const int nc_id = record->nc_id;
  const int var_id = record->var_ids[slot - 1];
  const std::string attribute(trim_right(Element));
  std::size_t length = 0;
  // inquire_attribute reports the stored length and refuses a missing attribute or one whose type
  // the member does not accept.
  if (!inquire_attribute<T>(nc_id, var_id, attribute, Element, source, kGetAttributeSites, length,
                            Status)) {
    return;
  }
  // Only one branch is compiled for each T, so GetValues<MetaChar> needs only its text pointer and
  // the numeric members never touch it.
  if constexpr (T::is_text) {
    read_attribute_text(nc_id, var_id, attribute, length, Element, *data.text, source,
                        kGetAttributeSites, Status);
  } else {
    read_attribute_values<T>(nc_id, var_id, attribute, length, Element, data, source,
                             kGetAttributeSites, Status);
  }
}

}  // namespace

// Each public member fixes the type trait and packs Data and Count into PutValues. The char member
// passes only the address of its string, which lives for the whole call.
void ext_ncd_put_var_ti_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, const float* Data, std::int32_t Count,
                             std::int32_t& Status) {
  put_var_ti<MetaReal>(DataHandle, Element, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, const std::int32_t* Data,
                                std::int32_t Count, std::int32_t& Status) {
  put_var_ti<MetaInteger>(DataHandle, Element, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_ti_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& VarName, const double* Data,
                               std::int32_t Count, std::int32_t& Status) {
  put_var_ti<MetaDouble>(DataHandle, Element, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_ti_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, const bool* Data, std::int32_t Count,
                                std::int32_t& Status) {
  put_var_ti<MetaLogical>(DataHandle, Element, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_ti_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, const std::string& Data,
                             std::int32_t& Status) {
  put_var_ti<MetaChar>(DataHandle, Element, VarName, {&Data}, Status);
}

// The get members also pass the address of DeliveredCount, where the read helpers report how many
// values they delivered.
void ext_ncd_get_var_ti_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, float* Data, std::int32_t Count,
                             std::int32_t& DeliveredCount, std::int32_t& Status) {
  get_var_ti<MetaReal>(DataHandle, Element, VarName, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_var_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, std::int32_t* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status) {
  get_var_ti<MetaInteger>(DataHandle, Element, VarName, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_var_ti_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& VarName, double* Data, std::int32_t Count,
                               std::int32_t& DeliveredCount, std::int32_t& Status) {
  get_var_ti<MetaDouble>(DataHandle, Element, VarName, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_var_ti_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, bool* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status) {
  get_var_ti<MetaLogical>(DataHandle, Element, VarName, {Data, Count, &DeliveredCount}, Status);
}

void ext_ncd_get_var_ti_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, std::string& Data,
                             std::int32_t& Status) {
  get_var_ti<MetaChar>(DataHandle, Element, VarName, {&Data}, Status);
}

}  // namespace tevanor
