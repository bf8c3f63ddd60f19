#include "platform/CrashHandler.h"

// The header sits in GCC's own folder beside libbacktrace.a; the build names
// it by its full path, so that folder's copies of the compiler's own headers
// (stddef.h and the like) never shadow those of the compiler in use.
#include BRISVUE_BACKTRACE_H

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int FatalSignalCount = sizeof(FatalSignals) / sizeof(FatalSignals[0]);

// Reports are appended; a file grown past this starts anew, so a program that
// keeps crashing cannot fill the disk.
constexpr off_t MaximumReportFileSize = 1 << 20;
// Frames unwound when looking for the failing one (a stack overflow has
// hundreds of thousands), and frames printed from there on.
constexpr int CollectedFrames = 256;
constexpr int PrintedFrames = 64;
// How long a second crashing thread waits for the first one's report.
constexpr int WaitForOtherReportMs = 10000;

// ---------------------------------------------------------------------------
// What the handlers read, prepared beforehand. Two copies: a writer fills the
// one not in use and then switches, so a crash during a change still reads
// a whole copy.

struct TPrepared {
  char File[4096];
  char Header[8192];
  std::size_t HeaderLength;
};
TPrepared prepared[2];
std::atomic<int> activePrepared{0};

char programFile[4096];
std::once_flag programFileOnce;
backtrace_state* backtraceState = nullptr;

std::mutex settingsLock;
std::vector<std::pair<int, TCrashReportHandler>> handlers;
int nextHandlerKey = 1;
TCrashReportSettings currentSettings;
bool settingsPrepared = false;

std::mutex installLock;
bool installed = false;
struct sigaction previousActions[FatalSignalCount];
std::terminate_handler previousTerminate = nullptr;

// The thread writing a report (0: none). A fault inside the unwinder of that
// thread jumps back out of it; any other fault of that thread ends the process.
std::atomic<pid_t> reportingThread{0};
volatile sig_atomic_t insideUnwinder = 0;
sigjmp_buf unwinderEscape;

void CopyCut(char* target, std::size_t size, const std::string& source) {
  const std::size_t length = source.size() < size - 1 ? source.size() : size - 1;
  std::memcpy(target, source.data(), length);
  target[length] = '\0';
}

void FillProgramFile() {
  std::call_once(programFileOnce, [] {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    CopyCut(programFile, sizeof programFile, error ? std::string() : exe.string());
  });
}

std::string ResolveReportFile(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return name;
  FillProgramFile();
  const std::string exe = programFile;
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? name : exe.substr(0, slash + 1) + name;
}

// One header line: a line break inside a value would start a field of its own.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

void Publish(const TCrashReportSettings& settings) {
  const int target = 1 - activePrepared.load(std::memory_order_relaxed);
  TPrepared& next = prepared[target];
  CopyCut(next.File, sizeof next.File, settings.BugReportFile);
  std::string header;
  for (const auto& [name, value] : settings.Fields) header += OneLine(name) + ": " + OneLine(value) + "\n";
  CopyCut(next.Header, sizeof next.Header, header);
  next.HeaderLength = std::strlen(next.Header);
  activePrepared.store(target, std::memory_order_release);
}

void RunHandlersLocked() {
  TCrashReportSettings settings;
  for (auto& entry : handlers) {
    try {
      entry.second(settings);
    } catch (...) {
      // A handler that fails leaves the settings as far as it got; the
      // reporter itself must keep working.
    }
  }
  settings.BugReportFile = ResolveReportFile(settings.BugReportFile);
  currentSettings = settings;
  settingsPrepared = true;
  Publish(settings);
}

// ---------------------------------------------------------------------------
// Async-signal-safe output: a buffer written with write(2), numbers formatted
// by hand.

void WriteAll(int fd, const char* data, std::size_t length) {
  if (fd < 0) return;
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
}

class TReportWriter {
public:
  TReportWriter(int file, int mirror) : FFile(file), FMirror(mirror) {}
  ~TReportWriter() { Flush(); }
  TReportWriter(const TReportWriter&) = delete;
  TReportWriter& operator=(const TReportWriter&) = delete;

