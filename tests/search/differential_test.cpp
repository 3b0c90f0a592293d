// The automatic passes against the pairwise walk they stand for. The
// reference below is the walk as the passes made it pair by pair: every two
// entries of a run of equal keys (index order) or every top with each
// following record while the sort value holds (record order), each pair
// read, compared and handed to AUTODELETE. Both run on copies of the same
// random tables, with long runs, equal records by chance and by planting,
// deleted records, exclude fields, Soundex and letters-and-digits keys,
// FoxBase leaves, locked records and entries that point twice at one
// record or beyond the table; they must leave the same bytes in the table
// and the report, the same screen and the cursor where it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "index/cursor.hpp"
#include "index/keys.hpp"
#include "shell/indexopen.hpp"
#include "index/screens/counter.hpp"
#include "params/report.hpp"
#include "platform/files.hpp"
#include "shell/searches.hpp"
#include "tui/frame.hpp"
#include "shell/session.hpp"
#include "shell/startup.hpp"
#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "table/view.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"
#include "tests/search/tables.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

// ---- the reference: the pairwise walk ----

void referenceStart(Twinx& t) {
  t.search.ExcludeKnown = false;
  t.search.ReportFailed = false;
  if (t.params.ReportFile.isOpen()) REPORTHEAD(t.params, t.table.TableName);
  t.search.PairAction = 0;
  t.search.AutoDeleted = 0;
  AUTOBOX(t.ui, t.search.AutoDeleted);
}

// The pair test of the passes, shown on the screen.
void referenceTest(Twinx& t) {
  ScreenPassView view(t.ui, t.table, t.search, t.index);
  TESTPAIR(searchContext(t), view);
}

void referenceClose(Twinx& t) {
  if (!t.params.ReportFile.isOpen()) return;
  REPORTLINE(t.params, " ");
  REPORTLINE(t.params, deletedCountLine(t.search.AutoDeleted));
}

void referenceReportFailed(Twinx& t) {
  SHOWMSG(t.ui, Msg::ReportNotWritten, {.line2 = numText(t.search.AutoDeleted)});
}

void referenceWait(Twinx& t, int row) {
  PRINTAT(t.ui, "Press Any Key to Continue", 0, row, 27, t.ui.attr(DialogSlot));
  GETKEY(t.ui);
  RESTSCREEN(t.ui, 1);
}

// The reference reads through a view of the table, which reads what
// readRecord reads, only faster, while the table keeps its length; with
// `plainReads` (a table that is cut short during the pass) it reads
// every record with readRecord itself.
struct ReferenceReads {
  RecordView view;
  bool plain;
  bool read(int64_t n, std::string& buffer) { return plain ? readRecord(view.table(), n, buffer) : view.read(n, buffer); }
};

void referenceIndexPass(Twinx& t, bool plainReads) {
  TableState& tb = t.table;
  SearchState& s = t.search;
  ReferenceReads view{RecordView(tb), plainReads};
  referenceStart(t);
  tb.FieldListShown = 0;
  int64_t first = 0, second = 0;
  bool damaged = false;
  RecordCounter counter(t.ui, tb);
  for (;;) {
    if (s.ReportFailed || escWaiting(t.ui) || s.PairAction == 7) break;
    const CursorStep step = Cursor(t.index, counter).nextPair();
    first = step.top.value_or(first);
    second = step.bottom.value_or(second);
    if (!step.ok()) {
      damaged = indexDamaged(t.index);
      if (first >= 1 && first <= tb.RecCount) {
        tb.CurRec = first;
        readTop(t.table);
      }
      break;
    }
    if (first < 1 || second < 1 || first > tb.RecCount || second > tb.RecCount) {
      SHOWMSG(t.ui, Msg::BeyondLastRecord);
      RESTSCREEN(t.ui, 1);
      return;
    }
    if (!view.read(second, tb.BottomBuffer)) continue;
    if (!view.read(first, tb.RecordBuffer) || tb.RecordBuffer[0] == '*') {
      if (t.index.foxBase()) {
        IDXCURSOR(t.index).nextEntry();
      } else {
        INDEXCURSOR(t.index).skip(1);
      }
      continue;
    }
    tb.CurRec = first;
    tb.BottomRec = second;
    referenceTest(t);
  }
  if (tb.CurRec > tb.RecCount) tb.CurRec = tb.RecCount;
  if (tb.CurRec < 1) tb.CurRec = 1;
  if (s.ReportFailed) referenceReportFailed(t);
  referenceWait(t, t.ui.MidRow + 1);
  tb.BottomRec = second < 1 ? 1 : second;
  if (tb.BottomRec >= 1 && tb.BottomRec <= tb.RecCount) readBottom(t.table);
  if (s.PairAction != 7) {
    SHOWCURRENT(t.ui, t.table, t.search);
    SHOWBOTTOM(t.ui, t.table);
  }
  referenceClose(t);
  if (damaged) dropDamagedIndex(t);
}

