#pragma once
// Starting a helper program as a child process and waiting for it.
#include <string>
#include <vector>

namespace platform {

// The descriptor number at which a child finds the display memory it
// shares with its parent.
constexpr int kDisplayFd = 9;

// What runChild returns in place of an exit status: the program could not
// be started, or it was ended by a signal (killed, or it crashed) and so
// may have left its work half done.
constexpr int kChildNotStarted = -1;
constexpr int kChildKilled = -2;

// The path of program `name`: beside the running executable first, then
// the first executable of that name on PATH. Empty when there is none.
std::string findProgram(const std::string& name);

// Starts `path` with the argument vector `args` (args[0] is the program's
// name; no shell is involved, so no argument can change what runs), with
// `displayFd` (when >= 0) handed over as descriptor kDisplayFd, and waits
// for it to end. SIGINT is ignored meanwhile. Returns the exit status,
// kChildNotStarted or kChildKilled.
// `detached`: the child reads and writes no terminal (standard input and
// output are /dev/null) and SIGINT keeps its disposition here, so an
// interrupt ends both programs' work.
int runChild(const std::string& path, const std::vector<std::string>& args, int displayFd,
             bool detached = false);

}  // namespace platform
