/*
 * Holds the debug level and routes every message through qmx_message, which writes one free-format
 * record to the error stream and then to standard output. qmx_debug filters by level and prefixes
 * the hook-supplied grid name and time. The fatal paths print a banner, an optional location, the
 * text and a rule, then call qmx_abort. qmx_check_error reaches the fatal path only when the two
 * codes differ.
 */
#include "qmx_error.hpp"

#include "fixed_format.hpp"
#include "free_format.hpp"
#include "message_streams.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

std::int32_t g_debug_level = 0;

constexpr std::size_t kHookLength = 256;
constexpr std::size_t kDebugMessageLength = 512;
constexpr std::size_t kCheckMessageLength = 512;
constexpr std::string_view kFatalBanner = "-------------- FATAL CALLED ---------------";
constexpr std::string_view kFatalRule = "-------------------------------------------";

}  // namespace

void init_module_qmx_error() {}

void set_qmx_debug_level(std::int32_t level) { g_debug_level = level; }

void get_qmx_debug_level(std::int32_t& level) { level = g_debug_level; }

// A message is shown when its level is at or below the current setting, so level 0 shows whenever
// the setting is not negative.
bool qmx_at_debug_level(std::int32_t level) { return level <= g_debug_level; }

void qmx_debug(std::int32_t level, std::string_view text) {
  std::int32_t current = 0;
  get_qmx_debug_level(current);
  if (level > current) return;
  // The hooks receive 256-blank buffers, and only the trimmed content is used.
  std::string time_string(kHookLength, ' ');
  std::string grid_name(kHookLength, ' ');
  get_current_time_string(time_string);
  get_current_grid_name(grid_name);
  std::string composed;
  composed.reserve(kDebugMessageLength);
  composed += trim_right(grid_name);
  composed += ' ';
  composed += trim_right(time_string);
  composed += ' ';
  composed += trim_right(text);
  composed = padded(composed, kDebugMessageLength);
  qmx_message(trim_right(composed));
}

void qmx_message(std::string_view text) {
  FreeFormat record;
  record.text(trim_right(text));
  record.write(error_stream());
  record.write(output_stream());
}

void qmx_message2(std::string_view text) {
  FreeFormat record;
  record.text(text);
  record.write(error_stream());
}

void qmx_error_fatal3(std::string_view file, std::int32_t line, std::string_view text) {
  const std::string line_number = fmt_i(line, 6);
  qmx_message(kFatalBanner);
  // A line of 0, as from qmx_error_fatal, leaves out the location line.
  if (line > 0) {
    std::string where = "FATAL CALLED FROM FILE:  ";
    where += file;
    where += "  LINE:  ";
    where += trim_right(line_number);
    qmx_message(where);
  }
  qmx_message(text);
  qmx_message(kFatalRule);
  qmx_abort();
}

void qmx_error_fatal(std::string_view text) { qmx_error_fatal3(" ", 0, text); }

void qmx_check_error(std::int32_t expected, std::int32_t actual, std::string_view text,
                     std::string_view file, std::int32_t line) {
  if (expected == actual) return;
  std::string scratch;
  // The scratch buffer is 512 blanks: a blank at position 0, then the text, a separating blank and
  // the 12-column integer.
  FreeFormat().text("  Routine returned error code = ").integer(actual)
      .to_buffer(kCheckMessageLength, scratch);
  std::string message(text);
  message += scratch;
  // The joined message is trimmed of trailing blanks and capped at 512 characters.
  message = std::string(trim_right(message).substr(0, kCheckMessageLength));
  qmx_error_fatal3(file, line, message);
}

}  // namespace tevanor
