// Movement paths, their preset files and their settings class.
#include "TimeCurveTestTools.h"

#include "framework/ProgramPropertiesUnit.h"
#include "framework/TempFolder.h"
#include "slideshow/MovementPath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace curve_test;

namespace {

// Runs camera-path presets through save and load at three levels: whole files in a temporary
// folder, containers built in memory, and bare path streams. Keys are compared as the text
// Describe gives, so one string comparison covers a whole curve. The load tests put a marker key
// into the target first, which shows afterwards whether a path was replaced, emptied or left
// alone. Container and LoadPreset are the two ends of the in-memory route, with PathChunk writing
// the path chunks between them. The last tests cover copying, clearing and the registration of the
// settings class.
class MovementPathTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    InitializeTimeToValue();
    InitializeMovementPath();
  }

  // Both paths with keys of their own.
  static TOwnedObject<TCombinedMovementPath> SamplePreset() {
    // A new preset already holds both paths and their curves, so keys can be added without
    // creating anything first.
    TOwnedObject<TCombinedMovementPath> preset(NewObject<TCombinedMovementPath>());
    TTimeToRectValue* movement = preset->MovementPath->Curve.get();
    movement->AddKey(RectKey(0, 500000, 500000, 1000000, 1000000, etSmooth));
    // The keys differ in type, in their last argument and in the inherit markers, so a stored
    // preset has more than plain coordinates to bring back.
    movement->AddKey(RectKey(2500, 300000, 600000, rsInheritPrevious, rsInheritPrevious, etHard, 30));
    movement->AddKey(RectKey(5000, 700000, 400000, 400000, 300000, etSmooth, -15));
    preset->PanZoomPath->Curve->AddKey(RectKey(0, 500000, 500000, 1000000, 1000000));
    preset->PanZoomPath->Curve->AddKey(RectKey(5000, 450000, 550000, rsInheritFirst, 0));
    return preset;
  }

  // The bar keeps the two curves apart: without it, keys that ended up in the wrong path could
  // give the same text.
  static std::string DescribePreset(TCombinedMovementPath& preset) {
    return Describe(*preset.MovementPath->Curve) + "| " + Describe(*preset.PanZoomPath->Curve);
  }
};

// A container in memory: its header's file type and version, then whatever
// write adds.
TCurveBytes Container(std::int32_t fileType, std::int32_t fileVersion,
                 const std::function<void(TOrvStreamWinTypes*)>& write) {
  // Declared outside the inner block so that the stream outlives the container writing to it; the
  // bytes are copied once the container is closed and destroyed.
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    container->SetFileType(fileType);
    container->SetFileVersion(fileVersion);
    write(container.get());
    container->Close();
  }
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return TCurveBytes(data, data + memory->GetSize());
}

bool LoadPreset(TCombinedMovementPath& preset, const TCurveBytes& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  // Writing leaves the position at the end, so without the rewind the container would look for its
  // header behind the data.
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
  return preset.LoadFromStream(container.get());
}

void PathChunk(TOrvStreamWinTypes* container, std::int32_t id, TMovementPath& path) {
  container->BeginWriteChunk(id);
  // EXPECT rather than ASSERT, so a failed save is reported but the chunk is still ended and the
  // container stays well formed.
  EXPECT_TRUE(path.SaveToStream(container));
  container->EndWriteChunk();
}

TEST_F(MovementPathTest, APresetSavedAndLoadedAgainHasTheSameKeysAndTheFixedReferenceRectangle) {
  TTempFolder folder;
  const std::string fileName = folder / "Schwenk.amp";
  TOwnedObject<TCombinedMovementPath> preset = SamplePreset();
  ASSERT_TRUE(preset->SaveToFile(fileName));

  TOwnedObject<TCombinedMovementPath> loaded(NewObject<TCombinedMovementPath>());
  ASSERT_TRUE(loaded->LoadFromFile(fileName));
  EXPECT_EQ(DescribePreset(*loaded), DescribePreset(*preset));

  // Opens the same file as a raw container, because a round trip alone would not notice a layout
  // that changed in both saving and loading.
  TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
  EXPECT_EQ(file->GetFileType(), 3842);
  EXPECT_EQ(file->GetFileVersion(), 256);
  ASSERT_EQ(file->ChunkCount(), 2);
  // Chunks are read in stored order, so this also fixes the order: the movement path as 256, then
  // the pan path as 257.
  for (std::int32_t id : {256, 257}) {
    TChunkHeader header;
    file->BeginReadChunk(header);
    EXPECT_EQ(header.Id, id);
    file->BeginReadSubChunk();
    TDoubleRect reference;
    file->ReadDoubleRect(reference);
    EXPECT_EQ(reference, (TDoubleRect{0, 0, 1, 1}));
    file->EndReadSubChunk();
    // The key block is still unread here; ending the chunk has to pass over it so that the next
    // header is found.
    file->EndReadChunk();
  }
}

