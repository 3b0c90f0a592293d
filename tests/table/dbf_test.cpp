// Opening tables, counting records, splitting and joining, field numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include "table/dbf.hpp"
#include "tests/harness/harness.hpp"
#include "tests/table/table_files.hpp"

namespace twinx {
namespace {

using test::buildTable;
using test::FieldSpec;
using test::TableImage;
using test::TempDir;
using test::writeBytes;

// Record length is 1 for the delete mark + 10 + 8 + 6 = 25, and the header is 32 + 3 * 32 + 1 =
// 129 bytes. The numbers 24, 25, 100 and 129 in the cases below follow from these, so changing a
// length here means changing them too.
const std::vector<FieldSpec> kThree = {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"AMOUNT", 'N', 6, 2}};

TableImage threeRecords() {
  TableImage t;
  t.fields = kThree;
  // Each string holds the 24 bytes of the fields; the delete mark in front is not part of it.
  t.records = {"SMITH     BOSTON  100.00", "JONES     DALLAS   12.50", "BROWN     MIAMI     1.00"};
  return t;
}

// One character for each field, so a record of n characters fills n fields.
std::vector<FieldSpec> manyFields(int n) {
  std::vector<FieldSpec> f;
  for (int i = 1; i <= n; ++i) f.push_back({"F" + std::to_string(i), 'C', 1});
  return f;
}

// Open `image` as T.DBF; the status and the table state.
int openImage(const std::string& image, TableState& table) {
  // The name is relative and the same each time, so every test calling this holds a TempDir first,
  // and a later image replaces the one before.
  writeBytes("T.DBF", image);
  table.TableName = "T.DBF";
  return OPENDBF(table);
}

// fieldCount is compared only where status is 0; the refused cases just carry 0 there.
struct HeaderCase {
  const char* what;
  TableImage image;
  int status;
  int fieldCount;
};

std::vector<HeaderCase> headerCases() {
  std::vector<HeaderCase> cases;
  // Every case starts from a new threeRecords(), so one change never carries over into the next
  // case. The change runs before with returns, which is why the year lambda may capture its loop
  // variable by reference.
  auto with = [](auto change) {
    TableImage t = threeRecords();
    change(t);
    return t;
  };
  for (int year : {0, 26, 79, 80, 99, 100, 126, 255})
    cases.push_back({"any year byte", with([&](TableImage& t) { t.year = year; }), 0, 3});
  cases.push_back({"month 12", with([](TableImage& t) { t.month = 12; }), 0, 3});
  cases.push_back({"month 13", with([](TableImage& t) { t.month = 13; }), 1, 0});
  cases.push_back({"any day", with([](TableImage& t) { t.day = 255; }), 0, 3});
  cases.push_back({"128 fields", with([](TableImage& t) {
                     t.fields = manyFields(128);
                     t.records = {std::string(128, 'x')};
                   }), 0, 128});
  cases.push_back({"129 fields", with([](TableImage& t) {
                     t.fields = manyFields(129);
                     t.records = {std::string(129, 'x')};
                   }), 1, 0});
  // 64 bytes is the room for the fixed 32 bytes and one field descriptor of 32.
  cases.push_back({"header below 64 bytes", with([](TableImage& t) { t.headerLength = 63; }), 1, 0});
  cases.push_back({"record length 0", with([](TableImage& t) { t.recordLength = 0; t.records.clear(); }), 1, 0});
  // The three fields and the delete mark need 25 bytes: 24 is refused, 25 fits exactly, and 40 is
  // taken with the rest as slack.
  cases.push_back({"fields longer than the record", with([](TableImage& t) { t.recordLength = 24; }), 1, 0});
  cases.push_back({"fields filling the record", with([](TableImage& t) { t.recordLength = 25; }), 0, 3});
  cases.push_back({"record longer than its fields", with([](TableImage& t) { t.recordLength = 40; }), 0, 3});
  // What follows the terminator must not be counted as fields: 263 bytes would have room for eight
  // more descriptors of 32.
  cases.push_back({"263 zero bytes after the terminator",
                   with([](TableImage& t) { t.afterTerminator = std::string(263, '\0'); }), 0, 3});
  cases.push_back({"one byte after the terminator",
                   with([](TableImage& t) { t.afterTerminator = std::string(1, '\0'); }), 0, 3});
  cases.push_back({"no terminator", with([](TableImage& t) { t.terminator = false; }), 0, 3});
  // With no records and no end-of-file byte the file is the header alone. Cut at 100 of its 129
  // bytes, it ends inside the third descriptor, which takes bytes 96 to 127.
  cases.push_back({"header past the end of the file", with([](TableImage& t) {
                     t.records.clear();
                     t.endOfFile = false;
                     t.headerLength = 32 + 32 * 3 + 1;
                     t.cutTo = 100;
                   }), 1, 0});
  // Here all three descriptors are in the file; only the stated header length of 4000 reaches
  // beyond its 129 bytes.
  cases.push_back({"header length beyond the file", with([](TableImage& t) {
                     t.records.clear();
                     t.endOfFile = false;
                     t.headerLength = 4000;
                     t.cutTo = 129;
                   }), 1, 0});
  cases.push_back({"a file of 20 bytes", with([](TableImage& t) { t.cutTo = 20; }), 1, 0});
  cases.push_back({"an empty file", with([](TableImage& t) { t.cutTo = 0; }), 1, 0});
  return cases;
}

TEST(OpenTable, HeaderChecks) {
  TempDir dir;
  for (const HeaderCase& c : headerCases()) {
    TableState table;
    int status = openImage(buildTable(c.image), table);
    EXPECT_EQ(status, c.status) << c.what;
    if (status == 0) {
      EXPECT_EQ(table.FieldCount, c.fieldCount) << c.what;
      EXPECT_EQ(table.RecordBuffer, std::string(table.RecordLength(), ' ')) << c.what;
      // DataStart counts from 1: after a header of 129 bytes the first record starts at 130.
      // TopFields has one entry more than there are fields, because entry 0 is the delete mark.
      EXPECT_EQ(table.DataStart, table.HeaderLength + 1) << c.what;
      EXPECT_EQ(static_cast<int>(table.TopFields.size()), c.fieldCount + 1) << c.what;
    } else {
      // A refused table must not keep its file open.
      EXPECT_FALSE(table.TableFile.isOpen()) << c.what;
    }
  }
}

// A character field's decimals byte is the high byte of its length only
// when the lengths so read fill the record; otherwise it is left out.
TEST(OpenTable, CharacterFieldLengths) {
  struct Case {
    const char* what;
    std::vector<FieldSpec> fields;  // lengths as stored: low byte, decimals byte
    int recordLength;
    std::vector<int> lengths;
  };
  // The high byte counts 256. 44 + 256 = 300 is taken because 1 + 300 + 5 fills the 306 bytes. 10
  // + 2 * 256 = 522 cannot fit in 16, so the length stays 10, and 1 + 10 + 5 is the 16. In the
  // last case neither 778 nor 10 fills the 20 bytes, and the low byte alone counts. The decimals
  // of the N fields never add to a length.
  const std::vector<Case> cases = {
      {"dBASE III C(10) with decimals byte 2", {{"NAME", 'C', 10, 2}, {"N", 'N', 5, 2}}, 16, {10, 5}},
      {"a long character field of 300", {{"NAME", 'C', 44, 1}, {"N", 'N', 5, 2}}, 306, {300, 5}},
      {"two fields, one with a stray byte", {{"A", 'C', 4, 0}, {"B", 'C', 6, 1}}, 11, {4, 6}},
      {"a stray byte and slack in the record", {{"A", 'C', 10, 3}}, 20, {10}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    TableImage image;
    image.fields = c.fields;
    image.recordLength = c.recordLength;
    image.records = {std::string(static_cast<size_t>(c.recordLength - 1), 'x')};
    TableState table;
    ASSERT_EQ(openImage(buildTable(image), table), 0) << c.what;
    ASSERT_EQ(table.FieldCount, static_cast<int>(c.lengths.size())) << c.what;
    std::string record;
    std::vector<std::string> values;
    ASSERT_TRUE(readRecord(table, 1, record)) << c.what;
    SPLITRECORD(table, record, values);
    // Fields and their values count from 1, the expected lengths from 0.
    for (int i = 1; i <= table.FieldCount; ++i) {
      EXPECT_EQ(table.FieldTable[i].length(), c.lengths[i - 1]) << c.what << ", field " << i;
      EXPECT_EQ(values[i].size(), static_cast<size_t>(c.lengths[i - 1])) << c.what << ", field " << i;
    }
  }
}

TEST(OpenTable, FilesThatCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory("DIR.DBF");
  writeBytes("RO.DBF", buildTable(threeRecords()));
  // This replaces all permission bits, leaving no write permission. OPENDBF is expected to refuse
  // such a file, as it opens tables for writing too.
  std::filesystem::permissions("RO.DBF", std::filesystem::perms::owner_read);
  for (const char* name : {"NONE.DBF", "DIR.DBF", "RO.DBF"}) {
    TableState table;
    table.TableName = name;
    if (std::string(name) == "RO.DBF" && ::geteuid() == 0) continue;  // root may write anyway
    EXPECT_EQ(OPENDBF(table), CannotOpen) << name;
  }
}

TEST(OpenTable, RecordCount) {
  TempDir dir;
  // The header's count holds when the end-of-file byte stands right after that many records;
  // otherwise the file size decides. With 200 left-over bytes the size would give 276 / 25 = 11,
  // but the byte after record 3 keeps it at 3. With a count of 2 and no such byte there, 75 + 30
  // bytes give 105 / 25 = 4. A piece of a record is dropped: 79 / 25 = 3.
  struct Case {
    const char* what;
    // -1 leaves the count to buildTable, which then writes the number of records in the image.
    int64_t headerCount;
    bool endOfFile;
    std::string trailer;
    int64_t expected;
  } cases[] = {
      {"records and the end-of-file byte", -1, true, "", 3},
      {"no end-of-file byte", -1, false, "", 3},
      {"left-over bytes after the end-of-file byte", -1, true, std::string(200, 'Z'), 3},
      {"left-over bytes, no end-of-file byte there", 2, false, std::string(30, 'Z'), 4},
      {"header count too small, no end-of-file byte there", 1, true, "", 3},
      {"header count too large", 10, true, "", 3},
      {"a piece of a record at the end", -1, false, "PART", 3},
  };
  for (const Case& c : cases) {
    TableImage t = threeRecords();
    t.headerCount = c.headerCount;
    t.endOfFile = c.endOfFile;
    t.trailer = c.trailer;
    TableState table;
    ASSERT_EQ(openImage(buildTable(t), table), 0) << c.what;
    EXPECT_EQ(table.RecCount, c.expected) << c.what;
  }
  TableImage empty = threeRecords();
  empty.records.clear();
  for (bool eof : {true, false}) {
    empty.endOfFile = eof;
    TableState table;
    ASSERT_EQ(openImage(buildTable(empty), table), 0);
    EXPECT_EQ(table.RecCount, 0);
  }
  // The header's 5 gives way to the size when no end-of-file byte was found. A size of 2^40 does
  // not fit in 32 bits, so the sum must be done in 64.
  EXPECT_EQ(countRecords(int64_t{1} << 40, 129, 1000, 5, false), ((int64_t{1} << 40) - 129) / 1000);
}

// A million records: the open reads the header and one byte, nothing else.
TEST(OpenTable, AMillionRecordsOpenAtOnce) {
  TempDir dir;
  TableImage t = threeRecords();
  t.records.clear();
  t.endOfFile = false;
  t.headerCount = 1000000;
  std::string header = buildTable(t);
  writeBytes("BIG.DBF", header);
  // 25 is the record length of kThree; the 1 is for the end-of-file byte. Growing the file with
  // resize_file fills it with zero bytes, so no records need to be written.
  const int64_t size = static_cast<int64_t>(header.size()) + 1000000LL * 25 + 1;
  std::filesystem::resize_file("BIG.DBF", static_cast<uintmax_t>(size));
  {
    // Opening with in and out together keeps the contents; out alone would empty the file. The
    // block closes the stream, so the byte is in the file before OPENDBF reads it.
    std::fstream f("BIG.DBF", std::ios::in | std::ios::out | std::ios::binary);
    // Offset size - 1 is right after the millionth record, the one place where the byte confirms
    // the header's count.
    f.seekp(size - 1);
    f.put('\x1a');
  }
  auto start = std::chrono::steady_clock::now();
  TableState table;
  table.TableName = "BIG.DBF";
  ASSERT_EQ(OPENDBF(table), 0);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(table.RecCount, 1000000);
  EXPECT_LT(took, std::chrono::milliseconds(250));
}

TEST(OpenTable, HeaderCountIsUnsigned) {
  TempDir dir;
  TableImage t = threeRecords();
  // Read as a signed 32-bit number this would be -16. The count is far beyond the file, so
  // RecCount comes from the size.
  t.headerCount = 0xFFFFFFF0u;
  TableState table;
  ASSERT_EQ(openImage(buildTable(t), table), 0);
  EXPECT_EQ(headerRecordCount(table), 0xFFFFFFF0u);
  EXPECT_EQ(table.RecCount, 3);
}

// An empty part between two separators is kept, but one at the very end is lost, and an empty
// string gives no parts.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
  return parts;
}

// Every table that the other writers made opens with their fields and count.
TEST(OpenTable, TablesOfOtherWriters) {
  // Columns: file, version byte, record count, numbers of the deleted records, and the fields as
  // name:type:length:decimals with commas between.
  std::ifstream list(test::dataPath("table/expected.tsv"));
  ASSERT_TRUE(list.good());
  int tables = 0;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    auto col = split(line, '\t');
    ASSERT_EQ(col.size(), 5u) << line;
    // Each copy is called X.DBF, so only this trace tells which table a failure belongs to.
    SCOPED_TRACE(col[0]);
    TempDir dir;
    dir.copy("table/" + col[0], "X.DBF");
    TableState table;
    table.TableName = "X.DBF";
    ASSERT_EQ(OPENDBF(table), 0);
    EXPECT_EQ(table.TableVersion, std::stoi(col[1]));
    EXPECT_EQ(table.RecCount, std::stoll(col[2]));
    auto fields = split(col[4], ',');
    ASSERT_EQ(table.FieldCount, static_cast<int>(fields.size()));
    for (int i = 1; i <= table.FieldCount; ++i) {
      auto f = split(fields[i - 1], ':');
      std::string name = table.FieldTable[i].name();
      // The stored name can go on after a zero byte; only what stands before it counts. Without
      // one, find returns npos and the whole name is compared.
      EXPECT_EQ(name.substr(0, name.find('\0')), f[0]);
      EXPECT_EQ(std::string(1, table.FieldTable[i].type()), f[1]);
      EXPECT_EQ(table.FieldTable[i].length(), std::stoi(f[2]));
      EXPECT_EQ(table.FieldTable[i].decimals(), std::stoi(f[3]));
    }
    // Records of the people tables: record 1 is SMITH unless the table is
    // sorted; the deleted ones carry the mark, the others a blank.
    std::string record;
    std::vector<std::string> values;
    if (table.RecCount == 33 && col[0].find("PEOPLEZ") == std::string::npos &&
        col[0].find("peoplez") == std::string::npos) {
      ASSERT_TRUE(readRecord(table, 1, record));
      SPLITRECORD(table, record, values);
      EXPECT_EQ(values[1].substr(0, 6), "SMITH ");
    }
    // A "-" stands for no deleted records.
    std::vector<std::string> deleted = col[3] == "-" ? std::vector<std::string>{} : split(col[3], ',');
    for (int64_t n = 1; n <= table.RecCount; ++n) {
      ASSERT_TRUE(readRecord(table, n, record));
      bool marked = std::find(deleted.begin(), deleted.end(), std::to_string(n)) != deleted.end();
      EXPECT_EQ(record[0], marked ? '*' : ' ') << "record " << n;
    }
    EXPECT_FALSE(readRecord(table, table.RecCount + 1, record));
    ++tables;
  }
  // Guards against a shortened list, with which the loop would pass after checking little or
  // nothing.
  EXPECT_GE(tables, 40);
}

