// keymill FILE [lines row fore back highfore highback]
//
// Sorts the TWI file FILE in place. Started by twinx, it draws into twinx's
// display memory (inherited as an agreed descriptor) and onto the same
// terminal, changing only the cells it draws; run by hand, it works on a
// blank display memory of its own. The outcome is the file's status word;
// the exit status is 0 once a file was sorted or abandoned, 1 when the
// file was no TWI file or could not be written (it is left untouched), 2
// without a file name.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "keymill/sorter.hpp"
#include "platform/child.hpp"
#include "platform/rawkeys.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    std::fputs("usage: keymill FILE [lines row fore back highfore highback]\n", stderr);
    return 2;
  }
  keymill::Options options = keymill::parseArguments(words);

  platform::RawConsole console;
  twinx::Ui ui(console, 25);
  const bool shared = ui.screen.attach(platform::kDisplayFd);
  if (!shared) {
    ui.screen.setLines(options.lines == 43 || options.lines == 50 ? options.lines : 25);
    // By hand without a progress row: where twinx would put it.
    if (options.progressRow < 5) options.progressRow = (ui.screen.lines() == 25 ? 12 : ui.screen.lines() == 43 ? 21 : 24) + 3;
  }
  ui.ScreenLines = ui.screen.lines();
  console.setDisplay(ui.screen);
  console.baseline();
  ui.screen.cursor().visible = 0;

  int outcome = keymill::runSorter(ui, options);
  console.present();
  // Run by hand on a terminal: normal colours, the cursor back, and on the
  // line after the count, so that what the shell writes next does not run
  // into it.
  if (!shared && isatty(STDOUT_FILENO)) std::fputs("\x1b[0m\x1b[?25h\r\n", stdout);
  if (outcome == keymill::kUntouched && !shared)
    std::fprintf(stderr, "keymill: %s is missing or not a TWI index file; nothing was changed.\n",
                 options.file.c_str());
  if (outcome == keymill::kNotWritable && !shared)
    std::fprintf(stderr, "keymill: %s cannot be written; nothing was changed.\n", options.file.c_str());
  return outcome == keymill::kUntouched || outcome == keymill::kNotWritable ? 1 : 0;
}
