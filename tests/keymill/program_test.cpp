// The keymill program itself, started as twinx starts it.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/child.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"

namespace twinx::test {
namespace {

const std::string kKeymill = std::string(TWINX_BINARY_DIR) + "/keymill";

TEST(KeymillProgram, SortsAFileWhoseNameHoldsShellCharacters) {
  TempDir dir;
  const std::string name = "a b;touch HACKED;$(touch HACKED2).twi";
  writeBytes(name, twiImage(3, {{"CCC", 3}, {"AAA", 1}, {"BBB", 2}}, 2));
  platform::Display display(25);
  int status = platform::runChild(
      kKeymill, {"keymill", name, "25", "15", "15", "5", "1", "7"}, display.fd());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(twiEntries(readBytes(name)), (std::vector<Entry>{{"AAA", 1}, {"BBB", 2}, {"CCC", 3}}));
  EXPECT_FALSE(std::filesystem::exists("HACKED"));
  EXPECT_FALSE(std::filesystem::exists("HACKED2"));
}

TEST(KeymillProgram, DrawsIntoTheSharedDisplayMemory) {
  TempDir dir;
  std::vector<Entry> entries;
  for (int k = 20000; k >= 1; --k) entries.push_back({k % 2 ? "ODD" : "EVN", k});
  writeBytes("N.TWI", twiImage(3, entries, 2));
  platform::Display display(25);
  display.put(15, 23, 'R', 0x5F);
  int status = platform::runChild(
      kKeymill, {"keymill", "N.TWI", "25", "15", "15", "5", "1", "7"}, display.fd());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(display.at(15, 23).ch, 'R');
  EXPECT_EQ(display.text(15, 38, 1), " ");
  EXPECT_EQ(display.at(15, 39).attr, 0x5F);
}

TEST(KeymillProgram, MissingOrForeignFiles) {
  TempDir dir;
  writeBytes("FOREIGN.TWI", "not an index at all");
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"keymill"}, 2},
      {{"keymill", "MISSING.TWI"}, 1},
      {{"keymill", "FOREIGN.TWI", "25"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::runChild(kKeymill, c.args, -1), c.status);
  EXPECT_FALSE(std::filesystem::exists("MISSING.TWI"));
  EXPECT_EQ(readBytes("FOREIGN.TWI"), "not an index at all");
  EXPECT_EQ(platform::runChild("/nonexistent/keymill", {"keymill"}, -1), -1);
}

// A program that could not be started is told apart from one that was
// ended by a signal, which may have stopped anywhere in its work.
TEST(ChildProcess, ExitStatusNotStartedOrEndedByASignal) {
  const struct {
    std::string path;
    std::string script;
    int result;
  } cases[] = {
      {"/bin/sh", "exit 0", 0},
      {"/bin/sh", "exit 3", 3},
      {"/bin/sh", "kill -KILL $$", platform::kChildKilled},
      {"/bin/sh", "kill -SEGV $$", platform::kChildKilled},
      {"/bin/sh", "kill -TERM $$", platform::kChildKilled},
      {"/nonexistent/sh", "exit 0", platform::kChildNotStarted},
      {"", "exit 0", platform::kChildNotStarted},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::runChild(c.path, {"sh", "-c", c.script}, -1), c.result) << c.path << ": " << c.script;
  }
}

// Standard error of keymill run by hand (no display memory) on `file`.
std::string keymillErrors(const std::string& file) {
  const std::string command = "'" + kKeymill + "' '" + file + "' 2>&1 >/dev/null";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// A TWI file keymill may read but not write is named as such, not as a
// missing or foreign file, and is left as it was. The super-user writes
// any file that permissions forbid, so there it lies on a file system
// mounted read-only.
TEST(KeymillProgram, AFileThatCannotBeWrittenIsNamedSo) {
  TempDir dir;
  const std::string image = twiImage(3, {{"CCC", 3}, {"AAA", 1}}, 2);
  std::string file = (dir.path() / "RO.TWI").string();
  struct Unmount {
    std::string at;
    ~Unmount() {
      if (!at.empty()) umount(at.c_str());
    }
  } mounted;
  if (::geteuid() == 0) {
    const std::string mountPoint = (dir.path() / "ro").string();
    std::filesystem::create_directory(mountPoint);
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    mounted.at = mountPoint;
    file = mountPoint + "/RO.TWI";
    writeBytes(file, image);
    if (mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      GTEST_SKIP() << "cannot mount read-only here";
  } else {
    writeBytes(file, image);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  }
  const std::string errors = keymillErrors(file);
  EXPECT_NE(errors.find("RO.TWI cannot be written; nothing was changed."), std::string::npos) << errors;
  EXPECT_EQ(errors.find("missing"), std::string::npos) << errors;
  EXPECT_EQ(platform::runChild(kKeymill, {"keymill", file}, -1), 1);
  EXPECT_EQ(readBytes(file), image);
}

}  // namespace
}  // namespace twinx::test
