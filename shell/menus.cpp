#include "shell/menus.hpp"

#include "shell/frame.hpp"
#include "tui/dialog.hpp"
#include "tui/help.hpp"
#include "tui/keyboard.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

constexpr int kMsgNeedsTable = 21;

bool needsTable(Twinx& t) {
  if (t.table.NoTableOpen) {
    showMessage(t.ui, kMsgNeedsTable);
    return true;
  }
  return false;
}

void quit(Twinx& t) {
  CLEAR(t.ui, 1, 1, t.ui.ScreenLines, 80, ' ', 0x07);
  throw platform::ProgramEnd{0, ""};
}

}  // namespace

void FKEYLINE(Ui& ui) {
  gotoRC(ui, ui.ScreenLines - 1, 1);
  const auto& pairs = menus::FKeyLegend.items;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    setColour(ui, MenuLetterSlot);
    PRINTCUR(ui, pairs[i]);
    setColour(ui, MenuBarSlot);
    PRINTCUR(ui, ":" + pairs[i + 1] + (i + 2 < pairs.size() ? " " : ""));
  }
  gotoRC(ui, ui.ScreenLines - 2, 1);
}

int menuPass(Twinx& t, const MenuList& list, const std::string& hotLetters, int& item,
             const std::string& helpTopic, bool withLegend) {
  Ui& ui = t.ui;
  ui.MenuHotKeys = menuKeys(ui, hotLetters);
  LOADMENU(ui, list);
  if (withLegend) FKEYLINE(ui);
  ui.MenuChoice = item;
  MENUBAR(ui);
  item = ui.MenuChoice;
  if (ui.MenuScan >= 59 && ui.MenuScan <= 68) {
    ui.HelpTopic = helpTopic;
    FKEYACTION(t, ui.MenuScan);
    return 0;
  }
  return ui.MenuChoice;
}

void FKEYACTION(Twinx& t, int scan) {
  if (scan == 59) {
    SHOWHELP(t.ui);
    return;
  }
  if (t.table.NoTableOpen) return;
}

void FILEMENU(Twinx& t) {
  int item = 1;
  for (;;) {
    int choice = menuPass(t, menus::File, "UIPSLNER", item, "FileHelp:", false);
    switch (choice) {
      case 0: break;
      case 2: case 3: case 4: case 6: case 7: needsTable(t); break;
      case 8: return;
      case 9: CLEARBAR(t.ui); return;
      default: break;
    }
  }
}

void UTILMENU(Twinx& t) {
  int item = 1;
  for (;;) {
    int choice = menuPass(t, menus::Utils, "SR", item, "UtilHelp:", false);
    if (choice == 2 || choice == 3) break;
  }
  CLEARBAR(t.ui);
}

void searchCommand(Twinx& t) {
  if (needsTable(t)) return;
}

void gotoCommand(Twinx& t) {
  if (needsTable(t)) return;
}

void mainMenuChoice(Twinx& t, int choice) {
  switch (choice) {
    case 1: FILEMENU(t); break;
    case 2: searchCommand(t); break;
    case 3: gotoCommand(t); break;
    case 4: UTILMENU(t); break;
    case 5:
      t.ui.HelpTopic = "about:";
      SHOWHELP(t.ui);
      break;
    case 6: quit(t);
    default: break;
  }
}

void MAINMENU(Twinx& t) {
  VIDINIT(t.ui);
  for (;;) {
    try {
      int choice = menuPass(t, menus::Main, "FSGUAQ", t.shell.MainItem, "General:", true);
      if (choice) mainMenuChoice(t, choice);
    } catch (const platform::IoFailure& failure) {
      ERRTRAP(t, failure.code);
    }
  }
}

void ERRTRAP(Twinx& t, int errorNumber) {
  Ui& ui = t.ui;
  if (ui.Colors[DialogSlot].fore == 0) {
    ui.Colors[DialogSlot] = ColourSlot{15, 0, makeAttr(15, 0), "15", "0"};
    ui.Colors[DialogHighSlot] = ColourSlot{0, 7, makeAttr(0, 7), "0", "7"};
  }
  if (!t.table.NoTableOpen) {
    showMessage(ui, 29);
    throw platform::ProgramEnd{1, ""};
  }
  throw platform::ProgramEnd{1, "Error #:" + numText(errorNumber) + " encountered." + "Terminating program."};
}

}  // namespace twinx
