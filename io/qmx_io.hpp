// io/: the model-file access layer, the program's one way into its netCDF
// model files. This header declares the ext_ncd_ operations of the reading
// side, the ones the driver calls: set-up, inquiries, status texts, opening
// for read and update, closing, the time-frame and variable cursors, field
// reading and global attribute reading. The writing side (write open and
// commit, field and attribute writes, the metadata families) is declared in
// qmx_io_write.hpp, the status codes in qmx_status.hpp.
//
// Conventions every operation keeps, the writing side's too:
//   - Status is always the last argument, and always an out argument: it
//     receives STATUS_OK or a code of qmx_status.hpp. No exception leaves
//     an operation and none ends the run; what a refusal means is for the
//     caller to decide.
//   - Texts have fixed lengths and are blank-padded. An in text is a const
//     std::string& whose size is its declared length; an out text is a
//     std::string& whose current size is its declared length, filled cut
//     or blank-padded to it unless said so. Names have fixed widths:
//     variable and dimension names 31 characters, metadata variable names
//     80, file names up to 255, and time stamps exactly 19 (a DateStr of
//     another length is refused). Trailing blanks never count: "U10" and
//     "U10" padded to 31 are one variable, in a lookup and in the name the
//     netCDF library is given.
//   - A refusal sends one warning (none for the answers of normal use: no
//     more times or variables, a time ext_ncd_set_time does not find, more
//     metadata than asked for), printed while the debug level is at least
//     1, on the error stream and on standard output. It is the reason, the
//     reporting source ("qmx_io"; "field_routines" for the typed field I/O;
//     a metadata family's name and its type word), ", line" and the site
//     number of that message. Site numbers are fixed, one per reporting
//     place, and are not the lines of these sources: logs are searched for
//     them and callers and tests match them, so a number stays with its
//     message when the code moves, and a new message takes a number of its
//     own.
//   - Integers are std::int32_t. Extent vectors (DomainStart ... SectionEnd)
//     are pointers to one entry per dimension in memory order, fastest first;
//     an operation touches only the entries its number of dimensions names
//     (none for the memory order "0", where nullptr may be passed).
//   - Field arguments are untyped, interpreted by FieldType: TYPE_REAL float,
//     TYPE_DOUBLE double, TYPE_INTEGER std::int32_t, TYPE_LOGICAL std::int32_t
//     (1 true, 0 false). Logical metadata values are bool.
//   - Context, IoContext, DomainContext, FieldTag and DimensionNames are
//     accepted and not used on the reading side.
#pragma once

#include <cstdint>
#include <string>

