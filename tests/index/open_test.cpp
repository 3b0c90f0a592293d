// Opening an index as the record order: its kind, the question, the
// conversion of dBASE indexes, FoxBase indexes and unusable files.
#include "shell/indexopen.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/session.hpp"
#include "table/screens/open.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"

namespace twinx::test {
namespace {

void openTable(Harness& h, const std::string& data, const std::string& as) {
  h.boot();
  h.dir.copy(data, as);
  h.run([&](Twinx& t) {
    t.table.TableName = as;
    OPENTABLE(t);
  });
  ASSERT_EQ(h.t.table.NoTableOpen, 0);
}

void openIndex(Harness& h, const std::string& name, const std::string& keys) {
  h.t.index.IndexName = name;
  h.keys(keys);
  h.run([](Twinx& t) { OPENINDEX(t); });
}

// The kind of each sort of file, the text the user is shown for it and its
// key expression; or why it cannot be used.
TEST(IndexType, ClassifiesEachKindOfFile) {
  std::string dbase4(512, '\0');
  dbase4.replace(24, 4, "Zip ");
  dbase4[8] = 1;  // a dBASE IV header counts its pages from offset 8
  std::string compact(1024, '\0');
  compact.replace(16, 4, "LAST");
  compact[14] = 0x20;  // the compact option: compressed keys in other nodes
  const struct {
    const char* name;
    std::string data;   // a file of the data folder
    std::string image;  // or these bytes (neither: no file)
    IndexKind kind;
    const char* text;  // shown as the kind, or the problem
    std::string expression;
  } cases[] = {
      {"dBASE III", "index/PLAST.ndx", "", IndexKind::DBase3, "Dbase III", "LAST"},
      {"dBASE IV", "", dbase4, IndexKind::DBase4, "Dbase IV", "ZIP"},
      {"FoxBase", "index/p3zip.idx", "", IndexKind::FoxBase, "FoxBase", "ZIP"},
      // A built file's name field holds the field's 10 descriptor bytes.
      {"TWI", "", twiImage(5, {{"02134", 11}}, 2, "ZIP"), IndexKind::Twi, "Twinx TWI",
       std::string("ZIP\0\0\0\0\0\0\0", 10)},
      {"no file", "", "", IndexKind::None, "can't be opened.", ""},
      {"short file", "", std::string(511, 'A'), IndexKind::None, "not Dbase-compatible.", ""},
      {"no expression", "", std::string(512, '\0'), IndexKind::None, "not Dbase-compatible.", ""},
      {"compact FoxBase", "", compact, IndexKind::None, "not Dbase-compatible.", ""},
  };
  for (const auto& c : cases) {
    Harness h;
    h.boot();
    if (!c.data.empty()) h.dir.copy(c.data, "T.NDX");
    if (!c.image.empty()) writeBytes("T.NDX", c.image);
    const IndexType type = INDEXTYPE(h.t.index, "T.NDX");
    h.t.index.IndexFile.close();
    EXPECT_EQ(type.kind, c.kind) << c.name;
    EXPECT_EQ(type.usable(), c.kind != IndexKind::None) << c.name;
    EXPECT_EQ(type.usable() ? indexKindText(type.kind) : indexProblemText(type.problem), c.text)
        << c.name;
    EXPECT_EQ(type.keyExpression, c.expression) << c.name;
  }
}

TEST(OpenIndex, DbaseIndexIsConvertedThenUsedAsItIs) {
  Harness h;
  openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
  h.dir.copy("index/PLAST.ndx", "PLAST.NDX");
  openIndex(h, "PLAST.NDX", "");
  EXPECT_TEXT_AT(h, 10, 22, "This index is in Dbase III format.");
  EXPECT_TEXT_AT(h, 11, 22, "Key expression=LAST");
  openIndex(h, "PLAST.NDX", "Enter");
  EXPECT_EQ(h.t.index.IndexKind, IndexKind::Twi);
  EXPECT_EQ(h.t.index.IndexName, "PLAST.TWI");
  EXPECT_EQ(h.t.index.IndexInUse, 1);
  EXPECT_EQ(h.t.params.Params[SortParam], "Index = LAST");
  EXPECT_EQ(h.t.params.Params[IndexParam], "PLAST.TWI");
  EXPECT_EQ(h.t.table.CurRec, 6);
  EXPECT_EQ(twiEntries(readBytes("PLAST.TWI")).size(), 32u);
  // The user's dBASE index stays a file of the session beside its TWI file.
  EXPECT_EQ(sessionFileNamed(h.t, "PLAST.NDX"), "PLAST.NDX");

  // The TWI file now exists: the large question offers to use it.
  writeBytes("PLAST.TWI", twiImage(16, {{std::string(16, 'A'), 9}, {std::string(16, 'B'), 3}}));
  openIndex(h, "PLAST.NDX", "Enter");
  EXPECT_NE(h.dump().find("Dbase indices must be converted to special TWI format"), std::string::npos);
  EXPECT_NE(h.dump().find("PLAST.TWI already."), std::string::npos);
  openIndex(h, "PLAST.NDX", "Enter u");
  EXPECT_EQ(h.t.index.IndexName, "PLAST.TWI");
  EXPECT_EQ(h.t.table.CurRec, 9);
  EXPECT_EQ(h.t.index.FirstRecNo, 9);
  EXPECT_EQ(h.t.index.IndexInUse, 1);
  EXPECT_EQ(sessionFileNamed(h.t, "PLAST.NDX"), "PLAST.NDX");
  // Another index in its place: the dBASE index is no file of the session.
  openIndex(h, "PLAST.TWI", "Enter");
  EXPECT_EQ(h.t.index.IndexInUse, 1);
  EXPECT_EQ(sessionFileNamed(h.t, "PLAST.NDX"), "");
}

// A TWI name that is a link to the table or its memo file: the dBASE index
// is not converted (message 10), and the file stays as it was.
TEST(OpenIndex, ADbaseIndexIsNotConvertedOverAFileOfTheTable) {
  for (const char* target : {"PEOPLE.DBF", "PEOPLE.DBT"}) {
    SCOPED_TRACE(target);
    Harness h;
    openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
    h.dir.copy("table/libreoffice-base/PEOPLE.dbt", "PEOPLE.DBT");
    h.dir.copy("index/PLAST.ndx", "PLAST.NDX");
    std::filesystem::create_symlink(target, "PLAST.TWI");
    const std::string before = readBytes(target);
    openIndex(h, "PLAST.NDX", "Enter c Enter");  // OK; Convrt, had it been asked; the message's OK
    EXPECT_EQ(h.shownMsg, Msg::CannotWriteFile);
    EXPECT_EQ(h.t.index.IndexInUse, 0);
    EXPECT_EQ(readBytes(target), before);
  }
}

TEST(OpenIndex, TwiAndFoxBaseFiles) {
  const struct {
    const char* table;
    const char* index;
    std::string image;  // or empty for the index file itself
    const char* kind;   // shown
    const char* expression;
    IndexKind kindAfter;
    int64_t firstRecord;
  } cases[] = {
      {"table/perl-xbase/people3.dbf", "index/p3zip.idx", "", "FoxBase", "ZIP", IndexKind::FoxBase, 10},
      {"table/libreoffice-base/PEOPLE.dbf", "", twiImage(5, {{"02134", 11}, {"02134", 10}}, 2, "ZIP"),
       "Twinx TWI", "ZIP", IndexKind::Twi, 11},
  };
  for (const auto& c : cases) {
    Harness h;
    openTable(h, c.table, "T.DBF");
    if (c.image.empty()) {
      h.dir.copy(c.index, "T.IDX");
    } else {
      writeBytes("T.IDX", c.image);
    }
    openIndex(h, "T.IDX", "");
    EXPECT_TEXT_AT(h, 10, 22, std::string("This index is in ") + c.kind + " format.");
    EXPECT_TEXT_AT(h, 11, 22, std::string("Key expression=") + c.expression);
    openIndex(h, "T.IDX", "Enter");
    EXPECT_EQ(h.t.index.IndexKind, c.kindAfter) << c.kind;
    EXPECT_EQ(h.t.table.CurRec, c.firstRecord) << c.kind;
    EXPECT_EQ(h.t.index.IndexInUse, 1);
    EXPECT_EQ(h.t.params.Params[IndexParam], "T.IDX");
  }
}

// Every way an index cannot be used ends with no index in use and both
// index parameters "Not defined".
TEST(OpenIndex, UnusableFilesAndCancel) {
  std::string mdx(512, '\0');
  mdx[24] = 1;  // a production flag where the expression would stand
  std::string longExpr(512, '\0');
  const std::string expr = "LAST+FIRST+ADDRESS+CITY";
  longExpr.replace(24, expr.size(), expr);
  const struct {
    const char* name;
    std::string image;  // empty: no file
    std::string keys;
    const char* shown;  // a text on screen before the last key
  } cases[] = {
      {"missing file", "", "Enter", "can't be opened."},
      {"511 bytes", std::string(511, 'A'), "Enter", "not Dbase-compatible."},
      {"multiple index", mdx, "Enter", "not Dbase-compatible."},
      {"cancelled", longExpr, "c", "Key expression=LAST+FIRST+ADDRESS+C..."},
      {"Esc", longExpr, "Esc", "Key expression=LAST+FIRST+ADDRESS+C..."},
      {"FoxBase root outside the file",
       idxImage(3, 99999, {IdxNode{2, {{"AAA", 1}}, -1, -1}}), "Enter Enter", "FoxBase format."},
  };
  for (const auto& c : cases) {
    Harness h;
    openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
    h.t.params.Params[SortParam] = "Index = X";
    h.t.params.Params[IndexParam] = "OLD.TWI";
    if (!c.image.empty()) writeBytes("BAD.NDX", c.image);
    openIndex(h, "BAD.NDX", "");
    EXPECT_NE(h.dump().find(c.shown), std::string::npos) << c.name << "\n" << h.dump();
    openIndex(h, "BAD.NDX", c.keys);
    EXPECT_EQ(h.t.index.IndexInUse, 0) << c.name;
    EXPECT_EQ(h.t.params.Params[SortParam], "Not defined") << c.name;
    EXPECT_EQ(h.t.params.Params[IndexParam], "Not defined") << c.name;
  }
}

TEST(OpenIndex, DroppingTheIndexInUse) {
  Harness h;
  openTable(h, "table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
  writeBytes("Z.TWI", twiImage(5, {{"02134", 11}, {"02134", 10}}, 2, "ZIP"));
  openIndex(h, "Z.TWI", "Enter");
  ASSERT_EQ(h.t.index.IndexInUse, 1);
  h.run([](Twinx& t) { dropIndex(t); });
  EXPECT_EQ(h.t.index.IndexInUse, 0);
  EXPECT_EQ(h.t.index.IndexKind, IndexKind::None);
  EXPECT_EQ(h.t.table.CurRec, 1);
}

TEST(OpenIndex, TwiNameBesideTheIndex) {
  const std::pair<const char*, const char*> cases[] = {
      {"CUST.NDX", "CUST.TWI"}, {"CUSTNDX", "TWI"}, {"data\\CUST.NDX", "data\\CUST.TWI"},
      {"../d.x/CUST.NDX", "../d.x/CUST.TWI"}, {"A.B.NDX", "A.TWI"},
  };
  for (const auto& [index, twi] : cases) EXPECT_EQ(twiNameFor(index), twi) << index;
}

}  // namespace
}  // namespace twinx::test
