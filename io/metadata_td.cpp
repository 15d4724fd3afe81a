// ext_ncd_put_var_td and ext_ncd_get_var_td: time-dependent metadata, one
// row of values per time frame in a variable of its own (row dimension,
// "Time"), one member per value type; and the dom_td members, which serve
// the items of the whole file under a fixed variable name.
#include <netcdf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ext_ncd_support_routines.hpp"
#include "metadata_names.hpp"
#include "metadata_support.hpp"
#include "metadata_types.hpp"
#include "qmx_io_write.hpp"
#include "text.hpp"
#include "write_field_slots.hpp"

namespace tevanor {

namespace {

// The family names from which member_source forms the source text of each member, the text that
// every warning of that member names.
constexpr std::string_view kPutFamily = "ext_ncd_put_var_td";
constexpr std::string_view kGetFamily = "ext_ncd_get_var_td";

// Sites of the put family.
constexpr std::int32_t kPutBadDate = 67;
// Each site below is passed to the warning of one put refusal, after the source, so a warning
// shows where in the put path it was raised.
constexpr std::int32_t kPutBadHandle = 74;
constexpr std::int32_t kPutNotOpened = 89;
constexpr std::int32_t kPutReadOnly = 94;
constexpr std::int32_t kPutNameTooLong = 101;
constexpr std::int32_t kPutNameInUse = 107;
constexpr std::int32_t kPutTooManyDefined = 111;
constexpr std::int32_t kPutRowDimension = 124;
constexpr std::int32_t kPutNoDimension = 133;
constexpr std::int32_t kPutDefineVar = 145;
constexpr std::int32_t kPutWriteNameTooLong = 151;
constexpr std::int32_t kPutNotDefined = 156;
constexpr std::int32_t kPutTooManyWritten = 162;
constexpr std::int32_t kPutCountTooLong = 170;
constexpr std::int32_t kPutZeroLength = 176;
constexpr std::int32_t kPutTimeIndex = 183;
constexpr std::int32_t kPutLogicalBuffer = 196;
constexpr std::int32_t kPutWriteRow = 222;
constexpr std::int32_t kPutBadState = 229;

// Sites of the get family.
constexpr std::int32_t kGetZeroCount = 73;
// Each site below is passed to the warning of one get refusal, after the source, in the same way
// as the put sites.
constexpr std::int32_t kGetBadHandle = 88;
constexpr std::int32_t kGetNotOpened = 103;
constexpr std::int32_t kGetDryRun = 108;
constexpr std::int32_t kGetWriteOnly = 113;
constexpr std::int32_t kGetVarId = 120;
constexpr std::int32_t kGetInquire = 128;
constexpr std::int32_t kGetRealMismatch = 136;
constexpr std::int32_t kGetOtherMismatch = 144;
constexpr std::int32_t kGetNot1d = 152;
constexpr std::int32_t kGetRowLength = 160;
constexpr std::int32_t kGetTimeIndex = 167;
constexpr std::int32_t kGetBuffer = 180;
constexpr std::int32_t kGetTextTooLong = 189;
constexpr std::int32_t kGetReadRow = 199;
constexpr std::int32_t kGetBadState = 224;

// One put call: the item, its formed names and its row.
template <typename T>
struct PutItem {
  // Null until getdh in put_var_td fills it; every later step reads the handle record through it.
  handle_record* record;
  std::int32_t data_handle;
  // Points at the caller's Element, which outlives the call; it is used only for warnings.
  const std::string* element;
  std::string name31;     // VarName, 31 characters
  std::string slot_name;  // the formed name as the slot table holds it (80)
  std::string whole_name; // the formed name, uncut, without trailing blanks
  // Two items whose formed names agree still differ here, which is how define_item and
  // defined_slot tell them apart.
  std::string item;       // the identity of (Element, VarName)
  std::string source;
  PutValues<T> data;
};

// The row length is the whole text, trailing blanks included, for a text member, and Count as
// given otherwise, so it may be 0 or negative.
template <typename T>
std::int32_t row_length(const PutValues<T>& data) {
  if constexpr (T::is_text) {
    return static_cast<std::int32_t>(data.text->size());
  } else {
    return data.count;
  }
}

// A formed name longer than the slot table keeps could never be told from
// the items whose names share its first 80 characters: it is refused.
template <typename T>
bool name_fits(const PutItem<T>& put, std::int32_t site, std::int32_t& Status) {
  if (put.whole_name.size() <= kMetaNameLength) return true;
  Status = STATUS_STRING_TOO_LONG;
  warn_with_element("Warning METADATA NAME TOO LONG in ", put.source, site, *put.element);
  return false;
}

// Dry run: defines the item's variable once.
template <typename T>
void define_item(PutItem<T>& put, std::int32_t& Status) {
  handle_record& record = *put.record;
  const std::int32_t length = row_length(put.data);
  // A zero or negative length sets STATUS_PUT_ZERO_WORDS with no warning and claims no slot.
  if (length <= 0) {
    Status = STATUS_PUT_ZERO_WORDS;
    return;
  }
  if (!name_fits(put, kPutNameTooLong, Status)) return;
  std::int32_t slot = 0;
  // Slots are searched in order from 1. The search stops at the first slot holding the same formed
  // name, or at the first free one, which is claimed at once with its id marked unusable until the
  // variable exists.
  for (std::int32_t k = 1; k <= kMaxMetaVars && slot == 0; ++k) {
    std::string& held = record.meta_var_names[k - 1];
    if (equal_trimmed(held, put.slot_name)) {
      Status = STATUS_TWO_TRAININGS;
      // The same item defined again is refused silently; another item whose
      // formed name is the same would be written into this one's variable.
      if (record.meta_var_items[k - 1] != put.item) {
        warn_with_element("Warning METADATA NAME IN USE in ", put.source, kPutNameInUse,
                          *put.element);
      }
      return;
    }
    if (equal_trimmed(held, kNullName)) {
      slot = k;
      held = put.slot_name;
      record.meta_var_ids[k - 1] = kUnusableVarId;
      record.meta_var_items[k - 1] = put.item;
    }
  }
  // Slot is still 0 only when every slot holds some other formed name.
  if (slot == 0) {
    Status = STATUS_TOO_MANY_VARIABLES;
    warn("Warning TOO MANY VARIABLES in ", put.source, kPutTooManyDefined);
    return;
  }
  // If the dimension search or the definition below fails, the claimed slot keeps its unusable id,
  // so a later write of this item is refused by defined_slot as not found.
  std::int32_t dim_slot = 0;
  switch (dimension_by_length(record, length, dim_slot, Status)) {
    case DimensionSearch::kUsed:
      break;
    case DimensionSearch::kLibraryRefused:
      warn_with_element(kNetcdfError, put.source, kPutRowDimension, *put.element);
      return;
    case DimensionSearch::kNoSlot:
      Status = STATUS_TOO_MANY_DIMENSIONS;
      warn("Warning TOO MANY DIMENSIONS in ", put.source, kPutNoDimension);
      return;
  }
  // The defined row length; write_item refuses any later row longer than this.
  record.meta_var_lengths[slot - 1] = length;
  // The library lists dimensions slowest first: ("Time", row).
  const int dims[2] = {record.unlimited_dim_id, record.dim_ids[dim_slot - 1]};
  int var_id = 0;
  // The variable takes the uncut name. name_fits has already refused any name longer than
  // kMetaNameLength, so no two variables can share the name the slot table keeps.
  netcdf_err(nc_def_var(record.nc_id, put.whole_name.c_str(), T::stored_type, 2, dims, &var_id),
             Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, put.source, kPutDefineVar, *put.element);
    return;
  }
  // Only a completely defined item is ever written.
  record.meta_var_ids[slot - 1] = var_id;
  Status = STATUS_OK;
}

// The metadata slot defined for the item; 0 after a refusal (reported).
template <typename T>
std::int32_t defined_slot(const PutItem<T>& put, std::int32_t& Status) {
  const handle_record& record = *put.record;
  // As in define_item, the search stops at the first slot that is free or holds the formed name. A
  // free slot reached first means the item was never defined, since define_item claims the first
  // free slot.
  for (std::int32_t k = 1; k <= kMaxMetaVars; ++k) {
    const std::string& held = record.meta_var_names[k - 1];
    const bool free = equal_trimmed(held, kNullName);
    if (free || equal_trimmed(held, put.slot_name)) {
      // A slot of another item with the same formed name, or one whose
      // definition failed, does not hold this item.
      if (free || record.meta_var_ids[k - 1] == kUnusableVarId ||
          record.meta_var_items[k - 1] != put.item) {
        Status = STATUS_METADATA_NOT_FOUND;
        warn("Warning METADATA NOT FOUND in ", put.source, kPutNotDefined);
        return 0;
      }
      return k;
    }
  }
  // Reached only when every slot holds some other formed name.
  Status = STATUS_TOO_MANY_VARIABLES;
  warn("Warning TOO MANY VARIABLES in ", put.source, kPutTooManyWritten);
  return 0;
}

// Puts the row at time slot `time_index`; false when the logical buffer
// cannot be taken, otherwise `library_status` is the library's answer.
template <typename T>
bool put_row(int nc_id, int var_id, std::int32_t time_index, std::int32_t length,
             const PutValues<T>& data, int& library_status) {
  // The time index is 1-based and the library's start is 0-based: time index 3 gives start {2, 0}
  // and count {1, length}, one row of that frame.
  const std::size_t start[2] = {static_cast<std::size_t>(time_index - 1), 0};
  const std::size_t count[2] = {1, static_cast<std::size_t>(length)};
  if constexpr (T::is_text) {
    // The text is written with its full length, trailing blanks included, because row_length
    // counted them.
    library_status = put_vara_values(nc_id, var_id, start, count, data.text->data());
  } else if constexpr (T::is_logical) {
    std::vector<int> buffer;
    // The logicals are stored as int 1 or 0, as in the attribute put.
    if (!fill_logical_buffer(data.values, data.count, buffer)) return false;
    library_status = put_vara_values(nc_id, var_id, start, count, buffer.data());
  } else {
    library_status = put_vara_values(nc_id, var_id, start, count, data.values);
  }
  return true;
}

// After the commit: writes one row at DateStr.
template <typename T>
void write_item(PutItem<T>& put, const std::string& DateStr, std::int32_t& Status) {
  handle_record& record = *put.record;
  // The name is checked again here, because writing follows the separate dry-run call that defined
  // the item.
  if (!name_fits(put, kPutWriteNameTooLong, Status)) return;
  const std::int32_t slot = defined_slot(put, Status);
  if (slot == 0) return;
  const std::int32_t length = row_length(put.data);
  // For a defined length of 5, a row of 6 is refused, while a row of 3 fills only the first 3
  // places of that frame's row.
  if (length > record.meta_var_lengths[slot - 1]) {
    Status = STATUS_MORE_THAN_EXISTS;
    warn("Warning COUNT TOO LONG in ", put.source, kPutCountTooLong);
    return;
  }
  // This check comes after the length check, so a negative Count passes the one above and stops
  // here.
  if (length <= 0) {
    Status = STATUS_PUT_ZERO_WORDS;
    warn("Warning ZERO LENGTH PUT in ", put.source, kPutZeroLength);
    return;
  }
  std::int32_t time_index = 0;
  // Turns DateStr into the 1-based time index that put_row lowers by one.
  gettimeindex(kWriteDirection, put.data_handle, DateStr, time_index, Status);
  if (Status != STATUS_OK) {
    warn("Warning in ", put.source, kPutTimeIndex);
    return;
  }
  int library_status = NC_NOERR;
  // put_row returns false only when the logical buffer cannot be taken; any library failure comes
  // back through library_status.
  if (!put_row<T>(record.nc_id, record.meta_var_ids[slot - 1], time_index, length, put.data,
                  library_status)) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", put.source, kPutLogicalBuffer);
    return;
  }
  netcdf_err(library_status, Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, put.source, kPutWriteRow, *put.element);
    return;
  }
  Status = STATUS_OK;
}

