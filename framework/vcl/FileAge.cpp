/*
 * Takes a file's modification time from stat, converts it to local time and packs it into two
 * 16-bit halves.
 */
#include "framework/vcl/FileAge.h"

#include <ctime>

#include <sys/stat.h>

std::int32_t FileAge(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
  std::tm local{};
  const std::time_t seconds = info.st_mtime;
  if (localtime_r(&seconds, &local) == nullptr) return -1;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  const auto date = static_cast<std::uint32_t>(year - 1980) << 9 | static_cast<std::uint32_t>(local.tm_mon + 1) << 5 |
                    static_cast<std::uint32_t>(local.tm_mday);
  // Halved seconds fit five bits: 13:45:31 packs as 26624 + 1440 + 15 = 28079.
  const auto time = static_cast<std::uint32_t>(local.tm_hour) << 11 | static_cast<std::uint32_t>(local.tm_min) << 5 |
                    static_cast<std::uint32_t>(local.tm_sec / 2);
  // From 2044 on the top bit is set and the result is negative, so compare with -1 exactly.
  return static_cast<std::int32_t>(date << 16 | time);
}
