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
  if (!take_buffer(Count, buffer)) return false;
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = Data[i] ? 1 : 0;
  return true;
}

}  // namespace tevanor
