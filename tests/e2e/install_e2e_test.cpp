// An installed twinx run from another directory: it finds its data files
// in the installed share/twinx.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/tmux.hpp"
#include "tests/harness/harness.hpp"

namespace twinx::e2e {
namespace {

TEST(Installed, StartsFromAnotherDirectoryAndFindsItsHelp) {
  test::TempDir prefix;
  // The temporary prefix keeps the installation apart from the system's own directories, and the
  // checks below look there for the programs, the manual page and the example table before
  // anything is started.
  std::string install = "cmake --install " + std::string(TWINX_BUILD_ROOT) + " --prefix " +
                        prefix.path().string() + " > /dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  const auto bin = prefix.path() / "bin";
  ASSERT_TRUE(std::filesystem::exists(bin / "twinx"));
  ASSERT_TRUE(std::filesystem::exists(bin / "keymill"));
  ASSERT_TRUE(std::filesystem::exists(prefix.path() / "share/man/man1/twinx.1"));
  ASSERT_TRUE(std::filesystem::exists(prefix.path() / "share/twinx/examples/CUSTOMER.DBF"));
  // The session runs in a second temporary directory, so a data file looked up relative to the
  // working directory would not be found.
  test::TempDir elsewhere;
  TmuxSession s((bin / "twinx").string(), elsewhere.path().string());
  ASSERT_TRUE(s.waitFor("Hit Any Key To Continue")) << s.dump();
  s.send("x");
  ASSERT_TRUE(s.waitFor("File   Search", 25)) << s.dump();
  s.send("a");
  ASSERT_TRUE(s.waitFor("[ Help! ]")) << s.dump();
  // Row 0 searches the whole screen. A passing run waits out the full 0.2 seconds, so the limit is
  // kept short.
  EXPECT_FALSE(s.waitFor("not found", 0, 0.2)) << s.dump();
  s.send("Escape");
  ASSERT_TRUE(s.waitGone("[ Help! ]"));
  s.send("q");
  EXPECT_EQ(s.waitExit(), 0);
}

}  // namespace
}  // namespace twinx::e2e
