#pragma once
// The body of every fuzz target, one function per reader of outside input,
// shared by the fuzzers and by the tests that replay the inputs they found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/session.hpp"
#include "fuzz/walk.hpp"
#include "index/cursor.hpp"
#include "index/keys.hpp"
#include "shell/indexopen.hpp"
#include "index/twi.hpp"
#include "keymill/sorter.hpp"
#include "params/paramfile.hpp"
#include "shell/params.hpp"
#include "platform/mapping.hpp"
#include "platform/text.hpp"
#include "search/screens/layout.hpp"
#include "table/memo.hpp"
#include "table/screens/memoview.hpp"
#include "table/screens/records.hpp"
#include "tui/colours.hpp"
#include "tui/dialog.hpp"
#include "tui/help.hpp"
#include "search/parselin.hpp"

namespace twinx::fuzz {

// A colour file twinx.col in the working directory.
inline int fuzzColours(const uint8_t* data, size_t size) {
  writeFile("twinx.col", data, size);
  Session s;
  guarded([&] {
    if (auto numbers = readColourFile()) setColourSlots(s.t.ui, *numbers);
    LOADCOLORS(s.t.ui);
  });
  std::filesystem::remove("twinx.col");
  return 0;
}

// A .FMT file analysed against a table, then drawn as the record layout.
inline int fuzzFormat(const uint8_t* data, size_t size) {
  writeFile("LAYOUT.FMT", data, size);
  copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  Session s("Esc Esc Esc Esc");
  guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    std::string name = "LAYOUT.FMT";
    ANALYZEFORMAT(s.t.ui, s.t.table, s.t.search, name);
    if (s.t.search.FormatStatus != 0) return;
    s.t.search.FormatActive = 1;
    FMTTOP(s.t.ui, s.t.table, s.t.search);
    FMTBOTTOM(s.t.ui, s.t.table, s.t.search);
    s.t.search.ZoomWhich = 1;
    FMTVIEW(s.t.ui, s.t.table, s.t.search);
  });
  return 0;
}

// A help file: topics looked up and shown.
inline int fuzzHelp(const uint8_t* data, size_t size) {
  writeFile("FUZZ.HLP", data, size);
  for (const char* topic : {"General:", "OkIndex:", "CnvtIndex:", "Zz:"}) loadHelpTopic("FUZZ.HLP", topic);
  Session s("PgDn PgDn Down End PgUp Esc");
  guarded([&] {
    writeFile("twinx.hlp", data, size);
    HELP(s.t.ui, "General:", 15, 1);
  });
  std::filesystem::remove("twinx.hlp");
  return 0;
}

// A FoxBase .IDX file opened as the index in use and walked leaf by leaf.
inline int fuzzIdx(const uint8_t* data, size_t size) {
  writeFile("INDEX.IDX", data, size);
  copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  Session s(enters(20));
  guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    s.t.index.IndexName = "INDEX.IDX";
    OPENINDEX(s.t);
    if (s.t.index.IndexInUse) walkCursor(s.t);
  });
  return 0;
}

// keymill on an arbitrary file: recognised as a TWI file or left untouched.
inline int fuzzKeymill(const uint8_t* data, size_t size) {
  writeFile("SORT.TWI", data, size);
  platform::ScriptedConsole console;
  Ui ui(console, 25);
  keymill::Options options = keymill::parseArguments({"SORT.TWI", "25", "12", "15", "1", "14", "4"});
  guarded([&] {
    platform::Mapping file;
    if (file.open((workDir() / "SORT.TWI").string())) keymill::sortTwiFile(ui, options, file);
  });
  return 0;
}

