// qmx_io, writing side: creating a model file and its dry run, field
// writes, global attribute writes, variable attributes and the
// time-dependent metadata families.
//
// A model file is written in this order:
//   ext_ncd_open_for_write_begin            state FILE_DRY_RUN
//   per variable: ext_ncd_write_field (training), its ext_ncd_put_var_ti_*
//     attributes and its ext_ncd_put_var_td_* / ext_ncd_put_dom_td_*
//     definitions
//   ext_ncd_open_for_write_commit           state FILE_WRITING
//   ext_ncd_put_dom_ti_*                    only before the first field write
//   per time stamp: ext_ncd_write_field, ext_ncd_put_var_td_*, ...
//   ext_ncd_ioclose
//
// The conventions are those of qmx_io.hpp: Status last; fixed-length,
// blank-padded texts and names (in texts const std::string& of their
// declared length, out texts std::string& of theirs); warnings ending in
// their fixed site numbers; extent vectors one entry per dimension in
// memory order. Field values are interpreted by FieldType (TYPE_REAL float,
// TYPE_DOUBLE double, TYPE_INTEGER std::int32_t, TYPE_LOGICAL std::int32_t,
// non-zero = true). Metadata values are typed arrays of Count values;
// logical metadata values are bool.
#pragma once

#include <cstdint>
#include <string>

namespace tevanor {

// ---- Creating and committing -------------------------------------------------

// Creates FileName (an existing file is replaced) with "Time", "DateStrLen"
// and "Times" and starts its dry run. "REAL_OUTPUT_SIZE=4" anywhere in
// Options stores 8-byte real fields as 4-byte reals.
void ext_ncd_open_for_write_begin(const std::string& FileName, std::int32_t Context,
                                  std::int32_t IoContext, const std::string& Options,
                                  std::int32_t& DataHandle, std::int32_t& Status);
// Ends the dry run: the file leaves netCDF define mode, state FILE_WRITING.
void ext_ncd_open_for_write_commit(std::int32_t DataHandle, std::int32_t& Status);

// ---- Fields ----------------------------------------------------------------

// In the dry run: trains VarName (defines its dimensions, its variable and
// the "FieldType" and "MemoryOrder" attributes; Field is not read). After
// the commit, and in a file opened for update: writes the section
// SectionStart..SectionEnd of Field (bounds MemoryStart..MemoryEnd) at the
// time stamp DateStr. DimensionNames holds one name per memory-order
// dimension (blank, or NUL and blanks, for an automatic dimension); it is
// read in the dry run only and may be nullptr there for all-automatic names.
// A section that leaves the memory bounds, or is empty, is refused
// (STATUS_DIMENSIONS_INCONSISTENT) before Field is read; a memory order
// whose number of dimensions differs from the stored variable's is refused
// (STATUS_VARIABLE_NOT_3D) before anything is written.
void ext_ncd_write_field(std::int32_t DataHandle, const std::string& DateStr,
                         const std::string& VarName, const void* Field, std::int32_t FieldType,
                         std::int32_t Context, std::int32_t IoContext,
                         std::int32_t DomainContext, const std::string& MemoryOrder,
                         const std::string& FieldTag, const std::string* DimensionNames,
                         const std::int32_t* DomainStart, const std::int32_t* DomainEnd,
                         const std::int32_t* MemoryStart, const std::int32_t* MemoryEnd,
                         const std::int32_t* SectionStart, const std::int32_t* SectionEnd,
                         std::int32_t& Status);

// ---- Global attributes (writing) -------------------------------------------
//
// Written only after the commit and before the first field write; outside
// that window a call writes nothing (STATUS_OK, no message) or refuses.

void ext_ncd_put_dom_ti_real(std::int32_t DataHandle, const std::string& Element,
                             const float* Data, std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_dom_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::int32_t* Data, std::int32_t Count,
                                std::int32_t& Status);
void ext_ncd_put_dom_ti_double(std::int32_t DataHandle, const std::string& Element,
                               const double* Data, std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_dom_ti_logical(std::int32_t DataHandle, const std::string& Element,
                                const bool* Data, std::int32_t Count, std::int32_t& Status);
// The text without its trailing blanks (an all-blank text: length zero).
void ext_ncd_put_dom_ti_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& Data, std::int32_t& Status);

// The slot's first_operation flag; a failed lookup warns and answers false.
bool ncd_is_first_operation(std::int32_t DataHandle);
// True when a global attribute may be written now.
bool ncd_ok_to_put_dom_ti(std::int32_t DataHandle);

// ---- Variable attributes ----------------------------------------------------
//
// put: in the dry run, on a trained variable. get: in a file opened for
// reading and committed; Data receives at most Count values, DeliveredCount
// how many (STATUS_MORE_DATA_AVAILABLE, no message, when more are stored).

void ext_ncd_put_var_ti_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, const float* Data, std::int32_t Count,
                             std::int32_t& Status);