template <typename T>
void put_var_td(std::int32_t DataHandle, const std::string& Element, const std::string& DateStr,
                const std::string& VarName, const PutValues<T>& data, std::int32_t& Status) {
  // The record and the three formed names start empty and are filled after the date and handle
  // checks.
  PutItem<T> put{nullptr, DataHandle, &Element, padded(VarName, kNameLength), {}, {}, {},
                 member_source<T>(kPutFamily), data};
  // The date is checked before the handle, so a bad date is reported even when the handle is also
  // bad.
  datecheck(DateStr, Status);
  if (Status != STATUS_OK) {
    warn("Warning DATE STRING ERROR in ", put.source, kPutBadDate);
    return;
  }
  getdh(DataHandle, put.record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", put.source, kPutBadHandle);
    return;
  }
  // The slot name starts as kMetaNameLength blanks before getname fills it.
  put.slot_name = blanks(kMetaNameLength);
  getname(Element, put.name31, put.slot_name, Status);
  // Both formed names are built before the state switch, which hands them to define_item or
  // write_item.
  put.whole_name = whole_metadata_name(Element, put.name31);
  put.item = metadata_item(Element, put.name31);
  switch (put.record->file_state) {
    case FILE_CLOSED:
      Status = STATUS_FILE_NOT_OPENED;
      warn("Warning FILE NOT OPENED in ", put.source, kPutNotOpened);
      return;
    case FILE_READING:
      Status = STATUS_WRITE_READ_ONLY;
      warn("Warning WRITE READ ONLY FILE in ", put.source, kPutReadOnly);
      return;
    // An item must be defined here, in the dry run, before a put in the writing state can find its
    // slot and write its row.
    case FILE_DRY_RUN:
      define_item(put, Status);
      return;
    case FILE_WRITING:
      write_item(put, DateStr, Status);
      return;
    default:
      Status = STATUS_BAD_FILE_STATE;
      warn("Fatal error BAD FILE STATUS in ", put.source, kPutBadState);
      return;
  }
}

