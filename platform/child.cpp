#include "platform/child.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

extern char** environ;

namespace platform {

namespace {

bool isExecutable(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

// Restores the SIGINT disposition it replaced when it goes.
class IgnoreInterrupt {
 public:
  IgnoreInterrupt() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_);
  }
  ~IgnoreInterrupt() { sigaction(SIGINT, &saved_, nullptr); }
  IgnoreInterrupt(const IgnoreInterrupt&) = delete;
  IgnoreInterrupt& operator=(const IgnoreInterrupt&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

std::string findProgram(const std::string& name) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::string beside = (self.parent_path() / name).string();
    if (isExecutable(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (isExecutable(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

int runChild(const std::string& path, const std::vector<std::string>& args, int displayFd,
             bool detached) {
  if (path.empty() || args.empty()) return kChildNotStarted;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // A descriptor already at the agreed number is copied away first, so the
  // duplication really hands it over (and clears its close-on-exec flag).
  int source = displayFd;
  int spare = -1;
  if (displayFd == kDisplayFd) source = spare = fcntl(displayFd, F_DUPFD_CLOEXEC, kDisplayFd + 1);
  if (source >= 0) posix_spawn_file_actions_adddup2(&actions, source, kDisplayFd);
  if (detached) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The child starts with SIGINT at its default and nothing blocked.
  sigset_t none, interrupt;
  sigemptyset(&none);
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &interrupt);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int result = kChildNotStarted;
  {
    std::optional<IgnoreInterrupt> quiet;
    if (!detached) quiet.emplace();
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ) == 0) {
      int status = 0;
      pid_t done;
      do {
        done = waitpid(pid, &status, 0);
      } while (done < 0 && errno == EINTR);
      // Once started, a child that did not exit (or that was lost track
      // of) may have stopped anywhere in its work.
      result = done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : kChildKilled;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spare >= 0) close(spare);
  return result;
}

}  // namespace platform
