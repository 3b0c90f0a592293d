// The standard record layout, the notices and the record counter.
#include "table/screens/records.hpp"

#include <cstring>

#include "search/screens/layout.hpp"
#include "table/dbf.hpp"
#include "table/memo.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr char kHorizontal = '\xc4';
constexpr uint8_t kBlink = 0x80;
constexpr int kValueColumn = 14;
// A value of more cells than kWholeValue shows its first kCutValue and "...".
constexpr size_t kWholeValue = 64;
// A whole value ends by column 77; a cut one takes 62 + 3 = 65 cells and ends at column 78.
constexpr size_t kCutValue = 62;

int shownRows(const Ui& ui, const TableState& table) {
  return table.FieldCount == 0 ? ui.FieldRows : std::min(table.FieldCount, ui.FieldRows);
}

// Element 0 of `values` is skipped, as fields count from 1. ShownRows must be set already, which
// SHOWTOP does; rows beyond the end of `values` are left untouched.
void showValues(Ui& ui, const TableState& table, const std::vector<std::string>& values, int firstRow) {
  uint8_t attr = ui.attr(RecordFieldsSlot);
  for (int k = 1; k <= table.ShownRows && k < static_cast<int>(values.size()); ++k) {
    const std::string& value = values[k];
    const int row = firstRow + k - 1;
    // Cells of its characters: a UTF-8 value has fewer than its bytes.
    const size_t cells = value.size() <= kWholeValue || table.TableCodePage == platform::CodePage::Cp437
                             ? value.size()
                             : platform::decodeGlyphs(value, table.TableCodePage).size();
    // The cut goes by cells, not bytes: 35 two-byte UTF-8 letters are 70 bytes but 35 cells and
    // are drawn whole, while 65 one-byte letters are cut.
    if (cells <= kWholeValue) {
      PRINTTABLE(ui, value, table.TableCodePage, row, kValueColumn, attr, 0, kWholeValue);
    } else {
      PRINTTABLE(ui, value, table.TableCodePage, row, kValueColumn, attr, 0, kCutValue);
      PRINTAT(ui, "...", 0, row, kValueColumn + static_cast<int>(kCutValue), attr);
    }
  }
}

// The three notices of one record on the frame line `row`.
void showNotices(Ui& ui, const TableState& table, int row, const std::string& record,
                 const std::vector<std::string>& values, int64_t recNo) {
  uint8_t window = ui.attr(RecordWindowSlot);
  uint8_t notices = ui.attr(RecordNoticesSlot);
  // The first byte of a dBASE record is its deletion flag. Without it the frame line is drawn
  // again, which wipes the notice of a record shown before.
  if (!record.empty() && record[0] == '*')
    PRINTAT(ui, NoticeArrow + " Deleted", 0, row, 40, notices | kBlink);
  else
    PRINTAT(ui, std::string(12, kHorizontal), 0, row, 40, window);
  int memo = table.MemoField;
  // Only the field's value is looked at, not the memo file, so the notice can show while that file
  // is missing.
  if (memo != 0 && memo < static_cast<int>(values.size()) && memoBlockNumber(values[memo]) > 0)
    PRINTAT(ui, NoticeArrow + " Memo", 0, row, 24, notices);
  else
    PRINTAT(ui, std::string(8, kHorizontal), 0, row, 24, window);
  PRINTAT(ui, NoticeArrow + " Record #: " + rightAlign(std::to_string(recNo), 10), 0, row, 58, notices);
  gotoRC(ui, row + 1, 1);
}

}  // namespace

std::string shownValue(const std::string& value) {
  return value.size() <= kWholeValue ? value : value.substr(0, kCutValue) + "...";
}

void SHOWTOP(Ui& ui, TableState& table) {
  // Stored before showValues, which reads it; SHOWBOTTOM relies on the same number, so both
  // windows show equally many rows.
  table.ShownRows = shownRows(ui, table);
  showValues(ui, table, table.TopFields, 3);
  showTopNotices(ui, table);
}

void SHOWBOTTOM(Ui& ui, TableState& table) {
  showValues(ui, table, table.BottomFields, ui.LowerFieldRow);
  showBottomNotices(ui, table);
}

void showTopNotices(Ui& ui, TableState& table) {
  showNotices(ui, table, ui.MidRow, table.RecordBuffer, table.TopFields, table.CurRec);
  table.TopShown = table.CurRec;
}

void showBottomNotices(Ui& ui, TableState& table) {
  showNotices(ui, table, ui.ScreenLines - 2, table.BottomBuffer, table.BottomFields, table.BottomRec);
  // memoOfRecord takes the record number in the bottom memo's title from here.
  table.BottomShown = table.BottomRec;
}

// Drawn once per index entry read during a search: the digits go straight
// into the cells, right-aligned in 10 columns.
void showRecordCounter(Ui& ui, const TableState& table, int64_t rec) {
  uint8_t attr = ui.attr(RecordNoticesSlot);
  if (rec > table.RecCount) attr |= kBlink;
  char field[10];
  std::memset(field, ' ', sizeof field);
  bool negative = rec < 0;
  // Negating after the cast to unsigned gives the right magnitude even for the lowest int64_t,
  // whose negation would overflow as a signed number.
  uint64_t v = negative ? 0 - static_cast<uint64_t>(rec) : static_cast<uint64_t>(rec);
  int at = 9;
  // The loop body runs at least once, so 0 shows as "0". Digits fill from the right: 123 puts 3, 2
  // and 1 into cells 9, 8 and 7, screen columns 58, 57 and 56. Past ten digits the higher ones are
  // dropped.
  do {
    field[at--] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && at >= 0);
  // The sign takes the cell left of the highest digit, and is left out when ten digits fill the
  // field.
  if (negative && at >= 0) field[at] = '-';
  for (int k = 0; k < 10; ++k) ui.screen.put(1, 49 + k, static_cast<uint8_t>(field[k]), attr);
}

void SHOWCURRENT(Ui& ui, TableState& table, const SearchState& search) {
  // Comes before drawing, since SHOWTOP shows the field values and deletion flag held in `table`
  // and reads no record itself.
  readTop(table);
  if (search.FormatActive)
    FMTTOP(ui, table, search);
  else
    SHOWTOP(ui, table);
  showRecordCounter(ui, table, table.CurRec);
}

}  // namespace twinx
