// The two output streams every message goes to. Standard output and the
// error stream by default; tests may redirect them.
#pragma once

#include <ostream>

namespace tevanor {

std::ostream& output_stream();
std::ostream& error_stream();

// Redirects both streams (nullptr restores the standard one).
void set_message_streams(std::ostream* out, std::ostream* err);

}  // namespace tevanor
