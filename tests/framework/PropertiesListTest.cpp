/*
 * Tests a list of settings objects: lookup by class or name, copying between lists, and storage in
 * the registry, in a file of its own or inside a container stream that holds other chunks. The
 * objects write and read themselves; the list stores each one's data under its class name and
 * finds the object by that name on loading. A typical test changes a and b, saves, and loads into
 * a fresh list at its defaults, so that a changed value there can only come from storage. Many
 * cases make one entry fail and check that its neighbours still get through.
 */
#include "framework/PropertiesList.h"

#include "PropertiesFixtures.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The same path that GetProgramPropertiesRegistryKey returns for the live program settings.
const std::string Key = "\\Software\\Vantora\\Brisvue\\2.x\\ProgProperties";

// A list of TA and TB, both owned.
class PropertiesListTest : public ::testing::Test {
protected:
  // The list owns both objects; a and b are plain pointers into it and hold only as long as their
  // entries stay in the list.
  void SetUp() override {
    list.reset(NewObject<TPropertiesList>());
    a = static_cast<TA*>(list->AddNew(ClassOf<TA>(), ClassOf<TA>(), "Grundeinstellungen", true));
    b = static_cast<TB*>(list->AddNew(ClassOf<TB>(), ClassOf<TB>(), "Montra", true));
  }
  // The flags are static and would otherwise make TFailing raise in later tests as well.
  void TearDown() override {
    TFailing::FailSave = false;
    TFailing::FailLoad = false;
  }
  // A second list of the same classes, at their defaults.
  static TOwnedObject<TPropertiesList> FreshList() {
    TOwnedObject<TPropertiesList> fresh(NewObject<TPropertiesList>());
    fresh->AddNew(nullptr, ClassOf<TA>(), "", true);
    fresh->AddNew(nullptr, ClassOf<TB>(), "", true);
    return fresh;
  }

  TOwnedObject<TPropertiesList> list;
  TA* a = nullptr;
  TB* b = nullptr;
};

TEST_F(PropertiesListTest, FindByExactClassAndByNameInAnyCase) {
  EXPECT_EQ(list->FindByClass(ClassOf<TA>()), a);
  EXPECT_EQ(list->FindByClass<TB>(), b);
  EXPECT_EQ(list->FindByClassName("tb"), b);
  EXPECT_EQ(list->FindItemByClassName("TA")->Caption, "Grundeinstellungen");
  EXPECT_EQ(list->FindByClassName("TC"), nullptr);

  auto* derived = static_cast<TBDerived*>(list->AddNew(nullptr, ClassOf<TBDerived>(), "", true));
  EXPECT_EQ(list->FindByClass(ClassOf<TBDerived>()), derived);
  // Takes out the exact TB and leaves TBDerived, so two entries remain. The member b must not be
  // used after this.
  list->RemoveByClass(ClassOf<TB>());
  EXPECT_EQ(list->FindByClass(ClassOf<TB>()), nullptr) << "a descendant is no match";
  EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(PropertiesListTest, EntriesAndCaptions) {
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetProperties(0), a);
  // An index past the end gives nullptr and does not raise.
  EXPECT_EQ(list->GetProperties(2), nullptr);
  EXPECT_EQ(list->GetItem(1)->Owner, ClassOf<TB>());
  list->SetCaptionByClass(ClassOf<TA>(), "Neu");
  list->SetCaptionByClassName("tb", "Auch neu");
  // No entry has this class; the call must change nothing, as the two captions below show.
  list->SetCaptionByClass(ClassOf<TGated>(), "niemand");
  EXPECT_EQ(list->GetItem(0)->Caption, "Neu");
  EXPECT_EQ(list->GetItem(1)->Caption, "Auch neu");

  // An entry that does not own its object leaves it alive.
  auto outside = TOwnedObject<TGated>(NewObject<TGated>());
  EXPECT_EQ(list->AddProperties(nullptr, outside.get(), "", false), 2);
  list->RemoveProperties(outside.get());
  EXPECT_EQ(list->GetCount(), 2);
  outside->First = 1;  // still alive (ASan would object otherwise)
}

TEST_F(PropertiesListTest, ResetToDefaultsResetsEveryObject) {
  a->Value = 5;
  b->Text = "x";
  // The objects are reset in place and not replaced, so a and b are still valid afterwards.
  list->ResetToDefaults();
  EXPECT_EQ(a->Value, 0);
  EXPECT_EQ(b->Text, "b");
}

