// Closing, flushing, and moving a written file into and out of definition
// mode. The four operations share one pattern: look the handle up, check
// the file state (a warning state still makes the library call, a refused
// state does not), make the library call, and on success change the state.
#include <netcdf.h>

#include <functional>

#include "ext_ncd_support_routines.hpp"
#include "qmx_io.hpp"

namespace tevanor {

namespace {

// What a file state answers: go on silently, warn and go on, or refuse.
struct StateAnswer {
  enum Kind { kCall, kWarn, kRefuse } kind;
  std::int32_t status = STATUS_OK;
  std::string_view reason = {};
  std::int32_t site = 0;
};

constexpr StateAnswer kCall{StateAnswer::kCall};
constexpr StateAnswer kRefused{StateAnswer::kRefuse};

struct StateRules {
  std::string_view lookup_text;
  std::int32_t lookup_site;
  StateAnswer closed, dry_run, writing, reading, updating;
  std::string_view bad_state_reason;
  std::int32_t bad_state_site;
  std::string_view library_reason;
  std::int32_t library_site;
};

constexpr std::string_view kNotOpened = "Warning FILE NOT OPENED in ";
constexpr std::string_view kNotCommitted = "Warning FILE NOT COMMITTED in ";
constexpr std::string_view kOpenForRead = "Warning FILE OPEN FOR READ in ";

constexpr StateRules kCloseRules{
    " in ext_ncd_ioclose ", 1365,
    {StateAnswer::kWarn, STATUS_FILE_NOT_OPENED, "Warning FILE NOT OPENED in ext_ncd_ioclose ",
     1371},
    {StateAnswer::kWarn, STATUS_CLOSE_IN_DRY_RUN,
     "Warning TRY TO CLOSE DRYRUN in ext_ncd_ioclose ", 1375},
    kCall, kCall, kCall,
    "Fatal error BAD FILE STATUS in ext_ncd_ioclose ", 1385,
    "NetCDF error in ext_ncd_ioclose ", 1393};

constexpr StateRules kSyncRules{
    " in ext_ncd_iosync ", 1415,
    {StateAnswer::kWarn, STATUS_FILE_NOT_OPENED, "Warning FILE NOT OPENED in ext_ncd_iosync ",
     1421},
    {StateAnswer::kWarn, STATUS_FILE_NOT_COMMITTED,
     "Warning FILE NOT COMMITTED in ext_ncd_iosync ", 1425},
    kCall, kCall, kRefused,
    "Fatal error BAD FILE STATUS in ext_ncd_iosync ", 1433,
    "NetCDF error in ext_ncd_iosync ", 1440};

constexpr StateRules kRedefRules{
    " in ", 1462,
    {StateAnswer::kWarn, STATUS_FILE_NOT_OPENED, kNotOpened, 1468},
    {StateAnswer::kWarn, STATUS_FILE_NOT_COMMITTED, kNotCommitted, 1472},
    kCall,
    {StateAnswer::kWarn, STATUS_FILE_OPEN_FOR_READ, kOpenForRead, 1478},
    kRefused,
    "Fatal error BAD FILE STATUS in ", 1482,
    kNetcdfError, 1489};

constexpr StateRules kEnddefRules{
    " in ", 1510,
    {StateAnswer::kWarn, STATUS_FILE_NOT_OPENED, kNotOpened, 1516},
    {StateAnswer::kWarn, STATUS_FILE_NOT_COMMITTED, kNotCommitted, 1520},
    kCall,
    {StateAnswer::kWarn, STATUS_FILE_OPEN_FOR_READ, kOpenForRead, 1526},
    kRefused,
    "Fatal error BAD FILE STATUS in ", 1530,
    kNetcdfError, 1537};

const StateAnswer& answer_for(const StateRules& rules, std::int32_t state) {
  switch (state) {
    case FILE_CLOSED: return rules.closed;
    case FILE_DRY_RUN: return rules.dry_run;
    case FILE_WRITING: return rules.writing;
    case FILE_READING: return rules.reading;
    case FILE_UPDATING: return rules.updating;
    default: return kRefused;
  }
}

// Runs the shared pattern; `library_call` gets the slot's netCDF id and
// answers a library status, `on_success` finishes the operation.
void run_state_operation(const StateRules& rules, std::int32_t DataHandle,
                         const std::function<int(handle_record&)>& library_call,
                         const std::function<void(std::int32_t, handle_record&)>& on_success,
                         std::int32_t& Status) {
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, rules.lookup_text, rules.lookup_site);
    return;
  }
  const StateAnswer& answer = answer_for(rules, record->file_state);
  if (answer.kind == StateAnswer::kRefuse) {
    Status = STATUS_BAD_FILE_STATE;
    warn(rules.bad_state_reason, rules.bad_state_site);
    return;
  }
  if (answer.kind == StateAnswer::kWarn) {
    Status = answer.status;
    warn(answer.reason, answer.site);
  }
  netcdf_err(library_call(*record), Status);
  if (Status != STATUS_OK) {
    warn(rules.library_reason, rules.library_site);
    return;
  }
  on_success(DataHandle, *record);
}

}  // namespace

void ext_ncd_ioclose(std::int32_t DataHandle, std::int32_t& Status) {
  run_state_operation(
      kCloseRules, DataHandle,
      [](handle_record& record) {
        // A slot whose open failed before the library opened the file holds
        // no file: there is nothing to close, and no other handle's file
        // may be reached through a stale id.
        if (record.nc_id == kNoNcId) return NC_NOERR;
        const int library_status = nc_close(record.nc_id);
        if (library_status == NC_NOERR) record.nc_id = kNoNcId;
        return library_status;
      },
      [&Status](std::int32_t handle, handle_record&) { deallochandle(handle, Status); },
      Status);
}

void ext_ncd_iosync(std::int32_t DataHandle, std::int32_t& Status) {
  run_state_operation(
      kSyncRules, DataHandle, [](handle_record& record) { return nc_sync(record.nc_id); },
      [](std::int32_t, handle_record&) {}, Status);
}

void ext_ncd_redef(std::int32_t DataHandle, std::int32_t& Status) {
  run_state_operation(
      kRedefRules, DataHandle, [](handle_record& record) { return nc_redef(record.nc_id); },
      [](std::int32_t, handle_record& record) { record.file_state = FILE_DRY_RUN; }, Status);
}

void ext_ncd_enddef(std::int32_t DataHandle, std::int32_t& Status) {
  run_state_operation(
      kEnddefRules, DataHandle, [](handle_record& record) { return nc_enddef(record.nc_id); },
      [](std::int32_t, handle_record& record) { record.file_state = FILE_WRITING; }, Status);
}

}  // namespace tevanor
