// Composing and sending the access layer's warnings.
#include <netcdf.h>

#include "ext_ncd_support_routines.hpp"
#include "qmx_error.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Level at which every warning is sent through qmx_debug.
constexpr std::int32_t kWarningLevel = 1;
// Library error texts are padded to this width.
constexpr std::size_t kLibraryTextWidth = 80;
constexpr std::string_view kLineLabel = ", line";

}  // namespace

void send_warning(const FreeFormat& message) {
  if (!message.to_buffer(kMessageBufferLength, message_buffer)) {
    // Too long for the buffer: compose it whole and keep its first 256
    // characters.
    std::string whole;
    // Composition restarts at twice the buffer length and doubles until the whole message fits.
    std::size_t length = 2 * kMessageBufferLength;
    while (!message.to_buffer(length, whole)) length *= 2;
    message_buffer.assign(whole, 0, kMessageBufferLength);
  }
  qmx_debug(kWarningLevel, message_buffer);
}

// Builds reason, source, ", line" and site in that order, the form each warn call sends.
FreeFormat warning_with_tail(std::string_view reason, std::string_view source,
                             std::int32_t site) {
  FreeFormat message;
  message.text(reason).text(source).text(kLineLabel).integer(site);
  return message;
}

void warn(std::string_view reason, std::int32_t site) {
  send_warning(warning_with_tail(reason, kQmxIoSource, site));
}

void warn(std::string_view reason, std::string_view source, std::int32_t site) {
  send_warning(warning_with_tail(reason, source, site));
}

void warn_status(std::int32_t status, std::string_view in_text, std::string_view source,
                 std::int32_t site) {
  FreeFormat message;
  message.text("Warning Status = ").integer(status).text(in_text).text(source)
      .text(kLineLabel).integer(site);
  send_warning(message);
}

// Maps a library status to the layer's: NC_NOERR becomes STATUS_OK silently, and anything else
// becomes STATUS_NETCDF_ERROR after the library's text is sent.
void netcdf_err(int LibraryStatus, std::int32_t& Status) {
  if (LibraryStatus == NC_NOERR) {
    Status = STATUS_OK;
    return;
  }
  FreeFormat message;
  message.text("NetCDF error: ").text(padded(nc_strerror(LibraryStatus), kLibraryTextWidth));
  send_warning(message);
  Status = STATUS_NETCDF_ERROR;
}

// A failure sends two warnings, the library's text and then the site, and answers false.
bool library_ok(int library_status, std::int32_t site, std::int32_t& Status) {
  netcdf_err(library_status, Status);
  if (Status == STATUS_OK) return true;
  warn(kNetcdfError, site);
  return false;
}

// Always false, so a check can read accepted || refuse(...) and yield false on refusal.
bool refuse(std::int32_t status, std::string_view reason, std::int32_t site,
            std::int32_t& Status) {
  Status = status;
  warn(reason, site);
  return false;
}

}  // namespace tevanor
