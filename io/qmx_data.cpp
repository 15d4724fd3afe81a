/*
 * Defines the shared package state and time_stamp_table, which packs the stamps of slots
 * 1..count() into held at kDateStrLength characters each and answers every later slot with beyond;
 * set grows held as far as it needs, and find searches held before beyond.
 */
#include "qmx_data.hpp"

#include "text.hpp"

namespace tevanor {

std::array<handle_record, kMaxHandles> handle_table;
bool io_not_initialized = true;
std::string message_buffer(kMessageBufferLength, ' ');

std::string_view time_stamp_table::at(std::int32_t slot) const {
  if (slot < 1 || slot > kMaxTimes) return {};
  if (slot <= count()) {
    return std::string_view(held).substr(static_cast<std::size_t>(slot - 1) * kDateStrLength,
                                         kDateStrLength);
  }
  return beyond;
}

void time_stamp_table::set(std::int32_t slot, std::string_view stamp) {
  if (slot < 1 || slot > kMaxTimes) return;
  const std::size_t first = static_cast<std::size_t>(slot - 1) * kDateStrLength;
  // Example: with 2 held stamps, set(5) pads held from 38 to 76 characters with beyond for slots 3
  // and 4, then appends slot 5.
  if (first >= held.size()) {
    // Slots between the held ones and this one hold what lies beyond.
    while (held.size() < first) held += padded(beyond, kDateStrLength);
    held += padded(stamp, kDateStrLength);
    return;
  }
  held.replace(first, kDateStrLength, padded(stamp, kDateStrLength));
}

void time_stamp_table::fill(std::string_view stamp) {
  held.clear();
  beyond = padded(stamp, kDateStrLength);
}

void time_stamp_table::clear() {
  held = std::string();
  beyond = std::string();
}

std::int32_t time_stamp_table::find(std::string_view stamp) const {
  const std::string_view wanted = trim_right(stamp);
  const std::int32_t n = count();
  for (std::int32_t slot = 1; slot <= n; ++slot) {
    if (trim_right(at(slot)) == wanted) return slot;
  }
  // beyond stands for every unheld slot, so a match answers the first of them, n + 1, and only
  // while such a slot exists.
  if (!beyond.empty() && n < kMaxTimes && trim_right(beyond) == wanted) return n + 1;
  return 0;
}

}  // namespace tevanor
