// The benchmark driver: runs twinx's real program logic headless (scripted
// keys on display memory without a terminal) for each operation, beside
// reference programs and the tools a user might pick instead, in one run,
// and prints records per second, wall and CPU time, peak memory and ratios.
//
//   twinx_bench DATA WORK [--repeat N] [--slow-repeat N]
//
// DATA holds what twinx_gendbf wrote; WORK is scratch space (fresh copies
// of the tables for every run). Every measured figure is a separate
// process, timed from its start to its end; medians over the runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "index/cursor.hpp"
#include "shell/indexopen.hpp"
#include "index/screens/counter.hpp"
#include "platform/console.hpp"
#include "shell/menus.hpp"
#include "shell/startup.hpp"
#include "shell/twinx.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Where a child operation reports its phases: the original standard output.
// Its own standard output (and keymill's, which draws there) goes to
// /dev/null, as no terminal is presented.
FILE* report = stdout;

// Adds user and system time, with the microsecond parts scaled to seconds. With RUSAGE_CHILDREN
// the kernel counts a child process once it has ended and been waited for, so a child still
// running adds nothing.
double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---------------------------------------------------------------------------
// The operations of twinx, run inside a child process ("--op NAME").

class Session {
 public:
  // The data directory and the geometry are set before the screen layer starts. That start goes
  // through run() with an empty script, so a wait for a key during it ends quietly instead of
  // leaving the constructor as an exception.
  Session() : t(console, 25) {
    t.ui.dataDirs = {fs::path(TWINX_SOURCE_DIR) / "data"};
    twinx::CommandLine none;
    twinx::ScreenChoice choice = twinx::decideScreen(twinx::DETECTDISPLAY(25, true), none);
    twinx::setGeometry(t.ui, choice.lines, choice.colour);
    run("", [](twinx::Twinx& s) { twinx::startScreenLayer(s); });
  }
  // Queue `keys`, run `body` until it returns or waits with no key left.
  void run(const std::string& keys, const std::function<void(twinx::Twinx&)>& body) {
    // The keys join the console's queue before the body starts. ScriptExhausted is an ordinary way
    // for a step to end: the body asked for a key after the script was used up, and control comes
    // back here. ProgramEnd is a real end of the program, so the child reports it and exits with
    // status 3, which twinxOp() counts as a failure.
    console.push(keys);
    try {
      body(t);
    } catch (const platform::ScriptExhausted&) {
    } catch (const platform::ProgramEnd& end) {
      std::fprintf(report, "info ended %d %s\n", end.status, end.message.c_str());
      std::fflush(report);
      std::exit(3);
    }
    // Keys the body did not consume suggest that the script and the menus no longer agree. This is
    // reported, not treated as an error, and the operation carries on.
    if (!console.exhausted()) std::fprintf(report, "info keys-left 1\n");
  }
  // The main menu with a key script, as the user types it.
  void menu(const std::string& keys) { run(keys, [](twinx::Twinx& s) { twinx::MAINMENU(s); }); }
  // Goes to standard error because runOperation() points standard output at /dev/null.
  // measureHere() does not capture standard error either, so the dump appears where the driver's
  // own messages do.
  void screen() const { std::fprintf(stderr, "%s\n", t.ui.screen.dump().c_str()); }

  // Must be declared before `t`, which is constructed on it: members are built in declaration
  // order and destroyed in reverse, so the console exists for the whole life of the program state.
  platform::ScriptedConsole console;
  twinx::Twinx t;
};

// Runs `body` as a timed phase and reports it on standard output.
void phase(const char* name, const std::function<void()>& body) {
  auto start = Clock::now();
  // Both sides are summed because an index build may run keymill as a child process, and its time
  // belongs to the phase. The value is a starting point that is subtracted below, so earlier
  // phases and the set-up are left out.
  double cpu0 = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
  body();
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpu0;
  // measure() splits this line at blanks, so `name` must be a single word. The three values after
  // "phase" are the name, wall seconds and CPU seconds.
  std::fprintf(report, "phase %s %.6f %.6f\n", name, wall, cpu);
  std::fflush(report);
}

// File, Use on T.DBF (or another table): the name typed into the prompt.
void useTable(Session& s, const std::string& name) {
  // The quoted part of the script is typed as text into the file name prompt. Whether it worked is
  // read from the table state afterwards, and status 4 ends the child before it can time an
  // operation with no table.
  s.menu("f u CtrlEnd \"" + name + "\" Enter Esc");
  if (s.t.table.NoTableOpen) {
    s.screen();
    std::fprintf(report, "info error table-not-open\n");
    std::fflush(report);
    std::exit(4);
  }
}

// File, Index on NAME into NAMES.TWI: plain keys (no Soundex, not letters
// and digits only); the index is then confirmed and opened.
void buildIndex(Session& s) { s.menu("f n \"NAMES\" Enter Down Enter n n x o Esc"); }

// The other workloads: NAME by Soundex code, CITY (30 values) plain, and
// the skewed last names of S.DBF plain.
void buildSoundexIndex(Session& s) { s.menu("f n \"NAMES\" Enter Down Enter y x o Esc"); }
// The number of Downs chooses the field: three for CITY, one for NAME. kWorkloads gives the
// reference program the same choice as field=3 and field=1, so a change here needs the same change
// there.
void buildCityIndex(Session& s) { s.menu("f n \"NAMES\" Enter Down Down Down Enter n n x o Esc"); }

// The status word of the index just built: 5 when keymill sorted it, 2
// when twinx fell back to its own sort.
int builtStatus() {
  // Reads just far enough to reach the status word at offsets 84 and 85, low byte first. If the
  // file cannot be read the buffer stays zero and the result is 0, which fails the parent's
  // comparison with 5.
  std::ifstream in("NAMES.TWI", std::ios::binary);
  char head[86] = {};
  in.read(head, sizeof head);
  return static_cast<uint8_t>(head[84]) | (static_cast<uint8_t>(head[85]) << 8);
}

// Writes the parameter directly instead of going through the menus, so the key scripts for the
// searches stay short and the choice costs no time inside a phase.
void setSearchType(Session& s, const std::string& type) { s.t.params.Params[twinx::SearchTypeParam] = type; }

// Puts the name in place first, because OPENINDEX is called without arguments and the state is all
// it is given here. The "o" is there for a question it may ask. The same path serves TWI, NDX and
// IDX files, and for NDX this call is itself the thing being timed.
void openIndex(Session& s, const std::string& name) {
  s.t.index.IndexName = name;
  s.run("o", [](twinx::Twinx& t) { twinx::OPENINDEX(t); });
  if (!s.t.index.IndexInUse) {
    s.screen();
    std::fprintf(report, "info error index-not-open\n");
    std::fflush(report);
    std::exit(4);
  }
}

// Called after the index phase has closed, so the check is not part of the figure. Exiting with 4
// keeps a search from running, and being measured, without its index.
void requireIndex(Session& s) {
  if (!s.t.index.IndexInUse) {
    s.screen();
    std::fprintf(report, "info error index-not-built\n");
    std::fflush(report);
    std::exit(4);
  }
}

// The largest private resident size of this process (resident pages that
// are not pages of a mapped file), sampled every 10 milliseconds while the
// operation runs. The pages of the table mapped for a search are file pages
// in the system's cache and count only in the peak resident size.
class PrivateMemory {
 public:
  PrivateMemory() : sampler_([this] {
      while (!stop_.load()) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }) {}
  ~PrivateMemory() { stop(); }
  // The thread is joined before the last sample, so `peakKb_` is never written by two threads at
  // once. A second call, such as the one from the destructor, finds nothing to join and just
  // returns the peak.
  long stop() {
    if (sampler_.joinable()) {
      stop_ = true;
      sampler_.join();
      sample();
    }
    return peakKb_;
  }

