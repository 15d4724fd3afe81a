/*
 * Holds the helpers shared by the metadata members: a warning that names the element, packing a
 * bool array into ints for the library, the file-state check for reads, and reading a text
 * attribute into the caller's string. Each helper reports through Status and warns with site
 * numbers that the calling family passes in, so messages point at the member that called.
 */
#include "metadata_support.hpp"

#include "ext_ncd_support_routines.hpp"

namespace tevanor {

void warn_with_element(std::string_view reason, std::string_view source, std::int32_t site,
                       std::string_view Element) {
  FreeFormat message = warning_with_tail(reason, source, site);
  message.text(" Element ").text(Element);
  send_warning(message);
}

bool fill_logical_buffer(const bool* Data, std::int32_t Count, std::vector<int>& buffer) {
  // take_buffer sizes the buffer from Count, and its failure is passed up as false. Each true
  // value becomes 1 and each false 0.
  if (!take_buffer(Count, buffer)) return false;
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = Data[i] ? 1 : 0;
  return true;
}

bool get_state_allows(const handle_record& record, std::string_view source,
                      const GetStateSites& sites, std::int32_t& Status) {
  switch (record.file_state) {
    case FILE_CLOSED:
      Status = STATUS_FILE_NOT_OPENED;
      warn("Warning FILE NOT OPENED in ", source, sites.not_opened);
      return false;
    case FILE_DRY_RUN:
      Status = STATUS_READ_IN_DRY_RUN;
      warn("Warning DRYRUN READ in ", source, sites.dry_run);
      return false;
    case FILE_WRITING:
      Status = STATUS_READ_WRITE_ONLY;
      warn("Warning READ WONLY FILE in ", source, sites.write_only);
      return false;
    case FILE_READING:
      return true;
    default:
      Status = STATUS_BAD_FILE_STATE;
      warn("Fatal error BAD FILE STATUS in ", source, sites.bad_state);
      return false;
  }
}

void read_attribute_text(int nc_id, int var_id, const std::string& attribute,
                         std::size_t length, std::string_view Element, std::string& Data,
                         std::string_view source, const AttributeSites& sites,
                         std::int32_t& Status) {
  // The caller's string size is the capacity. A longer attribute is refused before any read, and
  // Data is left unchanged.
  if (length > Data.size()) {
    Status = STATUS_STRING_TOO_LONG;
    warn("Warning LEN CHAR STRING > LEN DATA in ", source, sites.text_too_long);
    return;
  }
  // The text is read into a separate string, so a failed read leaves Data untouched. On success
  // only the first length characters are replaced, and the rest of Data keeps what it held.
  std::string stored(length, ' ');
  netcdf_err(get_att_values(nc_id, var_id, attribute.c_str(), stored.data()), Status);
  if (Status != STATUS_OK) {
    warn_with_element(kNetcdfError, source, sites.read, Element);
    return;
  }
  Data.replace(0, length, stored);
  Status = STATUS_OK;
}

}  // namespace tevanor
