// twinx: finds and removes duplicate records in dBASE tables.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/terminal.hpp"
#include "shell/batch.hpp"
#include "shell/startup.hpp"
#include "shell/undo.hpp"

namespace {

// Follows the /proc/self/exe link, so a start through the PATH or a symbolic link still gives the
// directory of the executable itself: /usr/bin/twinx gives /usr/bin. When the link cannot be read
// the result is an empty path, not an exception, and the "../share/twinx" main appends to it is
// then relative to the current directory.
std::filesystem::path programDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

// The caller picks the stream: stdout when help was asked for, stderr after a wrong option. The
// two %s in the text take UndoUsage and batchUsage() in that order, so a new placeholder needs its
// argument at the matching place.
void printUsage(FILE* out, const std::vector<std::filesystem::path>& dataDirs) {
  std::fprintf(out,
               "Usage: twinx [/L:25|/L:43|/L:50] [/M] [/CP:codepage] [--no-journal]\n"
               "       twinx --run PARAMS.spt | TABLE.dbf [options]\n"
               "%s"
               "Finds and removes duplicate records in dBASE tables (.DBF) from a full-screen\n"
               "text interface. Deleted records are only marked and can be recalled.\n\n"
               "  /L:nn        use a screen of nn lines: 25, 43 or 50\n"
               "  /M           use the monochrome colour scheme\n"
               "  /CP:name     show the text of every table in this code page: 437, 850,\n"
               "               852, 866, 1250, 1251, 1252, 8859-1 ... 8859-16, UTF-8, ...\n"
               "               (otherwise the .cpg file beside the table, the language\n"
               "               driver byte of its header, or 437); bytes stay unchanged\n"
               "  --no-journal write no journal (TABLE.TWJ) of the changes made in this run\n"
               "  --undo TABLE undo a search or action from the table's journal: --last the\n"
               "               newest, --search N the one numbered N; --dry-run writes\n"
               "               nothing; with neither, the journal's actions are listed;\n"
               "               --no-journal: an undo that is not journaled cannot be undone\n"
               "  --help, /?   show this help and exit\n"
               "  --version    show the version and exit\n\n"
               "/L:, /M and /CP: may be written in either case.\n\n%s\n"
               "twinx works on the files of the current directory; it keeps twinx.col,\n"
               ".spt, .TWI and .DEL files there.\n"
               "The message file TWINX.MSG and the help file twinx.hlp are looked for in\n"
               "the current directory, then in:\n",
               twinx::UndoUsage, twinx::batchUsage());
  // Folding the ".." makes the list readable: /usr/bin/../share/twinx is printed as
  // /usr/share/twinx.
  for (const auto& dir : dataDirs) std::fprintf(out, "  %s\n", dir.lexically_normal().c_str());
}

// --help, --version and unknown options: the exit status, or -1 to go on.
// A batch run reads its own options.
int handleUnixOptions(int argc, char** argv, const std::vector<std::filesystem::path>& dataDirs) {
  // Worked out once over all arguments, because it changes how each unknown option below is
  // treated.
  const bool batch = twinx::isBatchCommand(std::vector<std::string>(argv + 1, argv + argc));
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Arguments are taken from left to right and the first decisive one ends the loop: outside a
    // batch run, "--help --foo" prints the help with status 0, while "--foo --help" ends with
    // status 2.
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      printUsage(stdout, dataDirs);
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      std::printf("twinx %s\n", TWINX_VERSION);
      return 0;
    }
    // --no-journal is only passed over here; main looks for it again with hasArgument. In a batch
    // run the other options are left for parseBatchOptions to judge, but help and version were
    // already answered above.
    if (arg == "--no-journal" || batch) continue;
    // Only a leading "-" is refused. The options that start with "/" go on to parseCommandLine,
    // and so does a plain word.
    if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "twinx: unknown option %s\n", arg.c_str());
      printUsage(stderr, dataDirs);
      return 2;
    }
  }
  return -1;
}

// The command line without the options of this system's own (--no-journal).
std::string commandTail(int argc, char** argv) {
  // Joins the arguments with single blanks: "/L:43 --no-journal /M" becomes "/L:43 /M". An empty
  // tail gets no blank in front of its first argument.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-journal") continue;
    tail += std::string(tail.empty() ? "" : " ") + argv[i];
  }
  return tail;
}

// Compares whole arguments, case included, and skips the program name, so "--undo=X" or "--UNDO"
// does not count as "--undo".
bool hasArgument(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == name) return true;
  return false;
}