TEST_F(MovementPathTest, PresetFilesFromOutside) {
  TOwnedObject<TCombinedMovementPath> sample = SamplePreset();
  TMovementPath& movement = *sample->MovementPath;
  TMovementPath& pan = *sample->PanZoomPath;
  TOwnedObject<TMovementPath> broken(NewObject<TMovementPath>());
  const std::string movementKeys = Describe(*movement.Curve);
  const std::string panKeys = Describe(*pan.Curve);
  // Must match the key added to both paths before each load; finding it afterwards means that the
  // load did not touch that path.
  const std::string keysBefore = "TTimeRectValue(7,1,1,1,1,1,1,0.000000) ";

  const struct {
    const char* name;
    TCurveBytes bytes;
    bool result;
    std::string movementKeys;
    std::string panKeys;
  } cases[] = {
      {"another file type", Container(1281, 256, [&](auto* c) { PathChunk(c, 256, movement); }), false, keysBefore,
       keysBefore},
      // The pan path stays as it was: empty in a preset made for the load.
      {"only the movement path", Container(3842, 256, [&](auto* c) { PathChunk(c, 256, movement); }), true,
       movementKeys, keysBefore},
      {"any version, other chunks skipped", Container(3842, 999, [&](auto* c) {
         // An unknown chunk comes first and the pan path precedes the movement path, so neither
         // the position nor the order of chunks may matter to the load.
         c->BeginWriteChunk(300);
         c->WriteString("fremd");
         c->EndWriteChunk();
         PathChunk(c, 257, pan);
         PathChunk(c, 256, movement);
       }),
       true, movementKeys, panKeys},
      {"a damaged movement path empties the pan path read after it", Container(3842, 256, [&](auto* c) {
         c->BeginWriteChunk(256);
         // The empty block stands where the reference rectangle belongs. The next one announces
         // one key of a class other than TTimeRectValue and holds no key data.
         c->BeginWriteSubChunk();
         c->EndWriteSubChunk();
         c->BeginWriteSubChunk();
         c->WriteInteger(1);
         c->WriteString("TTimeIntegerValue");
         c->EndWriteSubChunk();
         c->EndWriteChunk();
         PathChunk(c, 257, pan);
       }),
       false, "", ""},
      {"more chunks announced than stored", [&] {
         TCurveBytes bytes = Container(3842, 256, [&](auto* c) { PathChunk(c, 256, movement); });
         // One chunk is stored but five are announced. The movement path is read before the load
         // runs out of chunks, so the result is false although its new keys remain.
         bytes[16] = 5;  // the header's chunk count
         return bytes;
       }(),
       false, movementKeys, keysBefore},
  };
  for (const auto& c : cases) {
    TOwnedObject<TCombinedMovementPath> preset(NewObject<TCombinedMovementPath>());
    preset->MovementPath->Curve->AddKey(RectKey(7, 1, 1, 1, 1));
    preset->PanZoomPath->Curve->AddKey(RectKey(7, 1, 1, 1, 1));
    EXPECT_EQ(LoadPreset(*preset, c.bytes), c.result) << c.name;
    // Stops here if a failed load left a path null, since the next lines dereference both.
    ASSERT_TRUE(preset->MovementPath && preset->PanZoomPath) << c.name;
    EXPECT_EQ(Describe(*preset->MovementPath->Curve), c.movementKeys) << c.name;
    EXPECT_EQ(Describe(*preset->PanZoomPath->Curve), c.panKeys) << c.name;
  }
}

TEST_F(MovementPathTest, AFailedSaveLeavesTheOldPresetFile) {
  TTempFolder folder;
  const std::string fileName = folder / "Fahrt.amp";
  TOwnedObject<TCombinedMovementPath> preset = SamplePreset();
  ASSERT_TRUE(preset->SaveToFile(fileName));
  const std::string saved = DescribePreset(*preset);

  TOwnedObject<TCombinedMovementPath> incomplete(NewObject<TCombinedMovementPath>());
  // Without its pan path the preset cannot be saved, and the attempt uses the name of the existing
  // file, which must still load with its old keys.
  incomplete->PanZoomPath.reset();
  EXPECT_FALSE(incomplete->SaveToFile(fileName));
  TOwnedObject<TCombinedMovementPath> loaded(NewObject<TCombinedMovementPath>());
  ASSERT_TRUE(loaded->LoadFromFile(fileName));
  EXPECT_EQ(DescribePreset(*loaded), saved);

  EXPECT_FALSE(preset->SaveToFile(folder / "fehlt/Fahrt.amp"));
  EXPECT_FALSE(loaded->LoadFromFile(folder / "fehlt.amp"));
  // Four bytes are too few for a container header. Unlike a damaged chunk, a file that cannot be
  // opened as a container leaves the keys already held unchanged.
  EXPECT_FALSE(loaded->LoadFromFile(folder.Write("kaputt.amp", "ORVF")));
  EXPECT_EQ(DescribePreset(*loaded), saved);
}

