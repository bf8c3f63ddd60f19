/*
 * Checks how long reference-counted streams live and how they behave through their interfaces. A
 * counting window stream shows when an object is destroyed: with its last reference, or by Free
 * once it has been made owned. Memory streams come from a creator and are reached by querying
 * interfaces, and copying between them is tested with and without a count. Resource streams need
 * the module's prefix registered before they can load, which their fixture does around each test.
 */
#include "framework/StreamImp.h"

#include "framework/PartialStream.h"
#include "platform/ModuleResources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

int destroyed = 0;

// Makes destruction visible from outside, since the tests can't ask a freed object. The counter is
// set back in SetUp.
class TCountedWindow : public TPartialStream {
  BV_CLASS(TCountedWindow, TPartialStream)
public:
  using TPartialStream::TPartialStream;
  ~TCountedWindow() override { ++destroyed; }
};

// Rewinds before reading and leaves the position at the end, so a caller that goes on reading must
// set the position itself.
std::string Content(IStream* stream) {
  std::string bytes(static_cast<std::size_t>(stream->GetSize()), '\0');
  stream->SetPosition(0);
  stream->ReadBuffer(bytes.data(), stream->GetSize());
  return bytes;
}

// Gives the text of the refusal, or "(freed)" when the object is gone; after the latter the
// caller's pointer must not be used again.
std::string FreeMessage(TObject* object) {
  try {
    object->Free();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(freed)";
}

class StreamImpTest : public ::testing::Test {
protected:
  void SetUp() override {
    destroyed = 0;
    source.reset(NewObject<TMemoryStream>());
    source->WriteBuffer("0123456789", 10);
  }
  std::unique_ptr<TMemoryStream> source;
};

TEST_F(StreamImpTest, AReferenceCountedStreamDiesWithItsLastReference) {
  TCountedWindow* window = NewObject<TCountedWindow>(source.get(), 0, 10, false);
  // A new object starts with no references. It belongs to nobody until the first interface pointer
  // takes it.
  EXPECT_EQ(window->GetRefCount(), 0);
  EXPECT_FALSE(window->IsOwned());
  {
    IPtr<IStream> stream = Query<IStream>(window);
    IPtr<IStreamAccess> access = Query<IStreamAccess>(stream);
    // One reference each for stream and access; both lead to the same object.
    EXPECT_EQ(window->GetRefCount(), 2);
    EXPECT_EQ(access->GetStream(), window);
    EXPECT_EQ(FreeMessage(window), "Interface wird noch referenziert! 2 TCountedWindow");
    EXPECT_EQ(destroyed, 0);
  }
  // Leaving the block released both pointers, and the second release destroyed the object without
  // a call of Free.
  EXPECT_EQ(destroyed, 1);
}

TEST_F(StreamImpTest, AnOwnedStreamOutlivesItsReferencesAndIsFreedByItsHolder) {
  TCountedWindow* window = NewObject<TCountedWindow>(source.get(), 0, 10, false);
  EXPECT_EQ(window->MakeOwned(), window);
  // A second call changes nothing: the holder counts as one reference however often it is asked
  // for.
  window->MakeOwned();
  EXPECT_EQ(window->GetRefCount(), 1);
  IPtr<IPartialStream> stream = Query<IPartialStream>(window);
  // The 2 is the holder's own reference plus the one of stream.
  EXPECT_EQ(FreeMessage(window), "Interface wird noch referenziert! 2 TCountedWindow");
  stream = nullptr;
  EXPECT_EQ(destroyed, 0);
  // With only the holder's reference left, Free goes through. A stream that isn't owned is refused
  // at the same count of 1, as the creator's test below shows.
  EXPECT_EQ(FreeMessage(window), "(freed)");
  EXPECT_EQ(destroyed, 1);
}

TEST_F(StreamImpTest, TheMemoryStreamCreatorMakesCountedMemoryStreams) {
  IPtr<ICreator> creator = MakeRef<TIMemoryStreamCreator>();
  IPtr<IMemoryStream> stream = Query<IMemoryStream>(creator->CreateInterface());
  ASSERT_TRUE(stream);
  stream->WriteBuffer("abc", 3);
  EXPECT_EQ(std::memcmp(stream->GetMemory(), "abc", 3), 0);
  EXPECT_EQ(stream->Seek(-1, soEnd), 2);

  // The cast relies on the creator making TMemoryStreamImp objects. The IStreamAccess pointer is a
  // temporary that ends with this statement, so the count is back at 1 on the next line.
  auto* object = static_cast<TMemoryStreamImp*>(Query<IStreamAccess>(stream)->GetStream());
  EXPECT_EQ(object->GetRefCount(), 1);
  EXPECT_EQ(FreeMessage(object), "Interface wird noch referenziert! 1 TMemoryStreamImp");
  EXPECT_TRUE(SameObject(stream.get(), Query<IStream>(stream).get()));
}

TEST_F(StreamImpTest, CopyFromAnInterfaceWithCountZeroTakesTheWholeSource) {
  IPtr<IMemoryStream> from = Query<IMemoryStream>(TIMemoryStreamCreator().CreateInterface());
  from->WriteBuffer("whole content", 13);
  IPtr<IMemoryStream> to = Query<IMemoryStream>(TIMemoryStreamCreator().CreateInterface());
  // The source stands at its end, 13, after the write. A count of 0 ignores that and copies from
  // the start; otherwise nothing would arrive.
  EXPECT_EQ(to->CopyFrom(from.get(), 0), 13);
  EXPECT_EQ(Content(to.get()), "whole content");

  from->SetPosition(6);
  to->SetSize(0);
  // A count other than 0 copies from the current position: offset 6 of "whole content" is the "c",
  // so four bytes give "cont".
  EXPECT_EQ(to->CopyFrom(from.get(), 4), 4);
  EXPECT_EQ(Content(to.get()), "cont");
  // The source now stands at 10 of 13, so only three bytes remain for the 100 asked for.
  EXPECT_THROW(to->CopyFrom(from.get(), 100), EReadError);
  EXPECT_THROW(to->CopyFrom(nullptr, 1), EReadError);
}

class ResourceStreamTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterModuleResourcePrefix(HInstance(), "brisvuetest"); }
  void TearDown() override { UnregisterModuleResourcePrefix(HInstance()); }
  IPtr<IResourceStream> NewResourceStream() {
    return Query<IResourceStream>(TIResourceStreamCreator().CreateInterface());
  }
};

