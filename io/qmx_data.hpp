// qmx_data: the package state of the access layer.
//
//   handle_table         99 slots; slot n is the open file of DataHandle n
//   io_not_initialized   true until ext_ncd_ioinit
//   message_buffer       256 characters; every warning is composed here
//
// A slot's tables are taken by allochandle and released by deallochandle
// (ext_ncd_support_routines.hpp). Tables are 0-based vectors: entry k of a
// table (k counted from 1, as the slot numbers of the file layout are) is
// element k - 1. Names are stored cut to their width (31 characters, 80 for
// metadata variables); their trailing blanks are not significant, compare
// them with equal_trimmed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model_file_layout.hpp"
#include "qmx_status.hpp"

namespace tevanor {

// The time stamps of one slot, by time slot 1..kMaxTimes.
//
// Only the stamps that are actually held take memory: slots 1..count() are
// stored; every slot after them holds `beyond`, which is empty (no stamp at
// all, nothing matches it) after a read or update open and
// "0000-00-00-00:00:00" after fill() at a write open.
struct time_stamp_table {
  std::string held;    // kDateStrLength characters per slot, slot 1 first
  std::string beyond;  // the stamp of every slot after the held ones; empty = none

  std::int32_t count() const {
    return static_cast<std::int32_t>(held.size() / kDateStrLength);
  }
  // The stamp of `slot` (1..kMaxTimes); empty when the slot holds none.
  std::string_view at(std::int32_t slot) const;
  // Stores `stamp` (cut or blank-padded to 19) in `slot` (1..kMaxTimes).
  void set(std::int32_t slot, std::string_view stamp);
  // Every slot holds `stamp`; nothing is held.
  void fill(std::string_view stamp);
  // Nothing held, no stamp beyond.
  void clear();
  // The first slot 1..kMaxTimes whose stamp equals `stamp` (trailing
  // blanks ignored), 0 when none does.
  std::int32_t find(std::string_view stamp) const;
};

struct handle_record {
  std::string file_path;                 // up to 255 characters
  std::int32_t file_state = FILE_CLOSED;
  std::int32_t nc_id = kNoNcId;          // kNoNcId: no netCDF file open in the slot
  bool is_free = true;
  std::string times_var_name = std::string(kTimesVarName);  // "Times"
  std::int32_t last_time_index = 0;      // record of the stamp last written
  std::int32_t time_cursor = 0;          // current time slot while reading
  std::int32_t time_count = 0;           // stamps found at a read or update open
  time_stamp_table time_stamps;
  std::int32_t times_var_id = 0;
  std::vector<std::int32_t> dim_lengths;          // kMaxDims; 0 = slot not in use
  std::vector<std::int32_t> dim_ids;              // kMaxDims
  std::vector<std::string> dim_names;             // kMaxDims, 31 characters
  std::int32_t unlimited_dim_id = 0;
  std::string unlimited_dim_name = std::string(kTimeDimName);  // "Time"
  std::vector<std::int32_t> meta_var_ids;         // kMaxMetaVars
  std::vector<std::int32_t> meta_var_lengths;     // kMaxMetaVars
  std::vector<std::string> meta_var_names;        // kMaxMetaVars, 80 characters; "NULL" = free
  // kMaxMetaVars: the item (element and variable) each metadata slot was
  // defined for, empty for none; tells two items with one formed name apart.
  std::vector<std::string> meta_var_items;
  std::vector<std::int32_t> var_ids;              // kMaxVars
  // Per data variable its three spatial lengths in file order (dry run).
  std::vector<std::array<std::int32_t, kMaxSpatialDims>> var_dim_lengths;  // kMaxVars
  std::vector<std::string> var_names;             // kMaxVars, 31 characters
  std::int32_t var_cursor = 0;           // data variables returned in the current frame
  std::int32_t var_count = 0;
  bool first_operation = true;           // no field read or written since open/commit
  bool real_output_size_4 = false;       // 8-byte fields written as 4-byte reals
};

extern std::array<handle_record, kMaxHandles> handle_table;
extern bool io_not_initialized;
extern std::string message_buffer;  // kMessageBufferLength characters

}  // namespace tevanor
