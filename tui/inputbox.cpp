#include "tui/inputbox.hpp"

#include <string>
#include <vector>

#include "platform/display.hpp"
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

constexpr platform::Glyph kShownAsByte{0, 0};

// The file-system name of an edited field: typed bytes as typed names,
// the characters shown from the name as themselves.
std::string typedText(const std::string& bytes, const std::vector<platform::Glyph>& glyphs) {
  std::string name;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const platform::Glyph g = i < glyphs.size() ? glyphs[i] : kShownAsByte;
    if (g.ch == 0)
      name += platform::typedName(bytes.substr(i, 1));
    else if (g.ch != platform::kWideTail)
      name += platform::glyphsToUtf8({g});
  }
  return name;
}

}  // namespace

InputResult INPUTBOX(Ui& ui, const std::string& title, const std::string& prompt, int width,
                     const std::string& text) {
  int top = ui.ScreenLines / 2 - 2;
  int w = static_cast<int>(prompt.size()) + width + 4;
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
  // The field shows a file name's own characters, each cell with a code
  // page 437 stand-in byte; a text left as it was gives back the caller's
  // bytes, an edited one is a typed name that keeps the characters not
  // typed over.
  std::string shown;
  std::vector<platform::Glyph> shownGlyphs;
  for (const platform::Glyph& g : platform::nameGlyphs(text)) {
    const platform::Cell cell = platform::glyphCell(g, 0);
    shown += static_cast<char>(cell.ch);
    shownGlyphs.push_back(cell.uc != 0 ? g : kShownAsByte);
  }
  std::vector<platform::Glyph> glyphs = shownGlyphs;
  InputResult result{shown, false, ""};
  std::string mask(static_cast<size_t>(width), fieldClass(title));
  int fieldCol = promptCol + static_cast<int>(prompt.size()) + 1;
  for (;;) {
    gotoRC(ui, row, fieldCol);
    int pos = 1;
    STRINP(ui, result.text, mask, pos, result.endKey, &glyphs);
    if (result.endKey.size() == 1 && result.endKey != "\t") break;
  }
  RESTSCREEN(ui, 3);
  if (result.text == shown && glyphs == shownGlyphs)
    result.text = text;
  else
    result.text = typedText(result.text, glyphs);
  result.cancelled = isEsc(result.endKey);
  return result;
}

}  // namespace twinx
