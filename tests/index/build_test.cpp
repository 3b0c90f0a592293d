// File, Index: building, sorting and opening a TWI index on a table.
#include "index/build.hpp"
#include "shell/indexbuild.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "index/keys.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/screens/open.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"
#include "tests/table/table_files.hpp"

namespace twinx::test {
namespace {

bool byteLess(const std::string& x, const std::string& y) {
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return static_cast<uint8_t>(p) < static_cast<uint8_t>(q);
  });
}

// The entries a build must give: one key per record, in byte order.
std::vector<Entry> expectedEntries(Twinx& t, int field, bool soundex, bool alnum) {
  std::vector<std::string> raw;
  std::string record;
  for (int64_t r = 1; r <= t.table.RecCount; ++r) {
    readRecord(t.table, r, record);
    raw.push_back(MAKEKEY(record, fieldPosition(t.table, field),
                          t.table.FieldTable[field].length(), soundex, alnum) +
                  le32(r));
  }
  std::sort(raw.begin(), raw.end(), byteLess);
  std::vector<Entry> out;
  for (auto& e : raw)
    out.push_back({e.substr(0, e.size() - 4),
                   twi::getInt32(reinterpret_cast<const uint8_t*>(e.data()) + e.size() - 4)});
  return out;
}

void openTable(Harness& h, const std::string& data, const std::string& as) {
  h.boot();
  h.dir.copy(data, as);
  h.run([&](Twinx& t) {
    t.table.TableName = as;
    OPENTABLE(t);
  });
  ASSERT_EQ(h.t.table.NoTableOpen, 0);
}

// A table written from `image` as `as`, opened.
void openImage(Harness& h, const TableImage& image, const std::string& as) {
  h.boot();
  writeBytes(as, buildTable(image));
  h.run([&](Twinx& t) {
    t.table.TableName = as;
    OPENTABLE(t);
  });
}

std::string downs(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += "Down ";
  return s;
}

// The files a build writes under names of their own before they take an
// index's place, left in the working directory.
int stagedFiles() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().rfind(".twinx-", 0) == 0) ++n;
  return n;
}

int statusOf(const std::string& image) {
  return twi::getInt16(reinterpret_cast<const uint8_t*>(image.data()) + twi::kStatusOffset);
}
int64_t lengthOf(const std::string& image) {
  return twi::getInt32(reinterpret_cast<const uint8_t*>(image.data()) + twi::kFileLengthOffset);
}

// Keeps keymill out of reach (or puts it on PATH) while it lives.
class KeymillOnPath {
 public:
  explicit KeymillOnPath(bool reachable) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    std::string path = reachable ? std::string(TWINX_BINARY_DIR) + ":" + saved_ : "/nonexistent";
    setenv("PATH", path.c_str(), 1);
  }
  ~KeymillOnPath() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

