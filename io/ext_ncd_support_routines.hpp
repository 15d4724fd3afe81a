// ext_ncd_support_routines: the helpers behind the ext_ncd_ operations.
//
// Conventions: in texts are std::string_view (the declared length is the
// view's size); out texts are std::string& whose current size is the
// declared length. Extent vectors are plain pointers to one 32-bit integer
// per dimension, first (fastest) dimension first; a routine reads or writes
// only the entries its number of dimensions names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "free_format.hpp"
#include "qmx_data.hpp"
#include "text.hpp"

namespace tevanor {

// ---- Warnings --------------------------------------------------------------
//
// Every warning of the access layer is one free-format write into
// message_buffer (256 characters), sent with qmx_debug at level 1. A
// composition longer than the buffer is cut after its 256th character.

inline constexpr std::string_view kQmxIoSource = "qmx_io";
inline constexpr std::string_view kFieldRoutinesSource = "field_routines";
// The reason text of a step's warning after netcdf_err reported a library
// failure.
inline constexpr std::string_view kNetcdfError = "NetCDF error in ";

// Composes `message` into message_buffer and sends it at level 1.
void send_warning(const FreeFormat& message);
// The pieces reason, source, ", line" and site; callers may append more.
FreeFormat warning_with_tail(std::string_view reason, std::string_view source,
                             std::int32_t site);
// reason + the standard tail of "qmx_io".
void warn(std::string_view reason, std::int32_t site);
// reason + the tail of `source`.
void warn(std::string_view reason, std::string_view source, std::int32_t site);
// "Warning Status = ", status, in_text, then the tail of `source`.
void warn_status(std::int32_t status, std::string_view in_text, std::string_view source,
                 std::int32_t site);
inline void warn_status(std::int32_t status, std::string_view in_text, std::int32_t site) {
  warn_status(status, in_text, kQmxIoSource, site);
}
// Passes a library status through netcdf_err; on failure also sends
// "NetCDF error in " with the tail of "qmx_io" at `site`. True on success.
bool library_ok(int library_status, std::int32_t site, std::int32_t& Status);
// A refusal: Status becomes `status` and reason is sent with the tail of
// "qmx_io" at `site`. Always false, so that a check reads `ok || refuse(...)`.
bool refuse(std::int32_t status, std::string_view reason, std::int32_t site,
            std::int32_t& Status);

// ---- Slots -----------------------------------------------------------------

// Takes the first free slot and its tables. On success `record` designates
// the slot; the slot holds no netCDF file (nc_id kNoNcId), its state is
// FILE_CLOSED and its cursors and counts are 0, so a later failure of the
// open leaves a slot that can be closed without touching any other file.
void allochandle(std::int32_t& DataHandle, handle_record*& record, std::int32_t Context,
                 std::int32_t& Status);
// Releases a taken slot's tables and marks it free; file_state is kept.
void deallochandle(std::int32_t DataHandle, std::int32_t& Status);
// Maps a handle to its slot: STATUS_BAD_HANDLE outside 1..99 (record
// nullptr) or for a free slot (record set all the same). No message.
void getdh(std::int32_t DataHandle, handle_record*& record, std::int32_t& Status);

// STATUS_OK when DateStr has 19 characters, else STATUS_DATE_LENGTH.
void datecheck(std::string_view DateStr, std::int32_t& Status);
// STATUS_OK for a netCDF status of 0; otherwise the "NetCDF error: " line
// and STATUS_NETCDF_ERROR.
void netcdf_err(int LibraryStatus, std::int32_t& Status);
// True unless a and b differ in one of their first n entries.
bool iveceq(const std::int32_t* a, const std::int32_t* b, std::int32_t n);

// The direction of a transfer (the IO argument of gettimeindex, fieldio, the
// typed field I/O and the transposition): "write", trailing blanks ignored,
// selects the writing side, any other text the reading side.
inline constexpr std::string_view kWriteDirection = "write";
inline constexpr std::string_view kReadDirection = "read";
inline bool is_write_direction(std::string_view IO) { return trim_right(IO) == kWriteDirection; }

// The time record of DateStr. IO "write" (trailing blanks ignored) finds or
// appends the frame to write; any other IO finds the frame on reading. The
// handle is not looked up here: callers have done so.
void gettimeindex(std::string_view IO, std::int32_t DataHandle, std::string_view DateStr,
                  std::int32_t& TimeIndex, std::int32_t& Status);

// True when the slot's file is not in its dry run; a failed lookup sends its
// warning (at `site`) and answers false.
bool ncd_outside_dry_run(std::int32_t DataHandle, std::int32_t site);
// True when the global attributes of the slot may be read now (not in a
// dry run); a failed lookup sends its warning and answers false.
bool ncd_ok_to_get_dom_ti(std::int32_t DataHandle);

// ---- Memory orders and transposition ---------------------------------------

// Characters of a working memory order and of the "MemoryOrder" attribute.
inline constexpr std::size_t kOrderLength = 3;
// Width of the dimension names extorderstr gives.
inline constexpr std::size_t kDimNameWidth = 80;

// The working memory order of a field transfer: MemoryOrder without leading
// and trailing blanks, its first three characters, blank-padded.
std::string working_memory_order(std::string_view MemoryOrder);

// NDim of a memory order (its first three characters, either case).
void getdim(std::string_view MemoryOrder, std::int32_t& NDim, std::int32_t& Status);
// Three index pairs from two vectors; absent dimensions are 1..1.
void getindices(std::int32_t NDim, const std::int32_t* Start, const std::int32_t* End,
                std::int32_t& i1, std::int32_t& i2, std::int32_t& j1, std::int32_t& j2,
                std::int32_t& k1, std::int32_t& k2);
// Puts a vector (NDim entries) from memory order into file order, in place.
void extorder(std::string_view MemoryOrder, std::int32_t* Vector, std::int32_t& Status);
// The same permutation for texts: Result entries 1..NDim become entries of
// Vector (NDim texts) in file order, each 80 characters; the others are
// left as they are.
void extorderstr(std::string_view MemoryOrder, const std::string* Vector,
                 std::array<std::string, kMaxSpatialDims>& Result, std::int32_t& Status);
// The file-order letters of a memory order; FileOrder becomes 3 characters,
// each letter keeping its case.
void reorder(std::string_view MemoryOrder, std::string& FileOrder);
// Result becomes blanks, then the first characters of Text lowered/raised.
void lowercase(std::string_view Text, std::string& Result);
void uppercase(std::string_view Text, std::string& Result);

// Copies the section i1..i2 x j1..j2 x k1..k2 of Field (bounds l1..l2 x
// m1..m2 x n1..n2, dimensions in memory order, w 4-byte words per value)
// to (IO "write") or from (any other IO) the contiguous file-order buffer.
// The buffer bounds are not used. Field is only read when IO is "write".
// The section must lie inside Field's bounds (the callers check it).
void transpose(std::string_view IO, std::string_view MemoryOrder, std::int32_t w, void* Field,
               std::int32_t l1, std::int32_t l2, std::int32_t m1, std::int32_t m2,
               std::int32_t n1, std::int32_t n2, void* buffer, std::int32_t x1, std::int32_t x2,
               std::int32_t y1, std::int32_t y2, std::int32_t z1, std::int32_t z2,
               std::int32_t i1, std::int32_t i2, std::int32_t j1, std::int32_t j2,
               std::int32_t k1, std::int32_t k2);
// The same copy with doubles in Field and floats in the buffer, w values
// per point: "write" narrows each value, the other direction widens it.
void transposetor4(std::string_view IO, std::string_view MemoryOrder, std::int32_t w,
                   void* Field, std::int32_t l1, std::int32_t l2, std::int32_t m1,
                   std::int32_t m2, std::int32_t n1, std::int32_t n2, void* buffer,
                   std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2,
                   std::int32_t z1, std::int32_t z2, std::int32_t i1, std::int32_t i2,
                   std::int32_t j1, std::int32_t j2, std::int32_t k1, std::int32_t k2);

}  // namespace tevanor
