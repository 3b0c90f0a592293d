// No shell is started anywhere, and file names with blanks, quotes,
// "$(...)", ";" and "&" are opened, created and handed to keymill as names.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <fstream>
#include <regex>

#include "shell/indexbuild.hpp"
#include "index/twi.hpp"
#include "params/report.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/memo.hpp"
#include "table/screens/memoview.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tests/reliability/child.hpp"
#include "tests/reliability/files.hpp"

namespace twinx {
namespace {

namespace fs = std::filesystem;

TEST(Security, NoShellIsStartedAnywhere) {
  // Every way a program can reach a shell or a command line; a child is
  // started in one place only, with an argument vector.
  const std::regex shellCall(R"(\b(system|popen|execlp|execvp|execvpe|posix_spawnp|wordexp)\s*\(|/bin/sh|"sh"|\bsh -c)");
  const std::regex spawnCall(R"(\b(posix_spawn|execl|execle|execv|execve|fork)\s*\()");
  int files = 0;
  for (const char* dir : {"platform", "tui", "table", "index", "search", "params", "shell", "keymill"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(TWINX_SOURCE_DIR) / dir)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        EXPECT_FALSE(std::regex_search(line, shellCall)) << entry.path() << ":" << n << ": " << line;
        if (std::regex_search(line, spawnCall))
          EXPECT_EQ(entry.path().filename(), "child.cpp") << entry.path() << ":" << n << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 20);
}

// Names a shell would split, expand or run: none of them may run anything.
const char* const kOddNames[] = {
    "with blanks.dbf", "it's.dbf", "say \"hi\".dbf", "$(touch PWNED).dbf", "a;touch PWNED.dbf",
    "x & touch PWNED &.dbf", "`touch PWNED`.dbf",
};

bool pwnedAnywhere(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename().string().find("PWNED") == 0) return true;
  return false;
}

TEST(Security, OddTableMemoAndReportNamesAreJustNames) {
  test::Harness h;
  h.boot();
  for (const char* name : kOddNames) {
    SCOPED_TRACE(name);
    std::string table = test::tableImage({{"NAME", 'C', 8}, {"NOTES", 'M', 10}}, {" ADAMS            1"});
    test::writeBytes(name, table);
    // Its memo file: the name without its last three characters, then dbt.
    std::string memoName = std::string(name).substr(0, std::strlen(name) - 3) + "dbt";
    test::writeBytes(memoName, std::string(512, '\0') + "memo text\x1a");
    h.t.table.TableName = name;
    h.run([](Twinx& t) { OPENTABLE(t); });
    ASSERT_EQ(h.t.table.NoTableOpen, 0) << h.dump();
    h.t.table.CurRec = 1;
    h.keys("Esc");
    int result = 1;
    h.run([&](Twinx& t) {
      readTop(t.table);
      result = MEMOVIEW(t.ui, t.table, t.table.TopFields[2], 1);
    });
    EXPECT_EQ(result, 0);
    // A report file of the same kind of name is created.
    std::string report = std::string(name) + ".DEL";
    h.run([&](Twinx& t) {
      t.params.ReportError = 0;
      REPORTLINE(report, t.params.ReportFile, "", t.params.ReportError);
      REPORTLINE(report, t.params.ReportFile, "line", t.params.ReportError);
    });
    EXPECT_EQ(h.t.params.ReportError, 0);
    EXPECT_EQ(test::readBytes(report), "line\r\n");
  }
  EXPECT_FALSE(pwnedAnywhere(h.dir.path()));
}

// An index built in a directory whose name holds every such character, so
// that the name keymill gets has them too; keymill sorts the file.
TEST(Security, KeymillGetsOddNamesAsNames) {
  test::TempDir dir;
  const fs::path odd = dir.path() / "d ir;'q\"$(touch PWNED)&`touch PWNED`";
  fs::create_directories(odd);
  std::vector<std::string> records = test::duplicateRecords(300, 3);
  test::writeBytes(odd / "T.DBF", test::tableImage(test::kNameCity, records));
  const std::string outcome = test::runChildCapture([&] {
    const std::string path = std::string(TWINX_BINARY_DIR) + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    fs::current_path(dir.path());
    test::Headless h("\"IX$(id)&'\" Enter Down Enter Enter Enter Enter Enter");
    // The table by its full path: the index is created in the current
    // directory, the odd one, which keymill must find by that name.
    fs::current_path(odd);
    h.t.table.TableName = "T.DBF";
    OPENTABLE(h.t);
    BUILDINDEX(h.t);
    return h.t.index.IndexName;
  });
  EXPECT_EQ(outcome, "IX$(id)&'.TWI");
  const std::string image = test::readBytes(odd / "IX$(id)&'.TWI");
  ASSERT_GT(image.size(), static_cast<size_t>(twi::kHeaderSize));
  // Sorted by keymill itself (status 5), not by twinx after keymill failed.
  EXPECT_EQ(twi::getInt16(reinterpret_cast<const uint8_t*>(image.data()) + twi::kStatusOffset), twi::kSorted);
  EXPECT_FALSE(pwnedAnywhere(dir.path()));
}

}  // namespace
}  // namespace twinx
