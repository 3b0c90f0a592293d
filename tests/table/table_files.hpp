#pragma once
// Small .DBF images built byte by byte for the table tests.
#include <cstdint>
#include <string>
#include <vector>

namespace twinx::test {

struct FieldSpec {
  std::string name;
  char type;
  int length;
  int decimals = 0;
};

struct TableImage {
  std::vector<FieldSpec> fields;
  std::vector<std::string> records;  // without the delete mark; blank padded
  std::vector<bool> deleted;         // per record, optional
  uint8_t version = 0x03;
  int year = 126, month = 3, day = 14;
  int headerLength = -1;   // -1: 32 + 32 * fields + 1 (+ extra)
  int recordLength = -1;   // -1: 1 + sum of the field lengths
  int64_t headerCount = -1;  // -1: the number of records
  std::string afterTerminator;  // bytes between 0x0D and record 1
  bool terminator = true;
  bool endOfFile = true;
  std::string trailer;  // bytes after the end-of-file byte
  int64_t cutTo = -1;   // cut the file to this length
};

inline void putWord(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

inline std::string buildTable(const TableImage& t) {
  int recordLength = 1;
  for (const auto& f : t.fields) recordLength += f.length;
  if (t.recordLength >= 0) recordLength = t.recordLength;
  std::string h(32, '\0');
  h[0] = static_cast<char>(t.version);
  h[1] = static_cast<char>(t.year);
  h[2] = static_cast<char>(t.month);
  h[3] = static_cast<char>(t.day);
  for (const auto& f : t.fields) {
    std::string d(32, '\0');
    d.replace(0, std::min<size_t>(f.name.size(), 11), f.name.substr(0, 11));
    d[11] = f.type;
    d[16] = static_cast<char>(f.length & 0xff);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  if (t.terminator) h += '\x0d';
  h += t.afterTerminator;
  int headerLength = t.headerLength >= 0 ? t.headerLength : static_cast<int>(h.size());
  if (static_cast<int>(h.size()) < headerLength) h.resize(headerLength, '\0');
  putWord(h, 4, static_cast<uint32_t>(t.headerCount >= 0 ? t.headerCount : t.records.size()), 4);
  putWord(h, 8, static_cast<uint32_t>(headerLength), 2);
  putWord(h, 10, static_cast<uint32_t>(recordLength), 2);
  std::string out = h.substr(0, std::max<size_t>(headerLength, 32));
  for (size_t i = 0; i < t.records.size(); ++i) {
    std::string r = (i < t.deleted.size() && t.deleted[i]) ? "*" : " ";
    r += t.records[i];
    r.resize(recordLength, ' ');
    out += r;
  }
  if (t.endOfFile) out += '\x1a';
  out += t.trailer;
  if (t.cutTo >= 0) out.resize(static_cast<size_t>(t.cutTo));
  return out;
}

}  // namespace twinx::test
