// Checks the product tests share: descriptor line lists put together from
// parts, the lines of a written text file, and values read back through
// GrADS compared with the expected ones.
//
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "grads_reader.hpp"
#include "run_program.hpp"

namespace tevanor::test {

// The parts, one after the other.
inline std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The lines of a text file, without their line ends.
inline std::vector<std::string> file_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream text(read_file(file));
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

// Each query's value from GrADS opening descriptor in dir: absent where
// expected is absent, else within a relative 1e-5 of it.
inline void expect_grads_values(const TempDir& dir, const std::string& descriptor,
                                const std::vector<GradsQuery>& queries,
                                const std::vector<std::optional<double>>& expected) {
  std::string log;
  const auto values = grads_values(dir.path(), descriptor, queries, &log);
  for (std::size_t q = 0; q < queries.size(); ++q) {
    ASSERT_EQ(values[q].has_value(), expected[q].has_value())
        << descriptor << " query " << q << " " << queries[q].variable << "\n" << log;
    if (expected[q]) {
      EXPECT_NEAR(*values[q], *expected[q], 1e-5 * std::fabs(*expected[q]))
          << descriptor << " query " << q << " " << queries[q].variable;
    }
  }
}

}  // namespace tevanor::test
