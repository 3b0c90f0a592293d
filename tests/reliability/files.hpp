#pragma once
// Test tables and index files for the reliability tests, and the check that
// a table kept every record: each record equal to the original or differing
// only in its delete mark.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/harness/harness.hpp"

namespace twinx::test {

inline void putLe(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

struct Column {
  std::string name;
  char type;
  int length;
};

// A dBASE III table image: header, descriptors, terminator, records (each
// padded to the record length, delete mark first) and the end-of-file byte.
inline std::string tableImage(const std::vector<Column>& columns, const std::vector<std::string>& records) {
  int recordLength = 1;
  for (const Column& c : columns) recordLength += c.length;
  std::string out(32, '\0');
  out[0] = 3;
  out[1] = 95;
  out[2] = 7;
  out[3] = 26;
  putLe(out, 4, records.size(), 4);
  putLe(out, 8, 32 + 32 * columns.size() + 1, 2);
  putLe(out, 10, static_cast<uint64_t>(recordLength), 2);
  for (const Column& c : columns) {
    std::string d(32, '\0');
    d.replace(0, c.name.size(), c.name);
    d[11] = c.type;
    d[16] = static_cast<char>(c.length);
    out += d;
  }
  out += '\r';
  for (std::string r : records) {
    r.resize(static_cast<size_t>(recordLength), ' ');
    out += r;
  }
  out += '\x1a';
  return out;
}

// Records of NAME(8) CITY(6): `groups` groups of `size` records each whose
// members are equal byte for byte, the groups interleaved so that an index
// on NAME pairs records far apart. Every record is live.
inline std::vector<std::string> duplicateRecords(int groups, int size) {
  std::vector<std::string> records;
  for (int k = 0; k < size; ++k)
    for (int g = 0; g < groups; ++g) {
      char name[16];
      std::snprintf(name, sizeof name, "N%06d", g);
      records.push_back(std::string(" ") + name + " " + "CITY" + std::to_string(g % 10) + " ");
    }
  return records;
}
inline const std::vector<Column> kNameCity = {{"NAME", 'C', 8}, {"CITY", 'C', 6}};

// What a changed table shows against its original: the records that differ
// in more than their delete mark (damaged), and the deleted ones.
struct TableChanges {
  std::vector<int64_t> damaged;
  std::vector<int64_t> deleted;
  bool sizeChanged = false;
};
inline TableChanges compareTables(const std::string& before, const std::string& after, int64_t headerLength,
                                  int64_t recordLength) {
  TableChanges c;
  c.sizeChanged = before.size() != after.size();
  if (after.compare(0, static_cast<size_t>(headerLength), before, 0, static_cast<size_t>(headerLength)) != 0)
    c.damaged.push_back(0);  // the header itself
  const int64_t n = (static_cast<int64_t>(std::min(before.size(), after.size())) - headerLength) / recordLength;
  for (int64_t r = 1; r <= n; ++r) {
    size_t at = static_cast<size_t>(headerLength + (r - 1) * recordLength);
    if (after.compare(at + 1, static_cast<size_t>(recordLength - 1), before, at + 1,
                      static_cast<size_t>(recordLength - 1)) != 0 ||
        (after[at] != ' ' && after[at] != '*'))
      c.damaged.push_back(r);
    else if (after[at] == '*' && before[at] != '*')
      c.deleted.push_back(r);
  }
  return c;
}

// The records named deleted by the lines of a report ("... Deleted Record n").
inline std::vector<int64_t> reportedDeletions(const std::string& report) {
  std::vector<int64_t> records;
  const std::string word = "Deleted Record";
  for (size_t at = report.find(word); at != std::string::npos; at = report.find(word, at + 1))
    records.push_back(std::atoll(report.c_str() + at + word.size()));
  return records;
}

inline bool screenShows(const Harness& h, const std::string& text) {
  return h.dump().find(text) != std::string::npos;
}

}  // namespace twinx::test
