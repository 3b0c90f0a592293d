// Records drawn by the layout of a format file: the two record windows and
// the full-screen view.
#include "search/screens/layout.hpp"

#include <algorithm>
#include <cctype>

#include "tui/frame.hpp"
#include "table/screens/records.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

constexpr int kLastColumn = 80;
constexpr size_t kMaxPages = 40;

// Where the items of a layout land: screen row = item row + rowShift,
// screen column = item column + colShift; an item is placed when its row
// lies in firstItemRow..lastItemRow, and a following GET is drawn while the
// cursor row is at most lastCursorRow.
struct Placement {
  int rowShift, colShift;
  int firstItemRow, lastItemRow;
  int lastCursorRow;
};

bool sameWord(const std::string& word, const char* keyword) {
  std::string w = word;
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w == keyword;
}

struct Painter {
  Ui& ui;
  const std::vector<std::string>& fields;
  platform::CodePage page;  // of the table, and of its format file's texts
  int row = 0, col = 0;  // the cursor: where the next text would go

  const std::string& field(int f) const {
    static const std::string none;
    return f >= 0 && f < static_cast<int>(fields.size()) ? fields[f] : none;
  }
  // Write text at (r, c), cut at the last column; the cursor follows it.
  void write(int r, int c, const std::string& text, uint8_t attr) {
    int room = std::max(0, kLastColumn - c + 1);
    row = r;
    col = c + PRINTTABLE(ui, text, page, r, c, attr, 0, static_cast<size_t>(room));
  }
};

// What a SAY shows: a literal without its quotes, "!" for a name that is
// no field, and a field's value for a field.
std::string sayText(const Painter& p, const std::string& argument) {
  if (isQuotedText(argument)) return quotedText(argument);
  if (argument == "!") return "!";
  return p.field(valueOf(argument));
}

// Draw the items from `first` up to the next page break; returns the index
// of that page break (or the item count).
size_t drawItems(Ui& ui, const TableState& table, const SearchState& search,
                 const std::vector<std::string>& fields, size_t first, const Placement& where) {
  const std::vector<FormatItem>& items = search.Items;
  Painter p{ui, fields, table.TableCodePage};
  uint8_t sayAttr = ui.attr(RecordWindowSlot), getAttr = ui.attr(RecordFieldsSlot);
  bool previousPlaced = false;
  size_t i = first;
  for (; i < items.size() && !isPageBreak(items[i]); ++i) {
    const FormatItem& item = items[i];
    int itemRow = valueOf(item[1]);
    if (itemRow > 0) {
      int r = itemRow + where.rowShift, c = valueOf(item[2]) + where.colShift;
      previousPlaced = itemRow >= where.firstItemRow && itemRow <= where.lastItemRow && c >= 1 &&
                       c <= kLastColumn;
      if (!previousPlaced) continue;
      if (sameWord(item[3], "SAY"))
        p.write(r, c, sayText(p, item[4]), sayAttr);
      else
        p.write(r, c, p.field(valueOf(item[4])), getAttr);
    } else if (sameWord(item[1], "GET") && previousPlaced && p.row <= where.lastCursorRow &&
               p.col <= kLastColumn) {
      int c = p.col < kLastColumn ? p.col + 1 : p.col;
      p.write(p.row, c, p.field(valueOf(item[2])), getAttr);
    } else {
      previousPlaced = false;
    }
  }
  return i;
}

Placement topWindow(const Ui& ui) { return {0, 0, 1, ui.MidRow - 1, ui.MidRow - 1}; }

Placement bottomWindow(const Ui& ui) {
  int shift = ui.LowerFieldRow - 3;
  return {shift, 0, 1, ui.ScreenLines - 3 - shift, ui.ScreenLines - 3};
}

Placement fullScreen(const Ui& ui) { return {-2, -1, 1, ui.ScreenLines, ui.ScreenLines - 1}; }

void showProgressBox(Ui& ui) {
  SAVESCREEN(ui, 3);
  POPBOX(ui, ui.MidRow - 1, ui.MidRow + 1, 20, 60);
  PRINTAT(ui, "Please wait, analyzing format file.", 0, ui.MidRow, 24, ui.attr(DialogSlot) | 0x80);
}

void showViewBox(Ui& ui) {
  SAVESCREEN(ui, 4);
  POPBOX(ui, ui.ScreenLines - 2, ui.ScreenLines - 1, 63, 79);
  PRINTAT(ui, "PgUp, PgDn, Esc", 0, ui.ScreenLines - 2, 63, ui.attr(DialogSlot));
  PRINTAT(ui, "-R- to remove box", 0, ui.ScreenLines - 1, 63, ui.attr(DialogSlot));
}

}  // namespace

void ANALYZEFORMAT(Ui& ui, const TableState& table, SearchState& search, std::string& fileName) {
  std::vector<std::string> lines;
  int status = readFormatLayout(fileName, lines);
  std::vector<FormatItem> items;
  if (status == FormatAnalysed) {
    showProgressBox(ui);
    if (!analyseLayout(table, lines, items)) status = FormatNoLayout;
    RESTSCREEN(ui, 3);
  }
  keepFormat(search, status, std::move(items), fileName);
}

void FMTTOP(Ui& ui, TableState& table, const SearchState& search) {
  drawItems(ui, table, search, table.TopFields, 0, topWindow(ui));
  showTopNotices(ui, table);
}

void FMTBOTTOM(Ui& ui, TableState& table, const SearchState& search) {
  drawItems(ui, table, search, table.BottomFields, 0, bottomWindow(ui));
  showBottomNotices(ui, table);
}

void FMTVIEW(Ui& ui, const TableState& table, const SearchState& search) {
  const std::vector<std::string>& fields = search.ZoomWhich == 1 ? table.TopFields : table.BottomFields;
  const size_t count = search.Items.size();
  SAVESCREEN(ui, 1);
  std::vector<size_t> starts{0};  // first item of each page seen so far
  size_t page = 0;
  for (;;) {
    CLEAR(ui, 1, 1, ui.ScreenLines, 80, ' ', ui.attr(RecordWindowSlot));
    size_t pageEnd = drawItems(ui, table, search, fields, starts[page], fullScreen(ui));
    showViewBox(ui);
    bool turned = false;
    while (!turned) {
      Key key = GETKEY(ui);
      // The key's last character decides: 'I' and 'Q' have the codes of
      // PgUp and PgDn and turn the page as well.
      int code = key.empty() ? 0 : static_cast<unsigned char>(key.back());
      if (code == keys::PgUp) {
        if (page > 0) {
          --page;
          turned = true;
        }
      } else if (code == keys::PgDn) {  // only to a page that holds an item
        if (pageEnd + 1 < count && page + 1 < kMaxPages) {
          starts.resize(page + 1);
          starts.push_back(pageEnd + 1);
          ++page;
          turned = true;
        }
      } else if (code == 'R' || code == 'r') {
        RESTSCREEN(ui, 4);
      } else if (code == keys::Esc) {
        RESTSCREEN(ui, 1);
        return;
      }
    }
  }
}

}  // namespace twinx
