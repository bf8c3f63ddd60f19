#pragma once
// The metafile helpers (brisvue-metafile) a program has started, as /proc
// shows them: each noted while it runs, by its process id and its start
// time (an id the system gives again later is another process), with the
// arguments it was started with; whether it still runs, and how much
// processor time it has taken (a helper that has taken some is past its
// start and draws).

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

struct TMetafileHelperProcess {
  pid_t Pid = 0;
  // In clock ticks since the system's start.
  unsigned long long StartTime = 0;
  // "emf 120 90 fit".
  std::string Arguments;
};

// A file of /proc/<pid>; empty once the process has gone (a read of a
// process that goes meanwhile fails, which a stream would throw for).
inline std::string ReadProcessFile(pid_t pid, const char* name) {
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
  ::close(fd);
  return got < 0 ? std::string() : text;
}

// What /proc/<pid>/stat says of a process.
struct TProcessStat {
  std::string Name;
  // R, S, Z ...
  char State = '?';
  pid_t Parent = 0;
  // Processor time, user and system, in clock ticks.
  unsigned long long ProcessorTicks = 0;
  unsigned long long StartTime = 0;
};

// False when there is no such process.
inline bool ReadProcessStat(pid_t pid, TProcessStat& stat) {
  const std::string text = ReadProcessFile(pid, "stat");
  // The name stands in parentheses and may hold any of them.
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  stat.Name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  // Fields 3 (state), 4 (parent) ... 14, 15 (processor time) ... 22 (start
  // time).
  std::vector<std::string> fields;
  std::string field;
  while (fields.size() < 20 && rest >> field) fields.push_back(field);
  if (fields.size() < 20) return false;
  stat.State = fields[0].empty() ? '?' : fields[0][0];
  stat.Parent = static_cast<pid_t>(std::stol(fields[1]));
  stat.ProcessorTicks = std::stoull(fields[11]) + std::stoull(fields[12]);
  stat.StartTime = std::stoull(fields[19]);
  return true;
}

// The helpers whose parent is the process, running now.
inline std::vector<TMetafileHelperProcess> RunningMetafileHelpersOf(pid_t parent) {
  std::vector<TMetafileHelperProcess> helpers;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string id = entry.path().filename().string();
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(id));
    TProcessStat stat;
    // The kernel keeps 15 characters of the name.
    if (!ReadProcessStat(pid, stat) || stat.Parent != parent || stat.Name.size() < 15 ||
        std::string("brisvue-metafile").rfind(stat.Name, 0) != 0 || stat.State == 'Z')
      continue;
    std::string arguments = ReadProcessFile(pid, "cmdline");
    // Gone meanwhile.
    if (arguments.empty()) continue;
    // Without the program's own path, blanks between the rest.
    const std::size_t first = arguments.find('\0');
    arguments = first == std::string::npos ? std::string() : arguments.substr(first + 1);
    while (!arguments.empty() && arguments.back() == '\0') arguments.pop_back();
    for (char& c : arguments)
      if (c == '\0') c = ' ';
    helpers.push_back({pid, stat.StartTime, arguments});
  }
  return helpers;
}

// The process still runs: it is there, was started when it was, and is no
// zombie (which ended and waits only to be reaped).
inline bool MetafileHelperRuns(const TMetafileHelperProcess& helper) {
  TProcessStat stat;
  return ReadProcessStat(helper.Pid, stat) && stat.StartTime == helper.StartTime && stat.State != 'Z' &&
         stat.State != 'X';
}

// The processor time it has taken, in seconds; 0 once it has gone.
inline double MetafileHelperProcessorSeconds(const TMetafileHelperProcess& helper) {
  TProcessStat stat;
  if (!ReadProcessStat(helper.Pid, stat) || stat.StartTime != helper.StartTime) return 0;
  return double(stat.ProcessorTicks) / double(::sysconf(_SC_CLK_TCK));
}

// "pid (arguments)", for a message.
inline std::string DescribeMetafileHelper(const TMetafileHelperProcess& helper) {
  return std::to_string(helper.Pid) + " (" + helper.Arguments + ")";
}

// Every helper of one program seen so far.
class TMetafileHelperWatch {
public:
  explicit TMetafileHelperWatch(pid_t program) : FProgram(program) {}

  // Notes the helpers that run now; how many run.
  int Look() {
    const std::vector<TMetafileHelperProcess> running = RunningMetafileHelpersOf(FProgram);
    for (const TMetafileHelperProcess& helper : running) {
      bool known = false;
      for (const TMetafileHelperProcess& seen : FSeen)
        known = known || (seen.Pid == helper.Pid && seen.StartTime == helper.StartTime);
      if (!known) FSeen.push_back(helper);
    }
    return static_cast<int>(running.size());
  }
  // Notes the helpers that run now; whether one of them has taken the
  // processor time given (is past its start and draws).
  bool OneHasTaken(double seconds) {
    Look();
    for (const TMetafileHelperProcess& helper : RunningMetafileHelpersOf(FProgram))
      if (MetafileHelperProcessorSeconds(helper) >= seconds) return true;
    return false;
  }
  const std::vector<TMetafileHelperProcess>& Seen() const { return FSeen; }
  // Those seen that still run, one a line with their arguments: empty when
  // none does.
  std::string StillRunning() const {
    std::string text;
    for (const TMetafileHelperProcess& helper : FSeen)
      if (MetafileHelperRuns(helper)) text += DescribeMetafileHelper(helper) + "\n";
    return text;
  }

private:
  pid_t FProgram;
  std::vector<TMetafileHelperProcess> FSeen;
};
