// getname and the record of which item each metadata slot holds.
#include <array>
#include <vector>

#include "metadata_names.hpp"
#include "model_file_layout.hpp"
#include "qmx_io_write.hpp"
#include "qmx_status.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Per handle, the item of each metadata slot (empty: none recorded). Kept
// beside the handle table and filled as items are defined.
std::array<std::vector<std::string>, kMaxHandles> g_metadata_items;

std::vector<std::string>* items_of(std::int32_t DataHandle) {
  if (DataHandle < 1 || DataHandle > kMaxHandles) return nullptr;
  return &g_metadata_items[DataHandle - 1];
}

// "MD___", the element without trailing blanks, the 31-character variable
// name.
std::string raw_name(const std::string& Element, const std::string& VarName) {
  std::string name(kMetaNamePrefix);
  name += trim_right(Element);
  name += padded(VarName, kNameLength);
  return name;
}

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
  assign_padded(Name, raw_name(Element, VarName));
  lower_for_netcdf(Name);
  Status = STATUS_OK;
}

std::string whole_metadata_name(const std::string& Element, const std::string& VarName31) {
  std::string name = raw_name(Element, VarName31);
  lower_for_netcdf(name);
  return std::string(trim_right(name));
}

std::string metadata_item(const std::string& Element, const std::string& VarName31) {
  std::string item(trim_right(Element));
  item += '\n';
  item += trim_right(VarName31);
  return item;
}

void reset_metadata_items(std::int32_t DataHandle) {
  if (auto* items = items_of(DataHandle)) items->assign(kMaxMetaVars, std::string());
}

void record_metadata_item(std::int32_t DataHandle, std::int32_t slot, const std::string& item) {
  auto* items = items_of(DataHandle);
  if (items == nullptr || slot < 1 || slot > kMaxMetaVars) return;
  if (items->size() < static_cast<std::size_t>(kMaxMetaVars)) items->resize(kMaxMetaVars);
  (*items)[slot - 1] = item;
}

bool is_metadata_item(std::int32_t DataHandle, std::int32_t slot, const std::string& item) {
  const auto* items = items_of(DataHandle);
  if (items == nullptr || slot < 1 || static_cast<std::size_t>(slot) > items->size()) return false;
  return (*items)[slot - 1] == item;
}

}  // namespace tevanor
