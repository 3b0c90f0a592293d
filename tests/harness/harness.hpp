#pragma once
// Scenario harness: the real program logic, headless. A Harness makes a
// temporary working directory (the current directory while it lives), builds
// a program state on a scripted console and display memory without a
// terminal, runs program code until the key script runs out, and reads the
// screen cells back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/console.hpp"
#include "shell/twinx.hpp"
#include "tui/dialog.hpp"

namespace twinx::test {

// Path of a file under tests/data.
std::string dataPath(const std::string& relative);
std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// A fresh temporary directory that is the current directory while it lives.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // Copy a file of tests/data into the directory, under `as` when given.
  void copy(const std::string& dataRelative, const std::string& as = "");

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

class Harness {
 public:
  // Program state for a screen of `lines` lines, in colour or monochrome.
  explicit Harness(int lines = 25, bool colour = true);

  TempDir dir;
  int terminalLines;
  bool terminalColour;
  platform::ScriptedConsole console;
  Twinx t;
  std::optional<int> exitStatus;  // set when the program ended
  std::string exitMessage;
  // The message the program showed last, and its texts (Msg::None: none
  // since the harness began or since a test set it so).
  Msg shownMsg = Msg::None;
  MsgArgs shownArgs;

  // Start-up without the start screen and without the main menu: geometry,
  // colours (twinx.col of the working directory, if any), messages, frame.
  void boot();
  // Append keys to the script (notation of platform::parseKeyScript).
  void keys(const std::string& script);
  // Run `body` until it returns, the script runs out, or the program ends.
  void run(const std::function<void(Twinx&)>& body);
  // The whole program as started from a shell with this command tail:
  // start-up, start screen, main menu; runs until the script runs out.
  void startProgram(const std::string& commandTail = "");
  // The main menu loop on a booted state.
  void mainMenu();

  // Screen reading (rows and columns 1-based; text as UTF-8).
  std::string row(int r, int col = 1, int len = 80) const;
  uint8_t attr(int r, int c) const;
  char32_t glyph(int r, int c) const;
  std::string dump() const;
  ::testing::AssertionResult textAt(int r, int c, const std::string& expected) const;
  ::testing::AssertionResult attrAt(int r, int c, uint8_t expected, int count = 1) const;
};

#define EXPECT_TEXT_AT(h, r, c, s) EXPECT_TRUE((h).textAt((r), (c), (s)))
#define EXPECT_ATTR_AT(h, r, c, a) EXPECT_TRUE((h).attrAt((r), (c), (a)))

}  // namespace twinx::test