void referencePlainPass(Twinx& t, bool plainReads) {
  TableState& tb = t.table;
  SearchState& s = t.search;
  ReferenceReads view{RecordView(tb), plainReads};
  referenceStart(t);
  s.SearchRunning = 1;
  const size_t at = static_cast<size_t>(fieldPosition(tb, t.params.SortFieldNo) - 1);
  const size_t length = static_cast<size_t>(tb.FieldTable[t.params.SortFieldNo].length());
  auto sortFieldEqual = [&] { return tb.RecordBuffer.compare(at, length, tb.BottomBuffer, at, length) == 0; };
  while (tb.CurRec < tb.RecCount) {
    if (s.SearchRunning == 0 || escWaiting(t.ui)) break;
    PRINTAT(t.ui, rightAlign(std::to_string(tb.CurRec), 10), 0, 1, 49, t.ui.attr(RecordNoticesSlot));
    tb.BottomRec = tb.CurRec + 1;
    if (view.read(tb.CurRec, tb.RecordBuffer) && view.read(tb.BottomRec, tb.BottomBuffer) &&
        tb.RecordBuffer[0] != '*') {
      referenceTest(t);
      while (sortFieldEqual()) {
        if (s.SearchRunning == 0 || tb.BottomRec == tb.RecCount) break;
        if (escWaiting(t.ui)) {
          s.SearchRunning = 0;
          break;
        }
        ++tb.BottomRec;
        if (!view.read(tb.BottomRec, tb.BottomBuffer)) break;
        referenceTest(t);
      }
    }
    if (s.SearchRunning == 1) ++tb.CurRec;
  }
  if (tb.CurRec > tb.RecCount) tb.CurRec = tb.RecCount;
  if (tb.CurRec < 1) tb.CurRec = 1;
  if (tb.BottomRec > tb.RecCount) {
    tb.BottomRec = tb.RecCount;
    readBottom(t.table);
  }
  if (s.ReportFailed)
    referenceReportFailed(t);
  else if (s.PairAction != 7)
    SHOWMSG(t.ui, Msg::SearchComplete);
  referenceWait(t, t.ui.MidRow);
  SHOWCURRENT(t.ui, t.table, t.search);
  referenceClose(t);
}

// ---- random tables ----

// Fields: KEY C(6), NAME C(8), CITY C(4), NOTE C(3); 22-byte records.
const std::vector<test::Field> kFields = {
    {"KEY", 'C', 6}, {"NAME", 'C', 8}, {"CITY", 'C', 4}, {"NOTE", 'C', 3}};
constexpr int kRecordLength = 22;

enum class Order { Twi, FoxBase, Plain };
enum class KeyKind { Plain, Soundex, Alnum };

struct Shape {
  const char* name;
  Order order;
  int records;
  int keys;               // distinct key values; 1 makes one run of the whole table, 0 a key per record
  bool skewed;            // key k drawn with weight 1 / k
  int names, cities, notes;  // value pools: small pools make equal records by chance
  double planted;         // share of records followed somewhere by an exact copy
  double near;            // share followed by a copy that differs in one field
  double deleted;         // share carrying the delete mark
  KeyKind keyKind = KeyKind::Plain;
  int keyField = 1;       // the field the index is on
  const char* type = "Automatic";
  int exclude = 0;        // the exclude field of "Auto, Exclude..."
  int locked = 0;         // records another program holds locked
  double twice = 0;       // share of records with a second index entry
  bool outside = false;   // one entry beyond the table, late in the index
  double oddMark = 0;     // share with a mark that is neither blank nor "*"
  // Another program acts on the n-th record the search is about to lock
  // (0: never): 'C' gives it another CITY (so that it may now equal other
  // records), '*' deletes it, 'R' makes the report unwritable from there on,
  // 'T' cuts the last third of the table off, 'J' makes the journal
  // unwritable.
  int otherAt = 0;
  char otherDoes = 'C';
  bool brokenLink = false;  // a FoxBase leaf two thirds in points to a page number
};

