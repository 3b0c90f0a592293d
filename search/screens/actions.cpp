#include "search/screens/actions.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/console.hpp"
#include "search/screens/layout.hpp"
#include "shell/frame.hpp"
#include "shell/menus.hpp"
#include "table/dbf.hpp"
#include "table/screens/memoview.hpp"
#include "table/screens/records.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/menu.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

const std::string kNoticeLine(12, '\xc4');

// Pause about a second, or until a key is pressed (the key is used up).
void pauseOrKey(Ui& ui) {
  using clock = std::chrono::steady_clock;
  auto end = clock::now() + std::chrono::seconds(1);
  while (clock::now() < end) {
    if (!INKEYNOW(ui).empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void showDeletedNotice(Ui& ui, int row) {
  PRINTAT(ui, ui.NoticeArrow + " Deleted", 0, row, 40, ui.attr(RecordNoticesSlot) | 0x80);
  setColour(ui, RecordFieldsSlot);
  pauseOrKey(ui);
}

void clearDeletedNotice(Ui& ui, int row) {
  PRINTAT(ui, kNoticeLine, 0, row, 40, ui.attr(RecordWindowSlot));
  setColour(ui, RecordFieldsSlot);
}

// A change refused because its journal entry could not be written.
void showJournalRefusal(Twinx& t) {
  showLines(t.ui, {t.table.Journal.Failure, "", "Nothing was changed."}, {"OK"});
}

// Delete or undelete record n; the notice row shows the outcome.
void markRecord(Twinx& t, int64_t n, bool remove, int noticeRow) {
  if (n > t.table.RecCount) {
    showMessage(t.ui, 4);
    return;
  }
  int status = remove ? MARKDELETED(t.table, n) : CLEARDELETED(t.table, n);
  if (status == NotJournaled) {
    showJournalRefusal(t);
    return;
  }
  if (status != 0) {
    showMessage(t.ui, 2, numText(n));
    return;
  }
  if (remove)
    showDeletedNotice(t.ui, noticeRow);
  else
    clearDeletedNotice(t.ui, noticeRow);
}

std::string displayName(const FieldDescriptor& d) {
  std::string name = d.name();
  std::replace(name.begin(), name.end(), '\0', ' ');
  return name;
}

void addValueLines(std::vector<std::string>& lines, const std::string& label,
                   const std::string& value) {
  lines.push_back(label + value.substr(0, 62));
  for (size_t at = 62; at < value.size(); at += 62)
    lines.push_back(std::string(12, ' ') + value.substr(at, 62));
}

using platform::Glyph;
using GlyphLine = std::vector<Glyph>;

// As addValueLines, for a value in the table's code page: pieces of 62
// cells, one less where a double-width character would be cut.
void addGlyphLines(std::vector<GlyphLine>& lines, GlyphLine label, const GlyphLine& value) {
  const size_t width = 62;
  size_t at = 0;
  do {
    size_t piece = std::min(width, value.size() - at);
    if (at + piece < value.size() && value[at + piece].ch == platform::kWideTail) --piece;
    GlyphLine line = at == 0 ? label : programGlyphs(std::string(12, ' '));
    line.insert(line.end(), value.begin() + static_cast<std::ptrdiff_t>(at),
                value.begin() + static_cast<std::ptrdiff_t>(at + piece));
    lines.push_back(std::move(line));
    at += piece;
  } while (at < value.size());
}

void redrawTop(Twinx& t) {
  if (t.search.FormatActive)
    FMTTOP(t.ui, t.table, t.search);
  else
    SHOWTOP(t.ui, t.table);
}

void redrawBottom(Twinx& t) {
  if (t.search.FormatActive)
    FMTBOTTOM(t.ui, t.table, t.search);
  else
    SHOWBOTTOM(t.ui, t.table);
}

// Read the two records shown into the pair buffers and split them.
bool readShownPair(Twinx& t) {
  TableState& tb = t.table;
  tb.CurRec = tb.TopShown;
  tb.BottomRec = tb.BottomShown;
  if (!readRecord(tb, tb.TopShown, tb.RecordBuffer) ||
      !readRecord(tb, tb.BottomShown, tb.BottomBuffer))
    return false;
  SPLITRECORD(tb, tb.RecordBuffer, tb.TopFields);
  SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
  return true;
}

// Carry out a transfer or swap of field f. The table layer decides it on
// the records as they stand under their locks, so that what another
// program wrote since the pair was drawn (another field, a delete mark)
// stays; both records change or neither.
void transferField(Twinx& t, int f, FieldMove how) {
  TableState& tb = t.table;
  int64_t refused = 0;
  const int status = moveField(tb, tb.TopShown, tb.BottomShown, f, how, refused);
  // The buffers show what the table holds, whatever happened.
  readShownPair(t);
  if (status == NotJournaled) {
    showJournalRefusal(t);
    return;
  }
  if (status != Written) {
    showMessage(t.ui, 2, numText(refused));
    return;
  }
  // Both windows: the value moved is the one the table held, which another
  // program may have changed since it was drawn.
  redrawTop(t);
  redrawBottom(t);
}

// The field to swap, 0 for none.
int pickSwapField(Twinx& t) {
  Ui& ui = t.ui;
  SAVESCREEN(ui, 1);
  POPBOX(ui, 3, 5, 7, 72);
  PRINTAT(ui, "Swap using which field?", 0, 4, 12, ui.attr(DialogSlot));
  ui.PickChoice = 1;
  PICKFIELD(ui, t.table);
  RESTSCREEN(ui, 1);
  if (ui.MenuKey != 13) return 0;
  int f = ui.PickChoice - 1;
  return f >= 1 && f <= t.table.FieldCount ? f : 0;
}

// The contents box and the choice of transfer; 0 for Cancel or Esc.
int pickTransfer(Twinx& t, int f) {
  Ui& ui = t.ui;
  TableState& tb = t.table;
  SAVESCREEN(ui, 1);
  POPBOX(ui, 3, 9, 5, 75, "Current Field Contents (" + displayName(tb.FieldTable[f]) + ")");
  uint8_t dialog = ui.attr(DialogSlot), high = ui.attr(DialogHighSlot);
  PRINTAT(ui, "Record" + numText(tb.TopShown) + " :", 0, 4, 6, dialog);
  PRINTAT(ui, "Record" + numText(tb.BottomShown) + " :", 0, 7, 6, dialog);
  PRINTTABLE(ui, tb.TopFields[f], tb.TableCodePage, 5, 6, high, 0, 70);
  PRINTTABLE(ui, tb.BottomFields[f], tb.TableCodePage, 8, 6, high, 0, 70);
  std::string top = std::to_string(tb.TopShown), bottom = std::to_string(tb.BottomShown);
  setPickEntries(ui, {"Transfer Field from top (#" + top + ") to bottom (#" + numText(tb.BottomShown) + ")",
                    "Transfer Field from bottom (#" + bottom + ") to top (#" + numText(tb.TopShown) + ")",
                    "Swap top and bottom fields", "Cancel"});
  ui.PickTop = 13;
  ui.PickBottom = 18;
  ui.PickLeft = 13;
  ui.PickRight = 68;
  PICKLIST(ui);
  RESTSCREEN(ui, 1);
  if (ui.MenuKey != 13 || ui.PickChoice < 1 || ui.PickChoice > 3) return 0;
  return ui.PickChoice;
}

void showFieldList(Twinx& t, const std::vector<std::string>& lines,
                   const std::vector<GlyphLine>& glyphLines = {}) {
  setPickEntries(t.ui, lines);
  for (size_t i = 0; i < glyphLines.size() && i + 1 < t.ui.PickGlyphs.size(); ++i)
    t.ui.PickGlyphs[i + 1] = glyphLines[i];
  placeWidePickBox(t.ui);
  PICKLIST(t.ui);
}

}  // namespace

PairAnswer ACTIONMENU(Twinx& t) {
  for (;;) {
    int item = 1;
    int choice = menuPass(t, menus::Pair, "12ZMUCS", item, "DeleteHelp:", true);
    if (choice == 0) continue;  // a function key acted; the pair stays
    switch (choice) {
      case pair_action::DeleteTop:
        DELETE1(t);
        break;
      case pair_action::DeleteBottom:
        DELETE2(t);
        break;
      case pair_action::Zoom:
        ZOOMMENU(t);
        continue;
      case pair_action::Memo:
        if (t.table.MemoField != 0)
          MEMOMENU(t);
        else
          showMessage(t.ui, 25);
        continue;
      case pair_action::Recall:
        UNDELMENU(t);
        continue;
      case pair_action::Continue:
        break;
      case pair_action::Stop:
        return {pair_action::Stop, true};  // the bar stays on screen
      default:
        choice = pair_action::Stop;  // Esc
        break;
    }
    CLEARBAR(t.ui);
    return {choice, false};
  }
}

void DELETE1(Twinx& t) { markRecord(t, t.table.CurRec, true, t.ui.MidRow); }

void DELETE2(Twinx& t) {
  if (t.table.BottomShown <= 0) return;
  markRecord(t, t.table.BottomShown, true, t.ui.ScreenLines - 2);
}

void UNDELETE1(Twinx& t) { markRecord(t, t.table.CurRec, false, t.ui.MidRow); }

void UNDELETE2(Twinx& t) {
  if (t.table.BottomShown <= 0) return;
  markRecord(t, t.table.BottomShown, false, t.ui.ScreenLines - 2);
}

void UNDELMENU(Twinx& t) {
  int item = 1;
  for (;;) {
    int choice = menuPass(t, menus::Recall, "12R", item, "UnDelHelp:", false);
    if (choice == 0) continue;
    if (choice == 1)
      UNDELETE1(t);
    else if (choice == 2)
      UNDELETE2(t);
    else
      break;
  }
  CLEARBAR(t.ui);
}

void ZOOMMENU(Twinx& t) {
  SearchState& s = t.search;
  s.ZoomWhich = 1;
  while (s.ZoomWhich != 3) {
    int item = s.ZoomWhich;
    int choice = menuPass(t, menus::Zoom, "12R", item, "ZoomHelp:", false);
    if (choice == 0) continue;
    if (choice == 1)
      ZOOM1(t);
    else if (choice == 2)
      ZOOM2(t);
    else
      s.ZoomWhich = 3;
  }
  CLEARBAR(t.ui);
}

void ZOOM1(Twinx& t) {
  t.search.ZoomWhich = 1;
  if (t.table.CurRec <= 0) return;
  if (t.search.FormatActive)
    FMTVIEW(t.ui, t.table, t.search);
  else
    ZOOMLIST(t);
}

void ZOOM2(Twinx& t) {
  TableState& tb = t.table;
  t.search.ZoomWhich = 2;
  if (tb.BottomShown >= 1 && tb.BottomShown <= tb.RecCount &&
      readRecord(tb, tb.BottomShown, tb.BottomBuffer)) {
    SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
    if (t.search.FormatActive)
      FMTVIEW(t.ui, t.table, t.search);
    else
      ZOOMLIST(t);
    return;
  }
  t.search.ZoomWhich = 3;
  ZOOMLIST(t);
}

std::vector<std::string> zoomLines(const TableState& table, int which) {
  std::vector<std::string> lines;
  const std::vector<std::string>& fields = which == 1 ? table.TopFields : table.BottomFields;
  for (int f = 1; f <= table.FieldCount; ++f) {
    const FieldDescriptor& d = table.FieldTable[f];
    if (which == 3) {
      addValueLines(lines, "",
                    displayName(d) + " " + std::string(1, d.type()) + " " + numText(d.length()));
    } else {
      const std::string& value = f < static_cast<int>(fields.size()) ? fields[f] : std::string();
      addValueLines(lines, displayName(d) + ": ", value);
    }
  }
  if (!lines.empty() && lines[0].size() < 74) lines[0].resize(74, ' ');
  return lines;
}

std::vector<std::vector<Glyph>> zoomGlyphLines(const TableState& table, int which) {
  std::vector<GlyphLine> lines;
  const platform::CodePage page = table.TableCodePage;
  const std::vector<std::string>& fields = which == 1 ? table.TopFields : table.BottomFields;
  for (int f = 1; f <= table.FieldCount; ++f) {
    const FieldDescriptor& d = table.FieldTable[f];
    const GlyphLine name = platform::decodeText(displayName(d), page);
    if (which == 3) {
      addGlyphLines(lines, {}, name + programGlyphs(" " + std::string(1, d.type()) + " " + numText(d.length())));
    } else {
      const std::string& value = f < static_cast<int>(fields.size()) ? fields[f] : std::string();
      addGlyphLines(lines, name + programGlyphs(": "), platform::decodeText(value, page));
    }
  }
  if (!lines.empty() && lines[0].size() < 74) lines[0].resize(74, Glyph{});
  return lines;
}

void ZOOMLIST(Twinx& t) {
  SAVESCREEN(t.ui, 2);
  if (t.table.TableCodePage == platform::CodePage::Cp437) {
    showFieldList(t, zoomLines(t.table, t.search.ZoomWhich));
  } else {
    // The pick list measures and pages its entries by their stand-ins.
    const std::vector<GlyphLine> glyphLines = zoomGlyphLines(t.table, t.search.ZoomWhich);
    std::vector<std::string> standIns;
    for (const GlyphLine& line : glyphLines) standIns.push_back(standInText(line));
    showFieldList(t, standIns, glyphLines);
    // The glyphs belong to this list only: the next one may reuse the
    // entries without emptying them.
    for (auto& glyphs : t.ui.PickGlyphs) glyphs.clear();
  }
  RESTSCREEN(t.ui, 2);
}

void SWAPFIELD(Twinx& t) {
  TableState& tb = t.table;
  if (tb.BottomShown == tb.TopShown) {
    showMessage(t.ui, 16);
    return;
  }
  if (tb.TopShown < 1 || tb.TopShown > tb.RecCount || tb.BottomShown < 1 ||
      tb.BottomShown > tb.RecCount)
    return;
  int f = pickSwapField(t);
  if (f == 0) return;
  // The contents box shows both records as stored now.
  if (!readShownPair(t)) return;
  int how = pickTransfer(t, f);
  if (how == 0) return;
  transferField(t, f, static_cast<FieldMove>(how));
}

}  // namespace twinx
