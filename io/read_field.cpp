// Reading one field of a data variable at one time stamp into a section of
// the caller's array, in the caller's memory order.
#include <netcdf.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

#include "ext_ncd_support_routines.hpp"
#include "field_routines.hpp"
#include "memory_order_groups.hpp"
#include "qmx_io.hpp"
#include "text.hpp"
#include "variable_attributes.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kInReadField = "| in ext_ncd_read_field ";

constexpr std::int32_t kSiteBadMemoryOrder = 2625;
constexpr std::int32_t kSiteBadDate = 2632;
constexpr std::int32_t kSiteLookup = 2639;
constexpr std::int32_t kSiteNotOpened = 2645;
constexpr std::int32_t kSiteWriteOnly = 2656;
constexpr std::int32_t kSiteVarId = 2667;
constexpr std::int32_t kSiteVarInquiry = 2674;
constexpr std::int32_t kSiteFieldType = 2681;
constexpr std::int32_t kSiteNotRealType = 2690;
constexpr std::int32_t kSiteOtherType = 2696;
constexpr std::int32_t kSiteRealMismatch = 2706;
constexpr std::int32_t kSiteDoubleMismatch = 2712;
constexpr std::int32_t kSiteIntegerMismatch = 2717;
constexpr std::int32_t kSiteLogicalMismatch = 2722;
constexpr std::int32_t kSiteTypeNotFound = 2726;
constexpr std::int32_t kSiteScalarDimName = 2738;
constexpr std::int32_t kSiteDimLength = 2759;
constexpr std::int32_t kSiteZeroLength = 2770;
constexpr std::int32_t kSiteDomainStart = 2776;
// A section that reaches outside the caller's array.
constexpr std::int32_t kSiteSectionOutside = 2783;
constexpr std::int32_t kSiteAllocation = 2793;
constexpr std::int32_t kSiteFieldIo = 2800;
constexpr std::int32_t kSiteBadState = 2816;

// A stored scalar, (ext_scalar, Time), is transferred as one value of a
// one-dimensional field at its time record.
constexpr std::string_view kScalarTransferOrder = "Z  ";

struct Box {
  std::int32_t i1 = 1, i2 = 1, j1 = 1, j2 = 1, k1 = 1, k2 = 1;
  std::int64_t values() const {
    return (std::int64_t{i2} - i1 + 1) * (std::int64_t{j2} - j1 + 1) *
           (std::int64_t{k2} - k1 + 1);
  }
  bool operator==(const Box&) const = default;
};

Box box_of(std::int32_t NDim, const std::int32_t* Start, const std::int32_t* End) {
  Box box;
  getindices(NDim, Start, End, box.i1, box.i2, box.j1, box.j2, box.k1, box.k2);
  return box;
}

// The requested type against the stored "FieldType" and netCDF type.
bool types_agree(std::int32_t FieldType, std::int32_t stored_type, nc_type type,
                 std::int32_t& Status) {
  constexpr std::string_view kMismatch = "Warning TYPE MISMATCH in ";
  const bool real_request = FieldType == TYPE_REAL || FieldType == TYPE_DOUBLE;
  if (real_request) {
    if (stored_type != TYPE_REAL && stored_type != TYPE_DOUBLE) {
      return refuse(STATUS_TYPE_MISMATCH, kMismatch, kSiteNotRealType, Status);
    }
  } else if (stored_type != FieldType) {
    return refuse(STATUS_TYPE_MISMATCH, kMismatch, kSiteOtherType, Status);
  }
  const bool real_stored = type == NC_FLOAT || type == NC_DOUBLE;
  switch (FieldType) {
    case TYPE_REAL:
      return real_stored || refuse(STATUS_TYPE_MISMATCH, "Warning REAL TYPE MISMATCH in ",
                                   kSiteRealMismatch, Status);
    case TYPE_DOUBLE:
      return real_stored || refuse(STATUS_TYPE_MISMATCH, "Warning DOUBLE TYPE MISMATCH in ",
                                   kSiteDoubleMismatch, Status);
    case TYPE_INTEGER:
      return type == NC_INT || refuse(STATUS_TYPE_MISMATCH, "Warning INTEGER TYPE MISMATCH in ",
                                      kSiteIntegerMismatch, Status);
    case TYPE_LOGICAL:
      return type == NC_INT || refuse(STATUS_TYPE_MISMATCH, "Warning LOGICAL TYPE MISMATCH in ",
                                      kSiteLogicalMismatch, Status);
    default:
      return refuse(STATUS_TYPE_NOT_FOUND, "Warning DATA TYPE NOT FOUND in ", kSiteTypeNotFound,
                    Status);
  }
}

// The stored netCDF type that the requested field type reads without any
// conversion (logicals are always converted).
bool stored_as_requested(std::int32_t FieldType, nc_type type) {
  return (FieldType == TYPE_REAL && type == NC_FLOAT) ||
         (FieldType == TYPE_DOUBLE && type == NC_DOUBLE) ||
         (FieldType == TYPE_INTEGER && type == NC_INT);
}

