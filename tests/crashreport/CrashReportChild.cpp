// Starts the framework and the crash reporter the way the program does, then
// fails in the way its one argument names:
//   segv      writes to an unmapped address
//   abort     calls abort()
//   overflow  recurses until the stack is gone
//   thread    writes to an unmapped address in a named worker thread
//   smashed   points the stack and frame registers at nothing, then faults
//             (x86-64 only): the unwinder itself faults while reporting
//   throw     throws an exception that nobody catches
//   event     throws from an event handler inside the Qt event loop
//   nothing   ends normally
#include "browser/startup/BugReport.h"
#include "browser/startup/ReportingApplication.h"
#include "framework/FrameworkUnits.h"
#include "platform/Exception.h"
#include "platform/MainThread.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace crashchild {

// Unmapped, but not null: the undefined-behaviour sanitizer would stop a
// write through null itself before the signal comes.
volatile int* volatile nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{16});
volatile bool stopRecursion = false;

__attribute__((noinline)) void CrashByNullWrite() { *nowhere = 1; }

__attribute__((noinline)) void CrashByAbort() { std::abort(); }

__attribute__((noinline)) int OverflowTheStack(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (stopRecursion) return frame[0];
  return OverflowTheStack(depth + 1) + frame[0];
}

__attribute__((noinline)) void CrashInWorker() { *nowhere = 2; }

__attribute__((noinline)) void CrashWithSmashedStack() {
#if defined(__x86_64__)
  __asm__ volatile(
      "movq $0x1000, %%rbp\n\t"
      "movq $0x1000, %%rsp\n\t"
      "movl $0, 0x10"
      :
      :
      : "memory");
#endif
}

__attribute__((noinline)) void ThrowUnhandled() { throw Exception("Kaputt beim Lesen der Datei"); }

__attribute__((noinline)) void ThrowFromEventHandler() { throw Exception("Kaputt im Ereignis"); }

class TThrowingObject : public QObject {
public:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) ThrowFromEventHandler();
    return QObject::event(event);
  }
};

int RunEventLoop(int& argc, char** argv) {
  TReportingApplication application(argc, argv);
  TThrowingObject thrower;
  thrower.setObjectName("thrower");
  QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
  // Ends the loop should the exception not end the program.
  QTimer::singleShot(5000, &application, &QCoreApplication::quit);
  return application.exec();
}

}  // namespace crashchild

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: crash_report_child segv|abort|overflow|thread|smashed|throw|event|nothing\n", stderr);
    return 2;
  }
  const char* mode = argv[1];
  InitMainThread();
  InitializeFramework();
  InitializeBugReport();
  int result = 0;
  if (std::strcmp(mode, "segv") == 0) {
    crashchild::CrashByNullWrite();
  } else if (std::strcmp(mode, "abort") == 0) {
    crashchild::CrashByAbort();
  } else if (std::strcmp(mode, "overflow") == 0) {
    result = crashchild::OverflowTheStack(0);
  } else if (std::strcmp(mode, "thread") == 0) {
    std::thread worker([] {
      pthread_setname_np(pthread_self(), "crash-worker");
      crashchild::CrashInWorker();
    });
    worker.join();
  } else if (std::strcmp(mode, "smashed") == 0) {
    crashchild::CrashWithSmashedStack();
  } else if (std::strcmp(mode, "throw") == 0) {
    crashchild::ThrowUnhandled();
  } else if (std::strcmp(mode, "event") == 0) {
    result = crashchild::RunEventLoop(argc, argv);
  } else if (std::strcmp(mode, "nothing") != 0) {
    std::fprintf(stderr, "unknown mode %s\n", mode);
    result = 2;
  }
  FinalizeBugReport();
  FinalizeFramework();
  return result;
}
