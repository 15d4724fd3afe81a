/*
 * Builds one frame layout for each data file the run's switches select, reads each file's length
 * and first length marker without blocking, and checks them against the layout. A record is a
 * plane of 4-byte values between two 4-byte markers, and a frame is a fixed number of such
 * records. The length must be a whole number of frames. When the file is not empty, the first
 * marker must equal the plane's byte count. The first file with a fault ends the run through
 * fail_run, with its name in the message.
 */
#include "data_file_checks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "basic_product.hpp"
#include "cfad_product.hpp"
#include "cylinder_files.hpp"
#include "height_level_product.hpp"
#include "output_file.hpp"
#include "pressure_level_product.hpp"
#include "sigma_level_product.hpp"
#include "stop.hpp"
#include "swath_product.hpp"

namespace tevanor {

namespace {

constexpr std::uint64_t kMarkerBytes = 4;  // each length marker of a record
constexpr std::uint64_t kValueBytes = 4;

// Gives one layout for each selected product, in switch order. The basic product adds two files.
// The cylinder grid has one more point than n_az and n_r on each axis, and the cfad file is one
// record of kCfadBins by nz values.
std::vector<DataFrameLayout> selected_layouts(const RunConfig& config, const GridSizes& sizes,
                                              const ProductGrids& g) {
  const RunSwitches& on = config.switches;
  std::vector<DataFrameLayout> layouts;
  if (on.do_swath)
    layouts.push_back({OutputFileId::SwathStdDat, kSwathRecordCount, g.swath_nx, g.swath_ny});
  if (on.do_sigma)
    layouts.push_back({OutputFileId::SigmaLevDat, sigma_level_frame_records(sizes.nz), g.level.nx,
                       g.level.ny});
  if (on.do_pressure)
    layouts.push_back({OutputFileId::PressLevDat, pressure_level_frame_records(kPressureLevelCount),
                       g.level.nx, g.level.ny});
  if (on.do_basic) {
    layouts.push_back({OutputFileId::BasicStdDat, kBasicRecordCount, g.basic_nx, g.basic_ny});
    layouts.push_back({OutputFileId::Bas2dStdDat, kBasicStackPlanes, g.basic_nx, g.basic_ny});
  }
  if (on.do_height)
    layouts.push_back({OutputFileId::HeightLevDat, height_level_frame_records(kHeightLevelCount),
                       g.level.nx, g.level.ny});
  if (on.do_cylinder)
    layouts.push_back({OutputFileId::HeightCylDat, kCylinderFrameRecords, g.cylinder.n_az + 1,
                       g.cylinder.n_r + 1});
  if (on.do_cfad) layouts.push_back({OutputFileId::CfadsDemoDat, 1, kCfadBins, sizes.nz});
  return layouts;
}

// What the checks read of a data file: its length, and its first length
// marker (big-endian), 0 when the file holds less.
struct DataFileStart {
  std::uint64_t length = 0;
  std::uint32_t first_marker = 0;
};

// Ends the run with the system's text for `err` after the file's name.
[[noreturn]] void fail_data_file(const std::string& name, int err) {
  fail_run("tevanor: data file \"" + name + "\": " + std::strerror(err));
}

// The length of a file the run may append to but not read, whose marker
// cannot be read.
DataFileStart unreadable_data_file_start(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) fail_data_file(name, errno);
  if (!S_ISREG(status.st_mode))
    fail_run(not_regular_output_file_text(name, file_kind_text(status.st_mode)));
  // The marker stays 0 because none of the file's bytes are read; only stat's length is used.
  return {static_cast<std::uint64_t>(status.st_size), 0};
}

// Reads the start of the data file without blocking on it: a file that is
// not a regular file (a named pipe given the name since the run opened
// it) ends the run, as the open does.
DataFileStart read_data_file_start(const std::string& name) {
  // O_NONBLOCK keeps the open from waiting on a named pipe. Only EACCES falls back to stat, and
  // any other open failure ends the run.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) return unreadable_data_file_start(name);
  if (fd < 0) fail_data_file(name, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) fail_data_file(name, errno);
  if (!S_ISREG(status.st_mode))
    fail_run(not_regular_output_file_text(name, file_kind_text(status.st_mode)));
  DataFileStart start{static_cast<std::uint64_t>(status.st_size), 0};
  std::array<unsigned char, kMarkerBytes> bytes{};
  ssize_t n = 0;
  do {
    // Reads at offset 0 and retries while a signal interrupts the read.
    n = ::pread(fd, bytes.data(), bytes.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) fail_data_file(name, errno);
  // Takes the marker only from a full 4-byte read, most significant byte first: bytes 00 00 01 90
  // give 400. A shorter file leaves it 0.
  if (static_cast<std::size_t>(n) == bytes.size())
    start.first_marker = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  // A failed close ends the run like a failed read.
  if (::close(fd) != 0) fail_data_file(name, errno);
  return start;
}

}  // namespace

// For example, a 101 x 81 plane holds 4 * 8181 = 32724 value bytes, plus 8 marker bytes, giving
// 32732.
std::uint64_t DataFrameLayout::record_bytes() const {
  return kValueBytes * static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny) +
         2 * kMarkerBytes;
}

// Four such records make a frame of 4 * 32732 = 130928 bytes.
std::uint64_t DataFrameLayout::frame_bytes() const {
  return static_cast<std::uint64_t>(records) * record_bytes();
}

std::string data_file_fault(const DataFrameLayout& layout, std::uint64_t length,
                            std::uint32_t marker) {
  // Counts only the values, which is what a record's leading marker holds.
  const std::uint64_t plane = layout.record_bytes() - 2 * kMarkerBytes;
  const std::string frame = std::to_string(layout.records) + " records of " +
                            std::to_string(layout.nx) + " x " + std::to_string(layout.ny) +
                            " values, " + std::to_string(layout.frame_bytes()) + " bytes";
  // The length test comes first. An empty file passes both tests, since 0 frames divide evenly and
  // the marker test needs a positive length.
  if (length % layout.frame_bytes() != 0)
    return "it holds " + std::to_string(length) +
           " bytes, not a whole number of this run's frames (" + frame + ")";
  if (length > 0 && marker != plane)
    return "its first record holds " + std::to_string(marker) + " bytes of values, this run's " +
           "records " + std::to_string(plane) + " (a frame: " + frame + ")";
  return {};
}

void check_whole_frames(const RunConfig& config, const GridSizes& sizes,
                        const ProductGrids& grids, const OutputFileSet& files) {
  // Checks the files in layout order and stops the run at the first fault found.
  for (const DataFrameLayout& layout : selected_layouts(config, sizes, grids)) {
    const std::string& name = files.file(layout.file).name();
    const DataFileStart start = read_data_file_start(name);
    const std::string fault = data_file_fault(layout, start.length, start.first_marker);
    if (!fault.empty())
      fail_run("tevanor: data file \"" + name + "\" is damaged or was made with other settings: " +
               fault);
  }
}

}  // namespace tevanor