// A memo file of each kind beside a table with a memo field: the block read
// for block numbers from the input, the viewer's line splitting and the
// viewer itself.
inline int fuzzMemo(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // First byte: the memo kind; second: the block asked for.
  const MemoLayout layout = static_cast<MemoLayout>(data[0] % 4);
  const int64_t block = data[1];
  writeFile("MEMO.BIN", data + 2, size - 2);
  Session s("Esc Esc Esc");
  guarded([&] {
    platform::File file;
    if (!file.open("MEMO.BIN", platform::File::Mode::Read)) return;
    std::string text = readMemo(file, layout, block);
    memoSlotCount(memoLines(text));
    memoLines(std::string(reinterpret_cast<const char*>(data), size));
  });
  // The viewer over a table of the matching version with its memo file.
  static constexpr const char* kTables[] = {"tests/data/table/pydbf/PEOPLE3M.DBF",
                                            "tests/data/table/xbase64/PEOPLE4M.DBF",
                                            "tests/data/table/pydbf/PEOPLEFP.DBF",
                                            "tests/data/table/perl-xbase/people84.dbf"};
  static constexpr const char* kMemos[] = {"TABLE.DBT", "TABLE.DBT", "TABLE.FPT", "TABLE.DBT"};
  const int kind = static_cast<int>(layout);
  copyFile(kTables[kind], "TABLE.DBF");
  std::filesystem::rename("MEMO.BIN", kMemos[kind]);
  guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    FIRSTMEMOFIELD(s.t.table);
    MEMOVIEW(s.t.ui, s.t.table, std::to_string(block), 1);
  });
  std::filesystem::remove(kMemos[kind]);
  return 0;
}

// A message file image: parsed, then every message shown.
inline int fuzzMessages(const uint8_t* data, size_t size) {
  Session s(enters(40));
  guarded([&] {
    parseMessages(s.t.ui, std::string(reinterpret_cast<const char*>(data), size));
    for (int m = 1; m <= MessageCount; ++m) SHOWMSG(s.t.ui, static_cast<Msg>(m), {"ARG"});
  });
  return 0;
}

// A dBASE .NDX file converted into a TWI file, which is then walked with the
// index cursor.
inline int fuzzNdx(const uint8_t* data, size_t size) {
  writeFile("INDEX.NDX", data, size);
  std::filesystem::remove("INDEX.TWI");
  copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  Session s(enters(20));
  guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    s.t.index.IndexName = "INDEX.NDX";
    OPENINDEX(s.t);
    if (s.t.index.IndexInUse) walkCursor(s.t);
  });
  return 0;
}

// A .SPT parameter file loaded: the table, index and format file it names
// are opened as the program would.
inline int fuzzParams(const uint8_t* data, size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  textLines(image);
  writeFile("FUZZ.spt", data, size);
  copyFile("tests/data/params/people.dbf", "PEOPLE.DBF");
  copyFile("tests/data/params/pzip.idx", "PZIP.IDX");
  Session s(enters(10) + "Esc Esc Esc");
  guarded([&] {
    s.t.params.ParamFileName = "FUZZ";
    LOADPARAMS(s.t);
  });
  return 0;
}

// The line parser: first byte the number of words asked for, the rest the line.
inline int fuzzParselin(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int count = data[0] % 40;
  std::vector<std::string> words(static_cast<size_t>(count) + 1);
  PARSELIN(words, count, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}

// A .DBF file as the table: header and field table checks, the record count,
// reading, splitting and joining records, keys of every field, the record
// windows drawn from them.
inline int fuzzTable(const uint8_t* data, size_t size) {
  writeFile("TABLE.DBF", data, size);
  Session s;
  guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    TableState& tb = s.t.table;
    FIRSTMEMOFIELD(tb);
    std::string record;
    std::vector<std::string> values;
    for (int64_t n : {int64_t{1}, int64_t{2}, tb.RecCount, tb.RecCount + 1}) {
      readRecord(tb, n, record);
      SPLITRECORD(tb, record, values);
      std::string joined(record.size(), ' ');
      JOINRECORD(tb, joined, values);
      for (int f = 1; f <= tb.FieldCount; ++f) {
        int length = tb.FieldTable[f].length();
        if (length >= 1 && length <= kMaxKeyLength)
          MAKEKEY(record, fieldPosition(tb, f), length, f % 2 == 0, f % 3 == 0);
        std::string name = tb.FieldTable[f].name();
        FIELDNUMBER(tb, name);
      }
    }
    SHOWCURRENT(s.t.ui, s.t.table, s.t.search);
    SHOWBOTTOM(s.t.ui, s.t.table);
  });
  return 0;
}

// A TWI file: its recognition and its cursor.
inline int fuzzTwi(const uint8_t* data, size_t size) {
  twi::readHeader(data, size);
  writeFile("INDEX.TWI", data, size);
  copyFile("tests/data/params/people.dbf", "TABLE.DBF");
  Session s(enters(20));
  guarded([&] {
    if (!s.openTable("TABLE.DBF")) return;
    s.t.index.IndexName = "INDEX.TWI";
    OPENINDEX(s.t);
    if (s.t.index.IndexInUse) walkCursor(s.t);
  });
  return 0;
}

}  // namespace twinx::fuzz