TEST_F(MovementPathTest, LoadingAPathReplacesItsKeysAndKeepsTheStreamInOrder) {
  TOwnedObject<TCombinedMovementPath> sample = SamplePreset();
  TOwnedObject<TMovementPath> empty(NewObject<TMovementPath>());
  TOwnedObject<TMovementPath> damaged(NewObject<TMovementPath>());
  damaged->Curve->AddKey(RectKey(0, 1, 2, 3, 4));
  const struct {
    const char* name;
    TCurveBytes bytes;
    bool result;
    std::string keys;
  } cases[] = {
      {"a stored path", CurveWritten([&](auto* s) { sample->MovementPath->SaveToStream(s); }), true,
       Describe(*sample->MovementPath->Curve)},
      {"an empty path", CurveWritten([&](auto* s) { empty->SaveToStream(s); }), true, ""},
      {"a key cut short inside its block", CurveWritten([&](auto* s) {
         // A path is two blocks, the reference rectangle and then the keys; the first is left
         // empty here.
         s->BeginWriteSubChunk();
         s->EndWriteSubChunk();
         s->BeginWriteSubChunk();
         // Two keys are announced, but after the first complete one only a single integer follows.
         // The load fails and keeps the key it could read.
         s->WriteInteger(2);
         s->WriteString("TTimeRectValue");
         damaged->Curve->GetKey(0)->SaveToStream(s);
         s->WriteInteger(9);
         s->EndWriteSubChunk();
       }),
       false, Describe(*damaged->Curve)},
      {"a rectangle block too short", CurveWritten([&](auto* s) {
         s->BeginWriteSubChunk();
         s->EndWriteSubChunk();
         s->BeginWriteSubChunk();
         s->WriteInteger(1);
         s->WriteString("TTimeRectValue");
         s->WriteInteger(0);
         s->WriteByte(etHard);
         s->WriteInteger(1);
         s->WriteInteger(2);
         // The inner block ends after one integer. The 4 written behind it lies outside, so a read
         // running past the block's end would pick it up instead of failing. The incomplete key is
         // not kept.
         s->BeginWriteSubChunk();
         s->WriteInteger(3);
         s->EndWriteSubChunk();
         s->WriteInteger(4);
         s->EndWriteSubChunk();
       }),
       false, ""},
  };
  for (const auto& c : cases) {
    TCurveBytes bytes = c.bytes;
    // Least significant byte first: 0x39 + 0x30 * 256 = 57 + 12288 = 12345. Reading this value
    // shows that the load stopped exactly behind the path, even when it failed.
    for (std::uint8_t byte : {0x39, 0x30, 0x00, 0x00}) bytes.push_back(byte);  // 12345 after the path
    TOwnedObject<TMovementPath> path(NewObject<TMovementPath>());
    // This key has to be gone in every case, failed loads included.
    path->Curve->AddKey(RectKey(99, 1, 1, 1, 1));
    std::int32_t after = 0;
    EXPECT_EQ(ReadCurveBytes(
                  bytes, [&](TOrvStreamWinTypes* s) { return path->LoadFromStream(s); },
                  [&](TOrvStreamWinTypes* s) { after = s->GetInteger(); }),
              c.result)
        << c.name;
    EXPECT_EQ(Describe(*path->Curve), c.keys) << c.name;
    EXPECT_EQ(after, 12345) << c.name;
  }
}

TEST_F(MovementPathTest, AssignCopiesTheCurveAndClearStartsAnEmptyOne) {
  TOwnedObject<TCombinedMovementPath> sample = SamplePreset();
  TOwnedObject<TMovementPath> path(NewObject<TMovementPath>());
  path->Assign(sample->MovementPath.get());
  EXPECT_EQ(Describe(*path->Curve), Describe(*sample->MovementPath->Curve));
  // Equal text but different key objects: Assign copies the keys instead of sharing them.
  EXPECT_NE(path->Curve->GetKey(0), sample->MovementPath->Curve->GetKey(0));
  // Kept for comparing addresses only; after Clear the old curve may be gone, so it must not be
  // dereferenced.
  const TTimeToRectValue* before = path->Curve.get();
  path->Clear();
  EXPECT_NE(path->Curve.get(), nullptr);
  EXPECT_EQ(path->Curve->GetCount(), 0);
  EXPECT_NE(path->Curve.get(), before);

  TMovementPathItem item("/home/anna/.local/share/Brisvue/Movement/Zoom.amp");
  EXPECT_EQ(item.FileName, "/home/anna/.local/share/Brisvue/Movement/Zoom.amp");
}

TEST_F(MovementPathTest, TheSettingsClassIsAProgramWideSettingUnderGrundeinstellungen) {
  TProgramProperties* list = ModuleProgramProperties();
  ASSERT_NE(list, nullptr);
  TPropertiesListItem* item = list->FindItemByClass(ClassOf<TMovementPathProperties>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  EXPECT_TRUE(item->OwnsProperties);
  // The suite's setup has already made this call, so a repeated registration would show as a
  // second entry in the count below.
  InitializeMovementPath();  // once only
  int entries = 0;
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetProperties(i)->ClassType() == ClassOf<TMovementPathProperties>()) ++entries;
  EXPECT_EQ(entries, 1);

  std::string names;
  item->Properties->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TMovementPathPropertyEditorFrame");
}

}  // namespace
