// The help viewer: one topic of twinx.hlp in a framed box of 13 rows that
// scrolls with Up and Down.
#include "tui/help.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/files.hpp"
#include "tui/keyboard.hpp"
#include "tui/screen.hpp"

namespace twinx {

namespace {

constexpr int kViewRows = 13;
constexpr size_t kMaxTopicLines = 53;
constexpr size_t kLineWidth = 55;

const char* const kNoHelpFile = "TWINX.HLP not found. No help available.";
const char* const kDamaged1 = " Help file--TWINX.HLP--damaged. No help available";
const char* const kDamaged2 = " for this topic.  Hit -Esc- to continue.";

std::vector<std::string> damaged() { return {kDamaged1, kDamaged2}; }

// The whole file, or nothing when it cannot be opened for reading.
std::optional<std::string> readWhole(const std::string& path) {
  platform::File file;
  if (path.empty() || !file.open(path, platform::File::Mode::Read)) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  for (int64_t at = 0;;) {
    const int64_t got = file.readAt(at, buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return bytes;
}

// Lines ended by CR LF (a bare LF is taken as well); a last line without an
// ending still counts.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The count line: a decimal number, blanks around it allowed.
std::optional<size_t> parseCount(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const size_t last = line.find_last_not_of(' ');
  size_t n = 0;
  for (size_t i = first; i <= last; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i])) || n > 100000) return std::nullopt;
    n = n * 10 + static_cast<size_t>(line[i] - '0');
  }
  return n;
}

// Padded with blanks, or cut, to the viewer's 55 columns.
std::string fitLine(std::string line) {
  line.resize(kLineWidth, ' ');
  return line;
}

void drawHelpRows(Ui& ui, const std::vector<std::string>& text, size_t scrolled, int top,
                  uint8_t attr) {
  for (int r = 1; r <= kViewRows; ++r) {
    const size_t i = scrolled + static_cast<size_t>(r) - 1;
    const bool shown = i < text.size() && text[i].size() >= 10;
    PRINTAT(ui, shown ? fitLine(text[i]) : std::string(kLineWidth, ' '), 0, top + r, 14, attr);
  }
}

}  // namespace

std::vector<std::string> loadHelpTopic(const std::string& path, const std::string& topic) {
  const std::optional<std::string> bytes = readWhole(path);
  if (!bytes) return {kNoHelpFile};
  // An empty key would match the first line of any file: there is no help
  // for it.
  if (topic.empty()) return damaged();
  const std::vector<std::string> lines = splitLines(*bytes);
  const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(topic) != std::string::npos;
  });
  if (at == lines.end() || at + 1 == lines.end()) return damaged();
  const std::optional<size_t> count = parseCount(*(at + 1));
  const size_t available = static_cast<size_t>(lines.end() - (at + 2));
  if (!count || *count > available) return damaged();
  // A hand-edited topic longer than the viewer can hold is cut to 53 lines
  // of 55 characters.
  std::vector<std::string> text;
  for (size_t i = 0; i < std::min(*count, kMaxTopicLines); ++i) text.push_back(fitLine(at[2 + i]));
  return text;
}

void HELP(Ui& ui, const std::string& topic, int fore, int back) {
  const std::vector<std::string> text = loadHelpTopic(findDataFile(ui, "twinx.hlp"), topic);
  const int top = ui.ScreenLines / 2 - 6;
  const int bottom = top + 14;
  const uint8_t attr = makeAttr(fore, back);
  const size_t n = text.size();
  const size_t maxScroll = n > kViewRows ? n - kViewRows : 0;

  SAVESCREEN(ui, 2);
  DRAWBOX(ui, 11, top, 69, bottom, " Help! ", 1, 0, fore, back, 0);
  SHADOW(ui, top, bottom + 2, 12, 71);
  if (n > kViewRows)
    PRINTAT(ui, "( \x18, \x19, Esc )", 0, bottom + 1, 33, attr);
  else
    PRINTAT(ui, "( Escape to Return )", 0, bottom + 1, 29, attr);

  size_t scrolled = 0;
  drawHelpRows(ui, text, scrolled, top, attr);
  for (;;) {
    const Key key = GETKEY(ui);
    if (isScan(key, platform::keys::Down)) {
      if (scrolled < maxScroll) drawHelpRows(ui, text, ++scrolled, top, attr);
    } else if (isScan(key, platform::keys::Up)) {
      if (scrolled > 0) drawHelpRows(ui, text, --scrolled, top, attr);
    } else {
      break;
    }
  }
  RESTSCREEN(ui, 2);
}

void SHOWHELP(Ui& ui) {
  const ColourSlot& dialog = ui.colour(DialogSlot);
  HELP(ui, ui.HelpTopic, dialog.fore, dialog.back);
}

}  // namespace twinx
