// getname, the stored name of an item, and its identity.
#include "metadata_names.hpp"
#include "model_file_layout.hpp"
#include "qmx_io_write.hpp"
#include "qmx_status.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// "MD___", the element without trailing blanks, the 31-character variable
// name.
std::string raw_name(const std::string& Element, const std::string& VarName) {
  // The variable name is padded to kNameLength, so the name always ends in that fixed width
  // however short VarName is.
  std::string name(kMetaNamePrefix);
  name += trim_right(Element);
  name += padded(VarName, kNameLength);
  return name;
}

// This runs on the whole formed name, so the prefix, the element and the variable name are all
// lowered.
void lower_for_netcdf(std::string& name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (c == '-' || c == ':') {
      c = '_';
    }
  }
}

}  // namespace

void getname(const std::string& Element, const std::string& VarName, std::string& Name,
             std::int32_t& Status) {
  // Name keeps its own length through assign_padded. The routine has no failing path.
  assign_padded(Name, raw_name(Element, VarName));
  lower_for_netcdf(Name);
  Status = STATUS_OK;
}

std::string whole_metadata_name(const std::string& Element, const std::string& VarName31) {
  std::string name = raw_name(Element, VarName31);
  lower_for_netcdf(name);
  // The trailing blanks added by padding the variable name are removed.
  return std::string(trim_right(name));
}

std::string metadata_item(const std::string& Element, const std::string& VarName31) {
  std::string item(trim_right(Element));
  // The newline keeps the two parts apart, so "ab" with "c" and "a" with "bc" stay different
  // items.
  item += '\n';
  item += trim_right(VarName31);
  lower_for_netcdf(item);
  return item;
}

}  // namespace tevanor
