#pragma once
// What every fuzz target shares: a private working directory, the input
// written there as a file, and a headless program state (scripted keys,
// display memory) booted as at start-up.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console.hpp"
#include "shell/startup.hpp"
#include "shell/twinx.hpp"
#include "table/dbf.hpp"

namespace twinx::fuzz {

// The working directory of this fuzzing process, made the current directory
// on first use (in memory when /dev/shm exists). libFuzzer gives the target
// no context, so it lives in a function-local static.
inline const std::filesystem::path& workDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                     : std::filesystem::temp_directory_path();
    std::filesystem::path d = base / ("twinx-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::filesystem::current_path(d);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::current_path("/", ec);
      std::filesystem::remove_all(workDir(), ec);
    });
    return d;
  }();
  return dir;
}

inline void writeFile(const std::string& name, const uint8_t* data, size_t size) {
  workDir();
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Copies a file of the source tree into the working directory. Streams, not
// std::filesystem::copy_file: libFuzzer's timer signal may interrupt a
// system call, and the streams retry where copy_file gives up.
inline void copyFile(const std::string& relative, const std::string& as) {
  workDir();
  std::ifstream in(std::filesystem::path(TWINX_SOURCE_DIR) / relative, std::ios::binary);
  std::ofstream out(as, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
}

// A booted program state whose keyboard answers with `keys` and then runs
// out (the scripted console ends the run by throwing ScriptExhausted).
struct Session {
  explicit Session(const std::string& keys = "") : console(keys), t(console, 25) {
    workDir();
    t.ui.dataDirs = {std::filesystem::path(TWINX_SOURCE_DIR) / "data"};
    setGeometry(t.ui, 25, 1);
    startScreenLayer(t);
  }
  platform::ScriptedConsole console;
  Twinx t;

  // Opens `name` as the table, its first records read as the pair.
  bool openTable(const std::string& name) {
    t.table.TableName = name;
    if (OPENDBF(t.table) != TableOpened) return false;
    t.table.NoTableOpen = 0;
    t.table.CurRec = 1;
    t.table.BottomRec = t.table.RecCount > 1 ? 2 : 1;
    readTop(t.table);
    readBottom(t.table);
    return true;
  }
};

// Runs `body`; the ways the program may end a run on its own (the keys ran
// out, the program ended, an I/O failure for the failure handler) are normal
// outcomes. Anything else escapes and is a finding.
template <class Body>
void guarded(Body&& body) {
  try {
    body();
  } catch (const platform::ScriptExhausted&) {
  } catch (const platform::ProgramEnd&) {
  } catch (const platform::IoFailure&) {
  }
}

// "Enter" n times, for message boxes and confirmations.
inline std::string enters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "Enter ";
  return s;
}

}  // namespace twinx::fuzz
