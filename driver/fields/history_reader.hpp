// Reading the model history file: the open, the domain attributes, the
// A-grid field set and the fields of one time frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "agrid_fields.hpp"
#include "array.hpp"
#include "field_storage.hpp"
#include "run_settings.hpp"

namespace tevanor {

// Which history fields the current frame supplied, by their position in the
// history-field table.
struct SuppliedFields {
  std::vector<bool> by_index = std::vector<bool>(kHistoryFieldCount, false);
  bool has(int index) const { return by_index[static_cast<std::size_t>(index)]; }
  void clear() { by_index.assign(kHistoryFieldCount, false); }
};

// Positions of the history fields in the history-field table.
enum HistoryField : int {
  kU10, kV10, kMSLP, kACPREC, kNPREC, kXTIME, kHLAT, kHLON, kZ0, kSM,
  kFIS, kSST, kQS, kTHS, kUSTAR, kTWBS, kQWBS, kU, kV, kW, kT, kQ, kPINT, kCWM
};

// The values of one variable as read (real or integer).
struct ReadBuffers {
  ScratchValues reals;
  std::vector<std::int32_t> integers;
};

// Working storage of the frame reader: the read buffers of a variable
// (grown to the largest variable), the layer-mean buffer, the two E-grid
// 10 m winds and the layer depth dp (nx x ny x nz, mb) that the
// derived-field steps use. All but the read and layer buffers are kept for
// the whole run; with a three-dimensional product those two are given back
// at the end of each frame's read, for the frame's later arrays.
struct FrameWork {
  // Two, so that with a three-dimensional product the next variable is
  // read while the last one is converted; otherwise only the first.
  std::array<ReadBuffers, 2> read;
  ScratchValues layer_buffer;
  // Written whole by a frame that supplies U10 and V10, read only then.
  ScratchValues u10_egrid, v10_egrid;
  Field3 dp;
  SuppliedFields supplied;       // by the current frame
  SuppliedFields ever_supplied;  // by any frame of the run so far
  // Why the current frame skipped a field the run needs and no frame has
  // supplied, when it did so for the field's type; empty otherwise.
  std::array<std::string, kHistoryFieldCount> skipped_for_type;
};

// Opens the history file and prints its "Reading " lines; a file that
// cannot be opened ends the run with the "Error opening" lines on standard
// output and, on the error stream after the access layer's own lines,
//   tevanor: the history file "PATH" cannot be opened: the access layer
//   answers status -1021 (NetCDF error), and the lines before this one say why
// and then the stop notice (exit 1). A path that names something other than a regular file (a FIFO,
// a device, a directory; never opened, so nothing blocks), a classic file
// shorter than the values its header declares, and a file with two frames
// of one time stamp end the run with a message (exit 1). The path is
// examined and opened under one name: a relative one is handed to the
// library as "./PATH", which it cannot take for another file.
std::int32_t open_history_file(const RunSettings& settings);

// Reads the eight domain attributes, derives the grid sizes (in 64-bit
// arithmetic) and the grid flags. A missing attribute, a real attribute
// that is not finite, a DX, DY or DT that is not positive, a DX or DY
// that spreads the grid over more than the sphere (its columns over more
// than 360 rotated degrees, its rows over more than 180), a grid the
// conversions cannot handle, and a grid dimension attribute that
// disagrees with the lengths an active field is stored with end the run
// with a message naming the attribute (exit 1), before anything is
// allocated from the sizes.
void read_domain_attributes(std::int32_t handle, RunConfig& config, GridSizes& sizes,
                            DomainAttributes& domain);

// Allocates the members of the A-grid field set (cleared to zero) and the
// reader's working storage; without a three-dimensional product only sm,
// p0, prc, u10, v10 and z0t (the others, dp and the layer buffer stay
// empty).
void allocate_agrid_field_set(const GridSizes& sizes, bool any_3d_product, AGridFields& fields,
                              FrameWork& work);

// A frame's time stamp as lines and messages show it: up to its first NUL
// (a stamp shorter than the file's stamp length is padded with NULs),
// without trailing blanks.
std::string time_stamp_text(const std::string& date_str);

// The field info line of one variable read.
std::string field_info_line(const std::string& var_name, std::int32_t ndim,
                            const std::int32_t* domain_end, const std::string& memory_order,
                            const std::string& date_str);

// Reads the active history fields of the current frame onto the A-grid,
// then finishes the precipitation and the 10 m wind. A field's stored
// shape is checked before its buffer is sized. An active field that is
// skipped for its type (or because the access layer cannot describe it)
// gets a warning on the error stream that says how it is stored and what
// the run reads it as. When a field the run needs has not been supplied
// by this or an earlier frame (the message then says why this frame's was
// skipped, when it was for its type), XTIME, HLAT or HLON is not finite,
// or XTIME gives a forecast hour the records' hour columns cannot hold
// (-99 to 999: the run summary's three columns), the frame stops with a
// message naming the value (exit 1) before anything of it is written. A
// read the access layer refuses ends the run after the access layer's
// lines and the two " Error in reading data:" lines on standard output,
// with the field named on the error stream and then the stop notice:
//   tevanor: history field "U10" of the frame 2024-09-10_00:00:00 cannot be
//   read: the access layer answers status -1021 (NetCDF error), and the
//   lines before this one say why
// (one line; exit 1).
void read_history_frame(std::int32_t handle, const RunConfig& config, const GridSizes& sizes,
                        const DomainAttributes& domain, FrameScalars& frame,
                        AGridFields& fields, FrameWork& work);

// Precipitation after the variable loop: mm, or a rate in mm/hr since the
// last bucket reset. A bucket that rounds to 0 minutes gives the
// accumulation in mm; one beyond the 32-bit range stops the run (exit 1).
void finish_precipitation(bool accumulate, float xtime, float bucket, Field2& prc);

}  // namespace tevanor
