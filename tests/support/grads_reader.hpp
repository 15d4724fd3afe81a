// Reading products back in tests: the big-endian sequential records of a
// data file decoded by hand, values read through GrADS in batch mode, and
// descriptors imported by CDO.
//
// Header-only; POSIX.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace tevanor::test {

// The records of a data file, each decoded into its values; empty with
// `error` set when the framing is broken (a short record, counts that
// differ, a count that is not a multiple of 4).
struct DecodedRecords {
  std::vector<std::vector<float>> records;
  std::string error;
};

inline std::uint32_t big_endian_word(const std::string& bytes, std::size_t at) {
  return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
         (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

inline DecodedRecords decode_records(const std::filesystem::path& file) {
  const std::string bytes = read_file(file);
  DecodedRecords out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 8) {
      out.error = "short record header at byte " + std::to_string(at);
      return out;
    }
    const std::uint32_t n = big_endian_word(bytes, at);
    if (n % 4 != 0 || bytes.size() - at - 8 < n) {
      out.error = "bad count " + std::to_string(n) + " at byte " + std::to_string(at);
      return out;
    }
    if (big_endian_word(bytes, at + 4 + n) != n) {
      out.error = "end count differs at byte " + std::to_string(at + 4 + n);
      return out;
    }
    std::vector<float> values(n / 4);
    for (std::size_t v = 0; v < values.size(); ++v)
      values[v] = std::bit_cast<float>(big_endian_word(bytes, at + 4 + 4 * v));
    out.records.push_back(std::move(values));
    at += n + 8;
  }
  return out;
}

// The full path of a program found on PATH (empty when absent).
inline std::string find_program(const std::string& name) {
  std::istringstream path(environment("PATH"));
  std::string dir;
  while (std::getline(path, dir, ':')) {
    const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// A program that reads products back, and the package that brings it.
struct Reader {
  const char* title;
  const char* program;
  const char* package;
};
inline constexpr Reader kGrads{"GrADS", "grads", "grads"};
inline constexpr Reader kCdo{"CDO", "cdo", "cdo"};

// What a test that needs `reader` reports when it is not on PATH.
inline std::string missing_reader_message(const Reader& reader) {
  return std::string(reader.title) + " (" + reader.program + ") is not installed: apt-get install " +
         reader.package + ", or run bash scripts/test.sh";
}

// Runs `reader` found on PATH; when it is not there, a result that did not
// start (kChildCannotStart) whose error stream says what to install.
inline ChildResult run_reader(const Reader& reader, const std::vector<std::string>& arguments,
                              const std::filesystem::path& dir) {
  const std::string program = find_program(reader.program);
  if (program.empty()) {
    ChildResult missing;
    missing.exit_status = kChildCannotStart;
    missing.err = missing_reader_message(reader) + "\n";
    return missing;
  }
  return run_program(program, arguments, dir);
}

// One value read by GrADS: variable at grid indices x, y, z, t (1-based),
// or, when lev is given, at that level of the descriptor's z axis.
struct GradsQuery {
  GradsQuery(std::string variable_, int x_, int y_, int z_, int t_)
      : variable(std::move(variable_)), x(x_), y(y_), z(z_), t(t_) {}
  static GradsQuery at_level(std::string variable, int x, int y, double lev, int t) {
    GradsQuery q(std::move(variable), x, y, 1, t);
    q.lev = lev;
    return q;
  }
  std::string variable;
  int x = 1, y = 1, z = 1, t = 1;
  std::optional<double> lev;
};

// The values GrADS displays for the queries after opening `descriptor` in
// `dir`; a query GrADS cannot answer gives no value. `log` receives GrADS's
// output for assertion messages.
inline std::vector<std::optional<double>> grads_values(const std::filesystem::path& dir,
                                                       const std::string& descriptor,
                                                       const std::vector<GradsQuery>& queries,
                                                       std::string* log = nullptr) {
  std::ostringstream script;
  script << "'open " << descriptor << "'\n";
  for (std::size_t q = 0; q < queries.size(); ++q) {
    const auto& g = queries[q];
    script << "'set x " << g.x << "'\n'set y " << g.y << "'\n";
    if (g.lev)
      script << "'set lev " << *g.lev << "'\n";
    else
      script << "'set z " << g.z << "'\n";
    script << "'set t " << g.t << "'\n'd " << g.variable << "'\n"
           << "found = 'none'\n"
           << "n = 1\n"
           << "while (n <= 20)\n"
           << "  line = sublin(result, n)\n"
           << "  if (subwrd(line, 1) = 'Result' & subwrd(line, 2) = 'value')\n"
           << "    found = subwrd(line, 4)\n"
           << "  endif\n"
           << "  n = n + 1\n"
           << "endwhile\n"
           << "say 'QUERY " << q << " ' found\n";
  }
  script << "'quit'\n";
  write_file(dir / "query.gs", script.str());
  const auto result = run_reader(kGrads, {"-blc", "run query.gs"}, dir);
  if (log) *log = describe(result);
  std::vector<std::optional<double>> values(queries.size());
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, value;
    std::size_t q = 0;
    if (!(words >> tag >> q >> value) || tag != "QUERY" || q >= queries.size()) continue;
    if (value != "none") values[q] = std::strtod(value.c_str(), nullptr);
  }
  return values;
}

// Imports `descriptor` (in `dir`) with `cdo -f nc import_binary` into
// `netcdf_file`; the result of the run.
inline ChildResult cdo_import(const std::filesystem::path& dir, const std::string& descriptor,
                              const std::string& netcdf_file) {
  return run_reader(kCdo, {"-s", "-f", "nc", "import_binary", descriptor, netcdf_file}, dir);
}

}  // namespace tevanor::test
