#include "framework/FolderScan.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(FolderScanTest, MatchesFileMask) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"a.jpg", "*.JPG", true},
      {"A.Jpg", "*.jpg", true},
      {"README", "*.*", true},     // "*.*" is every name, as on Windows
      {"a.jpeg", "*.jpg", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"\xC3\xA4" "bc.jpg", "\xC3\x84?c.*", true},  // ä against Ä, one "?" for a two-byte character
      {"x", "", false},
      {"a*b", "a*b", true},
      {"axxb", "a*b", true},
      {"abab", "*ab", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(FolderScanTest, SplitFileMasksCountsALastLineWithoutCrLf) {
  EXPECT_EQ(SplitFileMasks("*.jpg\r\n*.png"), (std::vector<std::string>{"*.jpg", "*.png"}));
  EXPECT_EQ(SplitFileMasks("*.jpg\r\n"), (std::vector<std::string>{"*.jpg"}));
  EXPECT_TRUE(SplitFileMasks("").empty());
}

TEST(FolderScanTest, ListsSortedAndTellsLinkedFoldersApart) {
  TTempFolder temp;
  temp.Write("b.txt");
  temp.Write("a.txt");
  temp.MakeFolder("sub");
  ASSERT_EQ(symlink(temp.Path().c_str(), (temp / "loop").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", (temp / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink("missing", (temp / "dangling").c_str()), 0);

  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolderEntries(temp.Path(), entries));
  std::vector<std::pair<std::string, TFolderEntryKind>> seen;
  for (const auto& e : entries) seen.emplace_back(e.Name, e.Kind);
  const std::vector<std::pair<std::string, TFolderEntryKind>> expected = {
      {"a.txt", TFolderEntryKind::File},      {"b.txt", TFolderEntryKind::File},
      {"dangling", TFolderEntryKind::Other},  {"link.txt", TFolderEntryKind::File},
      {"loop", TFolderEntryKind::LinkedFolder}, {"sub", TFolderEntryKind::Folder},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(ListFolderEntries(temp / "missing", entries));
}

}  // namespace
