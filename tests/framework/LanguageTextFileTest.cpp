/*
 * Checks that ReadLanguageTextFile returns UTF-8 for both encodings and throws for a missing file,
 * a folder or too large a file.
 */
#include "framework/LanguageTextFile.h"

#include "framework/vcl/FileErrors.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(LanguageTextFileTest, ReadsUtf8AndWindows1252) {
  TTempFolder folder;
  EXPECT_EQ(ReadLanguageTextFile(folder.Write("utf8", "\xEF\xBB\xBFGrüße")), "Grüße");
  // The literal is split because the e would otherwise be read as a further hex digit of \xDF.
  EXPECT_EQ(ReadLanguageTextFile(folder.Write("ansi", "Gr\xFC\xDF" "e")), "Grüße");
  EXPECT_EQ(ReadLanguageTextFile(folder.Write("empty", "")), "");
}

TEST(LanguageTextFileTest, RefusesWhatIsNoSmallFile) {
  TTempFolder folder;
  EXPECT_THROW(ReadLanguageTextFile(folder / "missing"), EFOpenError);
  EXPECT_THROW(ReadLanguageTextFile(folder.MakeFolder("folder")), EFOpenError);
  // A sparse file claims its size without taking the space.
  const std::string big = folder.Write("big", "");
  std::filesystem::resize_file(big, MaxLanguageTextFileSize + 1);
  EXPECT_THROW(ReadLanguageTextFile(big), EFOpenError);
  // The limit itself is still allowed; only one byte more is refused.
  std::filesystem::resize_file(big, MaxLanguageTextFileSize);
  EXPECT_EQ(ReadLanguageTextFile(big).size(), MaxLanguageTextFileSize);
}
