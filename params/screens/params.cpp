// The Params dialog: the ten search parameters as one pick list, with the
// items that the current values rule out disabled on every pass.
#include "params/screens/params.hpp"

#include "index/screens/open.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "tui/inputbox.hpp"
#include "params/screens/layouts.hpp"
#include "params/paramrules.hpp"
#include "params/screens/reportdest.hpp"
#include "search/screens/layout.hpp"
#include "table/dbf.hpp"
#include "tui/dialog.hpp"
#include "tui/help.hpp"
#include "tui/keyboard.hpp"
#include "tui/menu.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr int ParamItems = 10;
const std::string ParamHotLetters = "12RIFSATXP";

// The field number that goes with a field parameter.
int& fieldNumberOf(ParamState& p, int k) {
  switch (k) {
    case Search1Param: return p.Search1FieldNo;
    case Search2Param: return p.Search2FieldNo;
    case SortParam: return p.SortFieldNo;
    default: return p.ExcludeFieldNo;
  }
}

// Items, hot letters and disabled marks of one pass of the dialog.
void loadParamItems(Twinx& t) {
  Ui& ui = t.ui;
  const auto disabled = disabledParamItems(t.params.Params);
  for (int k = 1; k <= ParamItems; ++k) {
    // A value that names a file shows the name's own characters.
    ui.PickGlyphs[k] = programGlyphs(menus::ParamList.items[k - 1]) + platform::nameGlyphs(t.params.Params[k]);
    ui.PickItems[k] = standInText(ui.PickGlyphs[k]);
    ui.PickHotPos[k] = menus::ParamList.positions[k - 1] - '0';
    ui.PickMarks[k] = disabled[k] ? 1 : 0;
  }
  ui.PickHotPos[0] = ParamItems;
  ui.MenuHotKeys = menuKeys(ui, ParamHotLetters);
  ui.PickTop = 5;
  ui.PickBottom = 16;
  ui.PickLeft = 15;
  ui.PickRight = 66;
}

// Items 1, 2, 3 and 9: a field of the table, or "Not defined".
void pickFieldParam(Twinx& t, int k) {
  Ui& ui = t.ui;
  if (k == ExcludeParam && t.table.FieldCount <= 1) {
    SHOWMSG(ui, Msg::ExcludeNeedsTwoFields);
    return;
  }
  // The list opens on the field the parameter holds ("Not defined" first).
  ui.PickChoice = fieldNumberOf(t.params, k) + 1;
  PICKFIELD(ui, t.table);
  if (ui.MenuKey != 13) return;
  const int choice = ui.PickChoice;
  if (choice == 1) {
    t.params.Params[k] = NotDefined;
    fieldNumberOf(t.params, k) = 0;
  } else if (choice >= 2 && choice <= t.table.FieldCount + 1) {
    t.params.Params[k] = t.table.FieldTable[choice - 1].name();
    fieldNumberOf(t.params, k) = choice - 1;
  }
}

// An empty index name: the index in use (if any) is dropped and the order
// is the record order again.
void removeIndexParam(Twinx& t) {
  if (t.index.IndexInUse) dropIndex(t);
  t.params.Params[SortParam] = NotDefined;
  t.params.Params[IndexParam] = NotDefined;
  t.params.SortFieldNo = 0;
}

// Open the index named by the Index parameter as the record order. The
// dialog is taken off the screen first so that the records shown and saved
// as slot 1 are the clean main screen.
void applyIndexParam(Twinx& t) {
  if (t.params.Params[IndexParam] == NotDefined) return;
  RESTSCREEN(t.ui, 1);
  CURSORRESET(t.index);
  OPENINDEX(t);
}

// Item 4: the index that gives the record order.
void indexParam(Twinx& t) {
  Ui& ui = t.ui;
  std::string& name = t.index.IndexName;
  const std::string preset = name.empty() ? DIRPART(t.table.TableName) + "*.idx" : name;
  const InputResult answer = INPUTBOX(ui, "Index", "Index Name: ", 40, preset);
  if (answer.cancelled) return;
  name = answer.text;
  if (name.empty()) {
    removeIndexParam(t);
    return;
  }
  if (hasWildcard(name)) {
    const std::string mask = name;
    std::string chosen;
    PICKFILE(ui, mask, chosen);
    if (ui.MenuKey != 13 || ui.PickFailed != 0) return;
    name = DIRPART(mask) + chosen;
  } else if (!EXIST(name)) {
    SHOWMSG(ui, Msg::FileNotFound, {name});
    return;
  }
  t.params.Params[IndexParam] = name;
  applyIndexParam(t);
}