namespace tevanor {

// ---- Package set-up, inquiries and status texts ------------------------------

// A second call marks every slot free without closing its file; the next
// open of such a slot takes fresh tables (the earlier file stays open).
void ext_ncd_ioinit(const std::string& Options, std::int32_t& Status);
void ext_ncd_ioexit(std::int32_t& Status);
void ext_ncd_inquiry(const std::string& Inquiry, std::string& Result, std::int32_t& Status);
void ext_ncd_inquire_opened(std::int32_t DataHandle, const std::string& FileName,
                            std::int32_t& FileState, std::int32_t& Status);
void ext_ncd_inquire_filename(std::int32_t DataHandle, std::string& FileName,
                              std::int32_t& FileState, std::int32_t& Status);
void ext_ncd_warning_str(std::int32_t Code, std::string& Text, std::int32_t& Status);
void ext_ncd_error_str(std::int32_t Code, std::string& Text, std::int32_t& Status);

// ---- Opening and closing ---------------------------------------------------
//
// A file with more than 2000 data variables is refused at a read or update
// open (STATUS_TOO_MANY_VARIABLES). A slot whose open failed stays taken;
// ext_ncd_ioclose frees it (and closes the file if the library had opened
// it).

void ext_ncd_open_for_read(const std::string& FileName, std::int32_t Context,
                           std::int32_t IoContext, const std::string& Options,
                           std::int32_t& DataHandle, std::int32_t& Status);
void ext_ncd_open_for_read_begin(const std::string& FileName, std::int32_t Context,
                                 std::int32_t IoContext, const std::string& Options,
                                 std::int32_t& DataHandle, std::int32_t& Status);
void ext_ncd_open_for_read_commit(std::int32_t DataHandle, std::int32_t& Status);
// The read begin with the file opened for writing (state FILE_UPDATING). A
// "Times" that does not have exactly the two dimensions (DateStrLen, Time)
// is refused (STATUS_DIMENSIONS_INCONSISTENT). A field written afterwards
// at a stamp the file holds goes to that stamp's record; a new stamp is
// appended after the last record.
void ext_ncd_open_for_update(const std::string& FileName, std::int32_t Context,
                             std::int32_t IoContext, const std::string& Options,
                             std::int32_t& DataHandle, std::int32_t& Status);
// Not supported: DataHandle 0, STATUS_NOOP, no message.
void ext_ncd_open_for_write(const std::string& FileName, std::int32_t Context,
                            std::int32_t IoContext, const std::string& Options,
                            std::int32_t& DataHandle, std::int32_t& Status);
void ext_ncd_ioclose(std::int32_t DataHandle, std::int32_t& Status);
void ext_ncd_iosync(std::int32_t DataHandle, std::int32_t& Status);
void ext_ncd_redef(std::int32_t DataHandle, std::int32_t& Status);
void ext_ncd_enddef(std::int32_t DataHandle, std::int32_t& Status);

// ---- Time frames and variables ---------------------------------------------

void ext_ncd_get_next_time(std::int32_t DataHandle, std::string& DateStr, std::int32_t& Status);
// Before frame 2 the cursor goes back to 0 and the answer is
// STATUS_NO_MORE_TIMES (no message), DateStr unchanged.
void ext_ncd_get_previous_time(std::int32_t DataHandle, std::string& DateStr,
                               std::int32_t& Status);
void ext_ncd_set_time(std::int32_t DataHandle, const std::string& DateStr, std::int32_t& Status);
void ext_ncd_get_next_var(std::int32_t DataHandle, std::string& VarName, std::int32_t& Status);
void ext_ncd_end_of_frame(std::int32_t DataHandle, std::int32_t& Status);
// DomainStart and DomainEnd need room for 3 entries (NDim comes from the
// file). MemoryOrder receives the stored characters in front; characters
// beyond them are not changed. FieldTag is never set.
void ext_ncd_get_var_info(std::int32_t DataHandle, const std::string& VarName, std::int32_t& NDim,
                          std::string& MemoryOrder, std::string& FieldTag,
                          std::int32_t* DomainStart, std::int32_t* DomainEnd,
                          std::int32_t& FieldType, std::int32_t& Status);

// ---- Fields ----------------------------------------------------------------

// Reads the first section-length values of each stored dimension at the
// frame named DateStr into the section SectionStart..SectionEnd of Field,
// whose bounds are MemoryStart..MemoryEnd. A section outside the memory
// bounds is refused (STATUS_DIMENSIONS_INCONSISTENT). A stored scalar
// ("ext_scalar", Time) read with the order "0" gives one value, at the
// frame named DateStr.
void ext_ncd_read_field(std::int32_t DataHandle, const std::string& DateStr,
                        const std::string& VarName, void* Field, std::int32_t FieldType,
                        std::int32_t Context, std::int32_t IoContext,
                        std::int32_t DomainContext, const std::string& MemoryOrder,
                        const std::string& FieldTag, const std::string* DimensionNames,
                        const std::int32_t* DomainStart, const std::int32_t* DomainEnd,
                        const std::int32_t* MemoryStart, const std::int32_t* MemoryEnd,
                        const std::int32_t* SectionStart, const std::int32_t* SectionEnd,
                        std::int32_t& Status);

// ---- Global attributes (reading) -------------------------------------------
//
// Data receives at most Count values; DeliveredCount how many were stored.
// STATUS_MORE_DATA_AVAILABLE (no message) when the attribute holds more.

void ext_ncd_get_dom_ti_real(std::int32_t DataHandle, const std::string& Element, float* Data,
                             std::int32_t Count, std::int32_t& DeliveredCount,
                             std::int32_t& Status);
void ext_ncd_get_dom_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                std::int32_t* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status);
void ext_ncd_get_dom_ti_double(std::int32_t DataHandle, const std::string& Element,
                               double* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                               std::int32_t& Status);
void ext_ncd_get_dom_ti_logical(std::int32_t DataHandle, const std::string& Element, bool* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status);
void ext_ncd_get_dom_ti_char(std::int32_t DataHandle, const std::string& Element,
                             std::string& Data, std::int32_t& Status);

}  // namespace tevanor
