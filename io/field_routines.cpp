// fieldio and the typed field I/O routines.
#include "field_routines.hpp"

#include <netcdf.h>

#include <memory>
#include <new>

#include "ext_ncd_support_routines.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Each member passes its own site number to the warnings, so a message points at the routine and
// the step that failed.
constexpr std::int32_t kSiteBadTimeIndex = 638;
constexpr std::int32_t kSiteFieldTypeNotFound = 665;
constexpr std::int32_t kSiteRealIo = 58;
constexpr std::int32_t kSiteDoubleIo = 86;
constexpr std::int32_t kSiteIntIo = 114;
constexpr std::int32_t kSiteLogicalBuffer = 140;
constexpr std::int32_t kSiteLogicalIo = 163;

// The library's start and count vectors (slowest first, from 0) of the
// layer's vectors for a variable of `ndims` dimensions; the number of
// values they cover in `values`. Answers a library status.
int library_vectors(int nc_id, int var_id, const std::int32_t* VStart,
                    const std::int32_t* VCount, std::size_t* start, std::size_t* count,
                    std::size_t& values) {
  // Turns the layer's fastest-first, 1-based vectors into the library's slowest-first, 0-based
  // ones. For ndims 3, VStart {2,1,5} and VCount {10,20,1}, start becomes {4,0,1}, count {1,20,10}
  // and values 200. A zero count makes values 0. Entries past ndims are neither read nor written.
  int ndims = 0;
  const int status = nc_inq_varndims(nc_id, var_id, &ndims);
  if (status != NC_NOERR) return status;
  // Refused before the loop so that the fixed arrays of kMaxFieldDims entries are never indexed
  // past their end.
  if (ndims > kMaxFieldDims) return NC_EMAXDIMS;
  values = 1;
  for (int p = 0; p < ndims; ++p) {
    // A start below 1 would go negative after the shift to 0-based and wrap when cast to size_t,
    // so it is refused as an invalid coordinate.
    if (VStart[p] < 1) return NC_EINVALCOORDS;
    if (VCount[p] < 0) return NC_EEDGE;
    start[ndims - 1 - p] = static_cast<std::size_t>(VStart[p] - 1);
    count[ndims - 1 - p] = static_cast<std::size_t>(VCount[p]);
    values *= static_cast<std::size_t>(VCount[p]);
  }
  return NC_NOERR;
}

// Puts or gets one slab with the library call pair of the value type.
template <typename Value, typename Put, typename Get>
void typed_io(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
              const std::int32_t* VStart, const std::int32_t* VCount, Value* Data, Put put,
              Get get, std::int32_t site, std::int32_t& Status) {
  std::size_t start[kMaxFieldDims] = {};
  std::size_t count[kMaxFieldDims] = {};
  std::size_t values = 0;
  // A failed conversion skips the library call but still goes through netcdf_err. Status and the
  // warning then come out the same way as for a failed put or get.
  int library_status = library_vectors(NcId, VarId, VStart, VCount, start, count, values);
  if (library_status == NC_NOERR) {
    library_status = is_write_direction(IO) ? put(NcId, VarId, start, count, Data)
                                 : get(NcId, VarId, start, count, Data);
  }
  netcdf_err(library_status, Status);
  if (Status != STATUS_OK) warn(kNetcdfError, kFieldRoutinesSource, site);
}

}  // namespace

void ext_ncd_realfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                         const std::int32_t* VStart, const std::int32_t* VCount, float* Data,
                         std::int32_t& Status) {
  typed_io(IO, NcId, VarId, VStart, VCount, Data, nc_put_vara_float, nc_get_vara_float,
           kSiteRealIo, Status);
}

void ext_ncd_doublefieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                           const std::int32_t* VStart, const std::int32_t* VCount,
                           double* Data, std::int32_t& Status) {
  typed_io(IO, NcId, VarId, VStart, VCount, Data, nc_put_vara_double, nc_get_vara_double,
           kSiteDoubleIo, Status);
}

void ext_ncd_intfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                        const std::int32_t* VStart, const std::int32_t* VCount,
                        std::int32_t* Data, std::int32_t& Status) {
  typed_io(IO, NcId, VarId, VStart, VCount, Data, nc_put_vara_int, nc_get_vara_int, kSiteIntIo,
           Status);
}

