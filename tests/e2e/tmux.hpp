#pragma once
// End-to-end driver: runs a built program in its own tmux server and reads
// the screen back as a person sees it (characters and colours per cell).
// Waits are for screen conditions, never fixed sleeps.
#include <string>
#include <vector>

namespace twinx::e2e {

struct ScreenCell {
  std::string ch;  // UTF-8
  int fg = -1;     // 0-255, -1 default
  int bg = -1;
  bool bold = false, reverse = false, blink = false, underline = false;
};

class TmuxSession {
 public:
  // Starts `command` in `directory` on a terminal of width x height with TERM=`term`.
  TmuxSession(const std::string& command, const std::string& directory, int width = 80,
              int height = 25, const std::string& term = "tmux-256color",
              const std::string& locale = "C.UTF-8");
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys in tmux's send-keys notation: "Enter", "Escape", "F1", "Down", or literal text.
  void send(const std::string& keys);
  void sendLiteral(const std::string& text);
  // The screen as text lines.
  std::vector<std::string> lines();
  std::string line(int row);  // 1-based
  // The characters of columns col..col+len-1 of a row (1-based).
  std::string text(int row, int col, int len);
  // Waits until `text` appears on `row` (0 = anywhere); false after `seconds`.
  bool waitFor(const std::string& text, int row = 0, double seconds = 10);
  // Waits until `text` is nowhere on the screen; false after `seconds`.
  bool waitGone(const std::string& text, double seconds = 10);
  // Waits until the program has ended; its exit status, or -1.
  int waitExit(double seconds = 10);
  // Cells of a row with their colours, parsed from the captured escapes.
  std::vector<ScreenCell> cells(int row);
  // A tmux format of the pane (e.g. "#{alternate_on}"), as tmux expands it now.
  std::string pane(const std::string& format);
  // Whether the terminal shows its cursor now.
  bool cursorShown() { return pane("#{cursor_flag}") == "1"; }
  std::string dump();

 private:
  std::string tmux(const std::string& args);
  std::string socket_;
  std::string statusFile_;
};

// Path of a built program (build directory).
std::string binary(const std::string& name);

}  // namespace twinx::e2e
