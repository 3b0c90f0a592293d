// A message file image: parsed, then every message shown.
#include "fuzz/session.hpp"
#include "tui/dialog.hpp"

using namespace twinx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Session s(fuzz::enters(40));
  fuzz::guarded([&] {
    parseMessages(s.t.ui, std::string(reinterpret_cast<const char*>(data), size));
    for (int m = 1; m <= 32; ++m) showMessage(s.t.ui, m, "ARG");
  });
  return 0;
}