// No dimension mirrored and the buffer laid out as the caller's array.
bool plain_copy_order(const std::string& order) {
  if (!keeps_file_order(order)) return false;
  const std::array<bool, kMaxSpatialDims> mirrored = mirrored_dimensions(order);
  return std::none_of(mirrored.begin(), mirrored.end(), [](bool m) { return m; });
}

// The section must lie inside the caller's array in every dimension.
bool section_inside_memory(std::int32_t NDim, const std::int32_t* MemoryStart,
                           const std::int32_t* MemoryEnd, const std::int32_t* SectionStart,
                           const std::int32_t* SectionEnd, std::int32_t& Status) {
  for (std::int32_t p = 0; p < NDim; ++p) {
    if (SectionStart[p] >= MemoryStart[p] && SectionEnd[p] <= MemoryEnd[p]) continue;
    Status = STATUS_DIMENSIONS_INCONSISTENT;
    send_warning(FreeFormat().text("Warning dim ").integer(p + 1).text(" Section (")
                     .integer(SectionStart[p]).text(":").integer(SectionEnd[p])
                     .text(") outside Memory (").integer(MemoryStart[p]).text(":")
                     .integer(MemoryEnd[p]).text(") in ").text(kQmxIoSource).text(", line")
                     .integer(kSiteSectionOutside));
    return false;
  }
  return true;
}

}  // namespace