TEST(Records, SplitAndJoin) {
  TempDir dir;
  TableState table;
  ASSERT_EQ(openImage(buildTable(threeRecords()), table), 0);
  // Positions count from 1 and the delete mark has the first, so NAME starts at 2 and AMOUNT at 2
  // + 10 + 8 = 20.
  EXPECT_EQ(fieldPosition(table, 1), 2);
  EXPECT_EQ(fieldPosition(table, 3), 20);
  std::string record;
  ASSERT_TRUE(readRecord(table, 2, record));
  std::vector<std::string> values;
  SPLITRECORD(table, record, values);
  EXPECT_EQ(values, (std::vector<std::string>{" ", "JONES     ", "DALLAS  ", " 12.50"}));

  struct Case {
    const char* what;
    std::vector<std::string> values;
    std::string expected;
  } cases[] = {
      {"the same values", values, record},
      {"a longer value is cut at its field", {"*", "ABCDEFGHIJKLMN", "DALLAS  ", " 12.50"},
       "*ABCDEFGHIJDALLAS   12.50"},
      {"a shorter value leaves the rest of its field", {" ", "XY", "P", ""}, " XYNES     PALLAS   12.50"},
      {"an empty delete mark leaves it", {"", "JONES     ", "DALLAS  ", " 12.50"}, record},
  };
  // JOINRECORD overwrites only as many bytes as a value has and adds no blanks: "XY" over "JONES"
  // leaves "XYNES". A caller that wants the rest of a field cleared must pad the value itself.
  for (const Case& c : cases) {
    std::string joined = record;
    JOINRECORD(table, joined, c.values);
    EXPECT_EQ(joined, c.expected) << c.what;
  }
  // A short buffer splits into what it holds and joins without growing.
  std::string shortRecord = " SMITH";
  // Six bytes are the mark and five of NAME. The fields beyond them still get entries, empty ones,
  // so values can be indexed by any field number.
  SPLITRECORD(table, shortRecord, values);
  EXPECT_EQ(values, (std::vector<std::string>{" ", "SMITH", "", ""}));
  JOINRECORD(table, shortRecord, {" ", "ABCDEFGHIJKL", "X", "Y"});
  EXPECT_EQ(shortRecord, " ABCDE");
}