// ---- get ---------------------------------------------------------------------

constexpr GetStateSites kGetStateSites{kGetNotOpened, kGetDryRun, kGetWriteOnly, kGetBadState};

// Reads the first min(Count, row length) values of the row.
template <typename T>
void read_row_values(int nc_id, int var_id, std::int32_t time_index, std::size_t row,
                     const GetValues<T>& data, const std::string& source, std::int32_t& Status) {
  // Count is above 0 here, since get_count_allowed refused anything else, so the cast cannot wrap.
  // For Count 3 and a row of 5, n is 3. For Count 5 and a row of 3, n is also 3.
  const std::size_t n = std::min(static_cast<std::size_t>(data.count), row);
  std::vector<typename T::Stored> buffer;
  if (!take_buffer(static_cast<std::int64_t>(n), buffer)) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", source, kGetBuffer);
    return;
  }
  const std::size_t start[2] = {static_cast<std::size_t>(time_index - 1), 0};
  const std::size_t count[2] = {1, n};
  // Only the first n values of the frame's row are read, so the buffer never holds more than the
  // caller can take.
  netcdf_err(get_vara_values(nc_id, var_id, start, count, buffer.data()), Status);
  if (Status != STATUS_OK) {
    warn(kNetcdfError, source, kGetReadRow);
    return;
  }
  // The whole row length is passed as the stored count, so a row of 5 read with Count 3 delivers 3
  // and returns STATUS_MORE_DATA_AVAILABLE.
  deliver_values<T>(buffer.data(), static_cast<std::int64_t>(row), data, Status);
}

