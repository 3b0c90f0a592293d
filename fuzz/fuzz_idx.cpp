// A FoxBase .IDX file opened as the index in use and walked leaf by leaf.
#include "fuzz/session.hpp"
#include "fuzz/walk.hpp"
#include "index/open.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile("INDEX.IDX", data, size);
  fuzz::copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  fuzz::Session s(fuzz::enters(20));
  fuzz::guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    s.t.index.IndexName = "INDEX.IDX";
    OPENINDEX(s.t);
    if (s.t.index.IndexInUse) fuzz::walkCursor(s.t);
  });
  return 0;
}
