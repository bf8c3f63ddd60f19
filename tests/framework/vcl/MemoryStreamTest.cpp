/*
 * Exercises a growable in-memory stream: gaps, positions outside the data, resizing, borrowed
 * blocks, and copying to files and other streams. Each test writes known bytes and compares the
 * whole block afterwards, so stray or leftover bytes show up as well as missing ones.
 */
#include "framework/vcl/MemoryStream.h"

#include "framework/TempFolder.h"
#include "framework/vcl/FileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Takes the length from the stream's size, not from a terminator, so zero bytes inside the data
// are compared too.
std::string Content(TCustomMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

// Shows a block the stream does not own.
class TViewStream : public TMemoryStream {
  BV_CLASS(TViewStream, TMemoryStream)
public:
  using TMemoryStream::SetPointer;
};

TEST(MemoryStreamTest, WritingBeyondTheEndFillsTheGapWithZeros) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer("ab", 2);
  // Position 2 plus 3 gives 5, past the size of 2; the one-byte write there leaves bytes 2 to 4 as
  // the gap.
  EXPECT_EQ(stream->Seek(3, soCurrent), 5);
  stream->WriteBuffer("c", 1);
  EXPECT_EQ(Content(*stream), std::string("ab\0\0\0c", 6));
  EXPECT_EQ(stream->GetPosition(), 6);
}

TEST(MemoryStreamTest, PositionsOutsideTheBlockMoveNoBytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer("abcd", 4);
  char buffer[4];
  stream->SetPosition(-2);
  EXPECT_EQ(stream->Read(buffer, 4), 0);
  EXPECT_EQ(stream->Write("xy", 2), 0);
  stream->SetPosition(9);
  EXPECT_EQ(stream->Read(buffer, 4), 0);
  EXPECT_EQ(Content(*stream), "abcd");
}

TEST(MemoryStreamTest, SetSizeZeroesNewBytesAndPullsThePositionBack) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer("abcd", 4);
  stream->SetSize(2);
  EXPECT_EQ(stream->GetPosition(), 2);
  // Growing back to 4 must show zeros, not the "cd" that was cut off.
  stream->SetSize(4);
  EXPECT_EQ(Content(*stream), std::string("ab\0\0", 4));
  EXPECT_THROW(stream->SetSize(-1), EStreamError);
  stream->Clear();
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_EQ(stream->Memory(), nullptr);
}

TEST(MemoryStreamTest, AViewIsCopiedBeforeItIsChanged) {
  char block[] = "abcd";
  std::unique_ptr<TViewStream> stream(NewObject<TViewStream>());
  stream->SetPointer(block, 4);
  char buffer[4];
  stream->ReadBuffer(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  stream->SetPosition(1);
  // This first write makes the stream take its own copy, so the change shows in the stream while
  // the caller's block keeps its "b".
  stream->WriteBuffer("X", 1);
  EXPECT_EQ(Content(*stream), "aXcd");
  EXPECT_STREQ(block, "abcd");
}

TEST(MemoryStreamTest, FilesAndStreamsRoundTrip) {
  TTempFolder folder;
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer("Bildschirm", 10);
  stream->SaveToFile(folder / "saved.bin");

  std::unique_ptr<TMemoryStream> loaded(NewObject<TMemoryStream>());
  // These 26 bytes outnumber the 10 in the file, so a load that failed to shrink the stream would
  // leave a tail.
  loaded->WriteBuffer("old content that is longer", 26);
  loaded->LoadFromFile(folder / "saved.bin");
  EXPECT_EQ(Content(*loaded), "Bildschirm");

  std::unique_ptr<TMemoryStream> copy(NewObject<TMemoryStream>());
  loaded->SaveToStream(copy.get());
  EXPECT_EQ(Content(*copy), "Bildschirm");

  // A failed open raises and leaves the previously loaded bytes in place.
  EXPECT_THROW(loaded->LoadFromFile(folder / "missing.bin"), EFOpenError);
  EXPECT_EQ(Content(*loaded), "Bildschirm");
}

}  // namespace
