// twinx: finds and removes duplicate records in dBASE tables.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/terminal.hpp"
#include "shell/startup.hpp"

namespace {

std::filesystem::path programDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::string commandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += std::string(i > 1 ? " " : "") + argv[i];
  return tail;
}

int run(twinx::Twinx& t, platform::TerminalConsole& console, const twinx::CommandLine& cmd) {
  platform::TerminalInfo info = platform::probeTerminal();
  if (!info.isTerminal) {
    std::fprintf(stderr, "twinx: standard input and output must be a terminal.\n");
    return 1;
  }
  int code = twinx::DETECTDISPLAY(info.lines, info.colours);
  twinx::ScreenChoice choice = twinx::decideScreen(code, cmd);
  twinx::setGeometry(t.ui, choice.lines, choice.colour);
  t.ui.DisplayCode = code;
  twinx::loadStartupFiles(t.ui);
  if (info.columns < 80 || info.lines < choice.lines) {
    std::fprintf(stderr, "twinx: the terminal is %dx%d; it must be at least 80x%d.\n", info.columns,
                 info.lines, choice.lines);
    return 1;
  }
  console.configure(t.ui.screen, choice.colour == 0);
  console.start();
  twinx::setTextMode(t.ui);
  twinx::runTwinx(t);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::installSignalHandlers();
  platform::TerminalConsole console;
  twinx::Twinx t(console);
  t.ui.dataDirs = {programDirectory(), programDirectory() / "../share/twinx", TWINX_DATA_DIR};
  int status = 1;
  std::string message;
  try {
    status = run(t, console, twinx::parseCommandLine(commandTail(argc, argv)));
  } catch (const platform::ProgramEnd& end) {
    status = end.status;
    message = end.message;
  } catch (const std::exception& e) {
    status = 1;
    message = std::string("twinx: unexpected failure: ") + e.what();
  }
  console.shutdown();
  if (!message.empty()) std::printf("%s\n", message.c_str());
  return status;
}
