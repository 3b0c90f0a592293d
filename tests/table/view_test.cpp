// The view of a table's records: the bytes readRecord reads, whether the
// file was extended or shortened by another program after it was mapped.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "shell/session.hpp"
#include "table/dbf.hpp"
#include "table/screens/open.hpp"
#include "table/view.hpp"
#include "tests/harness/harness.hpp"
#include "tests/search/tables.hpp"

namespace twinx {
namespace {

const std::vector<test::Field> kFields = {{"NAME", 'C', 9}};

std::vector<std::string> records(int n, char letter) {
  std::vector<std::string> out;
  for (int k = 1; k <= n; ++k) out.push_back(test::record(kFields, {std::string(1, letter) + std::to_string(k)}));
  return out;
}

// A table of 3000 records, open in `h`.
TableState& openTable(test::Harness& h) {
  h.boot();
  test::writeBytes("T.DBF", test::dbfImage(kFields, records(3000, 'A')));
  h.t.table.TableName = "T.DBF";
  h.run([](Twinx& t) { OPENTABLE(t); });
  return h.t.table;
}

TEST(RecordView, ReadsWhatTheFileHoldsAfterAnotherProgramExtendsOrShortensIt) {
  test::Harness h;
  TableState& tb = openTable(h);
  RecordView view(tb);
  std::string got, want;
  for (int64_t n : {1, 1500, 3000}) {
    EXPECT_TRUE(view.read(n, got));
    EXPECT_TRUE(readRecord(tb, n, want));
    EXPECT_EQ(got, want) << n;
  }
  EXPECT_FALSE(view.read(0, got));
  EXPECT_FALSE(view.read(3001, got));  // the end-of-file byte only

  platform::File other;
  ASSERT_TRUE(other.open("T.DBF", platform::File::Mode::ReadWrite));
  // Another program writes a record and appends some: the view sees both.
  const std::string changed = test::record(kFields, {"CHANGED"});
  other.writeAt(SEEKRECORD(tb, 2) - 1, changed.data(), static_cast<int64_t>(changed.size()));
  const int64_t end = SEEKRECORD(tb, 3001) - 1;
  const std::string more = records(1, 'B')[0] + records(1, 'C')[0];
  other.writeAt(end, more.data(), static_cast<int64_t>(more.size()));
  EXPECT_TRUE(view.read(2, got));
  EXPECT_EQ(got, changed);
  EXPECT_TRUE(view.read(3002, got));
  EXPECT_EQ(got, more.substr(10));

  // It cuts the table to 1000 records: the pages behind are gone, and a
  // read there fails instead of ending the program.
  ASSERT_TRUE(other.truncate(SEEKRECORD(tb, 1001) - 1));
  EXPECT_FALSE(view.read(2500, got));
  EXPECT_EQ(got, std::string(10, ' '));
  EXPECT_TRUE(view.read(1000, got));
  EXPECT_TRUE(readRecord(tb, 1000, want));
  EXPECT_EQ(got, want);
  view.refresh();
  EXPECT_FALSE(view.read(1001, got));
}

// Cut in the middle of a page, the file still shows that page, with zero
// bytes past its new end: a record there is not taken for one of the table.
TEST(RecordView, ARecordPastTheNewEndInTheLastPageIsNotRead) {
  test::Harness h;
  TableState& tb = openTable(h);
  RecordView view(tb);
  platform::File other;
  ASSERT_TRUE(other.open("T.DBF", platform::File::Mode::ReadWrite));
  const int64_t end = SEEKRECORD(tb, 1001) - 1;
  ASSERT_NE(end % 4096, 0);
  ASSERT_TRUE(other.truncate(end));
  std::string got;
  EXPECT_FALSE(view.read(1002, got));
  EXPECT_FALSE(view.read(1001, got));
  EXPECT_TRUE(view.read(1000, got));
  EXPECT_EQ(got, records(1000, 'A')[999]);
}

}  // namespace
}  // namespace twinx
