// Small history files that are wrong in one chosen way: the CDL of
// history_cdl.hpp with an attribute, a field's values or declaration, or
// the time stamps changed by text replacement, written with ncgen.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "history_cdl.hpp"
#include "run_program.hpp"

namespace tevanor::test {

class SpoiltHistory {
 public:
  explicit SpoiltHistory(const HistoryCdlOptions& options = {}) : cdl_(history_cdl(options)) {}

  // The global attribute's value text, as in "DX = 0.f".
  SpoiltHistory& attribute(const std::string& name, const std::string& value) {
    const std::size_t at = find("  :" + name + " = ");
    const std::size_t end = cdl_.find(" ;", at);
    cdl_.replace(at, end - at, "  :" + name + " = " + value);
    return *this;
  }

  // Every stored value of the field, as a CDL value text ("NaNf").
  SpoiltHistory& values(const std::string& name, const std::string& value) {
    const std::size_t at = find("\n " + name + " = ") + 1;
    const std::size_t end = cdl_.find(" ;\n", at);
    std::string data = cdl_.substr(at, end - at);
    std::size_t count = 1;
    for (char c : data) count += c == ',';
    cdl_.replace(at, end - at, " " + name + " = " + cdl_values(count, value));
    return *this;
  }

  // Replaces the first occurrence of a text of the CDL.
  SpoiltHistory& replace(const std::string& from, const std::string& to) {
    cdl_.replace(find(from), from.size(), to);
    return *this;
  }

  // Leaves the variable out: its declaration, attributes and data.
  SpoiltHistory& without(const std::string& name) {
    const std::size_t type_end = find(" " + name + "(Time");
    const std::size_t line = cdl_.rfind('\n', type_end) + 1;
    std::size_t end = line;
    for (int n = 0; n < 3; ++n) end = cdl_.find('\n', end) + 1;
    cdl_.erase(line, end - line);
    const std::size_t data = cdl_.find("\n " + name + " = ");
    if (data != std::string::npos) cdl_.erase(data + 1, cdl_.find(" ;\n", data) + 3 - data - 1);
    return *this;
  }

  const std::string& cdl() const { return cdl_; }

  // Writes the file (format "classic" or "netCDF-4"); false when ncgen fails.
  bool write(const std::filesystem::path& file, const std::string& kind = "classic") const {
    const std::filesystem::path cdl = file.string() + ".cdl";
    write_file(cdl, cdl_);
    const std::string command = "ncgen -k " + kind + " -o '" + file.string() + "' '" +
                                cdl.string() + "'";
    return std::system(command.c_str()) == 0;
  }

 private:
  std::size_t find(const std::string& text) const {
    const std::size_t at = cdl_.find(text);
    if (at == std::string::npos) throw std::runtime_error("not in the CDL: " + text);
    return at;
  }

  std::string cdl_;
};

}  // namespace tevanor::test
