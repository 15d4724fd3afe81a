// Names of time-dependent metadata items: the stored variable name formed by
// getname, and the item each metadata slot of a written file was defined
// for, so that two items whose formed names coincide are told apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tevanor {

// The variable name under which the whole file's items are kept.
inline constexpr std::string_view kDomainMetaVarName = "E_X_T_D_O_M_A_I_N_M_E_T_A_DATA_";

// The formed name of Element of VarName (31 characters) without trailing
// blanks, whole (not cut to the slot table's 80 characters).
std::string whole_metadata_name(const std::string& Element, const std::string& VarName31);

// The identity of one item: Element without trailing blanks and the
// variable name without trailing blanks.
std::string metadata_item(const std::string& Element, const std::string& VarName31);

// Forgets every item recorded for the slot of DataHandle (at a write open).
void reset_metadata_items(std::int32_t DataHandle);
// Records `item` as the one metadata slot `slot` (1-based) was defined for.
void record_metadata_item(std::int32_t DataHandle, std::int32_t slot, const std::string& item);
// True when metadata slot `slot` was defined for `item`.
bool is_metadata_item(std::int32_t DataHandle, std::int32_t slot, const std::string& item);

}  // namespace tevanor
