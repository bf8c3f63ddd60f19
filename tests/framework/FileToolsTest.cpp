/*
 * Exercises the file helpers on real files in a temporary folder that is made anew for each test:
 * searching, deleting, comparing, choosing a target name and moving without replacing. The tests
 * write their files first, then set modification times or read-only modes where the result depends
 * on them, and check the answer, often together with what is left on disk.
 */
#include "framework/FileTools.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets the modification time (whole seconds) of a file.
void SetTime(const std::string& path, time_t seconds) {
  // The entries are access time and modification time; zero nanoseconds let files stamped alike
  // compare equal. A failed ASSERT_EQ leaves just SetTime, the calling test runs on.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class FileToolsTest : public ::testing::Test {
protected:
  TTempFolder temp;
};

TEST_F(FileToolsTest, ForwardersKeepTheirArgumentOrder) {
  const std::string locked = temp.Write("d/locked.jpg");
  temp.Write("d/b.png");
  // Without write permission the file goes only if ClearReadOnly arrives as true.
  // DeleteFilesByMasks takes that flag before the one for emptied folders, so passing both on in
  // the same order would leave the file in place.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  std::string list;
  FindFiles(temp / "d", "*.jpg\r\n*.png", false, list);
  EXPECT_EQ(list, temp / "d/b.png\r\n" + temp / "d/locked.jpg\r\n");
  // DeleteFiles takes RemoveEmptiedFolders before ClearReadOnly.
  EXPECT_TRUE(DeleteFiles(temp / "d", "*.*", false, false, true));
  EXPECT_FALSE(temp.Exists("d/locked.jpg"));
  EXPECT_EQ(GetFileSize64(temp.Write("five", "12345")), 5);
}