// The number comes back as text, two characters wide, or "0" when no field matches. The name asked
// for is put in capitals but the table's is not, so a field named in small letters is never found.
// A blank at the end counts as part of the name.
TEST(Records, FieldNumbers) {
  TempDir dir;
  TableImage t = threeRecords();
  t.fields.push_back({"lower", 'C', 2});
  t.fields.push_back({"NAME", 'C', 2});  // a second NAME: the first one wins
  t.fields.push_back({"ABCDEFGHIJK", 'C', 2});
  TableState table;
  ASSERT_EQ(openImage(buildTable(t), table), 0);
  struct Case {
    const char* name;
    const char* number;
  } cases[] = {
      {"NAME", " 1"}, {"name", " 1"}, {"Amount", " 3"}, {"CITY", " 2"}, {"lower", "0"},
      {"LOWER", "0"}, {"ABCDEFGHIJ", " 6"}, {"ABCDEFGHIJK", "0"}, {"NAM", "0"}, {"", "0"},
      {"NAME ", "0"},
  };
  for (const Case& c : cases) {
    // FIELDNUMBER changes its argument, so it needs a string of its own.
    std::string name = c.name;
    EXPECT_EQ(FIELDNUMBER(table, name), c.number) << c.name;
    if (std::string(c.name).size() < 10) {
      EXPECT_EQ(name.size(), 10u) << "padded in place";
    }
  }
}

