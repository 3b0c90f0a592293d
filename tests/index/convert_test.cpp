#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "index/open.hpp"
#include "shell/indexopen.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"
#include "tui/screen.hpp"

namespace twinx::test {
namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// A numeric .NDX key: an 8-byte IEEE double.
double number(const std::string& key) {
  double v = 0;
  std::memcpy(&v, key.data(), sizeof v);
  return v;
}

// Converts `ndx` (a file of tests/data/index) and gives the entries of the
// TWI file; `converted` tells whether the conversion succeeded.
std::vector<Entry> convert(Harness& h, const std::string& image, bool& converted) {
  writeBytes("X.NDX", image);
  h.keys("Enter");
  h.run([&](Twinx& t) { converted = CONVERTNDX(t.ui, t.index, "X.NDX", "X.TWI", 10); });
  h.t.index.IndexFile.close();
  if (!std::filesystem::exists("X.TWI")) return {};
  return twiEntries(readBytes("X.TWI"));
}

struct CharCase {
  const char* file;
  std::vector<std::pair<const char*, int64_t>> order;
};

// Leaf orders of files written by an office suite and by a C++ library.
TEST(ConvertNdx, CharacterKeysInTheIndexOwnOrder) {
  const CharCase cases[] = {
      {"PLAST.ndx",
       {{" SMITH", 6},   {"BROWN", 14},    {"BROWN", 13},     {"GARCIA", 22},    {"JONES", 31},
        {"JONES", 8},    {"JONES", 9},     {"KOWALSKI", 33},  {"KOWALSKI", 32},  {"MILLER", 17},
        {"MILLER", 16},  {"MILLER", 15},   {"NGUYEN", 29},    {"O'BRIEN", 10},   {"O'Brien", 12},
        {"OBRIEN", 11},  {"SMITH", 2},     {"SMITH", 3},      {"SMITH", 4},      {"SMITH", 30},
        {"SMITH", 1},    {"SMYTHE", 7},    {"ST JAMES", 19},  {"ST. JAMES", 18}, {"Smith", 5},
        {"St. James", 20}, {"TAYLOR", 23}, {"TAYLOR", 24},    {"TAYLOR", 25},    {"WILSON", 26},
        {"WILSON", 27},  {"WILSON", 28}}},
      {"PZIP.ndx",
       {{"02134", 10}, {"02134", 11}, {"02134", 12}, {"10001", 14}, {"10001", 13}, {"30301", 20},
        {"30301", 19}, {"30301", 18}, {"33101", 26}, {"33101", 28}, {"33101", 27}, {"48201", 33},
        {"48201", 32}, {"60614", 25}, {"60614", 24}, {"60614", 23}, {"62521", 9},  {"62521", 8},
        {"62521", 31}, {"62701", 30}, {"62701", 2},  {"62701", 7},  {"62701", 6},  {"62701", 5},
        {"62701", 4},  {"62701", 3},  {"62701", 1},  {"78701", 22}, {"92683", 29}, {"94110", 17},
        {"94110", 15}, {"94110", 16}}},
  };
  for (const auto& c : cases) {
    Harness h;
    h.boot();
    bool ok = false;
    auto entries = convert(h, readBytes(dataPath(std::string("index/") + c.file)), ok);
    EXPECT_TRUE(ok) << c.file;
    ASSERT_EQ(entries.size(), c.order.size()) << c.file;
    for (size_t k = 0; k < entries.size(); ++k) {
      EXPECT_EQ(trimmed(entries[k].first), c.order[k].first) << c.file << " " << k;
      EXPECT_EQ(entries[k].second, c.order[k].second) << c.file << " " << k;
    }
  }
}

TEST(ConvertNdx, NumericKeysInTheIndexOwnOrder) {
  const struct {
    const char* file;
    std::vector<std::pair<double, int64_t>> order;
  } cases[] = {
      {"PBAL.ndx",
       {{-20, 29},    {0, 33},       {0, 32},       {0, 10},      {0, 11},      {0, 12},
        {15.75, 20},  {15.75, 19},   {15.75, 18},   {42, 17},     {42, 16},     {42, 15},
        {75.25, 26},  {75.25, 28},   {75.26, 27},   {99.99, 22},  {100, 2},     {100, 1},
        {100, 7},     {100, 6},      {100, 5},      {100, 3},     {100, 30},    {100, 4},
        {250.5, 9},   {250.5, 8},    {250.5, 31},   {310.1, 24},  {310.1, 25},  {310.1, 23},
        {1200, 13},   {1200, 14}}},
      {"P3BAL.NDX",
       {{-20, 29},   {0, 10},     {0, 11},     {0, 12},     {0, 32},     {0, 33},    {5, 21},
        {15.75, 18}, {15.75, 19}, {15.75, 20}, {42, 15},    {42, 16},    {42, 17},   {75.25, 26},
        {75.25, 28}, {75.26, 27}, {99.99, 22}, {100, 1},    {100, 2},    {100, 3},   {100, 4},
        {100, 5},    {100, 6},    {100, 7},    {100, 30},   {250.5, 8},  {250.5, 9}, {250.5, 31},
        {310.1, 23}, {310.1, 24}, {310.1, 25}, {1200, 13},  {1200, 14}}},
  };
  for (const auto& c : cases) {
    Harness h;
    h.boot();
    bool ok = false;
    auto entries = convert(h, readBytes(dataPath(std::string("index/") + c.file)), ok);
    EXPECT_TRUE(ok) << c.file;
    ASSERT_EQ(entries.size(), c.order.size()) << c.file;
    for (size_t k = 0; k < entries.size(); ++k) {
      EXPECT_DOUBLE_EQ(number(entries[k].first), c.order[k].first) << c.file << " " << k;
      EXPECT_EQ(entries[k].second, c.order[k].second) << c.file << " " << k;
    }
  }
}

// Three-level files of 3000 keys: every record once, keys ascending.
TEST(ConvertNdx, ThreeLevelFilesGiveEveryRecordInOrder) {
  for (const char* file : {"MLAST.ndx", "MEDLAST.NDX", "MEDAMT.NDX"}) {
    Harness h;
    h.boot();
    bool ok = false;
    auto entries = convert(h, readBytes(dataPath(std::string("index/") + file)), ok);
    EXPECT_TRUE(ok) << file;
    ASSERT_EQ(entries.size(), 3000u) << file;
    std::set<int64_t> records;
    for (const auto& e : entries) records.insert(e.second);
    EXPECT_EQ(records.size(), 3000u) << file;
    EXPECT_EQ(*records.begin(), 1);
    EXPECT_EQ(*records.rbegin(), 3000);
    const bool numeric = std::string(file) == "MEDAMT.NDX";
    for (size_t k = 1; k < entries.size(); ++k) {
      if (numeric) {
        EXPECT_LE(number(entries[k - 1].first), number(entries[k].first)) << file << " " << k;
      } else {
        EXPECT_LE(entries[k - 1].first, entries[k].first) << file << " " << k;
      }
    }
  }
}

// Files of more than 20 pages fill the block bar as the pages are visited;
// smaller ones only show the final "100".
TEST(ConvertNdx, ProgressOfTheConversion) {
  const struct {
    const char* file;
    const char* bar;
  } cases[] = {{"MLAST.ndx", "████████████████████"}, {"PLAST.ndx", "                    "}};
  for (const auto& c : cases) {
    Harness h;
    h.boot();
    h.run([](Twinx& t) { CLEAR(t.ui, 10, 12, 14, 68, ' ', 0x07); });
    bool ok = false;
    convert(h, readBytes(dataPath(std::string("index/") + c.file)), ok);
    EXPECT_TEXT_AT(h, 12, 32, c.bar);
    EXPECT_TEXT_AT(h, 12, 52, " ");
    EXPECT_TEXT_AT(h, 14, 50, "  100");
  }
}

// Two leaves under a root, the key count followed by left-over bytes.
NdxPage leaf(std::vector<NdxEntry> e, int countHigh = 0) { return {std::move(e), 0, countHigh}; }

// Files a conversion writes under names of their own, left behind.
int stagedFiles() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind(".twinx-", 0) == 0) ++n;
  return n;
}

