// Small pieces shared by the metadata families: the warning that names the
// element after its tail, buffers, the attribute put of every member, and
// the reading side: the state check, type check and value delivery of a get
// and the reading of one attribute.
#pragma once

#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ext_ncd_support_routines.hpp"
#include "metadata_types.hpp"
#include "qmx_data.hpp"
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

// ---- Reading ---------------------------------------------------------------

// What a get member fills: Count values and their number, or one text.
template <typename T>
struct GetValues {
  typename T::Value* values;
  std::int32_t count;
  std::int32_t* delivered;
};

template <>
struct GetValues<MetaChar> {
  std::string* text;
};

// The sites of a get family's state refusals.
struct GetStateSites {
  std::int32_t not_opened;
  std::int32_t dry_run;
  std::int32_t write_only;
  std::int32_t bad_state;
};

// The state check of a get: true when the file is opened for reading;
// otherwise false after the refusal's status and warning.
bool get_state_allows(const handle_record& record, std::string_view source,
                      const GetStateSites& sites, std::int32_t& Status);

// A numeric or logical get asks for at least one value: false after the
// refusal of a Count of 0 or less (at `site`). A text get always passes.
template <typename T>
bool get_count_allowed(const GetValues<T>& data, std::string_view source, std::int32_t site,
                       std::int32_t& Status) {
  if constexpr (!T::is_text) {
    if (data.count <= 0) {
      Status = STATUS_GET_ZERO_WORDS;
      warn("Warning ZERO LENGTH GET in ", source, site);
      return false;
    }
  }
  return true;
}

// The sites of a type refusal: a real member, any other member.
struct MismatchSites {
  std::int32_t real;
  std::int32_t other;
};

// True when the stored netCDF `type` is one the member reads; otherwise
// false after the type mismatch refusal.
template <typename T>
bool stored_type_agrees(nc_type type, std::string_view source, const MismatchSites& sites,
                        std::int32_t& Status) {
  if (accepts_stored_type<T>(type)) return true;
  Status = STATUS_TYPE_MISMATCH;
  warn("Warning TYPE MISMATCH in ", source, T::is_real ? sites.real : sites.other);
  return false;
}

// Delivers the first min(Count, stored) values of `buffer` (none for a
// Count of 0 or less; logicals true for a stored 1) and their number.
// STATUS_MORE_DATA_AVAILABLE when more than Count values are stored,
// STATUS_OK otherwise.
template <typename T>
void deliver_values(const typename T::Stored* buffer, std::int64_t stored,
                    const GetValues<T>& data, std::int32_t& Status) {
  const std::int64_t delivered =
      std::max<std::int64_t>(0, std::min<std::int64_t>(data.count, stored));
  for (std::int64_t i = 0; i < delivered; ++i) {
    if constexpr (T::is_logical) {
      data.values[i] = logical_from_stored(buffer[i]);
    } else {
      data.values[i] = buffer[i];
    }
  }
  *data.delivered = static_cast<std::int32_t>(delivered);
  Status = stored > data.count ? STATUS_MORE_DATA_AVAILABLE : STATUS_OK;
}

// The sites of reading one attribute.
struct AttributeSites {
  std::int32_t inquire;
  MismatchSites mismatch;
  std::int32_t buffer;
  std::int32_t text_too_long;
  std::int32_t read;
};

// The stored length of the attribute `attribute` of variable `var_id`
// (NC_GLOBAL for the file), whose type must be one the member reads; false
// after a refusal (reported).
template <typename T>
bool inquire_attribute(int nc_id, int var_id, const std::string& attribute,
                       std::string_view Element, std::string_view source,
                       const AttributeSites& sites, std::size_t& length, std::int32_t& Status) {
  nc_type type = NC_NAT;
  netcdf_err(nc_inq_att(nc_id, var_id, attribute.c_str(), &type, &length), Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, source, sites.inquire, Element);
    return false;
  }
  return stored_type_agrees<T>(type, source, sites.mismatch, Status);
}

// Reads the numeric or logical attribute (`length` values) whole and
// delivers its first values.
template <typename T>
void read_attribute_values(int nc_id, int var_id, const std::string& attribute,
                           std::size_t length, std::string_view Element,
                           const GetValues<T>& data, std::string_view source,
                           const AttributeSites& sites, std::int32_t& Status) {
  std::vector<typename T::Stored> buffer;
  if (!take_buffer(static_cast<std::int64_t>(length), buffer)) {
    Status = STATUS_ALLOCATION_ERROR;
    warn("Fatal ALLOCATION ERROR in ", source, sites.buffer);
    return;
  }
  netcdf_err(get_att_values(nc_id, var_id, attribute.c_str(), buffer.data()), Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, source, sites.read, Element);
    return;
  }
  deliver_values<T>(buffer.data(), static_cast<std::int64_t>(length), data, Status);
}

// Reads the text attribute (`length` characters) into the front of Data;
// the rest of Data is left as it is. A text longer than Data is refused.
void read_attribute_text(int nc_id, int var_id, const std::string& attribute,
                         std::size_t length, std::string_view Element, std::string& Data,
                         std::string_view source, const AttributeSites& sites,
                         std::int32_t& Status);

}  // namespace tevanor
