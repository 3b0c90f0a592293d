/*
 * Pins the bytes of a parameter file and how such bytes are split back into lines. One array of
 * eleven parameters serves both directions: paramFileImage turns it into text, and textLines must
 * give the stored values back unchanged.
 */
#include "params/paramfile.hpp"
#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace twinx {
namespace {

using namespace std::string_literals;

// The s suffix keeps the NULs. A plain literal would end at the first one, while NAME here is a
// string of ten bytes, four letters and six NULs.
std::array<std::string, 11> customerParams() {
  return {"D:\\DATA\\CUST.DBF", "NAME\0\0\0\0\0\0"s, "CITY\0\0\0\0\0\0"s, "ZIP\0\0\0\0\0\0\0"s,
          "Not defined",      "Not defined",       "NO",                 "NO",
          "Auto, Exclude...", "PHONE\0\0\0\0\0"s,  "CUST.DEL"};
}

TEST(ParamFile, WritesTenCrLfLinesWithNulFillAndNoReport) {
  const std::string expected =
      "D:\\DATA\\CUST.DBF\r\n"
      "NAME\0\0\0\0\0\0\r\n"
      "CITY\0\0\0\0\0\0\r\n"
      "ZIP\0\0\0\0\0\0\0\r\n"
      "Not defined\r\n"
      "Not defined\r\n"
      "NO\r\n"
      "NO\r\n"
      "Auto, Exclude...\r\n"
      "PHONE\0\0\0\0\0\r\n"s;
  EXPECT_EQ(paramFileImage(customerParams()), expected);
}

TEST(ParamFile, ReadsBackWhatItWrites) {
  const auto params = customerParams();
  const auto lines = textLines(paramFileImage(params));
  // Ten, not eleven: the report, CUST.DEL, is left out of the image, and the last CR LF does not
  // open another, empty line. ASSERT stops here because the loop below indexes ten lines.
  ASSERT_EQ(lines.size(), 10u);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(lines[k], params[k]) << "line " << k + 1;
}

struct LinesCase {
  const char* what;
  std::string image;
  std::vector<std::string> lines;
};

TEST(ParamFile, SplitsLines) {
  const LinesCase cases[] = {
      {"empty file", "", {}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"last line without line end", "A\r\nB", {"A", "B"}},
      {"LF only", "A\nB\n", {"A", "B"}},
      {"CR only", "A\rB\r", {"A", "B"}},
      {"empty lines kept", "A\r\n\r\nB\r\n", {"A", "", "B"}},
      {"comma and blanks kept", "Auto, Exclude...  \r\n", {"Auto, Exclude...  "}},
      {"NUL kept", "AB\0\0\r\n"s, {"AB\0\0"s}},
      {"1A kept, unlike a format file", "A\x1a\r\nB\r\n\x1a", {"A\x1a", "B", "\x1a"}},
      {"backslashes kept", "DATA\\CUST.DBF\r\n", {"DATA\\CUST.DBF"}},
  };
  for (const auto& c : cases) EXPECT_EQ(textLines(c.image), c.lines) << c.what;
}

}  // namespace
}  // namespace twinx
