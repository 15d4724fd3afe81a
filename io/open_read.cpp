// Opening an existing model file for reading (begin and commit) or for
// update, and the unsupported one-step write open.
#include <netcdf.h>

#include <new>

#include "ext_ncd_support_routines.hpp"
#include "qmx_io.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Reporting sites of the steps of an open, for the read begin and the
// update open. `times_rank` 0: the number of dimensions of "Times" is not
// examined.
struct OpenSites {
  std::int32_t not_initialized, allocation, open, times_varid, times_inquiry, times_type,
      times_rank, stamp_length_inquiry, stamp_length, record_count_inquiry, too_many_times,
      stamps_read, variable_count, variable_list;
};

constexpr OpenSites kReadSites{976, 982, 989, 996, 1003, 1009, 0,
                               1016, 1022, 1029, 1035, 1044, 1051, 1060};
// A file opened for update gets its stamps written as (DateStrLen, Time)
// slabs, so its "Times" must have exactly these two dimensions.
constexpr OpenSites kUpdateSites{1109, 1115, 1122, 1129, 1136, 1142, 1145,
                                 1149, 1155, 1162, 1168, 1177, 1184, 1193};
constexpr int kTimesRank = 2;

constexpr std::int32_t kSiteCommitNotInitialized = 931;
constexpr std::int32_t kSiteCommitLookup = 937;
// The time stamps take their memory when they are loaded.
constexpr std::int32_t kSiteTimeStampTable = 118;

// The length of the dimension `position` of "Times" (1 = fastest). A
// variable with fewer dimensions has no such dimension.
int times_dimension_length(int nc_id, int ndims, const int* dimids, int position,
                           std::size_t& length) {
  if (ndims < position) return NC_EBADDIM;
  return nc_inq_dimlen(nc_id, dimids[ndims - position], &length);
}

// What an open finds of "Times": its id, its number of dimensions and its
// number of time records.
struct TimesLayout {
  int var_id = 0;
  int ndims = 0;
  std::size_t records = 0;
};

// Finds "Times" and checks its type, its dimensions and its number of time
// records; false after a refusal (reported).
bool inspect_times(const handle_record& record, const OpenSites& sites, TimesLayout& times,
                   std::int32_t& Status) {
  if (!library_ok(nc_inq_varid(record.nc_id, record.times_var_name.c_str(), &times.var_id),
                  sites.times_varid, Status)) {
    return false;
  }
  nc_type type = NC_NAT;
  int dimids[NC_MAX_VAR_DIMS];
  if (!library_ok(nc_inq_var(record.nc_id, times.var_id, nullptr, &type, &times.ndims, dimids,
                             nullptr),
                  sites.times_inquiry, Status)) {
    return false;
  }
  if (type != NC_CHAR) {
    return refuse(STATUS_TYPE_MISMATCH, "Warning TYPE MISMATCH in ", sites.times_type, Status);
  }
  if (sites.times_rank != 0 && times.ndims != kTimesRank) {
    return refuse(STATUS_DIMENSIONS_INCONSISTENT, "Warning TIMES BAD DIMENSIONS in ",
                  sites.times_rank, Status);
  }
  std::size_t stamp_length = 0;
  if (!library_ok(times_dimension_length(record.nc_id, times.ndims, dimids, 1, stamp_length),
                  sites.stamp_length_inquiry, Status)) {
    return false;
  }
  if (stamp_length != kDateStrLength) {
    return refuse(STATUS_DATE_LENGTH, "Warning DATESTR BAD LENGTH in ", sites.stamp_length,
                  Status);
  }
  if (!library_ok(times_dimension_length(record.nc_id, times.ndims, dimids, 2, times.records),
                  sites.record_count_inquiry, Status)) {
    return false;
  }
  if (times.records > static_cast<std::size_t>(kMaxTimes)) {
    return refuse(STATUS_TIME_DIMENSION_TOO_SMALL, "Fatal TOO MANY TIME VALUES in ",
                  sites.too_many_times, Status);
  }
  return true;
}

// Loads every time stamp with one library read.
bool load_time_stamps(handle_record& record, int ndims, std::size_t records,
                      const OpenSites& sites, std::int32_t& Status) {
  try {
    record.time_stamps.clear();
    record.time_stamps.held.resize(records * kDateStrLength);
  } catch (const std::bad_alloc&) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", kSiteTimeStampTable);
    return false;
  }
  if (records == 0) return true;
  // Slowest first: any further dimensions, then Time, then DateStrLen.
  std::size_t start[NC_MAX_VAR_DIMS] = {};
  std::size_t count[NC_MAX_VAR_DIMS];
  for (int d = 0; d < ndims; ++d) count[d] = 1;
  count[ndims - 2] = records;
  count[ndims - 1] = kDateStrLength;
  return library_ok(nc_get_vara_text(record.nc_id, record.times_var_id, start, count,
                                     record.time_stamps.held.data()),
                    sites.stamps_read, Status);
}