void ext_ncd_read_field(std::int32_t DataHandle, const std::string& DateStr,
                        const std::string& VarName, void* Field, std::int32_t FieldType,
                        std::int32_t /*Context*/, std::int32_t /*IoContext*/,
                        std::int32_t /*DomainContext*/, const std::string& MemoryOrder,
                        const std::string& /*FieldTag*/, const std::string* /*DimensionNames*/,
                        const std::int32_t* DomainStart, const std::int32_t* /*DomainEnd*/,
                        const std::int32_t* MemoryStart, const std::int32_t* MemoryEnd,
                        const std::int32_t* SectionStart, const std::int32_t* SectionEnd,
                        std::int32_t& Status) {
  // 1-4: memory order, time stamp, name, handle.
  const std::string order = working_memory_order(MemoryOrder);
  std::int32_t NDim = 0;
  getdim(order, NDim, Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat().text("Warning BAD MEMORY ORDER |").text(trim_right(order))
                     .text("| for |").text(trim_right(VarName)).text(kInReadField)
                     .text(kQmxIoSource).text(", line").integer(kSiteBadMemoryOrder));
    return;
  }
  datecheck(DateStr, Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat().text("Warning DATE STRING ERROR |").text(trim_right(DateStr))
                     .text("| for |").text(trim_right(VarName)).text(kInReadField)
                     .text(kQmxIoSource).text(", line").integer(kSiteBadDate));
    return;
  }
  const std::string name = padded(VarName, kNameLength);
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ext_ncd_read_field ", kSiteLookup);
    return;
  }

  // 5: file state.
  switch (record->file_state) {
    case FILE_CLOSED:
      record->first_operation = false;
      refuse(STATUS_FILE_NOT_OPENED, "Warning FILE NOT OPENED in ", kSiteNotOpened, Status);
      return;
    case FILE_DRY_RUN:
      Status = STATUS_OK;
      return;
    case FILE_WRITING:
      record->first_operation = false;
      refuse(STATUS_READ_WRITE_ONLY, "Warning READ WRITE ONLY FILE in ", kSiteWriteOnly, Status);
      return;
    case FILE_READING:
    case FILE_UPDATING:
      break;
    default:
      record->first_operation = false;
      refuse(STATUS_BAD_FILE_STATE, "Fatal error BAD FILE STATUS in ", kSiteBadState, Status);
      return;
  }

  // 6: section lengths in file order.
  std::array<std::int32_t, kMaxSpatialDims> lengths{1, 1, 1};
  for (std::int32_t p = 0; p < NDim; ++p) lengths[p] = SectionEnd[p] - SectionStart[p] + 1;
  extorder(order, lengths.data(), Status);

  // 7-10: the variable, its shape and its types.
  const int nc_id = record->nc_id;
  int var_id = 0;
  netcdf_err(nc_inq_varid(nc_id, std::string(trim_right(name)).c_str(), &var_id), Status);
  if (Status != STATUS_OK) {
    send_warning(warning_with_tail(kNetcdfError, kQmxIoSource, kSiteVarId)
                     .text(" Varname ").text(name));
    return;
  }
  nc_type type = NC_NAT;
  int StoredDim = 0;
  int dimids[NC_MAX_VAR_DIMS];
  if (!library_ok(nc_inq_var(nc_id, var_id, nullptr, &type, &StoredDim, dimids, nullptr),
                  kSiteVarInquiry, Status)) {
    return;
  }
  std::int32_t stored_type = 0;
  if (!library_ok(read_field_type_attribute(nc_id, var_id, stored_type), kSiteFieldType,
                  Status)) {
    return;
  }
  if (!types_agree(FieldType, stored_type, type, Status)) return;

  // 11: a stored scalar.
  const std::int32_t order_dims = NDim;
  bool stored_scalar = false;
  if (NDim == 0 && StoredDim == 2) {
    char dim_name[NC_MAX_NAME + 1];
    if (!library_ok(nc_inq_dimname(nc_id, dimids[StoredDim - 1], dim_name), kSiteScalarDimName,
                    Status)) {
      return;
    }
    if (std::string_view(dim_name) == kScalarDimName) {
      stored_scalar = true;
      NDim = 1;
      lengths[0] = 1;
    }
  }

  // 12: the number of stored dimensions.
  if (StoredDim != NDim + 1) {
    Status = STATUS_VARIABLE_NOT_3D;
    send_warning(FreeFormat().text("Fatal error BAD VARIABLE DIMENSION in ext_ncd_read_field ")
                     .text(trim_right(name)).text(trim_right(DateStr)));
    send_warning(FreeFormat().text("  StoredDim ").integer(StoredDim).text(" .NE. NDim+1 ")
                     .integer(NDim + 1));
    return;
  }

  // 13: the lengths against the stored ones.
  for (std::int32_t p = 1; p <= NDim; ++p) {
    std::size_t stored = 0;
    if (!library_ok(nc_inq_dimlen(nc_id, dimids[StoredDim - p], &stored), kSiteDimLength,
                    Status)) {
      return;
    }
    const std::int32_t length = lengths[p - 1];
    if (length > 0 && static_cast<std::size_t>(length) > stored) {
      Status = STATUS_READ_PAST_EOF;
      send_warning(FreeFormat().text("Warning READ PAST EOF in ext_ncd_read_field of ")
                       .text(trim_right(name)).integer(length).text(">")
                       .integer(static_cast<std::int32_t>(stored)));
      return;
    }
    if (length <= 0) {
      refuse(STATUS_ZERO_LENGTH_READ, "Warning ZERO LENGTH READ in ", kSiteZeroLength, Status);
      return;
    }
    // The caller's vectors hold no entry for a stored scalar.
    if (!stored_scalar && DomainStart[p - 1] < MemoryStart[p - 1]) {
      Status = STATUS_DIMENSIONS_INCONSISTENT;
      send_warning(FreeFormat().text("Warning dim ").integer(p).text(" DomainStart (")
                       .integer(DomainStart[p - 1]).text(") < MemoryStart (")
                       .integer(MemoryStart[p - 1]).text(") in ").text(kQmxIoSource)
                       .text(", line").integer(kSiteDomainStart));
    }
  }
  if (!section_inside_memory(order_dims, MemoryStart, MemoryEnd, SectionStart, SectionEnd,
                             Status)) {
    return;
  }

  // 14: index boxes and the buffer. A scalar goes to the one value of Field.
  const Box memory = stored_scalar ? Box{} : box_of(NDim, MemoryStart, MemoryEnd);
  const Box section = stored_scalar ? Box{} : box_of(NDim, SectionStart, SectionEnd);
  const std::int32_t w = FieldType == TYPE_DOUBLE ? 2 : 1;
  const std::string transfer_order = stored_scalar ? std::string(kScalarTransferOrder) : order;
  // When the section fills the caller's array and the order is a plain
  // copy of a type the library delivers unconverted, the file's values go
  // straight into Field.
  const bool direct = plain_copy_order(transfer_order) && section == memory &&
                      stored_as_requested(FieldType, type);
  std::unique_ptr<std::uint32_t[]> file_buffer;
  if (!direct) {
    file_buffer.reset(new (std::nothrow)
                          std::uint32_t[static_cast<std::size_t>(section.values() * w)]);
    if (!file_buffer) {
      refuse(STATUS_ALLOCATION_ERROR, "Fatal ALLOCATION ERROR in ", kSiteAllocation, Status);
      return;
    }
  }
  void* buffer = direct ? Field : static_cast<void*>(file_buffer.get());

  // 15-17: read, spread into Field, release.
  fieldio(kReadDirection, DataHandle, DateStr, lengths.data(), transfer_order, FieldType, nc_id,
          var_id, buffer, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", kSiteFieldIo);
    return;
  }
  if (!direct) {
    transpose(kReadDirection, transfer_order, w, Field, memory.i1, memory.i2, memory.j1,
              memory.j2, memory.k1, memory.k2, buffer, 1, lengths[0], 1, lengths[1], 1,
              lengths[2], section.i1, section.i2, section.j1, section.j2, section.k1,
              section.k2);
  }
  record->first_operation = false;
  Status = STATUS_OK;
}

}  // namespace tevanor