  TReportWriter& Text(const char* text) { return Text(text, std::strlen(text)); }
  TReportWriter& Text(const char* text, std::size_t length) {
    while (length > 0) {
      if (FUsed == sizeof FBuffer) Flush();
      const std::size_t room = sizeof FBuffer - FUsed;
      const std::size_t part = length < room ? length : room;
      std::memcpy(FBuffer + FUsed, text, part);
      FUsed += part;
      text += part;
      length -= part;
    }
    return *this;
  }
  TReportWriter& Decimal(std::int64_t value, int width = 0) {
    char digits[24];
    int count = 0;
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    while (count < width && count < 20) digits[count++] = '0';
    if (negative) digits[count++] = '-';
    char text[24];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    return Text(text, static_cast<std::size_t>(count));
  }
  TReportWriter& Hex(std::uintptr_t value) {
    char text[2 + 2 * sizeof value];
    int count = 0;
    text[count++] = '0';
    text[count++] = 'x';
    bool started = false;
    for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
      const unsigned digit = static_cast<unsigned>(value >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        started = true;
        text[count++] = "0123456789abcdef"[digit];
      }
    }
    return Text(text, static_cast<std::size_t>(count));
  }
  void Flush() {
    WriteAll(FFile, FBuffer, FUsed);
    WriteAll(FMirror, FBuffer, FUsed);
    FUsed = 0;
  }

private:
  int FFile;
  int FMirror;
  char FBuffer[2048];
  std::size_t FUsed = 0;
};

pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Creates the folders above the file, as far as they are missing.
void MakeParentFolders(const char* file) {
  char folder[sizeof(TPrepared::File)];
  const std::size_t length = std::strlen(file);
  if (length >= sizeof folder) return;
  std::memcpy(folder, file, length + 1);
  for (std::size_t i = 1; i < length; ++i) {
    if (folder[i] != '/') continue;
    folder[i] = '\0';
    mkdir(folder, 0755);
    folder[i] = '/';
  }
}

int OpenReportFile(const char* file) {
  if (file[0] == '\0') return -1;
  MakeParentFolders(file);
  const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat status {};
  if (fstat(fd, &status) == 0 && status.st_size > MaximumReportFileSize) ftruncate(fd, 0);
  return fd;
}

// ---------------------------------------------------------------------------
// Modules: the mapping of /proc/self/maps that holds an address, read with
// open/read only. The module's base is the start of its mapping at file
// offset 0, so "module + offset" is what addr2line and gdb take.

struct TModule {
  char Path[1024];
  std::uintptr_t Base;
};

const char* ParseHex(const char* p, const char* end, std::uintptr_t& value) {
  value = 0;
  while (p < end) {
    const char c = *p;
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else
      break;
    value = value * 16 + digit;
    ++p;
  }
  return p;
}

const char* SkipField(const char* p, const char* end) {
  while (p < end && *p != ' ') ++p;
  while (p < end && *p == ' ') ++p;
  return p;
}

class TModuleFinder {
public:
  explicit TModuleFinder(std::uintptr_t address) : FAddress(address) {}

  // One line "start-end perms offset dev inode   path"; answers true when it
  // holds the address.
  bool Line(const char* line, std::size_t length, TModule& module) {
    const char* end = line + length;
    std::uintptr_t start = 0, stop = 0, offset = 0;
    const char* p = ParseHex(line, end, start);
    if (p >= end || *p != '-') return false;
    p = ParseHex(p + 1, end, stop);
    p = SkipField(p, end);  // to perms
    p = SkipField(p, end);  // to offset
    ParseHex(p, end, offset);
    p = SkipField(p, end);  // to dev
    p = SkipField(p, end);  // to inode
    p = SkipField(p, end);  // to path
    const std::size_t pathLength = static_cast<std::size_t>(end - p);
    const std::size_t kept = pathLength < sizeof FLastPath - 1 ? pathLength : sizeof FLastPath - 1;
    if (offset == 0 && kept > 0) {
      std::memcpy(FLastPath, p, kept);
      FLastPath[kept] = '\0';
      FLastStart = start;
    }
    if (FAddress < start || FAddress >= stop) return false;
    std::memcpy(module.Path, p, kept);
    module.Path[kept] = '\0';
    const bool sameFile = kept > 0 && std::strcmp(module.Path, FLastPath) == 0;
    module.Base = sameFile ? FLastStart : start - offset;
    return true;
  }

private:
  std::uintptr_t FAddress;
  char FLastPath[1024] = {};
  std::uintptr_t FLastStart = 0;
};

