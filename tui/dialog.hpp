#pragma once
// Dialog and message boxes, and the message file TWINX.MSG.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

// Parse the MessageCount records of a message file image (139 bytes each; a shorter
// image leaves the missing records blank).
void parseMessages(Ui& ui, const std::string& image);
// Read TWINX.MSG; throws platform::ProgramEnd{1, "TWINX.MSG file not found.  Cannot continue."}
// when there is none.
void LOADMSGS(Ui& ui);
// Show message MsgNo with MsgArgs; result in DlgResult. Shows the message's
// help topic when its last button was chosen.
void SHOWMSG(Ui& ui);
// Shorthand: set MsgNo (and MsgArgs 1 when given) and SHOWMSG; returns DlgResult.
int showMessage(Ui& ui, int msgNo);
int showMessage(Ui& ui, int msgNo, const std::string& arg1);
// The text of message `msgNo` as one line: its lines with the placeholders
// filled from MsgArgs, trailing blanks removed, joined by one blank. For
// batch mode, which says in words what the screen would show in a box.
std::string messageText(const Ui& ui, int msgNo);
// The text lines of the dialog last built (DlgLines 1..6) as one line.
std::string dialogText(const Ui& ui);
// DlgLines and DlgButtons with three buttons, button 1 preselected.
void SHOWDIALOG(Ui& ui);
void DIALOGBX(Ui& ui, int buttonCount, int defaultButton, int top, int fore, int back,
              int highFore, int highBack);
// A large box of up to six lines of text (at most 56 characters each; longer
// lines are wrapped at blanks) and one to three buttons; the screen behind it
// comes back. Returns the button chosen, 0 for Esc.
int showLines(Ui& ui, const std::vector<std::string>& lines, const std::vector<std::string>& buttons,
              int defaultButton = 1);
// Draw one push button (8 columns, 3 rows) with its top-left corner at row, col.
void drawButton(Ui& ui, int row, int col, const std::string& label, uint8_t attr);

}  // namespace twinx
