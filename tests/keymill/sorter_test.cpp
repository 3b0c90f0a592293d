#include "keymill/sorter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/mapping.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"
#include "tui/screen.hpp"

namespace twinx::test {
namespace {

// Entries with few distinct keys, so that runs of equal keys order by the
// bytes of their record numbers.
std::vector<Entry> randomEntries(int n, int keyLen, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Entry> out;
  for (int k = 1; k <= n; ++k) {
    std::string key(static_cast<size_t>(keyLen), ' ');
    for (auto& c : key) c = static_cast<char>('A' + rng() % 4);
    out.push_back({key, k});
  }
  std::shuffle(out.begin(), out.end(), rng);
  return out;
}

std::vector<Entry> byteOrder(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    std::string x = a.first + le32(a.second), y = b.first + le32(b.second);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<uint8_t>(p) < static_cast<uint8_t>(q);
    });
  });
  return entries;
}

keymill::Options options() {
  keymill::Options o;
  o.file = "K.TWI";
  o.lines = 25;
  o.progressRow = 15;
  o.fore = 15;
  o.back = 5;
  o.highFore = 1;
  o.highBack = 7;
  return o;
}

// Sorts K.TWI with the keys of `script` waiting; returns the status.
int sortWith(Harness& h, const std::string& script) {
  h.keys(script);
  int status = -1;
  h.run([&](Twinx& t) { status = keymill::runSorter(t.ui, options()); });
  return status;
}

int statusWord(const std::string& image) {
  return twi::getInt16(reinterpret_cast<const uint8_t*>(image.data()) + twi::kStatusOffset);
}
int64_t lengthField(const std::string& image) {
  return twi::getInt32(reinterpret_cast<const uint8_t*>(image.data()) + twi::kFileLengthOffset);
}

TEST(KeymillSort, SortsEveryEntryIntoByteOrder) {
  // Counts below and far above what one in-memory step holds (about 4600
  // entries of 14 bytes), including the on-disk partitions.
  // Both on the working copy and in place, where no copy can be made.
  for (bool inPlace : {false, true}) for (int n : {0, 1, 2, 3, 100, 4614, 4615, 30000}) {
    Harness h;
    auto entries = randomEntries(n, 10, static_cast<unsigned>(n));
    writeBytes("K.TWI", twiImage(10, entries) + "xyz");  // and a partial entry
    if (inPlace) {
      platform::Mapping file;
      ASSERT_TRUE(file.open("K.TWI"));
      EXPECT_EQ(keymill::sortTwiFile(h.t.ui, options(), file), twi::kSorted) << n;
    } else {
      EXPECT_EQ(sortWith(h, ""), twi::kSorted) << n;
    }
    std::string image = readBytes("K.TWI");
    EXPECT_EQ(twiEntries(image.substr(0, image.size() - 3)), byteOrder(entries)) << n;
    EXPECT_EQ(image.substr(image.size() - 3), "xyz");
    EXPECT_EQ(statusWord(image), twi::kSorted);
    EXPECT_EQ(lengthField(image), static_cast<int64_t>(image.size())) << n;
  }
}

TEST(KeymillSort, EqualKeysOrderByTheLowByteOfTheRecordNumber) {
  Harness h;
  writeBytes("K.TWI", twiImage(3, {{"AAA", 1}, {"AAA", 256}, {"AAA", 2}}));
  sortWith(h, "");
  EXPECT_EQ(twiEntries(readBytes("K.TWI")), (std::vector<Entry>{{"AAA", 256}, {"AAA", 1}, {"AAA", 2}}));
}

TEST(KeymillSort, FilesThatAreNoTwiFileAreLeftUntouched) {
  std::string good = twiImage(3, {{"BBB", 1}, {"AAA", 2}});
  std::string badSignature = good;
  badSignature[0] = 't';
  std::string noKey = twiImage(3, {{"BBB", 1}});
  noKey[13] = 8;
  const std::pair<const char*, std::string> cases[] = {
      {"signature", badSignature},
      {"key length field", noKey},
      {"shorter than the header", good.substr(0, 100)},
      {"empty", ""},
  };
  for (const auto& [name, image] : cases) {
    Harness h;
    writeBytes("K.TWI", image);
    EXPECT_EQ(sortWith(h, ""), keymill::kUntouched) << name;
    EXPECT_EQ(readBytes("K.TWI"), image) << name;
  }
  Harness h;
  EXPECT_EQ(sortWith(h, ""), keymill::kUntouched);  // no file at all
  EXPECT_FALSE(std::filesystem::exists("K.TWI"));
}