 private:
  // The statm figures are in pages. With 4096-byte pages, 5000 resident and 3000 shared give 2000
  // * 4 = 8000 KB. When the file cannot be read the peak so far is kept.
  void sample() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0, shared = 0;
    if (!(statm >> size >> resident >> shared)) return;
    peakKb_ = std::max(peakKb_, (resident - shared) * (sysconf(_SC_PAGESIZE) / 1024));
  }
  std::atomic<bool> stop_{false};
  long peakKb_ = 0;
  // Must stay the last member: the thread starts running in the constructor's initialiser list and
  // uses `stop_` and `peakKb_` at once, so both have to be initialised before it.
  std::thread sampler_;
};

int runOperation(const std::string& op) {
  // The original standard output is duplicated before descriptor 1 is redirected. In the other
  // order the reports would go to /dev/null as well and the parent would see no phases.
  report = fdopen(dup(1), "w");
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  // Created before the session, so the memory used to start the program is sampled too, not just
  // that of the timed phases.
  PrivateMemory privateMemory;
  Session s;
  if (op == "use") {
    phase("use", [&] { useTable(s, "T.DBF"); });
    std::fprintf(report, "info records %lld\n", static_cast<long long>(s.t.table.RecCount));
  } else if (op.starts_with("index-search")) {
    // What follows "index-search" names the workload: "index-search-city" leaves "-city", and
    // plain "index-search" leaves an empty string. Both the empty one and "-skewed" use
    // buildIndex(); they differ in the table that is opened.
    const std::string workload = op.substr(std::string("index-search").size());
    useTable(s, workload == "-skewed" ? "S.DBF" : "T.DBF");
    setSearchType(s, "Automatic");
    phase("index", [&] {
      if (workload == "-soundex")
        buildSoundexIndex(s);
      else if (workload == "-city")
        buildCityIndex(s);
      else
        buildIndex(s);
    });
    requireIndex(s);
    std::fprintf(report, "info status %d\n", builtStatus());
    phase("search", [&] { s.menu("s x"); });
    std::fprintf(report, "info deleted %d\n", s.t.search.AutoDeleted);
  } else if (op == "goto-deleted") {
    useTable(s, "T.DBF");
    // Run on a table with nothing deleted, so the command has to look through all of it. The
    // parent then expects the current record to be the last one.
    phase("deleted", [&] { s.menu("g d Enter r"); });
    std::fprintf(report, "info record %lld\n", static_cast<long long>(s.t.table.CurRec));
  } else if (op == "index") {
    useTable(s, "T.DBF");
    phase("index", [&] { buildIndex(s); });
    requireIndex(s);
  } else if (op == "search-plain" || op == "search-plain-nojournal") {
    // Set before the table is opened. The run with the journal is the one whose Z.TWJ size
    // plainSearches() notes.
    s.t.table.Journal.Enabled = op == "search-plain";
    useTable(s, "Z.DBF");
    setSearchType(s, "Automatic");
    // The field's name and its number are two separate settings for the same field and must be
    // changed together. No index is opened for this operation, which makes it the record-order
    // search.
    s.t.params.Params[twinx::SortParam] = "ZIP";
    s.t.params.SortFieldNo = 4;
    phase("search", [&] { s.menu("s Enter x"); });
    std::fprintf(report, "info deleted %d\n", s.t.search.AutoDeleted);
  } else if (op == "search-plain-report" || op == "search-index-report") {
    // As a user runs it with Print Report "File...": the same search as the
    // batch runs beside it.
    const bool plain = op == "search-plain-report";
    useTable(s, plain ? "Z.DBF" : "T.DBF");
    if (plain) {
      s.t.params.Params[twinx::SortParam] = "ZIP";
      s.t.params.SortFieldNo = 4;
    } else {
      openIndex(s, "NAMES.TWI");
    }
    setSearchType(s, "Automatic");
    // Opened before the phase starts, so creating the report file is not timed. The parameter
    // below carries the same name, so the settings agree with the file that is open.
    if (!s.t.params.ReportFile.open("R.DEL", platform::File::Mode::Append)) std::exit(4);
    s.t.params.Params[twinx::ReportParam] = "R.DEL";
    phase("search", [&] { s.menu(plain ? "s Enter x" : "s x"); });
    std::fprintf(report, "info deleted %d\n", s.t.search.AutoDeleted);
  } else if (op == "search-index") {
    // The index-order search alone, on NAMES.TWI built beforehand.
    useTable(s, "T.DBF");
    openIndex(s, "NAMES.TWI");
    setSearchType(s, "Automatic");
    phase("search", [&] { s.menu("s x"); });
    std::fprintf(report, "info deleted %d\n", s.t.search.AutoDeleted);
  } else if (op == "search-exclude") {
    useTable(s, "T.DBF");
    openIndex(s, "NAMES.TWI");
    setSearchType(s, "Auto, Exclude...");
    // Name and number again describe one field. With PHONE left out of the comparison more groups
    // count as duplicates, which is why the parent checks this operation against the kinds E and
    // NP together.
    s.t.params.Params[twinx::ExcludeParam] = "PHONE";
    s.t.params.ExcludeFieldNo = 5;
    phase("search", [&] { s.menu("s x"); });
    std::fprintf(report, "info deleted %d\n", s.t.search.AutoDeleted);
  } else if (op == "recall") {
    useTable(s, "T.DBF");
    phase("recall", [&] { s.menu("f e y x Esc"); });
  } else if (op == "ndx") {
    useTable(s, "T.DBF");
    phase("convert", [&] { openIndex(s, "T.NDX"); });
    // The entry count comes from the size of the converted file: a 255-byte header, then entries
    // of KeyLenField - 4 bytes. With KeyLenField at 38 an entry takes 34 bytes, and a file of 3655
    // bytes holds 3400 / 34 = 100 entries.
    std::fprintf(report, "info entries %lld\n",
                 static_cast<long long>((fs::file_size("T.TWI") - 255) / (s.t.index.KeyLenField - 4)));
  } else if (op == "idx") {
    useTable(s, "T.DBF");
    openIndex(s, "T.IDX");
    long long pairs = 0;
    phase("walk", [&] {
      twinx::RecordCounter counter(s.t.ui, s.t.table);
      // The walk stops at the first result that is not ok. The parent compares the number of pairs
      // with the one pairsIn() counts in NAMES.TWI, so both index formats have to yield the same
      // pairs.
      twinx::Cursor cursor(s.t.index, counter);
      while (cursor.nextPair().ok()) ++pairs;
    });
    std::fprintf(report, "info pairs %lld\n", pairs);
  } else {
    std::fprintf(stderr, "unknown operation %s\n", op.c_str());
    return 2;
  }
  // Written last, so that the peak covers set-up and every phase. An operation that exits early
  // never prints it, and the parent then reads the missing value as 0.
  std::fprintf(report, "info private-kb %ld\n", privateMemory.stop());
  std::fflush(report);
  return 0;
}

// ---------------------------------------------------------------------------
// The parent: preparing working directories, running and measuring
// processes, checking results, printing the table.

