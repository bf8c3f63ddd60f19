#pragma once
// Runs another program for a comparison, with an argument vector (no shell).

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// The program's exit code, or -1 when it could not run. oneThread asks vips
// to use one worker thread (VIPS_CONCURRENCY=1).
inline int RunProgram(const std::vector<std::string>& args, bool oneThread) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (oneThread) setenv("VIPS_CONCURRENCY", "1", 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
  return WEXITSTATUS(status);
}
