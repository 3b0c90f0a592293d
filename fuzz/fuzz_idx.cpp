// libFuzzer entry of fuzzIdx (fuzz/targets.hpp).
#include "fuzz/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return twinx::fuzz::fuzzIdx(data, size);
}
