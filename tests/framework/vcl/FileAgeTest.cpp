/*
 * Checks that a file's modification time comes back as a packed DOS date and time, and that times
 * before 1980, folders and missing files give -1.
 */
#include "framework/vcl/FileAge.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

void SetModified(const std::string& file, std::time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(FileAge, PacksTheLocalTimeLikeDos) {
  TTempFolder folder;
  const std::string file = folder.Write("a.Plg");
  std::tm local{};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 4;
  local.tm_hour = 5;
  local.tm_min = 6;
  local.tm_sec = 9;  // odd seconds fall to the even second below
  // Lets mktime decide whether daylight saving applies on that day.
  local.tm_isdst = -1;
  SetModified(file, std::mktime(&local));
  // The month counts from 1 here, so tm_mon 2 becomes 3. The date half is 21092.
  const std::uint32_t date = (2021 - 1980) << 9 | 3 << 5 | 4;
  const std::uint32_t time = 5 << 11 | 6 << 5 | 4;
  EXPECT_EQ(FileAge(file), static_cast<std::int32_t>(date << 16 | time));

  SetModified(file, 0);  // 1970: before the DOS calendar
  EXPECT_EQ(FileAge(file), -1);
  EXPECT_EQ(FileAge(folder.Path()), -1);
  EXPECT_EQ(FileAge(folder / "missing"), -1);
}

}  // namespace
