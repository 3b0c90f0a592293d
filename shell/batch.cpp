#include "shell/batch.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "shell/indexbuild.hpp"
#include "shell/indexopen.hpp"
#include "shell/params.hpp"
#include "params/paramfile.hpp"
#include "params/paramrules.hpp"
#include "platform/codepage.hpp"
#include "platform/text.hpp"
#include "params/report.hpp"
#include "platform/terminal.hpp"
#include "index/screens/counter.hpp"
#include "search/screens/passview.hpp"
#include "shell/searches.hpp"
#include "shell/session.hpp"
#include "shell/startup.hpp"
#include "shell/twinx.hpp"
#include "table/dbf.hpp"
#include "platform/files.hpp"
#include "table/journal.hpp"
#include "table/memo.hpp"
#include "tui/dialog.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

// A batch run stops with this: the exit status and what to say.
struct BatchStop {
  int status = BatchFailed;
  std::string text;
};

// A dialog waited for an answer: nobody is there to give one. Its text
// (kept as the box opened) says what the screen would have asked or reported.
struct NobodyToAnswer {};

// The keyboard of a batch run: no key is ever typed, except that an end
// signal reads as Esc at every poll, so every loop that Esc ends stops in
// its orderly way; a wait for a key means a question nobody can answer.
class BatchConsole final : public platform::Console {
 public:
  std::optional<Key> poll() override {
    if (platform::pendingEndSignal()) return Key(1, '\x1b');
    return std::nullopt;
  }
  Key wait() override { throw NobodyToAnswer{}; }
  void discardWaiting() override {}
  void bell() override {}
  void present() override {}
  void releaseForChild() override {}
  void reclaimAfterChild() override {}
};

bool endsWithCaseBlind(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<ptrdiff_t>(tail.size()),
                    [](char t, char x) { return t == std::tolower(static_cast<unsigned char>(x)); });
}

bool automaticType(const ParamState& p) { return isAutomatic(searchType(p)); }

std::string systemError(int error) { return platform::errorText(error); }

// The field named on the command line: its name as the table holds it,
// else the same in any letter case (tables of other tools often hold
// lower-case names). Either is matched in the table's bytes or in the
// letters the screen shows for them in the table's code page, so that a
// name typed in UTF-8 finds a field of code-page letters. Memo fields hold
// no keys.
int namedField(Twinx& t, const std::string& option, const std::string& name) {
  const TableState& tb = t.table;
  int f = 0;
  for (const bool anyCase : {false, true}) {
    const std::string typed = anyCase ? upperAscii(name) : name;
    for (int k = 1; k <= tb.FieldCount && f == 0; ++k) {
      const std::string full = tb.FieldTable[k].name();
      const std::string stored = full.substr(0, full.find('\0'));
      const std::string shown = platform::glyphsToUtf8(platform::decodeGlyphs(stored, tb.TableCodePage));
      for (const std::string& spelling : {stored, shown})
        if ((anyCase ? upperAscii(spelling) : spelling) == typed) f = k;
    }
    if (f != 0) break;
  }
  if (f == 0)
    throw BatchStop{BatchFailed, "table " + tb.TableName + ": no field is named " + name + " (" + option + ")"};
  if (tb.FieldTable[f].type() == 'M')
    throw BatchStop{BatchFailed, "table " + tb.TableName + ": " + name + " is a memo field (" + option + ")"};
  return f;
}

void setField(Twinx& t, int param, int f) {
  t.params.Params[param] = t.table.FieldTable[f].name();
  if (param == SortParam) t.params.SortFieldNo = f;
  if (param == ExcludeParam) t.params.ExcludeFieldNo = f;
}

// Opens TableName as File, Use does, without the questions.
void openTable(Twinx& t) {
  if (lacksExtension(t.table.TableName)) t.table.TableName += ".dbf";
  if (!platform::fileExists(t.table.TableName)) {
    throw BatchStop{BatchFailed, "table " + t.table.TableName + ": " + messageText(t.ui, Msg::FileNotFound, {t.table.TableName})};
  }
  OPENTABLE(t);
}