struct Files {
  std::string table;
  std::string index;  // TWI or IDX image; empty for the record-order pass
  std::vector<int64_t> locked;
};

std::string pick(std::mt19937_64& rng, const std::vector<std::string>& pool, int limit) {
  return pool[rng() % static_cast<size_t>(std::min<int>(limit, static_cast<int>(pool.size())))];
}

Files makeFiles(const Shape& c, uint64_t seed) {
  std::mt19937_64 rng(seed);
  const std::vector<std::string> names = {"SMITH", "SMYTHE", "SMIT", "JONES", "JOHNS", "O'NEIL", "ONEIL",
                                          "O-NEIL", "BROWN", "BRAUN", "LEE", "LI", "KOWALSKI", "WHITE"};
  const std::vector<std::string> cities = {"ROME", "OSLO", "LIMA", "BERN", "KIEV", "RIGA", "BAKU"};
  const std::vector<std::string> notes = {"A", "B", "C", "D", "E", "F", "G", "H"};
  std::vector<double> weights;
  for (int k = 1; k <= c.keys; ++k) weights.push_back(c.skewed ? 1.0 / k : 1.0);
  std::discrete_distribution<int> keyOf(weights.begin(), weights.end());
  std::uniform_real_distribution<double> unit(0, 1);

  std::vector<std::vector<std::string>> values;
  while (static_cast<int>(values.size()) < c.records) {
    int k = c.keys == 0 ? static_cast<int>(values.size()) : keyOf(rng);
    std::string key = "K" + std::to_string(k);
    if (c.keyKind != KeyKind::Plain) key = (k % 2 ? "a-" : "A.") + std::to_string(k / 2);
    values.push_back({key, pick(rng, names, c.names), pick(rng, cities, c.cities), pick(rng, notes, c.notes)});
  }
  // Planted copies at random later places.
  const size_t base = values.size();
  for (size_t r = 0; r < base; ++r) {
    double u = unit(rng);
    if (u >= c.planted + c.near) continue;
    std::vector<std::string> copy = values[r];
    if (u >= c.planted) copy[1 + rng() % 3] = pick(rng, notes, 8);
    size_t at = r + 1 + rng() % (values.size() - r);
    values.insert(values.begin() + static_cast<ptrdiff_t>(at), copy);
  }
  values.resize(static_cast<size_t>(c.records));
  if (c.order == Order::Plain)
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });

  std::vector<std::string> records;
  for (const auto& v : values) {
    double u = unit(rng);
    char mark = u < c.deleted ? '*' : u < c.deleted + c.oddMark ? 'X' : ' ';
    records.push_back(test::record(kFields, v, mark));
  }
  Files files;
  files.table = test::dbfImage(kFields, records);
  for (int n = 0; n < c.locked; ++n) files.locked.push_back(1 + static_cast<int64_t>(rng() % records.size()));
  if (c.order == Order::Plain) return files;

  // The index: keys as File, Index makes them, entries in key order with
  // the records of one key in random order.
  const int pos = fieldPosition(test::fieldTable(kFields), c.keyField);
  const int len = kFields[static_cast<size_t>(c.keyField - 1)].length;
  std::vector<test::Entry> entries;
  for (size_t r = 0; r < records.size(); ++r) {
    std::string key = MAKEKEY(records[r], pos, len, c.keyKind == KeyKind::Soundex, c.keyKind == KeyKind::Alnum);
    entries.push_back({key, static_cast<int64_t>(r + 1)});
    if (unit(rng) < c.twice) entries.push_back({key, static_cast<int64_t>(r + 1)});
  }
  std::shuffle(entries.begin(), entries.end(), rng);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (c.outside) entries.insert(entries.begin() + static_cast<ptrdiff_t>(entries.size() * 3 / 4),
                                {entries[entries.size() * 3 / 4].first, c.records + 7});
  if (c.order == Order::Twi) {
    files.index = test::twiImage(len, entries);
    return files;
  }
  // FoxBase leaves of random fill, now and then an empty one, under a root
  // that leads to the first.
  const int capacity = (512 - 12) / (len + 4);
  std::vector<test::IdxNode> nodes;
  for (size_t at = 0; at < entries.size();) {
    size_t take = rng() % 9 == 0 ? 0 : 1 + rng() % static_cast<size_t>(capacity);
    test::IdxNode leaf;
    leaf.entries.assign(entries.begin() + static_cast<ptrdiff_t>(at),
                        entries.begin() + static_cast<ptrdiff_t>(std::min(entries.size(), at + take)));
    at += leaf.entries.size();
    nodes.push_back(leaf);
  }
  const int64_t count = static_cast<int64_t>(nodes.size());
  for (int64_t k = 0; k < count; ++k) {
    nodes[static_cast<size_t>(k)].left = k == 0 ? -1 : 512 * k;
    nodes[static_cast<size_t>(k)].right = k == count - 1 ? -1 : 512 * (k + 2);
  }
  if (c.brokenLink) nodes[static_cast<size_t>(count * 2 / 3)].right = count * 2 / 3 + 2;
  test::IdxNode root;
  root.attr = 1;
  root.entries.push_back({std::string(static_cast<size_t>(len), 'Z'), 512});
  nodes.push_back(root);
  files.index = test::idxImage(len, 512 * (count + 1), nodes);
  return files;
}

