/*
 * Scans the process arguments for a verbose switch and a help switch, and takes the last argument
 * as a file name. Each argument is cut or blank-padded to 120 characters before use, so the
 * switches are compared on trimmed text.
 */
#include "read_util_module.hpp"

#include <cstddef>
#include <string_view>

#include "free_format.hpp"
#include "message_streams.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Arguments are taken as texts of this many characters.
constexpr std::size_t kArgumentWidth = 120;

// Argument n, cut or blank-padded to the argument width; all blanks when
// there is no such argument.
std::string argument_text(const std::vector<std::string>& process_arguments, std::size_t n) {
  // An index past the end gives an empty view, which padding turns into 120 blanks. This is how a
  // missing file name comes out all blanks.
  return padded(n < process_arguments.size() ? std::string_view(process_arguments[n])
                                             : std::string_view(),
                kArgumentWidth);
}

}  // namespace

void arguments(const std::vector<std::string>& process_arguments, std::string& file_name,
               bool& verbose) {
  // Only arguments 1 to count-1 are scanned, and `i` ends at count, the last argument. For
  // example, {"prog", "-v", "f.nc"} gives count 2: "-v" is scanned and "f.nc" becomes the file
  // name. With only the program's name, or an empty vector, `i` stays 1 and the name is blank.
  const std::size_t count = process_arguments.empty() ? 0 : process_arguments.size() - 1;
  verbose = false;
  std::size_t i = 1;
  while (i < count) {
    const std::string argument = argument_text(process_arguments, i);
    // The echo comes before the switch test, so "-h" is itself echoed before help ends the run.
    FreeFormat().text("harg = ").text(trim_right(argument)).write(output_stream());
    if (equal_trimmed(argument, "-v")) {
      verbose = true;
    } else if (equal_trimmed(argument, "-h")) {
      // help does not return, so arguments after "-h" are neither echoed nor read.
      help(process_arguments);
    }
    ++i;
  }
  assign_padded(file_name, argument_text(process_arguments, i));
}

void help(const std::vector<std::string>& process_arguments) {
  std::ostream& out = output_stream();
  out << '\n';
  out << "Usage: " << trim_right(argument_text(process_arguments, 0)) << " [-v] v2file \n";
  out << "        -v     : Print extra info\n";
  out << "        v3file : VARAv3 file name to read.\n";
  out << "        -h     : print this help message and exit.\n";
  out << '\n';
  stop_run(kStopNormal);
}

}  // namespace tevanor
