// Blank-padded texts with a declared length.
//
// Texts of the program are fixed-length and blank-padded, as in the history
// files and the command line. A text argument's declared length is the size
// of the std::string that carries it; an output text is written "cut or
// blank-padded to its declared length" with assign_padded(). Comparisons
// ignore trailing blanks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tevanor {

// The text cut after its last non-blank character (leading blanks kept).
// An all-blank text becomes empty.
std::string_view trim_right(std::string_view text);

// The text cut or padded with blanks on the right to exactly n characters.
std::string padded(std::string_view text, std::size_t n);

// Overwrites dest with source, cut or blank-padded to dest's current size.
void assign_padded(std::string& dest, std::string_view source);

// A text of n blanks.
std::string blanks(std::size_t n);

// True when the two texts are equal once trailing blanks are ignored.
bool equal_trimmed(std::string_view a, std::string_view b);

// Right-justifies text in a field of width n (cut on the left when longer).
std::string right_justified(std::string_view text, std::size_t n);

}  // namespace tevanor
