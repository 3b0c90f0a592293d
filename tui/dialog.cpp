/*
 * Reads the message file into records and shows messages and other texts in modal boxes with up to
 * three buttons. SHOWMSG and showLines each build a DialogSpec, save the screen, and pass the spec
 * through SHOWDIALOG to DIALOGBX, which draws it and loops on keys until a button or Esc is
 * chosen. The same records can also be turned into one line of plain text without drawing.
 * LOADMSGS must have filled ui.Messages before a message is shown.
 */
#include "tui/dialog.hpp"

#include <algorithm>
#include <cctype>

#include "platform/files.hpp"
#include "tui/help.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

// Three lines of 34 bytes (0 to 101), three labels of 6 (102 to 119), the button count at 121, the
// default button at 122 and the help topic at 123 to 136. Bytes 120, 137 and 138 are not read.
constexpr size_t kRecordSize = 139;

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Limits a digit to 1..3, which keeps the button count within the three labels of a record.
int digitOr(char c, int fallback) { return (c >= '1' && c <= '3') ? c - '0' : fallback; }

// A button's inside is 6 columns: "Yes" starts at (6 - 3) / 2 = 1 and gives " Yes  ", and a longer
// label loses its end.
std::string centredLabel(const std::string& label) {
  std::string inner(6, ' ');
  size_t start = label.size() >= 6 ? 0 : (6 - label.size()) / 2;
  for (size_t i = 0; i < label.size() && start + i < 6; ++i) inner[start + i] = label[i];
  return inner;
}

// The line with its first placeholder replaced by `arg`.
std::string fillPlaceholder(const std::string& line, const std::string& arg) {
  size_t at = line.find('@');
  if (at == std::string::npos) return line;
  // Trimming cannot move or remove the @, since only blanks and NULs at the end go, so `at` stays
  // valid. It drops the padding to 34 columns that would otherwise follow the argument's text.
  std::string trimmed = trimRight(line);
  return trimmed.substr(0, at) + arg + trimmed.substr(at + 1);
}

// The same as glyph cells, the argument a file name; nothing when the line
// has no placeholder.
std::vector<platform::Glyph> placeholderGlyphs(const std::string& line, const std::string& name) {
  const size_t at = line.find('@');
  // An empty result makes DIALOGBX print the plain text line instead.
  if (at == std::string::npos) return {};
  const std::string trimmed = trimRight(line);
  return programGlyphs(trimmed.substr(0, at)) + platform::nameGlyphs(name) +
         programGlyphs(trimmed.substr(at + 1));
}

}  // namespace

void parseMessages(Ui& ui, const std::string& image) {
  for (int n = 1; n <= MessageCount; ++n) {
    std::string rec(kRecordSize, ' ');
    size_t start = (n - 1) * kRecordSize;
    // Record 2 starts at byte 139. The test is needed because substr throws when the start lies
    // beyond the end; a partial last record is padded with blanks below.
    if (start < image.size()) rec = image.substr(start, kRecordSize);
    rec.resize(kRecordSize, ' ');
    MessageRecord& m = ui.Messages[n];
    for (int i = 1; i <= 3; ++i) {
      m.lines[i] = rec.substr((i - 1) * 34, 34);
      m.buttons[i] = rec.substr(102 + (i - 1) * 6, 6);
    }
    m.buttonCount = digitOr(rec[121], 1);
    // May exceed the button count in a record; DIALOGBX clamps it when the box opens.
    m.defaultButton = digitOr(rec[122], 1);
    m.helpTopic = trimRight(rec.substr(123, 14));
  }
}

void LOADMSGS(Ui& ui) {
  std::string path = findDataFile(ui, "TWINX.MSG");
  platform::File f;
  if (path.empty() || !f.open(path, platform::File::Mode::Read))
    throw platform::ProgramEnd{1, "TWINX.MSG file not found.  Cannot continue."};
  std::string image(MessageCount * kRecordSize, ' ');
  int64_t got = f.readAt(0, image.data(), static_cast<int64_t>(image.size()));
  // A read that returns nothing or fails leaves an empty image, so each message becomes blank with
  // one button rather than ending the program.
  image.resize(got > 0 ? static_cast<size_t>(got) : 0);
  parseMessages(ui, image);
}

// The strings are code page 437 line-drawing bytes: two borders around the 6-column label make the
// 8 columns.
void drawButton(Ui& ui, int row, int col, const std::string& label, uint8_t attr) {
  PRINTAT(ui, "\xda\xc4\xc4\xc4\xc4\xc4\xc4\xbf", 0, row, col, attr);
  PRINTAT(ui, "\xb3" + centredLabel(label) + "\xb3", 0, row + 1, col, attr);
  PRINTAT(ui, "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xd9", 0, row + 2, col, attr);
}

