// A .FMT file analysed against a table, then drawn as the record layout.
#include "fuzz/session.hpp"
#include "search/format.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile("LAYOUT.FMT", data, size);
  fuzz::copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  fuzz::Session s("Esc Esc Esc Esc");
  fuzz::guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    std::string name = "LAYOUT.FMT";
    ANALYZEFORMAT(s.t, name);
    if (s.t.search.FormatStatus != 0) return;
    s.t.search.FormatActive = 1;
    FMTTOP(s.t);
    FMTBOTTOM(s.t);
    s.t.search.ZoomWhich = 1;
    FMTVIEW(s.t);
  });
  return 0;
}