// What a pass leaves behind.
struct Outcome {
  std::string table, report, screen, state;
  std::string journal;  // the changes journaled: kind and record of each
};

// A program state on its own console, in a temporary directory, with the
// table, its index and the report open as the shape wants them.
class Session {
 public:
  Session(platform::Console& console, const Shape& c, const Files& files, bool report = true) : c_(c), t(console) {
    t.ui.dataDirs = {std::filesystem::path(TWINX_SOURCE_DIR) / "data"};
    CommandLine none;
    ScreenChoice choice = decideScreen(DETECTDISPLAY(25, true), none);
    setGeometry(t.ui, choice.lines, choice.colour);
    // The record counter as the pass's last message finds it.
    t.ui.messageShown = [this](Msg msg, const MsgArgs&) {
      shown_ = msg;
      counterAtMessage_ = t.ui.screen.text(1, 49, 10);
    };
    startScreenLayer(t);
    test::writeBytes("T.DBF", files.table);
    t.table.TableName = "T.DBF";
    OPENTABLE(t);
    ParamState& p = t.params;
    p.SortFieldNo = c.keyField;
    p.Params[SortParam] = kFields[static_cast<size_t>(c.keyField - 1)].name;
    p.Params[SearchTypeParam] = c.type;
    p.ExcludeFieldNo = c.exclude;
    t.table.CurRec = 1;
    if (report) {
      EXPECT_TRUE(p.ReportFile.open("R.DEL", platform::File::Mode::Append));
      p.Params[ReportParam] = "R.DEL";
    }
    IndexState& ix = t.index;
    if (c.order != Order::Plain) {
      const bool fox = c.order == Order::FoxBase;
      test::writeBytes(fox ? "T.IDX" : "T.TWI", files.index);
      EXPECT_TRUE(ix.IndexFile.open(fox ? "T.IDX" : "T.TWI", platform::File::Mode::Read));
      ix.IndexInUse = 1;
      if (fox) {
        ix.IndexKind = IndexKind::FoxBase;
        CURSORRESET(t.index);
      } else {
        ix.KeyLenField = twi::getInt16(reinterpret_cast<const uint8_t*>(files.index.data()) + 13);
        auto entries = test::twiEntries(files.index);
        ix.FirstKey = entries[0].first;
        ix.FirstRecNo = entries[0].second;
        ix.IndexKind = IndexKind::Twi;
        INDEXCURSOR(ix).init();
      }
    }
    EXPECT_TRUE(other_.open("T.DBF", platform::File::Mode::ReadWrite));
    for (int64_t n : files.locked) other_.lockRange(SEEKRECORD(t.table, n), kRecordLength);
    if (c.otherAt > 0) {
      t.table.BeforeLock = [this](int64_t n) {
        if (!locked_.insert(n).second || static_cast<int>(locked_.size()) != c_.otherAt) return;
        if (c_.otherDoes == 'R') {
          t.params.ReportFile.close();
          return;
        }
        if (c_.otherDoes == 'J') {  // the journal can no longer be written
          t.table.Journal.File.close();
          t.table.Journal.Name = "NO/SUCH/DIRECTORY/T.TWJ";
          return;
        }
        if (c_.otherDoes == 'T') {
          other_.truncate(other_.size() * 2 / 3);
          return;
        }
        const int64_t at = SEEKRECORD(t.table, n) - 1;
        if (c_.otherDoes == '*') {
          other_.writeAt(at, "*", 1);
          return;
        }
        char city[4];
        other_.readAt(at + 15, city, 4);
        other_.writeAt(at + 15, std::string(city, 4) == "ROME" ? "OSLO" : "ROME", 4);
      };
    }
  }

