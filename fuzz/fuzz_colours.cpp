// A colour file twinx.col in the working directory.
#include "fuzz/session.hpp"
#include "tui/colours.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::writeFile("twinx.col", data, size);
  fuzz::Session s;
  fuzz::guarded([&] {
    if (auto numbers = readColourFile()) setColourSlots(s.t.ui, *numbers);
    LOADCOLORS(s.t.ui);
  });
  std::filesystem::remove("twinx.col");
  return 0;
}
