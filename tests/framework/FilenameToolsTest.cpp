/*
 * Pins down how paths are split, shortened, numbered, looked up and deleted. The first tests work
 * on text alone, mostly with tables of paths and expected results; the later ones build small
 * trees in a temporary folder and check the answers and what is left on disk. Masks come as one
 * text with a line for each and match in either letter case, whereas plain names are taken
 * literally. Searching and deleting do not enter linked folders or folders starting with a dot.
 */
#include "framework/FilenameTools.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// getcwd answers null when it fails, for instance when the path does not fit the buffer; an empty
// text then takes its place.
std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

TEST(FilenameToolsTest, NameParts) {
  // The last slash parts folder and name, and the last dot within the name starts the extension.
  // So "photo.tar.gz" loses just ".gz", and the dot in "/x.d/name" belongs to the folder and gives
  // no extension.
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* stripped;
  } cases[] = {
      {"/x/photo.jpg", "/x/", "photo.jpg", ".jpg", "/x/photo"},
      {"photo.tar.gz", "", "photo.tar.gz", ".gz", "photo.tar"},
      {"/x/.bashrc", "/x/", ".bashrc", "", "/x/.bashrc"},  // hidden, not an extension
      {"/x.d/name", "/x.d/", "name", "", "/x.d/name"},
      {"/x/", "/x/", "", "", "/x/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(StripFileExt(c.path), c.stripped) << c.path;
  }
}

TEST(FilenameToolsTest, TrailingSlashAndDrive) {
  EXPECT_EQ(IncludeTrailingBackslash("/x"), "/x/");
  EXPECT_EQ(IncludeTrailingBackslash("/x/"), "/x/");
  // An empty path stays empty, since a slash added to it would turn it into the root.
  EXPECT_EQ(IncludeTrailingBackslash(""), "");
  EXPECT_EQ(RemoveBackslash("/x/"), "/x");
  // One call takes off one slash, and the root keeps its own because nothing would be left of it.
  EXPECT_EQ(RemoveBackslash("/x//"), "/x/");
  EXPECT_EQ(RemoveBackslash("/"), "/");
  EXPECT_EQ(StripDrive("//x/y"), "x/y");
  EXPECT_EQ(StripDrive("x/y"), "x/y");
}

TEST(FilenameToolsTest, TruncateFileName) {
  // The folder does not count towards the maximum. With nameOnly false the extension does: 11
  // leaves "abcdefg" (7) and ".jpg" (4). With true only the part before the extension is measured,
  // so 5 leaves "abcde" and the extension comes on top.
  const struct {
    const char* path;
    std::int32_t maximum;
    bool nameOnly;
    const char* result;
  } cases[] = {
      {"/x/abcdefghij.jpg", 11, false, "/x/abcdefg.jpg"},
      {"/x/abcdefghij.jpg", 14, false, "/x/abcdefghij.jpg"},
      {"/x/abcdefghij.jpg", 5, true, "/x/abcde.jpg"},
      {"abcdefghij.jpg", 10, true, "abcdefghij.jpg"},
      // An extension longer than the maximum: the result still fits and keeps the name's start.
      {"/x/abc.verylongext", 5, false, "/x/a.ver"},
      {"/x/abc.jpg", 4, false, "/x/a.jp"},
      {"abc.jpeg", 2, false, "ab"},
      {"abc.jpeg", 0, false, "a"},
      {"abc.jpeg", -3, false, "a"},
      // Characters, not bytes; no UTF-8 sequence is split.
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F.jpg", 6, false, "\xC3\xA4\xC3\xB6.jpg"},
      {".hidden_name", 4, false, ".hid"},
  };
  // The smallest maxima keep the name usable: 4 gives "a.jp", but 2 gives "ab" and not "a" with a
  // bare dot, and 0 or -3 still leaves one character, so the result is not empty.
  for (const auto& c : cases)
    EXPECT_EQ(TruncateFileName(c.path, c.maximum, c.nameOnly), c.result) << c.path << " / " << c.maximum;
}

