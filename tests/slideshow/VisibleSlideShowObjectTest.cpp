// Visible objects (dirty rectangles, the draw flag and its file versions)
// and folder objects (display names, texts, stored form, registration).
#include "PlayerTestObjects.h"

#include "framework/ObjectInterface.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A missing list gives "nil" and an empty one gives "", so the tests can tell a list that was
// never made from one that was cleared. Two rectangles read like "5,10,20,30 50,50,60,60".
std::string RectsOf(TRectList* list) {
  if (list == nullptr) return "nil";
  std::string text;
  for (int i = 0; i < list->Count(); ++i) {
    TRect r;
    list->GetRect(i, r);
    text += (i ? " " : "") + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
            "," + std::to_string(r.Bottom);
  }
  return text;
}

// A document of the given version holding one list of the object chunks.
TBytes DocumentOf(const TBytes& objectChunks, std::int32_t objects, std::int32_t version) {
  // The chunks are built first because their length goes into the header in front of them.
  TBytes chunks;
  chunks.List(objects).Add(objectChunks);
  // The 32 bytes are the header itself: four letters and seven 32-bit values. The sum is written
  // twice, as the second and the seventh field.
  const auto size = std::int32_t(32 + chunks.Data.size());
  TBytes bytes;
  bytes.Raw({'O', 'R', 'V', 'F'}).I32(size).I32(65538).I32(SlideShowFileType).I32(objects + 1).I32(version);
  return bytes.I32(size).I32(0).Add(chunks);
}

// The base data as files of a version store them.
TBytes BaseDataOf(std::int32_t version) { return version >= 776 ? BaseData(true) : TBytes().Byte(1); }

// Playable data: duration, start time, start offset, keywords, no events.
TBytes PlayableData(std::int32_t duration) { return TBytes().I32(duration).I32(-1).I32(0).Str("").I32(0); }

// Only the rsComplete bit is tested here, so other result bits may be set as well. A failed
// expectation does not end the test, and the document is returned anyway; callers should assert
// the object count before they index into it.
TOwnedObject<TSlideShow> LoadedDocument(const TBytes& bytes) {
  TOwnedObject<TMemoryStream> memory = StreamOf(bytes);
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  EXPECT_TRUE(show->LoadFromStream(memory.get()) & rsComplete);
  return show;
}

}  // namespace

// Makes sure the folder classes are registered while a test runs, and leaves the shared registry
// as it was found.
class VisibleSlideShowObjectTest : public PlayableTest {
protected:
  void SetUp() override {
    PlayableTest::SetUp();
    // Asked before registering, so that classes already registered by someone else are neither
    // added twice nor removed in TearDown.
    FFolderClassesOwned = !PluginRegistry->ContainsPlugin(ClassOf<TFolderSlideShowObject>());
    if (FFolderClassesOwned) RegisterFolderSlideShowObjectClasses();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, while what the base fixture set up still exists.
    if (FFolderClassesOwned) UnregisterFolderSlideShowObjectClasses();
    PlayableTest::TearDown();
  }

private:
  // True only if this fixture registered the classes and so has to unregister them.
  bool FFolderClassesOwned = false;
};

TEST_F(VisibleSlideShowObjectTest, DirtyRectanglesAreMadeOnFirstUseAndCollectedPerFrame) {
  TOwnedObject<TVisibleStoreObject> obj(NewObject<TVisibleStoreObject>());
  EXPECT_EQ(obj->GetDirtyRects(), nullptr);
  // Neither clearing nor adding a null list counts as first use: the list is still null
  // afterwards.
  obj->ClearDirtyRects();
  obj->AddDirtyRects(nullptr, true);
  EXPECT_EQ(obj->GetDirtyRects(), nullptr);

  // With no rectangle to widen yet, the union makes the list and becomes its first entry.
  obj->AddDirtyRectUnion(TRect{10, 10, 20, 20});
  EXPECT_EQ(RectsOf(obj->GetDirtyRects()), "10,10,20,20");
  // The result is the index of the new rectangle, here 1 behind the one at 0.
  EXPECT_EQ(obj->AddDirtyRect(TRect{50, 50, 60, 60}), 1);
  // Only the first rectangle widens.
  obj->AddDirtyRectUnion(TRect{5, 15, 15, 30});
  // Left is min(10, 5) = 5, top min(10, 15) = 10, right max(20, 15) = 20 and bottom max(20, 30) =
  // 30.
  EXPECT_EQ(RectsOf(obj->GetDirtyRects()), "5,10,20,30 50,50,60,60");

  TRectList* more = NewObject<TRectList>();
  more->Add(TRect{0, 0, 1, 1});
  // The rectangles of the other list are appended in order, without being merged into the first.
  obj->AddDirtyRects(more, true);
  EXPECT_EQ(RectsOf(obj->GetDirtyRects()), "5,10,20,30 50,50,60,60 0,0,1,1");
  obj->ClearDirtyRects();
  // Clearing empties the list but keeps it, hence "" and not "nil".
  EXPECT_EQ(RectsOf(obj->GetDirtyRects()), "");

  // Through IVisible, as the player and the preview read them.
  IPtr<IVisible> visible = Query<IVisible>(static_cast<IKeywords*>(obj.get()));
  ASSERT_NE(visible, nullptr);
  // Compares pointers: the interface hands out the object's own list, not a copy.
  EXPECT_EQ(visible->GetDirtyRects(), obj->GetDirtyRects());
  EXPECT_EQ(visible->GetObject(), obj.get());
  EXPECT_TRUE(visible->PrepareOutput(&Player.BackBuffer));
  EXPECT_TRUE(visible->IsOutputReady());
  EXPECT_FALSE(visible->NeedsBackground(640, 480));
  EXPECT_EQ(visible->DrawTo(&Player.BackBuffer, true, false), 0);
  EXPECT_NE(Query<IPlayable>(visible), nullptr);
}