  // One pass, ended by the keys the console gives.
  void pass(bool reference) {
    try {
      if (c_.order == Order::Plain)
        reference ? referencePlainPass(t, c_.otherDoes == 'T') : PLAINSEARCH(t);
      else
        reference ? referenceIndexPass(t, c_.otherDoes == 'T') : INDEXSEARCH(t);
    } catch (const platform::ScriptExhausted&) {
    }
  }

  Outcome outcome() {
    other_.close();
    t.params.ReportFile.close();
    Outcome o;
    o.table = test::readBytes("T.DBF");
    if (std::filesystem::exists("R.DEL")) o.report = test::readBytes("R.DEL");
    TableState written;
    written.TableName = "T.DBF";
    if (OPENDBF(written) == TableOpened) {
      for (const JournalAction& a : readJournal(written).actions) {
        for (const JournalAction& full : readJournal(written, a.number).actions) {
          if (full.number != a.number) continue;
          for (const JournalChange& change : full.changes)
            o.journal += std::to_string(static_cast<int>(change.kind)) + ":" + std::to_string(change.record) + " ";
        }
      }
    }
    o.screen = t.ui.screen.dump();
    std::ostringstream state;
    const TableState& tb = t.table;
    const IndexState& ix = t.index;
    state << "CurRec " << tb.CurRec << " BottomRec " << tb.BottomRec << " deleted " << t.search.AutoDeleted
          << " message " << static_cast<int>(shown_) << " over counter [" << counterAtMessage_ << "] top [" << tb.RecordBuffer << "] bottom [" << tb.BottomBuffer
          << "]";
    if (c_.order == Order::Twi)
      state << " cursor " << ix.twi.current << "/" << ix.twi.bIndex << " " << ix.twi.recA << " ["
            << ix.twi.keyA << "]";
    if (c_.order == Order::FoxBase)
      state << " cursor " << ix.idx.a.page << ":" << ix.idx.i << " " << ix.idx.b.page << ":" << ix.idx.j
            << " " << ix.idx.bMirrorsA << " steps " << ix.idx.aSteps << "/" << ix.idx.bSteps;
    o.state = state.str();
    return o;
  }

 private:
  test::TempDir dir_;
  const Shape& c_;
  platform::File other_;
  std::set<int64_t> locked_;
  Msg shown_ = Msg::None;  // the message shown last
  std::string counterAtMessage_;

 public:
  Twinx t;
};

Outcome runPass(const Shape& c, const Files& files, bool reference, bool report = true) {
  platform::ScriptedConsole console("Enter Enter");
  Session session(console, c, files, report);
  session.pass(reference);
  return session.outcome();
}

// Runs of 10 000 equal keys make the reference test 50 million pairs;
// sanitizer builds test shorter ones.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLong = 2500;
#else
constexpr int kLong = 10000;
#endif

