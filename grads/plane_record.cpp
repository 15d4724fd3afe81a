#include "plane_record.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kValueBytes = 4;
constexpr std::size_t kMarkerBytes = 4;
constexpr std::uint64_t kLargestRecord = std::numeric_limits<std::uint32_t>::max();

void put_big_endian(std::uint32_t word, char* out) {
  out[0] = static_cast<char>((word >> 24) & 0xFFu);
  out[1] = static_cast<char>((word >> 16) & 0xFFu);
  out[2] = static_cast<char>((word >> 8) & 0xFFu);
  out[3] = static_cast<char>(word & 0xFFu);
}

// NaN and both infinities are no data a reader can show: they are stored
// as the undefined value.
std::uint32_t stored_word(float value) {
  if (!std::isfinite(value)) value = kUndefinedValue;
  return std::bit_cast<std::uint32_t>(value);
}

[[noreturn]] void refuse(const OutputFile& file, std::int64_t nx, std::int64_t ny,
                         std::size_t count, const char* reason) {
  std::string message = "tevanor: cannot write a record of ";
  message += std::to_string(nx) + " x " + std::to_string(ny) + " values (" +
             std::to_string(count) + " given) to file \"" + file.name() + "\": " + reason;
  fail_run(message);
}

}  // namespace

void encode_plane_record(std::span<const float> values, std::string& bytes) {
  const std::size_t data_bytes = values.size() * kValueBytes;
  bytes.resize(data_bytes + 2 * kMarkerBytes);
  char* out = bytes.data();
  const auto marker = static_cast<std::uint32_t>(data_bytes);
  put_big_endian(marker, out);
  char* data = out + kMarkerBytes;
  for (std::size_t n = 0; n < values.size(); ++n)
    put_big_endian(stored_word(values[n]), data + n * kValueBytes);
  put_big_endian(marker, data + data_bytes);
}

void append_plane_record(OutputFile& file, std::span<const float> values, std::int32_t nx,
                         std::int32_t ny) {
  if (nx < 1 || ny < 1) refuse(file, nx, ny, values.size(), "the plane is empty");
  const std::uint64_t count = static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  if (count != values.size()) refuse(file, nx, ny, values.size(), "the value count differs");
  if (count * kValueBytes > kLargestRecord)
    refuse(file, nx, ny, values.size(), "the record exceeds 4294967295 bytes");
  // One buffer for the whole run: the program writes from one thread, and a
  // plane is converted at once and handed to the file in one write.
  static std::string buffer;
  encode_plane_record(values, buffer);
  file.write(buffer);
}

}  // namespace tevanor