// The conversion polls the keyboard as it walks (which is also what lets
// the progress reach the terminal): Esc asks whether to stop; Yes stops it
// and leaves no new TWI file (one converted before stays as it was), No
// lets it finish.
TEST(ConvertNdx, EscDuringTheConversion) {
  const struct {
    const char* answer;
    bool converted;
    size_t entries;
  } cases[] = {{"y", false, 0}, {"n", true, 3000}, {"Esc", true, 3000}};
  for (const auto& c : cases) {
    for (const bool earlier : {false, true}) {
      Harness h;
      h.boot();
      writeBytes("X.NDX", readBytes(dataPath("index/MLAST.ndx")));
      if (earlier) writeBytes("X.TWI", "converted before");
      h.keys(std::string("!Esc ") + c.answer);
      bool ok = !c.converted;
      h.run([&](Twinx& t) { ok = CONVERTNDX(t.ui, t.index, "X.NDX", "X.TWI", 10); });
      h.t.index.IndexFile.close();
      EXPECT_TRUE(h.console.exhausted()) << c.answer;
      EXPECT_EQ(ok, c.converted) << c.answer;
      EXPECT_EQ(std::filesystem::exists("X.TWI"), c.converted || earlier) << c.answer;
      if (c.converted) EXPECT_EQ(twiEntries(readBytes("X.TWI")).size(), c.entries) << c.answer;
      if (!c.converted && earlier) EXPECT_EQ(readBytes("X.TWI"), "converted before") << c.answer;
      EXPECT_EQ(stagedFiles(), 0) << c.answer;
    }
  }
}

