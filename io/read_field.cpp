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

// What the call asks for, once its memory order and time stamp are known
// to be sound.
struct ReadRequest {
  std::string order;       // the working memory order
  std::int32_t NDim = 0;   // of the memory order
  std::string name;        // VarName cut or blank-padded to 31 characters
};

// The caller's extent vectors, one entry per memory-order dimension.
struct CallerExtents {
  const std::int32_t* DomainStart;
  const std::int32_t* MemoryStart;
  const std::int32_t* MemoryEnd;
  const std::int32_t* SectionStart;
  const std::int32_t* SectionEnd;
};

// The variable as the file stores it.
struct StoredVariable {
  int var_id = 0;
  nc_type type = NC_NAT;
  int StoredDim = 0;
  int dimids[NC_MAX_VAR_DIMS];
};

// The section as the file is read: its lengths in file order and its
// number of dimensions, 1 for a stored scalar.
struct FileSection {
  std::array<std::int32_t, kMaxSpatialDims> lengths{1, 1, 1};
  std::int32_t NDim = 0;
  bool stored_scalar = false;
};

// The memory order, the time stamp and the name. False after the
// refusal's warning.
bool checked_request(const std::string& MemoryOrder, const std::string& DateStr,
                     const std::string& VarName, ReadRequest& request, std::int32_t& Status) {
  request.order = working_memory_order(MemoryOrder);
  getdim(request.order, request.NDim, Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat().text("Warning BAD MEMORY ORDER |").text(trim_right(request.order))
                     .text("| for |").text(trim_right(VarName)).text(kInReadField)
                     .text(kQmxIoSource).text(", line").integer(kSiteBadMemoryOrder));
    return false;
  }
  datecheck(DateStr, Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat().text("Warning DATE STRING ERROR |").text(trim_right(DateStr))
                     .text("| for |").text(trim_right(VarName)).text(kInReadField)
                     .text(kQmxIoSource).text(", line").integer(kSiteBadDate));
    return false;
  }
  request.name = padded(VarName, kNameLength);
  return true;
}

// The slot to read from: nullptr when the call ends here, after a refusal
// or, for a file in its dry run, with STATUS_OK and nothing read.
handle_record* readable_slot(std::int32_t DataHandle, std::int32_t& Status) {
  handle_record* record = nullptr;
  getdh(DataHandle, record, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ext_ncd_read_field ", kSiteLookup);
    return nullptr;
  }
  switch (record->file_state) {
    case FILE_CLOSED:
      record->first_operation = false;
      refuse(STATUS_FILE_NOT_OPENED, "Warning FILE NOT OPENED in ", kSiteNotOpened, Status);
      return nullptr;
    case FILE_DRY_RUN:
      Status = STATUS_OK;
      return nullptr;
    case FILE_WRITING:
      record->first_operation = false;
      refuse(STATUS_READ_WRITE_ONLY, "Warning READ WRITE ONLY FILE in ", kSiteWriteOnly, Status);
      return nullptr;
    case FILE_READING:
    case FILE_UPDATING:
      return record;
    default:
      record->first_operation = false;
      refuse(STATUS_BAD_FILE_STATE, "Fatal error BAD FILE STATUS in ", kSiteBadState, Status);
      return nullptr;
  }
}

// The requested section's lengths, put into file order.
FileSection requested_section(const ReadRequest& request, const CallerExtents& extents,
                              std::int32_t& Status) {
  FileSection section;
  section.NDim = request.NDim;
  for (std::int32_t p = 0; p < request.NDim; ++p)
    section.lengths[p] = extents.SectionEnd[p] - extents.SectionStart[p] + 1;
  extorder(request.order, section.lengths.data(), Status);
  return section;
}

// The variable's id, type and dimensions, and its types against the
// requested one. False after the refusal's warning.
bool inquire_variable(int nc_id, const std::string& name, std::int32_t FieldType,
                      StoredVariable& v, std::int32_t& Status) {
  netcdf_err(nc_inq_varid(nc_id, std::string(trim_right(name)).c_str(), &v.var_id), Status);
  if (Status != STATUS_OK) {
    send_warning(warning_with_tail(kNetcdfError, kQmxIoSource, kSiteVarId)
                     .text(" Varname ").text(name));
    return false;
  }
  if (!library_ok(nc_inq_var(nc_id, v.var_id, nullptr, &v.type, &v.StoredDim, v.dimids, nullptr),
                  kSiteVarInquiry, Status)) {
    return false;
  }
  std::int32_t stored_type = 0;
  if (!library_ok(read_field_type_attribute(nc_id, v.var_id, stored_type), kSiteFieldType,
                  Status)) {
    return false;
  }
  return types_agree(FieldType, stored_type, v.type, Status);
}

// A scalar stored as (ext_scalar, Time) and read with the order "0" is one
// value of a one-dimensional field. False after a library failure.
bool recognise_stored_scalar(int nc_id, const StoredVariable& v, FileSection& section,
                             std::int32_t& Status) {
  if (section.NDim != 0 || v.StoredDim != 2) return true;
  char dim_name[NC_MAX_NAME + 1];
  if (!library_ok(nc_inq_dimname(nc_id, v.dimids[v.StoredDim - 1], dim_name), kSiteScalarDimName,
                  Status)) {
    return false;
  }
  if (std::string_view(dim_name) == kScalarDimName) {
    section.stored_scalar = true;
    section.NDim = 1;
    section.lengths[0] = 1;
  }
  return true;
}

