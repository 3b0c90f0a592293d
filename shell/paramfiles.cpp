// Saving and loading the search parameters (.SPT files).
#include <algorithm>

#include "shell/indexopen.hpp"
#include "shell/session.hpp"
#include "tui/inputbox.hpp"
#include "params/screens/layouts.hpp"
#include "params/paramfile.hpp"
#include "params/paramrules.hpp"
#include "shell/params.hpp"
#include "params/validname.hpp"
#include "platform/console.hpp"
#include "platform/text.hpp"
#include "platform/wholefile.hpp"
#include "search/screens/layout.hpp"
#include "tui/frame.hpp"
#include "table/dbf.hpp"
#include "table/memo.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "tui/dialog.hpp"
#include "tui/menu.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

// A parameter file is ten short lines; anything past this is not read.
constexpr int64_t MaxParamFileBytes = 1 << 20;

std::string paramFilePath(const ParamState& p) { return p.ParamFileName + ".spt"; }

// A name a parameter file holds is the name of one file: a "*" or "?" in it
// is no mask (that would find other files, none of which can be opened by
// this name).
bool namedFileExists(const std::string& name) { return !hasWildcard(name) && EXIST(name); }

// Everything of the previous table is given up before a load: the table,
// the index, the report destination and the memo file.
void closeEverything(Twinx& t) {
  t.search.FormatActive = 0;
  t.table.CurRec = 1;
  NOFILESCREEN(t.ui);
  t.params.ReportFile.close();
  forgetMemoFile(t.table);
  RESETTABLE(t);
  t.table.NoTableOpen = 1;
}

// A load that stops leaves no table open and the parameters at their
// defaults, so nothing of the previous table is taken for the next one.
void stopLoad(Twinx& t, Msg msg, const std::string& arg = "") {
  setDefaultParams(t.params);
  t.table.NoTableOpen = 1;
  if (msg != Msg::None) SHOWMSG(t.ui, msg, {arg});
}

bool readParamFile(const std::string& name, std::string& image) {
  platform::File file;
  if (!file.open(name, platform::File::Mode::Read)) return false;
  const int64_t size = std::min(file.size(), MaxParamFileBytes);
  image.assign(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  const int64_t got = file.readAt(0, image.data(), static_cast<int64_t>(image.size()));
  if (got < 0) return false;
  image.resize(static_cast<size_t>(got));
  return true;
}

// The records of the freshly opened table in the layout the parameters
// name. A format file that cannot be analysed is reported and dropped, so
// the records are never laid out by a table that does not exist.
void showLoadedRecords(Twinx& t) {
  Ui& ui = t.ui;
  TOPNAMES(t.ui, t.table);
  FIELDLIST(t.ui, t.table);
  t.table.CurRec = 1;
  readTop(t.table);
  if (t.search.FormatActive) {
    std::string& format = t.params.Params[FormatParam];
    t.params.FmtName = format;
    if (!namedFileExists(format)) {
      SHOWMSG(ui, Msg::FileNotFound, {format});
      t.params.FmtName.clear();
    } else {
      ANALYZEFORMAT(t.ui, t.table, t.search, t.params.FmtName);
      if (t.params.FmtName.empty()) SHOWMSG(ui, t.search.FormatStatus == 1 ? Msg::CannotOpenReadWrite : Msg::FormatUnusable);
    }
    if (t.params.FmtName.empty()) {
      format = NotDefined;
      t.search.FormatActive = 0;
    }
  }
  if (t.search.FormatActive) {
    redrawFormatLayout(t.ui, t.table, t.search);
  } else {
    SHOWTOP(t.ui, t.table);
  }
}

void applyLoadedIndex(Twinx& t) {
  auto& params = t.params.Params;
  if (params[IndexParam] == NotDefined) return;
  if (namedFileExists(params[IndexParam])) {
    t.index.IndexName = params[IndexParam];
    SAVESCREEN(t.ui, 1);
    CURSORRESET(t.index);
    OPENINDEX(t);
  } else {
    SHOWMSG(t.ui, Msg::FileNotFound, {params[IndexParam]});
    params[IndexParam] = NotDefined;
    params[SortParam] = NotDefined;
  }
}

// The field numbers of the four field parameters. A field the table does
// not have is named in a message and its parameter becomes "Not defined",
// so that no search runs on a field number that means nothing. While an
// index is in use the Sort Field names the index key, not a field.
void restoreFieldNumbers(Twinx& t) {
  ParamState& p = t.params;
  for (int k : {Search1Param, Search2Param, SortParam, ExcludeParam}) {
    std::string& value = p.Params[k];
    int& number = k == Search1Param   ? p.Search1FieldNo
                  : k == Search2Param ? p.Search2FieldNo
                  : k == SortParam    ? p.SortFieldNo
                                      : p.ExcludeFieldNo;
    number = 0;
    if (value == NotDefined || (k == SortParam && t.index.IndexInUse)) continue;
    value = paddedFieldName(value);
    number = fieldNumberOfName(t.table, value);
    if (number != 0) continue;
    std::string shown = value;
    shown.erase(shown.find_last_not_of(std::string(" \0", 2)) + 1);
    SHOWMSG(t.ui, Msg::FieldNotInTable, {shown, paramLabel(k)});
    value = NotDefined;
  }
}

}  // namespace

