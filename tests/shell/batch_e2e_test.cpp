// twinx --run: the built program run without a terminal, its output,
// report, exit status and the table it leaves behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "shell/indexopen.hpp"
#include "params/paramfile.hpp"
#include "shell/params.hpp"
#include "params/report.hpp"
#include "shell/searches.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"
#include "tests/search/tables.hpp"
#include "tui/screen.hpp"

namespace twinx::test {
namespace {

namespace fs = std::filesystem;

const std::vector<Field> kFields = {{"LAST", 'C', 10}, {"FIRST", 'C', 8}, {"ZIP", 'C', 5}, {"PHONE", 'C', 8}};
constexpr int kHeader = 32 + 32 * 4 + 1;
constexpr int kRecord = 1 + 10 + 8 + 5 + 8;

// Sorted on ZIP. Record 2 copies 1, 3 differs from 1 in PHONE only, 5 is
// an already deleted copy of 4, 8 copies 6 two records further on, 10 is
// 1 in another ZIP.
std::vector<std::string> customerRecords() {
  return {record(kFields, {"SMITH", "JOHN", "10001", "555-0001"}),
          record(kFields, {"SMITH", "JOHN", "10001", "555-0001"}),
          record(kFields, {"SMITH", "JOHN", "10001", "555-0002"}),
          record(kFields, {"BROWN", "ANN", "20002", "555-0003"}),
          record(kFields, {"BROWN", "ANN", "20002", "555-0003"}, '*'),
          record(kFields, {"JONES", "BOB", "30003", "555-0004"}),
          record(kFields, {"LEE", "AMY", "30003", "555-0005"}),
          record(kFields, {"JONES", "BOB", "30003", "555-0004"}),
          record(kFields, {"ADAMS", "EVE", "40004", "555-0006"}),
          record(kFields, {"SMITH", "JOHN", "50005", "555-0001"})};
}

// The records of `customerRecords` in LAST order, as index entries.
std::vector<Entry> lastOrder() {
  return {{"ADAMS     ", 9}, {"BROWN     ", 4}, {"BROWN     ", 5}, {"JONES     ", 6}, {"JONES     ", 8},
          {"LEE       ", 7}, {"SMITH     ", 1}, {"SMITH     ", 2}, {"SMITH     ", 3}, {"SMITH     ", 10}};
}

std::string ndxByLast() {
  NdxPage leaf;
  for (const auto& [key, rec] : lastOrder()) leaf.entries.push_back({0, rec, key});
  return ndxImage(10, 1, {leaf});
}

std::string field10(const std::string& name) {
  std::string s = name;
  s.resize(10, '\0');
  return s;
}

// A parameter file for CUST.DBF: search type, sort field, index.
std::string paramFile(const std::string& type, const std::string& sort, const std::string& index = "Not defined",
                      const std::string& exclude = "Not defined") {
  std::array<std::string, 11> p;
  p[0] = "CUST.DBF";
  p[1] = field10("LAST");
  p[2] = "Not defined";
  p[3] = sort == "Not defined" ? sort : field10(sort);
  p[4] = index;
  p[5] = "Not defined";
  p[6] = "NO";
  p[7] = "NO";
  p[8] = type;
  p[9] = exclude == "Not defined" ? exclude : field10(exclude);
  return paramFileImage(p);
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The built twinx in `dir` with `args`, standard input from /dev/null and
// its output captured; `meanwhile` runs while it does.
Outcome twinx(const fs::path& dir, const std::vector<std::string>& args,
          const std::function<void(pid_t)>& meanwhile = {}, rlim_t fileSizeLimit = RLIM_INFINITY) {
  const fs::path out = dir / ".out", err = dir / ".err";
  const std::string program = std::string(TWINX_BINARY_DIR) + "/twinx";
  std::vector<std::string> words = {"twinx"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    struct rlimit limit = {fileSizeLimit, fileSizeLimit};
    if (fileSizeLimit != RLIM_INFINITY) setrlimit(RLIMIT_FSIZE, &limit);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (meanwhile) meanwhile(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readBytes(out);
  r.err = readBytes(err);
  return r;
}

// The JSON lines of a run: the pairs with their deleted or to-be-deleted
// bottom record, and the closing counts.
struct JsonRun {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  std::set<int64_t> deleted, wouldDelete;
  int64_t tested = -1, deletedCount = -1;
};

JsonRun parseJson(const std::string& out) {
  static const std::regex pair(R"(\{"top":(\d+),"bottom":(\d+),"deleted":(true|false)(,"would_delete":(\d+))?(,"review":true)?\})");
  static const std::regex closing(R"(\{"pairs":(\d+),"deleted":(\d+)(,"would_delete":\d+|,"review":\d+)?(,"interrupted":true)?\})");
  JsonRun r;
  std::istringstream lines(out);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, pair)) {
      r.pairs.push_back({std::stoll(m[1]), std::stoll(m[2])});
      if (m[3] == "true") r.deleted.insert(std::stoll(m[2]));
      if (m[5].matched) r.wouldDelete.insert(std::stoll(m[5]));
    } else if (std::regex_match(line, m, closing)) {
      r.tested = std::stoll(m[1]);
      r.deletedCount = std::stoll(m[2]);
    } else {
      ADD_FAILURE() << "not a JSON line of the run: " << line;
    }
  }
  return r;
}

std::set<int64_t> marked(const std::string& table) {
  std::set<int64_t> out;
  for (int64_t n = 1; kHeader + (n - 1) * kRecord < static_cast<int64_t>(table.size()) - 1; ++n)
    if (table[static_cast<size_t>(kHeader + (n - 1) * kRecord)] == '*') out.insert(n);
  return out;
}

// Every way of naming a search, each previewed and then run: the preview
// marks nothing and lists exactly what the run then deletes.
TEST(BatchRun, EachWayOfNamingTheSearchPreviewsThenDeletesTheSameRecords) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::set<int64_t> deletes;
  };
  const std::vector<Case> cases = {
      {"sort field", {"--run", "CUST.DBF", "--sort", "zip"}, {2, 8}},
      {"table without extension", {"--run", "CUST", "--sort", "ZIP"}, {2, 8}},
      {"sort and exclude", {"--run", "CUST.DBF", "--sort", "ZIP", "--exclude", "phone"}, {2, 3, 8}},
      {"index built", {"--run", "CUST.DBF", "--index-on", "LAST"}, {2, 8}},
      {"index built with letters only", {"--run", "CUST.DBF", "--index-on", "LAST", "--alnum", "--index-file", "BYLAST"}, {2, 8}},
      {"dBASE index", {"--run", "CUST.DBF", "--index", "CUST.NDX"}, {2, 8}},
      {"FoxBase index", {"--run", "CUST.DBF", "--index", "CUST.IDX"}, {2, 8}},
      {"parameter file", {"--run", "AUTO.spt"}, {2, 8}},
      // A parameter file saved on DOS has its extension in capitals.
      {"parameter file with an index", {"--run", "BYIDX.SPT"}, {2, 8}},
      {"parameter file, exclude beside it", {"--run", "AUTO.spt", "--exclude", "PHONE"}, {2, 3, 8}},
      // Its last line cut short by the DOS end-of-file byte.
      {"parameter file ending in its end-of-file byte", {"--run", "EOF.spt"}, {2, 8}},
      // Fields the table has lost, replaced by the options beside the file.
      {"parameter file, its lost exclude field given", {"--run", "GONE.spt", "--exclude", "PHONE"}, {2, 3, 8}},
      {"parameter file, its lost sort field given", {"--run", "NOSORT.spt", "--sort", "ZIP"}, {2, 8}},
      {"parameter file, its lost sort field indexed", {"--run", "NOSORT.spt", "--index", "CUST.IDX"}, {2, 8}},
      {"parameter file, sort beside its index", {"--run", "BYIDX.SPT", "--sort", "ZIP", "--exclude", "PHONE"}, {2, 3, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string table = dbfImage(kFields, customerRecords());
    writeBytes("CUST.DBF", table);
    writeBytes("CUST.NDX", ndxByLast());
    writeBytes("CUST.IDX", idxLeaves(10, {lastOrder()}));
    writeBytes("AUTO.spt", paramFile("Automatic", "ZIP"));
    writeBytes("BYIDX.SPT", paramFile("Automatic", "Not defined", "CUST.IDX"));
    const std::string image = paramFile("Automatic", "ZIP");
    writeBytes("EOF.spt", image.substr(0, image.size() - 2) + "\x1a");
    writeBytes("GONE.spt", paramFile("Auto, Exclude...", "ZIP", "Not defined", "NOSUCH"));
    writeBytes("NOSORT.spt", paramFile("Automatic", "NOSUCH"));

    std::vector<std::string> preview = c.args;
    preview.insert(preview.end(), {"--dry-run", "--json"});
    Outcome dry = twinx(dir.path(), preview);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(readBytes("CUST.DBF"), table) << "a preview marks nothing";
    JsonRun listed = parseJson(dry.out);
    EXPECT_EQ(listed.wouldDelete, c.deletes);
    EXPECT_EQ(listed.deletedCount, 0);
    EXPECT_EQ(listed.tested, static_cast<int64_t>(c.deletes.size()));

    std::vector<std::string> real = c.args;
    real.push_back("--json");
    Outcome run = twinx(dir.path(), real);
    EXPECT_EQ(run.status, 0) << run.err;
    JsonRun done = parseJson(run.out);
    EXPECT_EQ(done.deleted, c.deletes);
    EXPECT_EQ(done.deletedCount, static_cast<int64_t>(c.deletes.size()));
    EXPECT_EQ(done.tested, listed.tested);
    std::set<int64_t> expectedMarks = c.deletes;
    expectedMarks.insert(5);
    EXPECT_EQ(marked(readBytes("CUST.DBF")), expectedMarks);
    EXPECT_NE(run.err.find(std::to_string(c.deletes.size()) + " records deleted"), std::string::npos) << run.err;
  }
}

// Fields are named as the table holds them, in any letter case, or in the
// letters the screen shows for them in the table's code page; a name the
// table holds exactly wins over another in another case.
TEST(BatchRun, FieldsAreNamedInAnyCaseAndInTheLettersOfTheCodePage) {
  // Record 2 copies 1, 3 differs from 1 in built only.
  const std::vector<Field> roads = {{"name", 'C', 12}, {"pop_2020", 'N', 8}, {"built", 'D', 8}};
  const std::vector<std::string> roadRecords = {record(roads, {"Main St", "   120.5", "20200101"}),
                                                record(roads, {"Main St", "   120.5", "20200101"}),
                                                record(roads, {"Main St", "   120.5", "20210101"}),
                                                record(roads, {"Oak Ave", "    80.0", "20200101"})};
  // STRAßE in code page 1252 (the .cpg file beside the table says so).
  const std::vector<Field> streets = {{"STRA\xDF" "E", 'C', 10}, {"NR", 'C', 3}};
  // Records 1 and 3 are equal in name and NAME: in name order they meet
  // across record 2, in NAME order they do not.
  const std::vector<Field> two = {{"name", 'C', 4}, {"NAME", 'C', 2}};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::set<int64_t> deletes;
  };
  const std::vector<Case> cases = {
      {"lower case as stored", {"--run", "ROADS.DBF", "--sort", "name"}, {2}},
      {"lower case typed in capitals", {"--run", "ROADS.DBF", "--sort", "NAME"}, {2}},
      {"index built on a lower-case field", {"--run", "ROADS.DBF", "--index-on", "Name"}, {2}},
      {"lower-case exclude field", {"--run", "ROADS.DBF", "--sort", "name", "--exclude", "built"}, {2, 3}},
      {"beside a parameter file", {"--run", "ROADS.spt", "--exclude", "BUILT"}, {2, 3}},
      {"beside a parameter file, its sort replaced", {"--run", "ROADS.spt", "--sort", "POP_2020"}, {2}},
      {"code-page letter typed in UTF-8", {"--run", "STREETS.DBF", "--sort", "STRA\u00DFE"}, {2}},
      {"code-page letter typed in UTF-8, other case", {"--run", "STREETS.DBF", "--sort", "stra\u00DFe"}, {2}},
      {"code-page letter as the table's byte", {"--run", "STREETS.DBF", "--sort", "STRA\xDF" "E"}, {2}},
      {"exact name first", {"--run", "TWO.DBF", "--sort", "name"}, {3}},
      {"exact name first, the other case", {"--run", "TWO.DBF", "--sort", "NAME"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeBytes("ROADS.DBF", dbfImage(roads, roadRecords));
    std::array<std::string, 11> params = {"ROADS.DBF", field10("name"), "Not defined", field10("name"), "Not defined",
                                          "Not defined", "NO", "NO", "Automatic", "Not defined"};
    writeBytes("ROADS.spt", paramFileImage(params));
    writeBytes("STREETS.DBF", dbfImage(streets, {record(streets, {"Hauptstr", "1"}), record(streets, {"Hauptstr", "1"}),
                                                 record(streets, {"Ringstr", "1"})}));
    writeBytes("STREETS.cpg", "1252");
    writeBytes("TWO.DBF", dbfImage(two, {record(two, {"A", "x"}), record(two, {"A", "y"}), record(two, {"A", "x"})}));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--dry-run", "--json"});
    Outcome run = twinx(dir.path(), args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parseJson(run.out).wouldDelete, c.deletes);
  }
}

// Without --json the output is the program's report; with --report it is
// appended to that file and nothing goes to standard output.
TEST(BatchRun, WritesTheReportToStandardOutputOrAppendsItToAFile) {
  TempDir dir;
  writeBytes("CUST.DBF", dbfImage(kFields, customerRecords()));
  Outcome run = twinx(dir.path(), {"--run", "CUST.DBF", "--sort", "ZIP"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string body = "Record  1 = Record  2. Deleted Record  2\r\n"
                           "Record  6 = Record  8. Deleted Record  8\r\n"
                           " \r\n"
                           "Number of records deleted:  2\r\n";
  EXPECT_TRUE(run.out.starts_with("Twinx Version 1.1 Deletion Report\r\n \r\nFileName..: CUST.DBF\r\nPrint Date: "))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(body)) << run.out;
  EXPECT_EQ(run.err, "twinx: CUST.DBF: 2 records deleted\n");

  writeBytes("OLD.DEL", "kept\r\n");
  Outcome again = twinx(dir.path(), {"--run", "CUST.DBF", "--sort", "ZIP", "--report", "OLD.DEL"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "");
  const std::string report = readBytes("OLD.DEL");
  EXPECT_TRUE(report.starts_with("kept\r\nTwinx Version 1.1 Deletion Report\r\n")) << report;
  EXPECT_TRUE(report.ends_with(" \r\nNumber of records deleted:  0\r\n")) << report;
}

TEST(BatchRun, PreviewOfAnInteractiveParameterFileListsThePairsTheScreenShows) {
  TempDir dir;
  writeBytes("CUST.DBF", dbfImage(kFields, customerRecords()));
  writeBytes("ASK.spt", paramFile("Interactive", "ZIP"));
  Outcome refused = twinx(dir.path(), {"--run", "ASK.spt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Interactive"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--dry-run"), std::string::npos) << refused.err;

  // 1st Search Field LAST in ZIP groups: the SMITHs of 10001, the JONES
  // pair around LEE (a deleted bottom is shown too).
  Outcome preview = twinx(dir.path(), {"--run", "ASK.spt", "--dry-run"});
  EXPECT_EQ(preview.status, 0) << preview.err;
  EXPECT_EQ(preview.out,
            "Record  1 ~ Record  2. Shown for review\n"
            "Record  1 ~ Record  3. Shown for review\n"
            "Record  2 ~ Record  3. Shown for review\n"
            "Record  4 ~ Record  5. Shown for review\n"
            "Record  6 ~ Record  8. Shown for review\n");
  EXPECT_EQ(marked(readBytes("CUST.DBF")), std::set<int64_t>{5});
}

TEST(BatchRun, ExitStatusSaysWhatWentWrong) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"missing table", {"--run", "NONE.DBF", "--sort", "ZIP"}, 1, "File NONE.DBF does not exist."},
      {"not a table", {"--run", "AUTO.spt", "--index", "CUST.DBF"}, 1, "Index unusable"},
      {"bad field name", {"--run", "CUST.DBF", "--sort", "POSTCODE"}, 1, "no field is named POSTCODE"},
      {"missing index", {"--run", "CUST.DBF", "--index", "NONE.NDX"}, 1, "File NONE.NDX does not exist."},
      {"missing parameter file", {"--run", "NONE.spt"}, 1, "File NONE.spt does not exist."},
      {"short parameter file", {"--run", "SHORT.spt"}, 1, "ended before all ten lines"},
      {"parameter file naming a field the table lacks", {"--run", "GONE.spt"}, 1,
       "Field NOSUCH is not in the table: Exclude Field is Not defined."},
      {"report that cannot be opened", {"--run", "CUST.DBF", "--sort", "ZIP", "--report", "no/such/dir.DEL"}, 1, "report no/such/dir.DEL"},
      {"report that cannot be opened, empty table", {"--run", "EMPTY.DBF", "--sort", "ZIP", "--report", "no/such/dir.DEL"}, 1,
       "report no/such/dir.DEL"},
      {"report to a device", {"--run", "CUST.DBF", "--sort", "ZIP", "--report", "/dev/null"}, 1, "report /dev/null: not a regular file"},
      {"report into the table", {"--run", "CUST.DBF", "--sort", "ZIP", "--report", "cust.dbf"}, 1, "a file of the search itself"},
      {"report into the dBASE index converted", {"--run", "CUST.DBF", "--index", "CUST.NDX", "--report", "CUST.NDX"}, 1,
       "a file of the search itself"},
      {"index converted onto the table through a link", {"--run", "CUST.DBF", "--index", "LINK.NDX"}, 1,
       "File LINK.TWI cannot be created or written."},
      {"exclude in a table of one field", {"--run", "ONE.DBF", "--sort", "LAST", "--exclude", "LAST"}, 1, "more than one field"},
      {"no order", {"--run", "CUST.DBF"}, 2, "Usage:"},
      {"unknown option", {"--run", "CUST.DBF", "--sort", "ZIP", "--fast"}, 2, "unknown option --fast"},
      {"two orders", {"--run", "CUST.DBF", "--sort", "ZIP", "--index", "CUST.NDX"}, 2, "give one of them"},
      {"value missing", {"--run", "CUST.DBF", "--sort"}, 2, "--sort needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string table = dbfImage(kFields, customerRecords());
    writeBytes("CUST.DBF", table);
    const std::string ndx = ndxByLast();
    writeBytes("CUST.NDX", ndx);
    writeBytes("LINK.NDX", ndx);
    fs::create_symlink("CUST.DBF", "LINK.TWI");
    writeBytes("AUTO.spt", paramFile("Automatic", "ZIP"));
    writeBytes("SHORT.spt", "CUST.DBF\r\nLAST\r\n");
    writeBytes("GONE.spt", paramFile("Auto, Exclude...", "ZIP", "Not defined", "NOSUCH"));
    writeBytes("ONE.DBF", dbfImage({{"LAST", 'C', 10}}, {record({{"LAST", 'C', 10}}, {"SMITH"}),
                                                           record({{"LAST", 'C', 10}}, {"JONES"})}));
    writeBytes("EMPTY.DBF", dbfImage(kFields, {}));
    Outcome run = twinx(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readBytes("CUST.DBF"), table);
    EXPECT_EQ(readBytes("CUST.NDX"), ndx);
  }
}

// An empty table is no failure: the run says so, and its JSON lines still
// close with their count.
TEST(BatchRun, AnEmptyTableIsSaidAndClosesItsJsonLines) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"--run", "EMPTY.DBF", "--sort", "ZIP"}, ""},
      {{"--run", "EMPTY.DBF", "--sort", "ZIP", "--json"}, "{\"pairs\":0,\"deleted\":0}\n"},
      {{"--run", "EMPTY.DBF", "--sort", "ZIP", "--json", "--dry-run"}, "{\"pairs\":0,\"deleted\":0,\"would_delete\":0}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    TempDir dir;
    writeBytes("EMPTY.DBF", dbfImage(kFields, {}));
    Outcome run = twinx(dir.path(), c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "twinx: EMPTY.DBF: The table has no records.\n");
  }
}

// Standard output that the shell sends onto a file of the search (the
// table, its journal, the index named or the TWI file it becomes) stops the
// run before it writes anything there; a device or a pipe takes the lines.
TEST(BatchRun, StandardOutputOntoAFileOfTheSearchIsRefused) {
  struct Case {
    const char* name;
    std::string order;
    const char* output;  // the shell's redirection of standard output
    int status;
  };
  const std::vector<Case> cases = {
      {"the table", "--sort ZIP", ">> CUST.DBF", 1},
      {"the journal", "--sort ZIP", ">> CUST.TWJ", 1},
      {"the dBASE index converted", "--index CUST.NDX", ">> CUST.NDX", 1},
      {"the TWI file it is converted into", "--index CUST.NDX", ">> CUST.TWI", 1},
      {"a FoxBase index", "--index CUST.IDX", ">> CUST.IDX", 1},
      {"the index built", "--index-on LAST", ">> CUST.TWI", 1},
      {"a device", "--sort ZIP", "> /dev/null", 0},
      {"a pipe", "--sort ZIP", "| cat > .piped", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::map<std::string, std::string> files = {{"CUST.DBF", dbfImage(kFields, customerRecords())},
                                                      {"CUST.NDX", ndxByLast()},
                                                      {"CUST.IDX", idxLeaves(10, {lastOrder()})},
                                                      {"CUST.TWI", "an index of another field"}};
    for (const auto& [name, bytes] : files) writeBytes(name, bytes);
    const std::string command = "cd '" + dir.path().string() + "' && { '" + std::string(TWINX_BINARY_DIR) +
                                "/twinx' --run CUST.DBF --json " + c.order + " 2> .err; echo $? > .status; } " +
                                c.output;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string err = readBytes(".err");
    EXPECT_EQ(readBytes(".status"), std::to_string(c.status) + "\n") << err;
    if (c.status == 0) {
      EXPECT_EQ(marked(readBytes("CUST.DBF")), (std::set<int64_t>{2, 5, 8}));
      if (fs::exists(".piped")) EXPECT_EQ(parseJson(readBytes(".piped")).deleted, (std::set<int64_t>{2, 8}));
      continue;
    }
    EXPECT_NE(err.find("standard output: that is CUST."), std::string::npos) << err;
    for (const auto& [name, bytes] : files) EXPECT_EQ(readBytes(name), bytes) << name;
    EXPECT_FALSE(fs::exists("CUST.TWJ") && fs::file_size("CUST.TWJ") > 0);
  }
}

// A preview changes no file: the index it builds on a field is its own,
// and an index of that name already there stays as it was.
TEST(BatchRun, APreviewOnAFieldLeavesTheIndexFilesAsTheyWere) {
  // Built on a field, or converted from a dBASE index beside its TWI file.
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{"--index-on", "LAST"}, std::vector<std::string>{"--index", "CUST.NDX"}}) {
    SCOPED_TRACE(order[0]);
    TempDir dir;
    writeBytes("CUST.DBF", dbfImage(kFields, customerRecords()));
    writeBytes("CUST.NDX", ndxByLast());
    writeBytes("CUST.TWI", "an index of another field");
    std::vector<std::string> args = {"--run", "CUST.DBF", "--dry-run"};
    args.insert(args.end(), order.begin(), order.end());
    Outcome run = twinx(dir.path(), args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Would delete Record  2"), std::string::npos) << run.out;
    EXPECT_EQ(readBytes("CUST.TWI"), "an index of another field");
    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string()[0] != '.') files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"CUST.DBF", "CUST.NDX", "CUST.TWI"}));
  }
}

