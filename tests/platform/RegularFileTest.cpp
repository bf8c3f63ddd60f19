// Every reader that takes only a regular file, on the two files that tell a
// sound guard from a careless one: a FIFO in the file's place is refused at
// once (opening it would wait for a writer for good), and a regular file
// that another program holds a lease on (a file server's oplock) is read
// whole once the holder lets go, as any program's open waits for it.
#include "platform/RegularFile.h"

#include "framework/ShellLinks.h"
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/WholeFile.h"
#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/sound/SoundFile.h"

#include "tests/framework/FifoReadGuard.h"
#include "tests/framework/FileLease.h"
#include "tests/framework/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string RegularFileHiveText = "[Test]\n\"Wert\"=sz:\"gelesen\"\n";

// A reader by name: the bytes (or the value) it got, nothing when it refused.
struct TRegularFileReader {
  const char* Name;
  std::function<std::optional<std::string>(const std::string& fileName)> Read;
  std::string FromHive;  // what it gets from a file holding RegularFileHiveText
};

std::optional<std::string> ReadRegularFileThroughDescriptor(const std::string& fileName) {
  const int fd = OpenRegularFile(fileName, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[256];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, std::size_t(got));
  ::close(fd);
  return bytes;
}

std::optional<std::string> ReadRegularFileThroughStream(const std::string& fileName) {
  try {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite | fmRegularFileOnly);
    std::string bytes(std::size_t(stream.GetSize()), '\0');
    stream.ReadBuffer(bytes.data(), std::int64_t(bytes.size()));
    return bytes;
  } catch (const EFOpenError&) {
    return std::nullopt;
  }
}

std::optional<std::string> ReadRegularFileWhole(const std::string& fileName) {
  try {
    return ReadWholeFile(fileName);
  } catch (const EFOpenError&) {
    return std::nullopt;
  }
}

std::optional<std::string> ReadRegularFileAsSound(const std::string& fileName) {
  try {
    TSoundFile sound(fileName);
    const std::vector<char> bytes = sound.ReadAll(1 << 20);
    return std::string(bytes.begin(), bytes.end());
  } catch (const Exception&) {
    return std::nullopt;
  }
}

// The user's settings hive, the file being its "user.reg".
std::optional<std::string> ReadRegularFileAsSettings(const std::string& fileName) {
  const std::string folder = fileName.substr(0, fileName.rfind('/'));
  setenv("BRISVUE_REGISTRY_DIR", folder.c_str(), 1);
  ResetRegistryCache();
  TRegistry registry;
  std::optional<std::string> value;
  if (registry.OpenKeyReadOnly("Test") && registry.ValueExists("Wert")) value = registry.ReadString("Wert");
  unsetenv("BRISVUE_REGISTRY_DIR");
  ResetRegistryCache();
  return value;
}

// A desktop entry taken as a shortcut: a file that is read but names no
// link answers why.
std::optional<std::string> ReadRegularFileAsShortcut(const std::string& fileName) {
  try {
    return ResolveShortcut(fileName);
  } catch (const Exception& error) {
    if (std::string(error.what()).find("keine Desktop-Verknüpfung") != std::string::npos)
      return std::string("keine Desktop-Verknüpfung");
    return std::nullopt;
  }
}

const TRegularFileReader RegularFileReaders[] = {
    {"the guard", ReadRegularFileThroughDescriptor, RegularFileHiveText},
    {"a file stream", ReadRegularFileThroughStream, RegularFileHiveText},
    {"a whole-file read", ReadRegularFileWhole, RegularFileHiveText},
    {"a sound file", ReadRegularFileAsSound, RegularFileHiveText},
    {"the settings", ReadRegularFileAsSettings, "gelesen"},
    {"a shortcut", ReadRegularFileAsShortcut, "keine Desktop-Verknüpfung"},
};

TEST(RegularFile, FifosAreRefusedAtOnceAndLeasedFilesWaitedFor) {
  TTempFolder folder;
  const std::string fileName = folder / "user.reg";
  for (const TRegularFileReader& reader : RegularFileReaders) {
    SCOPED_TRACE(reader.Name);
    {
      SCOPED_TRACE("a FIFO");
      ASSERT_EQ(::mkfifo(fileName.c_str(), 0600), 0);
      std::optional<std::string> got = "unread";
      testing::internal::CaptureStderr();
      EXPECT_TRUE(ReadEndsInTime([&] { got = reader.Read(fileName); }, fileName));
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(got, std::nullopt);
      ::unlink(fileName.c_str());
    }
    {
      SCOPED_TRACE("a leased file");
      folder.Write("user.reg", RegularFileHiveText);
      TFileLease lease(fileName);
      if (!lease.Held()) GTEST_SKIP() << lease.Why() << " (leases are not permitted here)";
      EXPECT_EQ(reader.Read(fileName), reader.FromHive);
      EXPECT_TRUE(lease.BrokenAndReleased()) << "the read never reached the file";
      ::unlink(fileName.c_str());
    }
  }
}

// The readers that raise say why in the user's words, whatever stands in
// the file's place: a FIFO or a device is no regular file.
TEST(RegularFile, RefusalsSayItIsNoRegularFile) {
  TTempFolder folder;
  const std::string fifo = folder / "pipe.reg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<const char*, std::function<void(const std::string&)>> readers[] = {
      {"a file stream", [](const std::string& name) { TFileStream(name, fmOpenRead | fmRegularFileOnly); }},
      {"a whole-file read", [](const std::string& name) { ReadWholeFile(name); }},
  };
  for (const auto& [name, read] : readers)
    for (const std::string& file : {fifo, std::string("/dev/null")}) {
      SCOPED_TRACE(std::string(name) + " of " + file);
      std::string message;
      EXPECT_TRUE(ReadEndsInTime(
          [&] {
            try {
              read(file);
            } catch (const EFOpenError& error) {
              message = error.what();
            }
          },
          fifo));
      EXPECT_NE(message.find("Sie ist keine gewöhnliche Datei."), std::string::npos) << message;
    }
}

}  // namespace