TEST(FilenameToolsTest, ShortenFileNameAndPath) {
  const std::string name64 = std::string(60, 'n') + ".jpg";
  // The second argument selects the maximum, extension included: 1 allows 64 characters, so 65
  // lose one; 0 allows 11 (7 + 4) and 2 allows 30 (26 + 4). With 7 this name of 14 characters
  // stays whole.
  EXPECT_EQ(ShortenFileName(name64, 1), name64);
  EXPECT_EQ(ShortenFileName("n" + name64, 1), name64);
  EXPECT_EQ(ShortenFileName("abcdefghij.jpg", 0), "abcdefg.jpg");
  EXPECT_EQ(ShortenFileName(std::string(40, 'n') + ".jpg", 2), std::string(26, 'n') + ".jpg");
  EXPECT_EQ(ShortenFileName("abcdefghij.jpg", 7), "abcdefghij.jpg");

  EXPECT_EQ(ShortenPath("/longfolder.name/sub/abcdefghij.jpg", false, 0), "/longfolder.name/sub/abcdefg.jpg");
  // With true the folder names are cut as well: "longfolder.name" becomes 6 + 5 = 11 characters.
  // ".." has to stay as it is, or the path would lead elsewhere.
  EXPECT_EQ(ShortenPath("/longfolder.name/../abcdefghij.jpg", true, 0), "/longfo.name/../abcdefg.jpg");
}

