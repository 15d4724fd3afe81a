// Small pieces shared by the metadata families: the warning that names the
// element after its tail, buffers, and the attribute put of every member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "metadata_types.hpp"
#include "text.hpp"

namespace tevanor {

// reason, the tail of `source` with `site`, then " Element " and Element.
void warn_with_element(std::string_view reason, std::string_view source, std::int32_t site,
                       std::string_view Element);

// Takes a buffer of `count` values (none for a count of 0 or less). False
// when it cannot be taken.
template <typename Value>
bool take_buffer(std::int64_t count, std::vector<Value>& buffer) {
  try {
    buffer.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return true;
  } catch (...) {
    return false;
  }
}

// `buffer` becomes 1 for each true and 0 for each false of the first Count
// values (none for a Count of 0 or less). False when the buffer cannot be
// taken.
bool fill_logical_buffer(const bool* Data, std::int32_t Count, std::vector<int>& buffer);

// How a put member stores an all-blank text.
enum class BlankText { kEmpty, kOneNul };

// Puts the attribute `name` of variable `var_id` (NC_GLOBAL for the file):
// Count values (logicals as int 1 or 0; the count goes to the library as
// given, which refuses a negative one) or the text without its trailing
// blanks. Returns false when the logical buffer cannot be taken; otherwise
// `library_status` is the library's answer.
template <typename T>
bool put_attribute_values(int nc_id, int var_id, const std::string& name,
                          const PutValues<T>& data, BlankText blank, int& library_status) {
  if constexpr (T::is_text) {
    const std::string_view text = trim_right(*data.text);
    static constexpr char kNul[1] = {'\0'};
    if (text.empty() && blank == BlankText::kOneNul) {
      library_status = put_att_values(nc_id, var_id, name.c_str(), 1, kNul);
    } else {
      library_status = put_att_values(nc_id, var_id, name.c_str(), text.size(), text.data());
    }
  } else if constexpr (T::is_logical) {
    std::vector<int> buffer;
    if (!fill_logical_buffer(data.values, data.count, buffer)) return false;
    library_status = put_att_values(nc_id, var_id, name.c_str(),
                                    static_cast<std::size_t>(data.count), buffer.data());
  } else {
    library_status = put_att_values(nc_id, var_id, name.c_str(),
                                    static_cast<std::size_t>(data.count), data.values);
  }
  return true;
}

}  // namespace tevanor
