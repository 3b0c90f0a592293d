/*
 * Turns menu choices and function keys into work on the session. MAINMENU shows the top bar again
 * and again and hands each choice to a command or to the File or Utils menu, which loop in the
 * same way. The commands check the shared Twinx state first, such as whether a table is open or an
 * index is in use, and then call the table, search, index or parameter code. The main loop has no
 * exit of its own: the program is left by a ProgramEnd thrown from quit or ERRTRAP and caught in
 * main.
 */
#include "shell/menus.hpp"

#include "shell/indexbuild.hpp"
#include "shell/indexopen.hpp"
#include "params/screens/navigate.hpp"
#include "shell/params.hpp"
#include "search/screens/actions.hpp"
#include "search/screens/layout.hpp"
#include "shell/searches.hpp"
#include "tui/frame.hpp"
#include "shell/session.hpp"
#include "shell/undo.hpp"
#include "table/dbf.hpp"
#include "table/screens/memoview.hpp"
#include "table/screens/open.hpp"
#include "table/screens/records.hpp"
#include "shell/coloredit.hpp"
#include "tui/dialog.hpp"
#include "tui/help.hpp"
#include "tui/keyboard.hpp"
#include "tui/menu.hpp"
#include "tui/screen.hpp"

namespace twinx {
namespace {

// True means the command must not run, and the user has already been told why.
bool needsTable(Twinx& t) {
  if (t.table.NoTableOpen) {
    SHOWMSG(t.ui, Msg::NoTableOpen);
    return true;
  }
  return false;
}

// Blanks the screen and leaves by exception; the empty text makes main print nothing.
void quit(Twinx& t) {
  CLEAR(t.ui, 1, 1, t.ui.ScreenLines, 80, ' ', 0x07);
  throw platform::ProgramEnd{0, ""};
}

}  // namespace

void ShellFunctionKeys::act(int scan) { FKEYACTION(t_, scan); }

// F1 works at any time; without a table the other keys are ignored silently.
void FKEYACTION(Twinx& t, int scan) {
  if (scan == keys::F1) {
    SHOWHELP(t.ui);
    return;
  }
  if (t.table.NoTableOpen) return;
  TableState& tb = t.table;
  switch (scan) {
    case keys::F2:
      // Swaps only when the bottom window holds a real record: a BottomShown of 0 or past RecCount
      // does nothing.
      if (tb.BottomShown >= 1 && tb.BottomShown <= tb.RecCount) SWAPFIELD(t.ui, t.table, t.search);
      break;
    case keys::F3: DELETE1(t.ui, t.table, t.search); break;
    case keys::F4: DELETE2(t.ui, t.table, t.search); break;
    case keys::F5: UNDELETE1(t.ui, t.table); break;
    case keys::F6: UNDELETE2(t.ui, t.table); break;
    case keys::F7: t.search.ZoomWhich = 1; ZOOM1(t.ui, t.table, t.search); break;
    case keys::F8: t.search.ZoomWhich = 2; ZOOM2(t.ui, t.table, t.search); break;
    case keys::F9: memoOfRecord(t.ui, t.table, true); break;
    case keys::F10: memoOfRecord(t.ui, t.table, false); break;
    default: break;
  }
}

namespace {

// File, Use: offer to save the parameters, open another table and show it.
void fileUse(Twinx& t) {
  // Answer 1 saves first and 3 stays with the present table; other answers go on without saving.
  // paramSaveDialog gives 0 for a saved file and also for a box that was cancelled or left empty,
  // -1 for an invalid name, and otherwise the error of the write.
  if (!t.table.NoTableOpen) {
    int answer = SHOWMSG(t.ui, Msg::SaveParamsBeforeOpen);
    // Parameters that could not be saved are not given up for another table.
    if (answer == 1 && paramSaveDialog(t) != 0) return;
    if (answer == 3) return;
  }
  USETABLE(t);
  if (t.table.NoTableOpen) return;
  TOPNAMES(t.ui, t.table);
  FIELDLIST(t.ui, t.table);
  t.table.CurRec = 1;
  readRecord(t.table, 1, t.table.RecordBuffer);
  SPLITRECORD(t.table, t.table.RecordBuffer, t.table.TopFields);
  if (t.search.FormatActive)
    FMTTOP(t.ui, t.table, t.search);
  else
    SHOWTOP(t.ui, t.table);
}

// The numbers are the places of the letters in "UIPSLNER", so the two must change together. Only
// Use (1) and Load (5) run without an open table; 8 and 9 are dealt with in FILEMENU.
void fileMenuChoice(Twinx& t, int choice) {
  switch (choice) {
    case 1: fileUse(t); break;
    case 2: if (!needsTable(t)) TABLEINFO(t.ui, t.table); break;
    case 3: if (!needsTable(t)) PARAMSBOX(t); break;
    case 4: if (!needsTable(t)) paramSaveDialog(t); break;
    case 5: fileLoad(t); break;
    case 6: if (!needsTable(t)) BUILDINDEX(t); break;
    case 7: if (!needsTable(t) && !reportOnSessionFile(t)) RECALL(t.ui, t.table, t.search, t.params); break;
    default: break;
  }
}

void setColours(Twinx& t) {
  SAVESCREEN(t.ui, 1);
  COLOREDIT(t);
  // The picture in slot 1 was taken before the colours were edited, so putting it back after a
  // redraw would bring the old colours back.
  if (!t.ui.ColorsRedrawn) RESTSCREEN(t.ui, 1);
}

}  // namespace

void FILEMENU(Twinx& t) {
  int item = 1;
  for (;;) {
    int choice = menuPass(t.ui, menus::File, "UIPSLNER", item, "FileHelp:", false);
    if (choice == 8) return;
    if (choice == 9) {
      CLEARBAR(t.ui);
      return;
    }
    fileMenuChoice(t, choice);
  }
}

void UTILMENU(Twinx& t) {
  int item = 1;
  for (;;) {
    int choice = menuPass(t.ui, menus::Utils, "SUR", item, "UtilHelp:", false);
    if (choice == 1) setColours(t);
    if (choice == 2 && !needsTable(t)) UNDOMENU(t);
    // Both ways out clear the bar, and choices 1 and 2 return to the menu.
    if (choice == 3 || choice == 4) break;
  }
  CLEARBAR(t.ui);
}

// The first check that fails ends the command, and the windows are prepared for the search only
// after all of them have passed.
void searchCommand(Twinx& t) {
  if (needsTable(t)) return;
  TableState& tb = t.table;
  Ui& ui = t.ui;
  if (tb.RecCount < 1) {
    SHOWMSG(ui, Msg::TableEmpty);
    return;
  }
  if (t.params.Params[SortParam] == NotDefined) {
    SHOWMSG(ui, Msg::SortFieldUndefined);
    return;
  }
  if (reportOnSessionFile(t)) return;
  if (tb.FieldListShown)
    CLEAR(ui, ui.MidRow + 1, t.search.FormatActive ? 2 : 14, ui.ScreenLines - 3, 79, ' ',
          ui.attr(RecordWindowSlot));
  tb.FieldListShown = 0;
  // Record numbers start at 1, and the RecCount test above guarantees that record 1 exists.
  if (tb.CurRec == 0) tb.CurRec = 1;
  CLEARBAR(ui);
  PRINTAT(ui, std::string(40, '\xc4'), 0, ui.MidRow, 14, ui.attr(RecordWindowSlot));
  // The line went over the top window's notices: the first pair draws the
  // top again, even the record already shown.
  tb.TopShown = 0;
  if (t.index.IndexInUse)
    INDEXSEARCH(t);
  else
    PLAINSEARCH(t);
}

void gotoCommand(Twinx& t) {
  if (needsTable(t)) return;
  if (t.index.IndexInUse) {
    // A true result means the index was found damaged; it is then given up, so the next Goto takes
    // the record number branch.
    if (INDEXGOTO(t.ui, t.table, t.search, t.index, t.params)) dropDamagedIndex(t);
  } else
    GOTOMENU(t.ui, t.table, t.search);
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
    // No break is needed, because quit always throws.
    case 6: quit(t);
    default: break;
  }
}

