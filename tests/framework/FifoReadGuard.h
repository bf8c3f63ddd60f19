#pragma once
// Reading a document that may be a FIFO, in a test that must not hang when
// the reader waits in open() for a writer.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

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

// Runs work in this thread (work that must stay in the main thread); true
// when it ended without help. A reader still waiting in open() for the
// FIFO's writer after a generous time is let go from a watchdog thread, as
// often as it takes, and the answer is false.
inline bool EndsWithoutFreeingFifo(const std::function<void()>& work, const std::string& fifo) {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  bool freed = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> guard(lock);
    while (!ended.wait_for(guard, freed ? std::chrono::milliseconds(100) : std::chrono::milliseconds(60000),
                           [&] { return done; })) {
      freed = true;
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
    }
  });
  work();
  {
    std::lock_guard<std::mutex> guard(lock);
    done = true;
  }
  ended.notify_all();
  watchdog.join();
  return !freed;
}