TEST_F(PropertiesListTest, AssignListIntoAnEmptyListMakesOwnedCopies) {
  a->Value = 3;
  TOwnedObject<TPropertiesList> copy(NewObject<TPropertiesList>());
  copy->AssignList(list.get(), true, true);
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_NE(copy->GetProperties(0), a);
  EXPECT_EQ(static_cast<TA*>(copy->GetProperties(0))->Value, 3);
  EXPECT_EQ(copy->GetItem(0)->Caption, "Grundeinstellungen");
  EXPECT_EQ(copy->GetItem(1)->Owner, ClassOf<TB>());
  EXPECT_TRUE(copy->GetItem(1)->OwnsProperties);

  // Back without clearing: the objects are updated in place.
  static_cast<TA*>(copy->GetProperties(0))->Value = 4;
  // With both flags false the existing objects take over the values: a keeps its address and its
  // Value goes from 3 to 4.
  list->AssignList(copy.get(), false, false);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetProperties(0), a);
  EXPECT_EQ(a->Value, 4);

  list->AssignList(list.get(), true, true);
  EXPECT_EQ(list->GetCount(), 2) << "a list copied onto itself is not emptied";
}

TEST_F(PropertiesListTest, AssignListSkipsAFailingEntry) {
  TOwnedObject<TPropertiesList> source(NewObject<TPropertiesList>());
  // TFailing stands before TB in the source, so the copied text shows that the loop went on after
  // it.
  source->AddNew(nullptr, ClassOf<TFailing>(), "", true);
  static_cast<TB*>(source->AddNew(nullptr, ClassOf<TB>(), "", true))->Text = "kopiert";
  TFailing::FailSave = true;
  list->AssignList(source.get(), false, false);
  EXPECT_EQ(b->Text, "kopiert");
}