TEST_F(VisibleSlideShowObjectTest, ReleasingTheOutputStopsTheObject) {
  TOwnedObject<TVisibleStoreObject> obj(NewObject<TVisibleStoreObject>());
  // Stage and frame come first so that the object is in use when its output is released; the
  // checks would show little on an untouched one.
  obj->BeginInitializationStage(&Player, 0);
  obj->PlayFrame(&Player, false);
  obj->ReleaseOutput();
  EXPECT_EQ(obj->GetPlayState(), psIdle);
  EXPECT_EQ(obj->GetInitializationList(), nullptr);
}

TEST_F(VisibleSlideShowObjectTest, TheDrawFlagIsCopiedAndStoredFromVersion774On) {
  TOwnedObject<TVisibleStoreObject> obj(NewObject<TVisibleStoreObject>());
  EXPECT_TRUE(obj->GetDrawFlag());
  // False is the opposite of the default, so a copy or a reader that drops the flag is noticed.
  obj->SetDrawFlag(false);
  obj->Name = "v";
  TOwnedObject<TSlideShowObject> copy = obj->Clone();
  EXPECT_FALSE(static_cast<TVisibleStoreObject*>(copy.get())->GetDrawFlag());

  // Written and read back in a document.
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The document takes over the object and obj is empty from here on, which is why the clone is
  // made earlier.
  show->Objects()->Add(obj.release());
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(show->SaveToStream(memory.get()));
  // Saving leaves the position behind the written data; reading has to start at the beginning.
  memory->SetPosition(0);
  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  EXPECT_EQ(read->LoadFromStream(memory.get()), rsComplete);
  ASSERT_EQ(read->Objects()->GetCount(), 1);
  EXPECT_FALSE(static_cast<TVisibleStoreObject*>(read->Objects()->Items(0))->GetDrawFlag());
  EXPECT_EQ(static_cast<TVisibleStoreObject*>(read->Objects()->Items(0))->Name, "v");

  // Files of 773 have no flag (and keep True); from 774 on the sub-chunk
  // follows the playable data. A following object shows that each reads
  // exactly its own data.
  struct Case {
    std::int32_t version;
    bool storedFlag;
    bool expected;
  };
  // For 773 storedFlag is not written at all, and the expected True is the default. Versions 774
  // and 778 also fall on either side of 776, where the form of the base data changes.
  const Case cases[] = {{773, false, true}, {774, false, false}, {774, true, true}, {778, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TBytes data;
    data.Str("TVisibleStoreObject").Add(BaseDataOf(c.version)).Add(PlayableData(1234));
    // The flag sits between the playable data and the name. A reader that skipped it, or expected
    // it in 773, would take the wrong bytes for "eins" and lose its place before the second
    // object.
    if (c.version >= 774) data.I32(5).Byte(c.storedFlag ? 1 : 0);
    data.Str("eins");
    TBytes second;
    second.Str("TPlayableStoreObject").Add(BaseDataOf(c.version)).Add(PlayableData(99)).Str("zwei");
    TBytes objects;
    objects.Chunk(SlideShowObjectChunk, data).Chunk(SlideShowObjectChunk, second);
    TOwnedObject<TSlideShow> old = LoadedDocument(DocumentOf(objects, 2, c.version));
    ASSERT_EQ(old->Objects()->GetCount(), 2);
    auto* visible = static_cast<TVisibleStoreObject*>(old->Objects()->Items(0));
    EXPECT_EQ(visible->GetDuration(), 1234);
    EXPECT_EQ(visible->GetDrawFlag(), c.expected);
    EXPECT_EQ(visible->Name, "eins");
    auto* after = static_cast<TPlayableStoreObject*>(old->Objects()->Items(1));
    // Differs from the 1234 of the first object, so mixed-up data cannot pass.
    EXPECT_EQ(after->GetDuration(), 99);
    EXPECT_EQ(after->Name, "zwei");
  }
}

TEST_F(VisibleSlideShowObjectTest, FolderDisplayNames) {
  struct Case {
    const char* path;
    const char* caption;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\Bilder\\Urlaub\\", "", "Urlaub"},
      {"C:\\Bilder\\Urlaub", "", "Urlaub"},
      {"/home/anna/Bilder/Urlaub/", "", "Urlaub"},
      {"/home/anna/Bilder/Urlaub", "", "Urlaub"},
      {"C:\\Bilder\\Urlaub\\\\", "", ""},  // one separator removed, the next ends the path
      {"/", "", ""},
      {"Urlaub", "", "Urlaub"},
      {"", "", ""},
      {"/home/anna/Bilder", "..", ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TOwnedObject<TFolderSlideShowObject> folder(NewObject<TFolderSlideShowObject>());
    folder->FolderPath = c.path;
    folder->FolderCaption = c.caption;
    // A caption that is set wins over the path. Otherwise one trailing separator, slash or
    // backslash, is dropped and the part behind the last remaining one is the name: "/" becomes ""
    // and has no name left.
    EXPECT_EQ(folder->GetDisplayName(), c.name);
    // The long name is the path as it was given, trailing separators included, even where a
    // caption is set.
    EXPECT_EQ(folder->GetLongDisplayName(), c.path);
  }
}

TEST_F(VisibleSlideShowObjectTest, AFoldersTextIsItsNameAndCannotBeSet) {
  TOwnedObject<TRootFolderSlideShowObject> folder(NewObject<TRootFolderSlideShowObject>());
  folder->FolderPath = "/srv/fotos/2019/";
  IPtr<IText> text = Query<IText>(static_cast<ISlideShowObject*>(folder.get()));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "2019");
  // The text is worked out from the path, so setting it through either interface has no effect.
  text->SetText("anders");
  EXPECT_EQ(text->GetText(), "2019");
  IPtr<IWideText> wide = Query<IWideText>(text);
  ASSERT_NE(wide, nullptr);
  wide->SetWideText("anders");
  EXPECT_EQ(wide->GetWideText(), "2019");
  // The caption would override the name, so it must not have picked up "anders" either.
  EXPECT_EQ(folder->FolderCaption, "");
  // A folder takes no time.
  EXPECT_EQ(Query<IPlayable>(text), nullptr);
  // Real captions where a class is named (only class names are stored).
  EXPECT_EQ(ClassOf<TFolderSlideShowObject>()->PluginCaption(), "Ordner");
  EXPECT_EQ(ClassOf<TRootFolderSlideShowObject>()->PluginCaption(), "Übergeordneter Ordner");
}

TEST_F(VisibleSlideShowObjectTest, FoldersAreRegisteredStoredAndCopied) {
  // Asking for the folder class also yields the root folder class. The count and the order are
  // both fixed here, so registering a further folder class means adjusting this test.
  TOwnedObject<TPlugins> objects(PluginRegistry->GetPluginsOfClass(ClassOf<TFolderSlideShowObject>()));
  ASSERT_NE(objects, nullptr);
  ASSERT_EQ(objects->GetCount(), 2);
  EXPECT_EQ(objects->GetItem(0)->PluginClass(), ClassOf<TFolderSlideShowObject>());
  EXPECT_EQ(objects->GetItem(1)->PluginClass(), ClassOf<TRootFolderSlideShowObject>());

  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  auto* root = NewObject<TRootFolderSlideShowObject>();
  root->FolderPath = "/home/anna/Bilder";
  root->FolderCaption = "..";
  // The document owns the objects added to it; the test keeps plain pointers and frees neither.
  show->Objects()->Add(root);
  auto* folder = NewObject<TFolderSlideShowObject>();
  folder->FolderPath = "C:\\Bilder\\Urlaub\\";
  show->Objects()->Add(folder);

  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(show->SaveToStream(memory.get()));
  memory->SetPosition(0);
  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  EXPECT_EQ(read->LoadFromStream(memory.get()), rsComplete);
  ASSERT_EQ(read->Objects()->GetCount(), 2);
  // The exact class is checked because the cast below goes to the common folder type and would not
  // show a root folder read back as a plain one.
  EXPECT_EQ(read->Objects()->Items(0)->ClassType(), ClassOf<TRootFolderSlideShowObject>());
  auto* readRoot = static_cast<TFolderSlideShowObject*>(read->Objects()->Items(0));
  EXPECT_EQ(readRoot->FolderPath, "/home/anna/Bilder");
  EXPECT_EQ(readRoot->FolderCaption, "..");
  auto* readFolder = static_cast<TFolderSlideShowObject*>(read->Objects()->Items(1));
  // No caption was set, so this name can only come from a path that was read back correctly.
  EXPECT_EQ(readFolder->GetDisplayName(), "Urlaub");

  // A copy of the document keeps its folders' paths.
  TOwnedObject<TSlideShow> copy = show->CloneDocument();
  EXPECT_EQ(static_cast<TFolderSlideShowObject*>(copy->Objects()->Items(1))->FolderPath, "C:\\Bilder\\Urlaub\\");
  EXPECT_EQ(static_cast<TFolderSlideShowObject*>(copy->Objects()->Items(0))->FolderCaption, "..");
}
