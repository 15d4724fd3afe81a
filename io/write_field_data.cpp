// The committed field write: the call is checked against the training, the
// caller's section is copied into a file-order buffer and written at its
// time stamp.
#include <netcdf.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "ext_ncd_support_routines.hpp"
#include "field_routines.hpp"
#include "text.hpp"
#include "write_field_slots.hpp"
#include "write_field_steps.hpp"

namespace tevanor {

namespace {

constexpr std::int32_t kSiteNotFound = 2499;
constexpr std::int32_t kSiteLengthNotTraining = 2509;
constexpr std::int32_t kSiteDimensionError = 2518;
constexpr std::int32_t kSiteAllocation = 2532;
constexpr std::int32_t kSiteFieldIo = 2548;

// The section must have the trained length (FILE_WRITING) and lie, not
// empty, inside the caller's array in every dimension: nothing outside the
// array is ever read.
bool section_fits(const WriteFieldCall& call, std::int32_t slot,
                  const std::int32_t* MemoryStart, const std::int32_t* MemoryEnd,
                  const std::int32_t* SectionStart, const std::int32_t* SectionEnd,
                  std::int32_t& Status) {
  const handle_record& record = *call.record;
  for (std::int32_t j = 0; j < call.ndim; ++j) {
    const std::int32_t trained = record.var_dim_lengths[slot - 1][j];
    if (record.file_state == FILE_WRITING && call.lengths[j] != trained) {
      Status = STATUS_LENGTH_NOT_TRAINING;
      send_warning(FreeFormat()
                       .text("Warning LENGTH != DRY RUN LENGTH for |")
                       .text(call.name31)
                       .text("| dim ")
                       .integer(j + 1)
                       .text(" in ")
                       .text(kQmxIoSource)
                       .text(", line")
                       .integer(kSiteLengthNotTraining));
      send_warning(FreeFormat()
                       .text("   LENGTH ")
                       .integer(call.lengths[j])
                       .text(" DRY RUN LENGTH ")
                       .integer(trained));
      return false;
    }
    if (SectionStart[j] < MemoryStart[j] || SectionEnd[j] > MemoryEnd[j] ||
        SectionEnd[j] < SectionStart[j]) {
      Status = STATUS_DIMENSIONS_INCONSISTENT;
      send_warning(FreeFormat()
                       .text("Warning DIMENSION ERROR for |")
                       .text(call.name31)
                       .text("| in ")
                       .text(kQmxIoSource)
                       .text(", line")
                       .integer(kSiteDimensionError));
      return false;
    }
  }
  return true;
}

// The variable must have the dimensions the memory order names, then
// "Time", or the slab would land on the wrong axes: the time record on a
// spatial one. A training fixes the count, a file opened for update was
// not trained here; both are asked of the file before anything is written.
bool stored_dimensions_match(const WriteFieldCall& call, int var_id, const std::string& DateStr,
                             std::int32_t& Status) {
  int stored = 0;
  netcdf_err(nc_inq_varndims(call.record->nc_id, var_id, &stored), Status);
  if (Status == STATUS_OK && stored == call.ndim + 1) return true;
  Status = STATUS_VARIABLE_NOT_3D;
  send_warning(FreeFormat()
                   .text("Fatal error BAD VARIABLE DIMENSION in ext_ncd_write_field ")
                   .text(trim_right(call.name31))
                   .text(trim_right(DateStr)));
  send_warning(FreeFormat()
                   .text("  StoredDim ")
                   .integer(stored)
                   .text(" .NE. NDim+1 ")
                   .integer(call.ndim + 1));
  return false;
}

// A buffer of `values` values of `words` 4-byte words each, aligned for
// 8-byte reals; nullptr when it cannot be had.
std::unique_ptr<std::uint64_t[]> take_file_buffer(const WriteFieldCall& call, std::int32_t words) {
  std::int64_t values = 1;
  for (std::int32_t j = 0; j < call.ndim; ++j) values *= call.lengths[j];
  const std::int64_t total_words = values * words;
  constexpr std::int64_t kMaxWords = std::numeric_limits<std::int64_t>::max() / 16;
  if (total_words > kMaxWords) return nullptr;
  const std::size_t longs = static_cast<std::size_t>((total_words + 1) / 2);
  return std::unique_ptr<std::uint64_t[]>(new (std::nothrow) std::uint64_t[longs > 0 ? longs : 1]);
}

}  // namespace

void write_trained_field(const WriteFieldCall& call, const std::string& DateStr,
                         const void* Field, const std::int32_t* MemoryStart,
                         const std::int32_t* MemoryEnd, const std::int32_t* SectionStart,
                         const std::int32_t* SectionEnd, std::int32_t& Status) {
  handle_record& record = *call.record;
  const std::int32_t slot = find_trained_variable(record, call.name31, record.var_count);
  if (slot == 0) {
    Status = STATUS_VARIABLE_NOT_FOUND;
    warn("Warning VARIABLE NOT FOUND in ", kSiteNotFound);
    return;
  }
  const int var_id = record.var_ids[slot - 1];
  if (!stored_dimensions_match(call, var_id, DateStr, Status)) return;
  if (!section_fits(call, slot, MemoryStart, MemoryEnd, SectionStart, SectionEnd, Status)) {
    return;
  }

  std::int32_t l1, l2, m1, m2, n1, n2;
  getindices(call.ndim, MemoryStart, MemoryEnd, l1, l2, m1, m2, n1, n2);
  const std::array<std::int32_t, kMaxSpatialDims> ones{1, 1, 1};
  std::int32_t x1, x2, y1, y2, z1, z2;
  getindices(call.ndim, ones.data(), call.lengths.data(), x1, x2, y1, y2, z1, z2);
  std::int32_t i1, i2, j1, j2, k1, k2;
  getindices(call.ndim, SectionStart, SectionEnd, i1, i2, j1, j2, k1, k2);

  const bool narrow = record.real_output_size_4 && call.field_type == TYPE_DOUBLE;
  const std::int32_t w = call.effective_type == TYPE_DOUBLE ? 2 : 1;
  std::unique_ptr<std::uint64_t[]> buffer = take_file_buffer(call, w);
  if (!buffer) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", kSiteAllocation);
    return;
  }
  // The transposition only reads Field in the "write" direction.
  void* field = const_cast<void*>(Field);
  if (narrow) {
    transposetor4(kWriteDirection, call.order, 1, field, l1, l2, m1, m2, n1, n2, buffer.get(),
                  x1, x2, y1, y2, z1, z2, i1, i2, j1, j2, k1, k2);
  } else {
    transpose(kWriteDirection, call.order, w, field, l1, l2, m1, m2, n1, n2, buffer.get(), x1,
              x2, y1, y2, z1, z2, i1, i2, j1, j2, k1, k2);
  }
  fieldio(kWriteDirection, call.data_handle, DateStr, call.lengths.data(), call.order,
          call.effective_type, record.nc_id, var_id, buffer.get(), Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", kSiteFieldIo);
    return;
  }
  record.first_operation = false;
  Status = STATUS_OK;
}

}  // namespace tevanor
