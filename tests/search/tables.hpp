#pragma once
// Small tables for the search tests: field tables in memory and .DBF files
// written byte by byte.
#include <cstdint>
#include <string>
#include <vector>

#include "table/state.hpp"

namespace twinx::test {

struct Field {
  std::string name;
  char type;
  int length;
};

// A TableState holding only the field table and a blank record buffer.
inline TableState fieldTable(const std::vector<Field>& fields) {
  TableState table;
  table.FieldCount = static_cast<int>(fields.size());
  int length = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    auto& d = table.FieldTable[i + 1].bytes;
    for (size_t k = 0; k < fields[i].name.size() && k < 11; ++k)
      d[k] = static_cast<uint8_t>(fields[i].name[k]);
    d[11] = static_cast<uint8_t>(fields[i].type);
    d[16] = static_cast<uint8_t>(fields[i].length);
    length += fields[i].length;
  }
  table.RecordSize = length;
  table.RecordBuffer.assign(static_cast<size_t>(length), ' ');
  return table;
}

// A dBASE III table image; each record is given whole, delete mark first,
// and is padded with blanks to the record length.
inline std::string dbfImage(const std::vector<Field>& fields, const std::vector<std::string>& records) {
  int recordLength = 1;
  for (const Field& f : fields) recordLength += f.length;
  int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string out(32, '\0');
  out[0] = '\x03';
  out[1] = static_cast<char>(95);
  out[2] = 7;
  out[3] = 26;
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put(4, static_cast<uint32_t>(records.size()), 4);
  put(8, static_cast<uint32_t>(headerLength), 2);
  put(10, static_cast<uint32_t>(recordLength), 2);
  for (const Field& f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    out += d;
  }
  out += '\x0d';
  for (std::string r : records) {
    r.resize(static_cast<size_t>(recordLength), ' ');
    out += r;
  }
  out += '\x1a';
  return out;
}

// A record from its field values, each padded to its field's length.
inline std::string record(const std::vector<Field>& fields, const std::vector<std::string>& values,
                          char mark = ' ') {
  std::string r(1, mark);
  for (size_t i = 0; i < fields.size(); ++i) {
    std::string v = i < values.size() ? values[i] : "";
    v.resize(static_cast<size_t>(fields[i].length), ' ');
    r += v;
  }
  return r;
}

}  // namespace twinx::test
