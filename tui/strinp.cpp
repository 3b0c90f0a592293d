// The one-line editor. The field is edited in place on the screen under a
// mask that says, position by position, which characters may be typed.
#include <algorithm>
#include <vector>

#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

constexpr char kFill = '\xb1';

bool isSeparator(char c) {
  return c == ' ' || c == '.' || c == '\\' || c == '/' || c == '"' || c == kFill;
}

bool isExitKey(const Key& k) {
  if (k == "\r" || k == "\x1b") return true;
  int scan = scanOf(k);
  return scan == keys::Up || scan == keys::Down || scan == keys::PgUp || scan == keys::PgDn ||
         (scan >= keys::F1 && scan <= keys::F10);
}

// The character `c` as accepted under mask class `m`, or 0 when refused.
char acceptUnderMask(unsigned char m, char c) {
  bool required = m & 0x80;
  char cls = static_cast<char>(m & 0x7F);
  if (required && c == ' ') return 0;
  auto digit = [](char x) { return x >= '0' && x <= '9'; };
  char upper = static_cast<char>(c & ~0x20);
  char lower = static_cast<char>(c | 0x20);
  bool isUpper = upper >= 'A' && upper <= 'Z';
  bool isLower = lower >= 'a' && lower <= 'z';
  switch (cls) {
    case '#': return (digit(c) || c == '-' || c == '.' || c == ' ') ? c : 0;
    case '9': return digit(c) ? c : 0;
    case '@': return (digit(c) || c == ' ') ? c : 0;
    case 'A': return isUpper ? upper : 0;
    case 'a': return isLower ? lower : 0;
    case 'B': return c == ' ' ? c : (isUpper ? upper : 0);
    case 'b': return c == ' ' ? c : (isLower ? lower : 0);
    default: return c;
  }
}

constexpr platform::Glyph kPlain{0, 0};

struct Editor {
  Ui& ui;
  std::string field;
  std::string mask;
  // The glyph each position shows in place of its byte (a file name's own
  // characters), kPlain where the byte shows; empty when none does.
  std::vector<platform::Glyph> glyphs;
  int row, col;
  int pos;
  int width;      // cells of the field on the screen: the caller's mask
  int first = 1;  // the position shown in the field's first cell
  bool insert = false;
  int dir = 1;  // skip direction

  int len() const { return static_cast<int>(field.size()); }
  bool fixed(int p) const { return mask[p - 1] == ' '; }
  char& at(int p) { return field[p - 1]; }
  bool special(int p) const { return !glyphs.empty() && glyphs[p - 1].ch != 0; }
  bool blankAt(int p) const { return !special(p) && (field[p - 1] == ' ' || field[p - 1] == kFill); }
  // Position p shows its byte from now on. A double-width character it was
  // half of is no longer whole: its other half becomes a "?".
  void makePlain(int p) {
    if (!special(p)) return;
    const size_t i = static_cast<size_t>(p - 1);
    if (glyphs[i].ch == platform::kWideTail && i > 0 && glyphs[i - 1].ch != 0) {
      glyphs[i - 1] = kPlain;
      field[i - 1] = '?';
    }
    if (i + 1 < glyphs.size() && glyphs[i + 1].ch == platform::kWideTail) {
      glyphs[i + 1] = kPlain;
      field[i + 1] = '?';
    }
    glyphs[i] = kPlain;
  }

  // A text longer than the field scrolls inside it: the cells show the
  // positions first..first + width - 1, moved just enough to hold the cursor.
  void show() {
    if (pos < first) first = pos;
    if (pos > first + width - 1) first = pos - width + 1;
    first = std::clamp(first, 1, std::max(1, len() - width + 1));
    draw(static_cast<size_t>(first - 1));
  }
  // The field's cells from position from + 1 on.
  void draw(size_t from) {
    if (glyphs.empty()) {
      PRINTAT(ui, field.substr(from, static_cast<size_t>(width)), 0, row, col, ui.CurrentAttr);
      return;
    }
    std::vector<platform::Glyph> cells;
    for (size_t i = 0; i < field.size(); ++i)
      cells.push_back(glyphs[i].ch != 0 ? glyphs[i] : programGlyphs(field.substr(i, 1))[0]);
    PRINTGLYPHS(ui, platform::glyphCells(cells, from, static_cast<size_t>(width)), row, col, ui.CurrentAttr);
  }
  int cursorColumn() const { return col + pos - first; }
  void buzz() { ERRBUZZ(ui); }

  // The run of positions from p onward with the same mask character.
  int runEnd(int p) const {
    int e = p;
    while (e < len() && mask[e] == mask[p - 1]) ++e;
    return e;
  }
  void deleteAt(int p) {
    int e = runEnd(p);
    makePlain(p);
    for (int i = p; i < e; ++i) at(i) = at(i + 1);
    at(e) = kFill;
    if (!glyphs.empty()) {
      std::copy(glyphs.begin() + p, glyphs.begin() + e, glyphs.begin() + (p - 1));
      glyphs[static_cast<size_t>(e - 1)] = kPlain;
    }
  }
  void insertAt(int p, char c) {
    int e = runEnd(p);
    makePlain(e);
    if (special(p) && glyphs[static_cast<size_t>(p - 1)].ch == platform::kWideTail) makePlain(p);
    for (int i = e; i > p; --i) at(i) = at(i - 1);
    at(p) = c;
    if (!glyphs.empty()) {
      std::copy_backward(glyphs.begin() + (p - 1), glyphs.begin() + (e - 1), glyphs.begin() + e);
      glyphs[static_cast<size_t>(p - 1)] = kPlain;
    }
  }
  void skipFixed() {
    int guard = 2 * len() + 2;
    while (fixed(pos) && guard-- > 0) {
      pos += dir;
      if (pos > len()) {
        pos = len();
        dir = -1;
      } else if (pos < 1) {
        pos = 1;
        dir = 1;
      }
    }
  }
  void keepInRange() {
    if (pos < 1 || pos > len()) {
      pos = std::clamp(pos, 1, len());
      buzz();
    }
  }