// Reads the whole row into the front of Data, which becomes blanks first.
void read_row_text(int nc_id, int var_id, std::int32_t time_index, std::size_t row,
                   std::string& Data, const std::string& source, std::int32_t& Status) {
  // For Data of 10 characters, a row of 4 fills places 0 to 3 and leaves 6 blanks, while a row of
  // 12 is refused and Data is left untouched.
  if (row > Data.size()) {
    Status = STATUS_STRING_TOO_LONG;
    warn("Warning LEN CHAR STRING > LEN DATA in ", source, kGetTextTooLong);
    return;
  }
  // The size of Data is kept; only its contents become blanks, so the characters past the row are
  // blank after the read.
  Data.assign(Data.size(), ' ');
  const std::size_t start[2] = {static_cast<std::size_t>(time_index - 1), 0};
  const std::size_t count[2] = {1, row};
  netcdf_err(get_vara_values(nc_id, var_id, start, count, Data.data()), Status);
  if (Status != STATUS_OK) {
    warn(kNetcdfError, source, kGetReadRow);
    return;
  }
  Status = STATUS_OK;
}

// The stored variable of the item: its id and row length; false after a
// refusal (reported).
template <typename T>
bool find_stored_item(int nc_id, const std::string& name, const std::string& Element,
                      const std::string& source, int& var_id, std::size_t& row,
                      std::int32_t& Status) {
  // The lookup uses the whole formed name, matching the name define_item gave the variable.
  netcdf_err(nc_inq_varid(nc_id, name.c_str(), &var_id), Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, source, kGetVarId, Element);
    return false;
  }
  nc_type type = NC_NAT;
  int ndims = 0;
  netcdf_err(nc_inq_var(nc_id, var_id, nullptr, &type, &ndims, nullptr, nullptr), Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, source, kGetInquire, Element);
    return false;
  }
  if (!stored_type_agrees<T>(type, source, {kGetRealMismatch, kGetOtherMismatch}, Status)) {
    return false;
  }
  // A stored item has two dimensions, time and row, as define_item defines it; any other count is
  // refused.
  if (ndims != 2) {
    Status = STATUS_METADATA_NOT_1D;
    warn("Fatal MDVAR DIM NOT 1D in ", source, kGetNot1d);
    return false;
  }
  int dim_ids[2] = {0, 0};
  nc_inq_vardimid(nc_id, var_id, dim_ids);
  // The row dimension is the fastest, the library's last.
  const int row_dim = dim_ids[1];
  // The row dimension's length is the number of values each frame holds.
  netcdf_err(nc_inq_dimlen(nc_id, row_dim, &row), Status);
  if (Status != STATUS_OK) {
    // The warning adds the row dimension's id to the usual tail.
    send_warning(warning_with_tail(kNetcdfError, source, kGetRowLength)
                     .text(" DimIDs(1) ")
                     .integer(row_dim));
    return false;
  }
  return true;
}

