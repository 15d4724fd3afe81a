// module_dravo_static: the reader of a model domain's static grid file
// (terrain, land use and similar fields on the model grid).
//
// The file lies under a data root directory: "<root>/static/static.dravo",
// or, when that does not exist, "<root>/static/static.dravo.rotlat" (the
// root without its trailing blanks). The reader works on a netCDF id of its
// own, apart from the handle table, reports on standard output and ends the
// run (text "open_dravo_static" on the error stream, exit status 1) when no
// static file can be opened.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tevanor {

// Opens the static file read-only and returns its netCDF id; returns only on
// success.
void open_dravo_static(const std::string& DataRoot, std::int32_t& FileId);

// The lengths of the file's dimensions "x" and "y", printed on one line
// (0 for a dimension the file lacks).
void get_dravo_static_dims(const std::string& DataRoot, std::int32_t& XDimension,
                           std::int32_t& YDimension);

// Reads the whole variable VarName (trailing blanks dropped) as 4-byte
// reals into Data, the fastest file dimension first. When the variable is
// missing, does not fit into Data or cannot be read, prints "Problem
// getting 2D data." and leaves Data as it was.
void get_dravo_static_2d(const std::string& DataRoot, const std::string& VarName,
                         std::span<float> Data);

}  // namespace tevanor
