// Memo files of other writers, block numbers and the viewer's lines.
#include <gtest/gtest.h>

#include "table/dbf.hpp"
#include "table/memo.hpp"
#include "tests/harness/harness.hpp"

namespace twinx {
namespace {

using test::TempDir;
using test::writeBytes;

// Checks the way from a memo field to the viewer's lines: the field's text becomes a block number,
// the number and a layout select bytes in the memo file, and the text found there is split into
// lines and counted in slots. Sample tables take the path from the record to the text, while
// tables of cases and small memo images built here test the limits of each step. The long memo is
// 12 times 51 characters less the last blank, 611 in all, so reading it has to cross a 512-byte
// boundary.
std::string longMemo() {
  std::string s;
  for (int i = 0; i < 12; ++i) s += "Long memo that spans more than one 512-byte block. ";
  s.pop_back();
  return s;
}

// The memos of records 22, 23, 25 and 29 of every people table with memos.
TEST(MemoFiles, OtherWritersMemos) {
  struct Case {
    const char* table;
    const char* memo;
    MemoLayout layout;
    const char* record29 = nullptr;  // when it is not the long memo
  } cases[] = {
      {"pydbf/PEOPLE3M.DBF", "pydbf/PEOPLE3M.DBT", MemoLayout::DBase3},
      {"pydbf/PEOPLEFP.DBF", "pydbf/PEOPLEFP.FPT", MemoLayout::FoxPro},
      {"xbase64/PEOPLE3M.DBF", "xbase64/PEOPLE3M.DBT", MemoLayout::DBase3},
      {"xbase64/PEOPLE4M.DBF", "xbase64/PEOPLE4M.DBT", MemoLayout::DBase4},
      // Record 29's memo was rewritten shorter: its old blocks are in the
      // file's free-block chain.
      {"xbase64/PEOPLE4F.DBF", "xbase64/PEOPLE4F.DBT", MemoLayout::DBase4, "shortened"},
      {"perl-xbase/people3m.dbf", "perl-xbase/people3m.dbt", MemoLayout::DBase3},
      {"perl-xbase/people8b.dbf", "perl-xbase/people8b.dbt", MemoLayout::DBase4},
      // Version byte 84 hex says no layout: the blocks are dBASE IV's.
      {"perl-xbase/people84.dbf", "perl-xbase/people84.dbt", MemoLayout::DBaseByBlock},
      {"perl-xbase/peoplefp.dbf", "perl-xbase/peoplefp.fpt", MemoLayout::FoxPro},
      {"libreoffice-base/PEOPLE.dbf", "libreoffice-base/PEOPLE.dbt", MemoLayout::DBase3},
  };
  for (const Case& c : cases) {
    // A failed ASSERT below ends the whole test and leaves the remaining tables unread, so the
    // trace has to name the table it happened in.
    SCOPED_TRACE(c.table);
    // Record 1 has no memo. Its empty text asks for two things: a block number that is not
    // positive, and an empty string from readMemo() for that number.
    const std::pair<int, std::string> memos[] = {
        {22, "Prefers email contact."}, {23, "Account opened 1998."}, {25, "Account closed 2004."},
        {29, c.record29 ? c.record29 : longMemo()}, {1, ""},
    };
    // Each pass uses the same names, X.DBF with X.fpt or X.dbt, so a fresh directory keeps one
    // case's files away from the next.
    TempDir dir;
    std::string table = c.table;
    // The comparison with memoFileName() is exact, so the extension must be in lower case although
    // the table is X.DBF: fpt for FoxPro, dbt for the dBASE layouts.
    std::string memoName = std::string("X.") + (c.layout == MemoLayout::FoxPro ? "fpt" : "dbt");
    dir.copy(std::string("table/") + c.table, "X.DBF");
    dir.copy(std::string("table/") + c.memo, memoName);
    TableState tb;
    tb.TableName = "X.DBF";
    ASSERT_EQ(OPENDBF(tb), 0);
    FIRSTMEMOFIELD(tb);
    // The record's values are indexed by the same field number, so values[11] below is the memo
    // field's text. With another number the block checks would read the wrong field.
    ASSERT_EQ(tb.MemoField, 11);
    EXPECT_EQ(memoLayout(tb.TableVersion), c.layout);
    EXPECT_EQ(memoFileName(tb.TableName, tb.TableVersion), memoName);
    platform::File memo;
    ASSERT_TRUE(memo.open(memoName, platform::File::Mode::Read));
    for (const auto& [record, text] : memos) {
      std::string buffer;
      std::vector<std::string> values;
      ASSERT_TRUE(readRecord(tb, record, buffer));
      SPLITRECORD(tb, buffer, values);
      int64_t block = memoBlockNumber(values[11]);
      EXPECT_EQ(block > 0, !text.empty()) << "record " << record << " '" << values[11] << "'";
      EXPECT_EQ(readMemo(memo, memoLayout(tb.TableVersion), block), text) << "record " << record;
    }
  }
}

// Blank, empty and all-zero fields mean block 0. A fraction is rounded (2.6 becomes 3), digits
// count up to the first other character (12abc is 12), and a number too large is held at
// 2147483647. A minus sign is kept, so only a value above 0 names a block.
TEST(MemoFiles, BlockNumbers) {
  struct Case {
    const char* value;
    int64_t block;
  } cases[] = {
      {"         1", 1}, {"0000000012", 12}, {"          ", 0}, {"", 0}, {"0000000000", 0},
      {"       2.6", 3}, {"  -5", -5},      {"12abc", 12},     {"9999999999", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(memoBlockNumber(c.value), c.block) << c.value;
}

// Lowest byte first, as the dBASE IV image stores its numbers: le(512, 2) is 00 02.
std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}
// Highest byte first, as the FoxPro image stores its numbers: be(64, 2) is 00 40.
std::string be(uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

// Memo files built byte by byte: the layouts, the 5120-byte limit, and
// blocks that lie beyond the file or a block size of 0.
TEST(MemoFiles, LayoutsAndLimits) {
  TempDir dir;
  // The block size stands at offset 6 and the header is padded to exactly one block, so the memo
  // starts at block 1. Its length counts the text alone: "AB\r\nZ" is stored as 5.
  auto fox = [](int blockSize, const std::string& text) {
    std::string f = std::string(6, '\0') + be(blockSize, 2);
    f.resize(blockSize, '\0');
    return f + be(1, 4) + be(static_cast<uint32_t>(text.size()), 4) + text;
  };
  // Here the block size stands at offset 20, lowest byte first, and the memo's length includes its
  // own 8-byte header: "Hello" is stored as 13.
  auto dbase4 = [](int blockSize, const std::string& text) {
    std::string f(20, '\0');
    f += le(blockSize, 2);
    f.resize(blockSize, '\0');
    // The explicit length 4 is needed because the mark ends in a zero byte, which would otherwise
    // end the string early.
    return f + std::string("\xff\xff\x08\x00", 4) + le(static_cast<uint32_t>(text.size() + 8), 4) + text + "\x1a\x1a";
  };
  std::string big(6000, 'x');
  // The replace() calls damage a good image in place: offsets 6 and 20 are the block sizes, and 68
  // is the length field of block 1 when blocks have 64 bytes (64 + 4). A length of 3 is less than
  // the 8 bytes it must include, so no text results. In the last case the header holds a block
  // size of 512, but block 1 lacks the FF FF 08 00 mark and must still be read as dBASE III.
  struct Case {
    const char* what;
    std::string file;
    MemoLayout layout;
    int64_t block;
    std::string text;
  } cases[] = {
      {"dBASE III ends at the first 1A", std::string(512, '\0') + "AB\r\nXY\x1a\x1a", MemoLayout::DBase3, 1, "AB\r\nXY"},
      {"dBASE III without an end byte", std::string(512, '\0') + "ABC", MemoLayout::DBase3, 1, "ABC"},
      {"dBASE III at most 5120 bytes", std::string(512, '\0') + big + "\x1a", MemoLayout::DBase3, 1, big.substr(0, 5120)},
      {"dBASE III block beyond the file", std::string(512, '\0'), MemoLayout::DBase3, 7, ""},
      {"FoxPro blocks of 64", fox(64, "AB\r\nZ"), MemoLayout::FoxPro, 1, "AB\r\nZ"},
      {"FoxPro blocks of 512", fox(512, "AB\r\nZ"), MemoLayout::FoxPro, 1, "AB\r\nZ"},
      {"FoxPro at most 5120 bytes", fox(64, big), MemoLayout::FoxPro, 1, big.substr(0, 5120)},
      {"FoxPro block size 0", fox(64, "AB").replace(6, 2, std::string(2, '\0')), MemoLayout::FoxPro, 1, ""},
      {"FoxPro block beyond the file", fox(64, "AB"), MemoLayout::FoxPro, 1000000, ""},
      {"dBASE IV", dbase4(512, "Hello"), MemoLayout::DBase4, 1, "Hello"},
      {"dBASE IV blocks of 64", dbase4(64, "Hello"), MemoLayout::DBase4, 1, "Hello"},
      {"dBASE IV block size 0", dbase4(64, "Hello").replace(20, 2, std::string(2, '\0')), MemoLayout::DBase4, 1, ""},
      {"dBASE IV length below its header", dbase4(64, "").replace(68, 4, le(3, 4)), MemoLayout::DBase4, 1, ""},
      {"dBASE IV block beyond the file", dbase4(64, "Hi"), MemoLayout::DBase4, 2147483647, ""},
      {"a memo file shorter than its header", "abc", MemoLayout::DBase4, 1, ""},
      {"by block: dBASE IV", dbase4(512, "Hello"), MemoLayout::DBaseByBlock, 1, "Hello"},
      {"by block: dBASE IV blocks of 64", dbase4(64, "Hello"), MemoLayout::DBaseByBlock, 1, "Hello"},
      {"by block: dBASE III", std::string(512, '\0') + "AB\r\nXY\x1a\x1a", MemoLayout::DBaseByBlock, 1, "AB\r\nXY"},
      {"by block: dBASE III with a block size at 20", std::string(20, '\0') + le(512, 2) + std::string(490, '\0') + "AB\x1a",
       MemoLayout::DBaseByBlock, 1, "AB"},
  };
  for (const Case& c : cases) {
    // One name serves all layouts, FoxPro too, because readMemo() is told the layout and does not
    // get it from the extension.
    writeBytes("M.DBT", c.file);
    platform::File f;
    ASSERT_TRUE(f.open("M.DBT", platform::File::Mode::Read));
    EXPECT_EQ(readMemo(f, c.layout, c.block), c.text) << c.what;
  }
}

TEST(MemoLines, Splitting) {
  auto lines = [](int n, const std::string& end) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + end;
    return s;
  };
  // 40 + 1 + 25 = 66 characters, the shortest length here that wraps; substr(1) drops one "a" and
  // makes the 65 that stay on one line.
  std::string line66 = std::string(40, 'a') + " " + std::string(25, 'b');
  // A line end closes a line and does not open another, so text ending in one has no empty last
  // line. Wrapping prefers the last blank, which stays on the upper line: 60 + 1 + 20 characters
  // become 61 and 20. A word without a blank is cut at 67.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"one line without a line end", "just this", {"just this"}},
      {"CR LF line ends", "AB\r\nXY", {"AB", "XY"}},
      {"soft returns", "AB\x8d\nXY\x8d\n", {"AB", "XY"}},
      {"a bare line feed", "AB\nXY\n", {"AB", "XY"}},
      {"empty lines", "A\r\n\r\n\r\nB", {"A", "", "", "B"}},
      {"a 200-character word", std::string(200, 'w'), {std::string(67, 'w'), std::string(67, 'w'), std::string(66, 'w')}},
      {"wrapped at the last blank, which stays", std::string(60, 'a') + " " + std::string(20, 'b'),
       {std::string(60, 'a') + " ", std::string(20, 'b')}},
      {"66 characters and a line end wrap", line66 + "\r\n", {std::string(40, 'a') + " ", std::string(25, 'b')}},
      {"66 characters at the end wrap too", line66, {std::string(40, 'a') + " ", std::string(25, 'b')}},
      {"65 characters and a line end stay", line66.substr(1) + "\r\n", {line66.substr(1)}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(memoLines(c.text), c.expected) << c.what;

  auto many = memoLines(lines(150, "\r\n"));
  ASSERT_EQ(many.size(), 100u);
  EXPECT_EQ(many[98], "line 99");
  EXPECT_EQ(many[99], "        *** Memo truncated at line #100 ***");
  EXPECT_EQ(memoSlotCount(many), 100);
  // Below the limit there is one slot more than lines: 20 lines take 21 slots and 99 take 100. A
  // truncated memo stays at 100, with the notice in the last slot.
  EXPECT_EQ(memoSlotCount(memoLines(lines(99, "\r\n"))), 100);
  EXPECT_EQ(memoSlotCount(memoLines(lines(20, "\r\n"))), 21);
  // Exactly 100 lines already count as too many: the notice replaces the last one although nothing
  // follows it.
  EXPECT_EQ(memoLines(lines(100, "\r\n")).back(), "        *** Memo truncated at line #100 ***");
}

}  // namespace
}  // namespace twinx