// The Format parameter from the answer of its input box; FmtName follows.
void takeFormatAnswer(Twinx& t, const InputResult& answer) {
  Ui& ui = t.ui;
  std::string& name = t.params.FmtName;
  std::string& format = t.params.Params[FormatParam];
  name = answer.text;
  if (hasWildcard(name)) {
    const std::string mask = name;
    std::string chosen;
    PICKFILE(ui, mask, chosen);
    if (ui.MenuKey == 13 && ui.PickFailed == 0) {
      name = DIRPART(mask) + chosen;
      format = name;
    } else {
      name.clear();
    }
  } else if (name.empty()) {
    t.search.FormatActive = 0;
    format = NotDefined;
  } else if (!EXIST(name)) {
    SHOWMSG(ui, Msg::FileNotFound, {name});
    format = NotDefined;
  } else if (platform::CANOPEN(name)) {
    SHOWMSG(ui, Msg::CannotOpenReadWrite);
    format = NotDefined;
  } else {
    format = name;
  }
}

// Item 5: the format file that lays out the records. A new format is
// analysed and both windows are redrawn in it; dropping the format brings
// back the standard layout.
void formatParam(Twinx& t) {
  Ui& ui = t.ui;
  std::string& format = t.params.Params[FormatParam];
  const std::string old = format;
  const std::string& name = t.params.FmtName;
  const std::string preset = name.empty() ? DIRPART(t.table.TableName) + "*.fmt" : name;
  const InputResult answer = INPUTBOX(ui, "Format", "Format Name: ", 40, preset);
  if (!answer.cancelled) takeFormatAnswer(t, answer);

  if (format != NotDefined) {
    t.search.FormatActive = 1;
    if (format != old) {
      ANALYZEFORMAT(t.ui, t.table, t.search, t.params.FmtName);
      if (t.search.FormatStatus == 1) SHOWMSG(ui, Msg::CannotOpenReadWrite);
      if (t.search.FormatStatus == 2) SHOWMSG(ui, Msg::FormatUnusable);
      if (t.params.FmtName.empty()) {
        format = NotDefined;
      } else {
        RESTSCREEN(ui, 1);
        redrawFormatLayout(t);
        SAVESCREEN(ui, 1);
      }
    }
  }
  if (format == NotDefined) {
    t.search.FormatActive = 0;
    if (old != NotDefined) {
      RESTSCREEN(ui, 1);
      redrawStandardLayout(t);
      SAVESCREEN(ui, 1);
    }
  }
}

void paramItemAction(Twinx& t, int k) {
  std::string& value = t.params.Params[k];
  switch (k) {
    case Search1Param:
    case Search2Param:
    case SortParam:
    case ExcludeParam: pickFieldParam(t, k); break;
    case IndexParam: indexParam(t); break;
    case FormatParam: formatParam(t); break;
    case SoundexParam:
    case AlnumParam: value = toggledYesNo(value); break;
    case SearchTypeParam: value = nextSearchType(value); break;
    case ReportParam: reportDestPick(t.ui, t.params); break;
    default: break;
  }
}

}  // namespace

void PARAMSBOX(Twinx& t) {
  Ui& ui = t.ui;
  resetPickList(ui);
  int current = 1;
  SAVESCREEN(ui, 1);
  for (;;) {
    loadParamItems(t);
    ui.PickChoice = current;
    PICKLIST(ui);
    // Esc in the dialog's own list leaves it; an Esc that ends one of the
    // item's own questions only ends that question.
    if (ui.MenuKey == 27) break;
    if (ui.MenuScan != 0) {
      if (ui.MenuScan == 59) {
        ui.HelpTopic = "HelpParms:";
        SHOWHELP(ui);
      }
      continue;
    }
    current = ui.PickChoice;
    paramItemAction(t, current);
  }
  std::fill(ui.PickMarks.begin(), ui.PickMarks.end(), 0);
  for (auto& glyphs : ui.PickGlyphs) glyphs.clear();
  RESTSCREEN(ui, 1);
}

}  // namespace twinx
