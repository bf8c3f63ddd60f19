/*
 * Exercises the plain file stream on real files in a temporary folder: what opening does to a file
 * in each mode, how failures are worded, and how reading, seeking and resizing move the position.
 * Results are checked by reading the file again through a separate standard stream. The tests also
 * separate the calls that report failure by their return value from those that raise.
 */
#include "framework/vcl/FileStream.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace {

std::string ReadStreamedFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Catches only E, so an error of an unrelated class escapes and fails the test; the class is
// checked along with the text.
template <class E>
std::string MessageOf(const std::string& fileName, std::uint16_t mode) {
  try {
    std::unique_ptr<TFileStream> file(NewObject<TFileStream>(fileName, mode));
  } catch (const E& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(FileStreamTest, OpeningFailuresNameTheFileAndTheReason) {
  TTempFolder folder;
  folder.MakeFolder("sub");
  EXPECT_EQ(MessageOf<EFOpenError>(folder / "missing", fmOpenRead),
            "Datei " + (folder / "missing") + " kann nicht geöffnet werden. No such file or directory");
  // POSIX lets a folder be opened for reading, so this error does not come from the open call by
  // itself.
  EXPECT_EQ(MessageOf<EFOpenError>(folder / "sub", fmOpenRead | fmShareDenyNone),
            "Datei " + (folder / "sub") + " kann nicht geöffnet werden. Is a directory");
  EXPECT_EQ(MessageOf<EFCreateError>(folder / "nofolder/new", fmCreate),
            "Datei " + (folder / "nofolder/new") + " kann nicht erstellt werden. No such file or directory");
  EXPECT_EQ(MessageOf<EFCreateError>(folder / "sub", fmCreate),
            "Datei " + (folder / "sub") + " kann nicht erstellt werden. Is a directory");
}

TEST(FileStreamTest, CreateEmptiesAndOpenWriteOverwritesInPlace) {
  TTempFolder folder;
  std::string name = folder.Write("data.bin", "0123456789");
  {
    // Opening for writing keeps the old content, so only the first two bytes change.
    std::unique_ptr<TFileStream> file(NewObject<TFileStream>(name, fmOpenWrite | fmShareExclusive));
    file->WriteBuffer("ab", 2);
  }
  EXPECT_EQ(ReadStreamedFile(name), "ab23456789");
  {
    std::unique_ptr<TFileStream> file(NewObject<TFileStream>(name, fmCreate));
    EXPECT_EQ(file->GetSize(), 0);
    file->WriteBuffer("xyz", 3);
  }
  EXPECT_EQ(ReadStreamedFile(name), "xyz");
}

TEST(FileStreamTest, ReadsSeeksAndResizes) {
  TTempFolder folder;
  std::string name = folder.Write("data.bin", "0123456789");
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(name, fmOpenReadWrite));
  EXPECT_EQ(file->GetSize(), 10);
  EXPECT_EQ(file->Seek(-3, soEnd), 7);
  char buffer[8] = {};
  // Three bytes remain after position 7, so a request for eight gives a short count, and the next
  // one gives 0.
  EXPECT_EQ(file->Read(buffer, 8), 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file->Read(buffer, 8), 0);
  // An impossible target is answered with -1 and raises nothing.
  EXPECT_EQ(file->Seek(-1, soBeginning), -1);

  file->SetSize(4);
  EXPECT_EQ(file->GetSize(), 4);
  // The position stood at 10 and now lies at the new end.
  EXPECT_EQ(file->GetPosition(), 4);
  EXPECT_THROW(file->SetSize(-1), EStreamError);
  EXPECT_EQ(ReadStreamedFile(name), "0123");
}

TEST(FileStreamTest, AFileOpenedForReadingTakesNoWrites) {
  TTempFolder folder;
  std::string name = folder.Write("data.bin", "abc");
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(name, fmOpenRead | fmShareDenyWrite));
  // Write answers 0 where WriteBuffer, which must write everything, raises.
  EXPECT_EQ(file->Write("x", 1), 0);
  EXPECT_THROW(file->WriteBuffer("x", 1), EWriteError);
  EXPECT_EQ(ReadStreamedFile(name), "abc");
}

}  // namespace
