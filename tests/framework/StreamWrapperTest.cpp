/*
 * Checks the two adapters between stream objects and the stream interface. TTStreamWrapper puts
 * the interface over an object, TIStreamWrapper puts an object over the interface; chained over
 * one memory stream, they share its content and position, so a change made at one end is read back
 * at the other.
 */
#include "framework/StreamWrapper.h"

#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

int wrappedDestroyed = 0;

class TCountedMemoryStream : public TMemoryStream {
  BV_CLASS(TCountedMemoryStream, TMemoryStream)
public:
  ~TCountedMemoryStream() override { ++wrappedDestroyed; }
};

TEST(StreamWrapperTest, AnOwnedStreamDiesWithTheWrapperAReferencedOneDoesNot) {
  wrappedDestroyed = 0;
  std::unique_ptr<TCountedMemoryStream> kept(NewObject<TCountedMemoryStream>());
  // The wrapper is a temporary and dies at the end of the statement, so the count can be checked
  // right after.
  MakeRef<TTStreamWrapper>(kept.get(), soReference);
  EXPECT_EQ(wrappedDestroyed, 0);
  MakeRef<TTStreamWrapper>(NewObject<TCountedMemoryStream>(), soOwned);
  EXPECT_EQ(wrappedDestroyed, 1);
}

TEST(StreamWrapperTest, BothAdaptersForwardEveryOperation) {
  std::unique_ptr<TMemoryStream> memory(NewObject<TMemoryStream>());
  IPtr<IStream> intf = MakeRef<TTStreamWrapper>(memory.get(), soReference);
  TIStreamWrapper stream(intf.get());

  stream.WriteBuffer("abcdef", 6);
  EXPECT_EQ(memory->GetSize(), 6);
  EXPECT_EQ(stream.Seek(-2, soEnd), 4);
  EXPECT_EQ(intf->GetPosition(), 4);
  stream.SetSize(5);
  EXPECT_EQ(intf->GetSize(), 5);
  intf->SetPosition(1);
  char buffer[8] = {};
  // From position 1 of 5 bytes only four are left: Read returns the short count, whereas
  // ReadBuffer raises at the end.
  EXPECT_EQ(stream.Read(buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "bcde");
  EXPECT_THROW(intf->ReadBuffer(buffer, 1), EReadError);

  std::unique_ptr<TMemoryStream> other(NewObject<TMemoryStream>());
  IPtr<IStream> target = MakeRef<TTStreamWrapper>(other.get(), soReference);
  EXPECT_EQ(target->CopyFrom(intf.get(), 0), 5);
  EXPECT_EQ(std::string(static_cast<char*>(other->Memory()), 5), "abcde");
}

}  // namespace