TEST(FilenameToolsTest, ValidFileNames) {
  // The explicit length of 3 keeps the zero byte inside the name; built from the literal alone it
  // would be just "a". Blanks around a name are allowed, a name of nothing but blanks is not.
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {" . ", false}, {"a.b", true}, {"a?b", false}, {"", false}, {"  ", false},
      {"a/b", false}, {"a|b", false}, {std::string("a\0b", 3), false}, {" a ", true}, {"..", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << '"' << c.name << '"';
  EXPECT_EQ(GetInvalidFileNameChars(), "\\, /, :, *, ?, \", <, >, |");
}

TEST(FilenameToolsTest, SplitTrailingNumber) {
  // Folder, extension and digits are all cut from the variable passed in, and leading zeros do not
  // count: "0012" gives 12.
  std::string name = "/x/photo0012.jpg";
  std::int32_t number = -1;
  EXPECT_TRUE(SplitTrailingNumber(name, number));
  EXPECT_EQ(name, "photo");
  EXPECT_EQ(number, 12);

  name = "photo.jpg";
  // Even when the answer is false, folder and extension are gone and the number is set to 0, so
  // the 12 from above does not survive.
  EXPECT_FALSE(SplitTrailingNumber(name, number));
  EXPECT_EQ(name, "photo");
  EXPECT_EQ(number, 0);

  // More digits than 32 bits can hold: the number stops at INT32_MAX instead of wrapping round.
  name = "p99999999999999999999.jpg";
  EXPECT_TRUE(SplitTrailingNumber(name, number));
  EXPECT_EQ(name, "p");
  EXPECT_EQ(number, INT32_MAX);
}

TEST(FilenameToolsTest, NamesWithWildcardCharactersAreNames) {
  TTempFolder temp;
  const std::string file = temp.Write("a*b.jpg", "12345");
  EXPECT_TRUE(FileExistsNoDir(file));
  // As patterns, "a?b.jpg" and "a*.jpg" would both match the file, so a lookup that expanded
  // wildcards would show up here.
  EXPECT_FALSE(FileExistsNoDir(temp / "a?b.jpg"));
  EXPECT_FALSE(FileExistsNoDir(temp / "a*.jpg"));
  EXPECT_EQ(GetFileSizeByFind(file), 5);
  // -1 means that there is no such file, which keeps it apart from the 0 of an empty one. Folders
  // get it too.
  EXPECT_EQ(GetFileSizeByFind(temp / "*.jpg"), -1);
  EXPECT_FALSE(FileExistsNoDir(temp.Path()));
  EXPECT_TRUE(FolderExists(temp.Path()));
  EXPECT_FALSE(FolderExists(file));
  EXPECT_FALSE(FolderExists(""));
  EXPECT_EQ(GetFileSizeByFind(temp.Path()), -1);
  EXPECT_EQ(GetFileSizeByFind(temp / "missing"), -1);
}

TEST(FilenameToolsTest, GetFileSizeByFindOfFilesBeyondFourGiB) {
  TTempFolder temp;
  // Cut to 32 bits, these sizes would come out as 1073741824 and 705032704. truncate extends the
  // file without writing data, so the test needs hardly any disk space.
  for (const std::int64_t size : {std::int64_t(5) << 30, std::int64_t(5000000000)}) {
    const std::string file = temp.Write("big.bin", "");
    ASSERT_EQ(truncate(file.c_str(), size), 0) << "sparse files not supported here";
    EXPECT_EQ(GetFileSizeByFind(file), size);
  }
}

TEST(FilenameToolsTest, FindFileInDirsNeverChangesTheCurrentFolder) {
  TTempFolder temp;
  const std::string picture = temp.Write("base/sub/pic.jpg");
  const std::string before = CurrentFolder();
  std::string found;

  // The base is passed in and joined to the name. Changing the current folder instead would affect
  // the whole process, as all its threads share it.
  EXPECT_TRUE(FindFileInDirs("sub/pic.jpg", temp / "base", nullptr, found));
  EXPECT_EQ(found, picture);
  EXPECT_TRUE(FindFileInDirs("sub/../sub/pic.jpg", temp / "base/", nullptr, found));
  EXPECT_EQ(found, picture);  // the name itself comes back expanded

  // A moved file found by its bare name in a folder of the list, relative to the base.
  const std::vector<std::string> folders = {"elsewhere", "sub"};
  found.clear();
  // "base/old/place" does not exist, so the bare name is tried in the listed folders: "elsewhere"
  // has nothing, "sub" holds the file.
  EXPECT_TRUE(FindFileInDirs("old/place/pic.jpg", temp / "base", &folders, found));
  EXPECT_EQ(found, temp / "base/sub/pic.jpg");

  // A failed search leaves the output as it was, so the answer has to be checked and not the text.
  found = "unchanged";
  EXPECT_FALSE(FindFileInDirs("old/place/none.jpg", temp / "base", &folders, found));
  EXPECT_EQ(found, "unchanged");
  EXPECT_FALSE(FindFileInDirs("sub", temp / "base", nullptr, found));  // a folder is no file
  EXPECT_EQ(CurrentFolder(), before);
}

TEST(FilenameToolsTest, NextNumberedFileName) {
  TTempFolder temp;
  std::string result = "unchanged";
  // The name is still free, so it needs no number: the answer is false and the result stays
  // untouched.
  EXPECT_FALSE(NextNumberedFileName(temp / "photo.jpg", 0, result));
  EXPECT_EQ(result, "unchanged");

  temp.Write("photo.jpg");
  temp.Write("photo0009.jpg");
  temp.Write("1234.jpg");
  // Counting goes on from the name passed in, not from the highest number on disk: "photo.jpg"
  // leads to 0001 although 0009 exists, and "photo0009.jpg" leads to 0010.
  ASSERT_TRUE(NextNumberedFileName(temp / "photo.jpg", 0, result));
  EXPECT_EQ(result, temp / "photo0001.jpg");
  ASSERT_TRUE(NextNumberedFileName(temp / "photo0009.jpg", 0, result));
  EXPECT_EQ(result, temp / "photo0010.jpg");
  ASSERT_TRUE(NextNumberedFileName(temp / "1234.jpg", 0, result));  // four characters are no counter
  EXPECT_EQ(result, temp / "12340001.jpg");
}

TEST(FilenameToolsTest, NextNumberedFileNameAtTheMaximumStillCounts) {
  TTempFolder temp;
  // A name that fills the maximum together with its number: cutting must not
  // eat the number and hand back the same name again.
  const std::string full = std::string(56, 'n') + "0001.jpg";
  temp.Write(full);
  std::string result;
  // 56 letters, four digits and ".jpg" make exactly 64, so 0002 takes the place of 0001 and no
  // letter is lost.
  ASSERT_TRUE(NextNumberedFileName(temp / full, 64, result));
  EXPECT_EQ(result, temp / (std::string(56, 'n') + "0002.jpg"));

  const std::string longer = std::string(70, 'n') + ".jpg";
  temp.Write(longer);
  // The letters are cut to 64 - 4 - 4 = 56 to make room for number and extension. The result is
  // the next name to try, not a free one: this file was written above, so a caller has to ask
  // again with it.
  ASSERT_TRUE(NextNumberedFileName(temp / longer, 64, result));
  EXPECT_EQ(result, temp / (std::string(56, 'n') + "0001.jpg"));
}

TEST(FilenameToolsTest, EraseFile) {
  TTempFolder temp;
  const std::string file = temp.Write("a.txt");
  EXPECT_TRUE(EraseFile(file));
  EXPECT_FALSE(temp.Exists("a.txt"));
  // EXPECT_THROW would check only the type; catching the exception lets the test look at its error
  // code.
  try {
    EraseFile(file);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
  }
  temp.MakeFolder("dir");
  EXPECT_THROW(EraseFile(temp / "dir"), EInOutError);
  EXPECT_TRUE(temp.Exists("dir"));
}

TEST(FilenameToolsTest, GetFileNameOnDiskAnswersTheListedNameOrNothing) {
  TTempFolder temp;
  temp.Write("Urlaub.JPG");
  temp.Write("Ordner/x");
  // The target is never made, so a lookup that followed the link would miss the name.
  ASSERT_EQ(symlink((temp / "gone").c_str(), (temp / "Verweis").c_str()), 0);
  // The answer is the last part of the path as the folder lists it, without a trailing slash. An
  // empty path, or one that leads through a file, gives an empty text.
  const std::pair<std::string, std::string> cases[] = {
      {temp / "Urlaub.JPG", "Urlaub.JPG"},
      {temp / "urlaub.jpg", ""},  // the spelling of another name is no name here
      {temp / "fehlt.jpg", ""},
      {temp / "Ordner", "Ordner"},
      {temp / "Ordner/", "Ordner"},
      {temp / "Verweis", "Verweis"},  // listed, though its target is gone
      {temp / "Urlaub.JPG/x", ""},
      {"", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(GetFileNameOnDisk(path), name) << path;
}

class DeleteFilesByMasksTest : public ::testing::Test {
protected:
  TTempFolder temp;
};

TEST_F(DeleteFilesByMasksTest, TwoMasksMatchingOneFileDeleteItOnce) {
  temp.Write("d/a.jpg");
  temp.Write("d/b.txt");
  // a.jpg matches both masks. If it were tried a second time, that deletion would fail and turn
  // the answer into false.
  EXPECT_TRUE(DeleteFilesByMasks(temp / "d", "*.*\r\n*.jpg", false, false, false));
  EXPECT_FALSE(temp.Exists("d/a.jpg"));
  EXPECT_FALSE(temp.Exists("d/b.txt"));
  EXPECT_TRUE(temp.Exists("d"));
}

TEST_F(DeleteFilesByMasksTest, OnlyMatchingFilesGo) {
  temp.Write("d/a.JPG");
  temp.Write("d/b.png");
  temp.Write("d/c.txt");
  EXPECT_TRUE(DeleteFilesByMasks(temp / "d", "*.jpg\r\n*.png", false, false, false));
  EXPECT_FALSE(temp.Exists("d/a.JPG"));
  EXPECT_FALSE(temp.Exists("d/b.png"));
  EXPECT_TRUE(temp.Exists("d/c.txt"));
}

TEST_F(DeleteFilesByMasksTest, ReadOnlyFileNeedsClearReadOnly) {
  const std::string readOnly = temp.Write("d/locked.jpg");
  temp.Write("d/other.jpg");
  // Deleting a file needs write permission for its folder, not for the file, so the system would
  // let this one go. The refusal has to come from a check of the mode before the deletion.
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);

  EXPECT_FALSE(DeleteFilesByMasks(temp / "d", "*.jpg", false, false, false));
  EXPECT_TRUE(temp.Exists("d/locked.jpg"));
  EXPECT_FALSE(temp.Exists("d/other.jpg"));  // the others still go

  EXPECT_TRUE(DeleteFilesByMasks(temp / "d", "*.jpg", false, true, false));
  EXPECT_FALSE(temp.Exists("d/locked.jpg"));
}

TEST_F(DeleteFilesByMasksTest, MissingFolderAnswersTrue) {
  // With no folder there is nothing left to delete, which counts as success.
  EXPECT_TRUE(DeleteFilesByMasks(temp / "missing", "*.*", true, true, true));
}

TEST_F(DeleteFilesByMasksTest, RecursiveRemovalEmptiesTheTreeButKeepsTheFolder) {
  temp.Write("d/a.jpg");
  temp.Write("d/sub/b.jpg");
  temp.Write("d/sub/deeper/c.jpg");
  temp.Write("d/.hidden/kept.jpg");
  // A folder can be removed only when it is empty, so "deeper" has to go before "sub".
  EXPECT_TRUE(DeleteFilesByMasks(temp / "d", "*.*", true, false, true));
  EXPECT_TRUE(temp.Exists("d"));
  EXPECT_FALSE(temp.Exists("d/a.jpg"));
  EXPECT_FALSE(temp.Exists("d/sub"));
  EXPECT_TRUE(temp.Exists("d/.hidden/kept.jpg"));  // folders starting with "." are left alone
}

TEST_F(DeleteFilesByMasksTest, AFailureStopsTheDescentButNotTheFilesOfAFolder) {
  const std::string locked = temp.Write("d/a/locked.jpg");
  temp.Write("d/b/later.jpg");
  temp.Write("d/z.jpg");
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  // The walk ends with the failure in d/a, yet z.jpg in d itself still goes. After a false answer
  // part of the tree may therefore be deleted.
  EXPECT_FALSE(DeleteFilesByMasks(temp / "d", "*.jpg", true, false, false));
  EXPECT_TRUE(temp.Exists("d/b/later.jpg"));  // not entered after the failure in d/a
  EXPECT_FALSE(temp.Exists("d/z.jpg"));
}

TEST_F(DeleteFilesByMasksTest, NeverFollowsALinkedFolder) {
  temp.Write("outside/keep.jpg");
  temp.Write("d/sub/a.jpg");
  // This link leads back to a folder above itself, so following it would go round through the same
  // tree again and again.
  ASSERT_EQ(symlink(temp.Path().c_str(), (temp / "d/sub/loop").c_str()), 0);
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "d/out").c_str()), 0);
  DeleteFilesByMasks(temp / "d", "*.jpg", true, true, false);
  EXPECT_FALSE(temp.Exists("d/sub/a.jpg"));
  EXPECT_TRUE(temp.Exists("outside/keep.jpg"));
  EXPECT_TRUE(temp.Exists("d/out"));
}

