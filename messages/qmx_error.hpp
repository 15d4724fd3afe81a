// module_qmx_error: the debug level, leveled debug messages, plain messages
// on both streams and the fatal report.
//
// Every message is one free-format record: qmx_message writes it to the
// error stream and then to standard output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tevanor {

void init_module_qmx_error();

void set_qmx_debug_level(std::int32_t level);
void get_qmx_debug_level(std::int32_t& level);
bool qmx_at_debug_level(std::int32_t level);

// Prints "grid-name time-string text" when level <= debug_level.
void qmx_debug(std::int32_t level, std::string_view text);

// The text without trailing blanks, to the error stream then standard output.
void qmx_message(std::string_view text);
// The whole text, trailing blanks kept, to the error stream only.
void qmx_message2(std::string_view text);

[[noreturn]] void qmx_error_fatal3(std::string_view file, std::int32_t line,
                                   std::string_view text);
[[noreturn]] void qmx_error_fatal(std::string_view text);
void qmx_check_error(std::int32_t expected, std::int32_t actual, std::string_view text,
                     std::string_view file, std::int32_t line);

// Hooks the program supplies (messages/hooks.cpp in this program).
void get_current_time_string(std::string& time_string);  // 256 characters
void get_current_grid_name(std::string& grid_name);      // 256 characters
[[noreturn]] void qmx_abort();

}  // namespace tevanor