// Started with its standard descriptors closed, the run writes its report
// and its summary nowhere, never into a file it opened on their numbers.
TEST(BatchRun, ClosedStandardDescriptorsTakeNoFileWithThem) {
  TempDir dir;
  const std::string table = dbfImage(kFields, customerRecords());
  writeBytes("CUST.DBF", table);
  const std::string command = "cd '" + dir.path().string() + "' && '" + std::string(TWINX_BINARY_DIR) + "/twinx" +
                              "' --run CUST.DBF --sort ZIP <&- >&- 2>&-";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string after = readBytes("CUST.DBF");
  ASSERT_EQ(after.size(), table.size());
  EXPECT_EQ(after.substr(0, kHeader), table.substr(0, kHeader));
  for (size_t i = kHeader; i < table.size(); ++i)
    if (after[i] != table[i]) EXPECT_TRUE((i - kHeader) % kRecord == 0 && after[i] == '*') << i;
}

// A report that cannot be written stops the run: no mark without its line.
TEST(BatchRun, AReportThatCannotBeWrittenStopsTheRun) {
  struct Case {
    size_t filled;  // bytes in the report before the run; it may grow to 4096
    std::set<int64_t> marks;
    const char* deletions;
  };
  // The header takes 85 bytes, a deletion line 42.
  const Case cases[] = {{4090, {5}, "0"}, {4096 - 85 - 42 - 10, {2, 5}, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filled);
    TempDir dir;
    writeBytes("CUST.DBF", dbfImage(kFields, customerRecords()));
    writeBytes("FULL.DEL", std::string(c.filled, 'x'));
    Outcome run = twinx(dir.path(), {"--run", "CUST.DBF", "--sort", "ZIP", "--report", "FULL.DEL"}, {}, 4096);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(std::string("report FULL.DEL: The report cannot be written, so the search stopped after ") +
                           c.deletions + " deletions, each in the report. (File too large)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(marked(readBytes("CUST.DBF")), c.marks);
  }
}

// A mark that cannot be written (here past the file size limit) ends the
// run; the report keeps no line of it, and the report and the JSON lines
// close with the count of what was deleted before.
TEST(BatchRun, AMarkThatCannotBeWrittenLeavesNoReportLine) {
  TempDir dir;
  writeBytes("CUST.DBF", dbfImage(kFields, customerRecords()));
  // Record 2's mark lies below the limit, record 8's above it.
  const rlim_t limit = kHeader + 5 * kRecord;
  Outcome run = twinx(dir.path(), {"--run", "CUST.DBF", "--sort", "ZIP", "--report", "R.DEL", "--json", "--no-journal"},
                      {}, limit);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("table write failed: File too large (1 record deleted before it)"), std::string::npos)
      << run.err;
  EXPECT_EQ(marked(readBytes("CUST.DBF")), (std::set<int64_t>{2, 5}));
  const std::string report = readBytes("R.DEL");
  EXPECT_NE(report.find("Deleted Record  2\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Record  8"), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with(" \r\nNumber of records deleted:  1\r\n")) << report;
  const JsonRun json = parseJson(run.out);
  EXPECT_EQ(json.deleted, std::set<int64_t>{2});
  EXPECT_EQ(json.tested, 1);
  EXPECT_EQ(json.deletedCount, 1);
}

