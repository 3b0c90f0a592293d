#pragma once
#include <string>

#include "tui/ui.hpp"

namespace twinx {

struct InputResult {
  std::string text;
  bool cancelled = false;
  Key endKey;
};

// The one-line input dialog: a prompt and a field of `width` positions in a
// small centred box. The title is not shown; it selects the field's
// character class.
InputResult INPUTBOX(Ui& ui, const std::string& title, const std::string& prompt, int width,
                     const std::string& text);

}  // namespace twinx
