#include "search/screens/actions.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/console.hpp"
#include "search/screens/layout.hpp"
#include "tui/frame.hpp"
#include "table/dbf.hpp"
#include "table/screens/fieldpick.hpp"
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
  PRINTAT(ui, NoticeArrow + " Deleted", 0, row, 40, ui.attr(RecordNoticesSlot) | 0x80);
  setColour(ui, RecordFieldsSlot);
  pauseOrKey(ui);
}

void clearDeletedNotice(Ui& ui, int row) {
  PRINTAT(ui, kNoticeLine, 0, row, 40, ui.attr(RecordWindowSlot));
  setColour(ui, RecordFieldsSlot);
}

// A change refused because its journal entry could not be written.
void showJournalRefusal(Ui& ui, const TableState& table) {
  showLines(ui, {table.Journal.Failure, "", "Nothing was changed."}, {"OK"});
}

void redrawTop(Ui& ui, TableState& table, const SearchState& search);
void redrawBottom(Ui& ui, TableState& table, const SearchState& search);

// The buffer that holds what the top (`top`) or bottom window shows, when
// it holds the record shown there; null otherwise.
std::string* shownBuffer(TableState& table, bool top) {
  if (top) return table.CurRec == table.TopShown && table.TopShown > 0 ? &table.RecordBuffer : nullptr;
  return table.BottomRec == table.BottomShown && table.BottomShown > 0 ? &table.BottomBuffer : nullptr;
}

// Reads the record of the top or bottom window again and draws it as the
// table holds it now (in the layout of `search`, when given).
void showAsItIsNow(Ui& ui, TableState& table, bool top, const SearchState* search) {
  std::string& buffer = top ? table.RecordBuffer : table.BottomBuffer;
  readRecord(table, top ? table.CurRec : table.BottomShown, buffer);
  SPLITRECORD(table, buffer, top ? table.TopFields : table.BottomFields);
  if (!search) return;
  if (top)
    redrawTop(ui, table, *search);
  else
    redrawBottom(ui, table, *search);
}