template <typename T>
void get_var_td(std::int32_t DataHandle, const std::string& Element, const std::string& DateStr,
                const std::string& VarName, const GetValues<T>& data, std::int32_t& Status) {
  const std::string source = member_source<T>(kGetFamily);
  // The count is checked first, before the handle or the file is touched. A text get always passes
  // this check.
  if (!get_count_allowed<T>(data, source, kGetZeroCount, Status)) return;
  const std::string name31 = padded(VarName, kNameLength);
  // The first 19 characters name the frame; a shorter text is blank-padded
  // (and then names no frame).
  const std::string stamp = padded(DateStr, kDateStrLength);
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", source, kGetBadHandle);
    return;
  }
  // The stored name is looked up whole, never cut.
  const std::string name = whole_metadata_name(Element, name31);
  // The state check follows the handle lookup, because it reads the handle record.
  if (!get_state_allows(*record, source, kGetStateSites, Status)) return;

  const int nc_id = record->nc_id;
  int var_id = 0;
  std::size_t row = 0;
  if (!find_stored_item<T>(nc_id, name, Element, source, var_id, row, Status)) return;
  std::int32_t time_index = 0;
  // The read direction resolves the padded stamp, not DateStr itself, to the frame's time index.
  gettimeindex(kReadDirection, DataHandle, stamp, time_index, Status);
  if (Status != STATUS_OK) {
    warn("Warning in ", source, kGetTimeIndex);
    return;
  }
  // Text goes into the caller's string. Numbers and logicals go into the caller's array, with
  // DeliveredCount set.
  if constexpr (T::is_text) {
    read_row_text(nc_id, var_id, time_index, row, *data.text, source, Status);
  } else {
    read_row_values<T>(nc_id, var_id, time_index, row, data, source, Status);
  }
}

// The name is built once and returned by reference, so every dom_td call passes the same lasting
// string as VarName.
const std::string& domain_name() {
  static const std::string name(kDomainMetaVarName);
  return name;
}

}  // namespace

// ---- var_td members ------------------------------------------------------------

void ext_ncd_put_var_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName,
                             const float* Data, std::int32_t Count, std::int32_t& Status) {
  // The braces build the PutValues of the values and their Count. Each numeric and logical put
  // member differs only in its value type.
  put_var_td<MetaReal>(DataHandle, Element, DateStr, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                const std::int32_t* Data, std::int32_t Count,
                                std::int32_t& Status) {
  put_var_td<MetaInteger>(DataHandle, Element, DateStr, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, const std::string& VarName,
                               const double* Data, std::int32_t Count, std::int32_t& Status) {
  put_var_td<MetaDouble>(DataHandle, Element, DateStr, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                const bool* Data, std::int32_t Count, std::int32_t& Status) {
  put_var_td<MetaLogical>(DataHandle, Element, DateStr, VarName, {Data, Count}, Status);
}

void ext_ncd_put_var_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName,
                             const std::string& Data, std::int32_t& Status) {
  // A text put carries only a pointer to the caller's string. Its length comes from the string,
  // with trailing blanks counted.
  put_var_td<MetaChar>(DataHandle, Element, DateStr, VarName, {&Data}, Status);
}

void ext_ncd_get_var_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName, float* Data,
                             std::int32_t Count, std::int32_t& DeliveredCount,
                             std::int32_t& Status) {
  // The braces build the GetValues of the array, Count and DeliveredCount. DeliveredCount is
  // written only by deliver_values, so after any refusal it keeps the value it had.
  get_var_td<MetaReal>(DataHandle, Element, DateStr, VarName, {Data, Count, &DeliveredCount},
                       Status);
}

void ext_ncd_get_var_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                std::int32_t* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status) {
  get_var_td<MetaInteger>(DataHandle, Element, DateStr, VarName, {Data, Count, &DeliveredCount},
                          Status);
}

