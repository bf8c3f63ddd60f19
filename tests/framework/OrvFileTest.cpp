/*
 * Tests the file-backed container on real files in a temporary folder: what a save leaves behind
 * when it completes, is abandoned or breaks off, and how the result reads back. The failure tests
 * put a good document in place with Save, try to replace it, then compare the raw bytes and count
 * the folder's entries to notice a leftover. The larger tests write the same data to disk and
 * memory, or push values across buffer edges. A writer has to be closed or destroyed before the
 * path is examined.
 */
#include "framework/OrvStreamWinTypes.h"
#include "framework/FifoReadGuard.h"
#include "framework/FileSizeLimit.h"
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

class OrvFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orvfile-XXXXXX";
    folder = mkdtemp(pattern);
    name = folder + "/doc.qelt";
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Contents() {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t FilesInFolder() { return std::distance(fs::directory_iterator(folder), fs::directory_iterator()); }

  // Leaves a complete one-chunk container under name. For a text of 3 bytes that is 32 bytes of
  // header, 12 of chunk header, 4 of string count and the text: 51 in all.
  void Save(const std::string& text) {
    auto* file = NewObject<TOrvFileWinTypes>(name, omCreate);
    file->SetFileType(1281);
    file->BeginWriteChunk(1);
    file->WriteString(text);
    file->EndWriteChunk();
    file->Close();
    file->Free();
  }

  std::string folder;
  std::string name;
};

