// Big-endian sequential records: the only structure of a product's data
// file. A record is
//   N (4 bytes, unsigned, big-endian)  the number of data bytes
//   N bytes                            4-byte IEEE reals, each big-endian
//   N again
// with no file header and nothing between records. One record holds one
// x-y plane of nx * ny values, x fastest. The byte order is produced
// explicitly, whatever the host's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "output_file.hpp"

namespace tevanor {

// Whether one record can hold a plane of nx * ny values: at least one value,
// and a byte count that fits the record's 32-bit count.
bool plane_fits_record(std::int64_t nx, std::int64_t ny);

// Encodes one record of the values into `bytes` (replacing its content;
// the capacity is kept, so a buffer reused plane after plane allocates
// once). A non-finite value (NaN, plus or minus infinity) is stored as the
// undefined value: the products mark a missing point with the undefined
// value, and a reader would show an infinity as data.
void encode_plane_record(std::span<const float> values, std::string& bytes);

// Appends one record of the nx * ny values of one plane to the data file.
// The values must be exactly nx * ny and the record's byte count must fit
// in 32 bits; otherwise the run ends with a diagnostic (exit status 127).
// Write failures end the run through OutputFile.
void append_plane_record(OutputFile& file, std::span<const float> values, std::int32_t nx,
                         std::int32_t ny);

// The values of record `record` (0-based) of a run of records: a view of
// an array that outlives the call, or of `scratch` (room for the planes the
// caller asked for, each nx * ny values) after the source has filled it.
// Sources of different records are called at the same time from several
// threads, so a source may only write its own scratch.
using PlaneSource =
    std::function<std::span<const float>(std::size_t record, std::span<float> scratch)>;

// Appends `count` records of nx * ny values each, in record order, as
// append_plane_record would one after another. The sources and the
// encoding run on the threads while records already encoded are written,
// in order, by the calling thread; a record of the wrong size ends the run
// (exit status 127) with the records before it written.
//
// `written`, when given, is called on the calling thread each time records
// have been handed to the file, with the number written so far: the
// sources of those records are not called or read again.
//
// A source or `written` that throws (an allocation that fails) ends the
// run of records: no later source is started, and once the threads are
// done the first exception is thrown again on the calling thread, with
// only whole records before the failing one written.
using RecordsWritten = std::function<void(std::size_t written)>;
void append_plane_records(OutputFile& file, std::size_t count, std::int32_t nx,
                          std::int32_t ny, int scratch_planes, const PlaneSource& source,
                          const RecordsWritten& written = {});

// The same for planes that are views already.
void append_plane_records(OutputFile& file, std::span<const std::span<const float>> planes,
                          std::int32_t nx, std::int32_t ny);

}  // namespace tevanor
