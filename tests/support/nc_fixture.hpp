// Small netCDF files for tests: CDL text written to a file and turned into
// a classic-format netCDF file by ncgen, and a helper to list the values of
// a CDL data section.
//
// Header-only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "run_program.hpp"

namespace tevanor::test {

// Writes `cdl` next to `file` (as file.cdl) and makes `file` from it with
// `ncgen -k classic`; true on success.
inline bool make_nc_file(const std::filesystem::path& file, const std::string& cdl) {
  const std::filesystem::path source = file.string() + ".cdl";
  write_file(source, cdl);
  const std::string command =
      "ncgen -k classic -o '" + file.string() + "' '" + source.string() + "'";
  return std::system(command.c_str()) == 0;
}

// "v(0), v(1), ..., v(count - 1)" for a CDL data section.
inline std::string cdl_list(int count, const std::function<std::string(int)>& value) {
  std::string list;
  for (int n = 0; n < count; ++n) {
    if (n > 0) list += ", ";
    list += value(n);
  }
  return list;
}

}  // namespace tevanor::test
