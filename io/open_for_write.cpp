// Creating a model file (the write open, which starts the dry run) and
// committing it (the end of the dry run).
#include <netcdf.h>

#include <cstdio>
#include <string>

#include "ext_ncd_support_routines.hpp"
#include "qmx_io_write.hpp"
#include "text.hpp"
#include "write_field_slots.hpp"

namespace tevanor {

namespace {

// Report sites passed to warn, one for each step that can fail.
constexpr std::int32_t kSiteBeginNotInitialized = 1234;
constexpr std::int32_t kSiteBeginAllocation = 1240;
constexpr std::int32_t kSiteCreate = 1250;
constexpr std::int32_t kSiteTimeDim = 1259;
constexpr std::int32_t kSiteDateStrLenDim = 1274;
constexpr std::int32_t kSiteTimesVar = 1283;
constexpr std::int32_t kSiteCommitNotInitialized = 1330;
constexpr std::int32_t kSiteCommitLookup = 1336;
constexpr std::int32_t kSiteCommitEnddef = 1343;

constexpr std::string_view kBeginNetcdfError = "NetCDF error in ext_ncd_open_for_write_begin ";
// Matched anywhere inside Options as a substring.
constexpr std::string_view kRealOutputSize4 = "REAL_OUTPUT_SIZE=4";

// "DIM" and the slot number in four digits.
std::string automatic_dim_name(std::int32_t slot) {
  // The slot is formatted in at least four digits: slot 7 gives "DIM0007" and slot 2000 gives
  // "DIM2000", well inside the 16-byte buffer.
  char name[16];
  std::snprintf(name, sizeof name, "DIM%04d", static_cast<int>(slot));
  return name;
}

// Every name slot free, every dimension slot named by its number with
// length 0.
void clear_slot_tables(handle_record& record) {
  // The name and id tables are resized by assign, but dim_names and dim_lengths are indexed
  // directly, so they must already hold kMaxDims entries.
  record.var_names.assign(kMaxVars, std::string(kNullName));
  record.var_ids.assign(kMaxVars, kUnusableVarId);
  record.meta_var_names.assign(kMaxMetaVars, std::string(kNullName));
  record.meta_var_ids.assign(kMaxMetaVars, kUnusableVarId);
  record.meta_var_items.assign(kMaxMetaVars, std::string());
  for (std::int32_t k = 1; k <= kMaxDims; ++k) {
    record.dim_names[k - 1] = automatic_dim_name(k);
    record.dim_lengths[k - 1] = 0;
  }
}

// Defines "Time", "DateStrLen" and "Times"; false after a library failure
// (reported).
bool define_time_axis(handle_record& record, std::int32_t& Status) {
  // The time dimension is defined before the tables are cleared, and slot 1 is renamed only after
  // clearing; clearing later would overwrite "DateStrLen" with "DIM0001".
  const int nc_id = record.nc_id;
  int time_dim = 0;
  // The dimension takes its name from the record's unlimited_dim_name rather than from a constant.
  netcdf_err(nc_def_dim(nc_id, record.unlimited_dim_name.c_str(), NC_UNLIMITED, &time_dim),
             Status);
  if (Status != STATUS_OK) {
    warn(kBeginNetcdfError, kSiteTimeDim);
    return false;
  }
  record.unlimited_dim_id = time_dim;
  clear_slot_tables(record);

  record.dim_names[0] = std::string(kDateStrLenDimName);
  int date_dim = 0;
  netcdf_err(nc_def_dim(nc_id, record.dim_names[0].c_str(), kDateStrLength, &date_dim), Status);
  if (Status != STATUS_OK) {
    warn(kBeginNetcdfError, kSiteDateStrLenDim);
    return false;
  }
  record.dim_ids[0] = date_dim;

  // The library lists dimensions slowest first: ("Time", "DateStrLen").
  const int dims[2] = {time_dim, date_dim};
  int times_var = 0;
  netcdf_err(nc_def_var(nc_id, record.times_var_name.c_str(), NC_CHAR, 2, dims, &times_var),
             Status);
  if (Status != STATUS_OK) {
    warn(kBeginNetcdfError, kSiteTimesVar);
    return false;
  }
  record.times_var_id = times_var;
  // Slot 1's length is recorded only once "Times" has been defined.
  record.dim_lengths[0] = static_cast<std::int32_t>(kDateStrLength);
  return true;
}

}  // namespace

void ext_ncd_open_for_write_begin(const std::string& FileName, std::int32_t Context,
                                  std::int32_t /*IoContext*/, const std::string& Options,
                                  std::int32_t& DataHandle, std::int32_t& Status) {
  if (io_not_initialized) {
    Status = STATUS_NOT_INITIALIZED;
    warn("ext_ncd_open_for_write_begin: ext_ncd_ioinit was not called ",
         kSiteBeginNotInitialized);
    return;
  }
  handle_record* record = nullptr;
  // allochandle hands back both the new handle number and its record.
  allochandle(DataHandle, record, Context, Status);
  if (Status != STATUS_OK) {
    warn("Fatal ALLOCATION ERROR in ext_ncd_open_for_write_begin ", kSiteBeginAllocation);
    return;
  }
  record->last_time_index = 0;
  // Every stamp slot starts as the all-zero stamp until records are written.
  record->time_stamps.fill(kWriteZeroStamp);

  const std::string path(trim_right(FileName));
  int nc_id = kNoNcId;
  // NC_CLOBBER replaces any existing file at the trimmed path.
  netcdf_err(nc_create(path.c_str(), NC_CLOBBER, &nc_id), Status);
  if (Status != STATUS_OK) {
    warn(kBeginNetcdfError, kSiteCreate);
    return;
  }
  record->nc_id = nc_id;
  record->file_state = FILE_DRY_RUN;
  // The stored path is FileName cut to 255 characters with its blanks kept, while nc_create
  // received the trimmed path.
  record->file_path = FileName.substr(0, kFileNameLength);

  if (!define_time_axis(*record, Status)) return;
  // The option is recorded only after the time axis has been defined without error.
  record->real_output_size_4 = Options.find(kRealOutputSize4) != std::string::npos;
  Status = STATUS_OK;
}

void ext_ncd_open_for_write_commit(std::int32_t DataHandle, std::int32_t& Status) {
  if (io_not_initialized) {
    Status = STATUS_NOT_INITIALIZED;
    warn("ext_ncd_open_for_write_commit: ext_ncd_ioinit was not called ",
         kSiteCommitNotInitialized);
    return;
  }
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ext_ncd_open_for_write_commit ", kSiteCommitLookup);
    return;
  }
  // nc_enddef ends define mode; from here on, puts of attributes are refused because the state is
  // FILE_WRITING.
  netcdf_err(nc_enddef(record->nc_id), Status);
  if (Status != STATUS_OK) {
    warn("NetCDF error in ext_ncd_open_for_write_commit ", kSiteCommitEnddef);
    return;
  }
  record->file_state = FILE_WRITING;
  // first_operation is set again so that the first operation after the commit can tell it comes
  // first.
  record->first_operation = true;
  Status = STATUS_OK;
}

}  // namespace tevanor