// A journal that takes no change (here one of another program) stops the
// run there: the report and the JSON lines still close with their counts,
// and the message says how many records were deleted before.
TEST(BatchRun, AJournalThatTakesNoChangeStopsTheRunWithItsCounts) {
  TempDir dir;
  const std::string table = dbfImage(kFields, customerRecords());
  writeBytes("CUST.DBF", table);
  writeBytes("CUST.TWJ", std::string(64, 'x'));
  Outcome run = twinx(dir.path(), {"--run", "CUST.DBF", "--sort", "ZIP", "--report", "R.DEL"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("is refused"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("The search stopped there, after 0 records deleted"), std::string::npos) << run.err;
  EXPECT_NE(readBytes("R.DEL").find("Number of records deleted:  0"), std::string::npos) << readBytes("R.DEL");
  Outcome json = twinx(dir.path(), {"--run", "CUST.DBF", "--sort", "ZIP", "--json"});
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_NE(json.out.find("{\"pairs\":0,\"deleted\":0}"), std::string::npos) << json.out;
  EXPECT_EQ(readBytes("CUST.DBF"), table);
}

// A record another program holds locked is skipped, as the screen's
// automatic search skips it: not marked, not counted, not reported.
TEST(BatchRun, ALockedRecordIsSkippedWithoutCountOrReportLine) {
  TempDir dir;
  writeBytes("CUST.DBF", dbfImage(kFields, customerRecords()));
  platform::File holder;
  ASSERT_TRUE(holder.open("CUST.DBF", platform::File::Mode::ReadWrite));
  ASSERT_EQ(holder.lockRange(kHeader + kRecord + 1, kRecord), platform::LockResult::Locked);  // record 2
  Outcome run = twinx(dir.path(), {"--run", "CUST.DBF", "--sort", "ZIP"});
  holder.close();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Deleted Record  2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Record  6 = Record  8. Deleted Record  8\r\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Number of records deleted:  1\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(marked(readBytes("CUST.DBF")), (std::set<int64_t>{5, 8}));
}

// Interrupted in the middle of many deletions: every mark made has its
// report line, the count line closes the report, nothing else changed.
TEST(BatchRun, AnInterruptedRunReportsEveryMarkItMade) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const std::vector<std::string> all(150000, record(kFields, {"SAME", "ONE", "10001", "555-0000"}));
    const std::string table = dbfImage(kFields, all);
    writeBytes("BIG.DBF", table);
    Outcome run = twinx(dir.path(), {"--run", "BIG.DBF", "--sort", "ZIP", "--report", "BIG.DEL"}, [&](pid_t pid) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        if (fs::file_size(dir.path() / "BIG.DEL", ec) > 4000 && !ec) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      kill(pid, sig);
    });
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    const std::string after = readBytes("BIG.DBF");
    ASSERT_EQ(after.size(), table.size());
    const std::set<int64_t> marks = marked(after);
    ASSERT_GT(marks.size(), 10u);
    ASSERT_LT(marks.size(), all.size() - 1) << "the run ended before the signal";
    std::string report = readBytes("BIG.DEL");
    std::set<int64_t> reported;
    static const std::regex line(R"(Record  1 = Record  (\d+)\. Deleted Record  \d+\r)");
    std::istringstream lines(report);
    std::string text;
    std::smatch m;
    while (std::getline(lines, text))
      if (std::regex_match(text, m, line)) reported.insert(std::stoll(m[1]));
    EXPECT_EQ(reported, marks);
    EXPECT_TRUE(report.ends_with("Number of records deleted: " + numText(static_cast<int64_t>(marks.size())) + "\r\n"));
    for (size_t i = 0; i < table.size(); ++i) {
      const bool markByte = i >= static_cast<size_t>(kHeader) && (i - kHeader) % kRecord == 0;
      if (!markByte && after[i] != table[i]) {
        ADD_FAILURE() << "byte " << i << " changed";
        break;
      }
    }
  }
}