bool FindModule(std::uintptr_t address, TModule& module) {
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  TModuleFinder finder(address);
  char line[1200];
  std::size_t lineLength = 0;
  char chunk[4096];
  bool found = false;
  while (!found) {
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count && !found; ++i) {
      if (chunk[i] == '\n') {
        found = finder.Line(line, lineLength, module);
        lineLength = 0;
      } else if (lineLength < sizeof line) {
        line[lineLength++] = chunk[i];  // a longer line keeps its start
      }
    }
  }
  if (!found && lineLength > 0) found = finder.Line(line, lineLength, module);
  close(fd);
  return found;
}

void WriteModuleAndOffset(TReportWriter& writer, std::uintptr_t address) {
  TModule module;
  if (FindModule(address, module) && module.Path[0] != '\0')
    writer.Text(module.Path).Text(" + ").Hex(address - module.Base);
  else
    writer.Hex(address).Text(" (in no module)");
}

// ---------------------------------------------------------------------------
// Unwinding and symbols through libbacktrace. It allocates with mmap, never
// malloc, and so may run in a signal handler once its state exists.

void IgnoreBacktraceError(void*, const char*, int) {}

struct TFrames {
  std::uintptr_t Pc[CollectedFrames];
  int Count;
};

int CollectFrame(void* data, std::uintptr_t pc) {
  auto* frames = static_cast<TFrames*>(data);
  if (pc == static_cast<std::uintptr_t>(-1)) return 1;  // past the outermost frame
  if (frames->Count >= CollectedFrames) return 1;
  frames->Pc[frames->Count++] = pc;
  return 0;
}

// The calling thread's return addresses, innermost first, starting with this
// function's own frame. A fault in the unwinder (a smashed stack) ends the
// walk with what it found so far.
__attribute__((noinline)) void CollectFrames(TFrames& frames) {
  frames.Count = 0;
  if (backtraceState == nullptr) return;
  insideUnwinder = 1;
  if (sigsetjmp(unwinderEscape, 1) == 0) backtrace_simple(backtraceState, 0, CollectFrame, IgnoreBacktraceError, &frames);
  insideUnwinder = 0;
}

std::string Demangle(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && plain != nullptr ? plain : name;
  std::free(plain);
  return result;
}

struct TFrameText {
  TReportWriter* Writer;
  // Outside a signal handler names are demangled (which allocates); inside
  // one they stay as the symbol table has them.
  bool MayAllocate;
  bool Named;
};

void WriteName(TFrameText& text, const char* name) {
  if (text.MayAllocate)
    text.Writer->Text(Demangle(name).c_str());
  else
    text.Writer->Text(name);
}

void WriteSymbol(void* data, std::uintptr_t pc, const char* symbol, std::uintptr_t symbolStart, std::uintptr_t) {
  auto* text = static_cast<TFrameText*>(data);
  if (symbol == nullptr) return;
  text->Writer->Text(" in ");
  WriteName(*text, symbol);
  text->Writer->Text(" + ").Hex(pc - symbolStart);
  text->Named = true;
}

// Called once per function at the address: the innermost inlined one first,
// then the functions it was inlined into.
int WriteLineInfo(void* data, std::uintptr_t, const char* file, int line, const char* function) {
  auto* text = static_cast<TFrameText*>(data);
  if (function == nullptr && file == nullptr) return 0;
  TReportWriter& writer = *text->Writer;
  writer.Text(text->Named ? "\n        inlined into " : " in ");
  WriteName(*text, function != nullptr ? function : "?");
  if (file != nullptr) writer.Text(" at ").Text(file).Text(":").Decimal(line);
  text->Named = true;
  return 0;
}

void WriteFrame(TReportWriter& writer, int number, std::uintptr_t pc, bool mayAllocate) {
  writer.Text("  #").Decimal(number).Text(" ").Hex(pc).Text(" ");
  WriteModuleAndOffset(writer, pc);
  TFrameText text{&writer, mayAllocate, false};
  insideUnwinder = 1;
  if (sigsetjmp(unwinderEscape, 1) == 0) {
    backtrace_pcinfo(backtraceState, pc, WriteLineInfo, IgnoreBacktraceError, &text);
    if (!text.Named)
      backtrace_syminfo(backtraceState, pc, WriteSymbol, IgnoreBacktraceError, &text);
  }
  insideUnwinder = 0;
  writer.Text("\n");
  writer.Flush();
}