// The parameter file as File, Load reads it, without the screen and the
// Params dialog: its table, its nine values, the field numbers, its index.
void loadParamFile(Twinx& t, const std::string& path) {
  const std::string stage = "parameter file " + path + ": ";
  platform::File file;
  if (!platform::fileExists(path)) {
    throw BatchStop{BatchFailed, stage + messageText(t.ui, Msg::FileNotFound, {path})};
  }
  if (!file.open(path, platform::File::Mode::Read))
    throw BatchStop{BatchFailed, stage + systemError(file.lastError())};
  constexpr int64_t kMostBytes = 1 << 20;  // ten short lines
  std::string image(static_cast<size_t>(std::clamp<int64_t>(file.size(), 0, kMostBytes)), '\0');
  const int64_t got = file.readAt(0, image.data(), static_cast<int64_t>(image.size()));
  image.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  const std::vector<std::string> lines = textLines(beforeEofMark(image));
  if (lines.size() < ParamFileLines) throw BatchStop{BatchFailed, stage + messageText(t.ui, Msg::ParamFileShort)};

  t.table.TableName = lines[0];
  if (!platform::fileExists(t.table.TableName)) {
    throw BatchStop{BatchFailed, stage + messageText(t.ui, Msg::FileNotFound, {t.table.TableName})};
  }
  OPENTABLE(t);
  ParamState& p = t.params;
  std::copy(lines.begin() + 1, lines.begin() + ParamFileLines, p.Params.begin() + 1);
  for (int k : {Search1Param, Search2Param, SortParam, ExcludeParam}) p.Params[k] = paddedFieldName(p.Params[k]);
  p.Search1FieldNo = fieldNumberOfName(t.table, p.Params[Search1Param]);
  p.Search2FieldNo = fieldNumberOfName(t.table, p.Params[Search2Param]);
  p.SortFieldNo = fieldNumberOfName(t.table, p.Params[SortParam]);
  p.ExcludeFieldNo = fieldNumberOfName(t.table, p.Params[ExcludeParam]);
}

// A field of the parameter file that the table no longer has would drop
// out of the search unseen (an exclude field, say): the run stops with the
// screen's message. Only the fields the search uses count, once the
// options beside the file have replaced theirs; the Sort Field names the
// index key when there is an index.
void requireNamedFields(Twinx& t, const std::string& file) {
  const ParamState& p = t.params;
  const bool interactive = !automaticType(p);
  const bool excluding = searchType(p) == SearchType::AutoExclude;
  for (const auto& [k, number, used] :
       {std::tuple{Search1Param, p.Search1FieldNo, interactive}, std::tuple{Search2Param, p.Search2FieldNo, interactive},
        std::tuple{SortParam, p.SortFieldNo, !t.index.IndexInUse}, std::tuple{ExcludeParam, p.ExcludeFieldNo, excluding}}) {
    std::string shown = p.Params[k];
    shown.erase(shown.find_last_not_of(std::string(" \0", 2)) + 1);
    if (!used || number != 0 || shown.empty() || shown == NotDefined) continue;
    throw BatchStop{BatchFailed, "parameter file " + file + ": " +
                                     messageText(t.ui, Msg::FieldNotInTable, {shown, paramLabel(k)})};
  }
}

// Standard output that the shell sent onto a file of the session (the
// table, its memo file, its index or its journal) would take the run's
// lines into it: the run stops before it writes anything. `next` names the
// index file the next step writes, if any.
void refuseOutputOnSessionFile(const Twinx& t, const platform::File& out, const std::string& next = {}) {
  std::string own = sessionFileOpenAs(t, out);
  if (own.empty() && !next.empty() && out.isNamed(next)) own = next;
  if (!own.empty()) throw BatchStop{BatchFailed, "standard output: that is " + own + ", a file of the search itself"};
}

void openIndexFile(Twinx& t, const std::string& name, const platform::File& out) {
  if (!platform::fileExists(name)) {
    throw BatchStop{BatchFailed, "index " + name + ": " + messageText(t.ui, Msg::FileNotFound, {name})};
  }
  t.index.IndexName = name;
  CURSORRESET(t.index);
  // A dBASE index is used as the TWI file it is converted into, which
  // takes the place of the file of that name: output sent there is lost.
  const IndexKind kind = INDEXTYPE(t.index, name).kind;
  const bool converted = kind == IndexKind::DBase3 || kind == IndexKind::DBase4;
  const std::string& into = t.index.ConvertInto;
  refuseOutputOnSessionFile(t, out, !converted ? "" : into.empty() ? twiNameFor(name) : into);
  openIndexUnasked(t);  // a message on failure ends the run
}

