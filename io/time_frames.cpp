// The time-frame and variable cursors of a reader, and the mapping of a
// time stamp to its time record for field and metadata transfers.
#include <netcdf.h>

#include "cursor_states.hpp"
#include "ext_ncd_support_routines.hpp"
#include "qmx_io.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr CursorRules kNextTimeRules{2939,
                                     {STATUS_FILE_NOT_OPENED, kNotOpenedReason, 2945},
                                     {STATUS_READ_IN_DRY_RUN, kDryRunReadReason, 2949},
                                     {STATUS_READ_WRITE_ONLY, kReadWriteOnlyReason, 2953},
                                     true,
                                     2966};
constexpr CursorRules kPreviousTimeRules{2984,
                                         {STATUS_FILE_NOT_OPENED, kNotOpenedReason, 2990},
                                         {STATUS_READ_IN_DRY_RUN, kDryRunReadReason, 2994},
                                         {STATUS_READ_WRITE_ONLY, kReadWriteOnlyReason, 2998},
                                         false,
                                         3009};
constexpr CursorRules kNextVarRules{3030,
                                    {STATUS_FILE_NOT_OPENED, kNotOpenedReason, 3036},
                                    {STATUS_READ_IN_DRY_RUN, kDryRunReadReason, 3040},
                                    {STATUS_READ_WRITE_ONLY, kReadWriteOnlyReason, 3044},
                                    true,
                                    3057};
constexpr CursorRules kSetTimeRules{2890,
                                    {STATUS_FILE_NOT_OPENED, kNotOpenedReason, 2896},
                                    {STATUS_FILE_NOT_COMMITTED, kNotCommittedReason, 2900},
                                    {STATUS_READ_WRITE_ONLY, kReadWriteOnlyReason, 2904},
                                    false,
                                    2921};

constexpr std::int32_t kSiteSetTimeDate = 2884;
constexpr std::int32_t kSiteTimeIndexDate = 368;
constexpr std::int32_t kSiteTimeEof = 383;
constexpr std::int32_t kSiteStampWrite = 397;
constexpr std::int32_t kSiteTimeNotFound = 410;

// The record a write at DateStr goes to, in `p`; true when it is a new
// record whose stamp is still to be written. A file being written compares
// the stamp last written only, so a stamp repeated later starts a new
// frame. A file opened for update already holds frames: a stamp it holds
// goes to its own record, a new one after the last record.
bool record_to_write(const handle_record& record, std::string_view DateStr, std::int32_t& p) {
  const time_stamp_table& stamps = record.time_stamps;
  if (record.file_state == FILE_UPDATING) {
    p = stamps.find(DateStr);
    if (p > 0) return false;
    p = stamps.count() + 1;
    return true;
  }
  p = record.last_time_index;
  if (p > 0 && equal_trimmed(stamps.at(p), DateStr)) return false;
  p = p > 0 ? p + 1 : 1;
  return true;
}

}  // namespace

void ext_ncd_get_next_time(std::int32_t DataHandle, std::string& DateStr, std::int32_t& Status) {
  handle_record* record = cursor_slot(kNextTimeRules, DataHandle, Status);
  if (record == nullptr) return;
  if (record->time_cursor >= record->time_count) {
    Status = STATUS_NO_MORE_TIMES;
    return;
  }
  ++record->time_cursor;
  assign_padded(DateStr, record->time_stamps.at(record->time_cursor));
  record->var_cursor = 0;
  Status = STATUS_OK;
}

void ext_ncd_get_previous_time(std::int32_t DataHandle, std::string& DateStr,
                               std::int32_t& Status) {
  handle_record* record = cursor_slot(kPreviousTimeRules, DataHandle, Status);
  if (record == nullptr) return;
  if (record->time_cursor > 0) --record->time_cursor;
  record->var_cursor = 0;
  if (record->time_cursor < 1) {
    // Before the first frame there is no stamp to return.
    Status = STATUS_NO_MORE_TIMES;
    return;
  }
  assign_padded(DateStr, record->time_stamps.at(record->time_cursor));
  Status = STATUS_OK;
}

void ext_ncd_set_time(std::int32_t DataHandle, const std::string& DateStr, std::int32_t& Status) {
  datecheck(DateStr, Status);
  if (Status != STATUS_OK) {
    warn("Warning DATE STRING ERROR in ", kSiteSetTimeDate);
    return;
  }
  handle_record* record = cursor_slot(kSetTimeRules, DataHandle, Status);
  if (record == nullptr) return;
  for (std::int32_t slot = 1; slot <= record->time_count; ++slot) {
    if (equal_trimmed(record->time_stamps.at(slot), DateStr)) {
      record->time_cursor = slot;
      record->var_cursor = 0;
      Status = STATUS_OK;
      return;
    }
  }
  Status = STATUS_TIME_NOT_FOUND;
}

void ext_ncd_get_next_var(std::int32_t DataHandle, std::string& VarName, std::int32_t& Status) {
  handle_record* record = cursor_slot(kNextVarRules, DataHandle, Status);
  if (record == nullptr) return;
  // Past the last variable the cursor stays one beyond it.
  if (record->var_cursor <= record->var_count) ++record->var_cursor;
  if (record->var_cursor > record->var_count) {
    Status = STATUS_NO_MORE_VARIABLES;
    return;
  }
  assign_padded(VarName, padded(record->var_names[record->var_cursor - 1], kNameLength));
  Status = STATUS_OK;
}

void ext_ncd_end_of_frame(std::int32_t DataHandle, std::int32_t& Status) {
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
}

void gettimeindex(std::string_view IO, std::int32_t DataHandle, std::string_view DateStr,
                  std::int32_t& TimeIndex, std::int32_t& Status) {
  datecheck(DateStr, Status);
  if (Status != STATUS_OK) {
    Status = STATUS_BAD_DATE;
    warn("Warning DATE STRING ERROR in ", kSiteTimeIndexDate);
    return;
  }
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) return;
  time_stamp_table& stamps = record->time_stamps;

  if (!is_write_direction(IO)) {
    const std::int32_t slot = stamps.find(DateStr);
    if (slot == 0) {
      Status = STATUS_TIME_NOT_FOUND;
      send_warning(FreeFormat().text("Warning TIME ").text(DateStr).text(" NOT FOUND in ")
                       .text(kQmxIoSource).text(", line").integer(kSiteTimeNotFound));
      return;
    }
    TimeIndex = slot;
    Status = STATUS_OK;
    return;
  }

  std::int32_t p = 0;
  if (record_to_write(*record, DateStr, p)) {
    if (p > kMaxTimes) {
      Status = STATUS_NO_MORE_TIMES;
      warn("Warning TIME EOF in ", kSiteTimeEof);
      return;
    }
    const std::size_t start[2] = {static_cast<std::size_t>(p - 1), 0};
    const std::size_t count[2] = {1, kDateStrLength};
    netcdf_err(nc_put_vara_text(record->nc_id, record->times_var_id, start, count,
                                std::string(DateStr).c_str()),
               Status);
    if (Status != STATUS_OK) {
      warn(kNetcdfError, kSiteStampWrite);
      return;
    }
    // Only a stamp the file holds is remembered as written.
    stamps.set(p, DateStr);
  }
  record->last_time_index = p;
  TimeIndex = p;
  Status = STATUS_OK;
}

}  // namespace tevanor
