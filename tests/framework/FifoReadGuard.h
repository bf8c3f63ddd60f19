#pragma once
// Reading a document that may be a FIFO, in a test that must not hang when
// the reader waits in open() for a writer.

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include <fcntl.h>
#include <unistd.h>

// Runs read in a thread of its own; true when it ended within seconds. A
// reader still waiting in open() for the FIFO's writer is let go by opening
// the FIFO for writing once.
inline bool ReadEndsInTime(const std::function<void()>& read, const std::string& fifo) {
  std::future<void> done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  done.wait();
  return false;
}