// A stand-in for keymill, found on PATH while it lives: a shell script
// that does `body` to the file it is given ($1).
class FakeKeymill {
 public:
  explicit FakeKeymill(const std::string& body)
      : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::filesystem::path dir = std::filesystem::current_path() / "fake";
    std::filesystem::create_directories(dir);
    writeBytes(dir / "keymill", "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(dir / "keymill", std::filesystem::perms::owner_all);
    const std::string path = dir.string() + ":" + saved_;
    setenv("PATH", path.c_str(), 1);
  }
  ~FakeKeymill() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

struct BuildCase {
  const char* name;
  int field;           // 1-based
  std::string answers;  // to the Soundex and alphanumeric questions
  bool soundex, alnum;
};

TEST(BuildIndex, InternalSortWithEachKeyOption) {
  const BuildCase cases[] = {
      {"ZIP plain", 6, "n n", false, false},
      {"STATE alphanumeric", 5, "n y", false, true},
      {"STATE Soundex", 5, "y", true, false},
  };
  for (const auto& c : cases) {
    Harness h;
    openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
    h.keys("\"people.dbf\" Enter " + downs(c.field) + "Enter " + c.answers);
    h.run([](Twinx& t) { BUILDINDEX(t); });
    // The progress box waits for a key after the sort.
    EXPECT_TEXT_AT(h, 9, 23, "Creating Index: people.TWI");
    EXPECT_TEXT_AT(h, 10, 39, h.t.table.FieldTable[c.field].name().substr(0, 2));
    EXPECT_TEXT_AT(h, 11, 23, std::string("Soundex.......: ") + (c.soundex ? "YES" : "NO"));
    EXPECT_TEXT_AT(h, 12, 23, std::string("No Punctuation: ") + (c.alnum ? "YES" : "NO"));
    EXPECT_TEXT_AT(h, 13, 23, "Reading Rec #.: 33");
    EXPECT_TEXT_AT(h, 14, 23, "Index Routine.: Internal");
    EXPECT_TEXT_AT(h, 15, 23, "Recs Indexed..: 33");
    EXPECT_TEXT_AT(h, 17, 24, "Index complete. Press any key.");
    EXPECT_EQ(twiEntries(readBytes("people.TWI")), expectedEntries(h.t, c.field, c.soundex, c.alnum))
        << c.name;
  }
}

// The file offered is the last one built; a UTF-8 name shows its own
// characters in the progress box, and a long one ends before the frame.
TEST(BuildIndex, TheProgressBoxShowsTheNameAsItIs) {
  std::string wide;
  for (int i = 0; i < 12; ++i) wide += "\xe6\x97\xa5";  // 日, 24 cells
  const struct {
    std::string name;
    std::string shown;  // from column 39 to the frame at 61
  } cases[] = {
      {"\xe6\x97\xa5\xe6\x9c\xac.TWI", "日本.TWI" + std::string(14, ' ') + "│"},
      {wide + "x.TWI", "... 日日日日日日x.TWI │"},  // the cut falls into a 日
      // A cut just after a "/" does not read as a parent folder.
      {"subdirectory/longindexname1.TWI", "...longindexname1.TWI │"},
  };
  for (const auto& c : cases) {
    Harness h;
    openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
    if (const size_t slash = c.name.rfind('/'); slash != std::string::npos)
      std::filesystem::create_directories(c.name.substr(0, slash));
    h.t.index.LastBuildName = c.name;
    h.keys("Enter " + downs(6) + "Enter n n");
    h.run([](Twinx& t) { BUILDINDEX(t); });
    EXPECT_TEXT_AT(h, 9, 39, c.shown);
    EXPECT_TRUE(std::filesystem::exists(c.name)) << h.dump();
  }
}

TEST(BuildIndex, TheResultIsSortedAndOpenedAsTheIndexInUse) {
  Harness h;
  openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
  h.keys("\"PEOPLE\" Enter " + downs(6) + "Enter n n Space Enter");
  h.run([](Twinx& t) { BUILDINDEX(t); });
  std::string image = readBytes("PEOPLE.TWI");
  EXPECT_EQ(twiEntries(image), expectedEntries(h.t, 6, false, false));
  EXPECT_EQ(statusOf(image), twi::kWritten);
  EXPECT_EQ(lengthOf(image), static_cast<int64_t>(image.size()));
  EXPECT_EQ(image.substr(19, 10), std::string("ZIP\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(h.t.index.IndexInUse, 1);
  EXPECT_EQ(h.t.index.IndexKind, IndexKind::Twi);
  EXPECT_EQ(h.t.params.Params[IndexParam], "PEOPLE.TWI");
  // The name field's zero bytes are part of the key expression.
  EXPECT_EQ(h.t.params.Params[SortParam], std::string("Index = ZIP\0\0\0\0\0\0\0", 18));
  EXPECT_EQ(h.t.table.CurRec, twiEntries(image)[0].second);
  namespace fs = std::filesystem;
  const mode_t umask = ::umask(0);
  ::umask(umask);
  EXPECT_EQ(static_cast<mode_t>(fs::status("PEOPLE.TWI").permissions()), 0666 & ~umask);

  // Built again under the same name, the index in use is given up and its
  // file replaced by the new one once complete: a reader that holds the
  // old file (another copy of the program) still reads the whole of it,
  // and the new file keeps the old one's permissions.
  platform::File held;
  ASSERT_TRUE(held.open("PEOPLE.TWI", platform::File::Mode::Read));
  fs::permissions("PEOPLE.TWI", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  h.keys("Enter y Down Enter n n Space Enter");
  h.run([](Twinx& t) { BUILDINDEX(t); });
  std::string kept(image.size() + 1, '\0');
  kept.resize(static_cast<size_t>(std::max<int64_t>(held.readAt(0, kept.data(), static_cast<int64_t>(kept.size())), 0)));
  EXPECT_TRUE(kept == image);
  image = readBytes("PEOPLE.TWI");
  EXPECT_EQ(twiEntries(image), expectedEntries(h.t, 1, false, false));
  EXPECT_EQ(h.t.params.Params[SortParam], std::string("Index = LAST\0\0\0\0\0\0", 18));
  EXPECT_EQ(h.t.index.IndexInUse, 1);
  // The index in use is the new file.
  EXPECT_TRUE(h.t.index.IndexFile.isNamed("PEOPLE.TWI"));
  EXPECT_EQ(fs::status("PEOPLE.TWI").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(stagedFiles(), 0);
}

TEST(BuildIndex, RecordsAlreadyInKeyOrderNeedNoSort) {
  Harness h;
  openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
  // ACTIVE (field 10) holds one letter; make every record's the same.
  std::string bytes = readBytes("PEOPLE.DBF");
  const int pos = fieldPosition(h.t.table, 10);
  for (int64_t r = 1; r <= h.t.table.RecCount; ++r)
    bytes[static_cast<size_t>(SEEKRECORD(h.t.table, r) - 1 + pos - 1)] = 'T';
  h.t.table.TableFile.close();
  writeBytes("PEOPLE.DBF", bytes);
  h.run([](Twinx& t) { OPENTABLE(t); });
  h.keys("\"SORTED\" Enter " + downs(10) + "Enter n n");
  h.run([](Twinx& t) { BUILDINDEX(t); });
  EXPECT_TEXT_AT(h, 14, 23, "Index Routine.:                 ");
  EXPECT_TEXT_AT(h, 15, 23, "Recs Indexed..: 33");
  h.keys("Enter y " + downs(10) + "Enter n n Space Enter");  // again, to the end
  h.run([](Twinx& t) { BUILDINDEX(t); });
  std::string image = readBytes("SORTED.TWI");
  EXPECT_EQ(twiEntries(image), expectedEntries(h.t, 10, false, false));
  EXPECT_EQ(lengthOf(image), static_cast<int64_t>(image.size()));
}

// Entries are in order only when their record numbers are too: with one
// key for every record, records 255 and 256 (low bytes FF and 00) stand
// out of order, so the file must still be sorted.
TEST(BuildIndex, EqualKeysWithRecordNumbersOutOfByteOrderAreSorted) {
  TableImage table;
  table.fields = {{"K", 'C', 1}};
  table.records.assign(300, "A");
  Harness h;
  openImage(h, table, "EQUAL.DBF");
  KeymillOnPath noKeymill(false);
  h.keys("\"EQUAL\" Enter Down Enter n n");
  h.run([](Twinx& t) { BUILDINDEX(t); });
  EXPECT_TEXT_AT(h, 14, 23, "Index Routine.: Internal");  // a sort ran
  EXPECT_TEXT_AT(h, 17, 24, "Index complete. Press any key.");
  const std::vector<Entry> entries = twiEntries(readBytes("EQUAL.TWI"));
  EXPECT_EQ(entries, expectedEntries(h.t, 1, false, false));
  ASSERT_EQ(entries.size(), 300u);
  EXPECT_EQ(entries.front().second, 256);
}

// A large table goes to keymill; without keymill twinx sorts it itself.
// Both give the same entries byte for byte; only the status word differs.
// Built again, either way, the new file takes the old one's place only
// once sorted: a reader holding the old one reads it whole.
TEST(BuildIndex, KeymillAndTheInternalSortGiveTheSameFile) {
  std::string withKeymill, withoutKeymill;
  for (bool reachable : {true, false}) {
    KeymillOnPath path(reachable);
    Harness h;
    openTable(h, "table/libreoffice-base/MEDIUM.dbf", "MEDIUM.DBF");
    h.keys("\"MEDIUM\" Enter Down Enter n n");
    h.run([](Twinx& t) { BUILDINDEX(t); });
    EXPECT_TEXT_AT(h, 14, 23, reachable ? "Index Routine.: External Shell"
                                        : "Index Routine.: Internal      ");
    EXPECT_TEXT_AT(h, 15, 23, "Recs Indexed..: 3000");
    EXPECT_TEXT_AT(h, 17, 24, "Index complete. Press any key.");
    const std::string first = readBytes("MEDIUM.TWI");
    platform::File held;
    ASSERT_TRUE(held.open("MEDIUM.TWI", platform::File::Mode::Read));
    h.keys("Enter y Down Enter n n Space Enter");  // again, to the end
    h.run([](Twinx& t) { BUILDINDEX(t); });
    EXPECT_EQ(h.t.index.IndexInUse, 1);
    std::string kept(first.size(), '\0');
    EXPECT_EQ(held.size(), static_cast<int64_t>(first.size()));
    EXPECT_EQ(held.readAt(0, kept.data(), static_cast<int64_t>(kept.size())), static_cast<int64_t>(first.size()));
    EXPECT_TRUE(kept == first);
    EXPECT_EQ(stagedFiles(), 0);
    (reachable ? withKeymill : withoutKeymill) = readBytes("MEDIUM.TWI");
    if (!reachable) {
      EXPECT_EQ(twiEntries(withoutKeymill), expectedEntries(h.t, 1, false, false));
    }
  }
  EXPECT_EQ(statusOf(withKeymill), twi::kSorted);
  EXPECT_EQ(statusOf(withoutKeymill), twi::kWritten);
  EXPECT_EQ(withKeymill.substr(255), withoutKeymill.substr(255));
  EXPECT_EQ(lengthOf(withKeymill), static_cast<int64_t>(withKeymill.size()));
  EXPECT_EQ(lengthOf(withoutKeymill), static_cast<int64_t>(withoutKeymill.size()));
}

// A keymill ended by a signal may have left the entries half rewritten
// (one overwritten, or the file cut short, as a sort in place does): twinx
// writes them again from the table before it sorts them itself.
TEST(BuildIndex, AKeymillEndedByASignalHasTheEntriesWrittenAgain) {
  const struct {
    const char* name;
    const char* keymill;
  } cases[] = {
      {"scrambled, then killed",
       "printf ZZZZZZZZZZZZZZZZ | dd of=\"$1\" bs=1 seek=300 conv=notrunc 2>/dev/null; kill -KILL $$"},
      {"cut short, then crashed", "truncate -s 1000 \"$1\"; kill -SEGV $$"},
  };
  for (const auto& c : cases) {
    Harness h;
    openTable(h, "table/libreoffice-base/MEDIUM.dbf", "MEDIUM.DBF");
    FakeKeymill keymill(c.keymill);
    h.keys("\"MEDIUM\" Enter Down Enter n n");
    h.run([](Twinx& t) { BUILDINDEX(t); });
    EXPECT_TEXT_AT(h, 14, 23, "Index Routine.: Internal      ");
    EXPECT_TEXT_AT(h, 17, 24, "Index complete. Press any key.");
    const std::string image = readBytes("MEDIUM.TWI");
    EXPECT_EQ(twiEntries(image), expectedEntries(h.t, 1, false, false)) << c.name;
    EXPECT_EQ(statusOf(image), twi::kWritten) << c.name;
    EXPECT_EQ(lengthOf(image), static_cast<int64_t>(image.size())) << c.name;
  }
}

// The records are read again after a keymill that left the file unsorted:
// the count of that second reading starts on a blank field, not over the
// first one's final count. The table's records are long, so that it is read
// in three batches, each after a look at the keyboard; the Esc typed at the
// second look of the second reading asks a question, and the count is read
// as it stands then, before the question covers it.
TEST(BuildIndex, TheSecondReadingCountsOnABlankField) {
  TableImage table;
  table.fields = {{"NAME", 'C', 10}, {"FILL", 'C', 254}};
  for (int r = 0; r < 2000; ++r) {
    std::string name = "N" + std::to_string((r * 7919) % 2000);
    name.resize(10, ' ');
    table.records.push_back(name + std::string(254, ' '));
  }
  Harness h;
  openImage(h, table, "LONG.DBF");
  FakeKeymill keymill("exit 0");
  std::string count;
  h.t.ui.messageShown = [&](Msg msg, const MsgArgs&) {
    if (msg == Msg::AskStopIndexBuild) count = h.row(13, 23, 25);
  };
  h.keys("\"LONG\" Enter Down Enter n n !x !x !x !x !Esc n");
  h.run([](Twinx& t) { BUILDINDEX(t); });
  EXPECT_EQ(count, "Reading Rec #.: 960      ");
  EXPECT_TEXT_AT(h, 17, 24, "Index complete. Press any key.");
  EXPECT_EQ(twiEntries(readBytes("LONG.TWI")), expectedEntries(h.t, 1, false, false));
}

// Esc while reading the records asks message 11; Esc while sorting asks
// "Cancel index generation?". "No" changes nothing, "Yes" abandons: no
// index in use, and the index in use before, whose name the build was to
// take, as it was, with nothing else left beside it. The sort looks for
// Esc however small it is.
TEST(BuildIndex, EscWhileReadingOrSorting) {
  const struct {
    const char* name;
    std::string keys;
    bool abandoned;
    const char* ending;  // text at row 17, column 24, or empty
  } cases[] = {
      {"No while reading", "!Esc n", false, "Index complete. Press any key."},
      {"Yes while reading", "!Esc y", true, ""},
      {"No while sorting", "!x !Esc n", false, "Index complete. Press any key."},
      {"Yes while sorting", "!x !Esc y", true, "Index aborted. Press any key."},
  };
  for (const auto& c : cases) {
    Harness h;
    openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
    // The index on ZIP, in use, then built again on LAST.
    h.keys("\"PEOPLE\" Enter " + downs(6) + "Enter n n Space Enter");
    h.run([](Twinx& t) { BUILDINDEX(t); });
    ASSERT_EQ(h.t.index.IndexInUse, 1);
    const std::string old = readBytes("PEOPLE.TWI");
    h.keys("Enter y Down Enter n n " + c.keys);
    h.run([](Twinx& t) { BUILDINDEX(t); });
    if (*c.ending) {
      EXPECT_TEXT_AT(h, 17, 24, c.ending);
    }
    std::string image = readBytes("PEOPLE.TWI");
    if (c.abandoned) {
      EXPECT_TRUE(image == old) << c.name;
      EXPECT_EQ(h.t.index.IndexInUse, 0) << c.name;
    } else {
      EXPECT_EQ(twiEntries(image), expectedEntries(h.t, 1, false, false)) << c.name;
      EXPECT_EQ(statusOf(image), twi::kWritten) << c.name;
    }
    EXPECT_EQ(stagedFiles(), 0) << c.name;
  }
}

TEST(BuildIndex, QuestionsThatStopTheCommand) {
  const bool superUser = geteuid() == 0;  // permissions do not bind it
  const struct {
    const char* name;
    std::string keys;
    int message;  // shown last, 0 for none but the questions
    bool permissions = false;  // the case needs permissions that bind
  } cases[] = {
      {"name cancelled", "Esc", 0},
      {"invalid name", "\"A*B\" Enter Enter", 5},
      {"existing file kept", "\"OLD\" Enter n", 0},
      {"existing file, Esc", "\"OLD\" Enter Esc", 0},
      {"field pick cancelled", "\"NEW\" Enter Esc", 0},
      {"Not defined picked", "\"NEW\" Enter Enter", 0},
      {"Soundex question cancelled", "\"NEW\" Enter Down Enter Esc", 0},
      {"letters question cancelled", "\"NEW\" Enter Down Enter n Esc", 0},
      // A file that cannot be created: message 10 after the questions (the
      // disk has room; a folder that is not there is no want of space).
      {"a missing directory", "\"NODIR/NEW\" Enter Down Enter n n", 10},
      {"a directory of the name", "\"SUB\" Enter Down Enter n n", 10},
      {"a read-only directory", "\"RO/NEW\" Enter Down Enter n n", 10, true},
      {"a read-only index", "\"OLD\" Enter y Down Enter n n", 10, true},
      // A link named .TWI that leads to the table: the table stays.
      {"a link to the table", "\"LINK\" Enter y Down Enter n n", 10},
  };
  for (const auto& c : cases) {
    if (c.permissions && superUser) continue;
    Harness h;
    openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
    writeBytes("OLD.TWI", "old");
    std::filesystem::create_directory("SUB.TWI");
    std::filesystem::create_symlink("PEOPLE.DBF", "LINK.TWI");
    const std::string table = readBytes("PEOPLE.DBF");
    std::filesystem::create_directory("RO");
    std::filesystem::permissions("RO", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (c.permissions) std::filesystem::permissions("OLD.TWI", std::filesystem::perms::owner_read);
    h.keys(c.keys);
    h.run([](Twinx& t) { BUILDINDEX(t); });
    EXPECT_TRUE(h.console.exhausted()) << c.name;
    if (c.message) EXPECT_EQ(static_cast<int>(h.shownMsg), c.message) << c.name;
    EXPECT_FALSE(std::filesystem::exists("NEW.TWI")) << c.name;
    EXPECT_EQ(readBytes("OLD.TWI"), "old") << c.name;
    EXPECT_EQ(stagedFiles(), 0) << c.name;
    EXPECT_EQ(readBytes("PEOPLE.DBF"), table) << c.name;
    if (c.message == 10) {
      EXPECT_NE(h.dump().find("cannot be created or written."), std::string::npos) << h.dump();
      EXPECT_EQ(h.dump().find("Bytes needed"), std::string::npos) << h.dump();
    }
    if (c.message == 5) {
      EXPECT_EQ(h.t.index.LastBuildName, "") << c.name;
    }
  }
}

// A character field of 300 bytes (length byte 44, decimals byte 1) is
// keyed on all its bytes: records that differ only past the 255th byte get
// different keys, equal ones equal keys.
TEST(BuildIndex, KeysOfCharacterFieldsLongerThan255Bytes) {
  const std::string common = std::string(250, 'a') + "bbbbbbbbbb";
  auto longValue = [&](const std::string& tail) {
    std::string v = common + tail;
    v.resize(300, ' ');
    return v;
  };
  auto upper = [](std::string v) {
    for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return v;
  };
  TableImage table;
  table.fields = {{"NAME", 'C', 4}, {"LONG", 'C', 44, 1}};
  table.recordLength = 1 + 4 + 300;
  table.records = {"ONE " + longValue("one"), "TWO " + longValue("two"), "ONE " + longValue("one")};
  const struct {
    const char* name;
    std::string answers;
    std::string keyOne, keyTwo;  // of records 1 and 3, and of record 2
  } cases[] = {
      {"plain", "n n", upper(longValue("one")), upper(longValue("two"))},
      {"letters and digits", "n y", upper(longValue("one")), upper(longValue("two"))},
      // The a's give no digit, the b's 1; then "one" gives 5 and "two" 3.
      {"Soundex", "y", "15" + std::string(298, ' '), "13" + std::string(298, ' ')},
  };
  for (const auto& c : cases) {
    Harness h;
    openImage(h, table, "LONG.DBF");
    ASSERT_EQ(h.t.table.FieldTable[2].length(), 300);
    h.keys("\"LONG\" Enter " + downs(2) + "Enter " + c.answers);
    h.run([](Twinx& t) { BUILDINDEX(t); });
    std::vector<Entry> expected = {{c.keyOne, 1}, {c.keyOne, 3}, {c.keyTwo, 2}};
    std::sort(expected.begin(), expected.end(), [](const Entry& x, const Entry& y) {
      return byteLess(x.first, y.first) || (x.first == y.first && x.second < y.second);
    });
    EXPECT_EQ(twiEntries(readBytes("LONG.TWI")), expected) << c.name;
  }
}

// A field longer than a TWI key can hold is refused before anything is
// written, and an index already there is kept.
TEST(BuildIndex, AFieldTooLongForAKeyIsRefused) {
  TableImage table;
  const int length = kMaxKeyLength + 1;
  table.fields = {{"HUGE", 'C', length & 0xff, length >> 8}};
  table.recordLength = 1 + length;
  table.records = {std::string(static_cast<size_t>(length), 'x')};
  Harness h;
  openImage(h, table, "HUGE.DBF");
  writeBytes("HUGE.TWI", "old");
  ASSERT_EQ(h.t.table.FieldTable[1].length(), length);
  h.keys("\"HUGE\" Enter y Down Enter");
  h.run([](Twinx& t) { BUILDINDEX(t); });
  EXPECT_NE(h.dump().find("This field is too long to index:"), std::string::npos) << h.dump();
  EXPECT_EQ(readBytes("HUGE.TWI"), "old");
}

TEST(BuildIndex, FileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"NAMES.DBF", "NAMES.TWI"}, {"NAMES", "NAMES.TWI"}, {"a.b.c", "a.TWI"},
      {"../data.dir/x", "../data.dir/x.TWI"}, {"dir\\y.z", "dir\\y.TWI"},
  };
  for (const auto& [typed, name] : cases) EXPECT_EQ(twiFileName(typed), name) << typed;
}

// The engine alone: the entries written and sorted with nothing on the
// screen, their progress reported to the Progress handed in.
TEST(BuildIndex, TheEngineReportsToItsProgressAndStopsWhenAsked) {
  struct Counting : Progress {
    std::vector<int64_t> done;
    bool stop = false;
    void advance(int64_t d, int64_t /*total*/) override { done.push_back(d); }
    bool stopRequested() override { return stop; }
  };
  Harness h;
  openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
  IndexBuild b;
  b.name = "ENGINE.TWI";
  b.field = 6;
  b.fieldPos = fieldPosition(h.t.table, b.field);
  b.fieldLen = h.t.table.FieldTable[b.field].length();
  ASSERT_TRUE(b.file.open(b.name, platform::File::Mode::Create));
  WRITETWIHEADER(h.t.table, b.file, b.field, b.fieldLen + 8);
  Counting reading;
  ASSERT_TRUE(WRITEENTRIES(h.t.table, b, reading));
  ASSERT_FALSE(reading.done.empty());
  EXPECT_EQ(reading.done.back(), h.t.table.RecCount);
  Counting sorting;
  SORTENTRIES(b, sorting, 1, h.t.table.RecCount);
  EXPECT_NE(b.progress, kBuildAbandoned);
  b.file.close();
  EXPECT_EQ(twiEntries(readBytes("ENGINE.TWI")), expectedEntries(h.t, 6, false, false));

  IndexBuild stopped;
  stopped.name = "STOPPED.TWI";
  stopped.field = 6;
  stopped.fieldPos = b.fieldPos;
  stopped.fieldLen = b.fieldLen;
  ASSERT_TRUE(stopped.file.open(stopped.name, platform::File::Mode::Create));
  WRITETWIHEADER(h.t.table, stopped.file, stopped.field, stopped.fieldLen + 8);
  Counting asked;
  asked.stop = true;
  EXPECT_FALSE(WRITEENTRIES(h.t.table, stopped, asked));
  EXPECT_TRUE(asked.done.empty());
  EXPECT_EQ(statusOf(readBytes("STOPPED.TWI")), twi::kAbandoned);
}

}  // namespace
}  // namespace twinx::test

namespace twinx::test {
namespace {

// A large table is read on several threads: the file holds the bytes one
// thread writes, unsorted or sorted (the check across the threads'
// batches), Soundex keys too; stopped, it keeps the entries of the first
// records in one stretch, the rest cut off.
TEST(BuildIndex, EntriesWrittenOnSeveralThreadsAreTheEntriesOfOne) {
  struct Counting : Progress {
    std::vector<int64_t> done;
    int looksBeforeStop = -1;
    void advance(int64_t d, int64_t /*total*/) override { done.push_back(d); }
    bool stopRequested() override { return looksBeforeStop >= 0 && looksBeforeStop-- == 0; }
  };
  for (const bool sorted : {false, true}) {
    TableImage image;
    image.fields = {{"NAME", 'C', 12}, {"CITY", 'C', 9}};
    const int64_t n = 40000;
    for (int64_t r = 0; r < n; ++r) {
      const int64_t v = sorted ? r : (r * 7919) % 4099;
      // Sorted: one name, numbered up.
      if (sorted) {
        char name[13];
        std::snprintf(name, sizeof name, "Ma%06lld", static_cast<long long>(v));
        image.records.push_back(std::string(name) + std::string(12 - std::strlen(name), ' ') + "ROME     ");
        continue;
      }
      char name[13];
      std::snprintf(name, sizeof name, "%s%06lld", v % 3 ? "Ng" : "Ma", static_cast<long long>(v));
      image.records.push_back(std::string(name) + std::string(12 - std::strlen(name), ' ') + "ROME     ");
    }
    Harness h;
    openImage(h, image, "BIG.DBF");
    for (const bool soundex : {false, true}) {
      std::string want;
      for (const unsigned threads : {1u, 3u}) {
        IndexBuild b;
        b.name = "BIG" + std::to_string(threads) + ".TWI";
        b.field = 1;
        b.fieldPos = fieldPosition(h.t.table, 1);
        b.fieldLen = 12;
        b.soundex = soundex;
        ASSERT_TRUE(b.file.open(b.name, platform::File::Mode::Create));
        WRITETWIHEADER(h.t.table, b.file, b.field, b.fieldLen + 8);
        Counting reading;
        ASSERT_TRUE(WRITEENTRIES(h.t.table, b, reading, threads));
        if (sorted && !soundex) EXPECT_FALSE(b.unsorted) << threads;
        if (!sorted) EXPECT_TRUE(b.unsorted) << threads;
        ASSERT_FALSE(reading.done.empty());
        EXPECT_EQ(reading.done.back(), n);
        EXPECT_TRUE(std::is_sorted(reading.done.begin(), reading.done.end()));
        b.file.close();
        const std::string bytes = readBytes(b.name);
        if (threads == 1) want = bytes;
        EXPECT_TRUE(bytes == want) << "sorted " << sorted << " soundex " << soundex << " threads " << threads;
      }
      if (soundex || !sorted) continue;
      // Stopped at the first look at the keyboard.
      IndexBuild stopped;
      stopped.name = "STOP.TWI";
      stopped.field = 1;
      stopped.fieldPos = fieldPosition(h.t.table, 1);
      stopped.fieldLen = 12;
      ASSERT_TRUE(stopped.file.open(stopped.name, platform::File::Mode::Create));
      WRITETWIHEADER(h.t.table, stopped.file, stopped.field, stopped.fieldLen + 8);
      Counting asked;
      asked.looksBeforeStop = 0;
      EXPECT_FALSE(WRITEENTRIES(h.t.table, stopped, asked, 3));
      const std::string kept = readBytes("STOP.TWI");
      EXPECT_EQ(statusOf(kept), twi::kAbandoned);
      const size_t entryBytes = kept.size() - twi::kHeaderSize;
      EXPECT_EQ(entryBytes % 16, 0u);
      EXPECT_LT(entryBytes, static_cast<size_t>(n) * 16);
      // Every entry kept is the one a whole build writes there.
      EXPECT_EQ(kept.substr(twi::kHeaderSize), want.substr(twi::kHeaderSize, entryBytes));
    }
  }
}

}  // namespace
}  // namespace twinx::test
