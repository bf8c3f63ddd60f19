#include "framework/IniFile.h"

#include "framework/TempFolder.h"
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

std::string ReadBack(const TIniFile& ini) {
  TIniFile copy;
  copy.LoadFromText(ini.SaveToText());
  return copy.SaveToText();
}

// Names and values that would break a line, a section or a key if written
// as they are, and bytes that are no UTF-8.
const std::vector<std::string> kAwkwardTexts = {
    "",
    "/home/u/Bilder/",
    "/x/a]b/",
    "/x/[a]/",
    "/x/a\\b\\",
    "/x/line\nbreak/",
    "/x/cr\rreturn/",
    "/x/tab\there/",
    std::string("/x/nul\0byte/", 12),
    "/x/\xE9t\xE9/",  // Latin-1, not UTF-8
    "/x/Fotos \xC3\xA4/",
    " leading and trailing ",
    "\\",
    "\\x41",
    "=equals=",
    ";comment",
    "#hash",
    "[bracket",
    "]",
    "\x7F\x01",
    "trailing backslash\\",
};

}  // namespace

TEST(IniFile, EveryTextReadsBackAsWrittenInSectionKeyAndValue) {
  for (const std::string& text : kAwkwardTexts) {
    TIniFile ini;
    ini.WriteString(text, "File", text);
    ini.WriteString("plain", text.empty() ? "k" : text, "v");
    TIniFile read;
    read.LoadFromText(ini.SaveToText());
    EXPECT_TRUE(read.SectionExists(text)) << testing::PrintToString(text);
    EXPECT_EQ(read.ReadString(text, "File", "<none>"), text) << testing::PrintToString(text);
    if (!text.empty()) {
      EXPECT_EQ(read.ReadString("plain", text, "<none>"), "v") << testing::PrintToString(text);
    }
    // Nothing else appeared: an escaped line break made no extra line count.
    EXPECT_EQ(read.ReadSections().size(), 2u) << testing::PrintToString(text);
  }
}

TEST(IniFile, WrittenTextKeepsEveryEntryOnItsOwnLine) {
  TIniFile ini;
  ini.WriteString("/a]\n[b/", "File", "x\r\ny");
  const std::string text = ini.SaveToText();
  EXPECT_EQ(text, "[/a\\]\\n[b/]\nFile=x\\r\\ny\n");
}

TEST(IniFile, ReadsWindowsStyleFilesLeniently) {
  TIniFile ini;
  ini.LoadFromText(
      "; a comment\r\n"
      "orphan=before any section\r\n"
      "[/mnt/Bilder/]\r\n"
      "  File = /c/Thumbs1.bvthumbdb  \r\n"
      "file=second is ignored\r\n"
      "no equals sign\r\n"
      "[/home/u/]\n"
      "File=/cache/Thumbs2.bvthumbdb\n"
      "[unterminated\n"
      "File=dropped\n"
      "[/home/u/]\n"
      "Other=merged\n");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"/mnt/Bilder/", "/home/u/"}));
  EXPECT_EQ(ini.ReadString("/mnt/Bilder/", "FILE"), "/c/Thumbs1.bvthumbdb");
  EXPECT_EQ(ini.ReadString("/home/u/", "file"), "/cache/Thumbs2.bvthumbdb");
  EXPECT_EQ(ini.ReadString("/home/u/", "other"), "merged");
  EXPECT_EQ(ini.ReadString("unterminated", "File", "<none>"), "<none>");
  EXPECT_EQ(ini.ReadSection("/mnt/Bilder/"), (std::vector<std::string>{"File"}));
}

TEST(IniFile, SectionsAreExactKeysIgnoreCase) {
  TIniFile ini;
  ini.WriteString("/x/A/", "File", "upper");
  ini.WriteString("/x/a/", "File", "lower");
  ini.WriteString("/x/a/", "FILE", "lower again");
  EXPECT_EQ(ini.ReadString("/x/A/", "file"), "upper");
  EXPECT_EQ(ini.ReadString("/x/a/", "File"), "lower again");
  EXPECT_EQ(ini.ReadSection("/x/a/").size(), 1u);
  ini.DeleteKey("/x/a/", "file");
  EXPECT_EQ(ini.ReadString("/x/a/", "File", "<none>"), "<none>");
  ini.EraseSection("/x/A/");
  EXPECT_FALSE(ini.SectionExists("/x/A/"));
  EXPECT_TRUE(ini.SectionExists("/x/a/"));
  ini.WriteString("/x/b/", "File", "b");
  EXPECT_EQ(ini.ReadString("/x/b/", "File"), "b");
  EXPECT_EQ(ReadBack(ini), ini.SaveToText());
}

TEST(IniFile, UnescapeHandlesDamagedEscapes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\\", "\\"},     {"a\\", "a\\"},     {"\\x", "x"},       {"\\x4", "x4"},  {"\\xZZ", "xZZ"},
      {"\\x41", "A"},   {"\\x4a", "J"},     {"\\q", "q"},       {"\\\\n", "\\n"}, {"\\r\\n", "\r\n"},
      {"\\x00", std::string(1, '\0')},
  };
  for (const auto& [escaped, plain] : cases)
    EXPECT_EQ(TIniFile::Unescape(escaped), plain) << testing::PrintToString(escaped);
}

TEST(IniFile, HostileBytesNeverBreakTheReader) {
  std::mt19937 random(1234);
  const std::string alphabet = "[]=\\\r\n;#x0 aF\t";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = int(random() % 200);
    for (int i = 0; i < length; ++i)
      text += (random() % 4 == 0) ? char(random() % 256) : alphabet[random() % alphabet.size()];
    TIniFile ini;
    ini.LoadFromText(text);
    // Whatever was understood survives a write and a second read.
    EXPECT_EQ(ReadBack(ini), ini.SaveToText()) << testing::PrintToString(text);
  }
}

TEST(IniFile, FilesAreWrittenWholeAndMissingFilesAreEmpty) {
  TTempFolder folder;
  const std::string name = folder / "Thumbs.ini";
  TIniFile ini;
  ini.LoadFromFile(name);
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString("/x/", "File", "/c/Thumbs1.bvthumbdb");
  ini.SaveToFile(name);
  TIniFile read;
  read.LoadFromFile(name);
  EXPECT_EQ(read.ReadString("/x/", "File"), "/c/Thumbs1.bvthumbdb");
  // No temporary file stays behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(IniFile, UnreadableOrOversizedFilesRaise) {
  TTempFolder folder;
  std::filesystem::create_directory(folder / "dir.ini");
  TIniFile ini;
  EXPECT_THROW(ini.LoadFromFile(folder / "dir.ini"), EFOpenError);
  const std::string big = folder.Write("big.ini", std::string(100, 'x'));
  EXPECT_THROW(ini.LoadFromFile(big, 50), EFOpenError);
  // A write into a folder that does not exist fails and raises.
  EXPECT_ANY_THROW(ini.SaveToFile(folder / "missing/Thumbs.ini"));
}
