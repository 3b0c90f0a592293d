// Names, listings and opens of the platform file layer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>

#include "platform/files.hpp"
#include "tests/harness/harness.hpp"

namespace fs = std::filesystem;
using platform::File;
using twinx::test::TempDir;
using twinx::test::writeBytes;

TEST(FileNames, ExactCaseBlindAndAmbiguousNames) {
  TempDir dir;
  writeBytes("cust.dbt", "m");
  fs::create_directory("Data");
  writeBytes("Data/People.DBF", "p");
  writeBytes("twin.txt", "a");
  writeBytes("TWIN.TXT", "b");
  struct Case {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"cust.dbt", "cust.dbt"},               // exact
      {"CUST.DBT", "cust.dbt"},               // case-blind
      {"data\\people.dbf", "Data/People.DBF"},  // "\" separates, directories too
      {"DATA/PEOPLE.DBF", "Data/People.DBF"},
      {"Twin.Txt", "Twin.Txt"},                // two candidates: none chosen
      {"twin.txt", "twin.txt"},
      {"missing\\x.dbf", "missing/x.dbf"},
      {"D:CUST.DBT", "D:CUST.DBT"},            // a drive is simply not found
  };
  for (const Case& c : cases) EXPECT_EQ(platform::osPath(c.typed), c.expected) << c.typed;
  EXPECT_EQ(platform::osPath(dir.path().string() + "\\CUST.dbt"), (dir.path() / "cust.dbt").string());
}