TEST_F(OrvFileTest, SaveThenReadBack) {
  Save("erste Fassung");
  auto* file = NewObject<TOrvFileWinTypes>(name, omRead);
  EXPECT_EQ(file->GetFileType(), 1281);
  file->SkipHeader();
  TChunkHeader h;
  file->BeginReadChunk(h);
  EXPECT_EQ(file->GetString(), "erste Fassung");
  file->Free();
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(OrvFileTest, AFailedSaveLeavesTheOldFile) {
  Save("erste Fassung");
  const std::string before = Contents();
  try {
    auto* file = NewObject<TOrvFileWinTypes>(name, omCreate);
    struct Holder {
      TOrvFileWinTypes* f;
      ~Holder() { f->Free(); }  // freed while the exception unwinds
    } holder{file};
    // The chunk stays open and Close is not reached, so the Free during unwinding has to discard
    // the new container, unlike an ordinary destruction, which finishes it.
    file->BeginWriteChunk(1);
    file->WriteString("halb geschrieben");
    throw Exception("Abbruch beim Speichern");
  } catch (const Exception&) {
  }
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(OrvFileTest, AbandonKeepsTheOldFile) {
  Save("erste Fassung");
  const std::string before = Contents();
  auto* file = NewObject<TOrvFileWinTypes>(name, omCreate);
  file->WriteString("verworfen");
  file->Abandon();
  // Close after Abandon must not bring the discarded content back: the comparison below still
  // expects the bytes of the first save.
  file->Close();
  file->Free();
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(OrvFileTest, ASecondSaveReplacesTheFirst) {
  Save("erste Fassung");
  Save("zweite");
  auto* file = NewObject<TOrvFileWinTypes>(name, omRead);
  file->SkipHeader();
  TChunkHeader h;
  file->BeginReadChunk(h);
  EXPECT_EQ(file->GetString(), "zweite");
  file->Free();
}

TEST_F(OrvFileTest, ReadWriteInPlaceRewritesTheHeader) {
  Save("abc");
  // Works on the existing container: 51 bytes from Save plus an empty chunk of 12 make 63. Free
  // without Close must still bring the header up to date, which the second open checks.
  auto* file = NewObject<TOrvFileWinTypes>(name, omReadWrite);
  EXPECT_EQ(file->ChunkCount(), 1);
  file->SeekToEnd();
  file->BeginWriteChunk(2);
  file->EndWriteChunk();
  file->Free();
  auto* check = NewObject<TOrvFileWinTypes>(name, omRead);
  EXPECT_EQ(check->ChunkCount(), 2);
  EXPECT_EQ(check->Header().Size64, static_cast<std::int64_t>(fs::file_size(name)));
  check->Free();
}

// Chunks of every size from a few bytes to several of the file's 64 KB
// buffers, nested, with sub-chunks: their lengths are patched when they end,
// often in a block written out long before.
void WriteNestedChunks(TOrvStream& s, int depth = 0) {
  // The recursion runs at i = 0, 2 and 4. A call at depth 2 writes 6 chunks, one at depth 1 writes
  // 6 + 3 * 6 = 24, and one at depth 0 writes 6 + 3 * 24 = 78. WriteDouble comes after the nested
  // call, so the outer chunk must resume correctly behind its children.
  for (int i = 0; i < 6; ++i) {
    s.BeginWriteChunk(100 + depth * 10 + i);
    s.WriteInteger(i);
    s.BeginWriteSubChunk();
    s.WriteString(std::string(static_cast<std::size_t>(7 + i * i * i * 400), static_cast<char>('a' + i)));
    s.EndWriteSubChunk();
    if (depth < 2 && i % 2 == 0) WriteNestedChunks(s, depth + 1);
    s.WriteDouble(i * 0.5);
    s.EndWriteChunk();
  }
}

std::string MemoryBytes(TMemoryStream& memory) {
  return std::string(static_cast<const char*>(memory.Memory()), static_cast<std::size_t>(memory.GetSize()));
}

TEST_F(OrvFileTest, TheFileHoldsTheBytesOfTheSameContainerWrittenInMemory) {
  // Declared outside the blocks because it has to outlive both containers opened on it. The bytes
  // are complete once a container's block ends.
  std::unique_ptr<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOrvStreamWinTypes inMemory(memory.get(), omCreate);
    inMemory.SetFileType(1281);
    WriteNestedChunks(inMemory);
  }
  {
    TOrvFileWinTypes file(name, omCreate);
    file.SetFileType(1281);
    WriteNestedChunks(file);
  }
  ASSERT_GT(memory->GetSize(), 4 * 65536);
  EXPECT_EQ(Contents(), MemoryBytes(*memory));

  // Appended in place: the header at the start is rewritten with the new count.
  auto append = [](TOrvStream& s) {
    EXPECT_EQ(s.ChunkCount(), 78);  // nested chunks count too
    s.SeekToEnd();
    WriteNestedChunks(s, 1);
  };
  {
    memory->Seek(0, soBeginning);
    TOrvStreamWinTypes inMemory(memory.get(), omReadWrite);
    append(inMemory);
  }
  {
    TOrvFileWinTypes file(name, omReadWrite);
    append(file);
    file.Close();
  }
  EXPECT_EQ(Contents(), MemoryBytes(*memory));
}

TEST_F(OrvFileTest, AFailedFinalFlushLeavesTheOldFile) {
  Save("erste Fassung");
  const std::string before = Contents();
  auto* file = NewObject<TOrvFileWinTypes>(name, omCreate);
  file->BeginWriteChunk(1);
  file->WriteString(std::string(5000, 'x'));  // all of it still in the buffer
  file->EndWriteChunk();
  {
    // The container needs 32 + 12 + 4 + 5000 = 5048 bytes, so the buffered data does not fit when
    // Close writes it out. The failure has to surface there, before the old document is replaced.
    TFileSizeLimit limit(1000);
    EXPECT_THROW(file->Close(), EWriteError);
  }
  file->Free();
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(OrvFileTest, WritesInPlaceThatCannotBeWrittenOutRaiseAtClose) {
  Save("abc");
  auto* file = NewObject<TOrvFileWinTypes>(name, omReadWrite);
  file->SeekToEnd();
  file->BeginWriteChunk(2);
  file->WriteString(std::string(5000, 'y'));
  file->EndWriteChunk();
  {
    // Room for 100 more bytes, while the appended chunk takes 12 + 4 + 5000 = 5016. Unlike a save
    // with omCreate, this changes the document itself, so the test asserts the error and not the
    // old contents.
    TFileSizeLimit limit(fs::file_size(name) + 100);
    EXPECT_THROW(file->Close(), EWriteError);
  }
  file->Free();
}

TEST_F(OrvFileTest, OpeningErrorsComeFromTheFileStreams) {
  EXPECT_THROW(NewObject<TOrvFileWinTypes>(folder + "/fehlt.qelt", omRead), EFOpenError);
  {
    std::ofstream out(name, std::ios::binary);
    // 55 bytes, more than the 32 of a header, so the refusal is due to the wrong magic and not to
    // a short read. The block closes the stream, so the text is on disk before the container is
    // opened.
    out << "GIF89a and more than thirty-two bytes of something else";
  }
  try {
    NewObject<TOrvFileWinTypes>(name, omRead);
    FAIL();
  } catch (const EOrvError& e) {
    EXPECT_EQ(e.Code(), orvNoOrvFile);
  }
}

}  // namespace

namespace {

// Values of every width, in an order whose offsets drift over the 64 KB blocks
// of the buffered file, so many of them straddle a block edge.
void WriteMixedValues(TOrvStream& s, int count) {
  for (int i = 0; i < count; ++i) {
    // One round takes 34 bytes plus i % 23 characters, so between 34 and 56. The changing length
    // shifts the offsets that follow, and different kinds of value come to lie on a block edge.
    s.WriteInteger(i);
    s.WriteByte(static_cast<std::uint8_t>(i));
    s.WriteWord(static_cast<std::uint16_t>(i * 7));
    s.WriteString(std::string(static_cast<std::size_t>(i % 23), static_cast<char>('a' + i % 26)));
    s.WriteDouble(i / 3.0);
    s.WriteBoolean(i % 2 == 0);
    s.WriteExtended(i * 1.25L);
    s.WriteCardinal(0xFFFF0000u + static_cast<std::uint32_t>(i));
  }
}

void ExpectMixedValues(TOrvStream& s, int count) {
  for (int i = 0; i < count; ++i) {
    // The getters must follow the order of the writes, as the stream stores no type marks. ASSERT
    // leaves this helper at the first difference, because later values would be read from wrong
    // offsets too.
    ASSERT_EQ(s.GetInteger(), i);
    ASSERT_EQ(s.GetByte(), static_cast<std::uint8_t>(i));
    ASSERT_EQ(s.GetWord(), static_cast<std::uint16_t>(i * 7));
    ASSERT_EQ(s.GetString(), std::string(static_cast<std::size_t>(i % 23), static_cast<char>('a' + i % 26)));
    ASSERT_EQ(s.GetDouble(), i / 3.0);
    ASSERT_EQ(s.GetBoolean(), i % 2 == 0);
    ASSERT_EQ(s.GetExtended(), i * 1.25L);
    ASSERT_EQ(s.GetCardinal(), 0xFFFF0000u + static_cast<std::uint32_t>(i));
  }
}

}  // namespace

TEST_F(OrvFileTest, ValuesAcrossBlockEdgesReadBackFromTheFile) {
  constexpr int count = 12000;  // about 600 KB: ten block edges and more
  {
    TOrvFileWinTypes file(name, omCreate);
    file.SetFileType(1281);
    file.BeginWriteChunk(1);
    WriteMixedValues(file, count);
    file.EndWriteChunk();
    file.Close();
  }
  ASSERT_GT(fs::file_size(name), 8u * 65536u);
  TOrvFileWinTypes file(name, omRead);
  file.SkipHeader();
  TChunkHeader h;
  file.BeginReadChunk(h);
  ExpectMixedValues(file, count);
  EXPECT_TRUE(file.EndOfChunk());
}

// A document is read from a regular file only: a FIFO (whose open() would
// wait for a writer for good), a device and a folder named like one are
// refused at once, with the name in the error.
TEST_F(OrvFileTest, ReadingTakesOnlyARegularFile) {
  const std::string fifo = folder + "/Röhre.qelt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = folder + "/Gerät.qelt";
  fs::create_symlink("/dev/zero", device);
  const std::string subFolder = folder + "/Ordner.qelt";
  fs::create_directory(subFolder);
  for (const std::string& path : {fifo, device, subFolder}) {
    SCOPED_TRACE(path);
    // Stays empty if opening succeeds; the search for the path then fails, so the check below also
    // notices that nothing was refused.
    std::string error;
    EXPECT_TRUE(ReadEndsInTime(
        [&] {
          try {
            TOrvFileWinTypes file(path, omRead);
          } catch (const EFOpenError& failure) {
            error = failure.what();
          }
        },
        fifo));
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}
