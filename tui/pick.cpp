// Pick boxes: a framed list in columns and pages, chosen with the cursor
// keys, Enter, a hot letter or Esc; the field list and the file picker.
#include "tui/pick.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/files.hpp"
#include "platform/text.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/picklayout.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

// The most entries a box handles. PICBOX, pickHotKeys and the functions that build or place lists
// apply the same limit, so entry numbers and hot-letter positions agree.
constexpr int kMaxPickEntries = 400;
constexpr uint8_t kShadowAttr = 0x07;
// Stands in the hot-key string where a disabled entry's letter was. Replacing the letter rather
// than removing it keeps the later letters at their entries' positions.
constexpr char kDisabledKey = static_cast<char>(200);

// The frame characters of a border style as the bytes of a text.
struct FrameText {
  char tl, tr, bl, br, h, v;
};

FrameText frameText(int style) {
  const FrameChars& f = frameChars(style);
  auto c = [](uint8_t byte) { return static_cast<char>(byte); };
  return {c(f.tl), c(f.tr), c(f.bl), c(f.br), c(f.h), c(f.v)};
}

// One run of PICBOX: the box's geometry, colours and the page shown.
struct PickBox {
  // PICBOX fills this by position, so the order of the members down to highAttr matters. The
  // entries are referred to, not copied, and must outlive the box.
  Ui& ui;
  const std::vector<PickEntry>& entries;
  std::string hotKeys;  // as pickHotKeys prepares them
  int page, top, left, bottom, right;
  uint8_t entryAttr, frameAttr, letterAttr, highAttr;
  // The number of entries in use, which may be less than entries.size(). Entry numbers run from 1
  // to n, and 0 stands for no entry.
  int n = 0;
  PickLayout layout;
  // The entry in the top left slot of the page; rows and columns are counted from it.
  int first = 1;

  const PickEntry& at(int i) const { return entries[static_cast<size_t>(i - 1)]; }
  const std::string& entry(int i) const { return at(i).text; }
  bool disabled(int i) const { return at(i).disabled; }
  // The range is tested first, so searches may call this with a number just outside the list.
  bool selectable(int i) const { return i >= 1 && i <= n && !disabled(i) && !at(i).separator; }
  bool onPage(int i) const { return i >= first && i < first + layout.perPage(); }
  // Entries run down a column before going on to the next. With 5 rows and first = 1, entry 8 has
  // offset 7: third row (7 % 5 = 2), second column (7 / 5 + 1 = 2).
  int rowOf(int i) const { return top + 1 + (i - first) % layout.rows; }
  int colOf(int i) const { return pickColumn(layout, left, (i - first) / layout.rows + 1); }
  // Cells of an entry's slot that lie inside the frame.
  int visibleWidth(int i) const { return std::clamp(right - colOf(i), 0, layout.width); }

  int firstSelectable() const {
    for (int i = 1; i <= n; ++i)
      if (selectable(i)) return i;
    return 0;
  }
  int lastSelectable() const {
    for (int i = n; i >= 1; --i)
      if (selectable(i)) return i;
    return 0;
  }
  // The nearest selectable entry from i onward (the last one when none follows).
  int forwardFrom(int i) const {
    // With nothing selectable, last is 0 and the result is 0 for any i from 1 up.
    const int last = lastSelectable();
    while (i <= last && !selectable(i)) ++i;
    return std::min(i, last);
  }
  // The nearest selectable entry from i back (the first one when none precedes).
  int backFrom(int i) const {
    while (i >= 1 && !selectable(i)) --i;
    return i >= 1 ? i : firstSelectable();
  }
};

void drawFrame(PickBox& box, int style) {
  const FrameText f = frameText(style);
  const int inner = std::max(0, box.right - box.left - 1);
  Ui& ui = box.ui;
  PRINTAT(ui, f.tl + std::string(inner, f.h) + f.tr, box.page, box.top, box.left, box.frameAttr);
  // The inside is filled in the entry colours, not the frame's, so that blank space matches the
  // entries drawn later.
  for (int r = box.top + 1; r < box.bottom; ++r) {
    PRINTAT(ui, std::string(1, f.v), box.page, r, box.left, box.frameAttr);
    PRINTAT(ui, std::string(inner, ' '), box.page, r, box.left + 1, box.entryAttr);
    PRINTAT(ui, std::string(1, f.v), box.page, r, box.right, box.frameAttr);
  }
  PRINTAT(ui, f.bl + std::string(inner, f.h) + f.br, box.page, box.bottom, box.left,
          box.frameAttr);
}