TEST_F(PropertiesListTest, RegistryRoundTrip) {
  TRegistryFolder folder;
  a->Value = 12;
  b->Text = "gespeichert";
  ASSERT_TRUE(list->SaveToRegistry(Key, 1281, 778, HKEY_CURRENT_USER));

  auto fresh = FreshList();
  EXPECT_TRUE(fresh->LoadFromRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  EXPECT_EQ(fresh->FindByClass<TA>()->Value, 12);
  EXPECT_EQ(fresh->FindByClass<TB>()->Text, "gespeichert");
}

TEST_F(PropertiesListTest, TheUsersHiveWinsOverTheMachines) {
  TRegistryFolder folder;
  a->Value = 1;
  ASSERT_TRUE(list->SaveToRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  folder.MoveUserHiveToMachine();
  EXPECT_FALSE(list->SaveToRegistry(Key, 1281, 778, HKEY_LOCAL_MACHINE)) << "the machine's hive is read-only";
  a->Value = 2;
  ASSERT_TRUE(list->SaveToRegistry(Key, 1281, 778, HKEY_CURRENT_USER));

  auto fresh = FreshList();
  EXPECT_TRUE(fresh->LoadFromRegistry(Key, 1281, 778, HKEY_LOCAL_MACHINE));
  EXPECT_EQ(fresh->FindByClass<TA>()->Value, 1);
  // Loads over the same object that has just taken 1 from the machine's hive. The later load
  // decides, which is why the user's hive has to be read second.
  EXPECT_TRUE(fresh->LoadFromRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  EXPECT_EQ(fresh->FindByClass<TA>()->Value, 2);
}

TEST_F(PropertiesListTest, ACutValueFailsOnlyItsObject) {
  TRegistryFolder folder;
  a->Value = 8;
  b->Text = "geladen";
  ASSERT_TRUE(list->SaveToRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Key, false));
  std::vector<std::uint8_t> data = registry.ReadBinaryData("TA");
  // One byte less makes the stored sub-chunk length larger than what is left, so BeginReadSubChunk
  // refuses it and Value stays at its default instead of 8. The load as a whole still returns
  // true.
  data.resize(data.size() - 1);
  registry.WriteBinaryData("TA", data);
  // A value for which the list has no entry; loading has to pass over it.
  registry.WriteBinaryData("TUnbekannt", std::vector<std::uint8_t>{1, 2, 3});

  auto fresh = FreshList();
  EXPECT_TRUE(fresh->LoadFromRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  EXPECT_EQ(fresh->FindByClass<TA>()->Value, 0) << "the sub-chunk is refused before any field is read";
  EXPECT_EQ(fresh->FindByClass<TB>()->Text, "geladen");
}

TEST_F(PropertiesListTest, ValuesOfAnotherTypeAreSkipped) {
  TRegistryFolder folder;
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Key, true));
  registry.WriteString("TA", "kein Binärwert");
  registry.WriteInteger("TB", 3);
  a->Value = 6;
  // True because the key exists, even though neither value could be used; a missing key gives
  // false.
  EXPECT_TRUE(list->LoadFromRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  EXPECT_EQ(a->Value, 6);
  EXPECT_EQ(b->Text, "b");
}

TEST_F(PropertiesListTest, AMissingKeyLoadsNothing) {
  TRegistryFolder folder;
  a->Value = 6;
  EXPECT_FALSE(list->LoadFromRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  EXPECT_FALSE(list->LoadFromRegistry(Key, 1281, 778, HKEY_LOCAL_MACHINE));
  EXPECT_EQ(a->Value, 6);
}

TEST_F(PropertiesListTest, SavingNeverDeletesValuesAndReportsAFailedObject) {
  TRegistryFolder folder;
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(Key, true));
  registry.WriteString("TFremd", "bleibt");
  list->AddNew(nullptr, ClassOf<TFailing>(), "", true);
  TFailing::FailSave = true;
  // The result is false as soon as one object fails, but the save neither stops the others nor
  // clears the key first, so the foreign value survives.
  EXPECT_FALSE(list->SaveToRegistry(Key, 1281, 778, HKEY_CURRENT_USER));
  EXPECT_EQ(registry.ReadString("TFremd"), "bleibt");
  EXPECT_TRUE(registry.ValueExists("TA")) << "the other objects are still written";
  EXPECT_TRUE(registry.ValueExists("TB"));
}

class PropertiesListFile : public PropertiesListTest {
protected:
  // Made anew with the fixture, so no file exists until a test writes one.
  TTempFolder folder;
  std::string FileName() const { return folder / "Einstellungen.dat"; }
};

TEST_F(PropertiesListFile, ASavedListIsAFileOfType1287WithOneChunkPerEntry) {
  a->Value = 21;
  b->Text = "Datei";
  ASSERT_TRUE(list->SaveToFile(FileName()));
  {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(FileName(), omRead));
    EXPECT_EQ(file->GetFileType(), 1287);
    EXPECT_EQ(file->GetFileVersion(), 256);
    EXPECT_EQ(file->ChunkCount(), 2);
    TChunkHeader header;
    file->BeginReadChunk(header);
    EXPECT_EQ(header.Id, 257);
    EXPECT_EQ(file->GetString(), "TA");
    // The size counts its own length field: 4 for that, 4 for Value, and 5 for the name "a", a
    // 4-byte length and one character. The sub-chunk follows the class name directly.
    EXPECT_EQ(file->BeginReadSubChunk(), 4 + 4 + 4 + 1) << "TA's own sub-chunk: length, value, name";
  }
  auto fresh = FreshList();
  EXPECT_TRUE(fresh->LoadFromFile(FileName(), 0, 0));
  EXPECT_EQ(fresh->FindByClass<TA>()->Value, 21);
  EXPECT_EQ(fresh->FindByClass<TB>()->Text, "Datei");
}

TEST_F(PropertiesListFile, LoadFromFileShowsTheCallersTypeAndVersion) {
  auto* gated = static_cast<TGated*>(list->AddNew(nullptr, ClassOf<TGated>(), "", true));
  gated->First = 1;
  gated->Extra = 2;
  // TGated writes Extra only from version 778 on, so the 2 is lost here and Extra stays 0 after
  // loading.
  ASSERT_TRUE(list->SaveToFile(FileName()));  // written as version 256: no extra field

  TOwnedObject<TPropertiesList> fresh(NewObject<TPropertiesList>());
  auto* loaded = static_cast<TGated*>(fresh->AddNew(nullptr, ClassOf<TGated>(), "", true));
  EXPECT_TRUE(fresh->LoadFromFile(FileName(), 0, 0));
  EXPECT_EQ(loaded->First, 1);
  EXPECT_EQ(loaded->Extra, 0);
  // Told that the version is 778, TGated goes on to read Extra, and the chunk has no more data.
  // First has been read by then.
  EXPECT_FALSE(fresh->LoadFromFile(FileName(), 1281, 778)) << "version 778 expects the field the file lacks";
}

TEST_F(PropertiesListFile, OtherChunksAndClassesChangeNothing) {
  {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(FileName(), omCreate));
    file->SetFileType(1287);
    file->SetFileVersion(256);
    // Laid out just like an entry for TA but under another chunk id. If the id were not checked,
    // Value would become 77 and Name "fremd".
    file->BeginWriteChunk(999);
    file->WriteString("TA");
    file->BeginWriteSubChunk();
    file->WriteInteger(77);
    file->WriteString("fremd");
    file->EndWriteSubChunk();
    file->EndWriteChunk();
    file->BeginWriteChunk(257);
    file->WriteString("TUnbekannt");
    file->BeginWriteSubChunk();
    file->WriteInteger(1);
    file->EndWriteSubChunk();
    file->EndWriteChunk();
    file->Close();
  }
  a->Value = 5;
  EXPECT_TRUE(list->LoadFromFile(FileName(), 0, 0));
  EXPECT_EQ(a->Value, 5);
  EXPECT_EQ(a->Name, "a");
  EXPECT_EQ(b->Text, "b");
}