// --index-on: File, Index with its answers given.
void buildIndex(Twinx& t, const BatchOptions& o, const platform::File& out) {
  IndexBuild b;
  b.field = namedField(t, "--index-on", *o.indexOn);
  b.name = twiFileName(o.indexFile ? *o.indexFile : t.table.TableName);
  refuseOutputOnSessionFile(t, out, b.name);
  b.soundex = o.soundex;
  b.alnum = o.alnum;
  b.unattended = true;
  t.index.IndexFile.close();
  t.index.IndexInUse = 0;
  if (!buildIndexFile(t, b)) {
    if (platform::pendingEndSignal()) throw BatchStop{BatchInterrupted, "interrupted while building the index " + b.name};
    throw BatchStop{BatchFailed, "index " + b.name + ": the index was not built"};
  }
}

// The table, the order and the search type, from the parameter file and
// the options beside it; standard output is where the run writes.
void prepareSearch(Twinx& t, const BatchOptions& o, const platform::File& out) {
  const bool fromFile = endsWithCaseBlind(o.target, ".spt");
  if (fromFile) {
    loadParamFile(t, o.target);
  } else {
    t.table.TableName = o.target;
    openTable(t);
    t.params.Params[SearchTypeParam] = "Automatic";
  }
  refuseOutputOnSessionFile(t, out);
  ParamState& p = t.params;
  if (o.soundex) p.Params[SoundexParam] = "YES";
  if (o.alnum) p.Params[AlnumParam] = "YES";
  if (o.exclude) {
    // Without a field left to compare, every record would equal every other.
    if (t.table.FieldCount <= 1)
      throw BatchStop{BatchFailed, "--exclude: an exclude field needs a table with more than one field"};
    p.Params[SearchTypeParam] = "Auto, Exclude...";
    setField(t, ExcludeParam, namedField(t, "--exclude", *o.exclude));
  }
  if (!o.dryRun && !automaticType(p))
    throw BatchStop{BatchFailed, "parameter file " + o.target + ": the search type is " +
                                     p.Params[SearchTypeParam] +
                                     ": it needs a person at the screen (--dry-run lists the pairs it would show)"};
  if (o.sort) {
    setField(t, SortParam, namedField(t, "--sort", *o.sort));
  } else if (o.index) {
    openIndexFile(t, *o.index, out);
  } else if (o.indexOn) {
    buildIndex(t, o, out);
  } else if (fromFile && p.Params[IndexParam] != NotDefined) {
    openIndexFile(t, p.Params[IndexParam], out);
  }
  if (fromFile) requireNamedFields(t, o.target);
  if (!t.index.IndexInUse && p.SortFieldNo == 0)
    throw BatchStop{BatchFailed, "table " + t.table.TableName + ": " + messageText(t.ui, Msg::SortFieldUndefined)};
}

std::string jsonPair(int64_t top, int64_t bottom, const std::string& rest) {
  return "{\"top\":" + std::to_string(top) + ",\"bottom\":" + std::to_string(bottom) + "," + rest + "}";
}

using Clock = std::chrono::steady_clock;