// The shadow falls to the lower right. For a box from column 10 to 30 it covers columns 31 and 32
// from the row below the top, and columns 12 to 32 under the bottom; the narrow form covers column
// 31, and 11 to 31.
void drawShadow(PickBox& box, bool narrow) {
  const int farRight = box.right + (narrow ? 1 : 2);
  for (int r = box.top + 1; r <= box.bottom + 1; ++r)
    PAINTAT(box.ui, box.page, r, box.right + 1, kShadowAttr, farRight - box.right);
  const int from = box.left + (narrow ? 1 : 2);
  PAINTAT(box.ui, box.page, box.bottom + 1, from, kShadowAttr, farRight - from + 1);
}

void drawEntry(PickBox& box, int i) {
  const int row = box.rowOf(i), col = box.colOf(i);
  const int w = box.layout.width;
  if (box.at(i).separator) {
    // Drawn from two columns left of the slot, which for the first column is the left frame side,
    // so the tee pieces join the frame. The line is width + 4 characters long and meets the right
    // side when right is left + width + 3.
    PRINTAT(box.ui, '\xC3' + std::string(w + 2, '\xC4') + '\xB4', box.page, row, col - 2,
            box.frameAttr);
    return;
  }
  std::string text = box.entry(i);
  // Pads short texts and cuts long ones at the frame, so an entry wider than its box does not
  // overwrite the border.
  text.resize(box.visibleWidth(i), ' ');
  const uint8_t attr = box.disabled(i) ? box.letterAttr : box.entryAttr;
  const auto& glyphs = box.at(i).glyphs;
  if (!glyphs.empty())
    PRINTGLYPHS(box.ui, platform::glyphCells(glyphs, 0, text.size()), row, col, attr);
  else
    PRINTAT(box.ui, text, box.page, row, col, attr);
  const int hot = box.at(i).hotPos;
  // A hot letter in the part cut off is not painted, as its column would fall on or past the
  // frame.
  if (hot > 0 && hot <= static_cast<int>(text.size()))
    PAINTAT(box.ui, box.page, row, col + hot - 1, box.letterAttr, 1);
}

void drawPage(PickBox& box) {
  const int inner = std::max(0, box.right - box.left - 1);
  // Blanks the inside first, because a new page may hold fewer entries than the one it replaces.
  for (int r = box.top + 1; r < box.bottom; ++r)
    PRINTAT(box.ui, std::string(inner, ' '), box.page, r, box.left + 1, box.entryAttr);
  for (int i = box.first; i <= box.n && box.onPage(i); ++i) drawEntry(box, i);
}

void highlight(PickBox& box, int i) {
  // The range test matters for an empty box, where the current entry is 0.
  if (i >= 1 && i <= box.n && box.onPage(i))
    PAINTAT(box.ui, box.page, box.rowOf(i), box.colOf(i), box.highAttr, box.visibleWidth(i));
}

// The position of a one-character key among the hot letters, Esc giving
// n + 1; 0 when it is neither.
int hotLetterChoice(const PickBox& box, char c) {
  const std::string& keys = box.hotKeys;
  // Without an Esc in the string, find gives npos and min turns that into the full length, so the
  // whole string counts as letters.
  const size_t letters = std::min(keys.find('\x1b'), keys.size());
  // Esc ends the box just when the hot-key string lists it; otherwise it gives 0 and the box stays
  // open.
  if (c == '\x1b') return letters < keys.size() ? box.n + 1 : 0;
  for (size_t p = 0; p < letters; ++p) {
    const int i = static_cast<int>(p) + 1;
    if (keys[p] == c && !(i <= box.n && box.disabled(i))) return i;
  }
  return 0;
}

