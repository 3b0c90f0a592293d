// The file picker on a temporary directory, and the directory tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/harness/harness.hpp"
#include "tui/pick.hpp"

namespace twinx {
namespace {

using test::Harness;
using test::writeBytes;

class FilePick : public ::testing::Test {
 protected:
  void SetUp() override { h.boot(); }
  void makeFiles(int n, const std::string& ext) {
    for (int i = 1; i <= n; ++i) writeBytes("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ext, "x");
  }
  // PICKFILE with `script`: the name chosen, "none" when none was.
  std::string pickFile(const std::string& mask, const std::string& script) {
    h.keys(script);
    last = FilePickResult{};
    h.run([&](Twinx& t) { last = PICKFILE(t.ui, mask); });
    return last.chosen() ? last.name : "none";
  }
  Ui& ui() { return h.t.ui; }
  Harness h;
  FilePickResult last;  // how the last pickFile ended
};

TEST_F(FilePick, BoxWidthFollowsTheNumberOfNames) {
  struct Case {
    int files, left, right;
  } cases[] = {{25, 16, 64}, {20, 32, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove(e.path());
    makeFiles(c.files, ".DBF");
    pickFile("*.DBF", "");
    EXPECT_TEXT_AT(h, 6, c.left, "╔");
    EXPECT_TEXT_AT(h, 6, c.right, "╗");
    EXPECT_TEXT_AT(h, 18, c.left, "╚");
    EXPECT_TEXT_AT(h, 7, c.left + 2, "F01.DBF");
  }
}

TEST_F(FilePick, EnterChoosesASortedNameAndEscChoosesNone) {
  for (const char* name : {"b.dbf", "C.DBF", "A.DBF", "notes.txt"}) writeBytes(name, "x");
  std::filesystem::create_directory("D.DBF");  // directories are not listed
  const std::string before = h.dump();

  EXPECT_EQ(pickFile("*.dbf", "Down Enter"), "C.DBF");  // A.DBF, C.DBF, b.dbf by bytes
  EXPECT_FALSE(last.noFiles);
  EXPECT_EQ(last.pick.key, platform::keys::Enter);
  EXPECT_EQ(h.dump(), before);

  EXPECT_EQ(pickFile("*.dbf", "End Enter"), "b.dbf");

  EXPECT_EQ(pickFile("*.dbf", "Down Esc"), "none");
  EXPECT_FALSE(last.noFiles);
  EXPECT_EQ(last.pick.key, platform::keys::Esc);
  EXPECT_EQ(last.name, "");
  EXPECT_EQ(h.dump(), before);
}

TEST_F(FilePick, EmptyMaskListsEveryFile) {
  writeBytes("ONE", "x");
  writeBytes("TWO.TXT", "x");
  pickFile("", "");
  EXPECT_TEXT_AT(h, 7, 34, "ONE");
  EXPECT_TEXT_AT(h, 8, 34, "TWO.TXT");
}

TEST_F(FilePick, NoMatchShowsMessage27WithTheMask) {
  writeBytes("A.DBF", "x");
  // The Enter answers the message: no box reads it.
  EXPECT_EQ(pickFile("*.XYZ", "Enter"), "none");
  EXPECT_TRUE(last.noFiles);
  EXPECT_EQ(last.pick.key, 0);
  EXPECT_EQ(last.name, "");
  EXPECT_EQ(h.shownMsg, Msg::NoFileMatches);
  EXPECT_EQ(h.shownArgs.line2, "*.XYZ");

  // While the message waits, its second line holds the mask and no list is up.
  h.run([&](Twinx& t) { PICKFILE(t.ui, "*.XYZ"); });
  EXPECT_NE(h.row(ui().MidRow - 3 + 2).find("*.XYZ"), std::string::npos) << h.dump();
  EXPECT_EQ(h.row(6).find("╔"), std::string::npos);
}

// More names than the box holds: all are sorted, then the first 400 kept.
TEST_F(FilePick, MoreThan400NamesKeepTheFirst400InOrder) {
  for (int i = 409; i >= 0; --i) {
    const std::string digits = std::to_string(i);
    writeBytes("N" + std::string(3 - digits.size(), '0') + digits + ".DBF", "x");
  }
  EXPECT_EQ(pickFile("*.DBF", "Enter"), "N000.DBF");
  EXPECT_EQ(pickFile("*.DBF", "End Enter"), "N399.DBF");
  pickFile("*.DBF", "Esc");
  EXPECT_EQ(last.pick.choice, 401);  // Esc gives the entry count + 1
}

// "?" in a mask is one character as the list shows it, a double-width one
// too.
TEST(FilePickNames, MaskWildcardsCountCharactersAsShown) {
  auto waiting = [](const std::string& mask) {
    auto h = std::make_unique<Harness>();
    for (const char* name : {"\xe6\x97\xa5\xe6\x9c\xac.dbf", "M\xc3\xbcller.dbf", "M\x81ller.dbf", "ab.dbf", "abc.dbf"})
      writeBytes(name, "x");
    h->boot();
    h->run([&](Twinx& t) { PICKFILE(t.ui, mask); });
    return h;
  };
  {
    auto h = waiting("??.dbf");
    EXPECT_TEXT_AT(*h, 7, 34, "ab.dbf ");
    EXPECT_TEXT_AT(*h, 8, 34, "日本.dbf ");
    EXPECT_TEXT_AT(*h, 9, 34, "       ");
  }
  {
    auto h = waiting("M?ller.dbf");  // by bytes: 81 before C3
    EXPECT_TEXT_AT(*h, 7, 34, "Müller.dbf");
    EXPECT_TEXT_AT(*h, 8, 34, "Müller.dbf");
  }
}

TEST_F(FilePick, LongNamesWidenTheBoxInsteadOfOverrunningIt) {
  writeBytes("a-rather-long-table-name-2026.dbf", "x");
  pickFile("*.dbf", "");
  // One name would get columns 32 to 48; this one needs 33 columns of room.
  EXPECT_TEXT_AT(h, 7, 22, "a-rather-long-table-name-2026.dbf");
  EXPECT_TEXT_AT(h, 6, 20, "╔");
  EXPECT_TEXT_AT(h, 6, 60, "╗");
}

// A name that starts with "-" is listed, drawn and chosen as any other.
TEST_F(FilePick, NamesStartingWithADashAreNames) {
  const std::string dashed = "-a-rather-long-table-name-26.dbf";
  for (const std::string& name : {dashed, std::string("B.DBF"), std::string("-only.spt")}) writeBytes(name, "x");
  EXPECT_EQ(pickFile("*.dbf", "Enter"), dashed);
  EXPECT_EQ(pickFile("*.dbf", "Down Up Enter"), dashed);
  EXPECT_EQ(pickFile("*.dbf", "End Home Enter"), dashed);
  EXPECT_EQ(pickFile("*.spt", "Enter"), "-only.spt");
  // The long name widens the box and stays inside its frame.
  pickFile("*.dbf", "");
  EXPECT_TEXT_AT(h, 7, 20, "║ " + dashed + "      ║");
  EXPECT_TEXT_AT(h, 8, 22, "B.DBF ");
}

TEST(DirectoryTests, ExistAndListing) {
  test::TempDir dir;
  writeBytes("CUST.DBF", "x");
  writeBytes("cust.ntx", "x");
  EXPECT_TRUE(EXIST("CUST.DBF"));
  EXPECT_TRUE(EXIST("cust.dbf"));
  EXPECT_TRUE(EXIST("*.DBF"));
  EXPECT_FALSE(EXIST("OTHER.DBF"));
  EXPECT_FALSE(EXIST(""));
  EXPECT_EQ(GETDIR("*.*", 400).size(), 2u);
  EXPECT_EQ(GETDIR("*.*", 1).size(), 1u);
}

}  // namespace
}  // namespace twinx
