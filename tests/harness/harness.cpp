/*
 * Runs the real program logic without a terminal, in a scratch directory, and reads the result
 * back from display memory. Keys are queued on the scripted console first, then a body runs
 * against the program state until it returns or an exception ends it. The state outlives each run,
 * so a test can queue more keys, run again and check cells in between.
 */
#include "tests/harness/harness.hpp"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/cp437.hpp"
#include "shell/menus.hpp"
#include "shell/startup.hpp"

namespace twinx::test {

std::string dataPath(const std::string& relative) { return std::string(TWINX_TEST_DATA) + "/" + relative; }

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the caller.
std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream closes on return, so a program started next finds the bytes in the file.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("twinx-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
  // Saved before the change of directory, which holds for the whole process; the destructor goes
  // back here.
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
  // The error_code overloads keep a failed clean-up from throwing out of the destructor. The
  // directory is left before it is removed.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::copy(const std::string& dataRelative, const std::string& as) {
  std::filesystem::path from = dataPath(dataRelative);
  std::filesystem::path to = path_ / (as.empty() ? from.filename().string() : as);
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// `dir` is declared ahead of `console` and `t`, so the temporary directory is already current when
// they are built.
Harness::Harness(int lines, bool colour)
    : terminalLines(lines), terminalColour(colour), t(console, lines) {
  t.ui.dataDirs = {std::filesystem::path(TWINX_SOURCE_DIR) / "data"};
  CommandLine none;
  ScreenChoice choice = decideScreen(DETECTDISPLAY(lines, colour), none);
  setGeometry(t.ui, choice.lines, choice.colour);
  // The callback captures `this`. A test that installs its own callback stops `shownMsg` and
  // `shownArgs` from being updated.
  t.ui.messageShown = [this](Msg msg, const MsgArgs& args) {
    shownMsg = msg;
    shownArgs = args;
  };
}

void Harness::boot() {
  run([](Twinx& s) { startScreenLayer(s); });
}

void Harness::keys(const std::string& script) { console.push(script); }

// Running out of keys is a normal ending: the state stays as it was at that moment, ready to be
// read. Other exceptions pass through to the test. `exitStatus` is not cleared between runs.
void Harness::run(const std::function<void(Twinx&)>& body) {
  try {
    body(t);
  } catch (const platform::ScriptExhausted&) {
  } catch (const platform::ProgramEnd& end) {
    exitStatus = end.status;
    exitMessage = end.message;
  }
}

void Harness::startProgram(const std::string& commandTail) {
  run([&](Twinx& s) {
    // Parsed inside `run`, so a program end raised this early is recorded too.
    CommandLine cmd = parseCommandLine(commandTail);
    applyCodePageOption(s.table, cmd);
    ScreenChoice choice = decideScreen(DETECTDISPLAY(terminalLines, terminalColour), cmd);
    setGeometry(s.ui, choice.lines, choice.colour);
    startScreenLayer(s);
    runTwinx(s);
  });
}

void Harness::mainMenu() {
  run([](Twinx& s) { MAINMENU(s); });
}

std::string Harness::row(int r, int col, int len) const { return t.ui.screen.text(r, col, len); }

uint8_t Harness::attr(int r, int c) const { return t.ui.screen.at(r, c).attr; }

char32_t Harness::glyph(int r, int c) const {
  const platform::Cell& cell = t.ui.screen.at(r, c);
  // A nonzero `uc` wins; otherwise the cell's byte is translated from code page 437.
  return cell.uc ? cell.uc : platform::cp437ToUnicode(cell.ch);
}

std::string Harness::dump() const { return t.ui.screen.dump(); }

::testing::AssertionResult Harness::textAt(int r, int c, const std::string& expected) const {
  // The cells the expected text takes (two for a double-width character).
  const size_t cells = platform::decodeGlyphs(expected, platform::CodePage::Utf8).size();
  // For "日本.TWI" this reads 8 cells, not 6.
  std::string got = row(r, c, static_cast<int>(cells));
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "at row " << r << ", column " << c << " expected \"" << expected
                                       << "\" but the screen shows \"" << got << "\"\n"
                                       << dump();
}

::testing::AssertionResult Harness::attrAt(int r, int c, uint8_t expected, int count) const {
  // Stops at the first cell that differs; a count of 0 succeeds.
  for (int i = 0; i < count; ++i) {
    uint8_t got = attr(r, c + i);
    if (got != expected) {
      char buf[96];
      snprintf(buf, sizeof buf, "attribute at row %d, column %d is %02X, expected %02X\n", r, c + i, got,
               expected);
      return ::testing::AssertionFailure() << buf << dump();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace twinx::test