std::string clockText(double seconds) {
  const long long s = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

// The pass as batch mode sees it: one line per pair acted on, a progress
// line on a terminal, a stop at a signal or a failed report line.
class BatchView final : public PassView {
 public:
  BatchView(Twinx& t, const BatchOptions& o, platform::File& out, bool showProgress)
      : t_(t), counter_(t.ui, t.table), o_(o), out_(out), showProgress_(showProgress) {}

  int acted = 0;  // pairs listed: deleted, or to be deleted or shown by a preview
  bool beyond = false;
  bool outFailed = false;
  std::string journalFailure;  // why the journal took no more changes

  void begin(bool) override {
    started_ = Clock::now();
    // A FoxBase index is walked by its pages.
    unit_ = !t_.index.IndexInUse ? "records" : t_.index.foxBase() ? "index pages" : "entries";
  }
  void progress(int64_t done, int64_t total) override {
    // By the clock alone: an automatic pass in index order reports once a
    // run of equal keys, which may be a few dozen calls in all.
    if (!showProgress_) return;
    const auto now = Clock::now();
    if (now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const int percent = total > 0 ? static_cast<int>(100 * done / total) : 0;
    std::string left = rate > 0 && total >= done ? clockText(static_cast<double>(total - done) / rate) : "?";
    std::fprintf(stderr, "\r%3d%%  %lld of %lld %s, %.0f/s, %s left\x1b[K", percent,
                 static_cast<long long>(done), static_cast<long long>(total), unit_, rate,
                 left.c_str());
    std::fflush(stderr);
    drawn_ = true;
  }
  bool stopRequested() override {
    return platform::pendingEndSignal() != 0 || t_.params.ReportError != 0 || outFailed;
  }
  // The cursor's own look for a stop reads the batch console, which gives
  // Esc on an end signal; its counter goes to a screen nobody sees.
  Progress& counter() override { return counter_; }
  PairAnswer review() override {
    // Only a preview gets here: the pairs the screen would show.
    ++acted;
    const int64_t top = t_.table.CurRec, bottom = t_.table.BottomRec;
    write(o_.json ? jsonPair(top, bottom, "\"deleted\":false,\"review\":true")
                  : "Record " + numText(top) + " ~ Record " + numText(bottom) + ". Shown for review");
    return {pair_action::Continue, false};
  }
  bool showsEachDeletion() const override { return o_.dryRun || o_.json; }
  void deleted(int) override {
    ++acted;
    const int64_t top = t_.table.CurRec, bottom = t_.table.BottomRec;
    if (o_.dryRun)
      write(o_.json ? jsonPair(top, bottom, "\"deleted\":false,\"would_delete\":" + std::to_string(bottom))
                    : "Record " + numText(top) + " = Record " + numText(bottom) + ". Would delete Record " +
                          numText(bottom));
    else if (o_.json)
      write(jsonPair(top, bottom, "\"deleted\":true"));
    // Otherwise the report line is the output, written under the lock.
  }
  // The dialog waits for an answer that nobody gives: the run ends with
  // its words.
  // The pass stops; its closing lines are written and the run then ends
  // with the journal's failure and the count of what was deleted before.
  void journalRefused(const std::string& failure, int64_t) override { journalFailure = failure; }
  void reportFailed(int) override {}  // said once the pass has ended
  void plainEnd(bool, bool, int) override {}
  void indexStopped(bool) override {}
  void automaticEnd() override {}
  void indexEnd() override {}
  void beyondTable() override { beyond = true; }

  void clearProgress() {
    if (drawn_) std::fputs("\r\x1b[K", stderr);
    drawn_ = false;
  }
  void write(const std::string& line) {
    const std::string bytes = line + "\n";
    if (!out_.append(bytes.data(), static_cast<int64_t>(bytes.size()))) outFailed = true;
  }

 private:
  Twinx& t_;
  RecordCounter counter_;
  const BatchOptions& o_;
  platform::File& out_;
  bool showProgress_;
  Clock::time_point started_{}, shown_{};
  const char* unit_ = "records";
  bool drawn_ = false;
};

std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int searchAndReport(Twinx& t, const BatchOptions& o) {
  std::string stage = "table " + o.target + ": ";
  platform::File out;
  if (!out.openDescriptor(STDOUT_FILENO)) throw BatchStop{BatchFailed, "standard output: " + systemError(out.lastError())};
  prepareSearch(t, o, out);
  TableState& tb = t.table;
  ParamState& p = t.params;

  // The report: the program's .DEL lines, to standard output or appended to
  // --report; a preview writes none.
  p.ReportFile.close();
  p.Params[ReportParam] = "None";
  p.ReportError = 0;
  bool linesOnStdout = o.json || o.dryRun;
  if (!o.dryRun && (o.report || !o.json)) {
    if (o.report) {
      // Report lines appended to the table, its memo file, its index or its
      // journal would damage them.
      const std::string own = sessionFileNamed(t, *o.report);
      if (!own.empty())
        throw BatchStop{BatchFailed, "report " + *o.report + ": that is " + own + ", a file of the search itself"};
      if (!p.ReportFile.open(*o.report, platform::File::Mode::Append))
        throw BatchStop{BatchFailed, "report " + *o.report + ": " + systemError(p.ReportFile.lastError())};
      p.Params[ReportParam] = *o.report;
    } else {
      if (!p.ReportFile.openDescriptor(STDOUT_FILENO))
        throw BatchStop{BatchFailed, "standard output: " + systemError(p.ReportFile.lastError())};
      p.Params[ReportParam] = "-";
      linesOnStdout = true;
    }
  }
  // The closing JSON object: the pairs listed and the records deleted.
  auto closingJson = [&](int pairs, int deleted) {
    std::string closing = "{\"pairs\":" + std::to_string(pairs) + ",\"deleted\":" + std::to_string(deleted);
    if (o.dryRun) closing += std::string(automaticType(p) ? ",\"would_delete\":" : ",\"review\":") + std::to_string(pairs);
    if (platform::pendingEndSignal()) closing += ",\"interrupted\":true";
    return closing + "}";
  };
  // No pass runs on an empty table, but the report has been checked as for
  // any other and the JSON lines still close with their count.
  if (tb.RecCount < 1) {
    if (o.json) {
      const std::string bytes = closingJson(0, 0) + "\n";
      if (!out.append(bytes.data(), static_cast<int64_t>(bytes.size())))
        throw BatchStop{BatchFailed, "standard output: cannot be written: " + systemError(out.lastError())};
    }
    std::fprintf(stderr, "twinx: %s: %s\n", tb.TableName.c_str(), messageText(t.ui, Msg::TableEmpty).c_str());
    return BatchDone;
  }
  const bool progress = isatty(STDERR_FILENO) && !(linesOnStdout && isatty(STDOUT_FILENO));
  BatchView view(t, o, out, progress);
  tb.CurRec = 1;
  tb.FieldListShown = 0;
  // A table write that fails ends the pass there: what it deleted before
  // stays, and the report and the JSON lines still close with its count.
  std::string writeFailure;
  try {
    if (t.index.IndexInUse) {
      if (INDEXSEARCH(searchContext(t), view)) dropDamagedIndex(t);
    } else {
      PLAINSEARCH(searchContext(t), view);
    }
  } catch (const platform::IoFailure& e) {
    writeFailure = tb.TableName + ": " + e.what() + ": " + systemError(e.code);
    if (p.ReportFile.isOpen()) {
      REPORTLINE(p, " ");
      REPORTLINE(p, deletedCountLine(t.search.AutoDeleted));
    }
  }
  view.clearProgress();

  const int deleted = o.dryRun ? 0 : t.search.AutoDeleted;
  if (o.json) view.write(closingJson(view.acted, deleted));
  if (!writeFailure.empty())
    throw BatchStop{BatchFailed, writeFailure + " (" + plural(deleted, "record", "records") + " deleted before it)"};
  if (view.beyond) throw BatchStop{BatchFailed, stage + messageText(t.ui, Msg::BeyondLastRecord)};
  if (t.search.ReportFailed || p.ReportError != 0) {
    throw BatchStop{BatchFailed, "report " + p.Params[ReportParam] + ": " +
                                     messageText(t.ui, Msg::ReportNotWritten, {.line2 = numText(deleted)}) + " (" +
                                     systemError(p.ReportFile.lastError()) + ")"};
  }
  if (!view.journalFailure.empty()) {
    std::string why = view.journalFailure;
    if (why.back() != '.') why += '.';
    throw BatchStop{BatchFailed, tb.TableName + ": " + why + " The search stopped there, after " +
                                     plural(deleted, "record", "records") + " deleted, each in the journal."};
  }
  if (view.outFailed) {
    // The lines of the last deletions may be missing: the count says how
    // many the table holds (File, Recall and --undo find them all).
    std::string made = o.dryRun ? "" : "; " + plural(deleted, "record", "records") + " deleted, not each listed";
    throw BatchStop{BatchFailed, "standard output: cannot be written: " + systemError(out.lastError()) + made};
  }

  std::string summary = tb.TableName + ": ";
  if (!o.dryRun)
    summary += plural(deleted, "record", "records") + " deleted";
  else if (automaticType(p))
    summary += plural(view.acted, "record", "records") + " would be deleted (nothing was marked)";
  else
    summary += plural(view.acted, "pair", "pairs") + " would be shown for review (nothing was marked)";
  if (platform::pendingEndSignal()) {
    std::fprintf(stderr, "twinx: interrupted: %s\n", summary.c_str());
    return BatchInterrupted;
  }
  std::fprintf(stderr, "twinx: %s\n", summary.c_str());
  return BatchDone;
}

}  // namespace

bool isBatchCommand(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--run" || a.starts_with("--run="); });
}

std::string parseBatchOptions(const std::vector<std::string>& args, BatchOptions& o) {
  struct Valued {
    const char* name;
    std::optional<std::string>* value;
  };
  std::optional<std::string> target;
  const Valued valued[] = {{"--run", &target},        {"--sort", &o.sort},
                           {"--index", &o.index},     {"--index-on", &o.indexOn},
                           {"--index-file", &o.indexFile}, {"--exclude", &o.exclude},
                           {"--report", &o.report}};
  const std::pair<const char*, bool*> flags[] = {
      {"--dry-run", &o.dryRun},   {"--json", &o.json},          {"--soundex", &o.soundex},
      {"--alnum", &o.alnum},     {"--no-journal", &o.noJournal}};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool known = false;
    for (const auto& [name, flag] : flags) {
      if (arg == name) {
        *flag = true;
        known = true;
      }
    }
    for (const Valued& v : valued) {
      const std::string name = v.name;
      std::optional<std::string> value;
      if (arg == name) {
        if (i + 1 >= args.size()) return name + " needs a value";
        value = args[++i];
      } else if (arg.starts_with(name + "=")) {
        value = arg.substr(name.size() + 1);
      } else {
        continue;
      }
      if (value->empty()) return name + " needs a value";
      if (v.value->has_value()) return name + " is given twice";
      *v.value = value;
      known = true;
      break;
    }
    if (!known) return "unknown option " + arg;
  }
  if (!target) return "--run needs a parameter file or a table";
  o.target = *target;
  const int orders = (o.sort ? 1 : 0) + (o.index ? 1 : 0) + (o.indexOn ? 1 : 0);
  if (orders > 1) return "--sort, --index and --index-on name the order: give one of them";
  if (orders == 0 && !endsWithCaseBlind(o.target, ".spt"))
    return "a table needs --sort FIELD, --index FILE or --index-on FIELD";
  if (o.soundex && o.alnum) return "--soundex and --alnum cannot be combined";
  if (o.indexFile && !o.indexOn) return "--index-file goes with --index-on";
  return {};
}