void ext_ncd_get_var_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, const std::string& VarName,
                               double* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                               std::int32_t& Status) {
  get_var_td<MetaDouble>(DataHandle, Element, DateStr, VarName, {Data, Count, &DeliveredCount},
                         Status);
}

void ext_ncd_get_var_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                bool* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status) {
  get_var_td<MetaLogical>(DataHandle, Element, DateStr, VarName, {Data, Count, &DeliveredCount},
                          Status);
}

void ext_ncd_get_var_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName,
                             std::string& Data, std::int32_t& Status) {
  // A text get fills the caller's string in place, and its size bounds the row that can be read.
  get_var_td<MetaChar>(DataHandle, Element, DateStr, VarName, {&Data}, Status);
}

// ---- dom_td members: the var_td ones for the whole file ------------------------

void ext_ncd_put_dom_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const float* Data, std::int32_t Count,
                             std::int32_t& Status) {
  // Each dom_td member forwards to its var_td member with domain_name() as VarName, so a domain
  // item is stored and found like any variable item formed from Element and that fixed name.
  ext_ncd_put_var_td_real(DataHandle, Element, DateStr, domain_name(), Data, Count, Status);
}

void ext_ncd_put_dom_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::int32_t* Data,
                                std::int32_t Count, std::int32_t& Status) {
  ext_ncd_put_var_td_integer(DataHandle, Element, DateStr, domain_name(), Data, Count, Status);
}

void ext_ncd_put_dom_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, const double* Data,
                               std::int32_t Count, std::int32_t& Status) {
  ext_ncd_put_var_td_double(DataHandle, Element, DateStr, domain_name(), Data, Count, Status);
}

void ext_ncd_put_dom_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const bool* Data, std::int32_t Count,
                                std::int32_t& Status) {
  ext_ncd_put_var_td_logical(DataHandle, Element, DateStr, domain_name(), Data, Count, Status);
}

void ext_ncd_put_dom_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& Data,
                             std::int32_t& Status) {
  ext_ncd_put_var_td_char(DataHandle, Element, DateStr, domain_name(), Data, Status);
}

// The get side forwards in the same way, so a domain item written by a put_dom_td member is read
// back under the same formed name.
void ext_ncd_get_dom_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, float* Data, std::int32_t Count,
                             std::int32_t& DeliveredCount, std::int32_t& Status) {
  ext_ncd_get_var_td_real(DataHandle, Element, DateStr, domain_name(), Data, Count,
                          DeliveredCount, Status);
}

void ext_ncd_get_dom_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, std::int32_t* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status) {
  ext_ncd_get_var_td_integer(DataHandle, Element, DateStr, domain_name(), Data, Count,
                             DeliveredCount, Status);
}

void ext_ncd_get_dom_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, double* Data, std::int32_t Count,
                               std::int32_t& DeliveredCount, std::int32_t& Status) {
  ext_ncd_get_var_td_double(DataHandle, Element, DateStr, domain_name(), Data, Count,
                            DeliveredCount, Status);
}

void ext_ncd_get_dom_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, bool* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status) {
  ext_ncd_get_var_td_logical(DataHandle, Element, DateStr, domain_name(), Data, Count,
                             DeliveredCount, Status);
}

void ext_ncd_get_dom_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, std::string& Data,
                             std::int32_t& Status) {
  ext_ncd_get_var_td_char(DataHandle, Element, DateStr, domain_name(), Data, Status);
}

}  // namespace tevanor
