// The files of a run directory as a value: taken after a run, written into
// a fresh directory to start a run from that state, and compared file by
// file.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace tevanor::test {

// The name and content of every file of a directory.
using Snapshot = std::map<std::string, std::string>;

// Every file of `dir` but those named in `left_out`.
inline Snapshot snapshot(const std::filesystem::path& dir,
                         const std::set<std::string>& left_out = {}) {
  Snapshot files;
  for (const std::string& name : directory_entries(dir))
    if (!left_out.count(name)) files[name] = read_file(dir / name);
  return files;
}

// What each named entry of `dir` is, for the entries a snapshot cannot
// read (a pipe, a device, a link to one): its type and, for a link, its
// target, for a regular file, its size.
inline std::vector<std::string> entry_kinds(const std::filesystem::path& dir,
                                            const std::set<std::string>& names) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  for (const std::string& name : names) {
    const fs::path path = dir / name;
    const fs::file_status status = fs::symlink_status(path);
    std::string kind = std::to_string(static_cast<int>(status.type()));
    // Appended piece by piece: g++ 12 warns (wrongly) of an overflow in
    // a literal joined to a temporary string.
    if (fs::is_symlink(status)) {
      kind += " -> ";
      kind += fs::read_symlink(path).string();
    } else if (fs::is_regular_file(status)) {
      kind += ' ';
      kind += std::to_string(fs::file_size(path));
    }
    found.push_back(name + ": " + kind);
  }
  return found;
}

inline void write_snapshot(const Snapshot& files, const std::filesystem::path& dir) {
  for (const auto& [name, content] : files) write_file(dir / name, content);
}

// The names of the files that differ, are missing or are extra in `found`.
inline std::vector<std::string> differences(const Snapshot& found, const Snapshot& expected) {
  std::vector<std::string> names;
  for (const auto& [name, content] : expected) {
    const auto it = found.find(name);
    if (it == found.end())
      names.push_back("missing " + name);
    else if (it->second != content)
      names.push_back("differs " + name);
  }
  for (const auto& [name, content] : found)
    if (!expected.count(name)) names.push_back("extra " + name);
  return names;
}

}  // namespace tevanor::test
