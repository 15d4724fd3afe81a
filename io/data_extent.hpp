// How many bytes a model file's stored values take, as its header
// declares them, against the length of the file on disk.
//
// A classic-format file (classic, 64-bit offset or 64-bit data) holds
// every value its header declares: the fixed-size variables whole and each
// record variable once per record. The values alone are a lower bound of
// the file's length (the header and any padding come on top), so a file
// shorter than that bound has been cut short: the library would read the
// missing part as zeros. Files of the netCDF-4 format are checked by the
// library itself when they are opened.
#pragma once

#include <cstdint>
#include <string>

namespace tevanor {

struct DataExtent {
  bool classic = false;        // a classic-format file: the bound applies
  std::uint64_t values = 0;    // bytes of the declared values
  std::uint64_t file = 0;      // bytes of the file
  bool short_file() const { return classic && file < values; }
};

// Inquires the file through the netCDF library (opened and closed here);
// false, with `reason` set, when the file cannot be inquired.
bool model_file_data_extent(const std::string& path, DataExtent& extent, std::string& reason);

}  // namespace tevanor
