// Taking, releasing and looking up slots of handle_table; the time-stamp
// length check and the vector comparison.
#include <new>

#include "ext_ncd_support_routines.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kAllocationError = "Fatal ALLOCATION ERROR in ";

// Sites of the ten tables' allocation failures, in allocation order.
constexpr std::int32_t kSiteTimeStamps = 118;
constexpr std::int32_t kSiteDimLengths = 125;
constexpr std::int32_t kSiteDimIds = 132;
constexpr std::int32_t kSiteDimNames = 139;
constexpr std::int32_t kSiteMetaVarIds = 146;
constexpr std::int32_t kSiteMetaVarLengths = 153;
constexpr std::int32_t kSiteMetaVarNames = 160;
constexpr std::int32_t kSiteVarIds = 167;
constexpr std::int32_t kSiteVarDimLengths = 174;
constexpr std::int32_t kSiteVarNames = 181;
constexpr std::int32_t kSiteTooManyFiles = 189;

// Runs one table's allocation; a failure sends its warning.
template <typename Allocate>
bool take_table(Allocate&& allocate, std::int32_t site, std::int32_t& Status) {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
    Status = STATUS_ALLOCATION_ERROR;
    warn(kAllocationError, site);
    return false;
  }
}

// The tables of a slot at their nominal sizes; the time stamps take memory
// only as they are loaded or written.
bool take_tables(handle_record& record, std::int32_t& Status) {
  return take_table([&] { record.time_stamps.clear(); }, kSiteTimeStamps, Status) &&
         take_table([&] { record.dim_lengths.assign(kMaxDims, 0); }, kSiteDimLengths, Status) &&
         take_table([&] { record.dim_ids.assign(kMaxDims, 0); }, kSiteDimIds, Status) &&
         take_table([&] { record.dim_names.assign(kMaxDims, std::string()); }, kSiteDimNames,
                    Status) &&
         take_table([&] { record.meta_var_ids.assign(kMaxMetaVars, 0); }, kSiteMetaVarIds,
                    Status) &&
         take_table([&] { record.meta_var_lengths.assign(kMaxMetaVars, 0); },
                    kSiteMetaVarLengths, Status) &&
         take_table(
             [&] {
               record.meta_var_names.assign(kMaxMetaVars, std::string());
               record.meta_var_items.assign(kMaxMetaVars, std::string());
             },
             kSiteMetaVarNames, Status) &&
         take_table([&] { record.var_ids.assign(kMaxVars, 0); }, kSiteVarIds, Status) &&
         take_table([&] { record.var_dim_lengths.assign(kMaxVars, {0, 0, 0}); },
                    kSiteVarDimLengths, Status) &&
         take_table([&] { record.var_names.assign(kMaxVars, std::string()); }, kSiteVarNames,
                    Status);
}

template <typename Table>
void release(Table& table) {
  Table().swap(table);
}

// A slot taken afresh holds no file: nothing of an earlier use of the slot
// (its netCDF id above all) may be reached through it if its open fails.
void reset_open_state(handle_record& record) {
  record.file_state = FILE_CLOSED;
  record.nc_id = kNoNcId;
  record.file_path.clear();
  record.time_cursor = 0;
  record.time_count = 0;
  record.last_time_index = 0;
  record.var_cursor = 0;
  record.var_count = 0;
}

}  // namespace

void allochandle(std::int32_t& DataHandle, handle_record*& record, std::int32_t /*Context*/,
                 std::int32_t& Status) {
  for (std::int32_t handle = 1; handle <= kMaxHandles; ++handle) {
    handle_record& slot = handle_table[handle - 1];
    if (!slot.is_free) continue;
    DataHandle = handle;
    record = &slot;
    reset_open_state(slot);
    if (!take_tables(slot, Status)) return;
    slot.is_free = false;
    slot.first_operation = true;
    slot.real_output_size_4 = false;
    Status = STATUS_OK;
    return;
  }
  Status = STATUS_TOO_MANY_FILES;
  warn("Warning TOO MANY FILES in ", kSiteTooManyFiles);
  send_warning(FreeFormat().text("Did you call ext_ncd_ioinit?"));
}

void deallochandle(std::int32_t DataHandle, std::int32_t& Status) {
  Status = STATUS_OK;
  if (DataHandle < 1 || DataHandle > kMaxHandles) return;
  handle_record& slot = handle_table[DataHandle - 1];
  if (slot.is_free) return;
  // Releasing memory cannot fail here, so the release warnings (sites 219
  // to 282) have no path.
  slot.time_stamps.clear();
  release(slot.dim_lengths);
  release(slot.dim_ids);
  release(slot.dim_names);
  release(slot.meta_var_ids);
  release(slot.meta_var_lengths);
  release(slot.meta_var_names);
  release(slot.meta_var_items);
  release(slot.var_ids);
  release(slot.var_dim_lengths);
  release(slot.var_names);
  slot.is_free = true;
}

void getdh(std::int32_t DataHandle, handle_record*& record, std::int32_t& Status) {
  if (DataHandle < 1 || DataHandle > kMaxHandles) {
    record = nullptr;
    Status = STATUS_BAD_HANDLE;
    return;
  }
  record = &handle_table[DataHandle - 1];
  Status = record->is_free ? STATUS_BAD_HANDLE : STATUS_OK;
}

void datecheck(std::string_view DateStr, std::int32_t& Status) {
  Status = DateStr.size() == kDateStrLength ? STATUS_OK : STATUS_DATE_LENGTH;
}

bool iveceq(const std::int32_t* a, const std::int32_t* b, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace tevanor
