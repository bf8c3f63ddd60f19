#pragma once
// Settings folders that take no file, for the programs the tests start as
// processes of their own: a small disk of its own, filled (a tmpfs: only
// root may mount one), a folder made read-only (a read-only bind mount for
// root, whom permissions do not stop), and a file size limit on the
// program's process, which any user may set, and which fails every write
// beyond it as a full disk does once the program catches the signal that
// comes with it.

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A mount at a folder for the object's life; unmounted (lazily, should a
// process still hold it) when destroyed.
class TTestMount {
public:
  TTestMount() = default;
  ~TTestMount() {
    if (!FFolder.empty()) ::umount2(FFolder.c_str(), MNT_DETACH);
  }
  TTestMount(const TTestMount&) = delete;
  TTestMount& operator=(const TTestMount&) = delete;

  // A tmpfs of the size at the folder; false with why in Problem().
  bool SmallDisk(const std::filesystem::path& folder, std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return Done(folder, ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0, "mount a tmpfs");
  }
  // The folder read-only, for root too.
  bool ReadOnly(const std::filesystem::path& folder) {
    if (!Done(folder, ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0, "bind-mount"))
      return false;
    return ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 ||
           Failed("remount read-only");
  }
  const std::string& Problem() const { return FProblem; }

private:
  bool Done(const std::filesystem::path& folder, bool ok, const char* what) {
    if (!ok) return Failed(what);
    FFolder = folder.string();
    return true;
  }
  bool Failed(const char* what) {
    FProblem = std::string("cannot ") + what + ": " + std::strerror(errno);
    return false;
  }

  std::string FFolder;
  std::string FProblem;
};

// Whether this process may mount (root).
inline bool CanMountTestDisks() { return ::geteuid() == 0; }

// Fills the folder's disk to the last byte with one file; whether it is
// full then (a file of one more byte does not fit).
inline bool FillDisk(const std::filesystem::path& folder) {
  {
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, '\0');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  {
    std::ofstream rest(folder / "filler-rest", std::ios::binary);
    while (rest.put('\0') && rest.flush()) {
    }
  }
  std::ofstream probe(folder / "probe", std::ios::binary);
  const bool full = !(probe.put('\0') && probe.flush());
  probe.close();
  std::filesystem::remove(folder / "probe");
  return full;
}

// The command run under a limit on the size of the files its process
// writes, in bytes, as a user's shell gives it (`ulimit -f`): the signal the
// kernel sends for a write beyond it keeps its default action, which kills,
// unless the program itself catches it. The process keeps the command's own
// id.
inline std::vector<std::string> UnderFileSizeLimit(const std::vector<std::string>& command, long bytes) {
  std::vector<std::string> line{"prlimit", "--fsize=" + std::to_string(bytes), "--"};
  line.insert(line.end(), command.begin(), command.end());
  return line;
}

// The prlimit command that limits a running process's file size, as a disk
// that fills while it runs.
inline std::string LimitFileSizeCommand(pid_t pid, long bytes) {
  return "prlimit --pid " + std::to_string(pid) + " --fsize=" + std::to_string(bytes);
}
