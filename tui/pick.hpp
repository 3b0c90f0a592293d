#pragma once
// Pick boxes, the field list, the file picker and directory tests.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

// One entry of a pick list.
struct PickEntry {
  // The entry's code page 437 cells.
  std::string text;
  int hotPos = 0;         // cell of the hot letter (1-based), 0 for none
  bool disabled = false;  // shown in the letter colour, never current
  // When not empty, the cells drawn instead of `text` (an entry written in
  // another code page); `text` then holds their code page 437 stand-ins,
  // so that the layout counts cells.
  std::vector<platform::Glyph> glyphs;
  // Drawn as a line across the box instead of its text, never current,
  // not counted in the slot width; set only by the lists that ask for one.
  bool separator = false;
};

// What a pick box lists and how it starts.
struct PickSpec {
  // The entries, at most 400 shown; the user's entry k is entries[k - 1].
  std::vector<PickEntry> entries;
  // The frame's rows and columns.
  int top = 0, left = 0, bottom = 0, right = 0;
  // The keys that end the box besides Enter: the hot letters of entries
  // 1, 2, ... in order, then Esc, then function-key codes.
  std::string hotKeys;
  int current = 1;  // the entry current at first (1-based)
  bool noShadow = false;
};

// How a pick box ended.
struct PickResult {
  // The entry current at Enter or whose hot letter was typed (1-based);
  // n + 1 for Esc; for a function key, the position of its code in the
  // hot-key string (counted from 1).
  int choice = 0;
  int key = 0;   // the character that ended the box, in upper case; 0 for an extended key
  int scan = 0;  // the scan code of the extended key that ended it; 0 for a character
  bool entered() const { return key == platform::keys::Enter; }
};

// A pick list of `entries` (at most 400 kept), none with a hot letter, Esc
// the only hot key, the first entry current; the frame still to be placed.
PickSpec pickSpecOf(const std::vector<std::string>& entries);
// Frame a list of lines across columns 2..79: centred on the middle row
// when its entries fit, else from row 2 to the second-last row.
void placeWidePickBox(const Ui& ui, PickSpec& spec);
// The hot-key string the box matches typed keys against: the hot letters
// in upper case, a disabled entry's letter replaced so that it never
// matches.
std::string pickHotKeys(const PickSpec& spec);

// The box of `spec` drawn on `page` in the colours given, run until Enter,
// a hot key or Esc ends it. The page of entries shown starts from
// ui.PickFirstShown while the current entry is on it, and is left there
// for the next box.
PickResult PICBOX(Ui& ui, int page, const PickSpec& spec, uint8_t entryAttr, int frameStyle,
                  uint8_t frameAttr, uint8_t letterAttr, uint8_t highlightAttr, int marksColumn,
                  int narrowShadow);
// PICBOX on page 0 in the pick box colours, with a double frame.
PickResult PICKLIST(Ui& ui, const PickSpec& spec);

// One field offered by PICKFIELD.
struct PickField {
  std::string name;   // trailing NULs removed
  bool memo = false;  // a memo field is listed but cannot be chosen
  // When not empty, the name's cells in the table's code page.
  std::vector<platform::Glyph> glyphs;
};
// "Not defined" then `fields`, memo fields disabled, starting on entry
// `current`; choice 1 = "Not defined", k + 1 = field k. The screen under
// the box is restored.
PickResult PICKFIELD(Ui& ui, const std::vector<PickField>& fields, int current);

// How PICKFILE ended.
struct FilePickResult {
  bool noFiles = false;  // nothing matched: message 27 was shown, no box
  PickResult pick;       // how the box ended, when there was one
  std::string name;      // the name chosen, as the file system spells it
  bool chosen() const { return !noFiles && pick.entered() && !name.empty(); }
};
// List the files matching `mask` (every file when it is empty) sorted by
// name, and let the user pick one.
FilePickResult PICKFILE(Ui& ui, const std::string& mask);
// The names of the regular files matching `mask`, at most `limit`.
std::vector<std::string> GETDIR(const std::string& mask, size_t limit);
bool EXIST(const std::string& name);

}  // namespace twinx