void ext_ncd_logicalfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                            const std::int32_t* VStart, const std::int32_t* VCount,
                            std::int32_t* Data, std::int32_t& Status) {
  // The buffer holds exactly the values of the slab.
  std::size_t start[kMaxFieldDims] = {};
  std::size_t count[kMaxFieldDims] = {};
  std::size_t values = 0;
  // The vectors are worked out here only to size the buffer. If they fail, values becomes 0 and
  // typed_io, which repeats the same checks, sets Status and warns.
  if (library_vectors(NcId, VarId, VStart, VCount, start, count, values) != NC_NOERR) {
    values = 0;  // typed_io reports the failure
  }
  // At least one element is allocated, so a zero-value slab still gets a usable buffer. The
  // nothrow form turns an allocation failure into a status instead of an exception.
  std::unique_ptr<int[]> buffer(new (std::nothrow) int[values > 0 ? values : 1]);
  if (!buffer) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", kFieldRoutinesSource, kSiteLogicalBuffer);
    return;
  }
  const bool put = is_write_direction(IO);
  if (put) {
    // Writing maps any non-zero value to 1: Data {0, -3, 7} goes out as {0, 1, 1}.
    for (std::size_t v = 0; v < values; ++v) buffer[v] = Data[v] != 0 ? 1 : 0;
  }
  typed_io(IO, NcId, VarId, VStart, VCount, buffer.get(), nc_put_vara_int, nc_get_vara_int,
           kSiteLogicalIo, Status);
  if (Status == STATUS_OK && !put) {
    // Values are copied back only after a successful read, so a failed read leaves Data untouched.
    // Only a stored 1 reads as true, so a stored 2 becomes 0.
    for (std::size_t v = 0; v < values; ++v) Data[v] = buffer[v] == 1 ? 1 : 0;
  }
}

void fieldio(std::string_view IO, std::int32_t DataHandle, std::string_view DateStr,
             const std::int32_t* Lengths, std::string_view MemoryOrder, std::int32_t FieldType,
             std::int32_t NcId, std::int32_t VarId, void* Buffer, std::int32_t& Status) {
  std::int32_t TimeIndex = 0;
  gettimeindex(IO, DataHandle, DateStr, TimeIndex, Status);
  if (Status != STATUS_OK) {
    warn("Warning in ", kSiteBadTimeIndex);
    send_warning(FreeFormat().text("  Bad time index for DateStr = ").text(DateStr));
    return;
  }
  std::int32_t NDim = 0;
  getdim(MemoryOrder, NDim, Status);
  if (Status != STATUS_OK) return;
  // Entries past NDim keep 1. The count after the spatial lengths stays 1, so each call moves
  // exactly one time record. For "xy" with Lengths {10,20} and TimeIndex 3, VStart is {1,1,3,1}
  // and VCount {10,20,1,1}.
  std::int32_t VStart[kMaxFieldDims] = {1, 1, 1, 1};
  std::int32_t VCount[kMaxFieldDims] = {1, 1, 1, 1};
  for (std::int32_t p = 0; p < NDim; ++p) VCount[p] = Lengths[p];
  VStart[NDim] = TimeIndex;
  // Buffer is cast to the element type of the chosen routine, so the caller must supply that type.
  // Logical fields use std::int32_t. An unknown type sets STATUS_TYPE_NOT_FOUND without touching
  // the file.
  switch (FieldType) {
    case TYPE_REAL:
      ext_ncd_realfieldio(IO, NcId, VarId, VStart, VCount, static_cast<float*>(Buffer), Status);
      return;
    case TYPE_DOUBLE:
      ext_ncd_doublefieldio(IO, NcId, VarId, VStart, VCount, static_cast<double*>(Buffer),
                            Status);
      return;
    case TYPE_INTEGER:
      ext_ncd_intfieldio(IO, NcId, VarId, VStart, VCount, static_cast<std::int32_t*>(Buffer),
                         Status);
      return;
    case TYPE_LOGICAL:
      ext_ncd_logicalfieldio(IO, NcId, VarId, VStart, VCount,
                             static_cast<std::int32_t*>(Buffer), Status);
      return;
    default:
      Status = STATUS_TYPE_NOT_FOUND;
      warn("Warning DATA TYPE NOT FOUND in ", kSiteFieldTypeNotFound);
      return;
  }
}

}  // namespace tevanor
