// Every input a fuzzer ever crashed on (tests/data/reliability/crashes,
// named <target>-<libFuzzer's name>) and every seed of the fuzz corpora,
// run again through the fuzz target's own body.
#include <gtest/gtest.h>

#include <map>

#include "fuzz/targets.hpp"
#include "tests/harness/harness.hpp"

namespace twinx {
namespace {

namespace fs = std::filesystem;
using Target = int (*)(const uint8_t*, size_t);

// Each key serves twice: as the part of a crash file's name before the first hyphen, and as the
// name of the target's directory under fuzz/corpus. Renaming one means renaming both.
const std::map<std::string, Target> kTargets = {
    {"colours", fuzz::fuzzColours}, {"format", fuzz::fuzzFormat},     {"help", fuzz::fuzzHelp},
    {"idx", fuzz::fuzzIdx},         {"keymill", fuzz::fuzzKeymill},   {"memo", fuzz::fuzzMemo},
    {"messages", fuzz::fuzzMessages}, {"ndx", fuzz::fuzzNdx},         {"params", fuzz::fuzzParams},
    {"parselin", fuzz::fuzzParselin}, {"table", fuzz::fuzzTable},     {"twi", fuzz::fuzzTwi},
};

// The target's return value is ignored: an input passes when the call comes back, and the trace
// names the input if a check fails.
void replay(Target target, const fs::path& input) {
  SCOPED_TRACE(input.string());
  const std::string bytes = test::readBytes(input);
  target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzInputs, KeptCrashesRunCleanly) {
  const fs::path crashes = fs::path(TWINX_TEST_DATA) / "reliability" / "crashes";
  int replayed = 0;
  if (fs::exists(crashes)) {
    for (const auto& entry : fs::directory_iterator(crashes)) {
      const std::string name = entry.path().filename().string();
      // A name without a hyphen makes find return npos, and substr then takes the whole name as
      // the key.
      auto target = kTargets.find(name.substr(0, name.find('-')));
      if (target == kTargets.end()) continue;
      replay(target->second, entry.path());
      ++replayed;
    }
  }
  if (replayed == 0) GTEST_SKIP() << "no crashing input kept";
}

TEST(FuzzInputs, SeedCorporaRunCleanly) {
  for (const auto& [name, target] : kTargets) {
    const fs::path seeds = fs::path(TWINX_SOURCE_DIR) / "fuzz" / "corpus" / name;
    // Unlike the crashes, which may be absent, each target must have its seed directory;
    // directory_iterator would throw on a missing one.
    ASSERT_TRUE(fs::exists(seeds)) << seeds;
    for (const auto& entry : fs::directory_iterator(seeds)) replay(target, entry.path());
  }
}

}  // namespace
}  // namespace twinx
