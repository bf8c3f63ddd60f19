#pragma once
// The sound a program plays, heard while it plays: SDL's disk driver writes
// the mix into a named pipe (SDL_DISKAUDIOFILE) that a thread of the test
// reads, noting when the first sample above a quiet level came. The driver
// writes each buffer of 16-bit stereo frames as soon as it is mixed, so that
// moment follows the start of a sound by at most one buffer (and by the
// test's own lateness on a busy machine), never comes before it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

class TPipedSoundOutput {
public:
  using TClock = std::chrono::steady_clock;

  explicit TPipedSoundOutput(std::filesystem::path path) : FPath(std::move(path)) {
    if (::mkfifo(FPath.c_str(), 0600) != 0) return;
    // Open without a writer; the program's driver opens the other end.
    FPipe = ::open(FPath.c_str(), O_RDONLY | O_NONBLOCK);
    if (FPipe < 0) return;
    // Room for seconds of sound: a reader the load holds back stalls the
    // program's output less (a failure leaves the default size).
    ::fcntl(FPipe, F_SETPIPE_SZ, 1 << 20);
    FReader = std::thread([this] { Read(); });
  }
  ~TPipedSoundOutput() {
    Stop();
    if (FPipe >= 0) ::close(FPipe);
  }
  TPipedSoundOutput(const TPipedSoundOutput&) = delete;
  TPipedSoundOutput& operator=(const TPipedSoundOutput&) = delete;

  bool IsValid() const { return FPipe >= 0; }
  // What sends a program's sound here, for its environment.
  std::vector<std::string> Environment() const {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + FPath.string()};
  }
  // Ends the reading; the times stay.
  void Stop() {
    FStop = true;
    if (FReader.joinable()) FReader.join();
  }
  // Whether the program's driver wrote anything at all.
  bool Written() const { return FWritten; }
  // When the first sample above the level came; none before.
  std::optional<TClock::time_point> FirstLoud() const {
    const std::int64_t at = FFirstLoud;
    if (at == 0) return std::nullopt;
    return TClock::time_point(TClock::duration(at));
  }

private:
  static constexpr int QuietLevel = 1000;

  void Read() {
    std::vector<char> buffer(1 << 16);
    // A sample split between two reads.
    std::string carry;
    while (!FStop) {
      pollfd ready{FPipe, POLLIN, 0};
      if (::poll(&ready, 1, 10) <= 0) continue;
      const ssize_t count = ::read(FPipe, buffer.data(), buffer.size());
      if (count <= 0) {
        // No writer yet, or it closed its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      const TClock::time_point at = TClock::now();
      FWritten = true;
      if (FFirstLoud != 0) continue;
      carry.append(buffer.data(), std::size_t(count));
      std::size_t i = 0;
      for (; i + 2 <= carry.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, carry.data() + i, 2);
        if (std::abs(int(sample)) > QuietLevel) {
          FFirstLoud = at.time_since_epoch().count();
          break;
        }
      }
      carry.erase(0, std::min(i, carry.size()));
    }
  }

  std::filesystem::path FPath;
  int FPipe = -1;
  std::thread FReader;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FWritten{false};
  std::atomic<std::int64_t> FFirstLoud{0};
};
