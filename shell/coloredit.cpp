// The colour editor: a palette of every foreground and background, the
// eleven colour slots drawn in their own colours, picking with the arrow
// keys, and saving to or removing the colour file twinx.col.
#include "shell/coloredit.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "shell/frame.hpp"
#include "shell/twinx.hpp"
#include "tui/colours.hpp"
#include "tui/dialog.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr int kSlots = 11;
constexpr size_t kLabelWidth = 38;
const char* const kColourFile = "twinx.col";

const std::array<const char*, kSlots + 1> kLabels = {
    "",
    "(1) Menu Bar Fore/Back",
    "(2) Menu Bar Highlighted Item",
    "(3) Menu Bar Highlighted Letter",
    "(4) Record Window Fore/Background",
    "(5) Record Fields Fore/Back",
    "(6) Record Notices Fore/Back",
    "(7) Dialog Boxes Fore/Back",
    "(8) Dialog Boxes High Fore/Back",
    "(9) Pick Boxes Fore/Back",
    "(A) Pick Boxes Highlight Item",
    "(B) Pick Boxes Highlight Letter",
};

// The editing table: each slot's padded label and its two numbers as texts,
// kept as read until the user sets them.
struct ColourTable {
  std::array<std::string, kSlots + 1> label, fore, back;
};

int numberOf(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::exception&) {
    return 0;
  }
}

uint8_t slotAttr(const ColourTable& table, int slot) {
  return makeAttr(numberOf(table.fore[slot]), numberOf(table.back[slot]));
}

// From twinx.col when it holds 22 numbers, else the built-in list for the
// display kind, as at start-up.
ColourTable loadColourTable(const Ui& ui) {
  const std::optional<std::vector<std::string>> read = readColourFile();
  const std::vector<std::string> numbers = read ? *read : builtinColours(ui.ColourDisplay);
  ColourTable table;
  for (int slot = 1; slot <= kSlots; ++slot) {
    table.label[slot] = kLabels[slot];
    table.label[slot].resize(kLabelWidth, ' ');
    table.fore[slot] = numbers[2 * (slot - 1)];
    table.back[slot] = numbers[2 * (slot - 1) + 1];
  }
  return table;
}

void drawPalette(Ui& ui) {
  const uint8_t grey = makeAttr(7, 0);
  PRINTAT(ui, '\xC9' + std::string(24, '\xCD') + '\xBB', 0, 1, 8, grey);
  for (int f = 0; f <= 15; ++f) {
    PRINTAT(ui, "\xBA", 0, f + 2, 8, grey);
    for (int b = 0; b <= 7; ++b) PRINTAT(ui, " X ", 0, f + 2, 9 + 3 * b, makeAttr(f, b));
    PRINTAT(ui, "\xBA", 0, f + 2, 33, grey);
  }
  PRINTAT(ui, '\xC8' + std::string(24, '\xCD') + '\xBC', 0, 18, 8, grey);
}

void drawSlotList(Ui& ui, const ColourTable& table) {
  DRAWBOX(ui, 40, 2, 77, kSlots + 1, "", 2, 0, 14, 0, 0);
  for (int slot = 1; slot <= kSlots; ++slot)
    PRINTAT(ui, table.label[slot], 0, slot + 1, 40, slotAttr(table, slot));
}

void drawEditorScreen(Ui& ui, const ColourTable& table) {
  setColour(ui, 14, 0);
  CLEAR(ui, 1, 1, ui.ScreenLines, 80, ' ', ui.CurrentAttr);
  drawPalette(ui);
  drawSlotList(ui, table);
  const uint8_t white = makeAttr(15, 0);
  PRINTAT(ui, "(R)estore Default Colors", 0, 19, 55, white);
  PRINTAT(ui, "(S)ave Changes and Exit", 0, 20, 55, white);
  PRINTAT(ui, "(X)it, NO SAVE", 0, 21, 55, white);
}

