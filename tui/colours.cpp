#include "tui/colours.hpp"

#include <cctype>

#include "platform/files.hpp"
#include "tui/screen.hpp"

namespace twinx {

const char* const kColourDefaults = "14,0,1,7,13,0,14,1,1,7,15,4,15,5,1,7,15,4,1,7,13,4";
const char* const kMonochromeDefaults = " 7,0,0,7,1,0,7,0,0,7,7,0,0,7,7,0,7,0,0,7,0,7,0,7";

namespace {

// Numbers separated by commas and line ends, leading blanks skipped. A word
// that is not a whole number makes the list unusable.
std::optional<std::vector<std::string>> splitNumbers(const std::string& text, size_t wanted) {
  std::vector<std::string> out;
  std::string word;
  auto flush = [&]() -> bool {
    size_t start = word.find_first_not_of(" \t");
    std::string w = start == std::string::npos ? "" : word.substr(start);
    while (!w.empty() && (w.back() == ' ' || w.back() == '\t')) w.pop_back();
    word.clear();
    if (w.empty()) return true;
    size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
    if (i == w.size() || w.size() > 6) return false;
    for (; i < w.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
    out.push_back(w);
    return true;
  };
  for (char c : text) {
    if (out.size() >= wanted) break;
    if (c == '\x1a') break;  // a DOS end-of-file byte: the text ends there
    if (c == ',' || c == '\r' || c == '\n') {
      if (!flush()) return std::nullopt;
    } else {
      word += c;
    }
  }
  if (out.size() < wanted && !flush()) return std::nullopt;
  if (out.size() < wanted) return std::nullopt;
  out.resize(wanted);
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> readColourFile() {
  if (!platform::fileExists("twinx.col") || platform::CANOPEN("twinx.col")) return std::nullopt;
  platform::File f;
  if (!f.open("twinx.col", platform::File::Mode::Read)) return std::nullopt;
  int64_t size = f.size();
  if (size <= 0 || size > 65536) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  if (f.readAt(0, text.data(), size) != size) return std::nullopt;
  return splitNumbers(text, 22);
}

std::vector<std::string> builtinColours(int colourDisplay) {
  return *splitNumbers(colourDisplay ? kColourDefaults : kMonochromeDefaults, 22);
}

void setColourSlots(Ui& ui, const std::vector<std::string>& numbers) {
  for (int slot = 1; slot <= 11; ++slot) {
    ColourSlot& s = ui.Colors[slot];
    s.foreText = numbers[2 * (slot - 1)];
    s.backText = numbers[2 * (slot - 1) + 1];
    s.fore = std::stoi(s.foreText);
    s.back = std::stoi(s.backText);
    s.attr = makeAttr(s.fore, s.back);
  }
}

void LOADCOLORS(Ui& ui) {
  // A colour file that cannot be used leaves the built-in scheme in force
  // rather than ending the program.
  auto numbers = readColourFile();
  setColourSlots(ui, numbers ? *numbers : builtinColours(ui.ColourDisplay));
}

}  // namespace twinx
