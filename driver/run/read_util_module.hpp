// read_util_module: a small option scanner for tools that take a verbose
// switch (-v), a help switch (-h) and one file name, the last argument.
//
// The process arguments are passed in: `process_arguments[0]` is the
// program's own name, the rest are the arguments after it.
#pragma once

#include <string>
#include <vector>

namespace tevanor {

// Echoes every argument before the last as a " harg = " line on standard
// output; "-v" among them sets `verbose`, "-h" prints the help text and ends
// the run. `file_name` receives the last argument (all blanks when there is
// none), cut or blank-padded to its own width.
void arguments(const std::vector<std::string>& process_arguments, std::string& file_name,
               bool& verbose);

// Prints the usage text on standard output and stops the run (exit status
// 0: asking for help is no failure).
[[noreturn]] void help(const std::vector<std::string>& process_arguments);

}  // namespace tevanor
