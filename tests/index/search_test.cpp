// An interactive search in index order that deletes the top record of the
// second pair of a run of three at the end of the index still offers the
// run's last pair.
#include <gtest/gtest.h>

#include "shell/indexopen.hpp"
#include "shell/searches.hpp"
#include "shell/session.hpp"
#include "table/screens/open.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"

namespace twinx::test {
namespace {

TEST(IndexSearch, DeleteOneInARunAtTheEndOfTheIndexKeepsTheLastPair) {
  Harness h;
  h.boot();
  h.dir.copy("table/libreoffice-base/PEOPLE.dbf", "PEOPLE.DBF");
  h.run([](Twinx& t) {
    t.table.TableName = "PEOPLE.DBF";
    OPENTABLE(t);
  });
  // Records 26, 27 and 28 are three WILSONs; they end the index.
  writeBytes("W.TWI", twiImage(6, {{"AAAAAA", 1}, {"WILSON", 26}, {"WILSON", 27}, {"WILSON", 28}}));
  h.t.index.IndexName = "W.TWI";
  h.keys("Enter");
  h.run([](Twinx& t) { OPENINDEX(t); });
  ASSERT_EQ(h.t.index.IndexInUse, 1);
  h.t.params.Params[Search1Param] = "LAST";
  h.t.params.Search1FieldNo = 1;

  h.keys("C 1");  // (26, 27): continue; (26, 28): Delete 1
  h.run([](Twinx& t) { INDEXSEARCH(t); });
  EXPECT_TRUE(h.console.exhausted());
  EXPECT_EQ(h.t.table.RecordBuffer.substr(1, 6), "WILSON");
  EXPECT_EQ(readBytes("PEOPLE.DBF")[static_cast<size_t>(385 + 25 * 115)], '*');  // record 26
  EXPECT_EQ(h.t.table.CurRec, 27);
  EXPECT_EQ(h.t.table.BottomRec, 28);
}

// A table with a FoxBase index whose leaves are linked by page numbers
// where byte offsets belong (as one library writes them), opened as the
// index in use.
void useBrokenFoxBaseIndex(Harness& h) {
  h.boot();
  h.dir.copy("table/perl-xbase/people3.dbf", "PEOPLE.DBF");
  h.dir.copy("index/p3last.idx", "PLAST.IDX");
  h.run([](Twinx& t) {
    t.table.TableName = "PEOPLE.DBF";
    OPENTABLE(t);
  });
  h.t.index.IndexName = "PLAST.IDX";
  h.keys("Enter");
  h.run([](Twinx& t) { OPENINDEX(t); });
}

// Goto in index order reaching the broken link says the index is damaged
// and drops it, rather than taking the link for the end of the table.
TEST(IndexSearch, GotoReachingABrokenLeafChainDropsTheDamagedIndex) {
  for (const char* steps : {"n", "d"}) {
    SCOPED_TRACE(steps);
    Harness h;
    useBrokenFoxBaseIndex(h);
    ASSERT_EQ(h.t.index.IndexInUse, 1);
    std::string keys = "g";
    // Keys past the broken link wait on the message, which Enter closes.
    for (int k = 0; k < 30; ++k) keys += std::string(" ") + steps;
    keys += " Enter";
    h.shownMsg = Msg::None;
    h.keys(keys);
    h.mainMenu();
    EXPECT_EQ(h.t.index.IndexInUse, 0) << h.dump();
    EXPECT_EQ(h.shownMsg, Msg::IndexUnusable);
  }
}

// Such an index is reported as damaged when the search reaches the broken
// link; the search never ends as "no further duplicates".
TEST(IndexSearch, ABrokenLeafChainIsReportedAsADamagedIndex) {
  Harness h;
  useBrokenFoxBaseIndex(h);
  ASSERT_EQ(h.t.index.IndexInUse, 1);
  ASSERT_EQ(h.t.index.IndexKind, IndexKind::FoxBase);
  h.t.params.Params[Search1Param] = "LAST";
  h.t.params.Search1FieldNo = 1;
  h.t.params.Params[SearchTypeParam] = "Interactive";
  std::string keys;
  for (int k = 0; k < 30; ++k) keys += "C ";
  h.keys(keys);
  h.run([](Twinx& t) { INDEXSEARCH(t); });
  EXPECT_NE(h.dump().find("Index unusable: the file is damaged."), std::string::npos) << h.dump();
  EXPECT_EQ(h.dump().find("no further"), std::string::npos) << h.dump();
}

// The automatic search reports the damage after its closing box, and the
// index is given up.
TEST(IndexSearch, AnAutomaticSearchGivesUpADamagedIndex) {
  Harness h;
  useBrokenFoxBaseIndex(h);
  ASSERT_EQ(h.t.index.IndexInUse, 1);
  h.t.params.Params[SearchTypeParam] = "Automatic";
  h.keys("Enter Enter");  // the closing box, then message 18
  h.run([](Twinx& t) { INDEXSEARCH(t); });
  EXPECT_TRUE(h.console.exhausted());
  EXPECT_EQ(h.t.index.IndexInUse, 0);
  EXPECT_EQ(h.t.index.IndexKind, IndexKind::None);
  EXPECT_EQ(h.t.params.Params[SortParam], "Not defined");
  EXPECT_EQ(h.t.params.Params[IndexParam], "Not defined");
}

}  // namespace
}  // namespace twinx::test
