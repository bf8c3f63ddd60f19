#pragma once
// A local sound file opened for reading. Only a regular file opens: a FIFO
// or a device would keep the opening thread waiting for a writer, or feed it
// without end, so they are refused at once, before anything reads them. The
// check is made on the opened descriptor, so a name swapped for a FIFO after
// the check cannot slip through.

#include "platform/sound/SoundSource.h"

#include <cstdint>
#include <string>
#include <vector>

class TSoundFile {
public:
  // Raises ESoundError for a name that does not open or is no regular file.
  explicit TSoundFile(const std::string& fileName);
  ~TSoundFile();
  TSoundFile(const TSoundFile&) = delete;
  TSoundFile& operator=(const TSoundFile&) = delete;

  // The descriptor (blocking reads, closed with the object).
  int Descriptor() const { return FDescriptor; }
  // The size at opening.
  std::uint64_t Size() const { return FSize; }
  // The whole file; raises ESoundError when it is larger than maxBytes or a
  // read fails.
  std::vector<char> ReadAll(std::uint64_t maxBytes);

private:
  std::string FName;
  int FDescriptor = -1;
  std::uint64_t FSize = 0;
};
