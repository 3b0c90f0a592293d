// A .DBF file as the table: header and field table checks, the record count,
// reading, splitting and joining records, keys of every field, the record
// windows drawn from them.
#include "fuzz/session.hpp"
#include "index/keys.hpp"
#include "table/records.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile("TABLE.DBF", data, size);
  fuzz::Session s;
  fuzz::guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    TableState& tb = s.t.table;
    FIRSTMEMOFIELD(tb);
    std::string record;
    std::vector<std::string> values;
    for (int64_t n : {int64_t{1}, int64_t{2}, tb.RecCount, tb.RecCount + 1}) {
      readRecord(tb, n, record);
      SPLITRECORD(tb, record, values);
      std::string joined(record.size(), ' ');
      JOINRECORD(tb, joined, values);
      for (int f = 1; f <= tb.FieldCount; ++f) {
        int length = tb.FieldTable[f].length();
        if (length >= 1 && length <= kMaxFieldLength)
          MAKEKEY(record, fieldPosition(tb, f), length, f % 2 == 0, f % 3 == 0);
        std::string name = tb.FieldTable[f].name();
        FIELDNUMBER(tb, name);
      }
    }
    SHOWCURRENT(s.t);
    SHOWBOTTOM(s.t);
  });
  return 0;
}