const char* batchUsage() {
  return "Batch mode (no terminal needed):\n"
         "  twinx --run PARAMS.spt [options]   the automatic search a parameter file describes\n"
         "  twinx --run TABLE.dbf (--sort FIELD | --index FILE |\n"
         "        --index-on FIELD [--soundex | --alnum] [--index-file NAME.TWI]) [options]\n"
         "  --exclude FIELD     compare the records without this field (\"Auto, Exclude...\")\n"
         "  --dry-run           mark nothing: list the pairs and the records it would delete\n"
         "  --report FILE       append the report to FILE instead of standard output\n"
         "  --json              one JSON object per pair and a closing count, on standard output\n"
         "Options beside a parameter file override its values. Exit status: 0 done,\n"
         "1 a file could not be used, 2 usage error, 130 interrupted.\n";
}

int runBatch(const BatchOptions& options, const std::vector<std::filesystem::path>& dataDirs) {
  BatchConsole console;
  Twinx t(console);
  t.ui.dataDirs = dataDirs;
  t.table.ReadOnly = options.dryRun;
  t.table.Journal.Enabled = !options.noJournal;
  std::string failure;
  // The words of the box left waiting for an answer, if any.
  std::string waitingBox;
  t.ui.dialogWaiting = [&waitingBox](const DialogSpec* box) { waitingBox = box ? dialogText(*box) : ""; };
  int status = BatchFailed;
  // A preview changes no file: the index it builds, unless named, is one of
  // its own, removed when it ends.
  BatchOptions run = options;
  std::string previewIndex;
  if (run.dryRun && !run.indexFile) {
    previewIndex = twiFileName(withoutExtension(run.target) + "-preview-" + std::to_string(::getpid()));
    // The index built, or the TWI file a dBASE index is converted to.
    if (run.indexOn) run.indexFile = previewIndex;
    t.index.ConvertInto = previewIndex;
  }
  try {
    setGeometry(t.ui, 25, 0);
    loadStartupFiles(t.ui);
    status = searchAndReport(t, run);
  } catch (const BatchStop& stop) {
    status = stop.status;
    failure = stop.text;
  } catch (const NobodyToAnswer&) {
    // A message box of the program: the run ends with its words; the box
    // that a signal brought up (Esc's question) is no question here.
    status = platform::pendingEndSignal() ? BatchInterrupted : BatchFailed;
    failure = status == BatchInterrupted ? "interrupted" : waitingBox;
    if (!t.table.TableName.empty()) failure = t.table.TableName + ": " + failure;
  } catch (const platform::IoFailure& e) {
    failure = t.table.TableName + ": " + e.what() + ": " + systemError(e.code);
    // What a search had done before the failure stays, and is said.
    if (!run.dryRun && t.search.AutoDeleted > 0)
      failure += " (" + plural(t.search.AutoDeleted, "record", "records") + " deleted before it)";
  } catch (const platform::ProgramEnd& end) {
    status = end.status ? end.status : BatchFailed;
    failure = end.message;
  }
  if (!previewIndex.empty()) {
    t.index.IndexFile.close();
    platform::removeFile(previewIndex);
  }
  if (!failure.empty()) std::fprintf(stderr, "twinx: %s\n", failure.c_str());
  return status;
}

}  // namespace twinx
