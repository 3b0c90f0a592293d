// twinx hands a large index over to keymill on a real terminal: keymill's
// count and cancel question appear inside twinx's progress box, and twinx's
// screen is intact when keymill ends.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "tests/e2e/tmux.hpp"
#include "tests/harness/harness.hpp"
#include "tests/index/index_files.hpp"

namespace twinx::e2e {
namespace {

// A table of `records` records with one character field NAME of 10 bytes,
// its values in no order, so that keymill has a long sort to do.
void writeTable(const std::string& path, int records) {
  std::string h(32, '\0');
  h[0] = 3;
  h[1] = 126;
  h[2] = 1;
  h[3] = 1;
  h.replace(4, 4, test::le32(records));
  h[8] = 65;  // header length 32 + 32 + 1
  h[10] = 11;  // record length
  std::string field(32, '\0');
  field.replace(0, 4, "NAME");
  field[11] = 'C';
  field[16] = 10;
  std::string image = h + field + "\r";
  image.reserve(image.size() + static_cast<size_t>(records) * 11 + 1);
  uint32_t x = 12345;
  for (int r = 0; r < records; ++r) {
    x = x * 1103515245u + 12345u;
    char value[16];
    snprintf(value, sizeof value, " N%09u", x % 1000000000u);
    image.append(value, 11);
  }
  image += '\x1a';
  test::writeBytes(path, image);
}

// The first core this process may run on.
int firstCore() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) return c;
  return 0;
}

bool ascending(const std::string& image) {
  const size_t e = 14;
  for (size_t at = 255 + e; at + e <= image.size(); at += e) {
    if (std::memcmp(image.data() + at - e, image.data() + at, e) > 0) return false;
  }
  return true;
}

class Handover : public ::testing::Test {
 protected:
  // Starts twinx on the table and builds an index on NAME up to the moment
  // keymill has taken over.
  void buildUntilKeymill() {
    writeTable((dir.path() / "BIG.DBF").string(), 3000000);
    // keymill is found on PATH here (in the build tree it is not beside
    // twinx). Both run on one core, so that keymill, which sorts on every
    // core it has, is still sorting when the Esc typed reaches it.
    s = std::make_unique<TmuxSession>(
        "PATH=" + binary("keymill") + ":$PATH taskset -c " + std::to_string(firstCore()) + " " +
            binary("twinx"),
        dir.path().string());
    ASSERT_TRUE(s->waitFor("Hit Any Key")) << s->dump();
    s->send("x");
    ASSERT_TRUE(s->waitFor("File   Search Goto", 25)) << s->dump();
    s->send("F");
    ASSERT_TRUE(s->waitFor("Use    Info", 25)) << s->dump();
    s->send("U");
    ASSERT_TRUE(s->waitFor("Enter File Name")) << s->dump();
    s->sendLiteral("BIG.DBF");  // over the whole of the mask shown
    s->send("Enter");
    ASSERT_TRUE(s->waitFor("(File: BIG.DBF", 1, 30)) << s->dump();
    s->send("n");
    ASSERT_TRUE(s->waitFor("File to create")) << s->dump();
    s->sendLiteral("BIG");
    s->send("Enter");
    ASSERT_TRUE(s->waitFor("Index on what field?")) << s->dump();
    ASSERT_TRUE(s->waitFor("NAME", 16)) << s->dump();
    s->send("Down");
    ASSERT_TRUE(highlighted(16, 35)) << s->dump();
    s->send("Enter");
    ASSERT_TRUE(s->waitFor("Soundex")) << s->dump();
    s->send("n");
    ASSERT_TRUE(s->waitFor("letters and digits")) << s->dump();
    s->send("n");
    ASSERT_TRUE(s->waitFor("Index Routine.: External Shell", 14, 60)) << s->dump();
  }
  bool highlighted(int row, int col) {
    for (int tries = 0; tries < 200; ++tries) {
      const auto cells = s->cells(row);
      if (static_cast<int>(cells.size()) >= col && cells[col - 1].bg == 7) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  void escAndAnswer(const std::string& answer) {
    s->send("Escape");
    ASSERT_TRUE(s->waitFor("Cancel index generation?", 13, 30)) << s->dump();
    EXPECT_NE(s->line(18).find("│ Yes  │"), std::string::npos) << s->dump();
    EXPECT_NE(s->line(18).find("│  No  │"), std::string::npos) << s->dump();
    s->send(answer);
    ASSERT_TRUE(s->waitGone("Cancel index generation?")) << s->dump();
  }
  std::string index() { return test::readBytes(dir.path() / "BIG.TWI"); }
  int status() { return twi::getInt16(reinterpret_cast<const uint8_t*>(index().data()) + 84); }

  test::TempDir dir;
  std::unique_ptr<TmuxSession> s;
};

TEST_F(Handover, EscAndNoLetKeymillFinishAndTwinxScreenIsIntact) {
  buildUntilKeymill();
  if (HasFatalFailure()) return;
  escAndAnswer("n");
  if (HasFatalFailure()) return;
  // The box under the question is back while keymill goes on.
  EXPECT_TRUE(s->waitFor("Soundex.......: NO", 11)) << s->dump();
  ASSERT_TRUE(s->waitFor("Index complete. Press any key.", 17, 120)) << s->dump();
  EXPECT_TRUE(s->waitFor("Recs Indexed..: 3000000", 15)) << s->dump();
  EXPECT_NE(s->line(9).find("Creating Index: BIG.TWI"), std::string::npos) << s->dump();
  EXPECT_NE(s->line(25).find("Use    Info"), std::string::npos) << s->dump();
  s->send("x");
  ASSERT_TRUE(s->waitFor("This index is in Twinx TWI format.")) << s->dump();
  s->send("Enter");
  ASSERT_TRUE(s->waitGone("This index is in")) << s->dump();
  EXPECT_EQ(status(), 5);
  EXPECT_TRUE(ascending(index()));
  s->send("R");
  ASSERT_TRUE(s->waitFor("File   Search Goto", 25)) << s->dump();
  s->send("q");
  EXPECT_EQ(s->waitExit(), 0);
}

TEST_F(Handover, EscAndYesAbandonTheIndex) {
  buildUntilKeymill();
  if (HasFatalFailure()) return;
  escAndAnswer("y");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(s->waitFor("Index aborted. Press any key.", 17, 60)) << s->dump();
  // An abandoned index is no index: nothing of it is left.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename(), "BIG.DBF");
  s->send("x");
  ASSERT_TRUE(s->waitGone("Index aborted.")) << s->dump();
  EXPECT_EQ(s->text(1, 1, 80).find("This index"), std::string::npos);
}

}  // namespace
}  // namespace twinx::e2e
