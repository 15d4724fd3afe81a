// Names of time-dependent metadata items: the stored variable name formed by
// getname, and the identity of an item, kept per metadata slot of a written
// file (handle_record::meta_var_items) so that two items whose formed names
// coincide are told apart.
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

// The identity of one item: Element and the variable name, each without
// trailing blanks and spelled as the formed name spells it (lower case, "-"
// and ":" as "_"), so every spelling of one item is the same item, and two
// items whose texts meet in one formed name are told apart.
std::string metadata_item(const std::string& Element, const std::string& VarName31);

}  // namespace tevanor
