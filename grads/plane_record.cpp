#include "plane_record.hpp"

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "cpu_features.hpp"
#include "region_failure.hpp"
#include "stop.hpp"
#include "thread_team.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kValueBytes = 4;
constexpr std::size_t kMarkerBytes = 4;
constexpr std::uint64_t kLargestRecord = std::numeric_limits<std::uint32_t>::max();
// Bytes of encoded records and scratch planes a run of records keeps in
// flight at most (two batches): few enough that a record is still in the
// processor's caches when the calling thread hands it to the system, which
// copies it several times faster from there than from memory (measured:
// 4 MB writes faster than 8 or 16 MB, and holds less memory).
constexpr std::size_t kBytesInFlight = std::size_t{4} << 20;
// Records a batch holds per thread, within that bound: the threads meet
// once a batch.
constexpr std::size_t kRecordsPerThread = 4;

void put_big_endian(std::uint32_t word, char* out) {
  out[0] = static_cast<char>((word >> 24) & 0xFFu);
  out[1] = static_cast<char>((word >> 16) & 0xFFu);
  out[2] = static_cast<char>((word >> 8) & 0xFFu);
  out[3] = static_cast<char>(word & 0xFFu);
}

// The exponent bits of a 4-byte IEEE real: all set in NaN and both
// infinities, and in no finite value.
constexpr std::uint32_t kExponentBits = 0x7F800000u;

// NaN and both infinities are no data a reader can show: they are stored
// as the undefined value.
std::uint32_t stored_word(std::uint32_t bits) {
  return (bits & kExponentBits) == kExponentBits ? std::bit_cast<std::uint32_t>(kUndefinedValue)
                                                 : bits;
}

// The word with its most significant byte first in memory.
std::uint32_t big_endian_word(std::uint32_t word) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap32(word);
  return word;
}

[[noreturn]] void refuse(const OutputFile& file, std::int64_t nx, std::int64_t ny,
                         std::size_t count, const char* reason) {
  std::string message = "tevanor: cannot write a record of ";
  message += std::to_string(nx) + " x " + std::to_string(ny) + " values (" +
             std::to_string(count) + " given) to file \"" + file.name() + "\": " + reason;
  fail_run(message);
}

void check_plane(const OutputFile& file, std::int32_t nx, std::int32_t ny, std::size_t given) {
  if (nx < 1 || ny < 1) refuse(file, nx, ny, given, "the plane is empty");
  const std::uint64_t count = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  if (count != given) refuse(file, nx, ny, given, "the value count differs");
  if (!plane_fits_record(nx, ny)) refuse(file, nx, ny, given, "the record exceeds 4294967295 bytes");
}

// The values of a plane as stored, one after another (the two ranges do
// not overlap; whole words are moved, several times faster than bytes).
void encode_values_in_turn(const float* __restrict values, std::size_t count,
                           char* __restrict out) {
  for (std::size_t n = 0; n < count; ++n) {
    std::uint32_t bits;
    std::memcpy(&bits, values + n, kValueBytes);
    const std::uint32_t word = big_endian_word(stored_word(bits));
    std::memcpy(out + n * kValueBytes, &word, kValueBytes);
  }
}

// Values fetched ahead of the encoding (4 KB): the planes come from memory
// rather than the caches, and one thread streams them about a third faster
// when it asks for them early.
constexpr std::size_t kFetchAhead = 1024;

// The same, eight values at a time with AVX2, whose wider loads also bring
// the values in faster. The words are the ones encode_values_in_turn
// makes; the host is little-endian.
[[gnu::target("avx2")]] void encode_values_avx2(const float* __restrict values, std::size_t count,
                                                char* __restrict out) {
  constexpr std::size_t kLanes = 8;
  const __m256i exponent = _mm256_set1_epi32(static_cast<int>(kExponentBits));
  const __m256i undefined =
      _mm256_set1_epi32(static_cast<int>(std::bit_cast<std::uint32_t>(kUndefinedValue)));
  // Reverses the four bytes of every word.
  const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,
                                           3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  std::size_t n = 0;
  for (; n + kLanes <= count; n += kLanes) {
    if (n % (2 * kLanes) == 0 && n + kFetchAhead < count)
      _mm_prefetch(reinterpret_cast<const char*>(values + n + kFetchAhead), _MM_HINT_T0);
    __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + n));
    const __m256i not_finite = _mm256_cmpeq_epi32(_mm256_and_si256(bits, exponent), exponent);
    bits = _mm256_blendv_epi8(bits, undefined, not_finite);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n * kValueBytes),
                        _mm256_shuffle_epi8(bits, reverse));
  }
  encode_values_in_turn(values + n, count - n, out + n * kValueBytes);
}

