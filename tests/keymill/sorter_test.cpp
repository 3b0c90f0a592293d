#include "keymill/sorter.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "index/entrysort.hpp"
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

// Entries enough for the sort to run on workers.
constexpr int kLong = static_cast<int>(twi::kParallelFrom) + 5000;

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
  // Counts sorted on the calling thread alone and by workers, both on the
  // working copy and in place, where no copy can be made.
  for (bool inPlace : {false, true}) for (int n : {0, 1, 2, 3, 100, 4614, 4615, 30000, 3 * kLong}) {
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

// The sorted file is still the file of every name it had (a hard link sees
// it sorted too), and one given a new place keeps its owner, group and mode
// (the owner where this process may give it: as the super-user, any).
TEST(KeymillSort, TheSortedFileKeepsItsNamesOwnerAndMode) {
  const bool root = ::geteuid() == 0;
  for (bool linked : {false, true}) {
    Harness h;
    auto entries = randomEntries(1000, 10, 5);
    writeBytes("K.TWI", twiImage(10, entries));
    if (linked) std::filesystem::create_hard_link("K.TWI", "OTHER.TWI");
    ASSERT_EQ(::chmod("K.TWI", 0640), 0);
    if (root) ASSERT_EQ(::chown("K.TWI", 4321, 4322), 0);
    struct stat before {};
    ASSERT_EQ(::stat("K.TWI", &before), 0);
    EXPECT_EQ(sortWith(h, ""), twi::kSorted) << linked;
    for (const char* name : {"K.TWI", "OTHER.TWI"}) {
      if (!linked && std::string(name) == "OTHER.TWI") continue;
      const std::string image = readBytes(name);
      EXPECT_EQ(twiEntries(image), byteOrder(entries)) << name << linked;
      EXPECT_EQ(statusWord(image), twi::kSorted) << name << linked;
      struct stat after {};
      ASSERT_EQ(::stat(name, &after), 0);
      if (linked) EXPECT_EQ(after.st_ino, before.st_ino) << name;
      EXPECT_EQ(after.st_nlink, before.st_nlink) << name << linked;
      EXPECT_EQ(after.st_mode & 07777, 0640u) << name << linked;
      EXPECT_EQ(after.st_uid, before.st_uid) << name << linked;
      EXPECT_EQ(after.st_gid, before.st_gid) << name << linked;
    }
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

// The image of a file abandoned: its entries as they were, the status word
// 3 and the file length in the header.
std::string abandonedImage(std::string image) {
  auto* p = reinterpret_cast<uint8_t*>(image.data());
  twi::putInt16(p + twi::kStatusOffset, twi::kAbandoned);
  twi::putInt32(p + twi::kFileLengthOffset, static_cast<int64_t>(image.size()));
  return image;
}

// While the workers sort, every key typed is taken and Esc asks the
// question; only "Yes" abandons. Keys typed before the Esc are thrown away.
// The small file is sorted on the calling thread, which asks all the same.
TEST(KeymillSort, EscAsksAndOnlyYesAbandons) {
  const std::string manyKeys = [] {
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
      {"No while sorting", kLong, "!Esc N", twi::kSorted},
      {"Esc while sorting", kLong, "!Esc Esc", twi::kSorted},
      {"Enter on the preset No", kLong, "!Esc Enter", twi::kSorted},
      {"Tab then Enter", kLong, "!Esc Tab Enter", twi::kAbandoned},
      {"Yes while sorting", kLong, "!Esc y", twi::kAbandoned},
      {"Left, Right, Space", 100, "!Esc Left Right Space", twi::kSorted},
      {"Yes on a small file", 100, "!x !x !Esc Y", twi::kAbandoned},
      {"No after many keys", kLong, manyKeys + "n", twi::kSorted},
      {"Yes after many keys", kLong, manyKeys + "Up Enter", twi::kAbandoned},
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
    if (c.status == twi::kSorted) {
      EXPECT_EQ(twiEntries(image), byteOrder(entries)) << c.name;
    } else {
      // Abandoned: the file is as it was but for its header's outcome.
      EXPECT_TRUE(image == abandonedImage(before)) << c.name;
    }
  }
}

// A console on which Esc is typed once the count shown has reached `at`,
// and "Yes" answers the question.
class EscAtCount : public platform::Console {
 public:
  EscAtCount(int64_t at) : at_(at) {}
  void watch(const platform::Display& screen) { screen_ = &screen; }
  std::optional<platform::Key> poll() override {
    const std::string shown = screen_->text(15, 39, 12);
    if (typed_ || shown.empty() || !std::isdigit(static_cast<unsigned char>(shown[0])))
      return std::nullopt;
    if (std::stoll(shown) < at_) return std::nullopt;
    typed_ = true;
    return platform::Key("\x1b");
  }
  platform::Key wait() override { return "y"; }
  void discardWaiting() override {}
  void bell() override {}
  void present() override {}
  void releaseForChild() override {}
  void reclaimAfterChild() override {}
  bool typed() const { return typed_; }

 private:
  const platform::Display* screen_ = nullptr;
  int64_t at_;
  bool typed_ = false;
};

// Abandoned wherever the sort stands, from before the first bucket lands
// to after the last one: the file is as it was but for its outcome.
TEST(KeymillSort, AbandonedAtAnyPointLeavesTheFileAsItWas) {
  TempDir dir;
  const int n = 3 * kLong;
  const std::string before = twiImage(10, randomEntries(n, 10, 12));
  for (int64_t at : {int64_t{0}, int64_t{n / 3}, int64_t{2 * n / 3}, int64_t{n}}) {
    writeBytes("K.TWI", before);
    EscAtCount console(at);
    Ui ui(console, 25);
    console.watch(ui.screen);
    EXPECT_EQ(keymill::runSorter(ui, options()), twi::kAbandoned) << at;
    EXPECT_TRUE(console.typed()) << at;
    EXPECT_TRUE(readBytes("K.TWI") == abandonedImage(before)) << at;
  }
}

// Sorting in place, "Yes" while the workers move entries about still
// leaves every entry in the file exactly once.
TEST(KeymillSort, AbandonedInPlaceKeepsEveryEntry) {
  for (int n : {100, 3 * kLong}) {
    Harness h;
    auto entries = randomEntries(n, 10, 4);
    writeBytes("K.TWI", twiImage(10, entries));
    std::string script;
    for (int k = 0; k < 30; ++k) script += "!x ";
    h.keys(script + "!Esc y");
    int status = 0;
    h.run([&](Twinx& t) {
      platform::Mapping file;
      ASSERT_TRUE(file.open("K.TWI"));
      status = keymill::sortTwiFile(t.ui, options(), file);
    });
    EXPECT_EQ(status, twi::kAbandoned) << n;
    EXPECT_EQ(byteOrder(twiEntries(readBytes("K.TWI"))), byteOrder(entries)) << n;
  }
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

  // Answered "No", the question leaves the screen as a sort without it
  // leaves it: the box and the final count.
  std::string screens[2];
  for (const std::string script : {"", "!Esc N"}) {
    Harness again;
    again.boot();
    PRINTAT(again.t.ui, "Recs Indexed..: ", 0, 15, 23, 0x5F);
    writeBytes("K.TWI", twiImage(3, {{"BBB", 1}, {"AAA", 2}}));
    again.keys(script);
    again.run([&](Twinx& t) { keymill::runSorter(t.ui, options()); });
    screens[script.empty() ? 0 : 1] = again.dump();
  }
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_NE(screens[0].find("Recs Indexed..: 2 "), std::string::npos) << screens[0];
}

// The count of entries in their final place moves as buckets land and
// ends at the total, a number between blanks from column 38 in the dialog
// colours.
TEST(KeymillProgress, DoneCountShownAtTheProgressRow) {
  for (int n : {30000, 3 * kLong}) {
    Harness h;
    writeBytes("K.TWI", twiImage(10, randomEntries(n, 10, 9)));
    sortWith(h, "");
    const std::string shown = " " + std::to_string(n) + " ";
    EXPECT_EQ(h.row(15, 38, static_cast<int>(shown.size())), shown) << n;
    EXPECT_ATTR_AT(h, 15, 39, makeAttr(15, 5));
  }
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
