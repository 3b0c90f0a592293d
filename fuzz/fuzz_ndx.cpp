// A dBASE .NDX file converted into a TWI file, which is then walked with the
// index cursor.
#include "fuzz/session.hpp"
#include "index/cursor.hpp"
#include "index/open.hpp"
#include "fuzz/walk.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile("INDEX.NDX", data, size);
  std::filesystem::remove("INDEX.TWI");
  fuzz::copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  fuzz::Session s(fuzz::enters(20));
  fuzz::guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    s.t.index.IndexName = "INDEX.NDX";
    OPENINDEX(s.t);
    if (s.t.index.IndexInUse) fuzz::walkCursor(s.t);
  });
  return 0;
}