// The position of a function-key code in the part after Esc; 0 when absent.
int functionKeyChoice(const PickBox& box, const Key& key) {
  const std::string& keys = box.hotKeys;
  const size_t esc = keys.find('\x1b');
  if (esc == std::string::npos) return 0;
  // The result is a byte position in the hot-key string, not a key number. With two letters, then
  // Esc, the first two-byte code gives 4 and the second 6, both above the 3 that Esc gives.
  // Starting after Esc keeps the letters out of the search.
  const size_t at = keys.find(key, esc + 1);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The entry a cursor key moves to from `current`.
int moveCursor(const PickBox& box, int scan, int current) {
  namespace k = platform::keys;
  // Needs at least one selectable entry, since the clamps below use last as an upper bound of 1 or
  // more; runPickKeys checks this before calling.
  const int firstSel = box.firstSelectable();
  const int last = box.lastSelectable();
  const int column = box.layout.rows;
  // One less than a page, so PgDn from the first entry of a page lands on its last: with 10 to a
  // page, 1 goes to 10, then 19.
  const int pageStep = box.layout.perPage() - 1;
  switch (scan) {
    case k::Home: return firstSel;
    case k::End: return last;
    case k::Up: {
      // Steps over separators and disabled entries, and wraps to the last selectable entry when
      // none lies above.
      int i = current - 1;
      while (i >= 1 && !box.selectable(i)) --i;
      return i >= 1 ? i : last;
    }
    case k::Down: {
      int i = current + 1;
      while (i <= last && !box.selectable(i)) ++i;
      return i <= last ? i : firstSel;
    }
    case k::Left:
      // Going back by the number of rows lands on the same row one column to the left: with 5
      // rows, 8 goes to 3. If that entry cannot be selected, the search goes on away from the
      // starting point.
      return current <= firstSel ? last : box.backFrom(std::max(1, current - column));
    case k::Right:
      return current >= last ? firstSel : box.forwardFrom(std::min(last, current + column));
    case k::PgUp:
      // The page keys search back towards the starting point instead, so skipping unselectable
      // entries shortens the step rather than lengthening it.
      return current <= firstSel ? last : box.forwardFrom(std::clamp(current - pageStep, 1, last));
    case k::PgDn:
      return current >= last ? firstSel : box.backFrom(std::clamp(current + pageStep, 1, last));
    default: return current;
  }
}

// Read keys from `current` on until the box ends.
PickResult runPickKeys(PickBox& box, int current) {
  // Expects the page drawn and the current entry highlighted already.
  Ui& ui = box.ui;
  for (;;) {
    // Drops keys typed ahead before each wait, so a held cursor key does not run on after its
    // release.
    KBCLEAR(ui);
    const Key key = GETKEY(ui);
    PickResult result;
    int scan = 0;
    if (key.size() == 1) {
      const char c = upperAscii(key[0]);
      result.key = static_cast<unsigned char>(c);
      // Checked before Enter and before any movement. Both the typed key and the prepared hot
      // letters are in upper case, so either case matches.
      if (const int q = hotLetterChoice(box, c)) {
        result.choice = q;
        return result;
      }
      if (c == '\r') {
        result.choice = current;
        return result;
      }
    } else {
      scan = scanOf(key);
      result.scan = scan;
      if (const int q = functionKeyChoice(box, key)) {
        result.choice = q;
        return result;
      }
    }
    // With nothing to select there is nowhere to move; the box then waits for a key that ends it.
    if (box.lastSelectable() == 0) continue;
    // Redrawing the entry takes off the highlight. A key that moves nothing passes through here
    // too and has the highlight put back below.
    drawEntry(box, current);
    current = std::clamp(moveCursor(box, scan, current), 1, box.lastSelectable());
    if (!box.onPage(current)) {
      // Called with the present start, so the page shifts just far enough to bring the new entry
      // into view.
      box.first = pickFirstShown(box.layout, box.first, current, box.n);
      drawPage(box);
    }
    highlight(box, current);
  }
}

}  // namespace

PickLayout pickLayout(const std::vector<std::string>& items, int top, int left, int bottom, int right) {
  PickLayout layout;
  const int n = static_cast<int>(items.size());
  for (const std::string& item : items) layout.width = std::max(layout.width, static_cast<int>(item.size()));
  // The columns left between the frame sides after one blank on the left and one on the right.
  const int room = right - left - 3;
  layout.rows = std::max(1, bottom - top - 1);
  // Worked out in long long, so the products compared in the gap loop do not overflow int.
  const long long cells = static_cast<long long>(room) * layout.rows;
  int gap = 1;
  // Widens the gap while the entries still fit the area, then takes one back. With room 45, 10
  // rows and 20 entries 12 wide, the gap grows to 10 and drops to 9, giving 45 / 21 = 2 columns of
  // 10. Without the test for n, an empty list would keep the product at 0 and the loop would not
  // end.
  if (n > 0) {
    while (static_cast<long long>(gap + layout.width + 1) * n < cells) ++gap;
    if (gap > 1) --gap;
  }
  layout.gap = gap;
  layout.columns = std::max(1, room / (gap + layout.width));
  return layout;
}

int pickColumn(const PickLayout& layout, int left, int j) {
  // Column j counts from 1, and its text starts after the frame and one blank. With left 16, width
  // 12 and gap 9, columns 1 and 2 start at 18 and 39.
  return left + 2 + (j - 1) * (layout.width + layout.gap);
}

