// The memo viewer: a box of 14 rows of a memo's lines, scrolled with the
// arrows.
#include "table/screens/memoview.hpp"

#include "table/memo.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr int kShownSlots = 14;

// A slot past the last line is drawn as blanks, not skipped, or its row would keep what an earlier
// offset put there.
void showSlots(Ui& ui, const std::vector<std::string>& lines, int offset, platform::CodePage page) {
  const ColourSlot& c = ui.colour(DialogSlot);
  uint8_t attr = static_cast<uint8_t>(c.back * 16 + c.fore);
  for (int k = 0; k < kShownSlots; ++k) {
    size_t slot = static_cast<size_t>(offset + k);
    std::string line = slot < lines.size() ? lines[slot] : std::string();
    line.resize(kMemoLineWidth, ' ');
    PRINTTABLE(ui, line, page, 6 + k, 8, attr);
  }
}

}  // namespace

// Returns 0 for a record without a memo as well as after viewing; -99 comes back before the screen
// is saved or drawn on.
int MEMOVIEW(Ui& ui, TableState& table, const std::string& memoFieldValue, int64_t recNo) {
  int64_t block = memoBlockNumber(memoFieldValue);
  if (block <= 0) return 0;
  if (!useMemoFile(table)) return -99;

  SAVESCREEN(ui, 1);
  const ColourSlot& c = ui.colour(DialogSlot);
  DRAWBOX(ui, 6, 5, 74, 20, "Memo Contents, Record" + numText(recNo), 1, 0, c.fore, c.back, 0);
  SHADOW(ui, 5, 22, 7, 76);
  PRINTAT(ui, "( " + NoticeArrow + ", \x19, Esc )", 0, 21, 33, c.attr);

  // useMemoFile has to succeed first: it opens MemoFile and sets the MemoLayoutKind used here.
  std::vector<std::string> lines =
      memoLines(readMemo(table.MemoFile, static_cast<MemoLayout>(table.MemoLayoutKind), block), table.TableCodePage);
  const int slots = memoSlotCount(lines);
  int offset = 0;
  for (;;) {
    showSlots(ui, lines, offset, table.TableCodePage);
    Key key = GETKEY(ui);
    if (isScan(key, platform::keys::Down)) {
      // The blank slot after the last line can be scrolled into view: 20 lines make 21 slots, so
      // the offset stops at 7, showing slots 7 to 20. Up to 13 lines, Down does nothing.
      if (offset < slots - kShownSlots) ++offset;
    } else if (isScan(key, platform::keys::Up)) {
      if (offset > 0) --offset;
    } else {
      break;
    }
  }
  RESTSCREEN(ui, 1);
  return 0;
}

// Values are indexed by field number from 1, so a MemoField of 0 means no memo field.
void memoOfRecord(Ui& ui, TableState& table, bool top) {
  int f = table.MemoField;
  if (f == 0) return;
  const std::vector<std::string>& values = top ? table.TopFields : table.BottomFields;
  if (f >= static_cast<int>(values.size())) return;
  if (MEMOVIEW(ui, table, values[f], top ? table.CurRec : table.BottomShown) == -99) SHOWMSG(ui, Msg::MemoFileMissing);
}

void MEMOMENU(Ui& ui, TableState& table) {
  int item = 1;
  for (;;) {
    int choice = menuPass(ui, menus::Memo, "12R", item, "MemoHelp", false);
    if (choice == 1)
      memoOfRecord(ui, table, true);
    else if (choice == 2)
      memoOfRecord(ui, table, false);
    else if (choice != 0)
      break;
  }
  CLEARBAR(ui);
}

}  // namespace twinx