  void moveEnd() {
    int last = 0;
    for (int i = 1; i <= len(); ++i)
      if (!blankAt(i)) last = i;
    pos = last == 0 ? 1 : (last == len() ? len() : last + 1);
    dir = -1;
  }
  void wordStep(int step) {
    for (;;) {
      int next = pos + step;
      if (next < 1 || next > len()) return;
      pos = next;
      if (!special(pos) && isSeparator(at(pos))) break;
    }
    if (pos + step >= 1 && pos + step <= len()) pos += step;
  }
  void backspace() {
    if (pos == 1) {
      buzz();
      return;
    }
    int p = pos - 1;
    while (p > 1 && fixed(p)) --p;
    if (fixed(p)) {
      buzz();
      return;
    }
    pos = p;
    deleteAt(pos);
  }
  void typeChar(char c) {
    char accepted = acceptUnderMask(static_cast<unsigned char>(mask[pos - 1]), c);
    if (!accepted) {
      buzz();
      return;
    }
    if (!insert || pos == len()) {
      makePlain(pos);
      at(pos) = accepted;
    } else
      insertAt(pos, accepted);
    if (pos < len()) ++pos;
  }

  // Handles one key; returns true when it ends the editing.
  bool handle(const Key& key) {
    if (isExitKey(key)) return true;
    switch (scanOf(key)) {
      case keys::Left:
        if (pos == 1) buzz(); else --pos;
        dir = -1;
        return false;
      case keys::Right:
        if (pos == len()) buzz(); else ++pos;
        dir = 1;
        return false;
      case keys::Home: pos = 1; return false;
      case keys::End: moveEnd(); return false;
      case keys::Ins: insert = !insert; return false;
      case keys::Del: deleteAt(pos); return false;
      case keys::CtrlLeft: wordStep(-1); return false;
      case keys::CtrlRight: wordStep(1); return false;
      case keys::CtrlEnd:
        for (int i = pos; i <= len(); ++i)
          if (!fixed(i)) {
            makePlain(i);
            at(i) = kFill;
          }
        return false;
      case 0: break;
      default: buzz(); return false;
    }
    if (key == "\b") {
      backspace();
    } else if (key == "\t") {
      buzz();
    } else {
      typeChar(key[0]);
    }
    return false;
  }

  int firstMissingRequired() const {
    for (int i = 1; i <= len(); ++i)
      if ((static_cast<unsigned char>(mask[i - 1]) & 0x80) && blankAt(i))
        return i;
    return 0;
  }

  std::string result() const {
    int n = len();
    while (n > 0 && blankAt(n)) --n;
    std::string out = field.substr(0, static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i)
      if (!special(i) && out[static_cast<size_t>(i - 1)] == kFill) out[static_cast<size_t>(i - 1)] = ' ';
    return out;
  }
};

}  // namespace

void STRINP(Ui& ui, std::string& text, const std::string& mask, int& pos, Key& exitKey,
            std::vector<platform::Glyph>* glyphs) {
  Editor ed{ui, text, mask, {}, ui.screen.cursor().row, ui.screen.cursor().col, pos,
            std::max(1, static_cast<int>(mask.size()))};
  size_t n = std::max(text.size(), mask.size());
  ed.field.resize(n, kFill);
  ed.mask.resize(n, '?');
  if (glyphs && std::any_of(glyphs->begin(), glyphs->end(), [](const platform::Glyph& g) { return g.ch != 0; })) {
    ed.glyphs = *glyphs;
    ed.glyphs.resize(n, kPlain);
  }
  if (!text.empty() && text.find_first_not_of(' ') == std::string::npos)
    std::fill(ed.field.begin(), ed.field.end(), kFill);
  if (ed.pos < 1 || ed.pos > ed.len()) ed.pos = 1;
  for (;;) {
    ed.keepInRange();
    ed.show();
    ed.skipFixed();
    ed.show();
    gotoRC(ui, ed.row, ed.cursorColumn());
    showCursor(ui, true, ed.insert);
    Key key = GETKEY(ui);
    showCursor(ui, false);
    if (!ed.handle(key)) continue;
    if (int missing = ed.firstMissingRequired()) {
      ed.buzz();
      ed.pos = missing;
      continue;
    }
    text = ed.result();
    if (glyphs) {
      glyphs->assign(text.size(), kPlain);
      if (!ed.glyphs.empty()) std::copy_n(ed.glyphs.begin(), text.size(), glyphs->begin());
    }
    // The field shows the result from its start.
    ed.field = text;
    ed.field.resize(std::max(text.size(), static_cast<size_t>(ed.width)), ' ');
    if (!ed.glyphs.empty()) ed.glyphs.resize(ed.field.size(), kPlain);
    ed.draw(0);
    pos = ed.pos;
    exitKey = key;
    return;
  }
}

}  // namespace twinx