void ext_ncd_put_var_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, const std::int32_t* Data,
                                std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_var_ti_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& VarName, const double* Data,
                               std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_var_ti_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, const bool* Data, std::int32_t Count,
                                std::int32_t& Status);
// The text without trailing blanks; an all-blank text is one NUL character.
void ext_ncd_put_var_ti_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, const std::string& Data,
                             std::int32_t& Status);

void ext_ncd_get_var_ti_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, float* Data, std::int32_t Count,
                             std::int32_t& DeliveredCount, std::int32_t& Status);
void ext_ncd_get_var_ti_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, std::int32_t* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status);
void ext_ncd_get_var_ti_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& VarName, double* Data, std::int32_t Count,
                               std::int32_t& DeliveredCount, std::int32_t& Status);
void ext_ncd_get_var_ti_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& VarName, bool* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status);
// The stored characters replace the first characters of Data; the others
// are left as they are.
void ext_ncd_get_var_ti_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& VarName, std::string& Data,
                             std::int32_t& Status);

// ---- Time-dependent metadata ------------------------------------------------
//
// put: in the dry run defines the item (row length Count, or the size of
// Data for text); after the commit writes one row at DateStr. get: reads one
// row at DateStr (its first 19 characters) of a file opened for reading.
// The dom_td operations are the var_td ones for the whole file (variable
// name "E_X_T_D_O_M_A_I_N_M_E_T_A_DATA_").
//
// Every item is stored in a variable whose name is formed from the element
// and the variable name (getname). An item whose formed name is longer than
// 80 characters, or equal to the formed name of another item already
// defined (elements that differ only in case or in "-", ":" and "_", for
// example), is refused by the put operations (STATUS_STRING_TOO_LONG,
// STATUS_TWO_TRAININGS) with a warning.

void ext_ncd_put_var_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName,
                             const float* Data, std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_var_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                const std::int32_t* Data, std::int32_t Count,
                                std::int32_t& Status);
void ext_ncd_put_var_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, const std::string& VarName,
                               const double* Data, std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_var_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                const bool* Data, std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_var_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName,
                             const std::string& Data, std::int32_t& Status);

void ext_ncd_get_var_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName, float* Data,
                             std::int32_t Count, std::int32_t& DeliveredCount,
                             std::int32_t& Status);
void ext_ncd_get_var_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                std::int32_t* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status);
void ext_ncd_get_var_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, const std::string& VarName,
                               double* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                               std::int32_t& Status);
void ext_ncd_get_var_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::string& VarName,
                                bool* Data, std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status);
// Data becomes blanks, then receives the row in front.
void ext_ncd_get_var_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& VarName,
                             std::string& Data, std::int32_t& Status);

void ext_ncd_put_dom_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const float* Data, std::int32_t Count,
                             std::int32_t& Status);
void ext_ncd_put_dom_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const std::int32_t* Data,
                                std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_dom_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, const double* Data,
                               std::int32_t Count, std::int32_t& Status);
void ext_ncd_put_dom_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, const bool* Data, std::int32_t Count,
                                std::int32_t& Status);
void ext_ncd_put_dom_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, const std::string& Data,
                             std::int32_t& Status);

void ext_ncd_get_dom_td_real(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, float* Data, std::int32_t Count,
                             std::int32_t& DeliveredCount, std::int32_t& Status);
void ext_ncd_get_dom_td_integer(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, std::int32_t* Data,
                                std::int32_t Count, std::int32_t& DeliveredCount,
                                std::int32_t& Status);
void ext_ncd_get_dom_td_double(std::int32_t DataHandle, const std::string& Element,
                               const std::string& DateStr, double* Data, std::int32_t Count,
                               std::int32_t& DeliveredCount, std::int32_t& Status);
void ext_ncd_get_dom_td_logical(std::int32_t DataHandle, const std::string& Element,
                                const std::string& DateStr, bool* Data, std::int32_t Count,
                                std::int32_t& DeliveredCount, std::int32_t& Status);
void ext_ncd_get_dom_td_char(std::int32_t DataHandle, const std::string& Element,
                             const std::string& DateStr, std::string& Data,
                             std::int32_t& Status);

// The metadata variable name of Element of VarName: "MD___", Element
// without trailing blanks, VarName cut or padded to 31 characters, all cut
// or padded to Name's declared length, then lowered ("A" to "Z") with "-"
// and ":" turned into "_". Status is always STATUS_OK.
void getname(const std::string& Element, const std::string& VarName, std::string& Name,
             std::int32_t& Status);

}  // namespace tevanor
