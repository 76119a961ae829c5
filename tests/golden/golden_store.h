// The golden table (one line per run and result: hash and figure) and the
// file of expected values beside it, from which a failing run names its first
// differing point.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace golden {

struct TableEntry {
  std::string Hash;
  std::string Figure;
};
// Keyed by run name and result name, joined by a blank.
using Table = std::map<std::string, TableEntry>;
using Values = std::map<std::string, std::vector<std::uint8_t>>;

std::string KeyOf(const std::string &run, const std::string &result);

// Reading throws std::runtime_error with the reason.
Table ReadTable(const std::string &path);
void WriteTable(const std::string &path, const std::string &header,
                const std::vector<std::pair<std::string, TableEntry>> &lines);
Values ReadValues(const std::string &path);
void WriteValues(const std::string &path, const Values &values);

}  // namespace golden
