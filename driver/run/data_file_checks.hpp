// The data files a run appends to must hold whole frames of this run.
//
// Each product appends, per frame, a fixed number of sequential records of
// one plane size, both decided by the settings and the domain. A data file
// whose length is not a whole number of such frames, or whose first record
// is not of this run's plane size, was damaged or made with other settings:
// appending to it would make GrADS misread every frame after it.
#pragma once

#include <cstdint>
#include <string>

#include "agrid_fields.hpp"
#include "output_file_set.hpp"
#include "run_settings.hpp"
#include "settings_checks.hpp"

namespace tevanor {

// One frame of a data file: `records` records of nx x ny 4-byte values.
struct DataFrameLayout {
  OutputFileId file;
  std::int64_t records = 0;
  std::int64_t nx = 0, ny = 0;
  std::uint64_t record_bytes() const;  // the record with its two length markers
  std::uint64_t frame_bytes() const;
};

// Why a data file of `length` bytes that starts with the length marker
// `first_marker` (when it holds at least 4 bytes) is not whole frames of
// the layout; empty when it is.
std::string data_file_fault(const DataFrameLayout& layout, std::uint64_t length,
                            std::uint32_t first_marker);

// Checks every data file the run's switches select, before the first frame
// writes; a file that is not whole frames ends the run with a diagnostic
// naming it (exit status 127).
void check_whole_frames(const RunConfig& config, const GridSizes& sizes,
                        const ProductGrids& grids, const OutputFileSet& files);

}  // namespace tevanor
