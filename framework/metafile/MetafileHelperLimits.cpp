#include "framework/metafile/MetafileHelperLimits.h"

#include "framework/metafile/MetafileDrawing.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BRISVUE_HELPER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define BRISVUE_HELPER_SANITIZED 1
#endif
#endif

namespace {

// The address space one drawing may take.
constexpr rlim_t kHelperAddressSpace = rlim_t(2) << 30;

std::atomic<bool> MemoryRefused{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// A limit no higher than the one the process was started with.
void LowerLimit(int resource, rlim_t soft, rlim_t hard) {
  rlimit given{};
  if (::getrlimit(resource, &given) != 0) return;
  const rlimit lowered{std::min(soft, given.rlim_cur), std::min(hard, given.rlim_max)};
  ::setrlimit(resource, &lowered);
}

#ifndef BRISVUE_HELPER_SANITIZED
void NoteRefusal(const void* block, std::size_t size) {
  if (block == nullptr && size != 0) MemoryRefused.store(true, std::memory_order_relaxed);
}

int ExitTooCostly = 1;

// Less address space left than this is none: a thread's stack (8 MB), a
// library's own mapping no longer fits. GLib gives up with SIGTRAP when it
// cannot start a thread, which no allocation of ours sees refused.
constexpr std::size_t kAddressSpaceProbe = std::size_t(16) << 20;

bool AddressSpaceUsedUp() {
  void* probe = ::mmap(nullptr, kAddressSpaceProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return errno == ENOMEM;
  ::munmap(probe, kAddressSpaceProbe);
  return false;
}

void EndFatally(int signal) {
  if (MemoryRefused.load(std::memory_order_relaxed) || AddressSpaceUsedUp()) _exit(ExitTooCostly);
  // The signal again, with its own effect, once this handler returns.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// On a stack of its own: a stack that ran over needs somewhere to run the
// handler.
alignas(16) char FatalSignalStack[64 * 1024];

void HandleFatalSignals() {
  stack_t stack{};
  stack.ss_sp = FatalSignalStack;
  stack.ss_size = sizeof FatalSignalStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = &EndFatally;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // GLib's fatal errors break with SIGTRAP.
  for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) ::sigaction(signal, &action, nullptr);
}
#endif

}  // namespace

#ifndef BRISVUE_HELPER_SANITIZED
// Every allocation of the process, the libraries' too, comes here first
// (the program's own definitions take precedence over the C library's) and
// goes on to the C library's allocator.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) {
  void* block = __libc_malloc(size);
  NoteRefusal(block, size);
  return block;
}

void* calloc(std::size_t count, std::size_t size) {
  void* block = __libc_calloc(count, size);
  NoteRefusal(block, count != 0 && size != 0 ? 1 : 0);
  return block;
}

void* realloc(void* old, std::size_t size) {
  void* block = __libc_realloc(old, size);
  NoteRefusal(block, size);
  return block;
}

void* memalign(std::size_t alignment, std::size_t size) {
  void* block = __libc_memalign(alignment, size);
  NoteRefusal(block, size);
  return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == nullptr && size != 0) return ENOMEM;
  *result = block;
  return 0;
}
}
#endif

void LimitMetafileHelper(int exitTooCostly) {
  // A crash writes no core file: it would land in the working folder of the
  // program that started the helper, the user's.
  LowerLimit(RLIMIT_CORE, 0, 0);
  // SIGXCPU at the soft limit tells the program the drawing cost too much;
  // the hard limit, at which the kernel kills outright, lies beyond it.
  LowerLimit(RLIMIT_CPU, kMetafileProcessorSeconds, kMetafileProcessorSeconds + 2 * kSanitizerSlowdown);
#ifndef BRISVUE_HELPER_SANITIZED
  ExitTooCostly = exitTooCostly;
  HandleFatalSignals();
  LowerLimit(RLIMIT_AS, kHelperAddressSpace, kHelperAddressSpace);
#else
  (void)exitTooCostly;
#endif
}

bool MetafileHelperMemoryRefused() { return MemoryRefused.load(std::memory_order_relaxed); }