bool is_data_variable(std::string_view name) {
  return name.substr(0, kMetaVarPrefix.size()) != kMetaVarPrefix && name != kTimesVarName;
}

// Lists the data variables in file order. A file with more data variables
// than the list holds is refused.
bool list_data_variables(handle_record& record, const OpenSites& sites,
                         std::int32_t& Status) {
  int nvars = 0;
  if (!library_ok(nc_inq_nvars(record.nc_id, &nvars), sites.variable_count, Status)) {
    return false;
  }
  std::int32_t listed = 0;
  char name[NC_MAX_NAME + 1];
  for (int varid = 0; varid < nvars; ++varid) {
    if (!library_ok(nc_inq_varname(record.nc_id, varid, name), sites.variable_list, Status)) {
      return false;
    }
    if (!is_data_variable(name)) continue;
    if (listed == kMaxVars) {
      Status = STATUS_TOO_MANY_VARIABLES;
      warn("Warning TOO MANY VARIABLES in ", sites.variable_list);
      return false;
    }
    record.var_names[listed] = std::string(std::string_view(name).substr(0, kNameLength));
    record.var_ids[listed] = varid;
    ++listed;
  }
  record.var_count = listed;
  return true;
}

// The read begin and the update open: open the file, load its time stamps
// and list its data variables.
void open_existing(const std::string& FileName, std::int32_t Context, int mode,
                   std::int32_t opened_state, const OpenSites& sites, std::int32_t& DataHandle,
                   std::int32_t& Status) {
  if (io_not_initialized) {
    Status = STATUS_NOT_INITIALIZED;
    warn("ext_ncd_ioinit was not called ", sites.not_initialized);
    return;
  }
  handle_record* slot = nullptr;
  allochandle(DataHandle, slot, Context, Status);
  if (Status != STATUS_OK) {
    warn("Fatal ALLOCATION ERROR in ", sites.allocation);
    return;
  }
  handle_record& record = *slot;
  const std::string path(trim_right(FileName));
  int nc_id = kNoNcId;
  if (!library_ok(nc_open(path.c_str(), mode, &nc_id), sites.open, Status)) return;
  record.nc_id = nc_id;

  TimesLayout times;
  if (!inspect_times(record, sites, times, Status)) return;
  record.times_var_id = times.var_id;
  if (!load_time_stamps(record, times.ndims, times.records, sites, Status)) return;
  if (!list_data_variables(record, sites, Status)) return;

  record.time_count = static_cast<std::int32_t>(times.records);
  record.file_state = opened_state;
  record.file_path = std::string(std::string_view(FileName).substr(0, kFileNameLength));
  record.var_cursor = 0;
  record.time_cursor = 0;
  record.last_time_index = 0;
  Status = STATUS_OK;
}

}  // namespace

void ext_ncd_open_for_read(const std::string& FileName, std::int32_t Context,
                           std::int32_t IoContext, const std::string& Options,
                           std::int32_t& DataHandle, std::int32_t& Status) {
  DataHandle = 0;
  ext_ncd_open_for_read_begin(FileName, Context, IoContext, Options, DataHandle, Status);
  if (Status != STATUS_OK) return;
  ext_ncd_open_for_read_commit(DataHandle, Status);
}

void ext_ncd_open_for_read_begin(const std::string& FileName, std::int32_t Context,
                                 std::int32_t /*IoContext*/, const std::string& /*Options*/,
                                 std::int32_t& DataHandle, std::int32_t& Status) {
  open_existing(FileName, Context, NC_NOWRITE, FILE_DRY_RUN, kReadSites, DataHandle, Status);
}

void ext_ncd_open_for_read_commit(std::int32_t DataHandle, std::int32_t& Status) {
  if (io_not_initialized) {
    Status = STATUS_NOT_INITIALIZED;
    warn("ext_ncd_ioinit was not called ", kSiteCommitNotInitialized);
    return;
  }
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", kSiteCommitLookup);
    return;
  }
  record->file_state = FILE_READING;
  record->first_operation = true;
  Status = STATUS_OK;
}

void ext_ncd_open_for_update(const std::string& FileName, std::int32_t Context,
                             std::int32_t /*IoContext*/, const std::string& /*Options*/,
                             std::int32_t& DataHandle, std::int32_t& Status) {
  open_existing(FileName, Context, NC_WRITE, FILE_UPDATING, kUpdateSites, DataHandle, Status);
}

void ext_ncd_open_for_write(const std::string& /*FileName*/, std::int32_t /*Context*/,
                            std::int32_t /*IoContext*/, const std::string& /*Options*/,
                            std::int32_t& DataHandle, std::int32_t& Status) {
  DataHandle = 0;
  Status = STATUS_NOOP;
}

}  // namespace tevanor
