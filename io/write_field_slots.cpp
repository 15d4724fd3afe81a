/*
 * Searches and fills a handle record's slot tables: data-variable slots by trimmed name and
 * dimension slots by length. Slots are numbered from 1 and held at index slot - 1, and a dimension
 * slot of length 0 counts as free.
 */
#include "write_field_slots.hpp"

#include <netcdf.h>

#include "ext_ncd_support_routines.hpp"
#include "text.hpp"

namespace tevanor {

std::int32_t find_trained_variable(const handle_record& record, const std::string& name31,
                                   std::int32_t limit) {
  // limit is capped at kMaxVars, so the tables are never read past their end.
  for (std::int32_t slot = 1; slot <= limit && slot <= kMaxVars; ++slot) {
    if (!equal_trimmed(record.var_names[slot - 1], name31)) continue;
    // The first name match decides: a slot holding kUnusableVarId answers 0, and later slots are
    // not searched.
    return record.var_ids[slot - 1] == kUnusableVarId ? 0 : slot;
  }
  return 0;
}

bool define_dimension(handle_record& record, std::int32_t slot, const std::string& name,
                      std::int32_t length, std::int32_t& Status) {
  const std::string defined(trim_right(name));
  int id = 0;
  // The library refuses a length below 1 (0 would be a second unlimited
  // dimension, a negative one converts to an invalid size).
  netcdf_err(nc_def_dim(record.nc_id, defined.c_str(), static_cast<std::size_t>(length), &id),
             Status);
  if (Status != STATUS_OK) return false;
  record.dim_names[slot - 1] = defined;
  record.dim_ids[slot - 1] = id;
  record.dim_lengths[slot - 1] = length;
  return true;
}

DimensionSearch dimension_by_length(handle_record& record, std::int32_t length,
                                    std::int32_t& slot, std::int32_t& Status) {
  // Slots are scanned in order, so with lengths 10, 20, 0 a search for 20 takes slot 2, and one
  // for 30 defines slot 3.
  for (std::int32_t k = 1; k <= kMaxDims; ++k) {
    const std::int32_t held = record.dim_lengths[k - 1];
    if (held == 0) {
      if (!define_dimension(record, k, record.dim_names[k - 1], length, Status)) {
        return DimensionSearch::kLibraryRefused;
      }
      slot = k;
      return DimensionSearch::kUsed;
    }
    if (held == length) {
      slot = k;
      return DimensionSearch::kUsed;
    }
  }
  return DimensionSearch::kNoSlot;
}

}  // namespace tevanor