int DIALOGBX(Ui& ui, const DialogSpec& spec, int top, int fore, int back, int highFore, int highBack) {
  // The hook gets a pointer to the caller's spec when the box opens and null when it closes, so
  // the pointer must not be kept past that.
  if (ui.dialogWaiting) ui.dialogWaiting(&spec);
  const bool big = spec.big;
  int left = big ? 10 : 20, right = big ? 70 : 60;
  // A small box has text on top + 1 to top + 3 and buttons on top + 5 to top + 7; a large one has
  // text to top + 6 and buttons from top + 8. Changing the line limits means changing these
  // heights too.
  int bottom = top + (big ? 10 : 7);
  const size_t textLines = big ? kBigBoxLines : kSmallBoxLines;
  uint8_t normal = makeAttr(fore, back), high = makeAttr(highFore, highBack);
  DRAWBOX(ui, left, top, right, bottom, "", 1, 0, fore, back, 0);
  SHADOW(ui, top, bottom + 2, left + 1, right + 2);
  // A line longer than the box (a long file name in a message) is cut at
  // its right edge: it never runs over the frame.
  const size_t room = static_cast<size_t>(right - left - 1);
  // Runs over the box's rows, not the spec's lines: missing lines print as empty and extra ones
  // are dropped.
  for (size_t i = 0; i < textLines; ++i) {
    const int row = top + 1 + static_cast<int>(i);
    const std::string line = i < spec.lines.size() ? spec.lines[i] : std::string();
    // `glyphs` may be shorter than `lines`, so the index is checked first.
    if (i >= spec.glyphs.size() || spec.glyphs[i].empty())
      PRINTAT(ui, line.substr(0, room), 0, row, left + 2, normal);
    else
      PRINTGLYPHS(ui, platform::glyphCells(spec.glyphs[i], 0, std::min(room, spec.glyphs[i].size())), row,
                  left + 2, normal);
  }
  const int buttonCount = std::clamp(static_cast<int>(spec.buttons.size()), 1, kMostButtons);
  auto label = [&](int b) {
    return b <= static_cast<int>(spec.buttons.size()) ? spec.buttons[static_cast<size_t>(b - 1)] : std::string();
  };
  // Centres the group, with 10 columns from one button to the next: two buttons take columns 31 to
  // 38 and 41 to 48.
  int start = buttonCount == 1 ? 36 : (buttonCount == 2 ? 31 : 26);
  int buttonRow = bottom - 2;
  auto draw = [&](int b, bool highlighted) {
    drawButton(ui, buttonRow, start + 10 * (b - 1), label(b), highlighted ? high : normal);
  };
  int current = std::clamp(spec.defaultButton, 1, buttonCount);
  for (int b = 1; b <= buttonCount; ++b) draw(b, b == current);
  // Each button adds two characters, so position / 2 + 1 is its number: "Yes" and "No" give
  // "yYnN", and N at position 3 means button 2. An empty label adds two NULs to keep the count,
  // and the key test below excludes NUL. When two labels share a letter, the first wins.
  std::string letters;
  for (int b = 1; b <= buttonCount; ++b) {
    const std::string text = label(b);
    char c = text.empty() ? '\0' : text[0];
    letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  auto move = [&](int to) {
    // The old button must be redrawn before `current` changes; only these two buttons are touched.
    draw(current, false);
    current = to;
    draw(current, true);
  };
  // -1 means still waiting, because 0 is already the answer for Esc.
  int result = -1;
  while (result < 0) {
    Key key = GETKEY(ui);
    int scan = scanOf(key);
    if (key == "\t" || scan == keys::Right || scan == keys::Down) {
      move(current == buttonCount ? 1 : current + 1);
    } else if (scan == keys::Left || scan == keys::ShiftTab || scan == keys::Up) {
      move(current == 1 ? buttonCount : current - 1);
    } else if (key == "\r" || key == " ") {
      result = current;
    } else if (isEsc(key)) {
      result = 0;
    } else if (key.size() == 1 && key[0] != '\0') {
      size_t q = letters.find(key[0]);
      if (q != std::string::npos) {
        move(static_cast<int>(q) / 2 + 1);
        result = current;
      }
    }
  }
  if (ui.dialogWaiting) ui.dialogWaiting(nullptr);
  return result;
}

int SHOWMSG(Ui& ui, Msg msg, const MsgArgs& args) {
  const int n = static_cast<int>(msg);
  // An unknown number returns the same 0 as Esc, before the messageShown hook is called.
  if (n < 1 || n > MessageCount) return 0;
  if (ui.messageShown) ui.messageShown(msg, args);
  const MessageRecord& m = ui.Messages[n];
  // Entry 0 is unused so that the index matches the lines, which count from 1.
  const std::array<const std::string*, 4> texts{nullptr, &args.line1, &args.line2, &args.line3};
  DialogSpec spec;
  for (int i = 1; i <= 3; ++i) {
    // Arguments are numbers and file names: a name shows its own characters.
    spec.lines.push_back(fillPlaceholder(m.lines[i], platform::displayName(*texts[i])));
    spec.glyphs.push_back(placeholderGlyphs(m.lines[i], *texts[i]));
  }
  for (int b = 1; b <= m.buttonCount; ++b) spec.buttons.push_back(trimRight(m.buttons[b]));
  spec.defaultButton = m.defaultButton;
  // Set before the box opens, so that F1 finds this message's topic while the box waits.
  ui.HelpTopic = m.helpTopic;
  SAVESCREEN(ui, 2);
  const int result = SHOWDIALOG(ui, spec);
  RESTSCREEN(ui, 2);
  // Help opens only after the saved screen is back. A topic that starts with "None" has no help;
  // on a one-button message, choosing that button counts as choosing the last.
  if (result == m.buttonCount && ui.HelpTopic.rfind("None", 0) != 0) SHOWHELP(ui);
  return result;
}

namespace {

// Strips blanks from both ends of the line; a blank line adds nothing, not even a separator.
void appendWords(std::string& text, const std::string& line) {
  std::string words = trimRight(line);
  size_t start = words.find_first_not_of(' ');
  if (start == std::string::npos) return;
  if (!text.empty()) text += ' ';
  text += words.substr(start);
}

}  // namespace

std::string messageText(const Ui& ui, Msg msg, const MsgArgs& args) {
  std::string text;
  const int n = static_cast<int>(msg);
  if (n < 1 || n > MessageCount) return text;
  const MessageRecord& m = ui.Messages[n];
  appendWords(text, fillPlaceholder(m.lines[1], args.line1));
  appendWords(text, fillPlaceholder(m.lines[2], args.line2));
  appendWords(text, fillPlaceholder(m.lines[3], args.line3));
  return text;
}

std::string dialogText(const DialogSpec& spec) {
  std::string text;
  bool paragraph = false;  // a blank line came: what follows is a sentence of its own
  for (const std::string& line : spec.lines) {
    if (line.find_first_not_of(' ') == std::string::npos) {
      // Blank lines before any text do not count, which also guarantees that text.back() below has
      // a character to look at.
      paragraph = !text.empty();
      continue;
    }
    // "Done", a blank line and "Go on?" become "Done. Go on?"; text already ending in punctuation
    // gets no extra stop.
    if (paragraph && std::string_view(".:?!").find(text.back()) == std::string_view::npos) text += '.';
    paragraph = false;
    appendWords(text, line);
  }
  return text;
}

int SHOWDIALOG(Ui& ui, const DialogSpec& spec) {
  const ColourSlot& d = ui.colour(DialogSlot);
  const ColourSlot& h = ui.colour(DialogHighSlot);
  return DIALOGBX(ui, spec, ui.MidRow - 3, d.fore, d.back, h.fore, h.back);
}

int showLines(Ui& ui, const std::vector<std::string>& lines, const std::vector<std::string>& buttons,
              int defaultButton) {
  constexpr size_t kWidth = kBigLineWidth;
  std::vector<std::string> wrapped;
  for (const std::string& line : lines) {
    std::string rest = line;
    while (rest.size() > kWidth) {
      // The search starts at index 56, so a blank just after 56 full characters still allows a
      // line of the whole width. A blank at index 0 is refused because it would cut off an empty
      // line.
      size_t cut = rest.rfind(' ', kWidth);
      if (cut == std::string::npos || cut == 0) {
        // Not inside the bytes of one UTF-8 character of a name.
        cut = kWidth;
        while (cut > 1 && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80) --cut;
      }
      wrapped.push_back(rest.substr(0, cut));
      // The blank at the break is dropped, while a cut inside a word loses nothing. `cut` is at
      // least 1, so the loop always advances.
      rest = rest.substr(rest[cut] == ' ' ? cut + 1 : cut);
    }
    wrapped.push_back(rest);
  }
  DialogSpec spec;
  spec.big = true;
  // Wrapped lines beyond the sixth are not shown.
  for (size_t i = 0; i < kBigBoxLines; ++i) {
    const std::string line = i < wrapped.size() ? wrapped[i] : "";
    spec.lines.push_back(line);
    // The lines name files: a name shows its own characters.
    if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      spec.glyphs.push_back(platform::nameGlyphs(line));
    else
      spec.glyphs.emplace_back();
  }
  const size_t count = std::min<size_t>(buttons.size(), kMostButtons);
  spec.buttons.assign(buttons.begin(), buttons.begin() + static_cast<std::ptrdiff_t>(count));
  spec.defaultButton = defaultButton;
  SAVESCREEN(ui, 2);
  const int result = SHOWDIALOG(ui, spec);
  RESTSCREEN(ui, 2);
  return result;
}

}  // namespace twinx