TEST_F(PropertiesListFile, AnEntryThatFailsToLoadLeavesTheNextOnesReadable) {
  TOwnedObject<TPropertiesList> source(NewObject<TPropertiesList>());
  static_cast<TFailing*>(source->AddNew(nullptr, ClassOf<TFailing>(), "", true))->Value = 4;
  static_cast<TB*>(source->AddNew(nullptr, ClassOf<TB>(), "", true))->Text = "danach";
  ASSERT_TRUE(source->SaveToFile(FileName()));

  TOwnedObject<TPropertiesList> target(NewObject<TPropertiesList>());
  auto* failing = static_cast<TFailing*>(target->AddNew(nullptr, ClassOf<TFailing>(), "", true));
  auto* text = static_cast<TB*>(target->AddNew(nullptr, ClassOf<TB>(), "", true));
  // The load now raises with a sub-chunk still open. To reach TB the list has to go on from the
  // chunk's own end and not from where the reading stopped.
  TFailing::FailLoad = true;
  EXPECT_FALSE(target->LoadFromFile(FileName(), 0, 0));
  EXPECT_EQ(failing->Value, 4) << "no rollback: what was read stays";
  EXPECT_EQ(text->Text, "danach");
}

TEST_F(PropertiesListFile, AnEntryThatFailsToSaveIsLeftOut) {
  list->AddNew(nullptr, ClassOf<TFailing>(), "", true);
  list->AddNew(nullptr, ClassOf<TGated>(), "", true);
  // TFailing has already begun a sub-chunk and written Value when it raises, so the started chunk
  // must be taken back. Of four entries three chunks remain, TGated after the failed one among
  // them.
  TFailing::FailSave = true;
  EXPECT_FALSE(list->SaveToFile(FileName()));
  TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(FileName(), omRead));
  EXPECT_EQ(file->ChunkCount(), 3);
  file.reset();
  auto fresh = FreshList();
  // FreshList has no TGated; its chunk is skipped without making the load fail.
  EXPECT_TRUE(fresh->LoadFromFile(FileName(), 0, 0));
}

TEST_F(PropertiesListFile, MissingDamagedAndShortFilesFail) {
  EXPECT_FALSE(list->LoadFromFile(FileName(), 0, 0)) << "missing";
  std::ofstream(FileName(), std::ios::binary) << "kein Container";
  EXPECT_FALSE(list->LoadFromFile(FileName(), 0, 0)) << "damaged";

  // Writes over the damaged file with a and b at their defaults. They are changed only after the
  // cut, so a going back to 0 shows that it was loaded and "vorher" shows that b was not.
  ASSERT_TRUE(list->SaveToFile(FileName()));
  std::filesystem::resize_file(FileName(), std::filesystem::file_size(FileName()) - 3);
  b->Text = "vorher";
  a->Value = 9;
  EXPECT_FALSE(list->LoadFromFile(FileName(), 0, 0)) << "the second chunk is cut";
  EXPECT_EQ(a->Value, 0) << "the first entry still loads";
  EXPECT_EQ(b->Text, "vorher");
}

TEST_F(PropertiesListTest, ChunksInAnyContainerStream) {
  a->Value = 30;
  // The memory stream has to outlive the writer and the reader, which both work on it.
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> writer(NewObject<TOrvStream>(memory.get(), omCreate));
    writer->SetFileType(1281);
    writer->SetFileVersion(778);
    writer->BeginWriteChunk(1);  // a chunk of the document before the settings
    writer->WriteInteger(0);
    writer->EndWriteChunk();
    // Adds its chunks to a stream that is already open and leaves the file type, version and
    // closing to the caller. With chunk 1 that makes three.
    ASSERT_TRUE(list->SaveToOrvStream(writer.get()));
    writer->Close();
  }
  TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omRead));
  EXPECT_EQ(reader->ChunkCount(), 3);
  auto fresh = FreshList();
  EXPECT_TRUE(fresh->LoadFromOrvStream(reader.get())) << "chunk 1 is skipped";
  EXPECT_EQ(fresh->FindByClass<TA>()->Value, 30);
}

}  // namespace