const Shape kShapes[] = {
    // name, order, records, keys, skewed, names, cities, notes, planted, near, deleted
    {"TwiShortRuns", Order::Twi, 3000, 1200, false, 14, 7, 8, 0.05, 0.03, 0.02},
    {"TwiSkewed", Order::Twi, 4000, 300, true, 4, 3, 4, 0.05, 0.05, 0.05},
    {"TwiFewKeys", Order::Twi, 3000, 5, false, 3, 3, 3, 0.02, 0.02, 0.1},
    {"TwiOneLongRun", Order::Twi, kLong, 1, false, 14, 7, 8, 0.1, 0.05, 0.03},
    {"TwiSoundex", Order::Twi, 3000, 50, false, 14, 2, 2, 0.05, 0.02, 0.02, KeyKind::Soundex, 2},
    {"TwiAlnum", Order::Twi, 3000, 40, true, 3, 3, 3, 0.03, 0.03, 0.02, KeyKind::Alnum},
    {"TwiExclude", Order::Twi, 3000, 60, true, 3, 3, 8, 0.05, 0.1, 0.02, KeyKind::Plain, 1, "Auto, Exclude...", 4},
    {"TwiExcludeTheKey", Order::Twi, 2000, 20, false, 3, 2, 2, 0.02, 0.05, 0.02, KeyKind::Plain, 1,
     "Auto, Exclude...", 1},
    {"TwiLocked", Order::Twi, 3000, 30, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0, 40},
    {"TwiTwoEntries", Order::Twi, 2000, 40, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0, 5,
     0.2},
    {"TwiOutside", Order::Twi, 2000, 30, false, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0, 0, 0,
     true},
    {"TwiOddMarks", Order::Twi, 2000, 20, false, 2, 2, 2, 0.05, 0.0, 0.05, KeyKind::Plain, 1, "Automatic", 0, 0, 0,
     false, 0.1},
    {"FoxShortRuns", Order::FoxBase, 3000, 1000, false, 14, 7, 8, 0.05, 0.03, 0.02},
    {"FoxSkewed", Order::FoxBase, 4000, 200, true, 3, 3, 3, 0.05, 0.05, 0.05},
    {"FoxLongRun", Order::FoxBase, kLong / 2, 2, false, 14, 7, 8, 0.1, 0.05, 0.03},
    {"FoxOneLongRun", Order::FoxBase, kLong, 1, false, 14, 7, 8, 0.1, 0.05, 0.03},
    {"FoxSoundexExclude", Order::FoxBase, 3000, 40, true, 14, 3, 8, 0.05, 0.1, 0.02, KeyKind::Soundex, 2,
     "Auto, Exclude...", 3},
    {"FoxLockedTwice", Order::FoxBase, 2000, 30, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0,
     20, 0.2},
    {"FoxBrokenLink", Order::FoxBase, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0,
     0, 0, false, 0, 0, 'C', true},
    {"FoxOutside", Order::FoxBase, 2000, 30, false, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0, 0,
     0, true},
    {"PlainShortRuns", Order::Plain, 3000, 1200, false, 14, 7, 8, 0.05, 0.03, 0.02},
    {"PlainSkewed", Order::Plain, 4000, 100, true, 3, 3, 4, 0.05, 0.05, 0.05},
    {"PlainOneLongRun", Order::Plain, kLong, 1, false, 14, 7, 8, 0.1, 0.05, 0.03},
    {"PlainExclude", Order::Plain, 3000, 60, true, 3, 3, 8, 0.05, 0.1, 0.02, KeyKind::Plain, 1, "Auto, Exclude...",
     4},
    {"PlainExcludeTheSortField", Order::Plain, 2000, 20, false, 3, 2, 2, 0.02, 0.05, 0.02, KeyKind::Plain, 1,
     "Auto, Exclude...", 1},
    {"TwiChangedByAnother", Order::Twi, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic",
     0, 0, 0, false, 0, 3, 'C'},
    {"TwiDeletedByAnother", Order::Twi, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic",
     0, 0, 0.1, false, 0, 5, '*'},
    {"TwiReportFails", Order::Twi, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0, 0,
     0, false, 0, 12, 'R'},
    {"FoxChangedByAnother", Order::FoxBase, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1,
     "Automatic", 0, 0, 0, false, 0, 4, 'C'},
    {"FoxReportFails", Order::FoxBase, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0,
     0, 0, false, 0, 9, 'R'},
    {"PlainChangedByAnother", Order::Plain, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1,
     "Automatic", 0, 0, 0, false, 0, 3, 'C'},
    {"PlainDeletedByAnother", Order::Plain, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1,
     "Automatic", 0, 0, 0, false, 0, 6, '*'},
    {"PlainReportFails", Order::Plain, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0,
     0, 0, false, 0, 7, 'R'},
    {"TwiTruncated", Order::Twi, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0, 0, 0,
     false, 0, 8, 'T'},
    {"FoxTruncated", Order::FoxBase, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0,
     0, 0, false, 0, 8, 'T'},
    {"TwiJournalFails", Order::Twi, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0, 0,
     0, false, 0, 10, 'J'},
    {"PlainJournalFails", Order::Plain, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0,
     0, 0, false, 0, 10, 'J'},
    {"PlainTruncated", Order::Plain, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic", 0,
     0, 0, false, 0, 30, 'T'},
    {"PlainLockedOddMarks", Order::Plain, 3000, 30, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic",
     0, 40, 0, false, 0.05},
};