void WriteBacktrace(TReportWriter& writer, const TFrames& frames, int first, bool mayAllocate) {
  writer.Text("Backtrace:\n");
  writer.Flush();
  if (backtraceState == nullptr || frames.Count == 0) {
    writer.Text("  (not available)\n");
    return;
  }
  int printed = 0;
  int i = first;
  while (i < frames.Count && printed < PrintedFrames) {
    WriteFrame(writer, i - first, frames.Pc[i], mayAllocate);
    ++printed;
    // Deep recursion (a stack overflow) shows one line, not a screenful.
    int repeats = 0;
    while (i + 1 + repeats < frames.Count && frames.Pc[i + 1 + repeats] == frames.Pc[i]) ++repeats;
    if (repeats > 0) writer.Text("  (the frame above repeats ").Decimal(repeats).Text(" more times)\n");
    i += 1 + repeats;
  }
  if (i < frames.Count || frames.Count == CollectedFrames) writer.Text("  ...\n");
}

// ---------------------------------------------------------------------------
// The report.

void WriteDate(TReportWriter& writer) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t seconds = now.tv_sec;
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days since 1970-01-01 to the civil date (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  writer.Decimal(year).Text("-").Decimal(month, 2).Text("-").Decimal(day, 2).Text(" ");
  writer.Decimal(rest / 3600, 2).Text(":").Decimal(rest / 60 % 60, 2).Text(":").Decimal(rest % 60, 2).Text(" UTC");
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV, segmentation fault";
    case SIGBUS: return "SIGBUS, bus error";
    case SIGFPE: return "SIGFPE, arithmetic error";
    case SIGILL: return "SIGILL, illegal instruction";
    case SIGABRT: return "SIGABRT, aborted";
    case SIGTRAP: return "SIGTRAP, trap";
    case SIGSYS: return "SIGSYS, bad system call";
    default: return "signal";
  }
}

void BeginReport(TReportWriter& writer, const TPrepared& settings) {
  writer.Text("======== Crash report ========\n");
  writer.Text(settings.Header, settings.HeaderLength);
  writer.Text("Date: ");
  WriteDate(writer);
  writer.Text("\nProgram: ").Text(programFile).Text("\n");
  char threadName[17] = {};
  prctl(PR_GET_NAME, threadName, 0, 0, 0);
  writer.Text("Process: ").Decimal(getpid()).Text(", thread ").Decimal(CurrentThreadId());
  writer.Text(" \"").Text(threadName).Text("\"\n");
}

void EndReport(TReportWriter& writer, int file, const TPrepared& settings) {
  writer.Text("\n");
  writer.Flush();
  if (file >= 0) {
    close(file);
    WriteAll(STDERR_FILENO, "The crash report was written to ", 32);
    WriteAll(STDERR_FILENO, settings.File, std::strlen(settings.File));
    WriteAll(STDERR_FILENO, "\n", 1);
  } else if (settings.File[0] != '\0') {
    WriteAll(STDERR_FILENO, "The crash report could not be written to ", 41);
    WriteAll(STDERR_FILENO, settings.File, std::strlen(settings.File));
    WriteAll(STDERR_FILENO, "\n", 1);
  }
}

[[noreturn]] void DieOf(int signal) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);  // not reached: every one of our signals ends the process by default
}