// Delete or undelete record n; the notice row shows the outcome. A
// deletion of a record drawn from `shown` is made only while the record
// still holds those bytes; its window then shows the record as it is now
// (in the layout of `search`). With `partner`, the other record of the
// pair under review as its window shows it, the deletion is made only
// while that record holds those bytes too (its mark included), so that a
// record is never deleted as the duplicate of one another program has
// deleted or changed since; otherwise the partner's window shows it as it
// is now. False when the change was refused (and said so).
bool markRecord(Ui& ui, TableState& table, int64_t n, bool remove, int noticeRow,
                const std::string* shown = nullptr, const SearchState* search = nullptr,
                const std::string* partner = nullptr) {
  if (n > table.RecCount) {
    SHOWMSG(ui, Msg::BeyondLastRecord);
    return false;
  }
  const bool top = shown == &table.RecordBuffer;
  const int64_t partnerNo = top ? table.BottomShown : table.CurRec;
  int status = !remove   ? CLEARDELETED(table, n)
               : partner ? markPairDeleted(table, n, *shown, partnerNo, *partner)
               : shown   ? markShownDeleted(table, n, *shown)
                         : MARKDELETED(table, n);
  if (status == NotJournaled) {
    showJournalRefusal(ui, table);
    return false;
  }
  if (status == RecordChanged) {
    // The window shows what the table holds now: a second Delete deletes
    // only what the user has seen.
    showLines(ui, {"Record" + numText(n) + " was changed by another program after it was shown.", "",
                   "It was not deleted, and is shown as it is now."},
              {"OK"});
    showAsItIsNow(ui, table, top, search);
    return false;
  }
  if (status == PartnerChanged) {
    showLines(ui, {"Record" + numText(partnerNo) + " was changed by another program after it was shown.", "",
                   "Record" + numText(n) + " was not deleted; record" + numText(partnerNo) +
                       " is shown as it is now."},
              {"OK"});
    showAsItIsNow(ui, table, !top, search);
    return false;
  }
  if (status != 0) {
    SHOWMSG(ui, Msg::RecordCannotChange, {numText(n)});
    return false;
  }
  // The buffer of the window that shows the record holds its mark as the
  // table does now.
  for (const bool which : {true, false}) {
    std::string* buffer = shownBuffer(table, which);
    if (buffer && (which ? table.TopShown : table.BottomShown) == n && !buffer->empty()) {
      (*buffer)[0] = remove ? '*' : ' ';
      SPLITRECORD(table, *buffer, which ? table.TopFields : table.BottomFields);
    }
  }
  if (remove)
    showDeletedNotice(ui, noticeRow);
  else
    clearDeletedNotice(ui, noticeRow);
  return true;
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

void redrawTop(Ui& ui, TableState& table, const SearchState& search) {
  if (search.FormatActive)
    FMTTOP(ui, table, search);
  else
    SHOWTOP(ui, table);
}

void redrawBottom(Ui& ui, TableState& table, const SearchState& search) {
  if (search.FormatActive)
    FMTBOTTOM(ui, table, search);
  else
    SHOWBOTTOM(ui, table);
}

// Read the two records shown into the pair buffers and split them.
bool readShownPair(TableState& tb) {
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
void transferField(Ui& ui, TableState& tb, const SearchState& search, int f, FieldMove how) {
  int64_t refused = 0;
  const int status = moveField(tb, tb.TopShown, tb.BottomShown, f, how, refused);
  // The buffers show what the table holds, whatever happened.
  readShownPair(tb);
  if (status == NotJournaled) {
    showJournalRefusal(ui, tb);
    return;
  }
  if (status != Written) {
    SHOWMSG(ui, Msg::RecordCannotChange, {numText(refused)});
    return;
  }
  // Both windows: the value moved is the one the table held, which another
  // program may have changed since it was drawn.
  redrawTop(ui, tb, search);
  redrawBottom(ui, tb, search);
}

// The field to swap, 0 for none.
int pickSwapField(Ui& ui, const TableState& table) {
  SAVESCREEN(ui, 1);
  POPBOX(ui, 3, 5, 7, 72);
  PRINTAT(ui, "Swap using which field?", 0, 4, 12, ui.attr(DialogSlot));
  const PickResult pick = PICKFIELD(ui, pickFields(table), 1);
  RESTSCREEN(ui, 1);
  if (!pick.entered()) return 0;
  int f = pick.choice - 1;
  return f >= 1 && f <= table.FieldCount ? f : 0;
}

// The contents box and the choice of transfer; 0 for Cancel or Esc.
int pickTransfer(Ui& ui, const TableState& tb, int f) {
  SAVESCREEN(ui, 1);
  POPBOX(ui, 3, 9, 5, 75, "Current Field Contents (" + displayName(tb.FieldTable[f]) + ")");
  uint8_t dialog = ui.attr(DialogSlot), high = ui.attr(DialogHighSlot);
  PRINTAT(ui, "Record" + numText(tb.TopShown) + " :", 0, 4, 6, dialog);
  PRINTAT(ui, "Record" + numText(tb.BottomShown) + " :", 0, 7, 6, dialog);
  PRINTTABLE(ui, tb.TopFields[f], tb.TableCodePage, 5, 6, high, 0, 70);
  PRINTTABLE(ui, tb.BottomFields[f], tb.TableCodePage, 8, 6, high, 0, 70);
  std::string top = std::to_string(tb.TopShown), bottom = std::to_string(tb.BottomShown);
  PickSpec spec =
      pickSpecOf({"Transfer Field from top (#" + top + ") to bottom (#" + numText(tb.BottomShown) + ")",
                      "Transfer Field from bottom (#" + bottom + ") to top (#" + numText(tb.TopShown) + ")",
                      "Swap top and bottom fields", "Cancel"});
  spec.top = 13;
  spec.bottom = 18;
  spec.left = 13;
  spec.right = 68;
  const PickResult pick = PICKLIST(ui, spec);
  RESTSCREEN(ui, 1);
  if (!pick.entered() || pick.choice < 1 || pick.choice > 3) return 0;
  return pick.choice;
}

void showFieldList(Ui& ui, const std::vector<std::string>& lines, const std::vector<GlyphLine>& glyphLines = {}) {
  PickSpec spec = pickSpecOf(lines);
  for (size_t i = 0; i < glyphLines.size() && i < spec.entries.size(); ++i) spec.entries[i].glyphs = glyphLines[i];
  placeWidePickBox(ui, spec);
  PICKLIST(ui, spec);
}

}  // namespace

PairAnswer ACTIONMENU(Ui& ui, TableState& table, SearchState& search) {
  // The pair stays under review while the menu runs, its function keys
  // included.
  struct Reviewing {
    explicit Reviewing(SearchState& s) : search(s), was(std::exchange(s.Reviewing, true)) {}
    ~Reviewing() { search.Reviewing = was; }
    SearchState& search;
    bool was;
  } reviewing(search);
  for (;;) {
    int item = 1;
    int choice = menuPass(ui, menus::Pair, "12ZMUCS", item, "DeleteHelp:", true);
    if (choice == 0) continue;  // a function key acted; the pair stays
    switch (choice) {
      // A refused deletion leaves the pair under review, as it was.
      case pair_action::DeleteTop:
        if (!DELETE1(ui, table, search)) continue;
        break;
      case pair_action::DeleteBottom:
        if (!DELETE2(ui, table, search)) continue;
        break;
      case pair_action::Zoom:
        ZOOMMENU(ui, table, search);
        continue;
      case pair_action::Memo:
        if (table.MemoField != 0)
          MEMOMENU(ui, table);
        else
          SHOWMSG(ui, Msg::NoMemoFields);
        continue;
      case pair_action::Recall:
        UNDELMENU(ui, table);
        continue;
      case pair_action::Continue:
        break;
      case pair_action::Stop:
        return {pair_action::Stop, true};  // the bar stays on screen
      default:
        choice = pair_action::Stop;  // Esc
        break;
    }
    CLEARBAR(ui);
    return {choice, false};
  }
}

// The buffers hold what the windows show while they hold the record shown.
// While a pair is under review, the other record of the pair is the
// partner of the deletion.
bool DELETE1(Ui& ui, TableState& table, const SearchState& search) {
  const std::string* shown = shownBuffer(table, true);
  const std::string* partner = shown && search.Reviewing && table.BottomShown != table.CurRec
                                   ? shownBuffer(table, false)
                                   : nullptr;
  return markRecord(ui, table, table.CurRec, true, ui.MidRow, shown, &search, partner);
}

bool DELETE2(Ui& ui, TableState& table, const SearchState& search) {
  if (table.BottomShown <= 0) return false;
  const std::string* shown = shownBuffer(table, false);
  const std::string* partner = shown && search.Reviewing && table.BottomShown != table.CurRec
                                   ? shownBuffer(table, true)
                                   : nullptr;
  return markRecord(ui, table, table.BottomShown, true, ui.ScreenLines - 2, shown, &search, partner);
}

bool UNDELETE1(Ui& ui, TableState& table) { return markRecord(ui, table, table.CurRec, false, ui.MidRow); }

bool UNDELETE2(Ui& ui, TableState& table) {
  if (table.BottomShown <= 0) return false;
  return markRecord(ui, table, table.BottomShown, false, ui.ScreenLines - 2);
}

void UNDELMENU(Ui& ui, TableState& table) {
  int item = 1;
  for (;;) {
    int choice = menuPass(ui, menus::Recall, "12R", item, "UnDelHelp:", false);
    if (choice == 0) continue;
    if (choice == 1)
      UNDELETE1(ui, table);
    else if (choice == 2)
      UNDELETE2(ui, table);
    else
      break;
  }
  CLEARBAR(ui);
}

void ZOOMMENU(Ui& ui, TableState& table, SearchState& search) {
  SearchState& s = search;
  s.ZoomWhich = 1;
  while (s.ZoomWhich != 3) {
    int item = s.ZoomWhich;
    int choice = menuPass(ui, menus::Zoom, "12R", item, "ZoomHelp:", false);
    if (choice == 0) continue;
    if (choice == 1)
      ZOOM1(ui, table, search);
    else if (choice == 2)
      ZOOM2(ui, table, search);
    else
      s.ZoomWhich = 3;
  }
  CLEARBAR(ui);
}

void ZOOM1(Ui& ui, TableState& table, SearchState& search) {
  search.ZoomWhich = 1;
  if (table.CurRec <= 0) return;
  if (search.FormatActive)
    FMTVIEW(ui, table, search);
  else
    ZOOMLIST(ui, table, search);
}

void ZOOM2(Ui& ui, TableState& tb, SearchState& search) {
  search.ZoomWhich = 2;
  if (tb.BottomShown >= 1 && tb.BottomShown <= tb.RecCount &&
      readRecord(tb, tb.BottomShown, tb.BottomBuffer)) {
    SPLITRECORD(tb, tb.BottomBuffer, tb.BottomFields);
    if (search.FormatActive)
      FMTVIEW(ui, tb, search);
    else
      ZOOMLIST(ui, tb, search);
    return;
  }
  search.ZoomWhich = 3;
  ZOOMLIST(ui, tb, search);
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

void ZOOMLIST(Ui& ui, const TableState& table, const SearchState& search) {
  SAVESCREEN(ui, 2);
  if (table.TableCodePage == platform::CodePage::Cp437) {
    showFieldList(ui, zoomLines(table, search.ZoomWhich));
  } else {
    // The pick list measures and pages its entries by their stand-ins.
    const std::vector<GlyphLine> glyphLines = zoomGlyphLines(table, search.ZoomWhich);
    std::vector<std::string> standIns;
    for (const GlyphLine& line : glyphLines) standIns.push_back(standInText(line));
    showFieldList(ui, standIns, glyphLines);
  }
  RESTSCREEN(ui, 2);
}

void SWAPFIELD(Ui& ui, TableState& tb, const SearchState& search) {
  if (tb.BottomShown == tb.TopShown) {
    SHOWMSG(ui, Msg::SameRecordNoSwap);
    return;
  }
  if (tb.TopShown < 1 || tb.TopShown > tb.RecCount || tb.BottomShown < 1 ||
      tb.BottomShown > tb.RecCount)
    return;
  int f = pickSwapField(ui, tb);
  if (f == 0) return;
  // The contents box shows both records as stored now.
  if (!readShownPair(tb)) return;
  int how = pickTransfer(ui, tb, f);
  if (how == 0) return;
  transferField(ui, tb, search, f, static_cast<FieldMove>(how));
}

}  // namespace twinx
