#pragma once
// The eleven colour slots, their built-in defaults and the colour file twinx.col.
#include <optional>
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

extern const char* const kColourDefaults;      // 22 numbers
extern const char* const kMonochromeDefaults;  // 24 numbers, the first 22 used

// The 22 numbers of twinx.col as texts, or nothing when the file is missing,
// cannot be opened, holds fewer than 22 numbers or a word that is no number.
std::optional<std::vector<std::string>> readColourFile();
// The 22 built-in numbers for the display kind, as texts.
std::vector<std::string> builtinColours(int colourDisplay);
// Fill slots 1..11 from 22 number texts and compute their attributes.
void setColourSlots(Ui& ui, const std::vector<std::string>& numbers);
void LOADCOLORS(Ui& ui);

}  // namespace twinx
