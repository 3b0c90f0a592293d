/*
 * Asks one question in a box centred on the screen and returns the edited text with the key that
 * ended it. The screen beneath is kept in slot 3 while STRINP runs, and is put back before the
 * answer is converted.
 */
#include "params/inputbox.hpp"

#include "platform/files.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

char fieldClass(const std::string& title) {
  return (title == "NewFile" || title == "StartFile" || title == "Parameters" || title == "Report")
             ? 'A'
             : '?';
}

}  // namespace

InputResult INPUTBOX(Ui& ui, const std::string& title, const std::string& prompt, int width,
                     const std::string& text) {
  int top = ui.ScreenLines / 2 - 2;
  int w = static_cast<int>(prompt.size()) + width + 4;
  // Centres on column 40: a 12-character prompt with a 40-wide field gives w = 56 and left = 12.
  int left = 40 - w / 2;
  int row = top + 1;
  SAVESCREEN(ui, 3);
  const ColourSlot& d = ui.colour(DialogSlot);
  DRAWBOX(ui, left - 1, row, left + w, row, "", 2, 0, d.fore, d.back, 0);
  SHADOW(ui, row, top + 3, left, left + w + 2);
  int promptCol = ui.ScreenLines == 25 ? left : left - 1;
  uint8_t attr = ui.attr(DialogSlot);
  PRINTAT(ui, prompt + "[" + std::string(static_cast<size_t>(width), ' ') + "]", 0, row, promptCol, attr);
  setColour(ui, DialogSlot);
  // The field shows a file name as the screen can; a text left as it was
  // gives back the caller's bytes, an edited one is a typed name.
  const std::string shown = platform::displayName(text);
  InputResult result{shown, false, ""};
  std::string mask(static_cast<size_t>(width), fieldClass(title));
  int fieldCol = promptCol + static_cast<int>(prompt.size()) + 1;
  for (;;) {
    gotoRC(ui, row, fieldCol);
    int pos = 1;
    STRINP(ui, result.text, mask, pos, result.endKey);
    // An empty or multi-character end key, or Tab, reopens the field with the text typed so far.
    if (result.endKey.size() == 1 && result.endKey != "\t") break;
  }
  RESTSCREEN(ui, 3);
  result.text = result.text == shown ? text : platform::typedName(result.text);
  // Esc does not undo the edit, so text may differ from the preset even when cancelled is set.
  result.cancelled = isEsc(result.endKey);
  return result;
}

}  // namespace twinx