struct Outcome {
  double wall = 0, cpu = 0;  // whole process
  long peakKb = 0;
  // The exit code, or 128 plus the signal number when the process was killed: SIGKILL (9) gives
  // 137. It stays -1 until an answer has been filled in.
  int status = -1;
  std::string out;
  std::map<std::string, std::pair<double, double>> phases;  // wall, cpu
  std::map<std::string, std::string> info;
};

// Runs argv in `dir` with extra environment, stdin from `input` when given;
// measures the whole process (and every process it waited for).
Outcome measureHere(const std::vector<std::string>& argv, const fs::path& dir, const std::vector<std::string>& env,
                    const std::string& input) {
  Outcome o;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) std::exit(1);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    // Failures between fork and exec use _exit, so the child does not flush stdio buffers it
    // inherited. 126 means the directory or input could not be opened, 127 that the program could
    // not be started, much as a shell reports them.
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(pipeFd[1], 1);
    close(pipeFd[1]);
    if (!input.empty()) {
      int in = open(input.c_str(), O_RDONLY);
      if (in < 0) _exit(126);
      dup2(in, 0);
      close(in);
    } else {
      // Without an input file the process reads end of file straight away, so a tool that looks at
      // its standard input cannot sit waiting on the terminal.
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      close(in);
    }
    // putenv keeps the pointer it is given instead of copying the string. That works here because
    // `env` stays alive in the child until exec replaces the process.
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop below would never see end of file.
  // The output is drained before waiting, since a child that fills the pipe would block and never
  // end.
  close(pipeFd[1]);
  char buf[65536];
  ssize_t n;
  while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) o.out.append(buf, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  rusage u{};
  // The usage covers the process and the descendants it waited for. CPU times add up over them,
  // but ru_maxrss is the peak of the largest single process, not a sum.
  wait4(pid, &status, 0, &u);
  // Read after the wait, so the figure includes fork, program start and exit, unlike the phases a
  // child times for itself.
  o.wall = std::chrono::duration<double>(Clock::now() - start).count();
  o.cpu = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  o.peakKb = u.ru_maxrss;
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

// The processes are started by a small launcher forked at the start, so
// that none of them inherits the driver's own peak memory (a forked child
// starts from its parent's high-water mark). Requests and answers are
// length-prefixed strings on a socket pair.
int launcherFd = -1;

// write may accept fewer bytes than asked, so the loop moves on by what was taken until nothing is
// left.
void sendAll(int fd, const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = write(fd, c, n);
    if (w <= 0) std::exit(1);
    c += w;
    n -= static_cast<size_t>(w);
  }
}
void receiveAll(int fd, void* p, size_t n) {
  char* c = static_cast<char*>(p);
  while (n > 0) {
    ssize_t r = read(fd, c, n);
    // This is also how the launcher ends: there is no quit message. When the driver exits, its end
    // of the socket closes, read returns 0 here and the launcher leaves with it.
    if (r <= 0) std::exit(0);  // the driver has gone
    c += r;
    n -= static_cast<size_t>(r);
  }
}
void sendString(int fd, const std::string& s) {
  // A fixed eight-byte length in the machine's own byte order is enough, because both ends are the
  // same program on the same machine. An empty string is sent as a length of 0 with nothing after
  // it.
  uint64_t n = s.size();
  sendAll(fd, &n, sizeof n);
  sendAll(fd, s.data(), s.size());
}
std::string receiveString(int fd) {
  uint64_t n = 0;
  receiveAll(fd, &n, sizeof n);
  std::string s(n, '\0');
  receiveAll(fd, s.data(), n);
  return s;
}
void sendList(int fd, const std::vector<std::string>& list) {
  // The count travels as a string of its own: {"a", "bc"} goes out as "2", "a", "bc".
  // receiveList() relies on exactly this order.
  sendString(fd, std::to_string(list.size()));
  for (const std::string& s : list) sendString(fd, s);
}
std::vector<std::string> receiveList(int fd) {
  size_t n = std::stoul(receiveString(fd));
  std::vector<std::string> list;
  for (size_t k = 0; k < n; ++k) list.push_back(receiveString(fd));
  return list;
}

[[noreturn]] void launcherLoop(int fd) {
  for (;;) {
    // The order argv, env, dir, input must match the order in which measure() sends them, as the
    // messages carry no tags. One request is answered completely before the next is read.
    std::vector<std::string> argv = receiveList(fd), env = receiveList(fd);
    std::string dir = receiveString(fd), input = receiveString(fd);
    Outcome o = measureHere(argv, dir, env, input);
    char figures[128];
    // Only the figures and the raw output go back. Phases and info lines are picked out of the
    // output by measure() on the driver's side, so the launcher needs to know nothing about them.
    std::snprintf(figures, sizeof figures, "%.9f %.9f %ld %d", o.wall, o.cpu, o.peakKb, o.status);
    sendString(fd, figures);
    sendString(fd, o.out);
  }
}

void startLauncher() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::exit(1);
  if (fork() == 0) {
    // Closing the other end matters in both processes. If the launcher kept a copy of the driver's
    // end, it would never see end of file after the driver exits.
    close(pair[0]);
    launcherLoop(pair[1]);
  }
  close(pair[1]);
  launcherFd = pair[0];
}

Outcome measure(const std::vector<std::string>& argv, const fs::path& dir,
                const std::vector<std::string>& env = {}, const std::string& input = "") {
  // What the operations before wrote (their tables, indexes and the copies
  // kept of them) is on disk before this one is timed, so that its
  // write-back does not run inside the figure.
  ::sync();
  // The four sends form one request and must keep this order; the two strings received further
  // down are its answer.
  sendList(launcherFd, argv);
  sendList(launcherFd, env);
  sendString(launcherFd, dir.string());
  sendString(launcherFd, input);
  Outcome o;
  std::istringstream figures(receiveString(launcherFd));
  figures >> o.wall >> o.cpu >> o.peakKb >> o.status;
  o.out = receiveString(launcherFd);
  std::istringstream lines(o.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Lines of other kinds are passed over but stay in `o.out`, where callers read what the tools
    // print. If a phase or info name comes twice, the later line wins.
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    if (kind == "phase") {
      double w = 0, c = 0;
      words >> w >> c;
      o.phases[name] = {w, c};
    } else if (kind == "info") {
      std::string rest;
      std::getline(words, rest);
      // The remainder still begins with the blank after the name, and that one character is cut
      // off: "info status 5" leaves " 5", stored as "5". Blanks further on are kept, so a value
      // may have several words.
      o.info[name] = rest.empty() ? "" : rest.substr(1);
    }
  }
  return o;
}

// Takes a copy, so the runs stay in the order they were made. With an even number of values the
// two middle ones are averaged: 9, 1, 4, 2 sorts to 1, 2, 4, 9 and gives 3. No values give 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Figure {
  std::string name;
  std::vector<double> walls, cpus;
  // The largest value of all runs, while wall and CPU time are medians.
  long peakKb = 0;
  bool skipped = false;
  std::string note;
  std::string check;  // PASS / FAIL text, or empty
  double wall() const { return median(walls); }
  double cpu() const { return median(cpus); }
};

struct Bench {
  fs::path data, work, self;
  int repeat = 3, slowRepeat = 1;
  bool onlyJournal = false;  // --only journal: the record-order search with and without its journal
  long long records = 0;
  // Kept in order of first use, which is also the order of the rows within each section of the
  // printed table.
  std::vector<Figure> figures;
  int failures = 0;
  long launcherPeakKb = 0;
  long e2ePrivateKb = 0;  // twinx's private memory in the NAME workload, end to end
  std::string keymill = TWINX_KEYMILL;
  fs::path tools;  // where twinx_dupref is