// Names are the file system's bytes: every one is listed, shown as the
// screen can show it, and opened as itself; typed names become UTF-8, and a
// DOS parameter file's code page 437 name still finds its file.
TEST(FileNames, NamesAreTheFileSystemsBytes) {
  TempDir dir;
  const struct {
    const char* what;
    std::string name;
    std::string shown;
  } cases[] = {
      {"UTF-8 the code page has", "caf\xc3\xa9.dbf", "caf\x82.dbf"},
      {"UTF-8 it lacks", "\xe6\x97\xa5\xe6\x9c\xac.dbf", "??.dbf"},
      {"a byte that is no UTF-8", "cav\xe9.dbf", "cav\xe9.dbf"},  // code page 437 theta
      {"a control character", "a\tb.dbf", "a?b.dbf"},
      {"two dots", "A.B.dbf", "A.B.dbf"},
  };
  std::vector<std::string> all;
  for (const auto& c : cases) {
    writeBytes(c.name, c.what);
    all.push_back(c.name);
  }
  auto listed = platform::listFiles("*.dbf", 100);
  std::sort(listed.begin(), listed.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(listed, all);
  for (const auto& c : cases) {
    EXPECT_EQ(platform::displayName(c.name), c.shown) << c.what;
    EXPECT_EQ(platform::osPath(c.name), c.name) << c.what;
    platform::File f;
    ASSERT_TRUE(f.open(c.name, platform::File::Mode::Read)) << c.what;
    std::string text(64, '\0');
    text.resize(static_cast<size_t>(f.readAt(0, text.data(), 64)));
    EXPECT_EQ(text, c.what);
  }
  // One "?" of a mask is one character as shown.
  EXPECT_EQ(platform::listFiles("ca??.dbf", 100).size(), 2u);
  // Typed in code page 437 (0x82 is e-acute): UTF-8, found case-blind.
  EXPECT_EQ(platform::typedName("CAF\x82.DBF"), "CAF\xc3\xa9.DBF");
  EXPECT_EQ(platform::osPath(platform::typedName("CAF\x82.DBF")), "caf\xc3\xa9.dbf");
  // A code page 437 name as a DOS parameter file holds it.
  EXPECT_EQ(platform::osPath("caf\x82.dbf"), "caf\xc3\xa9.dbf");
  EXPECT_EQ(platform::osPath("CAF\x82.DBF"), "caf\xc3\xa9.dbf");
  EXPECT_EQ(platform::osPath("NEW\x82.TWI"), "NEW\xc3\xa9.TWI");  // to be created
}

TEST(FileNames, DosMasks) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.dbf", "CUSTOMER.DBF", true}, {"*.DBF", "customer.dbf", true},
      {"*.dbf", "customer.dbt", false}, {"*.*", "README", true},
      {"*.*", "a.b.c", true},            {"CUST*.*", "CUST", true},
      {"cu?t.dbf", "CUST.DBF", true},    {"cu?t.dbf", "CUT.DBF", false},
      {"*", "x.y", true},                {"?", "ab", false},
      {"*.spt", "RUN1.SPT", true},       {"a*b", "axxb", true},
      {"a*b", "axxbc", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::matchMask(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(FileNames, ListingTakesRegularVisibleNameableFilesOnly) {
  TempDir dir;
  writeBytes("A.DBF", "");
  writeBytes("b.dbf", "");
  writeBytes(".hidden.dbf", "");
  writeBytes("c.txt", "");
  writeBytes("back\\slash.dbf", "");  // cannot be named: "\\" separates directories
  fs::create_directory("dir.dbf");
  fs::create_directory("sub");
  writeBytes("sub/s.dbf", "");
  ASSERT_EQ(::mkfifo("pipe.dbf", 0600), 0);
  auto names = platform::listFiles("*.DBF", 100);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.DBF", "b.dbf"}));
  EXPECT_EQ(platform::listFiles("*.*", 1).size(), 1u);
  EXPECT_EQ(platform::listFiles("SUB\\*.dbf", 10), std::vector<std::string>{"s.dbf"});
  EXPECT_TRUE(platform::fileExists("*.txt"));
  EXPECT_TRUE(platform::fileExists("a.dbf"));
  EXPECT_FALSE(platform::fileExists("*.ndx"));
  EXPECT_FALSE(platform::fileExists("dir.dbf"));
  EXPECT_FALSE(platform::fileExists("pipe.dbf"));
  EXPECT_FALSE(platform::fileExists(""));
}

TEST(FileOpen, ModesAndRefusals) {
  TempDir dir;
  fs::create_directory("folder");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  File f;
  EXPECT_FALSE(f.open("none.dbf", File::Mode::Read));
  EXPECT_FALSE(f.open("none.dbf", File::Mode::ReadWrite));
  EXPECT_FALSE(f.open("folder", File::Mode::Read));  // directories are no files
  EXPECT_FALSE(f.open("fifo", File::Mode::Read));    // and a FIFO must not block
  EXPECT_TRUE(platform::CANOPEN("folder"));
  EXPECT_TRUE(platform::CANOPEN("none.dbf"));

  ASSERT_TRUE(f.open("New.Txt", File::Mode::Create));
  EXPECT_EQ(f.writeAt(4, "xyz", 3), 3);
  EXPECT_EQ(f.size(), 7);
  char buf[16] = {};
  EXPECT_EQ(f.readAt(4, buf, 16), 3);  // short at the end
  EXPECT_EQ(std::string(buf, 3), "xyz");
  EXPECT_TRUE(f.append("!", 1));
  EXPECT_EQ(f.size(), 8);
  EXPECT_GE(::fcntl(f.fd(), F_GETFD) & FD_CLOEXEC, 1);
  f.close();
  EXPECT_TRUE(fs::exists("New.Txt"));  // created under the name as given
  EXPECT_FALSE(platform::CANOPEN("NEW.TXT"));

  ASSERT_TRUE(f.open("new.txt", File::Mode::Append));
  EXPECT_TRUE(f.append("ab", 2));
  EXPECT_EQ(f.size(), 10);
  ASSERT_TRUE(f.open("NEW.TXT", File::Mode::Create));  // truncates the existing file
  EXPECT_EQ(f.size(), 0);
  EXPECT_FALSE(fs::exists("NEW.TXT"));
  EXPECT_TRUE(platform::removeFile("NEW.txt"));
  EXPECT_FALSE(fs::exists("New.Txt"));
  EXPECT_GT(platform::freeSpace("x.dbf"), 0);
  // A folder that is not there: the disk it would be on still has room.
  EXPECT_GT(platform::freeSpace("NODIR/SUB/x.dbf"), 0);
  EXPECT_GT(platform::freeSpace("NODIR/"), 0);
}
