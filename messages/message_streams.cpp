/*
 * Keeps two optional redirect pointers. Each accessor falls back to std::cout or std::cerr while
 * its pointer is null.
 */
#include "message_streams.hpp"

#include <iostream>

namespace tevanor {

namespace {
std::ostream* g_out = nullptr;
std::ostream* g_err = nullptr;
}  // namespace

std::ostream& output_stream() { return g_out ? *g_out : std::cout; }
std::ostream& error_stream() { return g_err ? *g_err : std::cerr; }

void set_message_streams(std::ostream* out, std::ostream* err) {
  g_out = out;
  g_err = err;
}

}  // namespace tevanor