// An IoFailure from any command ends in ERRTRAP, which does not return. ProgramEnd is not caught
// here and travels on to main.
void MAINMENU(Twinx& t) {
  for (;;) {
    try {
      int choice = menuPass(t.ui, menus::Main, "FSGUAQ", t.shell.MainItem, "General:", true);
      if (choice) mainMenuChoice(t, choice);
    } catch (const platform::IoFailure& failure) {
      ERRTRAP(t, failure.code);
    }
  }
}

void ERRTRAP(Twinx& t, int errorNumber) {
  Ui& ui = t.ui;
  // A foreground of 0 could leave the question unreadable, so fixed colours are set first: 15 on
  // 0, and 0 on 7 for the highlight.
  if (ui.Colors[DialogSlot].fore == 0) {
    ui.Colors[DialogSlot] = ColourSlot{15, 0, makeAttr(15, 0), "15", "0"};
    ui.Colors[DialogHighSlot] = ColourSlot{0, 7, makeAttr(0, 7), "0", "7"};
  }
  if (!t.table.NoTableOpen) {
    // The last chance to keep the parameters: the program ends either way,
    // and says why when they could not be saved.
    if (SHOWMSG(ui, Msg::UnexpectedError) != 2) {
      // A failed write replaces the original error in the closing text. An invalid name (-1) or a
      // cancelled box (0) ends without text.
      const int error = paramSaveDialog(t);
      if (error > 0)
        throw platform::ProgramEnd{1, "Error #:" + numText(error) + " encountered." + "Terminating program."};
    }
    throw platform::ProgramEnd{1, ""};
  }
  // Without a table no question is shown, so the error number goes into the text that main prints.
  throw platform::ProgramEnd{1, "Error #:" + numText(errorNumber) + " encountered." + "Terminating program."};
}

}  // namespace twinx
