// The netCDF type a data variable's values are stored as, for messages
// about a variable whose type a reader cannot take.
#pragma once

#include <cstdint>
#include <string>

namespace tevanor {

// The type name of variable `var_name` (trailing blanks ignored) of the
// file open under `DataHandle`, as CDL writes it ("float", "double",
// "int", "short", ...); empty when the handle names no open file or the
// file no such variable. Sends no warning.
std::string stored_value_type(std::int32_t DataHandle, const std::string& var_name);

}  // namespace tevanor
