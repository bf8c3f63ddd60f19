#pragma once
// A program the tests start as a process of its own, with an argument vector
// (never a shell) in a working folder, its error output kept in a file.

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/GlobalPaths.h"

extern char** environ;

class TProgramTestProcess {
public:
  TProgramTestProcess(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                      const std::vector<std::string>& environment, const std::filesystem::path& errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // The file size limit's signal with its default action, as a user's
    // shell starts a program, whatever this process does with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    if (posix_spawnp(&FPid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) FPid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TProgramTestProcess() {
    if (FPid > 0 && !FEnded) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  TProgramTestProcess(const TProgramTestProcess&) = delete;
  TProgramTestProcess& operator=(const TProgramTestProcess&) = delete;

  bool Started() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }
  void Signal(int signal) const {
    if (FPid > 0) ::kill(FPid, signal);
  }
  bool Running() {
    if (FEnded || FPid <= 0) return false;
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FEnded = true;
      FStatus = status;
    }
    return !FEnded;
  }
  // The exit status once it ended by itself within the time; -1 otherwise
  // (it is killed then).
  int Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Running()) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
      FEnded = true;
      return -1;
    }
    return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : -1;
  }
  // After Wait: the signal that ended it, 0 when it exited.
  int EndingSignal() const { return FEnded && WIFSIGNALED(FStatus) ? WTERMSIG(FStatus) : 0; }

private:
  pid_t FPid = -1;
  bool FEnded = false;
  int FStatus = 0;
};

// The environment of this process as it is (for the tools a test runs).
inline std::vector<std::string> OwnProcessEnvironment() {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) result.emplace_back(*entry);
  return result;
}

// The environment of this process without the variables that point the
// program at the build, with the user's folders and hives in home.
inline std::vector<std::string> ProgramChildEnvironment(const std::filesystem::path& home) {
  std::vector<std::string> result;
  const char* replaced[] = {ProgramFolderVariable, "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                            "BRISVUE_REGISTRY_DIR", "BRISVUE_METAFILE_HELPER"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool keep = true;
    for (const char* name : replaced)
      if (text.rfind(std::string(name) + "=", 0) == 0) keep = false;
    if (keep) result.push_back(text);
  }
  for (const char* folder : {"config", "data", "cache", "registry"})
    std::filesystem::create_directories(home / folder);
  result.push_back("HOME=" + home.string());
  result.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  result.push_back("XDG_DATA_HOME=" + (home / "data").string());
  result.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  result.push_back("BRISVUE_REGISTRY_DIR=" + (home / "registry").string());
  return result;
}
