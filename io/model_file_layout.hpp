// Conventions of a model file (netCDF classic format) shared by the reading
// and the writing side of the access layer: the names of the time axis, the
// time-stamp variable and the two attributes every data variable carries,
// the prefix of time-dependent metadata variables, and the limits of the
// table of open files.
//
// The layer lists dimensions fastest first and counts from 1; the netCDF
// library lists them slowest first and counts from 0. Every dimension list,
// start and count vector is reversed (and every start reduced by one) where
// it is handed to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tevanor {

inline constexpr std::string_view kTimeDimName = "Time";              // unlimited
inline constexpr std::string_view kDateStrLenDimName = "DateStrLen";  // length 19
inline constexpr std::string_view kTimesVarName = "Times";            // NC_CHAR (DateStrLen, Time)
inline constexpr std::string_view kFieldTypeAttName = "FieldType";    // NC_INT, one value
inline constexpr std::string_view kMemoryOrderAttName = "MemoryOrder";  // NC_CHAR, 3 characters
inline constexpr std::string_view kMetaVarPrefix = "md___";           // stored metadata names
inline constexpr std::string_view kMetaNamePrefix = "MD___";          // as formed before lowering
inline constexpr std::string_view kScalarDimName = "ext_scalar";      // recognised on reading only
inline constexpr std::string_view kWriteZeroStamp = "0000-00-00-00:00:00";
inline constexpr std::string_view kNullName = "NULL";                 // a free name slot

// Lengths of the fixed texts.
inline constexpr std::size_t kDateStrLength = 19;
inline constexpr std::size_t kNameLength = 31;       // variable and dimension names
inline constexpr std::size_t kMetaNameLength = 80;   // metadata variable names
inline constexpr std::size_t kFileNameLength = 255;  // file_path
inline constexpr std::size_t kMessageBufferLength = 256;

// Limits of the data model.
inline constexpr std::int32_t kMaxHandles = 99;
inline constexpr std::int32_t kMaxTimes = 900000;
inline constexpr std::int32_t kMaxDims = 2000;
inline constexpr std::int32_t kMaxVars = 2000;
inline constexpr std::int32_t kMaxMetaVars = 2000;
inline constexpr int kMaxSpatialDims = 3;
// Start and count vectors: the spatial dimensions, then the time record.
inline constexpr int kMaxFieldDims = kMaxSpatialDims + 1;

// nc_id of a slot that holds no open netCDF file.
inline constexpr std::int32_t kNoNcId = -1;

}  // namespace tevanor
