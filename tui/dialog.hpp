#pragma once
// Dialog and message boxes, and the message file TWINX.MSG.
#include <string>
#include <vector>

#include "tui/ui.hpp"

namespace twinx {

// The messages of the message file, by record number (1..MessageCount),
// each named for what it says. The numbers are the records' places in
// TWINX.MSG and must not change.
enum class Msg : int {
  None = 0,                // no message (nothing shown)
  SaveParamsBeforeOpen,    // save the search parameters before opening another table?
  RecordCannotChange,      // record @ is locked or does not start a record
  FileNotFound,            // file @ does not exist
  BeyondLastRecord,        // the record lies beyond the last record of the table
  InvalidFileName,         // the name typed is not a valid file name
  AskSoundexIndex,         // build the index on the sound-alike code of the field?
  AskAlphanumericKeys,     // keep only letters and digits in the index keys?
  AskRecallAll,            // recall every deleted record of the table?
  ParamFileShort,          // the parameter file ended before all ten lines were read
  CannotWriteFile,         // file @ cannot be created or written
  AskStopIndexBuild,       // stop building the index?
  NoRecordThatWay,         // there is no record in that direction
  PrinterUnavailable,      // the printer cannot be opened
  SearchComplete,          // search complete: no further duplicates
  EndOfTable,              // the end of the table has been reached
  SameRecordNoSwap,        // both windows show the same record
  ReportNotWritten,        // the report cannot be written; stopped after @ deletions
  IndexUnusable,           // index unusable: @; Index and Sort Field not defined
  CannotOpenReadWrite,     // the file exists but cannot be opened for reading and writing
  FileNotATable,           // file @ is not a table
  NoTableOpen,             // no table is open: open one with File, Use
  TableEmpty,              // the table has no records
  SortFieldUndefined,      // the Sort Field is not defined
  ExcludeNeedsTwoFields,   // an exclude field needs a table with more than one field
  NoMemoFields,            // the table has no memo fields
  NotEnoughDiskSpace,      // not enough free disk space: bytes needed @, free @
  NoFileMatches,           // no file matches the name @
  AskDiscardColours,       // leave without saving the colour changes?
  UnexpectedError,         // an unexpected error: save the search parameters?
  AskOverwriteIndex,       // the index file already exists: overwrite it?
  MemoFileMissing,         // the memo file cannot be found or opened
  FormatUnusable,          // the format file holds no usable layout
  FieldNotInTable,         // field @ is not in the table: @ is Not defined
};
static_assert(static_cast<int>(Msg::FieldNotInTable) == MessageCount);

// The texts that fill a message's placeholders: each fills the @ of its own
// line of the message. They are numbers and file names; a name shows its
// own characters.
struct MsgArgs {
  std::string line1, line2, line3;
};

// The text lines a small box shows, and a large one; the width of a large
// box's line; the most buttons a box has.
constexpr size_t kSmallBoxLines = 3;
constexpr size_t kBigBoxLines = 6;
constexpr size_t kBigLineWidth = 56;
constexpr int kMostButtons = 3;

// A dialog box: its size, its text lines from the top, and its buttons from
// the left (one to three; none shows one blank button).
struct DialogSpec {
  bool big = false;  // the large box (six lines) in place of the small one (three)
  std::vector<std::string> lines;
  // A line that shows a file name: its glyph cells, shown in place of the
  // line of the same place when not empty.
  std::vector<std::vector<platform::Glyph>> glyphs;
  std::vector<std::string> buttons;
  int defaultButton = 1;  // the button highlighted first
};

// Parse the MessageCount records of a message file image (139 bytes each; a shorter
// image leaves the missing records blank).
void parseMessages(Ui& ui, const std::string& image);
// Read TWINX.MSG; throws platform::ProgramEnd{1, "TWINX.MSG file not found.  Cannot continue."}
// when there is none.
void LOADMSGS(Ui& ui);
// Show message `msg` in a box, its placeholders filled from `args`, the
// screen behind it coming back. Returns the button chosen, 0 for Esc (and
// for Msg::None, which shows nothing). The message's help topic becomes
// the one F1 shows; it is shown at once when the last button was chosen.
int SHOWMSG(Ui& ui, Msg msg, const MsgArgs& args = {});
// The text of message `msg` as one line: its lines with the placeholders
// filled from `args`, trailing blanks removed, joined by one blank. For
// batch mode, which says in words what the screen would show in a box.
std::string messageText(const Ui& ui, Msg msg, const MsgArgs& args = {});
// The text lines of a dialog box as one line, as messageText does.
std::string dialogText(const DialogSpec& spec);
// Show a dialog box with its top row at `top`, in colours fore/back and its
// highlighted button in highFore/highBack, and wait for a button: Tab and
// the arrows move, Enter and Space choose, a button's first letter chooses
// it. Returns the button chosen, 1 from the left, 0 for Esc. The screen
// behind the box is left as the box drew it.
int DIALOGBX(Ui& ui, const DialogSpec& spec, int top, int fore, int back, int highFore, int highBack);
// DIALOGBX in the dialog colours, three rows above the middle row.
int SHOWDIALOG(Ui& ui, const DialogSpec& spec);
// A large box of up to six lines of text (at most 56 characters each; longer
// lines are wrapped at blanks) and one to three buttons; the screen behind it
// comes back. Returns the button chosen, 0 for Esc.
int showLines(Ui& ui, const std::vector<std::string>& lines, const std::vector<std::string>& buttons,
              int defaultButton = 1);
// Draw one push button (8 columns, 3 rows) with its top-left corner at row, col.
void drawButton(Ui& ui, int row, int col, const std::string& label, uint8_t attr);

}  // namespace twinx