void encode_values(const float* values, std::size_t count, char* out) {
  static const bool avx2 = std::endian::native == std::endian::little && cpu_has_avx2();
  if (avx2)
    encode_values_avx2(values, count, out);
  else
    encode_values_in_turn(values, count, out);
}

// One record of a run in the making: the source's scratch planes, the
// encoded record and the number of values the source gave.
struct RecordSlot {
  std::vector<float> scratch;
  std::string bytes;
  std::size_t given = 0;
};

// Installed with the first code that runs parallel loops in a process.
[[maybe_unused]] const bool kForkGuard = (guard_forked_children(), true);

// The slots of the calling thread (two threads may write runs of records to
// two files at once), kept for the whole run so that their pages are taken
// once. They are never destroyed: a run that ends while threads still
// encode (a write that fails) leaves them in place.
std::vector<RecordSlot>& record_slots() {
  thread_local auto* slots = new std::vector<RecordSlot>();
  return *slots;
}

}  // namespace

bool plane_fits_record(std::int64_t nx, std::int64_t ny) {
  if (nx < 1 || ny < 1) return false;
  const auto count = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  return count <= kLargestRecord / kValueBytes;
}

void encode_plane_record(std::span<const float> values, std::string& bytes) {
  const std::size_t data_bytes = values.size() * kValueBytes;
  bytes.resize(data_bytes + 2 * kMarkerBytes);
  char* out = bytes.data();
  const auto marker = static_cast<std::uint32_t>(data_bytes);
  put_big_endian(marker, out);
  char* data = out + kMarkerBytes;
  encode_values(values.data(), values.size(), data);
  put_big_endian(marker, data + data_bytes);
}

void append_plane_record(OutputFile& file, std::span<const float> values, std::int32_t nx,
                         std::int32_t ny) {
  check_plane(file, nx, ny, values.size());
  // One buffer a thread for the whole run: a plane is converted at once and
  // handed to the file in one write.
  thread_local std::string buffer;
  encode_plane_record(values, buffer);
  file.write(buffer);
}

void append_plane_records(OutputFile& file, std::size_t count, std::int32_t nx,
                          std::int32_t ny, int scratch_planes, const PlaneSource& source,
                          const RecordsWritten& written) {
  if (count == 0) return;
  // A plane that no record can hold is refused before any source runs.
  if (!plane_fits_record(nx, ny)) check_plane(file, nx, ny, 0);
  const std::size_t plane = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);

  // Two batches in flight: while the calling thread writes one, the threads
  // fill and encode the next.
  const std::size_t scratch_values = static_cast<std::size_t>(scratch_planes) * plane;
  const std::size_t slot_bytes = plane * kValueBytes + 2 * kMarkerBytes + scratch_values * 4;
  const auto threads = static_cast<std::size_t>(std::max(1, omp_get_max_threads()));
  const std::size_t batch =
      std::clamp<std::size_t>(kBytesInFlight / 2 / slot_bytes, 1, kRecordsPerThread * threads);
  const std::size_t depth = 2 * batch;
  std::vector<RecordSlot>& slots = record_slots();
  if (slots.size() < depth) slots.resize(depth);
  for (std::size_t n = 0; n < depth; ++n) {
    slots[n].scratch.resize(scratch_values);
    slots[n].bytes.resize(plane * kValueBytes + 2 * kMarkerBytes);
  }

  const std::size_t batches = (count + batch - 1) / batch;
  const auto write_batch = [&](std::size_t b) {
    const std::size_t end = std::min(count, (b + 1) * batch);
    for (std::size_t r = b * batch; r < end; ++r) {
      const RecordSlot& slot = slots[r % depth];
      check_plane(file, nx, ny, slot.given);
      file.write(slot.bytes);
    }
    if (written) written(end);
  };
  // A source or `written` that throws (an allocation that fails) stops the
  // run of records; the exception leaves from the calling thread.
  RegionFailure failure;
#pragma omp parallel
  {
    for (std::size_t b = 0; b <= batches; ++b) {
#pragma omp master
      if (b > 0) failure.run([&] { write_batch(b - 1); });
      if (b < batches) {
        const std::size_t first = b * batch, last = std::min(count, first + batch);
#pragma omp for schedule(dynamic, 1)
        for (std::size_t r = first; r < last; ++r) {
          failure.run([&] {
            RecordSlot& slot = slots[r % depth];
            const std::span<const float> values = source(r, slot.scratch);
            slot.given = values.size();
            if (slot.given == plane) encode_plane_record(values, slot.bytes);
          });
        }
      }
    }
  }
  failure.rethrow();
}

void append_plane_records(OutputFile& file, std::span<const std::span<const float>> planes,
                          std::int32_t nx, std::int32_t ny) {
  append_plane_records(file, planes.size(), nx, ny, 0,
                       [planes](std::size_t record, std::span<float>) { return planes[record]; });
}

}  // namespace tevanor