TEST(Records, FirstMemoField) {
  TempDir dir;
  TableImage t = threeRecords();
  TableState table;
  ASSERT_EQ(openImage(buildTable(t), table), 0);
  FIRSTMEMOFIELD(table);
  EXPECT_EQ(table.MemoField, 0);
  t.fields.push_back({"NOTES", 'M', 10});
  t.fields.push_back({"MORE", 'M', 10});
  // The same state is opened again, now with memo fields 4 and 5; the first of them must win over
  // the 0 left from before.
  ASSERT_EQ(openImage(buildTable(t), table), 0);
  FIRSTMEMOFIELD(table);
  EXPECT_EQ(table.MemoField, 4);
}

}  // namespace
}  // namespace twinx

namespace twinx {
namespace {

// The sample tables of examples/: CUSTZIP is CUSTOMER sorted on ZIP.
TEST(SampleTables, OpenAndCustZipIsSortedOnZip) {
  // These tables are opened where they lie, not copied, and OPENDBF needs write permission on
  // them.
  const std::string examples = std::string(TWINX_SOURCE_DIR) + "/examples/";
  TableState customer, byZip;
  customer.TableName = examples + "CUSTOMER.DBF";
  byZip.TableName = examples + "CUSTZIP.DBF";
  ASSERT_EQ(OPENDBF(customer), 0);
  ASSERT_EQ(OPENDBF(byZip), 0);
  FIRSTMEMOFIELD(customer);
  EXPECT_EQ(customer.RecCount, 30);
  EXPECT_EQ(byZip.RecCount, 30);
  EXPECT_EQ(customer.MemoField, 8);
  std::string zipName = "ZIP";
  // stoi skips the blank in front of a number such as " 1".
  const int zip = std::stoi(FIELDNUMBER(byZip, zipName));
  std::string record, previous;
  std::vector<std::string> values;
  // Multisets compare the records whatever their order and still count duplicates.
  std::multiset<std::string> inOrder, sorted;
  for (int64_t n = 1; n <= 30; ++n) {
    ASSERT_TRUE(readRecord(customer, n, record));
    EXPECT_EQ(record[0] == '*', n == 11 || n == 23) << n;
    inOrder.insert(record);
    ASSERT_TRUE(readRecord(byZip, n, record));
    SPLITRECORD(byZip, record, values);
    // Equal ZIPs may follow each other, and the empty string at the start is not above any value.
    EXPECT_LE(previous, values[zip]) << n;
    previous = values[zip];
    sorted.insert(record.substr(0, record.size() - 10));  // memo pointers differ
  }
  std::multiset<std::string> withoutMemo;
  // The delete mark stays in the comparison, so CUSTZIP must have the same records deleted as
  // CUSTOMER.
  for (const std::string& r : inOrder) withoutMemo.insert(r.substr(0, r.size() - 10));
  EXPECT_EQ(withoutMemo, sorted);
}

}  // namespace
}  // namespace twinx