// The screen run (headless) and the batch run of the same parameter file
// leave the same table bytes and write the same report lines, the date
// line apart.
TEST(BatchRun, TheScreenAndTheBatchRunOfAParameterFileAgree) {
  struct Case {
    const char* name;
    std::string params;
    const char* keys;  // answers of the screen: index question, Params dialog
  };
  const std::vector<Case> cases = {
      {"record order", paramFile("Automatic", "ZIP"), "Esc"},
      {"record order, exclude", paramFile("Auto, Exclude...", "ZIP", "Not defined", "PHONE"), "Esc"},
      {"FoxBase index", paramFile("Automatic", "Not defined", "CUST.IDX"), "Enter Esc"},
      {"dBASE index", paramFile("Automatic", "Not defined", "CUST.NDX"), "Enter Esc"},
  };
  auto withoutDate = [](std::string report) {
    const size_t at = report.find("Print Date: ");
    if (at != std::string::npos) report.erase(at, report.find('\n', at) - at);
    return report;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    const fs::path batchDir = h.dir.path() / "batch";
    fs::create_directory(batchDir);
    for (const fs::path& d : {h.dir.path(), batchDir}) {
      writeBytes(d / "CUST.DBF", dbfImage(kFields, customerRecords()));
      writeBytes(d / "CUST.NDX", ndxByLast());
      writeBytes(d / "CUST.IDX", idxLeaves(10, {lastOrder()}));
      writeBytes(d / "RUN.spt", c.params);
    }
    h.boot();
    h.keys(c.keys);
    h.run([](Twinx& t) {
      t.params.ParamFileName = "RUN";
      LOADPARAMS(t);
    });
    ASSERT_FALSE(h.t.table.NoTableOpen);
    // Print Report, File...: REP.DEL.
    ASSERT_TRUE(h.t.params.ReportFile.open("REP.DEL", platform::File::Mode::Append));
    h.t.params.Params[ReportParam] = "REP.DEL";
    h.keys("Enter Enter");
    h.run([](Twinx& t) {
      t.table.CurRec = 1;
      if (t.index.IndexInUse)
        INDEXSEARCH(t);
      else
        PLAINSEARCH(t);
    });
    h.t.params.ReportFile.close();
    h.t.table.TableFile.close();

    Outcome run = twinx(batchDir, {"--run", "RUN.spt", "--report", "REP.DEL"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(batchDir / "CUST.DBF"), readBytes(h.dir.path() / "CUST.DBF"));
    const std::string screenReport = readBytes(h.dir.path() / "REP.DEL");
    EXPECT_NE(screenReport.find("Deleted Record"), std::string::npos) << screenReport;
    EXPECT_EQ(withoutDate(readBytes(batchDir / "REP.DEL")), withoutDate(screenReport));
  }
}

}  // namespace
}  // namespace twinx::test