void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }

class Differential : public ::testing::TestWithParam<Shape> {};

TEST_P(Differential, TheFastPassLeavesWhatThePairwiseWalkLeaves) {
  const Shape& c = GetParam();
  for (uint64_t seed : {1, 2}) {
    const Files files = makeFiles(c, seed);
    const Outcome want = runPass(c, files, true);
    const Outcome got = runPass(c, files, false);
    ASSERT_NE(want.report.find("Deleted Record"), std::string::npos) << "the case deletes nothing";
    if (c.brokenLink) EXPECT_NE(want.state.find("message 18"), std::string::npos) << want.state;
    EXPECT_EQ(got.state, want.state) << seed;
    EXPECT_TRUE(got.table == want.table) << "table bytes differ, seed " << seed;
    EXPECT_EQ(got.report, want.report) << seed;
    EXPECT_EQ(got.screen, want.screen) << seed;
    EXPECT_EQ(got.journal, want.journal) << seed;
  }
}

// Without a report the fast pass gathers its deletions and writes them a
// few dozen at a time: what it leaves is still what the pairwise walk
// leaves, its journal too.
TEST_P(Differential, GatheringItsDeletionsTheFastPassLeavesWhatThePairwiseWalkLeaves) {
  const Shape& c = GetParam();
  // A journal that fails while deletions wait gives them up (the faults
  // tests hold the table and the journal to that), which the pairwise walk
  // had written one by one.
  if (c.otherDoes == 'R' || c.otherDoes == 'J') GTEST_SKIP() << "the case is about the report or the journal";
  for (uint64_t seed : {1, 2}) {
    const Files files = makeFiles(c, seed);
    const Outcome want = runPass(c, files, true, false);
    const Outcome got = runPass(c, files, false, false);
    ASSERT_NE(want.journal.find("1:"), std::string::npos) << "the case deletes nothing";
    EXPECT_EQ(got.state, want.state) << seed;
    EXPECT_TRUE(got.table == want.table) << "table bytes differ, seed " << seed;
    EXPECT_EQ(got.screen, want.screen) << seed;
    EXPECT_EQ(got.journal, want.journal) << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, Differential, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

// A console on which Esc is waiting at its n-th look at the keyboard; it
// notes the record counter the screen shows at every look.
class EscAt : public platform::ScriptedConsole {
 public:
  EscAt(int n, const std::string& script) : platform::ScriptedConsole(script), n_(n) {}
  std::optional<platform::Key> poll() override {
    if (screen) counters.insert(screen->text(1, 49, 10));
    if (++polls_ == n_) return platform::parseKeyScript("Esc").front().first;
    return platform::ScriptedConsole::poll();
  }
  const platform::Display* screen = nullptr;
  std::set<std::string> counters;

 private:
  int n_;
  int polls_ = 0;
};

std::vector<std::string> deletionLines(const std::string& report) {
  std::vector<std::string> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("Record ")) lines.push_back(line);
  return lines;
}

// Esc at any moment ends the pass where the pairwise walk could have
// stood, so that the next search, going on from there, makes exactly the
// deletions that one uninterrupted pass makes, in the same order. Without
// a report the pass gathers its deletions: its journal then tells their
// order.
// The looks at the keyboard at which Esc comes; sanitizer builds try
// fewer of them.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEscLooks[] = {1, 3, 9, 300, 2000};
#else
constexpr int kEscLooks[] = {1, 2, 3, 5, 9, 40, 300, 2000, 5000};
#endif

void escAndGoOn(bool report) {
  const Shape shapes[] = {
      {"TwiLongRuns", Order::Twi, 12000, 2, true, 4, 3, 4, 0.1, 0.02, 0.02},
      {"FoxLongRuns", Order::FoxBase, 12000, 2, true, 4, 3, 4, 0.1, 0.02, 0.02},
      {"PlainLongRuns", Order::Plain, 12000, 2, true, 4, 3, 4, 0.1, 0.02, 0.02},
      // One run read on two threads.
      {"TwiOneLongRun", Order::Twi, 9000, 1, false, 4, 3, 4, 0.1, 0.02, 0.02},
      {"FoxOneLongRun", Order::FoxBase, 9000, 1, false, 4, 3, 4, 0.1, 0.02, 0.02},
      {"PlainOneLongRun", Order::Plain, 9000, 1, false, 4, 3, 4, 0.1, 0.02, 0.02},
      {"TwiShortRuns", Order::Twi, 12000, 5000, false, 14, 7, 8, 0.1, 0.02, 0.02},
      {"PlainShortRuns", Order::Plain, 12000, 5000, false, 14, 7, 8, 0.1, 0.02, 0.02},
      {"TwiTwoEntries", Order::Twi, 3000, 20, true, 3, 3, 3, 0.1, 0.02, 0.02, KeyKind::Plain, 1, "Automatic",
       0, 5, 0.2},
  };
  for (const Shape& c : shapes) {
    const Files files = makeFiles(c, 3);
    std::vector<std::string> all;
    std::string table, journal;
    {
      platform::ScriptedConsole console("Enter Enter");
      Session session(console, c, files, report);
      session.pass(true);
      Outcome o = session.outcome();
      all = deletionLines(o.report);
      table = o.table;
      journal = o.journal;
    }
    const int64_t made = static_cast<int64_t>(std::count(journal.begin(), journal.end(), ' '));
    bool stoppedEarly = false;
    for (int n : kEscLooks) {
      EscAt console(n, "Enter Enter Enter Enter");
      Session session(console, c, files, report);
      console.screen = &session.t.ui.screen;
      session.pass(false);
      const int first = session.t.search.AutoDeleted;
      if (first > 0 && first < made) stoppedEarly = true;
      if (n >= 300) EXPECT_GT(console.counters.size(), 2u) << c.name << " " << n << ": the counter stood still";
      session.pass(false);
      Outcome o = session.outcome();
      EXPECT_EQ(deletionLines(o.report), all) << c.name << " Esc at look " << n;
      EXPECT_EQ(o.journal, journal) << c.name << " Esc at look " << n << (report ? "" : ", gathered");
      EXPECT_TRUE(o.table == table) << c.name << " Esc at look " << n << (report ? "" : ", gathered");
    }
    EXPECT_TRUE(stoppedEarly) << c.name;
  }
}

TEST(DifferentialEsc, APassStoppedAndTakenUpAgainDeletesWhatOnePassDeletes) { escAndGoOn(true); }

TEST(DifferentialEsc, APassGatheringItsDeletionsStoppedAndTakenUpAgainDeletesWhatOnePassDeletes) {
  escAndGoOn(false);
}

// A walk that meets no pair still looks at the keyboard as it goes: Esc
// ends it far from the end, with the counter moved on from the start.
TEST(DifferentialEsc, EscEndsAWalkThatMeetsNoPair) {
  for (Order order : {Order::Twi, Order::FoxBase, Order::Plain}) {
    const Shape c{"NoPairs", order, 20000, 0, false, 14, 7, 8, 0, 0, 0.02};
    const Files files = makeFiles(c, 4);
    EscAt console(3, "Enter Enter");
    Session session(console, c, files);
    console.screen = &session.t.ui.screen;
    session.pass(false);
    const Twinx& t = session.t;
    const int64_t reached = order == Order::Twi     ? t.index.twi.current
                            : order == Order::FoxBase ? t.index.idx.a.page * 20
                                                      : t.table.CurRec;
    EXPECT_LT(reached, 5000) << static_cast<int>(order) << ": Esc was not seen for " << reached << " entries";
    EXPECT_GT(console.counters.size(), 1u) << static_cast<int>(order) << ": the counter stood still";
  }
}

}  // namespace
}  // namespace twinx