// Reads entry by entry instead of splitting the list's text, so a name that holds a line break
// stays one element.
std::vector<std::string> Lines(TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

TEST_F(FileToolsTest, FindFileListIsANewListOfOnePathALine) {
  temp.Write("d/b.png");
  temp.Write("d/a.jpg");
  temp.Write("d/notes.txt");
  temp.Write("d/sub/c.JPG");
  temp.Write("d/line\r\nbreak.jpg");
  const std::string d = temp / "d/";
  std::unique_ptr<TStringList> found = FindFileList(temp / "d", "*.jpg\r\n*.png", true);
  ASSERT_TRUE(found);
  // The order follows the paths, not the masks, and "*.jpg" also finds "c.JPG".
  std::vector<std::string> expected{d + "a.jpg", d + "b.png", d + "line\r\nbreak.jpg", d + "sub/c.JPG"};
  EXPECT_EQ(Lines(*found), expected);
  // The same paths as FindFiles, in its order, where its text can carry them.
  std::string text;
  FindFiles(temp / "d", "*.png\r\n*.jpg", true, text);
  // One path fewer than in the list: a line break parts the entries of this text, so the name
  // containing one is left out.
  EXPECT_EQ(text, d + "a.jpg\r\n" + d + "b.png\r\n" + d + "sub/c.JPG\r\n");
  // Each call answers a list of its own.
  std::unique_ptr<TStringList> none = FindFileList(temp / "fehlt", "*.*", true);
  // A missing folder gives an empty list, not a null pointer.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_NE(none.get(), found.get());
}

TEST_F(FileToolsTest, SameFileContentsSamePath) {
  const std::string file = temp.Write("a.jpg");
  EXPECT_TRUE(SameFileContents(file, file, false));
  // Equal paths are not enough: a file that does not exist is not the same as itself.
  EXPECT_FALSE(SameFileContents(temp / "none.jpg", temp / "none.jpg", false));
  // Names are case-sensitive: another letter case is another file.
  EXPECT_FALSE(SameFileContents(file, temp / "A.jpg", true));
}

TEST_F(FileToolsTest, SameFileContentsComparesNameTimeAttributesSizeAndBytes) {
  const std::string a = temp.Write("x/a.jpg", "same bytes");
  const std::string sameName = temp.Write("y/a.jpg", "same bytes");
  const std::string otherName = temp.Write("y/b.jpg", "same bytes");
  const std::string longer = temp.Write("z/a.jpg", "same bytes and more");
  const std::string differs = temp.Write("w/a.jpg", "same bytez");
  // With one time for all five files, each pair below differs just in name, size or bytes.
  for (const auto& path : {a, sameName, otherName, longer, differs}) SetTime(path, 1000000000);

  EXPECT_TRUE(SameFileContents(a, sameName, false));
  // The last argument decides whether the file name counts. The folder does not: x/a.jpg and
  // y/a.jpg were the same above.
  EXPECT_FALSE(SameFileContents(a, otherName, false));
  EXPECT_TRUE(SameFileContents(a, otherName, true));
  EXPECT_FALSE(SameFileContents(a, longer, false));  // same leading bytes, longer second file
  EXPECT_FALSE(SameFileContents(longer, a, false));
  // Name, time and length (ten bytes) agree, so the last byte alone decides.
  EXPECT_FALSE(SameFileContents(a, differs, false));
  EXPECT_FALSE(SameFileContents(a, temp / "missing/a.jpg", false));

  SetTime(sameName, 1000000002);
  EXPECT_FALSE(SameFileContents(a, sameName, false));
  // The time is put back first, so the next difference can come only from the read-only mode.
  SetTime(sameName, 1000000000);
  ASSERT_EQ(chmod(sameName.c_str(), 0444), 0);
  EXPECT_FALSE(SameFileContents(a, sameName, false));
}

TEST_F(FileToolsTest, SameFileContentsOfLargeEqualFiles) {
  // The changed copy keeps its size and time, so only a comparison that reads on past the first
  // blocks can tell it from the original.
  const std::string contents(200000, 'q');
  const std::string a = temp.Write("a/big.bin", contents);
  const std::string b = temp.Write("b/big.bin", contents);
  std::string changed = contents;
  changed[150000] = 'r';  // in the third block
  const std::string c = temp.Write("c/big.bin", changed);
  for (const auto& path : {a, b, c}) SetTime(path, 1000000000);
  EXPECT_TRUE(SameFileContents(a, b, false));
  EXPECT_FALSE(SameFileContents(a, c, false));
}

TEST_F(FileToolsTest, MakeTargetFileNameBuildsTheTreeAndNumbers) {
  const std::string source = temp.Write("Pics/2004/a.jpg", "picture");
  // Starts as true so that the check below proves the call sets it to false.
  bool same = true;
  EXPECT_EQ(MakeTargetFileName(source, temp / "Pics/", "", temp / "Out/", false, false, false, same),
            temp / "Out/2004/a.jpg");
  EXPECT_FALSE(same);

  temp.Write("Out/2004/a.jpg", "another picture");
  // The plain name is taken, so a four-digit counter goes in before the extension: 0001 first,
  // then 0002 once that is taken as well.
  EXPECT_EQ(MakeTargetFileName(source, temp / "Pics/", "", temp / "Out/", false, false, false, same),
            temp / "Out/2004/a0001.jpg");
  temp.Write("Out/2004/a0001.jpg", "yet another");
  EXPECT_EQ(MakeTargetFileName(source, temp / "Pics/", "", temp / "Out/", false, false, false, same),
            temp / "Out/2004/a0002.jpg");
  // The existing file does not matter here: the plain name comes back and no counter is tried.
  EXPECT_EQ(MakeTargetFileName(source, temp / "Pics/", "", temp / "Out/", false, true, false, same),
            temp / "Out/2004/a.jpg");  // KeepName

  // SubFolder, and a target root given without its trailing "/".
  EXPECT_EQ(MakeTargetFileName(source, temp / "Pics/", "Sub/", temp / "Out", false, false, false, same),
            temp / "Out/Sub/2004/a.jpg");
  // Outside the base folder, or below it only in another letter case: no relative folder.
  EXPECT_EQ(MakeTargetFileName(source, temp / "pics/", "", temp / "Out/", false, false, false, same),
            temp / "Out/a.jpg");
}

TEST_F(FileToolsTest, MakeTargetFileNameReusesAFileWithTheSameContents) {
  const std::string source = temp.Write("Pics/a.jpg", "picture");
  const std::string copy = temp.Write("Out/a.jpg", "picture");
  // Files with different times count as different in SameFileContents, so source and copy get the
  // same one.
  SetTime(source, 1000000000);
  SetTime(copy, 1000000000);
  bool same = false;
  EXPECT_EQ(MakeTargetFileName(source, temp / "Pics/", "", temp / "Out/", true, false, false, same), copy);
  EXPECT_TRUE(same);

  // The first name holds something else, a numbered one the same picture.
  temp.Write("Out/a.jpg", "different");
  // The plain name now holds other contents, so the search has to go on to the first numbered
  // name. That name differs from the source's, which must not spoil the match.
  const std::string numbered = temp.Write("Out/a0001.jpg", "picture");
  SetTime(numbered, 1000000000);
  // Reset so that the true below cannot be left over from the first call.
  same = false;
  EXPECT_EQ(MakeTargetFileName(source, temp / "Pics/", "", temp / "Out/", true, false, false, same), numbered);
  EXPECT_TRUE(same);
}

TEST_F(FileToolsTest, MakeTargetFileNameNeverLeavesTheTargetRoot) {
  temp.Write("etc/a.jpg");
  bool same = true;
  // "Pics/../etc/" starts with the base folder but is not below it.
  EXPECT_EQ(MakeTargetFileName(temp / "Pics/../etc/a.jpg", temp / "Pics/", "", temp / "Out/", false, false, false,
                               same),
            temp / "Out/a.jpg");
  // Neither a SubFolder that climbs out of the root nor a source named ".." has a place below
  // "Out/". The answer is then an empty name, which a caller has to check for before using it as a
  // path.
  EXPECT_EQ(MakeTargetFileName(temp / "etc/a.jpg", "", "../x/", temp / "Out/", false, false, false, same), "");
  EXPECT_EQ(MakeTargetFileName(temp / "etc/..", "", "", temp / "Out/", false, false, false, same), "");
  EXPECT_FALSE(same);
}

TEST_F(FileToolsTest, MakeTargetFileNameShortensTheName) {
  // 70 + 4 = 74 characters become 60 + 4 = 64: the cut takes the end of the name and leaves the
  // extension whole.
  const std::string source = temp.Write(std::string(70, 'n') + ".jpg");
  bool same = false;
  EXPECT_EQ(MakeTargetFileName(source, "", "", temp / "Out/", false, false, true, same),
            temp / "Out/" + std::string(60, 'n') + ".jpg");
}

TEST_F(FileToolsTest, DirectoryHasNoFiles) {
  temp.MakeFolder("only-folders/a/b");
  temp.Write("only-hidden/.hidden");
  temp.Write("with-file/f.txt");
  const std::string readOnly = temp.Write("read-only/f.txt");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  // Subfolders and names starting with a dot do not count as files, and a missing folder counts as
  // one without files. A read-only file does count.
  EXPECT_TRUE(DirectoryHasNoFiles(temp / "only-folders"));
  EXPECT_TRUE(DirectoryHasNoFiles(temp / "only-hidden"));
  EXPECT_TRUE(DirectoryHasNoFiles(temp / "missing"));
  EXPECT_FALSE(DirectoryHasNoFiles(temp / "with-file/"));
  EXPECT_FALSE(DirectoryHasNoFiles(temp / "read-only"));
}

TEST_F(FileToolsTest, DeleteDirectoryTree) {
  // The root, the current folder and the parent folder are refused in several spellings. These
  // calls run on the real file system, so the refusal has to come before the first deletion.
  for (const char* refused : {"", "/", "//", "/.", "/..", ".", "..", "./"}) EXPECT_FALSE(DeleteDirectoryTree(refused)) << refused;

  temp.Write("outside/keep.jpg");
  temp.Write("tree/a/b/c.jpg");
  const std::string readOnly = temp.Write("tree/r.jpg");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  // The link has to go together with the tree, but the folder it leads to must keep its file.
  ASSERT_EQ(symlink((temp / "outside").c_str(), (temp / "tree/a/out").c_str()), 0);
  EXPECT_TRUE(DeleteDirectoryTree(temp / "tree/"));
  EXPECT_FALSE(temp.Exists("tree"));
  EXPECT_TRUE(temp.Exists("outside/keep.jpg"));
  EXPECT_FALSE(DeleteDirectoryTree(temp / "tree"));  // gone already
}

}  // namespace

