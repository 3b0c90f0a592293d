/*
 * Drives a program in a terminal of its own through the tmux command line and reads back what it
 * shows. Keys go in with send-keys; the screen comes back with capture-pane, either as plain rows
 * or with its escape sequences, which are parsed into cells of one character with its colours and
 * attributes. The waits poll these captures until a time limit. The exit status takes another way:
 * the pane's shell writes it to a file that is polled in the same manner.
 */
#include "tests/e2e/tmux.hpp"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace twinx::e2e {
namespace {

// Inside single quotes the shell takes every character as it is except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command's exit status is dropped: a pipe that cannot be opened and a command that prints
// nothing both give an empty string.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

// Colours are kept as palette numbers, -1 for the terminal's default: code 33 gives 3, its bright
// form 93 gives 11, and 38;5;n gives n itself. Codes not listed leave the state as it was.
void applySgr(ScreenCell& state, const std::vector<int>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    int c = codes[i];
    if (c == 0) state = ScreenCell{};
    else if (c == 1) state.bold = true;
    else if (c == 22) state.bold = false;
    else if (c == 4) state.underline = true;
    else if (c == 24) state.underline = false;
    else if (c == 5) state.blink = true;
    else if (c == 25) state.blink = false;
    else if (c == 7) state.reverse = true;
    else if (c == 27) state.reverse = false;
    else if (c >= 30 && c <= 37) state.fg = c - 30;
    else if (c >= 90 && c <= 97) state.fg = c - 90 + 8;
    else if (c == 39) state.fg = -1;
    else if (c >= 40 && c <= 47) state.bg = c - 40;
    else if (c >= 100 && c <= 107) state.bg = c - 100 + 8;
    else if (c == 49) state.bg = -1;
    else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (c == 38 ? state.fg : state.bg) = codes[i + 2];
      // Steps over the 5 and the colour number, which would otherwise be read as codes of their
      // own: in 38;5;1 they would switch on blink and bold.
      i += 2;
    }
  }
  // The state carries attributes alone; each cell copied from it gets its own character.
  state.ch.clear();
}

// What a terminal shows for a character of its line-drawing set.
const char* lineSetGlyph(char c) {
  switch (c) {
    case 'l': return "┌";
    case 'k': return "┐";
    case 'm': return "└";
    case 'j': return "┘";
    case 'q': return "─";
    case 'x': return "│";
    case 't': return "├";
    case 'u': return "┤";
    case 'v': return "┴";
    case 'w': return "┬";
    case 'n': return "┼";
    case 'a': return "▒";
    case '0': return "█";
    default: return nullptr;
  }
}

}  // namespace

std::string binary(const std::string& name) { return std::string(TWINX_BINARY_DIR) + "/" + name; }

TmuxSession::TmuxSession(const std::string& command, const std::string& directory, int width,
                         int height, const std::string& term, const std::string& locale) {
  static int counter = 0;
  // The process number and the counter give each session its own tmux server, so sessions open at
  // the same time do not mix.
  socket_ = "twinx-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  statusFile_ = "/tmp/" + socket_ + ".status";
  // A status file left by an earlier process with the same number would make waitExit answer
  // before the command has ended.
  std::remove(statusFile_.c_str());
  // tmux sets TERM for the pane itself, so the terminal type and the
  // locale are set inside the pane's command.
  std::string inner = "cd " + quote(directory) + " && unset LINES COLUMNS; export TERM=" + quote(term) +
                      " LC_ALL=" + quote(locale) + "; " + command + "; echo $? > " + quote(statusFile_) +
                      "; sleep 600";
  // The empty configuration keeps the user's tmux settings out of the test. The sleep that ends
  // the pane's command holds the pane open, so the screen can still be read after the program has
  // exited.
  tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
       quote(inner));
}

TmuxSession::~TmuxSession() {
  // Ends the server with the pane and its sleep, which would otherwise linger.
  tmux("kill-server");
  std::remove(statusFile_.c_str());
}

