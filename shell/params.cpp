// The Params dialog: the ten search parameters as one pick list, with the
// items that the current values rule out disabled on every pass.
#include "shell/params.hpp"

#include "shell/indexopen.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "tui/inputbox.hpp"
#include "params/screens/layouts.hpp"
#include "params/paramrules.hpp"
#include "params/screens/reportdest.hpp"
#include "search/screens/layout.hpp"
#include "table/dbf.hpp"
#include "table/screens/fieldpick.hpp"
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
PickSpec loadParamItems(Twinx& t) {
  const auto disabled = disabledParamItems(t.params.Params);
  PickSpec spec;
  for (int k = 1; k <= ParamItems; ++k) {
    PickEntry entry;
    // A value that names a file shows the name's own characters; one that
    // names a field, the field name's in the table's code page.
    const std::string& value = t.params.Params[k];
    const bool field = k == Search1Param || k == Search2Param || k == SortParam || k == ExcludeParam;
    entry.glyphs = programGlyphs(menus::ParamList.items[k - 1]) +
                   (field ? platform::decodeGlyphs(value.substr(0, value.find('\0')), t.table.TableCodePage)
                          : platform::nameGlyphs(value));
    entry.text = standInText(entry.glyphs);
    entry.hotPos = menus::ParamList.positions[k - 1] - '0';
    entry.disabled = disabled[k];
    spec.entries.push_back(std::move(entry));
  }
  spec.hotKeys = menuKeys(ParamHotLetters);
  spec.top = 5;
  spec.bottom = 16;
  spec.left = 15;
  spec.right = 66;
  return spec;
}

// Items 1, 2, 3 and 9: a field of the table, or "Not defined".
void pickFieldParam(Twinx& t, int k) {
  Ui& ui = t.ui;
  if (k == ExcludeParam && t.table.FieldCount <= 1) {
    SHOWMSG(ui, Msg::ExcludeNeedsTwoFields);
    return;
  }
  // The list opens on the field the parameter holds ("Not defined" first).
  const PickResult pick = PICKFIELD(ui, pickFields(t.table), fieldNumberOf(t.params, k) + 1);
  if (!pick.entered()) return;
  const int choice = pick.choice;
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
    const FilePickResult pick = PICKFILE(ui, mask);
    if (!pick.chosen()) return;
    name = DIRPART(mask) + pick.name;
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
    const FilePickResult pick = PICKFILE(ui, mask);
    if (pick.chosen()) {
      name = DIRPART(mask) + pick.name;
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
        redrawFormatLayout(t.ui, t.table, t.search);
        SAVESCREEN(ui, 1);
      }
    }
  }
  if (format == NotDefined) {
    t.search.FormatActive = 0;
    if (old != NotDefined) {
      RESTSCREEN(ui, 1);
      redrawStandardLayout(t.ui, t.table);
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
  int current = 1;
  SAVESCREEN(ui, 1);
  for (;;) {
    PickSpec spec = loadParamItems(t);
    spec.current = current;
    const PickResult pick = PICKLIST(ui, spec);
    // Esc in the dialog's own list leaves it; an Esc that ends one of the
    // item's own questions only ends that question.
    if (pick.key == keys::Esc) break;
    if (pick.scan != 0) {
      if (pick.scan == keys::F1) {
        ui.HelpTopic = "HelpParms:";
        SHOWHELP(ui);
      }
      continue;
    }
    current = pick.choice;
    paramItemAction(t, current);
  }
  RESTSCREEN(ui, 1);
}

}  // namespace twinx