TEST_F(ResourceStreamTest, LoadsAResourceByNameOrNumber) {
  IPtr<IResourceStream> stream = NewResourceStream();
  ASSERT_TRUE(stream);
  // Written in mixed case here and in capitals in the later tests, with the same text found: case
  // doesn't matter in names, nor in the type "rcdata" below.
  ASSERT_TRUE(stream->LoadFromResourceName(HInstance(), "Greeting", RT_RCDATA));
  EXPECT_EQ(stream->GetPosition(), 0);
  EXPECT_EQ(Content(stream.get()), "Hallo aus der Ressource\n");
  IPtr<IMemoryStream> memory = Query<IMemoryStream>(stream);
  ASSERT_TRUE(memory);
  EXPECT_EQ(std::memcmp(memory->GetMemory(), "Hallo", 5), 0);

  IPtr<IResourceStream> byNumber = NewResourceStream();
  EXPECT_TRUE(byNumber->LoadFromResourceID(HInstance(), 42, "rcdata"));
  // The text is 23 characters and a line feed.
  EXPECT_EQ(byNumber->GetSize(), 24);
}

TEST_F(ResourceStreamTest, AMissingResourceAnswersFalseAndKeepsTheContent) {
  IPtr<IResourceStream> stream = NewResourceStream();
  ASSERT_TRUE(stream->LoadFromResourceName(HInstance(), "GREETING", RT_RCDATA));
  const struct {
    TModuleHandle module;
    const char* name;
    const char* type;
  } misses[] = {
      {HInstance(), "NOSUCH", RT_RCDATA},
      {HInstance(), "GREETING", "BITMAP"},
      {HInstance(), "../RCDATA/GREETING", RT_RCDATA},
      {HInstance(), "", RT_RCDATA},
      {HInstance() + 1, "GREETING", RT_RCDATA},
  };
  // The same loaded stream goes through all the misses, so one that cleared it would show in the
  // content check at the end.
  for (const auto& miss : misses)
    EXPECT_FALSE(stream->LoadFromResourceName(miss.module, miss.name, miss.type)) << miss.name << " " << miss.type;
  EXPECT_FALSE(stream->LoadFromResourceID(HInstance(), 7, RT_RCDATA));
  EXPECT_EQ(Content(stream.get()), "Hallo aus der Ressource\n");
}

TEST_F(ResourceStreamTest, WritingRaises) {
  IPtr<IResourceStream> stream = NewResourceStream();
  ASSERT_TRUE(stream->LoadFromResourceName(HInstance(), "GREETING", RT_RCDATA));
  const std::string text = "In einen zum Lesen geöffneten Ressourcen-Stream kann nicht geschrieben werden";
  try {
    stream->Write("x", 1);
    FAIL() << "writing must raise";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), text);
  }
  // Write and WriteBuffer are separate ways in, and both have to refuse.
  EXPECT_THROW(stream->WriteBuffer("x", 1), EStreamError);
  EXPECT_EQ(Content(stream.get()), "Hallo aus der Ressource\n");
}

}  // namespace
