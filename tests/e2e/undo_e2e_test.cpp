// twinx --undo, the program run from a shell: the journal's actions listed,
// a dry run that writes nothing, the undo of the newest or of a numbered
// search, and the exit statuses of its errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "shell/searches.hpp"
#include "table/dbf.hpp"
#include "tests/e2e/tmux.hpp"
#include "tests/search/scenario.hpp"

namespace twinx {
namespace {

using test::Field;

const std::vector<Field> kFields = {{"SORT", 'C', 2}, {"NAME", 'C', 6}};

struct Ran {
  int status = -1;
  std::string out, err;
};

// `output`: the shell's redirection of standard output.
Ran twinxRun(const std::string& args, const std::string& output = ">OUT") {
  const std::string command = e2e::binary("twinx") + " " + args + " " + output + " 2>ERR </dev/null";
  Ran r;
  int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = test::readBytes("OUT");
  r.err = test::readBytes("ERR");
  return r;
}

// Two automatic searches: the first deletes records 2 and 4; then another
// program recalls record 4 and the second search deletes it again.
struct Searched {
  test::Harness h;
  std::string original, afterFirst;
  Searched() {
    h.boot();
    test::openSearchTable(h,
                          {kFields,
                           {test::record(kFields, {"AA", "ANN"}), test::record(kFields, {"AA", "ANN"}),
                            test::record(kFields, {"BB", "BOB"}), test::record(kFields, {"BB", "BOB"})}},
                          1, "Automatic");
    original = test::readBytes("T.DBF");
    h.keys("Enter Enter");
    h.run([](Twinx& t) { PLAINSEARCH(t); });
    afterFirst = test::readBytes("T.DBF");
    h.keys("Enter Enter");
    h.t.table.CurRec = 1;
    h.run([](Twinx& t) { CLEARDELETED(t.table, 4); });  // a session of its own
    h.run([](Twinx& t) { PLAINSEARCH(t); });
    h.t.table.TableFile.close();
  }
};

TEST(UndoCommand, ListsDryRunsAndUndoes) {
  Searched s;
  Ran list = twinxRun("--undo T.DBF");
  EXPECT_EQ(list.status, 0) << list.err;
  // Newest first: the second search, the recall by hand, the first search.
  size_t third = list.out.find("#   3"), second = list.out.find("#   2"), first = list.out.find("#   1");
  ASSERT_NE(first, std::string::npos) << list.out;
  EXPECT_LT(third, second);
  EXPECT_LT(second, first);
  EXPECT_NE(list.out.find("Automatic search          2 changes"), std::string::npos) << list.out;

  // Another program writes a name into record 2, still deleted: a dry run
  // of the first search takes back nothing, and writes nothing. Record 4 is
  // the second search's deletion now (the first one's was recalled by hand
  // in between): it stays.
  const std::string searched = test::readBytes("T.DBF");
  std::string changed = searched;
  changed.replace(32 + 32 * 2 + 1 + 9 + 3, 6, "ANNE  ");
  test::writeBytes("T.DBF", changed);
  Ran dry = twinxRun("--undo T.DBF --search 1 --dry-run");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(test::readBytes("T.DBF"), changed);
  EXPECT_NE(dry.out.find("Changes that would be undone: 0"), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Left alone, changed since: 2\n  record 2 4"), std::string::npos) << dry.out;
  test::writeBytes("T.DBF", searched);

  Ran last = twinxRun("--undo T.DBF --last");
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_NE(last.out.find("Undo of #3 (Automatic search"), std::string::npos) << last.out;
  EXPECT_NE(last.err.find("#3: 1 undone"), std::string::npos) << last.err;
  Ran byHand = twinxRun("--undo T.DBF --search 2");
  EXPECT_EQ(byHand.status, 0) << byHand.err;
  EXPECT_EQ(test::readBytes("T.DBF"), s.afterFirst);
  Ran firstSearch = twinxRun("--undo T.DBF --search 1");
  EXPECT_EQ(firstSearch.status, 0) << firstSearch.err;
  EXPECT_EQ(test::readBytes("T.DBF"), s.original);
  // Each undo is an action of its own, listed with the rest.
  EXPECT_NE(twinxRun("--undo T.DBF").out.find("Undo of #1"), std::string::npos);
}

TEST(UndoCommand, ErrorsAndUsage) {
  Searched s;
  std::string journal = test::readBytes("T.TWJ");
  struct Case {
    const char* what;
    std::string args;
    std::function<void()> prepare;
    int status;
    const char* message;
    const char* output = ">OUT";
  } cases[] = {
      {"no table given", "--undo", [] {}, 2, "Usage: twinx --undo TABLE"},
      {"two choices", "--undo T.DBF --last --search 1", [] {}, 2, "exclude each other"},
      {"a search number that is no number", "--undo T.DBF --search one", [] {}, 2, "not one"},
      {"an unknown argument", "--undo T.DBF --fast", [] {}, 2, "unknown argument --fast"},
      {"no such search", "--undo T.DBF --search 9", [] {}, 1, "holds no search or action #9"},
      {"no such table", "--undo NONE.DBF --last", [] {}, 1, "File NONE.DBF does not exist."},
      {"an option for the table", "--undo --last", [] {}, 2, "--undo needs a table"},
      {"the table without its extension", "--undo T --search 9", [] {}, 1, "holds no search or action #9"},
      {"no journal", "--undo T.DBF --last", [] { std::filesystem::remove("T.TWJ"); }, 1, "there is no journal"},
      {"a damaged journal", "--undo T.DBF --last",
       [&] {
         std::string bad = journal;
         bad[bad.size() - 30] ^= 0x40;
         test::writeBytes("T.TWJ", bad);
       },
       1, "is damaged at byte"},
      // Standard output onto the journal or the table would take the lines.
      {"the listing into the journal", "--undo T.DBF", [] {}, 1, "standard output: that is T.TWJ", ">>T.TWJ"},
      {"the outcome into the table", "--undo T.DBF --last", [] {}, 1, "standard output: that is T.DBF", ">>T.DBF"},
  };
  for (const Case& c : cases) {
    test::writeBytes("T.TWJ", journal);
    c.prepare();
    const std::string table = test::readBytes("T.DBF");
    const std::string journalBefore = test::readBytes("T.TWJ");
    Ran r = twinxRun(c.args, c.output);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(test::readBytes("T.DBF"), table) << c.what;
    EXPECT_EQ(test::readBytes("T.TWJ"), journalBefore) << c.what;
  }
}

TEST(UndoCommand, HelpNamesTheJournalOptions) {
  test::TempDir dir;
  Ran help = twinxRun("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--undo TABLE [--last | --search N] [--dry-run] [--no-journal]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--no-journal"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace twinx