// Checks the terminal before console.start(), so each refusal is plain text on stderr with status
// 1.
int run(twinx::Twinx& t, platform::TerminalConsole& console, const twinx::CommandLine& cmd) {
  platform::TerminalInfo info = platform::probeTerminal();
  if (!info.isTerminal) {
    std::fprintf(stderr, "twinx: standard input and output must be a terminal.\n");
    return 1;
  }
  if (!info.knownType) {
    std::fprintf(stderr, "%s\n", platform::unknownTerminalMessage(info.type).c_str());
    return 1;
  }
  int code = twinx::DETECTDISPLAY(info.lines, info.colours);
  // The line count comes from both the detected display and the command line, so the size check
  // has to wait for it: a choice of 43 lines on a terminal of 100x30 is refused with a demand for
  // 80x43.
  twinx::ScreenChoice choice = twinx::decideScreen(code, cmd);
  twinx::setGeometry(t.ui, choice.lines, choice.colour);
  twinx::loadStartupFiles(t.ui);
  if (info.columns < 80 || info.lines < choice.lines) {
    std::fprintf(stderr, "twinx: the terminal is %dx%d; it must be at least 80x%d.\n", info.columns,
                 info.lines, choice.lines);
    return 1;
  }
  // The console gets its screen and colour choice before it starts, and t.ui.screen must already
  // have the geometry set above.
  console.configure(t.ui.screen, choice.colour == 0);
  console.start();
  twinx::setTextMode(t.ui);
  twinx::runTwinx(t);
  return 0;
}

// twinx --run ...: the search without the screen.
int batch(const std::vector<std::string>& args, const std::vector<std::filesystem::path>& dataDirs) {
  twinx::BatchOptions options;
  // The returned text is the complaint about the options; empty means they can be run.
  std::string wrong = twinx::parseBatchOptions(args, options);
  if (!wrong.empty()) {
    std::fprintf(stderr, "twinx: %s\n", wrong.c_str());
    printUsage(stderr, dataDirs);
    return twinx::BatchUsage;
  }
  return twinx::runBatch(options, dataDirs);
}

}  // namespace

int main(int argc, char** argv) {
  platform::holdStandardDescriptors();
  platform::installSignalHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The usage text lists the directories in this order, after the current directory.
  const std::vector<std::filesystem::path> dataDirs = {programDirectory(), programDirectory() / "../share/twinx",
                                                       TWINX_DATA_DIR};
  // --undo keeps the command line out of the batch run even if isBatchCommand accepts it. A batch
  // run returns from this block, so neither the console nor the session below is ever constructed
  // for it.
  if (twinx::isBatchCommand(args) && !hasArgument(argc, argv, "--undo")) {
    if (int status = handleUnixOptions(argc, argv, dataDirs); status >= 0) return status;
    platform::ignoreBrokenPipes();
    return batch(args, dataDirs);
  }
  // Declared before the session because t is constructed from it; it is therefore also destroyed
  // after t.
  platform::TerminalConsole console;
  twinx::Twinx t(console);
  t.ui.dataDirs = dataDirs;
  if (hasArgument(argc, argv, "--undo") && !hasArgument(argc, argv, "--help")) {
    // A reader of the listing that goes away does not cut the undo short.
    platform::ignoreBrokenPipes();
    return twinx::runUndoCommand(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
  }
  if (int status = handleUnixOptions(argc, argv, t.ui.dataDirs); status >= 0) return status;
  // Must be set before run(), since changes to the table begin there.
  t.table.Journal.Enabled = !hasArgument(argc, argv, "--no-journal");
  const twinx::CommandLine cmd = twinx::parseCommandLine(commandTail(argc, argv));
  // Tested while the terminal is still in its ordinary state, so the complaint can go to stderr.
  // Wrong options end with status 2 here as in handleUnixOptions; failures of the run itself give
  // 1.
  if (!twinx::applyCodePageOption(t.table, cmd)) {
    std::fprintf(stderr,
                 "twinx: unknown code page %s (for example /CP:437, /CP:850, /CP:1252, "
                 "/CP:8859-5, /CP:UTF-8)\n",
                 cmd.codePage.c_str());
    return 2;
  }
  int status = 1;
  std::string message;
  try {
    // Quitting from the menu arrives as a ProgramEnd with status 0 and no text, and ERRTRAP's as
    // one with status 1. The exception unwinds the whole session to this point, so code in between
    // must let it pass.
    status = run(t, console, cmd);
  } catch (const platform::ProgramEnd& end) {
    status = end.status;
    message = end.message;
  } catch (const std::exception& e) {
    status = 1;
    message = std::string("twinx: unexpected failure: ") + e.what();
  }
  // The console is shut down before the message is printed, so the text does not go to the
  // full-screen display. This is also reached when run() returned before starting the console.
  console.shutdown();
  if (!message.empty()) std::printf("%s\n", message.c_str());
  return status;
}