  fs::path freshDir(const std::string& name) {
    // Names are reused from run to run, so whatever an earlier run left is gone after this call.
    // Results needed later must be copied out first, as run() does with RESULT.DBF and NAMES.TWI.
    fs::path d = work / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
  }
  // A file of DATA into `dir`: copied when the run writes it, else linked.
  void place(const fs::path& dir, const std::string& file, bool writable, const std::string& as = "") {
    fs::path to = dir / (as.empty() ? file : as);
    if (writable) {
      fs::copy_file(data / file, to, fs::copy_options::overwrite_existing);
      syncFile(to);
    } else {
      // A link shares its contents with the file in DATA, so an operation that writes the table
      // must pass `writable`, or it would change the input of every later run. Linking throws when
      // it fails, and it cannot cross file systems, so DATA and WORK must be on the same one.
      fs::create_hard_link(data / file, to);
      warm(to);
    }
  }
  // A file an operation reads is read through once before it is timed, so
  // that every figure starts with its inputs in the system's cache: at
  // 20 000 000 records not every table of the run stays there, and one
  // read from the disk took twice as long.
  static void warm(const fs::path& p) {
    int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) return;
    std::vector<char> chunk(size_t{1} << 20);
    while (read(fd, chunk.data(), chunk.size()) > 0) {
    }
    close(fd);
  }
  // A copy is on disk before a timed run starts, so that its write-back
  // does not run inside the figure.
  static void syncFile(const fs::path& p) {
    int fd = open(p.c_str(), O_RDONLY);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }

  Figure& figure(const std::string& name) {
    // Finds the figure by its exact name or creates it. The reference points into a vector and is
    // good only until another new name is added, so it must not be held across a call that may
    // create a figure.
    for (Figure& f : figures)
      if (f.name == name) return f;
    figures.push_back({name});
    return figures.back();
  }
  void add(const std::string& name, double wall, double cpu, long peakKb) {
    Figure& f = figure(name);
    f.walls.push_back(wall);
    f.cpus.push_back(cpu);
    f.peakKb = std::max(f.peakKb, peakKb);
  }
  void verdict(const std::string& name, bool ok, const std::string& what) {
    Figure& f = figure(name);
    // The first failure stays: later verdicts for the same figure are ignored, so it is counted
    // once however many runs repeat it. A PASS, on the other hand, is replaced by each later
    // verdict.
    if (!f.check.empty() && f.check.starts_with("FAIL")) return;
    f.check = (ok ? "PASS " : "FAIL ") + what;
    if (!ok) {
      ++failures;
      std::fprintf(stderr, "check failed: %s: %s\n", name.c_str(), what.c_str());
    }
  }

  Outcome twinxOp(const std::string& op, const fs::path& dir, bool withKeymill) {
    // PATH is rebuilt from scratch for the child. Without keymill, its directory is left out,
    // which is how the figure for twinx's own sort comes about; the system directories stay in
    // both cases.
    std::string path = std::string("PATH=") + (withKeymill ? fs::path(keymill).parent_path().string() + ":" : "") +
                       "/usr/bin:/bin";
    Outcome o = measure({self.string(), "--op", op}, dir, {path});
    // A failed operation is counted, but its outcome is still returned, so the caller's checks go
    // on to look at whatever files it left behind.
    if (o.status != 0) {
      std::fprintf(stderr, "twinx operation %s ended with status %d\n%s\n", op.c_str(), o.status, o.out.c_str());
      ++failures;
    }
    return o;
  }
  // The peak resident size of the operation (keymill's included) and the
  // peak of twinx's private memory, over the TWI file's size.
  std::string memoryNote(Outcome& o, uintmax_t twiBytes) {
    const double twi = static_cast<double>(twiBytes);
    // Sizes in kilobytes are multiplied by 1024 to compare with the file size in bytes. Looking up
    // a missing "private-kb" gives an empty string, which atol turns into 0.
    return "peak/TWI " + ratioText(o.peakKb * 1024.0 / twi) + ", private/TWI " +
           ratioText(std::atol(o.info["private-kb"].c_str()) * 1024.0 / twi);
  }
  void addPhase(const std::string& name, const Outcome& o, const std::string& phaseName) {
    auto it = o.phases.find(phaseName);
    // A phase that was never reported adds no run. A figure left without any run is later shown as
    // skipped rather than as zero seconds.
    if (it == o.phases.end()) return;
    // The times are those of the phase, but the peak is that of the whole process, including
    // opening the table and any other phase.
    add(name, it->second.first, it->second.second, o.peakKb);
  }

  // ---- checks ----

  std::set<uint32_t> deletedIn(const fs::path& table) {
    std::ifstream in(table, std::ios::binary);
    std::vector<char> head(32);
    in.read(head.data(), 32);
    // The table header holds its own length at offset 8 and the record length at offset 10, both
    // low byte first. Reading them here lets one function serve all the tables, whatever their
    // layout.
    auto u16 = [&](int at) { return static_cast<uint8_t>(head[at]) | (static_cast<uint8_t>(head[at + 1]) << 8); };
    const size_t headerLength = u16(8), recordLength = u16(10);
    std::set<uint32_t> marks;
    in.seekg(static_cast<std::streamoff>(headerLength));
    // A whole number of records per read means no record is ever split between two chunks.
    std::vector<char> chunk(recordLength * 8192);
    uint32_t r = 0;
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      size_t got = static_cast<size_t>(in.gcount());
      // The last read is usually short and ends the loop, but its bytes are still examined first.
      // A tail smaller than a record, such as an end-of-file mark, fails this condition and is not
      // counted.
      for (size_t k = 0; k + recordLength <= got; k += recordLength) {
        // Record numbers start at 1, as in the group files, so the count goes up before the flag
        // in the record's first byte is tested.
        ++r;
        if (chunk[k] == '*') marks.insert(r);
      }
    }
    return marks;
  }

  struct Group {
    std::string kind;
    std::vector<uint32_t> recs;
  };
  std::vector<Group> groups(const std::string& file) {
    std::vector<Group> out;
    std::ifstream in(data / file);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      Group g;
      // Each line is a kind followed by record numbers: "E 12 40 77" becomes kind E with the
      // records 12, 40 and 77.
      words >> g.kind;
      uint32_t r;
      while (words >> r) g.recs.push_back(r);
      out.push_back(g);
    }
    return out;
  }

  // The deleted set must be exactly: all but one record of each group of
  // the kinds given; `latest` also requires the first in record order to
  // be the one kept.
  bool matchesGroups(const std::set<uint32_t>& deleted, const std::string& file, const std::set<std::string>& kinds,
                     bool latest, std::string& why) {
    size_t expected = 0;
    std::set<uint32_t> inGroups;
    for (const Group& g : groups(file)) {
      if (!kinds.count(g.kind)) continue;
      size_t gone = 0;
      for (uint32_t r : g.recs) {
        inGroups.insert(r);
        gone += deleted.count(r);
      }
      expected += g.recs.size() - 1;
      // A group of three must have exactly two records deleted: three gone would lose the data,
      // one gone would leave a duplicate. front() means that each group of a chosen kind must list
      // at least one record.
      if (gone != g.recs.size() - 1 || (latest && deleted.count(g.recs.front()))) {
        why = "group " + g.kind + " of record " + std::to_string(g.recs.front()) + ": " + std::to_string(gone) +
              " of " + std::to_string(g.recs.size()) + " deleted";
        return false;
      }
    }
    for (uint32_t r : deleted)
      if (!inGroups.count(r)) {
        why = "record " + std::to_string(r) + " deleted but planted in no group";
        return false;
      }
    why = std::to_string(deleted.size()) + " deleted = " + std::to_string(expected) + " planted";
    // The totals can still differ when one record stands in two of the chosen groups: it is
    // counted twice in `expected` but once in `deleted`.
    return deleted.size() == expected;
  }

  bool tool(const std::string& name) {
    return measure({"sh", "-c", "command -v " + name + " >/dev/null"}, work).status == 0;
  }

  // ---- the run ----

  // The automatic record-order search, with its journal (as the program
  // runs by default) and without it (--no-journal).
  void plainSearches() {
    for (bool journal : {true, false}) {
      const std::string name = journal ? "twinx Search Automatic, record order (ZIP copy)"
                                       : "twinx Search Automatic, record order, no journal";
      fs::path d = freshDir("plain");
      place(d, "Z.DBF", true);
      Outcome o = twinxOp(journal ? "search-plain" : "search-plain-nojournal", d, true);
      addPhase(name, o, "search");
      std::string why;
      bool ok = matchesGroups(deletedIn(d / "Z.DBF"), "Z.GRP", {"E"}, true, why);
      verdict(name, ok, why);
      if (journal) {
        // The error code form is used so that a missing journal is noted as 0 bytes instead of
        // ending the whole benchmark with an exception.
        std::error_code ec;
        const auto bytes = fs::file_size(d / "Z.TWJ", ec);
        figure(name).note = "journal " + std::to_string(ec ? 0 : bytes) + " bytes";
      }
    }
  }

  void run() {
    // The count is worked out from the file size with the layout of T.DBF: 226 bytes before the
    // records and 113 for each. For 100 records and one trailing byte, (11527 - 226) / 113 = 100,
    // the odd byte being lost in the division. A change to that layout has to be carried over
    // here.
    records = static_cast<long long>((fs::file_size(data / "T.DBF") - 226) / 113);
    if (onlyJournal) {
      // Leaves out everything else, including the exports. print() copes with this because it
      // looks figures up with find() and drops comparisons that lack a side.
      for (int k = 0; k < repeat; ++k) plainSearches();
      return;
    }
    const std::string dupref = (tools / "twinx_dupref").string();

    // Exports the tools read, made once and not timed here (the CSV export
    // is timed on its own below).
    measure({dupref, "csv", (data / "T.DBF").string(), (work / "T.CSV").string()}, work);
    measure({dupref, "lines", (data / "T.DBF").string(), (work / "T.LINES").string()}, work);

    // Filled by different blocks of the same run, the first by the index-search block and the
    // second by the reference, and compared once both are there.
    std::set<uint32_t> twinxDeleted, refDeleted;
    fs::path resultTable = work / "RESULT.DBF";
    fs::path namesTwi = work / "NAMES.TWI";
    for (int k = 0; k < repeat; ++k) {
      std::printf("  run %d of %d\n", k + 1, repeat);
      std::fflush(stdout);
      {
        fs::path d = freshDir("read");
        Outcome o = measure({dupref, "read", (data / "T.DBF").string()}, d);
        add("one sequential read", o.wall, o.cpu, o.peakKb);
      }
      {
        fs::path d = freshDir("use");
        place(d, "T.DBF", false);
        Outcome o = twinxOp("use", d, true);
        addPhase("twinx File, Use", o, "use");
      }
      {
        fs::path d = freshDir("index-search");
        place(d, "T.DBF", true);
        Outcome o = twinxOp("index-search", d, true);
        addPhase("twinx Index NAME (keymill)", o, "index");
        addPhase("twinx Search Automatic, index order", o, "search");
        add("twinx Index + Search, end to end", o.wall, o.cpu, o.peakKb);
        // Without this check a silent fall-back to twinx's own sort would be timed and printed
        // under keymill's name.
        verdict("twinx Index NAME (keymill)", o.info["status"] == "5",
                "sorted by keymill (status " + o.info["status"] + ")");
        twinxDeleted = deletedIn(d / "T.DBF");
        std::string why;
        bool ok = matchesGroups(twinxDeleted, "T.GRP", {"E"}, false, why);
        verdict("twinx Index + Search, end to end", ok, why);
        // Saved before later blocks need them: the recall starts from this table, and the
        // index-order searches and the pair count use this index. The block therefore has to run
        // ahead of those.
        fs::copy_file(d / "T.DBF", resultTable, fs::copy_options::overwrite_existing);
        fs::copy_file(d / "NAMES.TWI", namesTwi, fs::copy_options::overwrite_existing);
        figure("twinx Index + Search, end to end").note = memoryNote(o, fs::file_size(namesTwi));
        // Overwritten in each run, so the printed figure is from the last one, unlike the peak
        // sizes kept in the figures.
        e2ePrivateKb = std::atol(o.info["private-kb"].c_str());
      }
      {
        fs::path d = freshDir("index");
        place(d, "T.DBF", false);
        Outcome o = twinxOp("index", d, false);
        addPhase("twinx Index NAME (own sort)", o, "index");
      }
      plainSearches();
      // The screen's searches with a report file, as the batch runs them.
      for (const bool plain : {true, false}) {
        const std::string op = plain ? "search-plain-report" : "search-index-report";
        fs::path d = freshDir(op);
        place(d, plain ? "Z.DBF" : "T.DBF", true);
        if (!plain) {
          fs::create_hard_link(namesTwi, d / "NAMES.TWI");
          warm(namesTwi);
        }
        addPhase(plain ? "twinx Search Automatic, record order, report" : "twinx Search Automatic, index order, report",
                 twinxOp(op, d, true), "search");
      }
      // The same searches from a script: twinx --run, the whole process,
      // its report appended to a file.
      auto batchRun = [&](const std::string& name, const std::string& table, std::vector<std::string> order,
                          bool latest) {
        fs::path d = freshDir("run-" + table);
        place(d, table + ".DBF", true);
        // `latest` also tells the two orders apart: it is false for the index-order run, which is
        // the one that needs NAMES.TWI beside its table.
        if (!latest) {
          fs::create_hard_link(namesTwi, d / "NAMES.TWI");
          warm(namesTwi);
        }
        std::vector<std::string> argv = {(fs::path(keymill).parent_path() / "twinx").string(), "--run",
                                         table + ".DBF", "--report", table + ".DEL"};
        argv.insert(argv.end(), order.begin(), order.end());
        Outcome o = measure(argv, d);
        add(name, o.wall, o.cpu, o.peakKb);
        // This text survives only when the process failed: && then skips matchesGroups(), which
        // would otherwise overwrite `why` with its own finding.
        std::string why = "exit status ";
        why += std::to_string(o.status);
        bool ok = o.status == 0 && matchesGroups(deletedIn(d / (table + ".DBF")), table + ".GRP", {"E"}, latest, why);
        verdict(name, ok, why);
      };
      batchRun("twinx --run, record order (ZIP copy)", "Z", {"--sort", "ZIP"}, true);
      batchRun("twinx --run, index order (NAMES.TWI)", "T", {"--index", "NAMES.TWI"}, false);
      {
        fs::path d = freshDir("exclude");
        place(d, "T.DBF", true);
        fs::create_hard_link(namesTwi, d / "NAMES.TWI");
        warm(namesTwi);
        Outcome o = twinxOp("search-exclude", d, true);
        addPhase("twinx Search Auto, Exclude PHONE", o, "search");
        std::string why;
        bool ok = matchesGroups(deletedIn(d / "T.DBF"), "T.GRP", {"E", "NP"}, false, why);
        verdict("twinx Search Auto, Exclude PHONE", ok, why);
      }
      {
        fs::path d = freshDir("recall");
        fs::copy_file(resultTable, d / "T.DBF");
        // Counted before and after, outside the timed phase. Requiring some deleted records
        // beforehand keeps the check from passing on a table where there was nothing to recall.
        size_t before = deletedIn(d / "T.DBF").size();
        Outcome o = twinxOp("recall", d, true);
        addPhase("twinx Recall every deleted record", o, "recall");
        size_t after = deletedIn(d / "T.DBF").size();
        verdict("twinx Recall every deleted record", before > 0 && after == 0,
                std::to_string(before) + " recalled, " + std::to_string(after) + " left");
      }
      {
        fs::path d = freshDir("keymill");
        place(d, "U.TWI", true);
        Outcome o = measure({keymill, "U.TWI"}, d);
        add("keymill alone, unsorted TWI", o.wall, o.cpu, o.peakKb);
        verdict("keymill alone, unsorted TWI", o.status == 0 && sortedTwi(d / "U.TWI"), "sorted, status 5");
        // std::sort gets the same unsorted entries, not keymill's output.
        fs::path u = freshDir("sort");
        place(u, "U.TWI", false);
        Outcome r = measure({dupref, "sorttwi", "U.TWI"}, u);
        // The time is the one the tool prints for the sort itself, so loading the file is not in
        // it; the same number stands for wall and CPU time. The peak memory is still that of the
        // whole process.
        double s = 0;
        std::sscanf(r.out.c_str(), "sort %lf", &s);
        add("std::sort of the same entries in memory", s, s, r.peakKb);
      }
      {
        fs::path d = freshDir("ndx");
        place(d, "T.DBF", false);
        place(d, "T.NDX", false);
        Outcome o = twinxOp("ndx", d, true);
        addPhase("twinx NDX conversion", o, "convert");
        // The converted index must hold one entry for every record of the table; a lost or
        // repeated entry changes the count.
        verdict("twinx NDX conversion", o.info["entries"] == std::to_string(records),
                o.info["entries"] + " entries");
      }
      {
        fs::path d = freshDir("idx");
        place(d, "T.DBF", false);
        place(d, "T.IDX", false);
        Outcome o = twinxOp("idx", d, true);
        addPhase("twinx FoxBase IDX walk (NEXTPAIR)", o, "walk");
        long long expect = pairsIn(namesTwi);
        verdict("twinx FoxBase IDX walk (NEXTPAIR)", o.info["pairs"] == std::to_string(expect),
                o.info["pairs"] + " pairs, TWI has " + std::to_string(expect));
      }
      for (bool locks : {true, false}) {
        fs::path d = freshDir("ref");
        place(d, "T.DBF", true);
        std::vector<std::string> argv = {dupref, "dedupe", "T.DBF"};
        if (!locks) argv.push_back("nolock");
        Outcome o = measure(argv, d);
        std::string name = locks ? "C++ reference, with locks" : "C++ reference, no locks";
        add(name, o.wall, o.cpu, o.peakKb);
        // The locked run prints the numbers of the records it deleted. They are checked against
        // the planted groups first and then serve as the second opinion on twinx's own result.
        if (locks) {
          refDeleted.clear();
          std::istringstream in(o.out);
          uint32_t r;
          while (in >> r) refDeleted.insert(r);
          std::string why;
          verdict(name, matchesGroups(refDeleted, "T.GRP", {"E"}, false, why), why);
          // substr(5) takes off the "PASS " or "FAIL " that verdict() put in front, both five
          // characters long, since it will add the prefix again. This needs the earlier verdict of
          // this run to have set the text.
          verdict("twinx Index + Search, end to end", refDeleted == twinxDeleted,
                  figure("twinx Index + Search, end to end").check.substr(5) + ", same as the reference");
        }
      }
      for (const Workload& w : kWorkloads) skewedWorkload(w, dupref);
      {
        fs::path d = freshDir("goto");
        place(d, "T.DBF", false);
        Outcome o = twinxOp("goto-deleted", d, true);
        addPhase("twinx Goto, Deleted (nothing deleted)", o, "deleted");
        verdict("twinx Goto, Deleted (nothing deleted)", o.info["record"] == std::to_string(records),
                "ended on record " + o.info["record"]);
      }
      {
        warm(work / "T.LINES");
        // LC_ALL=C compares plain bytes, without the cost of locale rules. In a pipeline like this
        // the CPU time covers all its processes, while the peak is that of the largest one.
        Outcome o = measure({"sh", "-c", "LC_ALL=C sort T.LINES | uniq -d | wc -l"}, work);
        add("LC_ALL=C sort | uniq -d", o.wall, o.cpu, o.peakKb);
        figure("LC_ALL=C sort | uniq -d").note = trim(o.out) + " duplicated lines";
      }
      {
        warm(data / "T.DBF");
        Outcome o = measure({dupref, "csv", (data / "T.DBF").string(), (work / "EXPORT.CSV").string()}, work);
        add("CSV export (C++)", o.wall, o.cpu, o.peakKb);
        fs::remove(work / "EXPORT.CSV");
      }
      // The slow tools join the first runs only. With --slow-repeat 0 they never run and get no
      // row at all; a value above --repeat has no further effect.
      if (k < slowRepeat) slowTools();
      duckdb();
    }
    fs::remove(work / "T.CSV");
    fs::remove(work / "T.LINES");
  }

  // One of the workloads with long runs of equal keys: twinx's index build
  // (keymill) and automatic search end to end, and the C++ reference doing
  // the same job with locks; the two must delete the same records, all but
  // one of every planted exact group.
  struct Workload {
    const char* label;  // in the figure names
    const char* op;
    const char* table;
    const char* field;  // the reference's key
    bool soundex;
  };
  static constexpr Workload kWorkloads[] = {
      {"NAME Soundex", "index-search-soundex", "T.DBF", "field=1", true},
      {"CITY (30 values)", "index-search-city", "T.DBF", "field=3", false},
      {"skewed last name", "index-search-skewed", "S.DBF", "field=1", false},
  };
  void skewedWorkload(const Workload& w, const std::string& dupref) {
    const std::string e2e = std::string("twinx Index + Search ") + w.label + ", end to end";
    const std::string search = std::string("twinx Search Automatic, index order, ") + w.label;
    const std::string ref = std::string("C++ reference, with locks, ") + w.label;
    std::set<uint32_t> twinxSet, refSet;
    {
      fs::path d = freshDir("workload");
      place(d, w.table, true);
      Outcome o = twinxOp(w.op, d, true);
      add(e2e, o.wall, o.cpu, o.peakKb);
      addPhase(search, o, "search");
      // The message is worded for the failing case. When the check passes, the verdict at the end
      // of this function replaces it; when it fails, it stays.
      verdict(e2e, o.info["status"] == "5", "keymill did not sort (status " + o.info["status"] + ")");
      twinxSet = deletedIn(d / w.table);
      if (fs::exists(d / "NAMES.TWI"))
        figure(e2e).note = memoryNote(o, fs::file_size(d / "NAMES.TWI"));
    }
    {
      fs::path d = freshDir("workload-ref");
      place(d, w.table, true);
      std::vector<std::string> argv = {dupref, "dedupe", w.table, w.field};
      if (w.soundex) argv.push_back("soundex");
      Outcome o = measure(argv, d);
      add(ref, o.wall, o.cpu, o.peakKb);
      std::istringstream in(o.out);
      uint32_t r;
      while (in >> r) refSet.insert(r);
    }
    std::string why;
    // S.DBF is checked against T.GRP as well, so its exact groups have to sit at the same record
    // numbers as those of T.DBF.
    bool planted = matchesGroups(twinxSet, "T.GRP", {"E"}, false, why);
    verdict(e2e, planted && twinxSet == refSet,
            why + (twinxSet == refSet ? ", same as the reference" : ", NOT the reference's " +
                                                                      std::to_string(refSet.size())));
    std::string refWhy;
    verdict(ref, matchesGroups(refSet, "T.GRP", {"E"}, false, refWhy), refWhy);
  }

  void slowTools() {
    if (tool("sqlite3")) {
      // The script is given as standard input and the database lives in memory, so the figure
      // includes importing the data but writes no database file.
      Outcome o = measure({"sqlite3", ":memory:"}, work, {}, std::string(TWINX_BENCH_DIR) + "/sqlite_dups.sql");
      add("sqlite3 window query (import + query)", o.wall, o.cpu, o.peakKb);
      figure("sqlite3 window query (import + query)").note = trim(o.out) + " duplicates";
    } else {
      figure("sqlite3 window query (import + query)").skipped = true;
      figure("sqlite3 window query (import + query)").note = "sqlite3 not installed";
    }
    // Tries the imports in a separate process that is not recorded, so that a missing module
    // becomes a skipped row with a reason instead of a failed figure.
    Outcome probe = measure({"/usr/bin/python3", "-c", "import pandas, dbfread"}, work);
    if (probe.status == 0) {
      Outcome o = measure({"/usr/bin/python3", std::string(TWINX_BENCH_DIR) + "/pandas_dups.py",
                           (data / "T.DBF").string()}, work);
      add("pandas drop_duplicates (dbfread)", o.wall, o.cpu, o.peakKb);
      figure("pandas drop_duplicates (dbfread)").note = trim(o.out) + " duplicates";
    } else {
      figure("pandas drop_duplicates (dbfread)").skipped = true;
      figure("pandas drop_duplicates (dbfread)").note = "python3-pandas or python3-dbfread missing";
    }
  }

  void duckdb() {
    const char* modules = std::getenv("TWINX_BENCH_NODE_MODULES");
    // Holding this reference is sound because the rest of the function adds no figure under a new
    // name: add() below finds this same one.
    Figure& f = figure("DuckDB window query (CSV, all cores)");
    if (!modules || !fs::exists(fs::path(modules) / "@duckdb" / "node-api") || !tool("node")) {
      f.skipped = true;
      f.note = "@duckdb/node-api not installed";
      return;
    }
    warm(work / "T.CSV");
    Outcome o = measure({"node", std::string(TWINX_BENCH_DIR) + "/duckdb_dups.cjs", "T.CSV"}, work,
                        {std::string("NODE_PATH=") + modules});
    if (o.status != 0) {
      f.skipped = true;
      f.note = "node ended with status " + std::to_string(o.status);
      return;
    }
    add(f.name, o.wall, o.cpu, o.peakKb);
    figure(f.name).note = trim(o.out) + " duplicates";
  }

  static std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \n\t"), b = s.find_last_not_of(" \n\t");
    // Text made up of blanks alone gives an empty string; otherwise both ends were found and the
    // range between them is valid.
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }
  static std::string ratioText(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2fx", r);
    return buf;
  }

  // Walks the entries of a TWI file in pieces (the driver stays small, so
  // that the processes it starts do not inherit a large peak), calling
  // visit(previous, entry, size) for every entry after the first.
  template <class Visit>
  static bool eachEntryPair(const fs::path& p, uint8_t& status, Visit&& visit) {
    std::ifstream in(p, std::ios::binary);
    char head[255];
    if (!in.read(head, 255)) return false;
    status = static_cast<uint8_t>(head[84]);
    // The length word at offsets 13 and 14 is four more than the size of an entry, so 38 means
    // entries of 34 bytes.
    const size_t e = static_cast<size_t>(static_cast<uint8_t>(head[13]) | (static_cast<uint8_t>(head[14]) << 8)) - 4;
    // The buffer holds whole entries, so none is split between reads. The previous entry needs a
    // copy of its own because the next read overwrites the buffer it came from.
    std::vector<char> chunk(e * 16384), previous(e);
    bool first = true;
    while (in) {
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      size_t got = static_cast<size_t>(in.gcount());
      for (size_t at = 0; at + e <= got; at += e) {
        if (!first && !visit(previous.data(), chunk.data() + at, e)) return false;
        std::memcpy(previous.data(), chunk.data() + at, e);
        first = false;
      }
    }
    return true;
  }
  bool sortedTwi(const fs::path& p) {
    uint8_t status = 0;
    bool ordered = eachEntryPair(p, status, [](const char* a, const char* b, size_t e) {
      // Compares whole entries, key and last four bytes together, so entries with equal keys must
      // be in order by those bytes too. Identical neighbours are accepted.
      return std::memcmp(a, b, e) <= 0;
    });
    return ordered && status == 5;
  }
  // Pairs of entries with equal keys and different records.
  long long pairsIn(const fs::path& p) {
    uint8_t status = 0;
    long long pairs = 0, run = 1;
    eachEntryPair(p, status, [&](const char* a, const char* b, size_t e) {
      // Leaves the last four bytes out, so only the keys are compared. Each further entry of a run
      // pairs with all those before it: three equal keys add 1 + 2 = 3 pairs, four add 6. Equal
      // keys must stand next to each other, so the index has to be sorted.
      if (std::memcmp(a, b, e - 4) == 0) {
        pairs += run;
        ++run;
      } else {
        run = 1;
      }
      return true;
    });
    return pairs;
  }

  // ---- the table ----

  const Figure* find(const std::string& name) const {
    // Unlike figure() this creates nothing, and it passes over figures without a run. A pointer it
    // returns therefore has at least one time behind it, and callers leave out a comparison when
    // they get null.
    for (const Figure& f : figures)
      if (f.name == name && !f.walls.empty()) return &f;
    return nullptr;
  }

  void print() const {
    const Figure* e2e = find("twinx Index + Search, end to end");
    const Figure* plain = find("twinx Search Automatic, record order (ZIP copy)");
    const Figure* km = find("keymill alone, unsorted TWI");
    std::printf("\n%lld records, %s, medians of %d runs (slow tools %d)\n\n", records,
                (data / "T.DBF").string().c_str(), repeat, slowRepeat);
    std::printf("%-50s %12s %9s %9s %9s %9s  %s\n", "operation", "records/s", "wall s", "CPU s", "peak MB",
                "ratio", "check / note");
    // `baseOverThis` turns the division round so that twinx is on top in both sections. If twinx
    // takes 2 s and another tool 6 s, either way of calling prints 0.33, and below 1 means twinx
    // is faster.
    auto row = [&](const Figure& f, const Figure* base, bool baseOverThis) {
      if (f.skipped || f.walls.empty()) {
        std::printf("%-50s %12s %9s %9s %9s %9s  %s\n", f.name.c_str(), "-", "-", "-", "-", "-",
                    ("skipped: " + f.note).c_str());
        return;
      }
      char ratio[32] = "";
      if (base && base != &f && f.wall() > 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", baseOverThis ? base->wall() / f.wall() : f.wall() / base->wall());
      std::string tail = f.check;
      if (!f.note.empty()) tail += (tail.empty() ? "" : "; ") + f.note;
      // The rate divides the record count of T.DBF by the median wall time for every row. The tiny
      // lower bound avoids a division by zero for a figure that measured nothing.
      std::printf("%-50s %12.0f %9.3f %9.3f %9.1f %9s  %s\n", f.name.c_str(), records / std::max(f.wall(), 1e-9),
                  f.wall(), f.cpu(), f.peakKb / 1024.0, ratio, tail.c_str());
    };
    std::printf("-- twinx (ratio: twinx / the figure it is compared with)\n");
    for (const Figure& f : figures) {
      // The beginning of the name decides the section a figure is printed in, so renaming one can
      // move it or cut it off from its comparison below.
      if (!f.name.starts_with("twinx")) continue;
      const Figure* base = nullptr;
      if (f.name.starts_with("twinx Search Automatic, record order")) base = find("C++ reference, with locks");
      if (f.name.starts_with("twinx Index + Search")) base = find("C++ reference, with locks");
      // Comes after the general "Index + Search" line on purpose: it replaces that base with the
      // reference run on the same workload.
      for (const Workload& w : kWorkloads)
        if (f.name == std::string("twinx Index + Search ") + w.label + ", end to end")
          base = find(std::string("C++ reference, with locks, ") + w.label);
      if (f.name == "twinx Goto, Deleted (nothing deleted)") base = find("one sequential read");
      // The search from a script beside the same search on the screen.
      if (f.name == "twinx --run, record order (ZIP copy)") base = find("twinx Search Automatic, record order, report");
      if (f.name == "twinx --run, index order (NAMES.TWI)") base = find("twinx Search Automatic, index order, report");
      row(f, base, false);
    }
    const Figure* kmRef = find("std::sort of the same entries in memory");
    if (km) row(*km, kmRef, false);
    if (kmRef) row(*kmRef, nullptr, false);
    std::printf("-- side by side (ratio: twinx Index + Search end to end / this figure)\n");
    for (const Figure& f : figures) {
      if (f.name.starts_with("twinx") || &f == km || &f == kmRef) continue;
      row(f, e2e, true);
    }
    std::printf("\n-- targets\n");
    // A value equal to the limit counts as met. A missed target is just printed; it does not add
    // to `failures` and so does not change the checks line.
    auto target = [&](const char* what, double value, double limit, bool below) {
      std::printf("%-72s %8.2f  %s %.2f  %s\n", what, value, below ? "<=" : ">=", limit,
                  (below ? value <= limit : value >= limit) ? "met" : "MISSED");
    };
    const Figure* ref = find("C++ reference, with locks");
    const Figure* duck = find("DuckDB window query (CSV, all cores)");
    const Figure* csv = find("CSV export (C++)");
    if (e2e && ref) target("Index + Search end to end / C++ reference with locks", e2e->wall() / ref->wall(), 1.0, true);
    if (e2e && duck && csv)
      target("Index + Search end to end / (CSV export + DuckDB)", e2e->wall() / (duck->wall() + csv->wall()), 1.0, true);
    if (e2e && duck) target("Index + Search end to end / DuckDB query alone", e2e->wall() / duck->wall(), 1.0, true);
    for (const Workload& w : kWorkloads) {
      const Figure* we = find(std::string("twinx Index + Search ") + w.label + ", end to end");
      const Figure* wr = find(std::string("C++ reference, with locks, ") + w.label);
      if (we && wr)
        target((std::string("Index + Search ") + w.label + " / its C++ reference").c_str(), we->wall() / wr->wall(),
               1.0, true);
      if (we && e2e)
        target((std::string("Index + Search ") + w.label + " / the NAME workload").c_str(), we->wall() / e2e->wall(),
               1.5, true);
    }
    const Figure* gotoDeleted = find("twinx Goto, Deleted (nothing deleted)");
    const Figure* readAll = find("one sequential read");
    if (gotoDeleted && readAll)
      target("Goto, Deleted / one sequential read", gotoDeleted->wall() / readAll->wall(), 3.0, true);
    if (plain && ref) target("record-order Search / C++ reference with locks", plain->wall() / ref->wall(), 1.0, true);
    const Figure* unjournaled = find("twinx Search Automatic, record order, no journal");
    if (plain && unjournaled)
      target("record-order Search with its journal / without", plain->wall() / unjournaled->wall(), 1.10, true);
    if (km && kmRef) target("keymill / std::sort in memory", km->wall() / kmRef->wall(), 3.0, true);
    if (e2e) {
      // The index size is computed, not read from a file: 34 bytes for each entry and 255 for the
      // header, so 1,000,000 records make 34,000,255 bytes.
      std::printf("%-72s %8.2f  (peak MB / TWI MB; target < 2)\n", "twinx peak memory / index file size",
                  e2e->peakKb * 1024.0 / (records * 34.0 + 255));
      std::printf("%-72s %8.2f  (mapped table pages left out)\n", "twinx private memory peak / index file size",
                  e2ePrivateKb * 1024.0 / (records * 34.0 + 255));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\n(processes are started by a launcher of %.1f MB; the driver itself reached %.1f MB)\n",
                launcherPeakKb / 1024.0, usage.ru_maxrss / 1024.0);
    std::printf("checks: %s\n", failures ? "FAIL" : "PASS");
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The driver starts its own program again with --op for each operation. This has to be handled
  // first, so that such a child runs its one operation without starting a launcher of its own.
  if (argc >= 3 && std::string(argv[1]) == "--op") return runOperation(argv[2]);
  if (argc < 3) {
    std::fputs("usage: twinx_bench DATA WORK [--repeat N] [--slow-repeat N] [--only journal]\n", stderr);
    return 2;
  }
  // Has to come before the first measure(), which needs the socket, and while the driver is still
  // small, so that the launcher is small too.
  startLauncher();
  Bench b;
  // A program that does almost nothing shows the floor: its peak is in effect what a child takes
  // over from the launcher, and print() reports it beside the driver's own size.
  b.launcherPeakKb = measure({"true"}, "/").peakKb;
  // Made absolute because each operation runs in a directory of its own, where a relative path
  // would lead somewhere else.
  b.data = fs::absolute(argv[1]);
  b.work = fs::absolute(argv[2]);
  b.self = fs::read_symlink("/proc/self/exe");
  b.tools = b.self.parent_path();
  // Options are read in pairs of name and value; a last name without a value is ignored, and an
  // unknown one is passed over together with its value. Text that is not a number becomes 0, which
  // --repeat raises to 1 and --slow-repeat accepts.
  for (int k = 3; k + 1 < argc; k += 2) {
    std::string opt = argv[k];
    if (opt == "--repeat") b.repeat = std::max(1, std::atoi(argv[k + 1]));
    if (opt == "--slow-repeat") b.slowRepeat = std::max(0, std::atoi(argv[k + 1]));
    if (opt == "--only") b.onlyJournal = std::string(argv[k + 1]) == "journal";
  }
  fs::create_directories(b.work);
  b.run();
  b.print();
  return 0;  // figures, not a test: slow runs never fail; checks are printed
}
