// The five value types of the metadata families (global attributes,
// variable attributes, time-dependent metadata) as type traits, and the
// netCDF calls of each stored type behind one overloaded name.
//
// A family is written once as a template over these traits; a member is the
// template instantiated with one of them. Value is the caller's element type,
// Stored the element type handed to the library (logicals travel as netCDF
// int 1 or 0 and read back true exactly when the stored value is 1).
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tevanor {

struct MetaReal {
  using Value = float;
  using Stored = float;
  static constexpr std::string_view word = "REAL";
  static constexpr nc_type stored_type = NC_FLOAT;
  static constexpr bool is_real = true;  // reads NC_FLOAT and NC_DOUBLE
  static constexpr bool is_logical = false;
  static constexpr bool is_text = false;
};

struct MetaDouble {
  using Value = double;
  using Stored = double;
  static constexpr std::string_view word = "DOUBLE";
  static constexpr nc_type stored_type = NC_DOUBLE;
  static constexpr bool is_real = true;
  static constexpr bool is_logical = false;
  static constexpr bool is_text = false;
};

struct MetaInteger {
  using Value = std::int32_t;
  using Stored = int;
  static constexpr std::string_view word = "INTEGER";
  static constexpr nc_type stored_type = NC_INT;
  static constexpr bool is_real = false;
  static constexpr bool is_logical = false;
  static constexpr bool is_text = false;
};

struct MetaLogical {
  using Value = bool;
  using Stored = int;
  static constexpr std::string_view word = "LOGICAL";
  static constexpr nc_type stored_type = NC_INT;
  static constexpr bool is_real = false;
  static constexpr bool is_logical = true;
  static constexpr bool is_text = false;
};

struct MetaChar {
  using Value = char;
  using Stored = char;
  static constexpr std::string_view word = "CHAR";
  static constexpr nc_type stored_type = NC_CHAR;
  static constexpr bool is_real = false;
  static constexpr bool is_logical = false;
  static constexpr bool is_text = true;
};

// The netCDF type a member accepts on reading.
template <typename T>
constexpr bool accepts_stored_type(nc_type type) {
  if constexpr (T::is_real) {
    return type == NC_FLOAT || type == NC_DOUBLE;
  } else {
    return type == T::stored_type;
  }
}

// The source name of a member's warnings: the family, a blank, the type word.
template <typename T>
std::string member_source(std::string_view family) {
  std::string source(family);
  source += ' ';
  source += T::word;
  return source;
}

inline bool logical_from_stored(int value) { return value == 1; }

// What a put member hands over: Count values, or one text.
template <typename T>
struct PutValues {
  const typename T::Value* values;
  std::int32_t count;
};

template <>
struct PutValues<MetaChar> {
  const std::string* text;
};

// ---- Typed library calls ------------------------------------------------------

inline int put_att_values(int nc_id, int var_id, const char* name, std::size_t n,
                          const float* values) {
  return nc_put_att_float(nc_id, var_id, name, NC_FLOAT, n, values);
}
inline int put_att_values(int nc_id, int var_id, const char* name, std::size_t n,
                          const double* values) {
  return nc_put_att_double(nc_id, var_id, name, NC_DOUBLE, n, values);
}
inline int put_att_values(int nc_id, int var_id, const char* name, std::size_t n,
                          const int* values) {
  return nc_put_att_int(nc_id, var_id, name, NC_INT, n, values);
}
inline int put_att_values(int nc_id, int var_id, const char* name, std::size_t n,
                          const char* values) {
  return nc_put_att_text(nc_id, var_id, name, n, values);
}

inline int get_att_values(int nc_id, int var_id, const char* name, float* values) {
  return nc_get_att_float(nc_id, var_id, name, values);
}
inline int get_att_values(int nc_id, int var_id, const char* name, double* values) {
  return nc_get_att_double(nc_id, var_id, name, values);
}
inline int get_att_values(int nc_id, int var_id, const char* name, int* values) {
  return nc_get_att_int(nc_id, var_id, name, values);
}
inline int get_att_values(int nc_id, int var_id, const char* name, char* values) {
  return nc_get_att_text(nc_id, var_id, name, values);
}

inline int put_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, const float* values) {
  return nc_put_vara_float(nc_id, var_id, start, count, values);
}
inline int put_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, const double* values) {
  return nc_put_vara_double(nc_id, var_id, start, count, values);
}
inline int put_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, const int* values) {
  return nc_put_vara_int(nc_id, var_id, start, count, values);
}
inline int put_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, const char* values) {
  return nc_put_vara_text(nc_id, var_id, start, count, values);
}

inline int get_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, float* values) {
  return nc_get_vara_float(nc_id, var_id, start, count, values);
}
inline int get_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, double* values) {
  return nc_get_vara_double(nc_id, var_id, start, count, values);
}
inline int get_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, int* values) {
  return nc_get_vara_int(nc_id, var_id, start, count, values);
}
inline int get_vara_values(int nc_id, int var_id, const std::size_t* start,
                           const std::size_t* count, char* values) {
  return nc_get_vara_text(nc_id, var_id, start, count, values);
}

}  // namespace tevanor
