// Status codes, file states and field type codes of the model-file access
// layer. Every ext_ncd_ operation returns one of the status codes in its last
// argument; ext_ncd_warning_str and ext_ncd_error_str give their texts.
#pragma once

#include <cstdint>

namespace tevanor {

// Status codes answered by ext_ncd_warning_str.
inline constexpr std::int32_t STATUS_OK = 0;
inline constexpr std::int32_t STATUS_FILE_NOT_FOUND = -1;
inline constexpr std::int32_t STATUS_METADATA_NOT_FOUND = -2;
inline constexpr std::int32_t STATUS_TIME_NOT_FOUND = -3;
inline constexpr std::int32_t STATUS_NO_MORE_TIMES = -4;
inline constexpr std::int32_t STATUS_VARIABLE_NOT_FOUND = -5;
inline constexpr std::int32_t STATUS_NO_MORE_VARIABLES = -6;
inline constexpr std::int32_t STATUS_TOO_MANY_FILES = -7;
inline constexpr std::int32_t STATUS_TYPE_MISMATCH = -8;
inline constexpr std::int32_t STATUS_WRITE_READ_ONLY = -9;
inline constexpr std::int32_t STATUS_READ_WRITE_ONLY = -10;
inline constexpr std::int32_t STATUS_FILE_NOT_OPENED = -11;
inline constexpr std::int32_t STATUS_TWO_TRAININGS = -12;
inline constexpr std::int32_t STATUS_READ_PAST_EOF = -13;
inline constexpr std::int32_t STATUS_BAD_HANDLE = -14;
inline constexpr std::int32_t STATUS_LENGTH_NOT_TRAINING = -15;
inline constexpr std::int32_t STATUS_TOO_MANY_DIMENSIONS = -16;
inline constexpr std::int32_t STATUS_MORE_THAN_EXISTS = -17;
inline constexpr std::int32_t STATUS_DIMENSIONS_INCONSISTENT = -18;
inline constexpr std::int32_t STATUS_BAD_MEMORY_ORDER = -19;
inline constexpr std::int32_t STATUS_DIMENSION_TWO_LENGTHS = -20;
inline constexpr std::int32_t STATUS_STRING_TOO_LONG = -21;
inline constexpr std::int32_t STATUS_NOT_SUPPORTABLE = -22;
inline constexpr std::int32_t STATUS_NOOP = -23;
inline constexpr std::int32_t STATUS_BAD_DATA_TYPE = -1007;
inline constexpr std::int32_t STATUS_FILE_NOT_COMMITTED = -1008;
inline constexpr std::int32_t STATUS_FILE_OPEN_FOR_READ = -1009;
inline constexpr std::int32_t STATUS_NOT_INITIALIZED = -1010;
inline constexpr std::int32_t STATUS_METADATA_AFTER_COMMIT = -1011;
inline constexpr std::int32_t STATUS_TOO_MANY_VARIABLES = -1012;
inline constexpr std::int32_t STATUS_CLOSE_IN_DRY_RUN = -1013;
inline constexpr std::int32_t STATUS_DATE_LENGTH = -1014;
inline constexpr std::int32_t STATUS_ZERO_LENGTH_READ = -1015;
inline constexpr std::int32_t STATUS_TYPE_NOT_FOUND = -1016;
inline constexpr std::int32_t STATUS_BAD_DATE = -1017;
inline constexpr std::int32_t STATUS_READ_IN_DRY_RUN = -1018;
inline constexpr std::int32_t STATUS_GET_ZERO_WORDS = -1019;
inline constexpr std::int32_t STATUS_PUT_ZERO_WORDS = -1020;
inline constexpr std::int32_t STATUS_NETCDF_ERROR = -1021;
inline constexpr std::int32_t STATUS_LENGTH_AT_MOST_ONE = -1022;
inline constexpr std::int32_t STATUS_MORE_DATA_AVAILABLE = -1023;
inline constexpr std::int32_t STATUS_DATE_BEFORE_PREVIOUS = -1024;

// Status codes answered by ext_ncd_error_str.
inline constexpr std::int32_t STATUS_ALLOCATION_ERROR = -100;
inline constexpr std::int32_t STATUS_DEALLOCATION_ERROR = -101;
inline constexpr std::int32_t STATUS_BAD_FILE_STATE = -102;
inline constexpr std::int32_t STATUS_VARIABLE_NOT_3D = -1004;
inline constexpr std::int32_t STATUS_METADATA_NOT_1D = -1005;
inline constexpr std::int32_t STATUS_TIME_DIMENSION_TOO_SMALL = -1006;

// File states (handle_record::file_state).
inline constexpr std::int32_t FILE_CLOSED = 100;    // slot not opened
inline constexpr std::int32_t FILE_DRY_RUN = 101;   // opened, not committed (or after redef)
inline constexpr std::int32_t FILE_WRITING = 102;   // committed for writing (or after enddef)
inline constexpr std::int32_t FILE_READING = 103;   // opened for reading and committed
inline constexpr std::int32_t FILE_UPDATING = 110;  // opened for update

// Field type codes (argument FieldType and the attribute "FieldType").
inline constexpr std::int32_t TYPE_REAL = 104;      // float, netCDF float
inline constexpr std::int32_t TYPE_DOUBLE = 105;    // double, netCDF double
inline constexpr std::int32_t TYPE_INTEGER = 106;   // std::int32_t, netCDF int
inline constexpr std::int32_t TYPE_LOGICAL = 107;   // std::int32_t 1/0, netCDF int 1/0

}  // namespace tevanor
