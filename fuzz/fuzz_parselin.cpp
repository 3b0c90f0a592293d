// The line parser: first byte the number of words asked for, the rest the line.
#include <string>
#include <vector>

#include "tui/parselin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int count = data[0] % 40;
  std::vector<std::string> words(static_cast<size_t>(count) + 1);
  twinx::PARSELIN(words, count, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
