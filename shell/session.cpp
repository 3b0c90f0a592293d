// The table of the session: File, Use and the opening and closing of a
// table.
#include "shell/session.hpp"

#include <vector>

#include "index/open.hpp"
#include "params/paramrules.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "tui/frame.hpp"
#include "table/codepage.hpp"
#include "table/dbf.hpp"
#include "table/journal.hpp"
#include "table/memo.hpp"
#include "table/screens/open.hpp"
#include "tui/dialog.hpp"
#include "tui/inputbox.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

// The last part of a name (after its directory) holds no extension.
}  // namespace

void RESETTABLE(Twinx& t) {
  TableState& tb = t.table;
  tb.CurRec = 1;
  tb.BottomRec = 0;
  tb.NoTableOpen = 0;
  t.search.FormatActive = 0;
  tb.FieldListShown = 1;
  t.params.ExcludeFieldNo = 0;
  t.params.Search1FieldNo = 0;
  t.params.Search2FieldNo = 0;
  t.search.PairAction = 0;
  tb.TableFile.close();
  if (t.index.foxBase()) {
    CURSORRESET(t.index);
    t.index.IndexKind = IndexKind::None;
  }
  t.index.IndexFile.close();
  t.index.IndexInUse = 0;
}

void USETABLE(Twinx& t) {
  Ui& ui = t.ui;
  TableState& tb = t.table;
  NOFILESCREEN(ui);
  RESETTABLE(t);
  InputResult in = INPUTBOX(ui, "GetFile", " Enter File Name: ", 38, tb.TableName.empty() ? "*.dbf" : tb.TableName);
  if (!in.cancelled) tb.TableName = in.text;
  if (in.cancelled) {
    tb.NoTableOpen = 1;
    return;
  }
  if (hasWildcard(tb.TableName)) {
    std::string mask = tb.TableName;
    const FilePickResult pick = PICKFILE(ui, mask);
    if (!pick.chosen()) {
      tb.NoTableOpen = 1;
      return;
    }
    tb.TableName = DIRPART(mask) + pick.name;
  }
  if (lacksExtension(tb.TableName)) tb.TableName += ".dbf";
  if (!EXIST(tb.TableName)) {
    tb.NoTableOpen = 1;
    SHOWMSG(ui, Msg::FileNotFound, {tb.TableName});
    return;
  }
  OPENTABLE(t);
}

void OPENTABLE(Twinx& t) {
  Ui& ui = t.ui;
  TableState& tb = t.table;
  tb.TopFields.assign(kMostFields + 1, std::string());
  tb.RecordBuffer.clear();
  tb.TableFile.close();
  int status = OPENDBF(tb);
  if (status != TableOpened) {
    tb.NoTableOpen = 1;
    if (status == CannotOpen)
      SHOWMSG(ui, Msg::CannotOpenReadWrite);
    else
      SHOWMSG(ui, Msg::FileNotATable, {tb.TableName});
    return;
  }
  tb.NoTableOpen = 0;
  tb.TableCodePage = tableCodePage(tb);
  t.params.Params[TableParam] = tb.TableName;
  setDefaultParams(t.params);
  t.index.IndexKind = IndexKind::None;
  t.index.IndexInUse = 0;
  tb.BottomShown = 0;
  FIRSTMEMOFIELD(tb);
  titleLine(ui, tb);
  setColour(ui, RecordWindowSlot);
  gotoRC(ui, ui.ScreenLines - 2, 1);
  tb.CurRec = 1;
  tb.BottomFields.assign(tb.FieldCount + 1, std::string());
  tb.BottomBuffer = tb.RecordBuffer;
  CLEARWINDOWS(ui);
}

namespace {

// The table, its memo file and its journal, by their names.
std::vector<std::string> tableFiles(const TableState& tb) {
  return {tb.TableName, memoFileName(tb.TableName, tb.TableVersion),
          tb.Journal.Name.empty() ? journalName(tb.TableName) : tb.Journal.Name};
}

// The table's files, the index in use (unless left out) and the dBASE
// index it was converted from, by their names. A new index may replace the
// one in use, never the user's dBASE index.
std::vector<std::string> sessionFiles(const Twinx& t, bool withIndex) {
  std::vector<std::string> files = tableFiles(t.table);
  if (withIndex) files.push_back(t.index.IndexName);
  files.push_back(t.index.ConvertedFrom);
  return files;
}

std::string fileOpenAs(const std::vector<std::string>& files, const platform::File& open) {
  for (const std::string& own : files)
    if (!own.empty() && open.isNamed(own)) return own;
  return {};
}

}  // namespace

std::string sessionFileNamed(const Twinx& t, const std::string& name, bool withIndex) {
  for (const std::string& own : sessionFiles(t, withIndex))
    if (!own.empty() && platform::sameFile(name, own)) return own;
  return {};
}

std::string sessionFileOpenAs(const Twinx& t, const platform::File& open) {
  return fileOpenAs(sessionFiles(t, true), open);
}

std::string tableFileOpenAs(const TableState& tb, const platform::File& open) {
  return fileOpenAs(tableFiles(tb), open);
}

bool reportOnSessionFile(Twinx& t) {
  // The open destination counts, whatever Print Report says: File, Use
  // sets it to None but leaves the file open for the next search's header.
  const ParamState& p = t.params;
  if (t.table.NoTableOpen || !p.ReportFile.isOpen()) return false;
  for (const std::string& own : sessionFiles(t, true)) {
    if (own.empty() || !p.ReportFile.isNamed(own)) continue;
    showLines(t.ui, {"The report file is " + own + ", a file of the search itself.",
                     "Choose another Print Report destination in File, Params."},
              {"OK"});
    return true;
  }
  return false;
}

}  // namespace twinx