int pickFirstShown(const PickLayout& layout, int first, int current, int n) {
  // A list that fits on one page starts at 1, whatever start an earlier box left behind.
  if (n <= layout.perPage()) return 1;
  first = std::max(first, 1);
  while (current < first) first -= layout.rows;
  // Stepping back by whole columns can pass the beginning; the current entry is still on the page
  // after this correction.
  first = std::max(first, 1);
  while (current >= first + layout.perPage()) first += layout.rows;
  // The page has moved by whole columns, not whole pages: with 10 rows and a page of 30, going
  // from entry 30 to 31 changes the start from 1 to 11.
  return first;
}

std::pair<int, int> fileBoxColumns(int n) {
  // More names get a wider box, and each of the four is centred on column 40; 30 names, for
  // instance, get columns 16 to 64.
  if (n > 80) return {4, 76};
  if (n > 40) return {8, 72};
  if (n > 20) return {16, 64};
  return {32, 48};
}

std::string pickHotKeys(const PickSpec& spec) {
  std::string keys = spec.hotKeys;
  const int n = std::min(static_cast<int>(spec.entries.size()), kMaxPickEntries);
  const size_t letters = std::min(keys.find('\x1b'), keys.size());
  for (size_t p = 0; p < letters; ++p) {
    const int i = static_cast<int>(p) + 1;
    // Letters before Esc are put in upper case to match the typed key. What follows Esc is left
    // alone, as those bytes are key codes and not letters.
    keys[p] = i <= n && spec.entries[p].disabled ? kDisabledKey : upperAscii(keys[p]);
  }
  return keys;
}

PickResult PICBOX(Ui& ui, int page, const PickSpec& spec, uint8_t entryAttr, int frameStyle,
                  uint8_t frameAttr, uint8_t letterAttr, uint8_t highlightAttr,
                  int /*marksColumn: one column of marks here*/, int narrowShadow) {
  // The box refers to spec.entries, while the hot keys are a prepared copy. The screen beneath is
  // not saved here; a caller that wants it back does so itself, as PICKFIELD and PICKFILE do.
  PickBox box{ui,         spec.entries, pickHotKeys(spec), page,       spec.top,  spec.left,
              spec.bottom, spec.right,   entryAttr,         frameAttr,  letterAttr, highlightAttr};
  box.n = std::min(static_cast<int>(spec.entries.size()), kMaxPickEntries);
  // A separator takes its width from the slots, never widens them.
  std::vector<std::string> texts;
  for (int i = 1; i <= box.n; ++i) texts.push_back(box.at(i).separator ? std::string() : box.entry(i));
  box.layout = pickLayout(texts, spec.top, spec.left, spec.bottom, spec.right);

  drawFrame(box, frameStyle);
  if (!spec.noShadow) drawShadow(box, narrowShadow != 0);

  int current = spec.current;
  if (box.lastSelectable() > 0) {
    // Starts on the wanted entry or the next selectable one after it, falling back to the last
    // selectable.
    current = box.forwardFrom(std::clamp(current, 1, box.n));
  } else {
    // With nothing selectable the number is just kept in range, and an empty list gives 0.
    current = std::clamp(current, box.n > 0 ? 1 : 0, box.n);
  }
  // Starts from the page the last box left, so reopening a list shows it where it stood; a
  // different box in between changes that start.
  box.first = pickFirstShown(box.layout, ui.PickFirstShown, current, box.n);
  drawPage(box);
  highlight(box, current);
  PickResult result = runPickKeys(box, current);
  ui.PickFirstShown = box.first;
  return result;
}

PickResult PICKLIST(Ui& ui, const PickSpec& spec) {
  return PICBOX(ui, 0, spec, ui.attr(PickBoxSlot), 2, ui.attr(PickBoxSlot), ui.attr(PickLetterSlot),
                ui.attr(PickItemSlot), 1, ui.NarrowShadow);
}

PickResult PICKFIELD(Ui& ui, const std::vector<PickField>& fields, int current) {
  PickSpec spec;
  // Takes entry number 1, so fields[k] is choice k + 2 and choice 1 means no field.
  spec.entries.push_back({"Not defined"});
  const size_t count = std::min<size_t>(fields.size(), 128);
  for (size_t k = 0; k < count; ++k) {
    const PickField& f = fields[k];
    spec.entries.push_back({f.glyphs.empty() ? f.name : standInText(f.glyphs), 0, f.memo, f.glyphs});
  }
  spec.top = 14;
  spec.bottom = 14 + ui.FieldRows;
  // These sides leave room for 11 characters, the length of "Not defined". As that entry is always
  // present, no second column fits.
  spec.left = 33;
  spec.right = 47;
  // Esc is the one hot key, and it gives the number of entries plus 1.
  spec.hotKeys = EscKey;
  spec.current = current;
  SAVESCREEN(ui, 3);
  const PickResult result = PICKLIST(ui, spec);
  RESTSCREEN(ui, 3);
  return result;
}

