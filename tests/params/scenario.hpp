#pragma once
// Shared steps of the parameter and navigation scenarios.
#include <string>

#include "shell/indexopen.hpp"
#include "params/report.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tests/harness/harness.hpp"

namespace twinx::test {

// The sample table: 33 records of 105 bytes after a 353-byte header;
// records 9 and 21 are deleted, the FoxBase index pzip.idx orders it by ZIP.
constexpr int PeopleHeader = 353;
constexpr int PeopleRecord = 105;
constexpr int PeopleCount = 33;

inline int64_t peopleOffset(int64_t record) { return PeopleHeader + (record - 1) * PeopleRecord; }

// What File, Use does once the table is named: open it, draw the names and
// the field list, show record 1.
inline void useTable(Harness& h, const std::string& name) {
  h.run([&](Twinx& t) {
    t.table.TableName = name;
    OPENTABLE(t);
    if (t.table.NoTableOpen) return;
    TOPNAMES(t.ui, t.table);
    FIELDLIST(t.ui, t.table);
    t.table.CurRec = 1;
    readTop(t.table);
    SHOWTOP(t.ui, t.table);
  });
}

// A table of two records with a single character field NAME(5).
inline std::string oneFieldTable() {
  std::string header(32, '\0');
  header[0] = 3;
  header[1] = 126;
  header[2] = 3;
  header[3] = 14;
  header[4] = 2;   // records
  header[8] = 65;  // header length: 32 + one descriptor + the terminator
  header[10] = 6;  // record length
  std::string field(32, '\0');
  field.replace(0, 4, "NAME");
  field[11] = 'C';
  field[16] = 5;
  return header + field + "\r" + " ALPHA BETA \x1a";
}

// The delete marks of the sample table file, record 1 first.
inline std::string deleteMarks(const std::string& file) {
  const std::string bytes = readBytes(file);
  std::string marks;
  for (int r = 1; r <= PeopleCount; ++r) marks += bytes[peopleOffset(r)];
  return marks;
}

}  // namespace twinx::test
