#pragma once
// Closes a POSIX file descriptor on every way out of a scope.

#include <unistd.h>

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : FFd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  int get() const { return FFd; }

private:
  int FFd;
};
