// The texts of the status codes.
#include <array>
#include <string_view>
#include <utility>

#include "qmx_io.hpp"
#include "qmx_status.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

using CodeText = std::pair<std::int32_t, std::string_view>;

// Warning codes paired with their texts, which text_of scans in this order, so if a code were
// listed twice only its first text would be returned. The size in the type must equal the number
// of entries: one entry more fails to compile, and one fewer leaves a trailing pair with code 0
// and an empty text.
constexpr std::array<CodeText, 42> kWarningTexts{{
    {STATUS_OK, "No error"},
    {STATUS_FILE_NOT_FOUND, "File not found (or file is incomplete)"},
    {STATUS_METADATA_NOT_FOUND, "Metadata not found"},
    {STATUS_TIME_NOT_FOUND, "Timestamp not found"},
    {STATUS_NO_MORE_TIMES, "No more timestamps"},
    {STATUS_VARIABLE_NOT_FOUND, "Variable not found"},
    {STATUS_NO_MORE_VARIABLES, "No more variables for the current time"},
    {STATUS_TOO_MANY_FILES, "Too many open files"},
    {STATUS_TYPE_MISMATCH, "Data type mismatch"},
    {STATUS_WRITE_READ_ONLY, "Attempt to write read-only file"},
    {STATUS_READ_WRITE_ONLY, "Attempt to read write-only file"},
    {STATUS_FILE_NOT_OPENED, "Attempt to access unopened file"},
    {STATUS_TWO_TRAININGS, "Attempt to do 2 trainings for 1 variable"},
    {STATUS_READ_PAST_EOF, "Attempt to read past EOF"},
    {STATUS_BAD_HANDLE, "Bad data handle"},
    {STATUS_LENGTH_NOT_TRAINING, "Write length not equal to training length"},
    {STATUS_TOO_MANY_DIMENSIONS, "More dimensions requested than training"},
    {STATUS_MORE_THAN_EXISTS, "Attempt to read more data than exists"},
    {STATUS_DIMENSIONS_INCONSISTENT, "Input dimensions inconsistent"},
    {STATUS_BAD_MEMORY_ORDER, "Input MemoryOrder not recognized"},
    {STATUS_DIMENSION_TWO_LENGTHS, "A dimension name with 2 different lengths"},
    {STATUS_STRING_TOO_LONG, "String longer than provided storage"},
    {STATUS_NOT_SUPPORTABLE, "Function not supportable"},
    {STATUS_NOOP, "Package implements this routine as NOOP"},
    {STATUS_BAD_DATA_TYPE, "Bad data type"},
    {STATUS_FILE_NOT_COMMITTED, "File not committed"},
    {STATUS_FILE_OPEN_FOR_READ, "File is opened for reading"},
    {STATUS_NOT_INITIALIZED, "I/O not initialized"},
    {STATUS_METADATA_AFTER_COMMIT, "Attempt to write metadata after open commit"},
    {STATUS_TOO_MANY_VARIABLES, "Too many variables requested"},
    {STATUS_CLOSE_IN_DRY_RUN, "Attempt to close file during a dry run"},
    {STATUS_DATE_LENGTH, "Date string not 19 characters in length"},
    {STATUS_ZERO_LENGTH_READ, "Attempt to read zero length words"},
    {STATUS_TYPE_NOT_FOUND, "Data type not found"},
    {STATUS_BAD_DATE, "Badly formatted date string"},
    {STATUS_READ_IN_DRY_RUN, "Attempt at read during a dry run"},
    {STATUS_GET_ZERO_WORDS, "Attempt to get zero words"},
    {STATUS_PUT_ZERO_WORDS, "Attempt to put zero length words"},
    {STATUS_NETCDF_ERROR, "NetCDF error"},
    {STATUS_LENGTH_AT_MOST_ONE, "Requested length <= 1"},
    {STATUS_MORE_DATA_AVAILABLE, "More data available than requested"},
    {STATUS_DATE_BEFORE_PREVIOUS, "New date less than previous date"},
}};

// Error codes have their own list, and ext_ncd_error_str searches only this one, so a warning code
// such as STATUS_OK gets the error fall-back unless the same value is also listed here.
constexpr std::array<CodeText, 6> kErrorTexts{{
    {STATUS_ALLOCATION_ERROR, "Allocation Error"},
    {STATUS_DEALLOCATION_ERROR, "Deallocation Error"},
    {STATUS_BAD_FILE_STATE, "Bad File Status"},
    {STATUS_VARIABLE_NOT_3D, "Variable on disk is not 3D"},
    {STATUS_METADATA_NOT_1D, "Metadata on disk is not 1D"},
    {STATUS_TIME_DIMENSION_TOO_SMALL, "Time dimension too small"},
}};

// Returned for every code that is absent from kWarningTexts, so Status alone cannot tell a caller
// whether a code was unknown.
constexpr std::string_view kWarningFallBack =
    "This warning code is not supported or handled directly by QMX and NetCDF.  Might be an "
    "erroneous number, or specific to an i/o package other than NetCDF; you may need  to be "
    "calling a package-specific routine to return a message for this warning code.";

// The error counterpart of kWarningFallBack, returned for every code that is absent from
// kErrorTexts.
constexpr std::string_view kErrorFallBack =
    "This error code is not supported or handled directly by QMX and NetCDF.  Might be an "
    "erroneous number, or specific to an i/o package other than NetCDF; you may need  to be "
    "calling a package-specific routine to return a message for this error code.";

// One body serves both table sizes through N. For example, STATUS_BAD_HANDLE looked up in
// kWarningTexts stops at the fifteenth pair.
template <std::size_t N>
std::string_view text_of(std::int32_t code, const std::array<CodeText, N>& table,
                         std::string_view fall_back) {
  // A linear scan in which the first pair whose code equals the request wins; on no match, or on
  // an empty table, fall_back is returned.
  for (const auto& [known, text] : table) {
    if (known == code) return text;
  }
  return fall_back;
}

}  // namespace

// Status is STATUS_OK for every Code, known or not; an unknown code shows only through the
// fall-back text handed to assign_padded.
void ext_ncd_warning_str(std::int32_t Code, std::string& Text, std::int32_t& Status) {
  assign_padded(Text, text_of(Code, kWarningTexts, kWarningFallBack));
  Status = STATUS_OK;
}

// Same flow as ext_ncd_warning_str, but over the error list and its own fall-back.
void ext_ncd_error_str(std::int32_t Code, std::string& Text, std::int32_t& Status) {
  assign_padded(Text, text_of(Code, kErrorTexts, kErrorFallBack));
  Status = STATUS_OK;
}

}  // namespace tevanor
