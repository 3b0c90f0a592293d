// A TWI file: its recognition and its cursor.
#include "fuzz/session.hpp"
#include "fuzz/walk.hpp"
#include "index/open.hpp"
#include "index/twi.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Parses the raw bytes outside guarded, so the header reader sees every input, even one that
  // never becomes the index in use.
  twi::readHeader(data, size);
  fuzz::writeFile("INDEX.TWI", data, size);
  fuzz::copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  // A twenty-first key request throws ScriptExhausted, which ends the run normally.
  fuzz::Session s(fuzz::enters(20));
  fuzz::guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    s.t.index.IndexName = "INDEX.TWI";
    OPENINDEX(s.t);
    if (s.t.index.IndexInUse) fuzz::walkCursor(s.t);
  });
  return 0;
}
