// keymill on an arbitrary file: recognised as a TWI file or left untouched.
#include "fuzz/session.hpp"
#include "keymill/sorter.hpp"
#include "platform/mapping.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile("SORT.TWI", data, size);
  platform::ScriptedConsole console;
  Ui ui(console, 25);
  keymill::Options options = keymill::parseArguments({"SORT.TWI", "25", "12", "15", "1", "14", "4"});
  fuzz::guarded([&] {
    platform::Mapping file;
    if (file.open((fuzz::workDir() / "SORT.TWI").string())) keymill::sortTwiFile(ui, options, file);
  });
  return 0;
}
