#pragma once
// State of the text user interface: the screen, its geometry, the colour
// slots, the screen save slots, the box variables, the dialog, menu and pick
// state. One Ui lives for the whole run; every drawing operation works on it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/codepage.hpp"
#include "platform/console.hpp"
#include "platform/display.hpp"

namespace twinx {

using platform::Key;

class FunctionKeys;

// One colour slot: foreground 0-15 (16 or more blinks), background 0-7, and
// the attribute byte computed from them. `foreText`/`backText` keep the
// numbers as they were read, for the colour editor.
struct ColourSlot {
  int fore = 0;
  int back = 0;
  uint8_t attr = 0;
  std::string foreText;
  std::string backText;
};

// Slot numbers of the eleven colours (index into Ui::Colors).
enum ColourSlotNo {
  MenuBarSlot = 1,
  MenuItemSlot,
  MenuLetterSlot,
  RecordWindowSlot,
  RecordFieldsSlot,
  RecordNoticesSlot,
  DialogSlot,
  DialogHighSlot,
  PickBoxSlot,
  PickItemSlot,
  PickLetterSlot
};

// One record of the message file.
struct MessageRecord {
  std::array<std::string, 4> lines;    // 1..3, blank-padded to 34
  std::array<std::string, 4> buttons;  // 1..3, blank-padded to 6
  int buttonCount = 1;
  int defaultButton = 1;
  std::string helpTopic;  // trailing blanks removed
};

// The key text of Esc, which follows a menu's hot letters in its hot keys.
inline const std::string EscKey(1, static_cast<char>(platform::keys::Esc));
// The arrow that starts each notice of the record windows.
inline const std::string NoticeArrow(1, '\x18');
// The key texts of the function keys a menu ends on, in the order of the
// legend: F1, F3..F10, F2 (20 characters).
inline const std::string FKeyCodes = [] {
  namespace k = platform::keys;
  std::string codes;
  for (int scan : {k::F1, k::F3, k::F4, k::F5, k::F6, k::F7, k::F8, k::F9, k::F10, k::F2})
    codes += {'\0', static_cast<char>(scan)};
  return codes;
}();

// The number of messages in the message file.
constexpr int MessageCount = 33;
// The message numbers and the texts that fill a message (tui/dialog.hpp).
enum class Msg : int;
struct MsgArgs;
struct DialogSpec;

struct Ui {
  Ui(platform::Console& keys, int lines = 25) : console(keys), screen(lines) {}

  platform::Console& console;
  platform::Display screen;

  // Geometry, fixed at start-up.
  int ScreenLines = 25;
  int MidRow = 12;
  int LowerFieldRow = 14;
  int FieldRows = 8;
  int ColourDisplay = 1;
  int NarrowShadow = 0;

  // Colour slots 1..11 and the colour in force for writes at the cursor.
  std::array<ColourSlot, 12> Colors;
  uint8_t CurrentAttr = 0x07;
  const ColourSlot& colour(int slot) const { return Colors[slot]; }
  uint8_t attr(int slot) const { return Colors[slot].attr; }

  // Box variables used by POPBOX and DRAWFRAME.
  int BoxTop = 0, BoxBottom = 0, BoxLeft = 0, BoxRight = 0;
  std::string BoxTitle;

  // Screen save slots 1..4.
  std::array<std::vector<platform::Cell>, 5> SaveSlots;

  // Dialogs and messages.
  std::array<MessageRecord, MessageCount + 1> Messages;  // 1..MessageCount
  // The help topic F1 shows: the last message shown sets its own.
  std::string HelpTopic = "General:";
  // Told of each message SHOWMSG shows, as its box opens; unset in the
  // program. Tests set it to see what the program said.
  std::function<void(Msg, const MsgArgs&)> messageShown;
  // Told of each dialog box as it opens, and with nullptr as it closes with
  // its answer; unset in an interactive run. Batch mode, which has nobody
  // to answer a box, keeps the box left waiting to report its words.
  std::function<void(const DialogSpec*)> dialogWaiting;

  // Menu bar state kept from one bar to the next: the first item of the
  // page PICK1234 showed last (it starts from it while the current item is
  // on that page).
  int MenuFirstShown = 1;
  // What a function key in a menu runs (tui/menu.hpp); installed once by
  // the program, null when none is (the keys are then ignored).
  FunctionKeys* functionKeys = nullptr;

  // Pick box state kept from one box to the next: the first entry of the
  // page shown when the last box ended (PICBOX starts from it while the
  // current entry is on that page).
  int PickFirstShown = 1;

  // Set by the colour editor when it redrew the main screen itself.
  int ColorsRedrawn = 0;

  // Where the message and help files are looked for after the current
  // directory: beside the program, then the installed data directory.
  std::vector<std::filesystem::path> dataDirs;
};

// The path of a data file shipped with the program: the current directory
// first, then each of ui.dataDirs (names matched case-blind). Empty when
// none holds it.
std::string findDataFile(const Ui& ui, const std::string& name);

}  // namespace twinx
