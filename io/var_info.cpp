// The description of one data variable: number of dimensions, memory
// order, stored lengths and field type.
#include <netcdf.h>

#include "cursor_states.hpp"
#include "ext_ncd_support_routines.hpp"
#include "qmx_io.hpp"
#include "text.hpp"
#include "variable_attributes.hpp"

namespace tevanor {

namespace {

// Rules handed to cursor_slot for this call; each of the three braced entries pairs a refusal
// status with its warning reason and site.
constexpr CursorRules kVarInfoRules{3102,
                                    {STATUS_FILE_NOT_OPENED, kNotOpenedReason, 3108},
                                    {STATUS_READ_IN_DRY_RUN, kDryRunReadReason, 3113},
                                    {STATUS_READ_WRITE_ONLY, kReadWriteOnlyReason, 3118},
                                    true,
                                    3219};

// Sites of this call's warnings; each is printed after ", line" in the message that library_ok or
// the memory-order warning sends.
constexpr std::int32_t kSiteVarId = 3125;
constexpr std::int32_t kSiteVarType = 3132;
constexpr std::int32_t kSiteFieldType = 3139;
constexpr std::int32_t kSiteMemoryOrder = 3190;
constexpr std::int32_t kSiteBadMemoryOrder = 3196;
constexpr std::int32_t kSiteDimIds = 3203;
constexpr std::int32_t kSiteDimLength = 3212;

// The netCDF type must agree with the stored field type.
bool type_agrees(nc_type type, std::int32_t FieldType, std::int32_t& Status) {
  constexpr std::string_view kBadType = "Warning BAD DATA TYPE in ";
  // BYTE, CHAR and SHORT are refused whatever FieldType is; INT, FLOAT and DOUBLE pass only with
  // their matching field type, and refuse runs only when the left test of || fails, so an accepted
  // type leaves Status untouched.
  switch (type) {
    case NC_BYTE:
      return refuse(STATUS_BAD_DATA_TYPE, "Warning BYTE IS BAD DATA TYPE in ", 3146, Status);
    case NC_CHAR:
      return refuse(STATUS_BAD_DATA_TYPE, "Warning CHAR IS BAD DATA TYPE in ", 3151, Status);
    case NC_SHORT:
      return refuse(STATUS_BAD_DATA_TYPE, "Warning SHORT IS BAD DATA TYPE in ", 3156,
                         Status);
    case NC_INT:
      return FieldType == TYPE_INTEGER || FieldType == TYPE_LOGICAL ||
             refuse(STATUS_BAD_DATA_TYPE, kBadType, 3162, Status);
    case NC_FLOAT:
      return FieldType == TYPE_REAL || refuse(STATUS_BAD_DATA_TYPE, kBadType, 3169, Status);
    case NC_DOUBLE:
      return FieldType == TYPE_DOUBLE ||
             refuse(STATUS_BAD_DATA_TYPE, kBadType, 3176, Status);
    // Any other netCDF type gets STATUS_TYPE_NOT_FOUND rather than STATUS_BAD_DATA_TYPE.
    default:
      return refuse(STATUS_TYPE_NOT_FOUND, "Warning DATA TYPE NOT FOUND in ", 3182, Status);
  }
}

}  // namespace

// Checks the handle, finds the variable by its trimmed name, checks its netCDF type against its
// FieldType attribute, reads its memory order and gives one domain per dimension; each failure
// warns and returns with Status set, keeping the outputs filled so far.
void ext_ncd_get_var_info(std::int32_t DataHandle, const std::string& VarName, std::int32_t& NDim,
                          std::string& MemoryOrder, std::string& /*FieldTag*/,
                          std::int32_t* DomainStart, std::int32_t* DomainEnd,
                          std::int32_t& FieldType, std::int32_t& Status) {
  // A null record means cursor_slot refused the handle; nothing more is read.
  handle_record* record = cursor_slot(kVarInfoRules, DataHandle, Status);
  if (record == nullptr) return;
  const int nc_id = record->nc_id;
  // Trailing blanks are dropped because variables are defined under their trimmed names.
  const std::string name(trim_right(VarName));
  int var_id = 0;
  if (!library_ok(nc_inq_varid(nc_id, name.c_str(), &var_id), kSiteVarId, Status)) return;
  nc_type type = NC_NAT;
  if (!library_ok(nc_inq_vartype(nc_id, var_id, &type), kSiteVarType, Status)) return;
  if (!library_ok(read_field_type_attribute(nc_id, var_id, FieldType), kSiteFieldType, Status)) {
    return;
  }
  if (!type_agrees(type, FieldType, Status)) return;
  // MemoryOrder keeps its size: a 3-character string receives at most the attribute's first 3
  // characters, and an empty one receives none.
  if (!library_ok(read_memory_order_attribute(nc_id, var_id, MemoryOrder), kSiteMemoryOrder,
                  Status)) {
    return;
  }
  getdim(MemoryOrder, NDim, Status);
  if (Status != STATUS_OK) {
    send_warning(FreeFormat().text("Warning BAD MEMORY ORDER ").text(trim_right(MemoryOrder))
                     .text(" in ").text(kQmxIoSource).text(", line").integer(kSiteBadMemoryOrder));
    return;
  }
  int ndims = 0;
  int dimids[NC_MAX_VAR_DIMS];
  if (!library_ok(nc_inq_var(nc_id, var_id, nullptr, nullptr, &ndims, dimids, nullptr),
                  kSiteDimIds, Status)) {
    return;
  }
  // The library lists dimensions slowest first; for a variable trained here with ndims 4 that is
  // Time, then the spatial ones with the fastest last, so i = 1, 2, 3 reads dimids[3], dimids[2],
  // dimids[1] and Time is skipped.
  for (std::int32_t i = 1; i <= NDim; ++i) {
    // Dimension i in the layer's order; a variable with fewer dimensions
    // than its memory order names has no such dimension.
    std::size_t length = 0;
    const int library_status =
        i <= ndims ? nc_inq_dimlen(nc_id, dimids[ndims - i], &length) : NC_EBADDIM;
    if (!library_ok(library_status, kSiteDimLength, Status)) return;
    // Every domain starts at 1 and ends at the stored length; a dimension of length 50 gives
    // 1..50.
    DomainStart[i - 1] = 1;
    DomainEnd[i - 1] = static_cast<std::int32_t>(length);
  }
  Status = STATUS_OK;
}

}  // namespace tevanor