// Esc asks the question at each long step: while partitioning (30000
// entries), while reading a range into memory and while merging it (100
// entries, each read and each merged entry polls once).
TEST(KeymillSort, EscAsksAndOnlyYesAbandons) {
  const std::string duringMerge = [] {
    std::string s;
    for (int k = 0; k < 100 + 40; ++k) s += "!x ";
    return s + "!Esc ";
  }();
  const struct {
    const char* name;
    int entries;
    std::string script;
    int status;
  } cases[] = {
      {"No while partitioning", 30000, "!Esc N", twi::kSorted},
      {"Esc while partitioning", 30000, "!Esc Esc", twi::kSorted},
      {"Enter on the preset No", 30000, "!Esc Enter", twi::kSorted},
      {"Tab then Enter", 30000, "!Esc Tab Enter", twi::kAbandoned},
      {"Yes while partitioning", 30000, "!Esc y", twi::kAbandoned},
      {"Left, Right, Space", 100, "!Esc Left Right Space", twi::kSorted},
      {"Yes while reading", 100, "!x !x !Esc Y", twi::kAbandoned},
      {"No while merging", 100, duringMerge + "n", twi::kSorted},
      {"Yes while merging", 100, duringMerge + "Up Enter", twi::kAbandoned},
  };
  for (const auto& c : cases) {
    Harness h;
    auto entries = randomEntries(c.entries, 10, 3);
    const std::string before = twiImage(10, entries);
    writeBytes("K.TWI", before);
    EXPECT_EQ(sortWith(h, c.script), c.status) << c.name;
    EXPECT_TRUE(h.console.exhausted()) << c.name;
    std::string image = readBytes("K.TWI");
    EXPECT_EQ(statusWord(image), c.status) << c.name;
    EXPECT_EQ(lengthField(image), static_cast<int64_t>(image.size())) << c.name;
    auto after = twiEntries(image);
    if (c.status == twi::kSorted) {
      EXPECT_EQ(after, byteOrder(entries)) << c.name;
    } else {
      // Abandoned: the entries are as they were.
      EXPECT_EQ(after, entries) << c.name;
    }
  }
}

// Sorting in place, "Yes" in the middle of a merge still puts the whole
// range back: every entry stays in the file exactly once.
TEST(KeymillSort, AbandonedInPlaceMergeKeepsEveryEntry) {
  Harness h;
  auto entries = randomEntries(100, 10, 4);
  writeBytes("K.TWI", twiImage(10, entries));
  std::string script;
  for (int k = 0; k < 100 + 30; ++k) script += "!x ";
  h.keys(script + "!Esc y");
  int status = 0;
  h.run([&](Twinx& t) {
    platform::Mapping file;
    ASSERT_TRUE(file.open("K.TWI"));
    status = keymill::sortTwiFile(t.ui, options(), file);
  });
  EXPECT_EQ(status, twi::kAbandoned);
  EXPECT_EQ(byteOrder(twiEntries(readBytes("K.TWI"))), byteOrder(entries));
}

TEST(KeymillQuestion, DrawnOverTheProgressBoxAndTakenAwayAgain) {
  Harness h;
  h.boot();
  PRINTAT(h.t.ui, "Recs Indexed..: ", 0, 15, 23, 0x5F);
  const std::string before = h.dump();
  writeBytes("K.TWI", twiImage(3, {{"BBB", 1}, {"AAA", 2}}));
  h.keys("!Esc");  // the question then waits for a key the script does not have
  h.run([&](Twinx& t) { keymill::runSorter(t.ui, options()); });
  EXPECT_TEXT_AT(h, 11, 20, "┌───");
  EXPECT_TEXT_AT(h, 13, 24, "Cancel index generation?");
  EXPECT_TEXT_AT(h, 18, 31, "│ Yes  │");
  EXPECT_TEXT_AT(h, 18, 41, "│  No  │");
  EXPECT_TEXT_AT(h, 21, 20, "└");
  EXPECT_ATTR_AT(h, 18, 41, makeAttr(1, 7));  // "No" is current
  EXPECT_ATTR_AT(h, 18, 31, makeAttr(15, 5));
  EXPECT_ATTR_AT(h, 22, 22, 0x08);             // shadow
  EXPECT_ATTR_AT(h, 12, 62, 0x08);

  Harness again;
  again.boot();
  PRINTAT(again.t.ui, "Recs Indexed..: ", 0, 15, 23, 0x5F);
  const std::string start = again.dump();
  writeBytes("K.TWI", twiImage(3, {{"BBB", 1}, {"AAA", 2}}));
  again.keys("!Esc N");
  again.run([&](Twinx& t) { keymill::runSorter(t.ui, options()); });
  EXPECT_EQ(again.dump(), start);
}

TEST(KeymillProgress, DoneCountShownAtTheProgressRow) {
  Harness h;
  writeBytes("K.TWI", twiImage(10, randomEntries(30000, 10, 9)));
  sortWith(h, "");
  // The last count shown before the final step: a number between blanks
  // from column 38, in the dialog colours.
  std::string shown = h.row(15, 38, 10);
  EXPECT_EQ(shown[0], ' ');
  EXPECT_NE(shown.find_first_of("0123456789"), std::string::npos);
  EXPECT_ATTR_AT(h, 15, 39, makeAttr(15, 5));
}

TEST(KeymillArguments, WordsAfterTheFileAreWholeNumbers) {
  auto o = keymill::parseArguments({"My Names.twi", "43", "x", "15", "-5", "1"});
  EXPECT_EQ(o.file, "My Names.twi");  // unchanged, case and all
  EXPECT_EQ(o.lines, 43);
  EXPECT_EQ(o.progressRow, 0);
  EXPECT_EQ(o.fore, 15);
  EXPECT_EQ(o.back, -5);
  EXPECT_EQ(o.highFore, 1);
  EXPECT_EQ(o.highBack, 0);
}

}  // namespace
}  // namespace twinx::test
