// Damaged and hostile input files: each gives its message or its fallback,
// never a crash, a hang or an unbounded allocation, and the program goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "shell/indexbuild.hpp"
#include "shell/indexopen.hpp"
#include "index/twi.hpp"
#include "shell/params.hpp"
#include "search/screens/layout.hpp"
#include "shell/searches.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/memo.hpp"
#include "table/screens/memoview.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tests/reliability/files.hpp"
#include "tui/colours.hpp"
#include "tui/dialog.hpp"
#include "tui/help.hpp"

namespace twinx {
namespace {

using test::Harness;
using test::putLe;

// A record is 15 bytes: the delete mark, 8 bytes of NAME and 6 of CITY. The first two are equal,
// so an automatic search has a duplicate to delete.
const std::vector<std::string> kRecords = {" ADAMS   BOSTON", " ADAMS   BOSTON", " BAKER   DENVER"};
std::string goodTable() { return test::tableImage(test::kNameCity, kRecords); }

// Opens T.DBF as File, Use does.
void useTable(Harness& h) {
  h.run([](Twinx& t) {
    t.table.TableName = "T.DBF";
    OPENTABLE(t);
  });
}

// Everything a user can do with an open table, each step in its own run
// (a step that waits for more keys simply ends): show the first and the
// last record, an automatic search, and an index built on every field.
void exerciseTable(Harness& h) {
  // A reference, not a copy, so the counts read below are those of the table as it stands. A table
  // that opened with no records is asked for record 1 and then for record 0, neither of which
  // exists.
  TableState& tb = h.t.table;
  for (int64_t n : {int64_t{1}, tb.RecCount}) {
    h.run([n](Twinx& t) {
      t.table.CurRec = n;
      readTop(t.table);
      SHOWTOP(t.ui, t.table);
    });
  }
  h.t.params.SortFieldNo = 1;
  h.t.params.Params[SearchTypeParam] = "Automatic";
  h.t.table.CurRec = 1;
  h.keys("Enter Enter");
  h.run([](Twinx& t) { PLAINSEARCH(t); });
  for (int f = 1; f <= tb.FieldCount; ++f) {
    // The list of fields is walked with the Down key: for field 2 the keys begin with the name
    // IX2, Enter and two Downs. A name of its own for each field keeps one build from meeting the
    // file of the one before.
    std::string downs;
    for (int k = 0; k < f; ++k) downs += "Down ";
    h.keys("\"IX" + std::to_string(f) + "\" Enter " + downs + "Enter Enter Enter Enter Enter Enter");
    h.run([](Twinx& t) { BUILDINDEX(t); });
  }
}

// A case with opens false must show the refusal and leave the file byte for byte as it was. One
// with opens true must give the stated record count and then survive everything exerciseTable
// does, with no damage to the records.
TEST(DamagedTable, RefusedOrOpenedSafely) {
  struct Case {
    const char* what;
    std::function<std::string()> image;
    bool opens;
    int64_t records;  // when it opens
  } cases[] = {
      {"an empty file", [] { return std::string(); }, false, 0},
      {"cut inside the first 32 bytes", [] { return goodTable().substr(0, 20); }, false, 0},
      {"cut inside the descriptors", [] { return goodTable().substr(0, 50); }, false, 0},
      {"a header length past the end of the file",
       [] {
         std::string s = goodTable();
         // putLe takes an offset, a value and a width in bytes, and stores the lowest byte first.
         // In a DBF header the record count is at offset 4, the header length at 8 and the record
         // length at 10.
         putLe(s, 8, 60000, 2);
         return s;
       },
       false, 0},
      {"a record length of 0",
       [] {
         std::string s = goodTable();
         putLe(s, 10, 0, 2);
         return s;
       },
       false, 0},
      {"a record length shorter than its fields",
       [] {
         std::string s = goodTable();
         putLe(s, 10, 5, 2);
         return s;
       },
       false, 0},
      {"129 fields",
       [] {
         std::vector<test::Column> many;
         // One column more than the 128 that a dBASE III table may have. The record is built to
         // match, so the number of fields is the only thing wrong.
         for (int i = 0; i < 129; ++i) many.push_back({"F" + std::to_string(i), 'C', 1});
         return test::tableImage(many, {" " + std::string(129, 'x')});
       },
       false, 0},
      {"month 13",
       [] {
         std::string s = goodTable();
         // Byte 2 of the header is the month of the last update, part of what tells a table from
         // some other file.
         s[2] = 13;
         return s;
       },
       false, 0},
      {"a header count of four thousand million",
       [] {
         std::string s = goodTable();
         // The three records expected show that the count comes from the file's size and not from
         // this field: the 45 bytes after the 97-byte header hold three records of 15.
         putLe(s, 4, 0xffffffffu, 4);
         return s;
       },
       true, 3},
      {"cut inside the last record", [] { return goodTable().substr(0, 97 + 15 * 2 + 7); }, true, 2},
      {"a record length far past the file's end",
       [] {
         std::string s = goodTable();
         // The fields still fit into such a record, so the table opens, but the 45 bytes of data
         // do not make up even one record and the count is 0.
         putLe(s, 10, 40000, 2);
         return s;
       },
       true, 0},
      {"a character field whose decimals byte would run it past the record",
       [] {
         std::string s = goodTable();
         // The first descriptor starts at byte 32, with the type at its byte 11, the length at 16
         // and the decimals at 17. For a character field the decimals byte can be the high byte of
         // a long length, which is tried first and dropped when it does not fit.
         s[32 + 17] = 2;  // NAME: 8 + 2 * 256 bytes do not fit: it is 8 bytes long
         return s;
       },
       true, 3},
      {"a character field too long for the record even without its decimals byte",
       [] {
         std::string s = goodTable();
         // Neither reading fits a 15-byte record: 100 + 2 * 256 is 612, and 100 alone is too long
         // as well. With no length left to fall back on, the table is refused.
         s[32 + 16] = 100;
         s[32 + 17] = 2;
         return s;
       },
       false, 0},
      {"a field of length 0 and a numeric field with 255 decimals",
       [] {
         std::string s = goodTable();
         // Both faults are put on NAME. The lengths now add up to less than the record, 1 + 0 + 6
         // bytes out of 15, so the table opens and the later steps have to cope with an empty
         // numeric field.
         s[32 + 16] = 0;
         s[32 + 11] = 'N';
         s[32 + 17] = static_cast<char>(255);
         return s;
       },
       true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.boot();
    const std::string image = c.image();
    test::writeBytes("T.DBF", image);
    useTable(h);
    if (!c.opens) {
      EXPECT_EQ(h.t.table.NoTableOpen, 1);
      EXPECT_TRUE(test::screenShows(h, "is not a dBASE table.")) << h.dump();
      EXPECT_EQ(test::readBytes("T.DBF"), image);
      continue;
    }
    ASSERT_EQ(h.t.table.NoTableOpen, 0) << h.dump();
    EXPECT_EQ(h.t.table.RecCount, c.records);
    exerciseTable(h);
    const std::string after = test::readBytes("T.DBF");
    // The header and record lengths are those the program settled on when it opened the table. The
    // automatic search may set delete marks, so c.deleted is not checked; a change to other bytes
    // of a record or to the file's size fails the case.
    auto changes = test::compareTables(image, after, h.t.table.HeaderLength, h.t.table.RecordLength());
    EXPECT_TRUE(changes.damaged.empty());
    EXPECT_FALSE(changes.sizeChanged);
  }
}

// A memo file beside a dBASE IV / FoxPro table, block 1 asked for.
std::string memoTable(uint8_t version) {
  // The memo field holds a block number as ten characters, right-aligned, so the record is 1 + 8 +
  // 10 bytes long and points at block 1.
  std::string s = test::tableImage({{"NAME", 'C', 8}, {"NOTES", 'M', 10}}, {" ADAMS            1"});
  // The version byte alone decides which memo format is expected: 0x83 for dBASE III, 0x8b for
  // dBASE IV, 0xf5 for FoxPro.
  s[0] = static_cast<char>(version);
  return s;
}

TEST(DamagedMemo, ShowsAnEmptyOrCutMemoAndGoesOn) {
  // FoxPro memo files store their numbers with the highest byte first, so putLe cannot write them:
  // 0x7fffffff has to become 7f ff ff ff.
  auto be32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  struct Case {
    const char* what;
    uint8_t version;
    const char* memoName;
    std::function<std::string()> memo;
  } cases[] = {
      {"dBASE IV block size 0", 0x8b, "T.DBT", [] { return std::string(1024, 'A'); }},
      {"FoxPro block size 0", 0xf5, "T.FPT",
       [&] {
         std::string s(1024, 'A');
         s[6] = s[7] = 0;
         return s;
       }},
      {"a block past the end of a dBASE III file", 0x83, "T.DBT", [] { return std::string(100, 'A'); }},
      {"a dBASE IV length of four thousand million", 0x8b, "T.DBT",
       [] {
         std::string s(2048, 'B');
         // Sets the block size to 512, which puts block 1 at byte 512 and its length field four
         // bytes further on.
         putLe(s, 20, 512, 2);
         putLe(s, 512 + 4, 0xffffffffu, 4);
         return s;
       }},
      {"a dBASE IV length below its own header", 0x8b, "T.DBT",
       [] {
         std::string s(2048, 'B');
         putLe(s, 20, 512, 2);
         // A dBASE IV length includes the 8 bytes of the block's own header, so 3 would leave a
         // text of -5 bytes if it were subtracted unchecked.
         putLe(s, 512 + 4, 3, 4);
         return s;
       }},
      {"a FoxPro length past the end", 0xf5, "T.FPT",
       [&] {
         std::string s(600, 'C');
         s[6] = 0;
         // With blocks of 64 bytes, block 1 starts at byte 64. Its length of about 2 GB stands in
         // a file of 600 bytes, so the text must end where the file does.
         s[7] = 64;
         be32(s, 64 + 4, 0x7fffffffu);
         return s;
       }},
      {"a dBASE III memo without an end mark", 0x83, "T.DBT",
       [] { return std::string(512, '\0') + std::string(20000, 'D'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.boot();
    test::writeBytes("T.DBF", memoTable(c.version));
    test::writeBytes(c.memoName, c.memo());
    useTable(h);
    ASSERT_EQ(h.t.table.NoTableOpen, 0);
    h.t.table.CurRec = 1;
    h.run([](Twinx& t) { readTop(t.table); });
    int result = 1;
    // Fields count from 1, so TopFields[2] is NOTES. readTop has to come first, as it loads the
    // record whose block number is followed here.
    h.run([&](Twinx& t) { result = MEMOVIEW(t.ui, t.table, t.table.TopFields[2], 1); });
    EXPECT_NE(result, -99);
    platform::File file;
    ASSERT_TRUE(file.open(c.memoName, platform::File::Mode::Read));
    // Read once more without the screen, to check the limits themselves: at most 5120 bytes and
    // 100 lines, whatever length the file claims.
    EXPECT_LE(readMemo(file, memoLayout(c.version), 1).size(), 5120u);
    EXPECT_LE(memoLines(readMemo(file, memoLayout(c.version), 1)).size(), 100u);
  }
}

// A .NDX image: header page, then pages of `keyRecordSize`-byte entries.
std::string ndxImage(uint32_t root, uint32_t pages, int keyRecordSize, const std::vector<std::string>& body) {
  // The header is page 0, so the first page in body is page 1. It holds the root page at offset 0,
  // the number of pages at 4, the key length at 12, the entry size at 18 and the key expression at
  // 24.
  std::string s(512, '\0');
  putLe(s, 0, root, 4);
  putLe(s, 4, pages, 4);
  // An entry is a child page, a record number and the key, 4 + 4 + n bytes, so a size of 16 means
  // 8-byte keys. A size of 0 gives -8, stored in two bytes as FFF8, which makes the key length
  // impossible too.
  putLe(s, 12, static_cast<uint64_t>(keyRecordSize - 8), 2);
  putLe(s, 18, static_cast<uint64_t>(keyRecordSize), 2);
  s.replace(24, 4, "NAME");
  for (std::string page : body) {
    page.resize(512, '\0');
    s += page;
  }
  return s;
}
// A page of `count` entries (child, record, key) and the trailing child.
std::string ndxPage(int keyRecordSize, const std::vector<std::pair<uint32_t, uint32_t>>& entries, uint32_t last) {
  // Entries start at byte 4, after the count. Two entries of 16 bytes lie at 4 and 20, and the
  // trailing child follows at 36. An entry with a child and record 0 leads down the tree; one with
  // child 0 names a record.
  std::string p(512, '\0');
  putLe(p, 0, entries.size(), 2);
  size_t at = 4;
  for (auto [child, rec] : entries) {
    putLe(p, at, child, 4);
    putLe(p, at + 4, rec, 4);
    p.replace(at + 8, static_cast<size_t>(keyRecordSize - 8), static_cast<size_t>(keyRecordSize - 8), 'K');
    at += static_cast<size_t>(keyRecordSize);
  }
  putLe(p, at, last, 4);
  return p;
}

// The pages are built with 16-byte entries even where the header claims 0 or 30000, so that the
// header is the only damaged part in those cases. In the others the header's entry size is right
// and a page number leads round in a circle or out of the file.
TEST(DamagedIndex, NdxIsRefusedAndLeavesNoTwiFile) {
  struct Case {
    const char* what;
    std::string image;
  } cases[] = {
      {"a page whose child is the page itself", ndxImage(1, 2, 16, {ndxPage(16, {{1, 0}}, 0)})},
      {"two pages pointing at each other",
       ndxImage(1, 3, 16, {ndxPage(16, {{2, 0}}, 0), ndxPage(16, {{1, 0}}, 0)})},
      {"a child past the end of the file", ndxImage(1, 2, 16, {ndxPage(16, {{90000, 0}}, 0)})},
      {"a root past the end of the file", ndxImage(77, 2, 16, {ndxPage(16, {{0, 1}}, 0)})},
      {"a key record size of 0", ndxImage(1, 2, 0, {ndxPage(16, {{0, 1}}, 0)})},
      {"a key record size larger than a page", ndxImage(1, 2, 30000, {ndxPage(16, {{0, 1}}, 0)})},
      {"a trailing child pointing back at the root",
       ndxImage(1, 2, 16, {ndxPage(16, {{0, 1}, {0, 2}}, 1)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.boot();
    test::writeBytes("T.DBF", goodTable());
    test::writeBytes("T.NDX", c.image);
    useTable(h);
    h.t.index.IndexName = "T.NDX";
    h.keys("Enter");  // the kind is confirmed
    h.run([](Twinx& t) { OPENINDEX(t); });
    EXPECT_TRUE(test::screenShows(h, "not Dbase-compatible.")) << h.dump();
    h.keys("Enter");
    h.run([](Twinx&) {});
    // A refusal must leave nothing half done: no index in use, no T.TWI on disk that a later run
    // could open, and the index parameter still undefined.
    EXPECT_EQ(h.t.index.IndexInUse, 0);
    EXPECT_FALSE(platform::fileExists("T.TWI"));
    EXPECT_EQ(h.t.params.Params[IndexParam], "Not defined");
  }
}

// A FoxBase .IDX image: header node (root offset, key length, expression)
// and 512-byte nodes.
std::string idxImage(uint32_t root, int keyLength, const std::vector<std::string>& nodes) {
  // Unlike in a .NDX file, the root is a byte offset and not a page number: the first node after
  // the header is at 512, the second at 1024.
  std::string s(512, '\0');
  putLe(s, 0, root, 4);
  putLe(s, 12, static_cast<uint64_t>(keyLength), 2);
  s.replace(16, 4, "NAME");
  for (std::string n : nodes) {
    n.resize(512, '\0');
    s += n;
  }
  return s;
}
// A leaf (attribute 2) holding `count` keys of `keyLength` bytes with
// big-endian record numbers 1, 2, ..., and its neighbours' offsets.
std::string idxLeaf(int count, int keyLength, int32_t left, int32_t right) {
  // The count is at byte 2, the neighbours' offsets at 4 and 8, and the entries start at 12. A
  // neighbour of -1 is stored as FFFFFFFF and means there is none.
  std::string n(512, '\0');
  n[0] = 2;
  n[2] = static_cast<char>(count);
  putLe(n, 4, static_cast<uint32_t>(left), 4);
  putLe(n, 8, static_cast<uint32_t>(right), 4);
  // The claimed count is written as given, but only entries that fit are filled in. With 8-byte
  // keys an entry takes 12 bytes, so a leaf claiming 255 keys really holds 41, the last ending at
  // byte 504.
  for (int k = 0; k < count && 12 + (k + 1) * (keyLength + 4) <= 512; ++k) {
    size_t at = 12 + static_cast<size_t>(k) * static_cast<size_t>(keyLength + 4);
    n.replace(at, static_cast<size_t>(keyLength), static_cast<size_t>(keyLength), 'K');
    // Record numbers run 1, 2, 3 and start again, so that each names a record of the three-record
    // table. They fit into the last of the four bytes, the lowest in big-endian order.
    n[at + keyLength + 3] = static_cast<char>(k % 3 + 1);
  }
  return n;
}

// Damage at the root is noticed on opening. A wrong count, key length or neighbour does not
// prevent opening, so there the search that follows has to come to an end.
TEST(DamagedIndex, IdxWalksEndWithinTheFile) {
  struct Case {
    const char* what;
    std::string image;
    bool usable;
  } cases[] = {
      {"a root past the end of the file", idxImage(99999, 8, {idxLeaf(2, 8, -1, -1)}), false},
      {"an interior node pointing at itself",
       [] {
         std::string node(512, '\0');
         node[0] = 0;
         node[2] = 1;
         node[12 + 8 + 3] = 2;  // first entry's pointer: offset 512 (itself)
         return idxImage(512, 8, {node});
       }(),
       false},
      {"a leaf claiming 255 keys", idxImage(512, 8, {idxLeaf(255, 8, -1, -1)}), true},
      {"a leaf whose right neighbour is itself", idxImage(512, 8, {idxLeaf(3, 8, -1, 512)}), true},
      {"two leaves pointing at each other",
       idxImage(512, 8, {idxLeaf(3, 8, 1024, 1024), idxLeaf(3, 8, 512, 512)}), true},
      {"a right neighbour past the end", idxImage(512, 8, {idxLeaf(3, 8, -1, 51200)}), true},
      {"a key length of 255", idxImage(512, 255, {idxLeaf(1, 255, -1, -1)}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.boot();
    test::writeBytes("T.DBF", goodTable());
    test::writeBytes("T.IDX", c.image);
    useTable(h);
    h.t.index.IndexName = "T.IDX";
    h.keys("Enter");
    h.run([](Twinx& t) { OPENINDEX(t); });
    if (!c.usable) {
      EXPECT_TRUE(test::screenShows(h, "not Dbase-compatible.")) << h.dump();
      continue;
    }
    ASSERT_EQ(h.t.index.IndexInUse, 1) << h.dump();
    // An interactive search over it ends (message 14, or the key script).
    h.t.params.SortFieldNo = 1;
    h.t.params.Search1FieldNo = 1;
    h.t.params.Params[SearchTypeParam] = "Interactive";
    std::string keys;
    // The script is what bounds a search that goes round in circles and keeps asking: after forty
    // keys there are none left, and the run ends.
    for (int i = 0; i < 40; ++i) keys += "C ";
    h.keys(keys);
    auto start = std::chrono::steady_clock::now();
    h.run([](Twinx& t) { INDEXSEARCH(t); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST(DamagedIndex, TwiWithImpossibleKeyLengthIsRefused) {
  struct Case {
    int keyLenField;
    bool refused;
  } cases[] = {{0, true}, {8, true}, {-5, true}, {32767, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyLenField);
    Harness h;
    h.boot();
    test::writeBytes("T.DBF", goodTable());
    std::string image = twi::headerImage("NAME", 16);
    // Overwrites the valid length in an otherwise good header. The cast keeps the low 16 bits, so
    // -5 goes into the file as FFFB.
    putLe(image, twi::kKeyLenFieldOffset, static_cast<uint16_t>(c.keyLenField), 2);
    image += std::string(12, 'A');
    test::writeBytes("T.TWI", image);
    useTable(h);
    h.t.index.IndexName = "T.TWI";
    if (c.refused) {
      h.run([](Twinx& t) { OPENINDEX(t); });
      EXPECT_TRUE(test::screenShows(h, "not Dbase-compatible.")) << h.dump();
      continue;
    }
    // A key longer than the file: an index without entries, searched at once.
    h.keys("Enter");
    h.run([](Twinx& t) { OPENINDEX(t); });
    ASSERT_EQ(h.t.index.IndexInUse, 1) << h.dump();
    h.t.params.SortFieldNo = 1;
    h.t.params.Search1FieldNo = 1;
    h.run([](Twinx& t) { INDEXSEARCH(t); });
    // With no entry to compare, the search must report at once that it is complete, without having
    // been given a key.
    EXPECT_EQ(h.shownMsg, Msg::SearchComplete) << h.dump();
  }
}

TEST(DamagedFormat, HugeFilesAreAnalysedInBoundedTime) {
  struct Case {
    const char* what;
    std::string image;
  } cases[] = {
      {"10 000 lines", [] {
         std::string s;
         // The rows run from 0 to 29 and so pass the bottom of a 25-line screen, and there are far
         // more GET lines than the 256 items allowed below.
         for (int i = 0; i < 10000; ++i) s += "@ " + std::to_string(i % 30) + ",1 GET NAME\r\n";
         return s;
       }()},
      {"one line of 1 MB", "@ 3,1 SAY \"" + std::string(1 << 20, 'x') + "\"\r\n"},
      {"1 MB without a line end", std::string(1 << 20, '@')},
      {"binary bytes", [] {
         std::string s;
         // As 7919 is odd, 256 bytes in a row contain each byte value once, control characters and
         // NUL included, and the same file is made on every run.
         for (int i = 0; i < 70000; ++i) s += static_cast<char>((i * 7919) & 0xff);
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.boot();
    test::writeBytes("T.DBF", goodTable());
    test::writeBytes("T.FMT", c.image);
    useTable(h);
    auto start = std::chrono::steady_clock::now();
    // Kept outside the run because ANALYZEFORMAT changes it: a format that is refused comes back
    // with an empty name.
    std::string name = "T.FMT";
    h.keys("Enter Enter");
    h.run([&](Twinx& t) { ANALYZEFORMAT(t.ui, t.table, t.search, name); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_LE(h.t.search.ItemCount, 256);
    // Either outcome is accepted. A format taken over has to be able to show a record; one that
    // was refused must have given up its name.
    if (h.t.search.FormatStatus == 0) {
      h.t.search.FormatActive = 1;
      h.t.table.CurRec = 1;
      h.run([](Twinx& t) {
        readTop(t.table);
        FMTTOP(t.ui, t.table, t.search);
      });
    } else {
      EXPECT_TRUE(name.empty());
    }
  }
}

TEST(DamagedParams, LongOrBrokenLinesStopTheLoad) {
  const std::string mb(1 << 20, 'A');
  struct Case {
    const char* what;
    // The binary case passes its length of 17 explicitly, as the NUL byte in it would otherwise
    // end the string after the table name.
    std::string image;
    const char* shown;
  } cases[] = {
      {"a table name of 1 MB", std::string(1 << 20, 'T') + "\r\n", "does not exist."},
      {"ten lines of 1 MB each after the table name",
       "T.DBF\r\n" + mb + "\r\n" + mb + "\r\n" + mb + "\r\n" + mb + "\r\n" + mb + "\r\n" + mb + "\r\n" + mb +
           "\r\n" + mb + "\r\n" + mb + "\r\n",
       "ended before"},  // read only as far as a parameter file can reach
      {"binary bytes", std::string("T.DBF\r\n\0\xff\x1a\r\n\r\r\n\n\x80", 17), "ended before"},
      {"field numbers past the fields",
       "T.DBF\r\n 99\r\n-3\r\n 99\r\nNot defined\r\nNot defined\r\nNO\r\nNO\r\nAutomatic\r\n 200\r\n", "1st Search Field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.boot();
    test::writeBytes("T.DBF", goodTable());
    test::writeBytes("P.spt", c.image);
    // The name goes in without its extension; LOADPARAMS finds P.spt from it.
    h.t.params.ParamFileName = "P";
    h.run([](Twinx& t) { LOADPARAMS(t); });
    EXPECT_TRUE(test::screenShows(h, c.shown)) << h.dump();
    const ParamState& p = h.t.params;
    // Wherever the load stopped, the numbers left behind must be usable as field numbers: 99 or -3
    // from the file must not remain, since later steps look fields up by them.
    for (int n : {p.Search1FieldNo, p.Search2FieldNo, p.SortFieldNo, p.ExcludeFieldNo}) {
      EXPECT_GE(n, 0);
      EXPECT_LE(n, h.t.table.FieldCount);
    }
  }
}

TEST(DamagedToolkitFiles, MessageHelpAndColourFilesFallBack) {
  // The first size is that of a full file, 139 bytes for each message, so only the contents are
  // wrong. The second is too short for even one message.
  for (size_t size : {size_t{MessageCount * 139}, size_t{100}}) {
    SCOPED_TRACE("a binary message file of " + std::to_string(size) + " bytes");
    Harness h;
    std::string image;
    for (size_t i = 0; i < size; ++i) image += static_cast<char>((i * 131) & 0xff);
    test::writeBytes("TWINX.MSG", image);  // found before the shipped one
    h.boot();
    EXPECT_FALSE(h.exitStatus.has_value());
    for (int m = 1; m <= MessageCount; ++m) {
      h.keys("Enter");
      // Each message is shown with an argument of 300 characters, longer than a screen line, so
      // that the garbled texts and an overlong insertion are tried together.
      h.run([m](Twinx& t) { SHOWMSG(t.ui, static_cast<Msg>(m), {std::string(300, 'Q')}); });
    }
  }
  {
    SCOPED_TRACE("a help file whose count line says 999999");
    test::TempDir dir;
    test::writeBytes("twinx.hlp", "General:\r\n999999\r\nonly line\r\n");
    auto lines = loadHelpTopic("twinx.hlp", "General:");
    // The count line promises 999999 lines and one follows. The result must stay within 53 lines,
    // so the count may not be used as a size.
    EXPECT_LE(lines.size(), 53u);
    Harness h;
    test::writeBytes("twinx.hlp", "General:\r\n999999\r\nonly line\r\n");
    h.boot();
    h.run([](Twinx& t) { HELP(t.ui, "General:", 15, 1); });
    EXPECT_TRUE(test::screenShows(h, "damaged")) << h.dump();
  }
  {
    SCOPED_TRACE("a colour file with text in it");
    Harness h;
    test::writeBytes("twinx.col", "15 1 14 1 red green\r\n" + std::string(200, '7'));
    h.boot();
    EXPECT_FALSE(readColourFile().has_value());
    const auto builtin = builtinColours(1);
    // Slots count from 1 while the built-in list counts from 0 with two numbers to a slot, so slot
    // 3 would start at index 4. The file opens with usable numbers, yet none of them may be taken
    // over once the rest fails to parse.
    EXPECT_EQ(h.t.ui.Colors[DialogSlot].foreText, builtin[2 * (DialogSlot - 1)]);
  }
}

}  // namespace
}  // namespace twinx
