// Temporary bodies so the interface links while the layer is built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "qmx_io.hpp"
#include "ext_ncd_support_routines.hpp"
#include "field_routines.hpp"

namespace tevanor {

// Each stub here that takes a Status sets it to STATUS_NOT_SUPPORTABLE and writes no other output.
// Handles, strings, counts and arrays keep whatever the caller passed in, so a caller must check
// Status before using any of them.
void ext_ncd_ioinit(const std::string& Options, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_ioexit(std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// Result is never written, so a caller that reads it without checking Status sees its own earlier
// contents.
void ext_ncd_inquiry(const std::string& Inquiry, std::string& Result, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// FileState is not set, so an inquiry here cannot tell an open file from a closed one.
void ext_ncd_inquire_opened(std::int32_t DataHandle, const std::string& FileName,
                            std::int32_t& FileState, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_inquire_filename(std::int32_t DataHandle, std::string& FileName,
                              std::int32_t& FileState, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// Text is not written, so a caller that prints Text whatever Status says prints the string it
// passed in.
void ext_ncd_warning_str(std::int32_t Code, std::string& Text, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_error_str(std::int32_t Code, std::string& Text, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// DataHandle is left as passed and no slot of handle_table is taken, so nothing here needs a
// matching ioclose.
void ext_ncd_open_for_read(const std::string& FileName, std::int32_t Context,
                           std::int32_t IoContext, const std::string& Options,
                           std::int32_t& DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_open_for_read_begin(const std::string& FileName, std::int32_t Context,
                                 std::int32_t IoContext, const std::string& Options,
                                 std::int32_t& DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// A commit fails the same way on any handle, whether or not a begin came before it.
void ext_ncd_open_for_read_commit(std::int32_t DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_open_for_update(const std::string& FileName, std::int32_t Context,
                             std::int32_t IoContext, const std::string& Options,
                             std::int32_t& DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_open_for_write(const std::string& FileName, std::int32_t Context,
                            std::int32_t IoContext, const std::string& Options,
                            std::int32_t& DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// No slot is released; this matches the open stubs, which take none.
void ext_ncd_ioclose(std::int32_t DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_iosync(std::int32_t DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_redef(std::int32_t DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_enddef(std::int32_t DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// A reading loop must stop on any status other than STATUS_OK, because this returns
// STATUS_NOT_SUPPORTABLE and never STATUS_NO_MORE_TIMES.
void ext_ncd_get_next_time(std::int32_t DataHandle, std::string& DateStr, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_get_previous_time(std::int32_t DataHandle, std::string& DateStr,
                               std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_set_time(std::int32_t DataHandle, const std::string& DateStr, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// The same holds for a variable loop: STATUS_NO_MORE_VARIABLES never comes back, and VarName stays
// unchanged.
void ext_ncd_get_next_var(std::int32_t DataHandle, std::string& VarName, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_end_of_frame(std::int32_t DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// NDim, MemoryOrder, FieldTag and FieldType are not written, and DomainStart and DomainEnd are
// never dereferenced, so null pointers are accepted.
void ext_ncd_get_var_info(std::int32_t DataHandle, const std::string& VarName, std::int32_t& NDim,
                          std::string& MemoryOrder, std::string& FieldTag,
                          std::int32_t* DomainStart, std::int32_t* DomainEnd,
                          std::int32_t& FieldType, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// Field is not written and none of the pointer arguments is read, so null pointers pass through
// without effect.
void ext_ncd_read_field(std::int32_t DataHandle, const std::string& DateStr,
                        const std::string& VarName, void* Field, std::int32_t FieldType,
                        std::int32_t Context, std::int32_t IoContext,
                        std::int32_t DomainContext, const std::string& MemoryOrder,
                        const std::string& FieldTag, const std::string* DimensionNames,
                        const std::int32_t* DomainStart, const std::int32_t* DomainEnd,
                        const std::int32_t* MemoryStart, const std::int32_t* MemoryEnd,
                        const std::int32_t* SectionStart, const std::int32_t* SectionEnd,
                        std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// DeliveredCount is not set, so a caller that sizes its use of Data by it must check Status first.
void ext_ncd_get_dom_ti_real(std::int32_t DataHandle, const std::string& Element, float* Data,
                             std::int32_t Count, std::int32_t& DeliveredCount,
                             std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_get_dom_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                std::int32_t* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_get_dom_ti_double(std::int32_t DataHandle, const std::string& Element,
                               double* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                               std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_get_dom_ti_logical(std::int32_t DataHandle, const std::string& Element, bool* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_get_dom_ti_char(std::int32_t DataHandle, const std::string& Element,
                             std::string& Data, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// The warning helpers have empty bodies: messages given to send_warning, warn and warn_status are
// dropped, and warning_with_tail returns a default FreeFormat whatever its arguments.
void send_warning(const FreeFormat& message) { }
FreeFormat warning_with_tail(std::string_view reason, std::string_view source,
                             std::int32_t site) { return FreeFormat(); }
void warn(std::string_view reason, std::int32_t site) { }
void warn(std::string_view reason, std::string_view source, std::int32_t site) { }
void warn_status(std::int32_t status, std::string_view in_text, std::string_view source,
                 std::int32_t site) { }
// Neither DataHandle nor record is set, so a caller must not dereference record after this
// returns.
void allochandle(std::int32_t& DataHandle, handle_record*& record, std::int32_t Context,
                 std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void deallochandle(std::int32_t DataHandle, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// record is left as passed, so only Status shows that no slot was looked up.
void getdh(std::int32_t DataHandle, handle_record*& record, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// Even a string of the expected length fails, so any caller that checks dates first stops at this
// check.
void datecheck(std::string_view DateStr, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// Every library status, NC_NOERR included, maps to STATUS_NOT_SUPPORTABLE, so a Status check after
// a netCDF call here always fails.
void netcdf_err(int LibraryStatus, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// Returns false for every input, even an n of zero or the same pointer passed twice; the arrays
// are never read.
bool iveceq(const std::int32_t* a, const std::int32_t* b, std::int32_t n) { return false; }
void gettimeindex(std::string_view IO, std::int32_t DataHandle, std::string_view DateStr,
                  std::int32_t& TimeIndex, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// Always false, so any caller that gates a domain metadata read on this never reads.
bool ncd_ok_to_get_dom_ti(std::int32_t DataHandle) { return false; }
void getdim(std::string_view MemoryOrder, std::int32_t& NDim, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// There is no Status here, and i1 to k2 are never written, so a caller must not rely on them.
void getindices(std::int32_t NDim, const std::int32_t* Start, const std::int32_t* End,
                std::int32_t& i1, std::int32_t& i2, std::int32_t& j1, std::int32_t& j2,
                std::int32_t& k1, std::int32_t& k2) { }
// Vector is not written; the caller's values stay as they were.
void extorder(std::string_view MemoryOrder, std::int32_t* Vector, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void extorderstr(std::string_view MemoryOrder, const std::string* Vector,
                 std::array<std::string, kMaxSpatialDims>& Result, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// reorder, lowercase and uppercase leave FileOrder and Result unwritten, so callers get back the
// strings they passed in.
void reorder(std::string_view MemoryOrder, std::string& FileOrder) { }
void lowercase(std::string_view Text, std::string& Result) { }
void uppercase(std::string_view Text, std::string& Result) { }
// Copies nothing in either direction: Field and buffer are neither read nor written, whatever the
// value of w.
void transpose(std::string_view IO, std::string_view MemoryOrder, std::int32_t w, void* Field,
               std::int32_t l1, std::int32_t l2, std::int32_t m1, std::int32_t m2,
               std::int32_t n1, std::int32_t n2, void* buffer, std::int32_t x1, std::int32_t x2,
               std::int32_t y1, std::int32_t y2, std::int32_t z1, std::int32_t z2,
               std::int32_t i1, std::int32_t i2, std::int32_t j1, std::int32_t j2,
               std::int32_t k1, std::int32_t k2) { }
// Likewise, no double-to-float conversion takes place, and the bounds are not checked.
void transposetor4(std::string_view IO, std::string_view MemoryOrder, std::int32_t w,
                   void* Field, std::int32_t l1, std::int32_t l2, std::int32_t m1,
                   std::int32_t m2, std::int32_t n1, std::int32_t n2, void* buffer,
                   std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2,
                   std::int32_t z1, std::int32_t z2, std::int32_t i1, std::int32_t i2,
                   std::int32_t j1, std::int32_t j2, std::int32_t k1, std::int32_t k2) { }
// No netCDF call is made; NcId, VarId and Lengths are ignored.
void fieldio(std::string_view IO, std::int32_t DataHandle, std::string_view DateStr,
             const std::int32_t* Lengths, std::string_view MemoryOrder, std::int32_t FieldType,
             std::int32_t NcId, std::int32_t VarId, void* Buffer, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
// The four typed transfers below make no netCDF call either: VStart, VCount and Data are not
// dereferenced, so null pointers are accepted.
void ext_ncd_realfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                         const std::int32_t* VStart, const std::int32_t* VCount, float* Data,
                         std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_doublefieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                           const std::int32_t* VStart, const std::int32_t* VCount,
                           double* Data, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_intfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                        const std::int32_t* VStart, const std::int32_t* VCount,
                        std::int32_t* Data, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }
void ext_ncd_logicalfieldio(std::string_view IO, std::int32_t NcId, std::int32_t VarId,
                            const std::int32_t* VStart, const std::int32_t* VCount,
                            std::int32_t* Data, std::int32_t& Status) { Status = STATUS_NOT_SUPPORTABLE; }

}  // namespace tevanor