// The move never replaces: an existing target (file, folder or dangling
// link) stays as it was and the source keeps its name.
TEST_F(FileToolsTest, RenameNoReplaceLeavesAnExistingTargetAlone) {
  const auto contents = [&](const std::string& name) {
    std::ifstream in(temp / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string source = temp.Write("a.jpg", "A");
  const std::string file = temp.Write("file.jpg", "F");
  const std::string folder = temp / "folder";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string link = temp / "link.jpg";
  // A check that follows links, as std::filesystem::exists does, would take this name for free;
  // the move still has to answer EEXIST.
  ASSERT_EQ(::symlink("missing", link.c_str()), 0);
  // The answer is an errno value, with 0 for success. The same source serves all three targets,
  // since a refused move leaves it where it was.
  for (const std::string& target : {file, folder, link}) {
    EXPECT_EQ(RenameNoReplace(source, target), EEXIST) << target;
    EXPECT_TRUE(std::filesystem::exists(source)) << target;
  }
  EXPECT_EQ(contents("file.jpg"), "F");
  EXPECT_EQ(RenameNoReplace(source, temp / "b.jpg"), 0);
  EXPECT_EQ(contents("b.jpg"), "A");
  EXPECT_FALSE(std::filesystem::exists(source));
  // The source went with the successful move, so its absence is reported rather than a free target
  // name.
  EXPECT_EQ(RenameNoReplace(source, temp / "c.jpg"), ENOENT);
}