FilePickResult PICKFILE(Ui& ui, const std::string& mask) {
  FilePickResult result;
  const std::string pattern = mask.empty() ? "*.*" : mask;
  // Every name is read and sorted before the list is cut to what the box
  // holds, so the names kept are the first ones in order, without gaps.
  std::vector<std::string> names = GETDIR(pattern, SIZE_MAX);
  if (names.empty()) {
    SHOWMSG(ui, Msg::NoFileMatches, {.line2 = pattern});
    // Lets the caller tell an empty directory match from a pick that was cancelled.
    result.noFiles = true;
    return result;
  }
  // In byte order, ASCII capitals come before small letters.
  std::sort(names.begin(), names.end());  // by the names' bytes
  if (names.size() > kMaxPickEntries) names.resize(kMaxPickEntries);
  PickSpec spec;
  size_t longest = 0;
  // An entry shows the name's own characters; its text holds their cells'
  // stand-ins, so that the layout counts cells.
  for (const std::string& name : names) {
    PickEntry entry;
    entry.glyphs = platform::nameGlyphs(name);
    entry.text = standInText(entry.glyphs);
    longest = std::max(longest, entry.text.size());
    spec.entries.push_back(std::move(entry));
  }
  const int n = static_cast<int>(names.size());
  auto [left, right] = fileBoxColumns(n);
  // Names longer than the box is wide widen it about the middle, up to
  // columns 4 to 76, so that they are not cut more than need be.
  while (right - left - 3 < static_cast<int>(longest) && left > 4) {
    // Ten names start at columns 32 to 48 with room for 13. For a name of 25 cells the box grows
    // to 28 to 52 (room 21), then 24 to 56 (room 29), and stops.
    left = std::max(4, left - 4);
    right = std::min(76, right + 4);
  }
  spec.left = left;
  spec.right = right;
  // The box is MidRow + 1 rows high with its frame; longer lists go on in further columns and
  // pages.
  spec.top = ui.MidRow / 2;
  spec.bottom = ui.MidRow / 2 + ui.MidRow;
  spec.hotKeys = EscKey;
  SAVESCREEN(ui, 2);
  result.pick = PICKLIST(ui, spec);
  RESTSCREEN(ui, 2);
  // The entry shows the name; the name chosen is the file system's own.
  if (result.pick.entered() && result.pick.choice >= 1 && result.pick.choice <= n)
    result.name = names[static_cast<size_t>(result.pick.choice - 1)];
  return result;
}

std::vector<std::string> GETDIR(const std::string& mask, size_t limit) {
  return platform::listFiles(mask, limit);
}

// An empty name counts as not existing, without asking the file system.
bool EXIST(const std::string& name) { return !name.empty() && platform::fileExists(name); }

// The sides of the box are not set here; they have to be filled in before the list is shown, for
// example by placeWidePickBox.
PickSpec pickSpecOf(const std::vector<std::string>& entries) {
  PickSpec spec;
  const size_t n = std::min<size_t>(entries.size(), kMaxPickEntries);
  for (size_t i = 0; i < n; ++i) spec.entries.push_back({entries[i]});
  spec.hotKeys = EscKey;
  return spec;
}

void placeWidePickBox(const Ui& ui, PickSpec& spec) {
  const int n = std::min(static_cast<int>(spec.entries.size()), kMaxPickEntries);
  // Centres a box with one row per entry. With MidRow 12 and 25 screen lines, 10 entries give top
  // 6 and bottom 17; 20 entries would give top 1, so the tallest box, rows 2 to 23, is used.
  int top = ui.MidRow - (n + 2) / 2;
  if (n < ui.ScreenLines - 2 && top >= 2 && top + n + 1 <= ui.ScreenLines - 2) {
    spec.top = top;
    spec.bottom = top + n + 1;
  } else {
    spec.top = 2;
    // Stopping two rows above the last line leaves a row for the shadow, which lies just under the
    // box, and keeps both off the bottom row.
    spec.bottom = ui.ScreenLines - 2;
  }
  spec.left = 2;
  spec.right = 79;
}

}  // namespace twinx
