// The settings a forecast's frames are made with.
//
// Every frame of a forecast is made with the same arguments, but for the
// history file (one per frame) and tdef_count (the number of times the
// descriptors declare, which a caller may change: each frame's
// descriptors then declare the new count). A frame made with other
// settings would not fit the frames before it: the sigma-level product
// switched off for one frame and on again for the next shifts every later
// time of its data file, another grid or storm mixes two forecasts in one
// track. So the record of frames held (held_frames.hpp) keeps the settings
// of positions 2 to 28, and a frame run with others is refused.
//
// Settings are compared as the run holds them once read, not as they were
// typed: a number by its value ("1" and "1.0", "0.1" and "0.10" are the
// same real, "01" and "1" the same integer), a text by the characters the
// run uses, cut or padded to its width ("TEVAX" is the technique "TEVA"),
// and aspect_ratio 0 as the 0.8 that replaces it. A switch is compared by
// its value, not by its effect: 0 and 2 both leave a product off, but they
// are different arguments, and the record keeps what the frames were run
// with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "run_settings.hpp"

namespace tevanor {

inline constexpr int kFirstKeptSetting = 2;   // do_sigma
inline constexpr int kLastKeptSetting = 28;   // accumulate_precip

// The value of the setting of `position` as the record and the messages
// show it: an integer in decimal ("2024091000"), a real as the shortest
// text that reads back as it ("0.1", "300"), a text of its width between
// quotation marks ("\"TEVA\"", "\" 9\"").
std::string setting_value_text(const RunSettings& settings, int position);

// Reads a value as setting_value_text shows it into the setting; false,
// the setting unchanged, when `text` is not the text of a value of it.
bool read_setting_value(std::string_view text, int position, RunSettings& settings);

// The width of the text setting of `position`; 0 for a number.
std::size_t text_setting_width(int position);

// The position of the first kept setting in which `run` differs from
// `kept`; 0 when none does.
int first_differing_setting(const RunSettings& kept, const RunSettings& run);

}  // namespace tevanor