// Lets the thread that reports first finish; a later one (another thread's
// crash at the same time) waits for it to end the process.
bool TakeReport(pid_t self) {
  pid_t expected = 0;
  if (reportingThread.compare_exchange_strong(expected, self)) return true;
  if (expected == self) return false;
  for (int waited = 0; waited < WaitForOtherReportMs; waited += 100) {
    const timespec pause{0, 100 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

std::uintptr_t ProgramCounter(void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

bool IsFaultSignal(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL; }

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  const pid_t self = CurrentThreadId();
  if (!TakeReport(self)) {
    // A fault inside this thread's own report: out of the unwinder if it
    // came from there, else there is nothing more to write.
    if (reportingThread.load() == self && insideUnwinder) siglongjmp(unwinderEscape, 1);
    DieOf(signal);
  }
  const TPrepared& settings = prepared[activePrepared.load(std::memory_order_acquire)];
  const std::uintptr_t pc = ProgramCounter(context);
  const int file = OpenReportFile(settings.File);
  {
    TReportWriter writer(file, STDERR_FILENO);
    BeginReport(writer, settings);
    writer.Text("Exception: signal ").Decimal(signal).Text(" (").Text(SignalName(signal)).Text(")");
    if (IsFaultSignal(signal))
      writer.Text(", code ").Decimal(info->si_code).Text(", address ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    else if (info->si_code <= 0)
      writer.Text(", sent by process ").Decimal(info->si_pid);
    writer.Text("\nLocation: ");
    WriteModuleAndOffset(writer, pc);
    writer.Text("\n");
    writer.Flush();  // what is known for sure is out before the unwinding starts

    TFrames frames;
    CollectFrames(frames);
    // The interrupted code is the frame whose address is the signal's own
    // (signal frames are not moved back into the call instruction).
    int first = 0;
    for (int i = 0; i < frames.Count; ++i)
      if (frames.Pc[i] == pc) {
        first = i;
        break;
      }
    WriteBacktrace(writer, frames, first, false);
    EndReport(writer, file, settings);
  }
  DieOf(signal);
}

// ---------------------------------------------------------------------------
// Exceptions.

void DescribeException(const std::exception_ptr& exception, std::string& type, std::string& message) {
  if (!exception) {
    type = "std::terminate without an active exception";
    return;
  }
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& error) {
    type = Demangle(typeid(error).name());
    try {
      message = error.what();
    } catch (...) {
    }
  } catch (...) {
    const std::type_info* info = abi::__cxa_current_exception_type();
    type = info != nullptr ? Demangle(info->name()) : "unknown exception";
  }
}

bool ModulePathOf(std::uintptr_t address, TModule& module) { return FindModule(address, module) && module.Path[0] != '\0'; }

// The C++ run time and the sanitizers, which sit between a throw and the
// terminate handler.
bool IsRunTimeModule(const char* path) {
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  for (const char* runtime : {"libstdc++", "libgcc_s", "libc.so", "libc-", "libasan", "libubsan", "libtsan", "libc++"})
    if (std::strncmp(name, runtime, std::strlen(runtime)) == 0) return true;
  return false;
}

// The frame that failed: past this library's own frames (the reporter) and
// then past the run time's (std::terminate, __cxa_throw); 0 when unclear.
int FailingFrame(const TFrames& frames) {
  TModule own;
  if (!ModulePathOf(reinterpret_cast<std::uintptr_t>(&CollectFrames), own)) return 0;
  int i = 0;
  TModule module;
  while (i < frames.Count && ModulePathOf(frames.Pc[i], module) && std::strcmp(module.Path, own.Path) == 0) ++i;
  while (i < frames.Count && ModulePathOf(frames.Pc[i], module) && IsRunTimeModule(module.Path)) ++i;
  return i < frames.Count ? i : 0;
}

[[noreturn]] void AbortWithoutReport() { DieOf(SIGABRT); }

[[noreturn]] void ReportExceptionAndDie(const std::exception_ptr& exception, const std::string& context) {
  if (!TakeReport(CurrentThreadId())) AbortWithoutReport();  // the report itself failed
  {
    // Outside a signal handler the state may still be made here; a handler
    // that holds the settings lock (the exception came from it) is skipped.
    std::unique_lock<std::mutex> lock(settingsLock, std::try_to_lock);
    if (lock.owns_lock() && !settingsPrepared) RunHandlersLocked();
  }
  FillProgramFile();
  if (backtraceState == nullptr) backtraceState = backtrace_create_state(nullptr, 1, IgnoreBacktraceError, nullptr);
  std::string type, message;
  DescribeException(exception, type, message);
  TFrames frames;
  CollectFrames(frames);
  const int first = FailingFrame(frames);

  const TPrepared& settings = prepared[activePrepared.load(std::memory_order_acquire)];
  const int file = OpenReportFile(settings.File);
  {
    TReportWriter writer(file, STDERR_FILENO);
    BeginReport(writer, settings);
    writer.Text("Exception: ").Text(OneLine(type).c_str());
    if (!message.empty()) writer.Text(": ").Text(OneLine(message).c_str());
    writer.Text("\nContext: ").Text(OneLine(context).c_str()).Text("\nLocation: ");
    if (first < frames.Count)
      WriteModuleAndOffset(writer, frames.Pc[first]);
    else
      writer.Text("unknown");
    writer.Text("\n");
    WriteBacktrace(writer, frames, first, true);
    EndReport(writer, file, settings);
  }
  AbortWithoutReport();
}

[[noreturn]] void OnTerminate() { ReportExceptionAndDie(std::current_exception(), "unhandled exception"); }

// ---------------------------------------------------------------------------
// Alternate signal stacks, one per thread that asks.

class TAlternateStack {
public:
  ~TAlternateStack() {
    if (FMemory == nullptr) return;
    // Another library may have put its own stack in place meanwhile; ours is
    // only taken down while it is the thread's current one.
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || current.ss_sp != FStack) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    if (sigaltstack(&off, nullptr) == 0) munmap(FMemory, FSize);
  }

  void SetUp() {
    if (FMemory != nullptr) return;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    long minimum = sysconf(_SC_SIGSTKSZ);
    if (minimum < 0) minimum = SIGSTKSZ;
    // Room for the report and libbacktrace's reading of debug information,
    // also with sanitizer frames; a guard page below it.
    std::size_t usable = 256 * 1024;
    if (usable < static_cast<std::size_t>(minimum) * 4) usable = static_cast<std::size_t>(minimum) * 4;
    usable = (usable + page - 1) / page * page;
    void* memory = mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = usable;
    if (sigaltstack(&stack, nullptr) != 0) {
      munmap(memory, usable + page);
      return;
    }
    FMemory = memory;
    FSize = usable + page;
    FStack = stack.ss_sp;
  }

private:
  void* FMemory = nullptr;
  std::size_t FSize = 0;
  void* FStack = nullptr;
};

thread_local TAlternateStack alternateStack;

}  // namespace

void InstallCrashHandler() {
  std::lock_guard<std::mutex> lock(installLock);
  if (installed) return;
  FillProgramFile();
  if (backtraceState == nullptr) backtraceState = backtrace_create_state(nullptr, 1, IgnoreBacktraceError, nullptr);
  {
    std::lock_guard<std::mutex> settings(settingsLock);
    if (!settingsPrepared) RunHandlersLocked();
  }
  SetUpCrashStackForThread();
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  // SA_NODEFER: a fault inside the report reaches the handler again, which
  // then jumps out of the unwinder or ends the process, instead of the
  // kernel killing it without a word.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  for (int i = 0; i < FatalSignalCount; ++i) sigaction(FatalSignals[i], &action, &previousActions[i]);
  previousTerminate = std::set_terminate(OnTerminate);
  installed = true;
}

void UninstallCrashHandler() {
  std::lock_guard<std::mutex> lock(installLock);
  if (!installed) return;
  for (int i = 0; i < FatalSignalCount; ++i) sigaction(FatalSignals[i], &previousActions[i], nullptr);
  std::set_terminate(previousTerminate);
  installed = false;
}

bool IsCrashHandlerInstalled() {
  std::lock_guard<std::mutex> lock(installLock);
  return installed;
}

int RegisterCrashReportHandler(TCrashReportHandler handler) {
  std::lock_guard<std::mutex> lock(settingsLock);
  const int key = nextHandlerKey++;
  handlers.emplace_back(key, std::move(handler));
  RunHandlersLocked();
  return key;
}

void UnregisterCrashReportHandler(int key) {
  std::lock_guard<std::mutex> lock(settingsLock);
  for (auto it = handlers.begin(); it != handlers.end(); ++it)
    if (it->first == key) {
      handlers.erase(it);
      RunHandlersLocked();
      return;
    }
}

void RefreshCrashReportSettings() {
  std::lock_guard<std::mutex> lock(settingsLock);
  RunHandlersLocked();
}

TCrashReportSettings GetCrashReportSettings() {
  std::lock_guard<std::mutex> lock(settingsLock);
  if (!settingsPrepared) RunHandlersLocked();
  return currentSettings;
}

void ReportUnhandledException(std::exception_ptr exception, const std::string& context) {
  ReportExceptionAndDie(exception, context);
}

void SetUpCrashStackForThread() { alternateStack.SetUp(); }
