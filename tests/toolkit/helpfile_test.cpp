// The help file shipped with the program: its layout, and a topic for every
// key the program asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/harness.hpp"
#include "tui/help.hpp"

namespace twinx {
namespace {

const std::string kHelpFile = std::string(TWINX_SOURCE_DIR) + "/data/twinx.hlp";
const std::string kMessageFile = std::string(TWINX_SOURCE_DIR) + "/data/TWINX.MSG";

const char* const kProgramKeys[] = {"General:",  "FileHelp:",      "UtilHelp:",   "about:",
                                    "GotoHelp:", "IndexGotoHelp:", "DeleteHelp:", "UnDelHelp:",
                                    "ZoomHelp:", "MemoHelp",       "HelpParms:",  "OkIndex:",
                                    "CnvtIndex:"};

struct Topic {
  std::string line;  // the topic line
  size_t at = 0;     // its index among the file's lines
};

// The lines of the file; every line must end with CR LF.
std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "last line has no CR LF";
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << "stray line end in line "
                                                                      << lines.size();
    start = end + 2;
  }
  return lines;
}

// Walk the file as topic line, count line, text lines, and so on.
std::vector<Topic> walkTopics(const std::vector<std::string>& lines) {
  std::vector<Topic> topics;
  for (size_t i = 0; i < lines.size();) {
    Topic topic{lines[i], i};
    EXPECT_LT(i + 1, lines.size()) << topic.line << " has no count line";
    if (i + 1 >= lines.size()) break;
    const std::string& count = lines[i + 1];
    EXPECT_TRUE(!count.empty() && std::all_of(count.begin(), count.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        << topic.line << ": count line \"" << count << "\"";
    const size_t n = std::stoul(count);
    EXPECT_LE(n, 53u) << topic.line;
    EXPECT_LE(i + 2 + n, lines.size()) << topic.line << " claims more lines than the file holds";
    for (size_t k = i + 2; k < std::min(i + 2 + n, lines.size()); ++k)
      EXPECT_LE(lines[k].size(), 55u) << topic.line << ", line " << k - i - 1;
    topics.push_back(topic);
    i += 2 + n;
  }
  return topics;
}

// The help topics named by the message file (offset 123, 14 bytes of each
// 139-byte record), "None" left out.
std::set<std::string> messageTopics() {
  const std::string image = test::readBytes(kMessageFile);
  std::set<std::string> keys;
  for (size_t r = 0; r + 139 <= image.size(); r += 139) {
    std::string key = image.substr(r + 123, 14);
    key.erase(key.find_last_not_of(' ') + 1);
    if (!key.empty() && key.rfind("None", 0) != 0) keys.insert(key);
  }
  return keys;
}

TEST(ShippedHelpFile, HoldsEveryTopicInTheViewersLimits) {
  const std::vector<std::string> lines = crlfLines(test::readBytes(kHelpFile));
  ASSERT_FALSE(lines.empty());
  const std::vector<Topic> topics = walkTopics(lines);

  std::set<std::string> keys(std::begin(kProgramKeys), std::end(kProgramKeys));
  const std::set<std::string> fromMessages = messageTopics();
  EXPECT_FALSE(fromMessages.empty());
  keys.insert(fromMessages.begin(), fromMessages.end());

  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    // The first line that holds the key must be the key's own topic line.
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(key) != std::string::npos;
    });
    ASSERT_NE(first, lines.end()) << "no topic";
    const size_t at = static_cast<size_t>(first - lines.begin());
    EXPECT_TRUE(std::any_of(topics.begin(), topics.end(), [&](const Topic& t) { return t.at == at; }))
        << "the key occurs first in a text line: " << *first;
    const std::vector<std::string> text = loadHelpTopic(kHelpFile, key);
    EXPECT_GE(text.size(), 3u);
    EXPECT_EQ(text.front().find("damaged"), std::string::npos);
  }
}

}  // namespace
}  // namespace twinx