void showChoicePrompt(Ui& ui) {
  const uint8_t white = makeAttr(15, 0);
  showCursor(ui, false);
  PRINTAT(ui, "Enter Choice, then use arrow keys." + std::string(23, ' '), 0, 23, 20, white);
  PRINTAT(ui, "Hit Enter to choose desired color." + std::string(23, ' '), 0, 24, 20, white);
}

// The slot a key chooses (1-9, A, B in either case), else 0.
int slotOfKey(const Key& key) {
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= '1' && c <= '9') return c - '0';
  if (c == 'A' || c == 'a') return 10;
  if (c == 'B' || c == 'b') return 11;
  return 0;
}

// Pick a foreground and background on the palette for one slot; the slot's
// label shows the colour under the cursor. Enter stores the choice.
void pickSlotColour(Ui& ui, ColourTable& table, int slot) {
  const uint8_t white = makeAttr(15, 0);
  PRINTAT(ui, std::string(54, ' '), 0, 23, 20, white);
  PRINTAT(ui, std::string(54, ' '), 0, 24, 20, white);
  PRINTAT(ui, "Working on: " + table.label[slot], 0, 23, 20, white);

  int f = std::clamp(numberOf(table.fore[slot]), 0, 15);
  int b = std::clamp(numberOf(table.back[slot]), 0, 7);
  for (;;) {
    gotoRC(ui, f + 2, 3 * b + 10);
    showCursor(ui, true, false);
    const Key key = GETKEY(ui);
    if (isScan(key, platform::keys::Up) && f > 0) --f;
    if (isScan(key, platform::keys::Down) && f < 15) ++f;
    if (isScan(key, platform::keys::Left) && b > 0) --b;
    if (isScan(key, platform::keys::Right) && b < 7) ++b;
    PRINTAT(ui, table.label[slot], 0, slot + 1, 40, makeAttr(f, b));
    if (key == "\r") break;
  }
  table.fore[slot] = numText(f);
  table.back[slot] = numText(b);
}

void saveColourFile(const ColourTable& table) {
  std::string text;
  for (int slot = 1; slot <= kSlots; ++slot) text += table.fore[slot] + "\r\n" + table.back[slot] + "\r\n";
  platform::File file;
  if (!file.open(kColourFile, platform::File::Mode::Create) ||
      file.writeAt(0, text.data(), static_cast<int64_t>(text.size())) !=
          static_cast<int64_t>(text.size()))
    throw platform::IoFailure(file.lastError() ? file.lastError() : 61, "cannot write twinx.col");
}

// Keys at the choice prompt until S, R or an answered X ends the editor.
void runColourChoices(Ui& ui, ColourTable& table) {
  showChoicePrompt(ui);
  for (;;) {
    const Key key = GETKEY(ui);
    const char c = key.size() == 1 ? key[0] : '\0';
    if (const int slot = slotOfKey(key)) {
      pickSlotColour(ui, table, slot);
      showChoicePrompt(ui);
    } else if (c == 'X' || c == 'x') {
      SAVESCREEN(ui, 2);
      if (SHOWMSG(ui, Msg::AskDiscardColours) == 1) {
        ui.ColorsRedrawn = 0;
        return;
      }
    } else if (c == 'R' || c == 'r') {
      platform::removeFile(kColourFile);  // no file there is no error
      return;
    } else if (c == 'S' || c == 's') {
      saveColourFile(table);
      return;
    }
  }
}

}  // namespace

void COLOREDIT(Twinx& t) {
  Ui& ui = t.ui;
  ui.ColorsRedrawn = 1;
  ColourTable table = loadColourTable(ui);
  drawEditorScreen(ui, table);
  runColourChoices(ui, table);
  showCursor(ui, false);
  LOADCOLORS(ui);
  if (ui.ColorsRedrawn) DRAWFRAME(t);
}

}  // namespace twinx