TEST(FilenameToolsTest, FindFilesByMasksAndText) {
  TTempFolder temp;
  temp.Write("d/b.png");
  temp.Write("d/a.jpg");
  temp.Write("d/notes.txt");
  temp.Write("d/sub/c.JPG");
  temp.Write("d/.hidden/h.jpg");
  temp.Write("d/line\nbreak.jpg");
  ASSERT_EQ(symlink((temp / "d").c_str(), (temp / "d/sub/loop").c_str()), 0);
  const std::string d = temp / "d/";

  EXPECT_EQ(FindFilesByMasks(temp / "d", "*.jpg\r\n*.png", false),
            (std::vector<std::string>{d + "a.jpg", d + "b.png", d + "line\nbreak.jpg"}));
  // a.jpg matches both masks but is listed once, and the second way to it through "loop" adds
  // nothing.
  EXPECT_EQ(FindFilesByMasks(temp / "d", "*.jpg\r\n*.*", true),
            (std::vector<std::string>{d + "a.jpg", d + "b.png", d + "line\nbreak.jpg", d + "notes.txt",
                                      d + "sub/c.JPG"}));
  // The text form cannot hold the name with a line break.
  EXPECT_EQ(FindFilesText(temp / "d", "*.jpg", true), d + "a.jpg\r\n" + d + "sub/c.JPG\r\n");
  EXPECT_EQ(FindFilesText(temp / "missing", "*.*", true), "");
}

}  // namespace
