#pragma once
// The metafile helpers (brisvue-metafile) a program has started, as /proc
// shows them: each noted while it runs, by its process id and its start
// time (an id the system gives again later is another process), with the
// arguments it was started with; and whether it still runs.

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

// What /proc/<pid>/stat says of a process: its state letter (R, S, Z ...),
// parent and start time; false when there is no such process.
inline bool ReadProcessStat(pid_t pid, std::string& name, char& state, pid_t& parent, unsigned long long& startTime) {
  const std::string stat = ReadProcessFile(pid, "stat");
  // The name stands in parentheses and may hold any of them.
  const std::size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  std::string field;
  // Fields 3 (state), 4 (parent) ... 22 (start time).
  std::vector<std::string> fields;
  while (fields.size() < 20 && rest >> field) fields.push_back(field);
  if (fields.size() < 20) return false;
  state = fields[0].empty() ? '?' : fields[0][0];
  parent = static_cast<pid_t>(std::stol(fields[1]));
  startTime = std::stoull(fields[19]);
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
    std::string name;
    char state = '?';
    pid_t itsParent = 0;
    unsigned long long startTime = 0;
    // The kernel keeps 15 characters of the name.
    if (!ReadProcessStat(pid, name, state, itsParent, startTime) || itsParent != parent ||
        std::string("brisvue-metafile").rfind(name, 0) != 0 || name.size() < 15 || state == 'Z')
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
    helpers.push_back({pid, startTime, arguments});
  }
  return helpers;
}

// The process still runs: it is there, was started when it was, and is no
// zombie (which ended and waits only to be reaped).
inline bool MetafileHelperRuns(const TMetafileHelperProcess& helper) {
  std::string name;
  char state = '?';
  pid_t parent = 0;
  unsigned long long startTime = 0;
  return ReadProcessStat(helper.Pid, name, state, parent, startTime) && startTime == helper.StartTime &&
         state != 'Z' && state != 'X';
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
  const std::vector<TMetafileHelperProcess>& Seen() const { return FSeen; }
  // Those seen that still run, one a line with their arguments: empty when
  // none does.
  std::string StillRunning() const {
    std::string text;
    for (const TMetafileHelperProcess& helper : FSeen)
      if (MetafileHelperRuns(helper)) text += std::to_string(helper.Pid) + " (" + helper.Arguments + ")\n";
    return text;
  }

private:
  pid_t FProgram;
  std::vector<TMetafileHelperProcess> FSeen;
};
