#pragma once
// A small table opened in a scenario, with the search parameters set.
#include <string>
#include <vector>

#include "shell/indexopen.hpp"
#include "index/twi.hpp"
#include "shell/session.hpp"
#include "table/screens/open.hpp"
#include "tests/harness/harness.hpp"
#include "tests/search/tables.hpp"

namespace twinx::test {

struct SearchTable {
  std::vector<Field> fields;
  std::vector<std::string> records;  // whole records, delete mark first
};

// Write T.DBF, open it and set the sort field (field number `sortField`) and
// the search type; CurRec = 1.
inline void openSearchTable(Harness& h, const SearchTable& table, int sortField,
                            const std::string& searchType = "Interactive") {
  writeBytes("T.DBF", dbfImage(table.fields, table.records));
  h.t.table.TableName = "T.DBF";
  h.run([](Twinx& t) { OPENTABLE(t); });
  ParamState& p = h.t.params;
  p.Params[SortParam] = table.fields[static_cast<size_t>(sortField - 1)].name;
  p.SortFieldNo = sortField;
  p.Params[SearchTypeParam] = searchType;
  h.t.table.CurRec = 1;
}

// A TWI file of the given keys (each the field's length) and record
// numbers, in this order, opened as the index in use.
inline void openTwi(Harness& h, const std::string& fieldName,
                    const std::vector<std::pair<std::string, uint32_t>>& entries) {
  int keyLength = static_cast<int>(entries.front().first.size());
  std::string image = twi::headerImage(fieldName, keyLength + 8);
  image[twi::kStatusOffset] = static_cast<char>(twi::kWritten);
  image[twi::kStatusOffset + 1] = 0;
  for (const auto& [key, rec] : entries) {
    image += key;
    for (int k = 0; k < 4; ++k) image += static_cast<char>((rec >> (8 * k)) & 0xff);
  }
  writeBytes("T.TWI", image);
  h.t.index.IndexName = "T.TWI";
  h.keys("Enter");  // confirm the kind of the index
  h.run([](Twinx& t) { OPENINDEX(t); });
}

}  // namespace twinx::test
