/*
 * Round trips through the chunked stream. The first tests write lists of data blocks with ids and
 * count the bytes and chunks produced; the last stores an interface object under the GUID of its
 * kind and has a registered creator rebuild it. Reading has to follow the order of writing.
 */
#include "framework/ExtraData.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/OrvStreamImp.h"
#include "framework/OrvStreamTools.h"
#include "framework/StreamImp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Empty text skips the write and gives a stream of size zero. The streams handed to Add are not
// freed by the tests.
TMemoryStream* MemoryWith(const std::string& text) {
  TMemoryStream* m = NewObject<TMemoryStream>();
  if (!text.empty()) m->WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  return m;
}

// Takes the whole memory from its start, so the stream's current position does not matter.
std::string Text(TMemoryStream* m) { return std::string(static_cast<const char*>(m->Memory()), m->GetSize()); }

TEST(ExtraData, WritesEachEntryAsItsOwnChunkInOrderAndReadsThemBack) {
  TExtraData extra;
  // The id 900 comes twice and one entry is empty: neither merging nor dropping is allowed.
  extra.Add(MemoryWith("neun"), 900);
  extra.Add(MemoryWith(""), 5);
  extra.Add(MemoryWith("noch einmal"), 900);

  TMemoryStream* memory = NewObject<TMemoryStream>();
  auto* writer = NewObject<TOrvStream>(memory, omCreate);
  extra.SaveToOrvStream(*writer);
  extra.SaveToOrvStream(*writer);  // writing keeps the entries
  writer->Close();
  writer->Free();
  // A 32 byte header, then for each pass 12 bytes per chunk plus its data: 16 + 12 + 23 = 51,
  // twice 102, so 134 in all.
  EXPECT_EQ(memory->GetSize(), 32 + 2 * (12 + 4 + 12 + 12 + 11));

  auto* reader = NewObject<TOrvStream>(memory, omRead);
  EXPECT_EQ(reader->ChunkCount(), 6);
  TExtraData kept;
  // BeginReadChunk fills the header that AddChunk needs, and EndReadChunk closes the chunk before
  // the next one begins.
  while (!reader->EndOfStream()) {
    TChunkHeader h;
    reader->BeginReadChunk(h);
    kept.AddChunk(*reader, h);
    reader->EndReadChunk();
  }
  reader->Free();
  memory->Free();
  ASSERT_EQ(kept.Count(), 6);
  EXPECT_EQ(kept.Items(0)->Id, 900);
  EXPECT_EQ(Text(kept.Items(0)->Stream), "neun");
  EXPECT_EQ(kept.Items(1)->Id, 5);
  EXPECT_EQ(kept.Items(1)->Stream->GetSize(), 0);
  EXPECT_EQ(Text(kept.Items(2)->Stream), "noch einmal");
  // Six entries have the indexes 0 to 5, so 6 is the first one out of range.
  EXPECT_THROW(kept.Items(6), Exception);
}

TEST(ExtraData, EmptyListWritesNothing) {
  TExtraData extra;
  TMemoryStream* memory = NewObject<TMemoryStream>();
  auto* writer = NewObject<TOrvStream>(memory, omCreate);
  extra.SaveToOrvStream(*writer);
  writer->Close();
  EXPECT_EQ(memory->GetSize(), 32);
  writer->Free();
  memory->Free();
}

// A stored interface object of a registered kind.
const TGUID kNoteKind = TGUID::Literal("{5A0B7C2E-1111-4D2A-9E33-0123456789AB}");

// Its stored data are a single string, which loading reads back just as saving wrote it.
class TNote : public TInterfaceImp, public IInterfaceIdent, public IOrvStreamPersistent {
  BV_CLASS(TNote, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceIdent, IOrvStreamPersistent)
public:
  TGUID GetIdent() override { return kNoteKind; }
  bool SaveToStream(IOrvStream* s) override {
    s->WriteString(Text);
    return true;
  }
  bool LoadFromStream(IOrvStream* s) override {
    Text = s->GetString();
    return true;
  }
  std::string Text;
};

// Answers with the same GUID as TNote, which lets the reader get from a stored kind to a creator
// for it.
class TNoteKind : public TInterfaceImp, public IInterfaceIdent, public ICreator {
  BV_CLASS(TNoteKind, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceIdent, ICreator)
public:
  TGUID GetIdent() override { return kNoteKind; }
  IPtr<IInterface> CreateInterface() override { return Query<IInterface>(NewObject<TNote>()); }
};

TEST(OrvStreamTools, InterfaceObjectsAndGuidsRoundTrip) {
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  const TModuleHandle owner = 4711;
  // The owner is just a number under which the last line of the test takes the registration back.
  plugins->RegisterSingleton(IIDOf<IInterfaceIdent>(), Query<IInterface>(NewObject<TNoteKind>()).get(), owner);

  IPtr<IOrvStream> writer = Query<IOrvStream>(TIOrvStreamCreator().CreateInterface());
  IPtr<IMemoryStream> memory = Query<IMemoryStream>(TIMemoryStreamCreator().CreateInterface());
  writer->InitFromInterface(memory.get(), omCreate);
  TNote* note = NewObject<TNote>();
  note->Text = "Notiz";
  // The plain pointer above serves to set the text; this reference holds the note while it is
  // written.
  IPtr<IInterface> noteRef = Query<IInterface>(note);
  EXPECT_TRUE(WriteInterface(writer.get(), noteRef.get()));
  // A kind nobody registered: its data are skipped on reading.
  writer->BeginWriteSubChunk();
  // Built by hand in the layout of a stored object: the kind as a GUID string, then its data,
  // inside one sub chunk.
  writer->WriteString("{00000000-0000-0000-0000-0000000000AA}");
  writer->WriteString("fremde Daten");
  writer->EndWriteSubChunk();
  const TGUID guid = TGUID::Literal("{6874AAFE-8A23-47DF-A987-5B4EB92B2D6F}");
  WriteGUID(writer.get(), guid);
  writer.reset();

  // The writer left the position at the end of the data.
  memory->SetPosition(0);
  IPtr<IOrvStream> reader = Query<IOrvStream>(TIOrvStreamCreator().CreateInterface());
  reader->InitFromInterface(memory.get(), omRead);
  reader->SkipHeader();
  IPtr<IInterface> read;
  ReadInterface(reader.get(), read);
  ASSERT_TRUE(read);
  EXPECT_EQ(static_cast<TNote*>(Query<IOrvStreamPersistent>(read).get())->Text, "Notiz");
  // The reference still holds the note from the first read, so this also shows that an unknown
  // kind empties it.
  ReadInterface(reader.get(), read);
  EXPECT_FALSE(read);
  TGUID back;
  // Comes out right only if the unknown object's data were skipped to the exact end of their
  // chunk.
  ReadGUID(reader.get(), back);
  EXPECT_EQ(back, guid);
  EXPECT_TRUE(reader->EndOfStream());
  plugins->UnregisterModule(owner);
}

}  // namespace
