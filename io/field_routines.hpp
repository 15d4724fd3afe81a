// Typed field I/O between a contiguous file-order buffer and a netCDF
// variable, and fieldio, which finds the time record and picks the typed
// routine by field type. Both directions: IO "write" puts the slab, any
// other IO gets it.
//
// Start and count vectors have kMaxFieldDims entries in the layer's order
// (spatial dimensions fastest first, then the time record), counting from
// 1; the entries beyond the variable's dimensions are not used.
//
// Values: TYPE_REAL float, TYPE_DOUBLE double, TYPE_INTEGER std::int32_t,
// TYPE_LOGICAL std::int32_t holding 1 for true and 0 for false (any
// non-zero value is written as true; a stored value reads as true exactly
// when it is 1).
#pragma once

#include <cstdint>
#include <string_view>

namespace tevanor {

// Lengths: the section lengths in file order (NDim of MemoryOrder entries).
// Warnings of fieldio carry the tail of "qmx_io"; the typed routines report
// under "field_routines".
void fieldio(std::string_view IO, std::int32_t DataHandle, std::string_view DateStr,
             const std::int32_t* Lengths, std::string_view MemoryOrder, std::int32_t FieldType,
             std::int32_t NcId, std::int32_t VarId, void* Buffer, std::int32_t& Status);

void ext_ncd_realfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                         const std::int32_t* VStart, const std::int32_t* VCount, float* Data,
                         std::int32_t& Status);
void ext_ncd_doublefieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                           const std::int32_t* VStart, const std::int32_t* VCount,
                           double* Data, std::int32_t& Status);
void ext_ncd_intfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                        const std::int32_t* VStart, const std::int32_t* VCount,
                        std::int32_t* Data, std::int32_t& Status);
void ext_ncd_logicalfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                            const std::int32_t* VStart, const std::int32_t* VCount,
                            std::int32_t* Data, std::int32_t& Status);

}  // namespace tevanor
