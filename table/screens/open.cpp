// Opening a table, its field names and its Info box.
#include "table/screens/open.hpp"

#include "index/open.hpp"
#include "params/paramrules.hpp"
#include "platform/files.hpp"
#include "platform/text.hpp"
#include "tui/inputbox.hpp"
#include "shell/frame.hpp"
#include "table/codepage.hpp"
#include "table/dbf.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/pick.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr char kHorizontal = '\xc4';


// The last part of a name (after its directory) holds no extension.
bool lacksExtension(const std::string& name) {
  return name.substr(DIRPART(name).size()).find('.') == std::string::npos;
}

// The first 10 bytes of field f's name, zero fill shown as blanks.
std::string shownName(const TableState& table, int f) {
  std::string name = table.FieldTable[f].name();
  for (char& c : name)
    if (c == '\0') c = ' ';
  return name;
}

int namedRows(const Twinx& t) { return std::min(t.ui.FieldRows, t.table.FieldCount); }

void titleLine(Twinx& t) {
  Ui& ui = t.ui;
  PRINTAT(ui, std::string(78, kHorizontal), 0, 1, 2, ui.attr(RecordWindowSlot));
  uint8_t notices = ui.attr(RecordNoticesSlot);
  PRINTGLYPHS(ui, fileTitle(t.table.TableName), 1, 2, notices);
  PRINTAT(ui, "(Reading:         1 )", 0, 1, 40, notices);
}

}  // namespace

std::vector<platform::Glyph> fileTitle(const std::string& name) {
  constexpr size_t kRoom = 38 - 9;  // columns 2..39 less "(File: " and " )"
  return programGlyphs("(File: ") + platform::nameGlyphs(name, kRoom) + programGlyphs(" )");
}

std::string DIRPART(const std::string& path) {
  size_t sep = path.find_last_of("\\/");
  // The case is kept: upper-casing a directory could name another one on a
  // case-sensitive file system.
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

void RESETTABLE(Twinx& t) {
  TableState& tb = t.table;
  tb.CurRec = 1;
  tb.BottomRec = 0;
  tb.NoTableOpen = 0;
  t.search.FormatActive = 0;
  t.shell.SwapRecord = 0;
  tb.FieldListShown = 1;
  t.params.ExcludeFieldNo = 0;
  t.params.Search1FieldNo = 0;
  t.params.Search2FieldNo = 0;
  t.search.PairAction = 0;
  tb.TableFile.close();
  if (t.index.IndexKind == "FoxBase") {
    CURSORRESET(t);
    t.index.IndexKind.clear();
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
    std::string chosen;
    PICKFILE(ui, mask, chosen);
    if (ui.MenuKey != 13 || ui.PickFailed || chosen.empty()) {
      tb.NoTableOpen = 1;
      return;
    }
    tb.TableName = DIRPART(mask) + chosen;
  }
  if (lacksExtension(tb.TableName)) tb.TableName += ".dbf";
  if (!EXIST(tb.TableName)) {
    tb.NoTableOpen = 1;
    showMessage(ui, 3, tb.TableName);
    return;
  }
  OPENTABLE(t);
}

void OPENTABLE(Twinx& t) {
  Ui& ui = t.ui;
  TableState& tb = t.table;
  tb.TopFields.assign(129, std::string());
  tb.RecordBuffer.clear();
  tb.TableFile.close();
  int status = OPENDBF(tb);
  if (status != TableOpened) {
    tb.NoTableOpen = 1;
    if (status == CannotOpen)
      showMessage(ui, 19);
    else
      showMessage(ui, 20, tb.TableName);
    return;
  }
  tb.NoTableOpen = 0;
  tb.TableCodePage = tableCodePage(tb);
  t.params.Params[0] = tb.TableName;
  setDefaultParams(t.params);
  t.index.IndexKind.clear();
  t.index.IndexInUse = 0;
  tb.BottomShown = 0;
  FIRSTMEMOFIELD(tb);
  titleLine(t);
  setColour(ui, RecordWindowSlot);
  gotoRC(ui, ui.ScreenLines - 2, 1);
  tb.CurRec = 1;
  tb.BottomFields.assign(tb.FieldCount + 1, std::string());
  tb.BottomBuffer = tb.RecordBuffer;
  CLEARWINDOWS(ui);
}

void TOPNAMES(Twinx& t) {
  for (int f = 1; f <= namedRows(t); ++f)
    PRINTTABLE(t.ui, shownName(t.table, f), t.table.TableCodePage, f + 2, 3, t.ui.attr(RecordWindowSlot));
}

void BOTTOMNAMES(Twinx& t) {
  for (int f = 1; f <= namedRows(t); ++f)
    PRINTTABLE(t.ui, shownName(t.table, f), t.table.TableCodePage, t.ui.LowerFieldRow + f - 1, 3,
               t.ui.attr(RecordWindowSlot));
}

void FIELDLIST(Twinx& t) {
  Ui& ui = t.ui;
  uint8_t window = ui.attr(RecordWindowSlot);
  for (int f = 1; f <= namedRows(t); ++f) {
    int row = ui.LowerFieldRow + f - 1;
    PRINTTABLE(ui, shownName(t.table, f), t.table.TableCodePage, row, 3, window);
    PRINTAT(ui, std::string(1, t.table.FieldTable[f].type()), 0, row, 17, window);
    PRINTAT(ui, numText(t.table.FieldTable[f].length()), 0, row, 33, window);
  }
  uint8_t notices = ui.attr(RecordNoticesSlot);
  PRINTAT(ui, "Field Name", 0, ui.MidRow, 3, notices);
  PRINTAT(ui, "Type", 0, ui.MidRow, 17, notices);
  PRINTAT(ui, "Length", 0, ui.MidRow, 33, notices);
  t.table.FieldListShown = 1;
}

std::string updateDate(int yearByte, int month, int day) {
  // Writers store years since 1900 or the year modulo 100.
  std::string year = yearByte >= 80 && yearByte <= 99 ? std::to_string(yearByte)
                     : yearByte >= 100                ? std::to_string(1900 + yearByte)
                                                      : std::to_string(2000 + yearByte);
  return std::to_string(month) + "/" + std::to_string(day) + "/" + year;
}

void TABLEINFO(Twinx& t) {
  Ui& ui = t.ui;
  const TableState& tb = t.table;
  SAVESCREEN(ui, 1);
  // The title lies inside the frame's 39 cells, between "[" and "]".
  constexpr size_t kTitleRoom = 39 - 3 - 6;
  POPBOX(ui, ui.MidRow - 3, ui.MidRow + 3, 21, 59, programGlyphs("File: ") + platform::nameGlyphs(tb.TableName, kTitleRoom));
  ui.BoxTitle.clear();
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