// The "Converting" box goes when the conversion ends, also after a message
// shown from inside it.
TEST(ConvertNdx, TheConvertingBoxLeavesTheScreenAsItWas) {
  const struct {
    const char* name;
    std::string image;
    std::string keys;
  } cases[] = {
      {"converted", readBytes(dataPath("index/MLAST.ndx")), ""},
      {"stopped with Esc", readBytes(dataPath("index/MLAST.ndx")), "!Esc y"},
      {"damaged", ndxImage(8, 9, {leaf({{0, 1, "A"}})}), "Enter"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.boot();
    writeBytes("X.NDX", c.image);
    h.t.index.IndexName = "X.NDX";
    const std::string before = h.dump();
    h.keys(c.keys);
    h.run([](Twinx& t) { CONVERTDIALOG(t); });
    h.t.index.IndexFile.close();
    EXPECT_EQ(h.dump(), before) << c.name;
  }
}

// A conversion cut off by an exception (a signal in batch mode ends the
// program so) leaves no part of a TWI file behind to be taken for all, and
// a TWI file converted before as it was.
TEST(ConvertNdx, AConversionCutOffLeavesNoTwiFile) {
  struct Ending : Progress {
    int steps = 0;
    void advance(int64_t, int64_t) override {
      if (++steps == 2) throw std::runtime_error("ended");
    }
  };
  for (const bool earlier : {false, true}) {
    TempDir dir;
    writeBytes("X.NDX", readBytes(dataPath("index/MLAST.ndx")));
    if (earlier) writeBytes("X.TWI", "converted before");
    IndexState ix;
    Ending ending;
    EXPECT_THROW(CONVERTNDX(ix, "X.NDX", "X.TWI", ending), std::runtime_error);
    EXPECT_GE(ending.steps, 2);
    EXPECT_EQ(std::filesystem::exists("X.TWI"), earlier);
    if (earlier) EXPECT_EQ(readBytes("X.TWI"), "converted before");
    EXPECT_EQ(stagedFiles(), 0);
  }
}

// A dBASE index named .TWI is its own TWI file: it is refused, never
// converted over itself.
TEST(ConvertNdx, AnIndexNamedTwiIsNotConvertedOverItself) {
  for (const char* name : {"PL.TWI", "pl.twi"}) {
    Harness h;
    h.boot();
    const std::string ndx = readBytes(dataPath("index/MLAST.ndx"));
    writeBytes(name, ndx);
    h.t.index.IndexName = name;
    h.shownMsg = Msg::None;
    h.keys("c Enter");  // Convrt, had it been asked; then the message's OK
    h.run([](Twinx& t) { CONVERTDIALOG(t); });
    EXPECT_EQ(h.shownMsg, Msg::IndexUnusable) << name;
    h.t.index.IndexFile.close();
    EXPECT_EQ(readBytes(name), ndx) << name;
  }
}

// The names in the dialogs show their own characters: the question about an
// existing .TWI file, and the "Converting" line, which keeps its last 54
// cells (a character cut there shows as a blank) inside the box.
TEST(ConvertNdx, NamesShowTheirOwnCharacters) {
  std::string wide;
  for (int i = 0; i < 26; ++i) wide += "\xe6\x97\xa5";  // 日, 52 cells
  {
    Harness h;
    h.boot();
    writeBytes("\xe6\x97\xa5\xe6\x9c\xac.NDX", readBytes(dataPath("index/MLAST.ndx")));
    writeBytes("\xe6\x97\xa5\xe6\x9c\xac.TWI", "x");
    h.t.index.IndexName = "\xe6\x97\xa5\xe6\x9c\xac.NDX";
    h.run([](Twinx& t) { CONVERTDIALOG(t); });  // the question waits
    EXPECT_NE(h.dump().find("before being used.  日本.TWI already."), std::string::npos) << h.dump();
  }
  {
    Harness h;
    h.boot();
    // A damaged index: its message waits over the middle of the line.
    writeBytes(wide + "x.NDX", ndxImage(8, 9, {leaf({{0, 1, "A"}})}));
    h.t.index.IndexName = wide + "x.NDX";
    h.run([](Twinx& t) { CONVERTDIALOG(t); });
    const int row = h.t.ui.MidRow - 2;
    EXPECT_TEXT_AT(h, row, 11, "│  日日");
    EXPECT_TEXT_AT(h, row, 62, "x.TWI  │");
  }
}

// The name field of the converted file holds the key expression up to its
// zero byte, blank padded, whatever the .NDX holds after it; the TWI file
// opened later shows that expression.
TEST(ConvertNdx, TheNameFieldHoldsTheExpressionOnly) {
  const struct {
    std::string expression;  // as the .NDX stores it from offset 24
    std::string name;        // the 20 bytes of the TWI name field
  } cases[] = {
      {std::string("LAST\0GARBAGE BYTES\x01\x02", 20), "LAST" + std::string(16, ' ')},
      {std::string("Inv_Nmbr \0xyz", 13), "Inv_Nmbr" + std::string(12, ' ')},
      {"LAST+FIRST+CITY+STATE", "LAST+FIRST+CITY+STAT"},
  };
  for (const auto& c : cases) {
    Harness h;
    h.boot();
    bool ok = false;
    convert(h, ndxImage(8, 1, {leaf({{0, 1, "A"}})}, c.expression), ok);
    ASSERT_TRUE(ok);
    const std::string image = readBytes("X.TWI");
    EXPECT_EQ(image.substr(twi::kNameOffset, 20), c.name);
    const IndexType type = INDEXTYPE(h.t.index, "X.TWI");
    EXPECT_EQ(type.kind, IndexKind::Twi);
    h.t.index.IndexFile.close();
    EXPECT_EQ(type.keyExpression, c.name.substr(0, c.name.find_last_not_of(' ') + 1));
  }
}

TEST(ConvertNdx, GeneratedTreesAndDamagedFiles) {
  const NdxPage left = leaf({{0, 3, "ADAMS"}, {0, 1, "BAKER"}}, 0x4f43);
  const NdxPage right = leaf({{0, 2, "CLARK"}, {0, 4, "DAVIS"}}, 0x1234);
  const NdxPage root{{{1, 0, "BAKER"}}, 2};
  const std::vector<Entry> inOrder = {{"ADAMS   ", 3}, {"BAKER   ", 1}, {"CLARK   ", 2}, {"DAVIS   ", 4}};
  NdxPage tooMany = leaf({{0, 7, "ZED"}});
  tooMany.countOverride = 0xFFFF;  // more than the page holds
  const struct {
    const char* name;
    std::string image;
    bool converted;
    size_t count;  // entries converted
  } cases[] = {
      {"two levels", ndxImage(8, 3, {left, right, root}), true, 4},
      {"child is the root", ndxImage(8, 3, {left, right, NdxPage{{{3, 0, "BAKER"}}, 2}}), false, 0},
      {"child points at itself", ndxImage(8, 1, {NdxPage{{{1, 0, "A"}}, 0}}), false, 0},
      {"negative child", ndxImage(8, 1, {NdxPage{{{-1, 5, "A"}}, 0}}), false, 0},
      {"child outside the file", ndxImage(8, 3, {left, right, NdxPage{{{1, 0, "B"}}, 77}}), false, 0},
      {"root outside the file", ndxImage(8, 9, {left}), false, 0},
      {"root is the header", ndxImage(8, 0, {left}), false, 0},
      {"key count held to the page", ndxImage(8, 1, {tooMany}), true, 31},
      {"key record size too small", ndxImage(8, 1, {left}, "LAST", 8), false, 0},
      {"key record size beyond a page", ndxImage(8, 1, {left}, "LAST", 600), false, 0},
  };
  for (const auto& c : cases) {
    Harness h;
    h.boot();
    bool ok = false;
    auto entries = convert(h, c.image, ok);
    EXPECT_EQ(ok, c.converted) << c.name;
    EXPECT_EQ(entries.size(), c.count) << c.name;
    EXPECT_EQ(std::filesystem::exists("X.TWI"), c.converted) << c.name;
  }
  Harness h;
  h.boot();
  bool ok = false;
  EXPECT_EQ(convert(h, ndxImage(8, 3, {left, right, root}), ok), inOrder);
}

}  // namespace
}  // namespace twinx::test
