/*
 * Keeps one process-wide hook, swapped under a lock and run on request.
 */
#include "platform/ProcessMessages.h"

#include <mutex>

namespace {
std::mutex hookLock;
std::function<void()> processMessagesHook;
}  // namespace

std::function<void()> SetProcessMessagesHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> guard(hookLock);
  std::swap(processMessagesHook, hook);
  return hook;
}

void ProcessPendingMessages() {
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> guard(hookLock);
    // Copying lets the hook run unlocked, so it may replace itself.
    hook = processMessagesHook;
  }
  if (hook) hook();
}
