// A .SPT parameter file loaded: the table, index and format file it names
// are opened as the program would.
#include "fuzz/session.hpp"
#include "params/params.hpp"
#include "params/paramfile.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  paramFileLines(image);
  fuzz::writeFile("FUZZ.spt", data, size);
  fuzz::copyFile("tests/data/params/people.dbf", "PEOPLE.DBF");
  fuzz::copyFile("tests/data/params/pzip.idx", "PZIP.IDX");
  fuzz::Session s(fuzz::enters(10) + "Esc Esc Esc");
  fuzz::guarded([&] {
    s.t.params.ParamFileName = "FUZZ";
    LOADPARAMS(s.t);
  });
  return 0;
}
