#pragma once
// Program code run headless in a forked child process, so that a test can
// kill it at any moment, limit its file sizes, or run two of them at once.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/console.hpp"
#include "shell/startup.hpp"
#include "shell/twinx.hpp"
#include "tui/dialog.hpp"

namespace twinx::test {

// A booted program state on a scripted keyboard, in the current directory.
struct Headless {
  explicit Headless(const std::string& keys = "") : console(keys), t(console, 25) {
    t.ui.dataDirs = {std::filesystem::path(TWINX_SOURCE_DIR) / "data"};
    setGeometry(t.ui, 25, 1);
    startScreenLayer(t);
    t.ui.messageShown = [this](Msg msg, const MsgArgs&) { shownMsg = msg; };
  }
  platform::ScriptedConsole console;
  Twinx t;
  Msg shownMsg = Msg::None;  // the message shown last
};

// Exit codes of a child: the body returned, or the program ended its own
// way (the keys ran out, an end, a failure for the failure handler).
constexpr int kChildDone = 0, kChildIoFailure = 3, kChildOtherException = 4;

// Forks; the child makes itself a process group (so that a kill reaches
// any program it starts), runs `body` and exits. Returns the child's pid.
inline pid_t startChild(const std::function<void()>& body) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  int code = kChildDone;
  try {
    body();
  } catch (const platform::ScriptExhausted&) {
  } catch (const platform::ProgramEnd&) {
  } catch (const platform::IoFailure&) {
    code = kChildIoFailure;
  } catch (...) {
    code = kChildOtherException;
  }
  _exit(code);
}

// Runs `body` in a child and returns what it returned, or how it ended:
// "end <status>" when the program ended, "io <code>" for an I/O failure
// that reached the caller, "exception" for anything else.
inline std::string runChildCapture(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    try {
      out = body();
    } catch (const platform::ProgramEnd& end) {
      out = "end " + std::to_string(end.status) + " " + end.message;
    } catch (const platform::IoFailure& failure) {
      out = "io " + std::to_string(failure.code);
    } catch (const platform::ScriptExhausted&) {
      out = "keys ran out";
    } catch (...) {
      out = "exception";
    }
    for (size_t at = 0; at < out.size();) {
      ssize_t n = write(fds[1], out.data() + at, out.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// The child's exit code, or 128 + signal number.
inline int waitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline int runChild(const std::function<void()>& body) { return waitChild(startChild(body)); }

// Kills the child's whole process group after `delay` and reaps it.
inline int killChildAfter(pid_t pid, std::chrono::microseconds delay) {
  std::this_thread::sleep_for(delay);
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  int code = waitChild(pid);
  // Programs the child started may outlive it for a moment.
  for (int i = 0; i < 200 && kill(-pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return code;
}

// Writes beyond `bytes` of any file fail (EFBIG) in the calling process:
// the way a full disk looks to the program.
inline void limitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace twinx::test