std::string paramLabel(int k) {
  std::string label = menus::ParamList.items[static_cast<size_t>(k - 1)];
  label.erase(label.find_last_not_of(" :") + 1);
  return label;
}

int SAVEPARAMS(Twinx& t) {
  if (!VALIDNAME(t.params.ParamFileName)) {
    SHOWMSG(t.ui, Msg::InvalidFileName);
    return -1;
  }
  // The old file stays whole until the new one is complete.
  const int error = platform::writeWholeFile(paramFilePath(t.params), paramFileImage(t.params.Params));
  if (error) SHOWMSG(t.ui, Msg::CannotWriteFile, {paramFilePath(t.params)});
  return error;
}

void LOADPARAMS(Twinx& t, const std::string& file) {
  const std::string path = file.empty() ? paramFilePath(t.params) : file;
  closeEverything(t);
  auto& params = t.params.Params;
  std::string image;
  if (!EXIST(path)) return stopLoad(t, Msg::FileNotFound, path);
  if (!readParamFile(path, image)) return stopLoad(t, Msg::CannotOpenReadWrite);
  // A file from DOS may end in its end-of-file byte.
  const std::vector<std::string> lines = textLines(beforeEofMark(image));
  if (lines.empty()) return stopLoad(t, Msg::ParamFileShort);
  params[TableParam] = lines[0];
  if (!namedFileExists(params[TableParam])) return stopLoad(t, Msg::FileNotFound, params[TableParam]);
  if (lines.size() < ParamFileLines) return stopLoad(t, Msg::ParamFileShort);

  t.table.TableName = params[TableParam];
  OPENTABLE(t);
  // OPENTABLE has said why the table could not be opened.
  if (t.table.NoTableOpen) return stopLoad(t, Msg::None);

  std::copy(lines.begin() + 1, lines.begin() + ParamFileLines, params.begin() + 1);
  // "Not defined" with blanks after it is no format file either.
  if (withoutTrailingBlanks(params[FormatParam]) == NotDefined) params[FormatParam] = NotDefined;
  t.search.FormatActive = params[FormatParam] != NotDefined ? 1 : 0;
  showLoadedRecords(t);
  applyLoadedIndex(t);
  restoreFieldNumbers(t);
  PARAMSBOX(t);
  // The current record is the one the window shows: the first in index
  // order when an index was opened.
  t.table.CurRec = t.table.TopShown;
}

int paramSaveDialog(Twinx& t) {
  const InputResult answer =
      INPUTBOX(t.ui, "Parameters", " Save as (.SPT added): ", 8, t.params.ParamFileName);
  if (answer.cancelled || answer.text.empty()) return 0;
  t.params.ParamFileName = answer.text;
  return SAVEPARAMS(t);
}

void fileLoad(Twinx& t) {
  Ui& ui = t.ui;
  const FilePickResult pick = PICKFILE(ui, "*.spt");
  if (!pick.chosen()) return;
  // The name without its last extension: "A.B.spt" is the file A.B.
  t.params.ParamFileName = pick.name.substr(0, pick.name.rfind('.'));
  // The file picked, as the list showed it: CASE.SPT beside CASE.spt is
  // itself, not the other.
  LOADPARAMS(t, pick.name);
}

}  // namespace twinx
