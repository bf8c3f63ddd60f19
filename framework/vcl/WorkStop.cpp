/*
 * Signals a stop through an atomic flag and an eventfd, and defines the per-thread slot naming the
 * current stop.
 */
#include "framework/vcl/WorkStop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

TWorkStop::TWorkStop() : FDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TWorkStop::~TWorkStop() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

void TWorkStop::Stop() {
  // The exchange comes first, so the flag is set even without a descriptor; later calls write
  // nothing.
  if (FStopped.exchange(true) || FDescriptor < 0) return;
  const std::uint64_t one = 1;
  // Non-blocking; a counter that cannot take more is readable already.
  [[maybe_unused]] const ssize_t written = ::write(FDescriptor, &one, sizeof one);
}

template <>
TWorkStop*& TThreadCurrent<TWorkStop>::Slot() {
  thread_local TWorkStop* current = nullptr;
  return current;
}