// The stored dimensions against the section: their number, then each
// stored length against the section's. A DomainStart below MemoryStart is
// warned about and the read goes on. False after a refusal's warnings.
bool shape_agrees(int nc_id, const StoredVariable& v, const FileSection& section,
                  const ReadRequest& request, const std::string& DateStr,
                  const CallerExtents& extents, std::int32_t& Status) {
  if (v.StoredDim != section.NDim + 1) {
    Status = STATUS_VARIABLE_NOT_3D;
    send_warning(FreeFormat().text("Fatal error BAD VARIABLE DIMENSION in ext_ncd_read_field ")
                     .text(trim_right(request.name)).text(trim_right(DateStr)));
    send_warning(FreeFormat().text("  StoredDim ").integer(v.StoredDim).text(" .NE. NDim+1 ")
                     .integer(section.NDim + 1));
    return false;
  }
  for (std::int32_t p = 1; p <= section.NDim; ++p) {
    std::size_t stored = 0;
    if (!library_ok(nc_inq_dimlen(nc_id, v.dimids[v.StoredDim - p], &stored), kSiteDimLength,
                    Status)) {
      return false;
    }
    const std::int32_t length = section.lengths[p - 1];
    if (length > 0 && static_cast<std::size_t>(length) > stored) {
      Status = STATUS_READ_PAST_EOF;
      send_warning(FreeFormat().text("Warning READ PAST EOF in ext_ncd_read_field of ")
                       .text(trim_right(request.name)).integer(length).text(">")
                       .integer(static_cast<std::int32_t>(stored)));
      return false;
    }
    if (length <= 0) {
      refuse(STATUS_ZERO_LENGTH_READ, "Warning ZERO LENGTH READ in ", kSiteZeroLength, Status);
      return false;
    }
    // The caller's vectors hold no entry for a stored scalar.
    if (!section.stored_scalar && extents.DomainStart[p - 1] < extents.MemoryStart[p - 1]) {
      Status = STATUS_DIMENSIONS_INCONSISTENT;
      send_warning(FreeFormat().text("Warning dim ").integer(p).text(" DomainStart (")
                       .integer(extents.DomainStart[p - 1]).text(") < MemoryStart (")
                       .integer(extents.MemoryStart[p - 1]).text(") in ").text(kQmxIoSource)
                       .text(", line").integer(kSiteDomainStart));
    }
  }
  return section_inside_memory(request.NDim, extents.MemoryStart, extents.MemoryEnd,
                               extents.SectionStart, extents.SectionEnd, Status);
}

// Reads the section into Field through a file-order buffer, or straight
// into Field when the buffer would be a plain copy of it; a scalar goes to
// the one value of Field.
void read_section(std::int32_t DataHandle, const std::string& DateStr, handle_record& record,
                  const ReadRequest& request, const StoredVariable& v,
                  const FileSection& section, const CallerExtents& extents, void* Field,
                  std::int32_t FieldType, std::int32_t& Status) {
  const Box memory =
      section.stored_scalar ? Box{} : box_of(section.NDim, extents.MemoryStart, extents.MemoryEnd);
  const Box placed = section.stored_scalar
                         ? Box{}
                         : box_of(section.NDim, extents.SectionStart, extents.SectionEnd);
  const std::int32_t w = FieldType == TYPE_DOUBLE ? 2 : 1;
  const std::string transfer_order =
      section.stored_scalar ? std::string(kScalarTransferOrder) : request.order;
  // When the section fills the caller's array and the order is a plain
  // copy of a type the library delivers unconverted, the file's values go
  // straight into Field.
  const bool direct = plain_copy_order(transfer_order) && placed == memory &&
                      stored_as_requested(FieldType, v.type);
  std::unique_ptr<std::uint32_t[]> file_buffer;
  if (!direct) {
    file_buffer.reset(new (std::nothrow)
                          std::uint32_t[static_cast<std::size_t>(placed.values() * w)]);
    if (!file_buffer) {
      refuse(STATUS_ALLOCATION_ERROR, "Fatal ALLOCATION ERROR in ", kSiteAllocation, Status);
      return;
    }
  }
  void* buffer = direct ? Field : static_cast<void*>(file_buffer.get());
  const std::array<std::int32_t, kMaxSpatialDims>& lengths = section.lengths;
  fieldio(kReadDirection, DataHandle, DateStr, lengths.data(), transfer_order, FieldType,
          record.nc_id, v.var_id, buffer, Status);
  if (Status != STATUS_OK) {
    warn_status(Status, " in ", kSiteFieldIo);
    return;
  }
  if (!direct) {
    transpose(kReadDirection, transfer_order, w, Field, memory.i1, memory.i2, memory.j1,
              memory.j2, memory.k1, memory.k2, buffer, 1, lengths[0], 1, lengths[1], 1,
              lengths[2], placed.i1, placed.i2, placed.j1, placed.j2, placed.k1, placed.k2);
  }
  record.first_operation = false;
  Status = STATUS_OK;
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
  const CallerExtents extents{DomainStart, MemoryStart, MemoryEnd, SectionStart, SectionEnd};
  ReadRequest request;
  if (!checked_request(MemoryOrder, DateStr, VarName, request, Status)) return;
  handle_record* record = readable_slot(DataHandle, Status);
  if (record == nullptr) return;
  FileSection section = requested_section(request, extents, Status);
  StoredVariable variable;
  if (!inquire_variable(record->nc_id, request.name, FieldType, variable, Status)) return;
  if (!recognise_stored_scalar(record->nc_id, variable, section, Status)) return;
  if (!shape_agrees(record->nc_id, variable, section, request, DateStr, extents, Status)) return;
  read_section(DataHandle, DateStr, *record, request, variable, section, extents, Field,
               FieldType, Status);
}

}  // namespace tevanor