std::string TmuxSession::tmux(const std::string& args) {
  return run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

std::string TmuxSession::pane(const std::string& format) {
  std::string out = tmux("display-message -p " + quote(format));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The keys go to the shell unquoted, so "f u" is two keys and options such as -H work; text with
// spaces needs quotes from the caller. sendLiteral quotes its text and passes -l, so "Escape" is
// typed as six letters.
void TmuxSession::send(const std::string& keys) { tmux("send-keys " + keys); }
void TmuxSession::sendLiteral(const std::string& text) { tmux("send-keys -l " + quote(text)); }

std::vector<std::string> TmuxSession::lines() {
  std::vector<std::string> out;
  std::istringstream in(tmux("capture-pane -p"));
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string TmuxSession::line(int row) {
  auto all = lines();
  return row >= 1 && row <= static_cast<int>(all.size()) ? all[row - 1] : "";
}

std::string TmuxSession::text(int row, int col, int len) {
  // Columns count cells from 1, not bytes, so a line-drawing character of three bytes takes one.
  // Columns past the row's end read as blanks.
  auto c = cells(row);
  std::string out;
  for (int i = col - 1; i < col - 1 + len; ++i) out += i < static_cast<int>(c.size()) ? c[i].ch : " ";
  return out;
}

// Row 0 means the whole screen, other rows count from 1. The first look comes at once, the next
// ones 50 ms apart.
bool TmuxSession::waitFor(const std::string& text, int row, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (row == 0) {
      for (const auto& l : lines())
        if (l.find(text) != std::string::npos) return true;
    } else if (line(row).find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool TmuxSession::waitGone(const std::string& text, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    bool seen = false;
    for (const auto& l : lines()) seen = seen || l.find(text) != std::string::npos;
    if (!seen) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int TmuxSession::waitExit(double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(statusFile_);
    int status;
    // The shell creates the file before echo fills it; reading a number from a still empty file
    // fails, and the polling goes on. A timeout gives -1, which no exit status equals.
    if (in >> status) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

std::vector<ScreenCell> TmuxSession::cells(int row) {
  std::istringstream in(tmux("capture-pane -p -e"));
  std::string l;
  // The attributes and the line set outlive a row, since a sequence on one row may still hold on
  // the next. That is why the rows above the wanted one are parsed too.
  ScreenCell state;
  bool lineSet = false;
  std::vector<ScreenCell> out;
  for (int r = 1; std::getline(in, l); ++r) {
    out.clear();
    for (size_t i = 0; i < l.size();) {
      if (l[i] == '\x1b' && i + 1 < l.size() && l[i + 1] == '[') {
        // Finds the letter that ends the sequence. Those ending in m change the state; the others
        // are skipped without making a cell.
        size_t end = l.find_first_of("mABCDHJK", i + 2);
        if (end == std::string::npos) break;
        if (l[end] == 'm') {
          std::vector<int> codes;
          std::istringstream ps(l.substr(i + 2, end - i - 2));
          // A missing parameter counts as 0, so a bare Esc [ m resets everything, while 1;33 gives
          // bold and colour 3.
          for (std::string p; std::getline(ps, p, ';');) codes.push_back(p.empty() ? 0 : std::stoi(p));
          if (codes.empty()) codes.push_back(0);
          applySgr(state, codes);
        }
        i = end + 1;
        continue;
      }
      if (l[i] == '\x0e' || l[i] == '\x0f') {  // shift out to and in from the line set
        lineSet = l[i] == '\x0e';
        ++i;
        continue;
      }
      // Bytes without a line-drawing glyph fall through and are taken as ordinary text even while
      // the line set is on.
      if (lineSet && lineSetGlyph(l[i])) {
        ScreenCell cell = state;
        cell.ch = lineSetGlyph(l[i]);
        out.push_back(cell);
        ++i;
        continue;
      }
      // The first byte of a UTF-8 character tells its length: 0xC3 starts two bytes, 0xE2 three.
      // Each character becomes one cell.
      size_t len = 1;
      unsigned char c = l[i];
      if (c >= 0xF0) len = 4;
      else if (c >= 0xE0) len = 3;
      else if (c >= 0xC0) len = 2;
      ScreenCell cell = state;
      cell.ch = l.substr(i, len);
      out.push_back(cell);
      i += len;
    }
    if (r == row) return out;
  }
  return {};
}

std::string TmuxSession::dump() {
  std::string out;
  int r = 1;
  for (const auto& l : lines()) {
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + l + "\n";
    ++r;
  }
  return out;
}

}  // namespace twinx::e2e
