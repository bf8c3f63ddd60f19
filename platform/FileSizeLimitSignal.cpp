#include "platform/FileSizeLimitSignal.h"

#include <csignal>

namespace {

extern "C" void OnFileSizeLimitSignal(int) {}

}  // namespace

bool CatchFileSizeLimitSignal() {
  struct sigaction action {};
  action.sa_handler = OnFileSizeLimitSignal;
  sigemptyset(&action.sa_mask);
  // Kept for every later write (no SA_RESETHAND); a call it interrupts is
  // restarted.
  action.sa_flags = SA_RESTART;
  return ::sigaction(SIGXFSZ, &action, nullptr) == 0;
}
