// The field names of the record windows, the title line and the Info box.
#include "table/screens/open.hpp"

#include <algorithm>

#include "tui/frame.hpp"
#include "table/codepage.hpp"
#include "table/dbf.hpp"
#include "table/screens/records.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr char kHorizontal = '\xc4';

// The first 10 bytes of field f's name, zero fill shown as blanks.
std::string shownName(const TableState& table, int f) {
  std::string name = table.FieldTable[f].name();
  for (char& c : name)
    if (c == '\0') c = ' ';
  return name;
}

int namedRows(const Ui& ui, const TableState& table) { return std::min(ui.FieldRows, table.FieldCount); }

}  // namespace

void titleLine(Ui& ui, const TableState& table) {
  PRINTAT(ui, std::string(78, kHorizontal), 0, 1, 2, ui.attr(RecordWindowSlot));
  uint8_t notices = ui.attr(RecordNoticesSlot);
  PRINTGLYPHS(ui, fileTitle(table.TableName), 1, 2, notices);
  PRINTAT(ui, "(Reading:         1 )", 0, 1, 40, notices);
  // Record 1 of an empty table lies beyond its end: the counter blinks.
  showRecordCounter(ui, table, 1);
}

std::vector<platform::Glyph> fileTitle(const std::string& name) {
  constexpr size_t kRoom = 38 - 9;  // columns 2..39 less "(File: " and " )"
  return programGlyphs("(File: ") + platform::nameGlyphs(name, kRoom) + programGlyphs(" )");
}

void TOPNAMES(Ui& ui, const TableState& table) {
  for (int f = 1; f <= namedRows(ui, table); ++f)
    PRINTTABLE(ui, shownName(table, f), table.TableCodePage, f + 2, 3, ui.attr(RecordWindowSlot));
}

void BOTTOMNAMES(Ui& ui, const TableState& table) {
  for (int f = 1; f <= namedRows(ui, table); ++f)
    PRINTTABLE(ui, shownName(table, f), table.TableCodePage, ui.LowerFieldRow + f - 1, 3,
               ui.attr(RecordWindowSlot));
}

void FIELDLIST(Ui& ui, TableState& table) {
  uint8_t window = ui.attr(RecordWindowSlot);
  for (int f = 1; f <= namedRows(ui, table); ++f) {
    int row = ui.LowerFieldRow + f - 1;
    PRINTTABLE(ui, shownName(table, f), table.TableCodePage, row, 3, window);
    PRINTAT(ui, std::string(1, table.FieldTable[f].type()), 0, row, 17, window);
    PRINTAT(ui, numText(table.FieldTable[f].length()), 0, row, 33, window);
  }
  uint8_t notices = ui.attr(RecordNoticesSlot);
  PRINTAT(ui, "Field Name", 0, ui.MidRow, 3, notices);
  PRINTAT(ui, "Type", 0, ui.MidRow, 17, notices);
  PRINTAT(ui, "Length", 0, ui.MidRow, 33, notices);
  table.FieldListShown = 1;
}

void TABLEINFO(Ui& ui, const TableState& tb) {
  SAVESCREEN(ui, 1);
  // The title lies inside the frame's 39 cells, between "[" and "]".
  constexpr size_t kTitleRoom = 39 - 3 - 6;
  POPBOX(ui, ui.MidRow - 3, ui.MidRow + 3, 21, 59, programGlyphs("File: ") + platform::nameGlyphs(tb.TableName, kTitleRoom));
  const int top = ui.MidRow - 3;
  const uint8_t attr = ui.attr(DialogSlot);
  const std::vector<uint8_t>& h = tb.TableHeader;
  uint64_t count = headerRecordCount(tb);
  // 64-bit: a header count of up to 2^32 - 1 records of up to 65535 bytes.
  uint64_t size = static_cast<uint64_t>(tb.HeaderLength) + count * static_cast<uint64_t>(tb.RecordLength()) + 1;
  PRINTAT(ui, "# of Records: " + rightAlign(std::to_string(count), 10), 0, top + 1, 28, attr);
  PRINTAT(ui, "Record Size.: " + rightAlign(std::to_string(tb.RecordLength()), 10), 0, top + 2, 28, attr);
  PRINTAT(ui, "Size of File: " + rightAlign(std::to_string(size), 10), 0, top + 3, 28, attr);
  // Right-aligned with the numbers above; a four-digit year takes the
  // label's second blank.
  PRINTAT(ui, "Last Updated: " + rightAlign(updateDate(h[1], h[2], h[3]), 10), 0, top + 4, 28, attr);
  PRINTAT(ui, "Code Page...: " + rightAlign(codePageText(tb), 10), 0, top + 5, 28, attr);
  GETKEY(ui);
  RESTSCREEN(ui, 1);
}

}  // namespace twinx
