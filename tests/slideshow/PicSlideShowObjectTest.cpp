// The picture objects: stored forms (current and older versions), file
// names, effects, geometry, frames on the recording player, prepared size,
// the extension list and filter, thumbnails.
#include "PlayerTestObjects.h"

#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/vcl/StringList.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/MetaDataInt.h"
#include "pictures/ToolRun.h"
#include "platform/ModuleResources.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideShowThumbnailInfo.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Colours are alpha, red, green, blue from the high byte down. Play clears the back buffer to this
// blue, so a pixel that is still blue was not drawn on.
constexpr TColor32 kBlue = 0xFF0000FF;
constexpr TColor32 kRed = 0xFFFF0000;

// Receives what the older documents stored as metadata.
class TBlockTarget : public TInterfaceImp, public IExifDataTarget, public IIPTCDataTarget, public IJPEGCommentTarget {
  BV_CLASS(TBlockTarget, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IExifDataTarget, IIPTCDataTarget, IJPEGCommentTarget)
public:
  TBlockTarget() = default;
  // Each setter only keeps its block. A string that is still empty after a read means that
  // nothing, or an empty block, was handed over.
  void SetExifData(const std::string& block) override { Exif = block; }
  void SetIPTCData(const std::string& block) override { Iptc = block; }
  void SetJPEGComment(const std::string& comment) override { Comment = comment; }
  std::string Exif, Iptc, Comment;
};

// An effects picture whose metadata containers are one recording target.
class TRecordingPicObject : public TExtPicSlideShowObject {
  BV_CLASS(TRecordingPicObject, TExtPicSlideShowObject)
public:
  // Target is declared before Hold and so is initialised first, which Hold's initialiser relies
  // on. The cast picks one of the three interfaces to hold the object by.
  TRecordingPicObject() : Target(NewObject<TBlockTarget>()), Hold(static_cast<IExifDataTarget*>(Target)) {}
  bool GetContainer(const TGUID& iid, IPtr<IInterface>& container) override {
    // One reference answers for all three ids, so the three blocks of a document end up side by
    // side in the same Target. Other ids take the inherited way.
    if (iid == IIDOf<IExifDataTarget>() || iid == IIDOf<IIPTCDataTarget>() || iid == IIDOf<IJPEGCommentTarget>()) {
      container = Hold;
      return true;
    }
    return Inherited::GetContainer(iid, container);
  }
  // A plain pointer for the tests to look through; the reference in Hold is what keeps the target
  // alive.
  TBlockTarget* Target;
  IPtr<IInterface> Hold;
};

// A whole bitmap file in memory, filled with a single colour. The string is built with an explicit
// length because the data contains zero bytes.
std::string BmpBytes(std::int32_t width, std::int32_t height, TColor32 color) {
  TBitmap32 bitmap;
  bitmap.SetSize(width, height);
  bitmap.Clear(color);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

std::string BytesOfStream(TMemoryStream& memory) {
  return std::string(static_cast<const char*>(memory.Memory()), static_cast<std::size_t>(memory.GetSize()));
}

// Makes a rectangle key from edges given as fractions of the whole, where 1 is the full width or
// height. Edges may lie outside 0 to 1. The key belongs to nobody until AddKey takes it.
TTimeRectValue* RectKey(std::int32_t time, double l, double t, double r, double b, std::uint8_t flag = 1) {
  auto* key = NewObject<TTimeRectValue>();
  key->Time = time;
  RelativeToRectKey(TDoubleRect{l, t, r, b}, key);
  // Set after the conversion, so the caller's flag stands whatever the conversion puts there. With
  // 1 the picture's aspect is fitted into the rectangle; tests that want the rectangle filled
  // exactly pass 0.
  key->KeyFlag = flag;
  return key;
}

// Reads bytes as object data of a document of that version.
bool ReadAsVersion(TSlideShowObject* object, const std::string& bytes, std::int32_t version) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing left the position at the end; without going back the read would find no data.
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  stream->SetFileType(SlideShowFileType);
  // The bytes are bare object data without a file header, so the type and version that steer the
  // read must be set by hand before ReadData.
  stream->SetFileVersion(version);
  return object->ReadData(stream.get());
}

// Gives each test a temporary directory of its own, the registered picture classes and a recording
// player. Files written by one test can't be seen by another.
class PicObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bvpicXXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real directory name only after
    // this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    // The library's start-up may have registered them already.
    OwnRegistration = GetClass("TExtPicSlideShowObject") == nullptr;
    // Only classes registered here are unregistered in TearDown; a registration made at start-up
    // must survive for the tests that run later.
    if (OwnRegistration) RegisterPicSlideShowObjectClasses();
  }
  void TearDown() override {
    if (OwnRegistration) UnregisterPicSlideShowObjectClasses();
    std::error_code error;
    // The overload with an error code doesn't throw, so a directory that can't be removed doesn't
    // fail the test.
    fs::remove_all(Dir, error);
  }
  std::string WritePicture(const std::string& name, std::int32_t width, std::int32_t height, TColor32 color) {
    const std::string path = Dir + "/" + name;
    const std::string bytes = BmpBytes(width, height, color);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Prepares object for an output of width × height and plays one frame at time.
  std::int32_t Play(TBaseBitmapSlideShowObject* object, std::int32_t width, std::int32_t height, std::int64_t time) {
    Player.OutputRect = Rect(0, 0, width, height);
    Player.BackBuffer.SetSize(width, height);
    // A known background: what the object leaves untouched stays blue, and what it blends shows
    // how much blue is left.
    Player.BackBuffer.Clear(kBlue);
    Player.ShowTime = time;
    TBitmap32 output;
    output.SetSize(width, height);
    object->Initialize(&output, &Player);
    // Answers the player's waiting time: -1 asks for the next frame at once, other values are the
    // milliseconds for which the picture stays as it is.
    return object->PlayFrame(&Player, false);
  }

  std::string Dir;
  bool OwnRegistration = false;
  TRecordingPlayer Player;
};

}  // namespace

// --- stored data ---

TEST_F(PicObjectTest, EffectsRoundTripAndUnknownTransition) {
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  object->SetFileName("bilder/a.bmp");
  TTimeToIntegerValue* curve = object->CreateTransparencyCurve();
  for (auto [time, value] : {std::pair{0, 0}, std::pair{1000, 255}}) {
    auto* key = NewObject<TTimeIntegerValue>();
    key->Time = time;
    key->Value = value;
    curve->AddKey(key);
  }
  // A new object's pan and movement paths already hold one key each, which is why two are expected
  // after the round trip although one is added here.
  object->GetPanZoomPath()->AddKey(RectKey(2000, 0.25, 0.25, 0.75, 0.75));
  object->GetMovementPath()->AddKey(RectKey(3000, 0, 0, 0.5, 0.5));
  TMemoryStream memory;
  ASSERT_TRUE(object->SaveToStream(&memory));

  TOwnedObject<TExtPicSlideShowObject> read(NewObject<TExtPicSlideShowObject>());
  memory.Seek(0, soBeginning);
  ASSERT_TRUE(read->LoadFromStream(&memory));
  EXPECT_EQ(read->GetStoredName(), "bilder/a.bmp");
  ASSERT_NE(read->GetTransparencyCurve(), nullptr);
  EXPECT_EQ(read->GetTransparencyCurve()->GetCount(), 2);
  EXPECT_EQ(read->GetTransparencyCurve()->GetValueAt(1000), 255);
  EXPECT_EQ(read->GetPanZoomPath()->GetCount(), 2);
  EXPECT_EQ(read->GetMovementPath()->GetCount(), 2);
  // Nobody set a transition: a new effects object starts with the random one, and it comes back
  // through its stored class name.
  ASSERT_NE(read->GetTransition(), nullptr);
  EXPECT_TRUE(read->GetTransition()->InheritsFrom(ClassOf<TRandomTransitionPlugin>()));

  // Without curve and with a transition class nobody registered.
  object->FreeTransparencyCurve();
  std::string bytes;
  {
    TMemoryStream again;
    ASSERT_TRUE(object->SaveToStream(&again));
    bytes = BytesOfStream(again);
  }
  const std::string known = "TRandomTransitionPlugin";
  // The class name is stored as plain text, so it can be found and changed in the bytes.
  const std::size_t at = bytes.find(known);
  ASSERT_NE(at, std::string::npos);
  // The new name has the same number of characters, so the lengths stored around it still fit and
  // only the class lookup fails.
  bytes.replace(at, known.size(), "TRandomTransitionPlugiX");
  TMemoryStream changed;
  changed.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  changed.Seek(0, soBeginning);
  TOwnedObject<TExtPicSlideShowObject> stranger(NewObject<TExtPicSlideShowObject>());
  ASSERT_TRUE(stranger->LoadFromStream(&changed));
  // An unknown class costs the object its transition but not the rest: the read succeeds and the
  // file name is there.
  EXPECT_EQ(stranger->GetTransition(), nullptr);
  EXPECT_EQ(stranger->GetTransparencyCurve(), nullptr);
  EXPECT_EQ(stranger->GetStoredName(), "bilder/a.bmp");

  // A cut anywhere fails the read.
  for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t(40)}) {
    TMemoryStream part;
    part.WriteBuffer(bytes.data(), static_cast<std::int64_t>(cut));
    part.Seek(0, soBeginning);
    TOwnedObject<TExtPicSlideShowObject> broken(NewObject<TExtPicSlideShowObject>());
    // The three cuts lose just the last byte, half of the data, and all but the first 40 bytes.
    // The printed number tells which one was accepted.
    EXPECT_FALSE(broken->LoadFromStream(&part)) << cut;
  }
}

// The stored layout goes into the key a new object has: an object read back
// is the object that was written, key flag included.
TEST_F(PicObjectTest, StoredLayoutReadsBackIntoTheSameKey) {
  TOwnedObject<TPicSlideShowObject> object(NewObject<TPicSlideShowObject>());
  object->SetFileName("a.jpg");
  object->SetPosition(TDoubleRect{0.25, 0, 1, 0.5});
  TMemoryStream memory;
  ASSERT_TRUE(object->SaveToStream(&memory));
  TOwnedObject<TPicSlideShowObject> read(NewObject<TPicSlideShowObject>());
  memory.Seek(0, soBeginning);
  ASSERT_TRUE(read->LoadFromStream(&memory));
  // Still one key: the stored layout is put into the key the new object has, not added as a second
  // one.
  ASSERT_EQ(read->GetPosition()->GetCount(), 1);
  const auto* written = static_cast<TTimeRectValue*>(object->GetPosition()->GetKey(0));
  const auto* back = static_cast<TTimeRectValue*>(read->GetPosition()->GetKey(0));
  EXPECT_EQ(back->KeyFlag, written->KeyFlag);
  EXPECT_EQ(back->X, written->X);
  EXPECT_EQ(back->Width, written->Width);
  EXPECT_EQ(back->Height, written->Height);
}

// Makes older documents out of current bytes by cutting away the blocks they lack, then appends
// the metadata tail they had. The recording target shows whether the EXIF, IPTC and comment blocks
// were handed on.
TEST_F(PicObjectTest, OlderDocumentsCarryStoredMetaData) {
  TOwnedObject<TRecordingPicObject> object(NewObject<TRecordingPicObject>());
  object->SetFileName("a.jpg");
  object->SetTransition(nullptr);
  TMemoryStream memory;
  ASSERT_TRUE(object->SaveToStream(&memory));
  // The current form begins with the metadata block (9 bytes) and the GUID
  // block (20 bytes), which documents before 776 and 777 do not have.
  std::string bytes = BytesOfStream(memory);
  // Reads the 32-bit length at the head of a block. It counts its own four bytes, so position plus
  // length is the start of the next block. The copy avoids reading an integer from an unaligned
  // address.
  const auto lengthAt = [&](std::size_t at) {
    std::int32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    return static_cast<std::size_t>(n);
  };
  ASSERT_GT(bytes.size(), 40u);
  const std::size_t metaData = lengthAt(0);
  // Makes sure that the second block is the 20-byte GUID block before both are cut off; if the
  // stored form changes, the test stops here and not in a confusing later failure.
  ASSERT_EQ(lengthAt(metaData), 20u);
  const std::string older = bytes.substr(metaData + 20);
  // Before 774 there is no draw-flag block (length 5, True) either.
  const std::string drawFlag("\x05\x00\x00\x00\x01", 5);
  const std::size_t flagAt = older.find(drawFlag, 1);
  ASSERT_NE(flagAt, std::string::npos);
  const std::string oldest = older.substr(0, flagAt) + older.substr(flagAt + drawFlag.size());

  // A string is stored with a length that does not count itself, unlike a chunk's: "EXIF" takes 4
  // + 4 = 8 bytes.
  const auto str = [](const std::string& text) {
    const std::int32_t n = static_cast<std::int32_t>(text.size());
    return std::string(reinterpret_cast<const char*>(&n), 4) + text;
  };
  // A chunk's length includes its own four bytes, so an empty chunk stores 4. The three strings
  // below take 8 + 8 + 13 = 29 bytes; the inner chunk then stores 33 and the outer one 37.
  const auto chunk = [](const std::string& content) {
    const std::int32_t n = static_cast<std::int32_t>(content.size() + 4);
    return std::string(reinterpret_cast<const char*>(&n), 4) + content;
  };
  const std::string blocks = str("EXIF") + str("IPTC") + str("Kommentar");

  // Tail is what follows the object's data: a flag byte and, when that is 1, a chunk within a
  // chunk. Handed tells whether the strings in it must reach the target.
  struct TCase {
    std::int32_t Version;
    std::string Tail;
    bool Handed;
  } cases[] = {
      {775, std::string(1, '\1') + chunk(chunk(blocks)), true},
      {775, std::string(1, '\1') + chunk(chunk("")), false},
      {775, std::string(1, '\0'), false},
      // Up to 768 the inner block is skipped whatever it holds.
      {768, std::string(1, '\1') + chunk(chunk(blocks)), false},
  };
  for (const TCase& c : cases) {
    TOwnedObject<TRecordingPicObject> read(NewObject<TRecordingPicObject>());
    // The bytes must match the version they are read as: the 768 row is below 774 and so takes the
    // form without the draw-flag block.
    ASSERT_TRUE(ReadAsVersion(read.get(), (c.Version < 774 ? oldest : older) + c.Tail, c.Version)) << c.Version;
    EXPECT_EQ(read->GetStoredName(), "a.jpg");
    // The flag byte is kept as it was stored, even where the block behind it is skipped.
    EXPECT_EQ(read->GetStoredMetaData(), c.Tail[0]);
    EXPECT_EQ(read->Target->Exif, c.Handed ? "EXIF" : "");
    EXPECT_EQ(read->Target->Iptc, c.Handed ? "IPTC" : "");
    EXPECT_EQ(read->Target->Comment, c.Handed ? "Kommentar" : "");
  }
  // The flag promises a block that is missing.
  TOwnedObject<TRecordingPicObject> read(NewObject<TRecordingPicObject>());
  // The data ends right after the flag, so the read must fail and not take the block for an empty
  // one.
  EXPECT_FALSE(ReadAsVersion(read.get(), older + std::string(1, '\1'), 775));
}

TEST_F(PicObjectTest, PlainPictureRoundTripAndCopy) {
  TOwnedObject<TPicSlideShowObject> object(NewObject<TPicSlideShowObject>());
  object->SetFileName("/bilder/b.png");
  object->SetAlignment(6);
  TMemoryStream memory;
  ASSERT_TRUE(object->SaveToStream(&memory));
  TOwnedObject<TPicSlideShowObject> read(NewObject<TPicSlideShowObject>());
  memory.Seek(0, soBeginning);
  ASSERT_TRUE(read->LoadFromStream(&memory));
  EXPECT_EQ(read->GetStoredName(), "/bilder/b.png");
  EXPECT_EQ(read->GetAlignment(), 6);
  // The clone comes back as the base class, hence the cast; its stored name keeps the full path
  // while the display name is only the last part.
  TOwnedObject<TSlideShowObject> copy = object->Clone();
  EXPECT_EQ(static_cast<TPicSlideShowObject*>(copy.get())->GetStoredName(), "/bilder/b.png");
  EXPECT_EQ(copy->GetDisplayName(), "b.png");
  // The two classes differ by one stage: preparing a picture with effects takes 11 steps, a plain
  // one 10.
  EXPECT_EQ(object->GetInitializationStageCount(), 10);
  EXPECT_EQ(TOwnedObject<TExtPicSlideShowObject>(NewObject<TExtPicSlideShowObject>())->GetInitializationStageCount(),
            11);
}

// --- file names ---

TEST_F(PicObjectTest, FileNameChangesAndReplacement) {
  const std::string path = WritePicture("c.bmp", 8, 8, kRed);
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  std::vector<std::uint16_t> codes;
  object->OnChange = [&](TObject*, std::uint16_t code, TObject*) { codes.push_back(code); };
  object->SetFileName(path);
  // Exactly one notification with code 40; the second SetFileName below, with the same name, must
  // add none.
  EXPECT_EQ(codes, std::vector<std::uint16_t>{40});
  object->GetThumbnailData();
  ASSERT_NE(object->GetThumbnailData(), nullptr);
  TThumbnailHelper* kept = object->GetThumbnailData();
  object->SetFileName(path);  // the same: nothing
  EXPECT_EQ(codes.size(), 1u);
  // The same pointer as before: setting an equal name must not throw away the thumbnail data.
  EXPECT_EQ(object->GetThumbnailData(), kept);

  EXPECT_EQ(object->GetFileName(), path);
  EXPECT_EQ(object->GetResolvedFileNames()->GetCount(), 1);
  // Replacing works only on a match with the old name. This call names another file and leaves the
  // object alone; the next names the stored path and changes it.
  object->ReplaceFileName("other.bmp", "x.bmp");
  EXPECT_EQ(object->GetStoredName(), path);
  object->ReplaceFileName(path, "d.bmp");
  EXPECT_EQ(object->GetStoredName(), "d.bmp");
  // A name that does not resolve: no resolved names, the stored one listed.
  EXPECT_EQ(object->GetResolvedFileNames()->GetCount(), 0);
  EXPECT_EQ(object->GetFileNames()->Get(0), "d.bmp");
  EXPECT_TRUE(Supports<IPictureFilename>(object.get()));
  EXPECT_TRUE(Supports<IFilename>(object.get()));
  EXPECT_TRUE(Supports<IPanZoomPath>(object.get()));
  EXPECT_TRUE(Supports<IMovementPath>(object.get()));
  EXPECT_TRUE(Supports<ITransparencyCurve>(object.get()));
}

// --- effects and geometry ---

TEST_F(PicObjectTest, TwoPanKeysDropTheTransition) {
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  object->SetFileName(WritePicture("e.bmp", 40, 30, kRed));
  // A movement that only shifts keeps the transition.
  object->GetMovementPath()->AddKey(RectKey(1000, 0.5, 0, 1.5, 1));
  TBitmap32 output;
  output.SetSize(80, 60);
  Player.OutputRect = Rect(0, 0, 80, 60);
  ASSERT_TRUE(object->Initialize(&output, &Player));
  EXPECT_NE(object->GetTransition(), nullptr);
  object->StopPlaying();

  // The second pan key, after the one each new object has. Now the section shown changes with
  // time, and Initialize itself removes the transition from the object.
  object->GetPanZoomPath()->AddKey(RectKey(1000, 0, 0, 0.5, 0.5));
  ASSERT_TRUE(object->Initialize(&output, &Player));
  EXPECT_EQ(object->GetTransition(), nullptr);
}

TEST_F(PicObjectTest, ChangingTransparencyAsksForTheNextFrame) {
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  object->SetFileName(WritePicture("f.bmp", 40, 30, kRed));
  // Without a transition the curve is the only thing that changes the frame, so the answered time
  // comes from the curve alone.
  object->SetTransition(nullptr);
  object->SetDuration(5000);
  object->SetStartTime(0);
  TTimeToIntegerValue* curve = object->CreateTransparencyCurve();
  for (auto [time, value] : {std::pair{0, 0}, std::pair{1000, 255}}) {
    auto* key = NewObject<TTimeIntegerValue>();
    key->Time = time;
    key->Value = value;
    curve->AddKey(key);
  }
  // 500 ms lies halfway between the keys 0 and 255, at an opacity of about 127. The curve is still
  // rising, so the next frame is wanted at once.
  EXPECT_EQ(Play(object.get(), 40, 30, 500), -1);
  // Half transparent red over blue.
  const TColor32 mixed = Player.BackBuffer.Pixel(20, 15);
  // Wide limits on purpose: both colours must be clearly present, but the exact rounding of the
  // blend is left open.
  EXPECT_GT((mixed >> 16) & 0xFF, 0x40u);
  EXPECT_GT(mixed & 0xFF, 0x40u);
  object->StopPlaying();
  // After the last key the curve stands still: the remaining time.
  EXPECT_EQ(Play(object.get(), 40, 30, 2000), 3000);
  EXPECT_EQ(Player.BackBuffer.Pixel(20, 15), kRed);
}

// A combining draw mode survives the preparation of a picture with effects,
// and a fading picture keeps combining, weighted by its opacity.
TEST_F(PicObjectTest, CombiningDrawModesKeepTheirCombineWhileFading) {
  // Red 0x20, green 0x40, blue 0x60. Added to the blue background, red and green come through as
  // they are and blue stops at 0xFF, which gives 0xFF2040FF. At opacity 128 about half is added,
  // 0x10 and 0x20; at 0 the background stays.
  const std::string file = WritePicture("c.bmp", 40, 30, 0xFF204060);
  struct TCase {
    std::int32_t Opacity;  // -1: no transparency curve
    TColor32 Expected;     // over blue
  };
  for (const TCase& c : {TCase{-1, 0xFF2040FF}, TCase{255, 0xFF2040FF}, TCase{128, 0xFF1020FF}, TCase{0, 0xFF0000FF}}) {
    TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
    object->SetFileName(file);
    object->SetTransition(nullptr);
    // A filled background would cover the blue that the picture has to be added to.
    object->SetFillBackground(false);
    object->SetDrawMode(bdmAdd);
    object->SetDuration(5000);
    object->SetStartTime(0);
    if (c.Opacity >= 0) {
      auto* key = NewObject<TTimeIntegerValue>();
      // The only key, so the opacity is the same at whatever time the frame is played.
      key->Value = c.Opacity;
      object->CreateTransparencyCurve()->AddKey(key);
    }
    Play(object.get(), 40, 30, 100);
    const TColor32 pixel = Player.BackBuffer.Pixel(20, 15);
    // Channel by channel, with a difference of one allowed for the rounding of the weighted sum.
    for (int shift : {0, 8, 16, 24})
      EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((c.Expected >> shift) & 0xFF), 1)
          << "opacity " << c.Opacity << " channel " << shift;
  }
}

TEST_F(PicObjectTest, GeometryPlacesThePictureByAspectAndAlignment) {
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  // The key fits the picture's aspect inside its rectangle.
  static_cast<TTimeRectValue*>(object->GetMovementPath()->GetKey(0))->KeyFlag = 1;
  // A 100 × 50 picture in 400 × 300 can grow by min(400 / 100, 300 / 50) = 4 to 400 × 200. The 100
  // rows left over are split, so it reaches from 50 to 250.
  TBitmapGeometry g = object->ComputeGeometry(0, 400, 300, 100, 50, true, false);
  EXPECT_DOUBLE_EQ(g.Dest.Left, 0);
  EXPECT_DOUBLE_EQ(g.Dest.Top, 50);
  EXPECT_DOUBLE_EQ(g.Dest.Right, 400);
  EXPECT_DOUBLE_EQ(g.Dest.Bottom, 250);
  EXPECT_DOUBLE_EQ(g.Source.Right, 100);
  EXPECT_DOUBLE_EQ(g.OffsetY, 0);
  // Alignment 6 puts the picture at the bottom. The shift may be in Dest or in OffsetY, so the
  // test checks their sum: 100 to 300.
  object->SetAlignment(6);
  g = object->ComputeGeometry(0, 400, 300, 100, 50, true, false);
  EXPECT_DOUBLE_EQ(g.Dest.Top + g.OffsetY, 100);
  EXPECT_DOUBLE_EQ(g.Dest.Bottom + g.OffsetY, 300);

  // A pan key reaching beyond the picture is clipped, the destination with it.
  object->SetAlignment(0);
  // Neither the object nor the key (flag 0) keeps the aspect now, so the section is stretched over
  // the whole output and the numbers below follow from the clipping alone.
  object->SetKeepAspect(false);
  object->GetPanZoomPath()->ClearKeys();
  object->GetPanZoomPath()->AddKey(RectKey(0, 0.5, 0, 1.5, 1, 0));
  // The key asks for columns 50 to 150 of a picture 100 wide. Only 50 to 100 exist, half of the
  // section, so the destination shrinks to its left half, 0 to 200.
  g = object->ComputeGeometry(0, 400, 300, 100, 50, false, true);
  EXPECT_DOUBLE_EQ(g.Source.Left, 50);
  EXPECT_DOUBLE_EQ(g.Source.Right, 100);
  EXPECT_DOUBLE_EQ(g.Dest.Left, 0);
  EXPECT_DOUBLE_EQ(g.Dest.Right, 200);
}

TEST_F(PicObjectTest, MissingFileDrawsThePlaceholder) {
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  object->SetFileName(Dir + "/fehlt.bmp");
  object->SetFillBackground(false);
  object->SetDuration(1000);
  object->SetStartTime(0);
  TBitmap32 output;
  output.SetSize(64, 48);
  // A picture that can't be loaded still counts as prepared; the failure is only told by
  // GetLoadFailed, so a show with a lost file goes on.
  EXPECT_TRUE(object->PrepareOutput(&output));
  EXPECT_TRUE(object->GetLoadFailed());
  EXPECT_TRUE(object->IsOutputReady());
  object->StopPlaying();
  // The placeholder stands still, so the whole duration of 1000 ms is answered.
  EXPECT_EQ(Play(object.get(), 64, 48, 0), 1000);
  // The black inside of the placeholder.
  EXPECT_NE(Player.BackBuffer.Pixel(5, 40), kBlue);
}

// The editors' quality (the "Vorschau" view) shows a picture smaller than it
// is as the full-size preview does: a grid of one-pixel lines every three
// pixels, shown seven times smaller, is an even grey at the grid's average
// (4/9 white), with none of the bands of whole lines or whole gaps the
// nearest pixel would alias it into; for both picture classes, drawn twice
// (the second time from the copy kept).
TEST_F(PicObjectTest, AFineGridShownSmallerInTheEditorsIsAnEvenGrey) {
  // At 2100 × 1400 the grid is shown seven times smaller on 300 × 200. Seven is no multiple of the
  // line distance of three, so picking single pixels would hit lines and gaps in turn.
  QImage grid(2100, 1400, QImage::Format_RGB32);
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) grid.setPixel(x, y, x % 3 == 0 || y % 3 == 0 ? 0xFF000000 : 0xFFFFFFFF);
  const std::string path = Dir + "/grid.png";
  ASSERT_TRUE(grid.save(QString::fromStdString(path), "PNG"));
  // Two of three columns and two of three rows are white, 4/9 of the area: 255 * 4 / 9 = 113 in
  // whole numbers.
  const int average = 255 * 4 / 9;
  // Counts the pixels whose green is more than 24 away from the average, so outside 89 to 137. Two
  // pixels at each border are left out, where the edge of the picture may blend differently.
  const auto banded = [average](const TBitmap32& output) {
    int far = 0;
    for (int y = 2; y < output.Height() - 2; ++y)
      for (int x = 2; x < output.Width() - 2; ++x)
        if (std::abs(int((output.Pixel(x, y) >> 8) & 0xFF) - average) > 24) ++far;
    return far;
  };
  const auto check = [&](TBaseBitmapSlideShowObject* object) {
    object->SetFillBackground(false);
    TBitmap32 output;
    output.SetSize(300, 200);
    // A failed assertion leaves only this lambda; the other picture class is still checked.
    ASSERT_TRUE(object->PrepareOutput(&output));
    for (int paint = 0; paint < 2; ++paint) {
      // Cleared before each paint, so the second one can't pass on the pixels of the first.
      output.Clear(clBlack32);
      object->DrawTo(&output, true, false);
      EXPECT_EQ(banded(output), 0) << "paint " << paint;
    }
  };
  {
    SCOPED_TRACE("a picture");
    TOwnedObject<TPicSlideShowObject> object(NewObject<TPicSlideShowObject>());
    object->SetFileName(path);
    check(object.get());
  }
  {
    SCOPED_TRACE("a picture with effects");
    TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
    object->SetFileName(path);
    check(object.get());
  }
}

TEST_F(PicObjectTest, PreparedSizeIsBoundedForLongMovingObjects) {
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  // The bitmap is handed over directly, so no file is read and the size depends only on the keys
  // and the output.
  TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
  bitmap->SetSize(100, 50);
  object->SetBitmap(std::move(bitmap));
  // Close to the largest 32-bit number, 2147483647. Time sums that go beyond the duration could
  // overflow, and a walk through it in small steps would hardly end, hence the generous limit of
  // 60 seconds below.
  object->SetDuration(2000000000);
  object->GetMovementPath()->AddKey(RectKey(1000000000, 0, 0, 0.5, 0.5));
  object->GetPanZoomPath()->AddKey(RectKey(1000, 0, 0, 0.5, 0.5));
  TRect source;
  std::int32_t width = 0, height = 0;
  const auto start = std::chrono::steady_clock::now();
  object->ComputePreparedSize(Rect(0, 0, 400, 300), 400, source, width, height, true, 300);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  EXPECT_EQ(source, Rect(0, 0, 100, 50));
  // The largest zoom: the whole output over half the picture.
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 400);
}

// --- extension list and filter ---

TEST_F(PicObjectTest, ExtensionListAndFilter) {
  TStringList& list = GetPictureExtensionList(true);
  ASSERT_GT(list.GetCount(), 0);
  for (int i = 0; i < list.GetCount(); ++i) {
    const std::string ext = list.Get(i);
    EXPECT_NE(ext, "SCR");
    for (char c : ext) EXPECT_FALSE(c >= 'a' && c <= 'z') << ext;
    if (i > 0) {
      // Strictly smaller, so the list is sorted and also free of duplicates.
      EXPECT_LT(list.Get(i - 1), ext);
    }
  }
  EXPECT_GE(list.IndexOf("BMP"), 0);
  EXPECT_EQ(CopyPictureExtensionList()->GetCount(), list.GetCount());

  const std::string filter = BuildPictureFilter(true, true);
  // rfind with position 0 can match only at the very start, so this asks whether the filter begins
  // with the entry for all pictures.
  EXPECT_EQ(filter.rfind("Alle Bilder|", 0), 0u) << filter;
  const std::string end = "|Alle Dateien (*.*)|*.*";
  // Checked first, because the subtraction in the next line would wrap around for a shorter
  // filter.
  ASSERT_GE(filter.size(), end.size());
  EXPECT_EQ(filter.substr(filter.size() - end.size()), end);
  EXPECT_EQ(filter.find('\n'), std::string::npos);
  const std::string plain = BuildPictureFilter(false, false);
  EXPECT_EQ(plain.find("Alle "), std::string::npos);
  // The patterns are in small letters although the extension list holds capitals.
  EXPECT_NE(plain.find("*.bmp"), std::string::npos);
}

// --- thumbnails ---

TEST_F(PicObjectTest, ThumbnailFromTheInfosSettings) {
  TOwnedObject<TPicSlideShowObject> object(NewObject<TPicSlideShowObject>());
  object->SetFileName(WritePicture("g.bmp", 200, 100, kRed));
  TSlideShowThumbnailInfo info(object.get());
  EXPECT_EQ(info.ThumbnailSize, 120);
  // There is no thumbnail before MakeThumbnail, so the check after it really shows the effect of
  // that call.
  EXPECT_FALSE(object->IsThumbnailValid(&info));
  ASSERT_TRUE(object->MakeThumbnail(&info));
  EXPECT_TRUE(object->IsThumbnailValid(&info));
  EXPECT_EQ(object->GetPicture(), nullptr);  // the object's own picture untouched
  TOwnedObject<TBitmap32Imp> thumbnail = object->GetThumbnailBitmap(0, 0);
  ASSERT_TRUE(thumbnail);
  EXPECT_LE(thumbnail->Width(), 120);
  // A missing file makes none.
  object->SetFileName(Dir + "/fehlt.bmp");
  // The name has changed and the new file doesn't exist. The thumbnail made for the red picture
  // must not pass as valid for it.
  EXPECT_FALSE(object->MakeThumbnail(&info));
  EXPECT_FALSE(object->IsThumbnailValid(&info));
}

// The catalog's thumbnail of a fine pattern is an even grey whatever the
// picture's format: a grid of one-pixel lines every three pixels (4/9
// white), 3000 × 2000, shrunk to the 120 × 80 thumbnail. The nearest pixel
// would alias it into stripes of whole lines and whole gaps; a JPEG decoded
// at reduced scale is averaged by its decoder, and every other format must
// be averaged as well.
TEST_F(PicObjectTest, AFineGridsThumbnailIsAnEvenGreyInEveryFormat) {
  // Shrunk 25 times to 120 × 80, each thumbnail pixel stands for 25 × 25 grid pixels, enough for
  // an even average in every place.
  QImage grid(3000, 2000, QImage::Format_RGB32);
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) grid.setPixel(x, y, x % 3 == 0 || y % 3 == 0 ? 0xFF000000 : 0xFFFFFFFF);
  const std::string png = Dir + "/grid.png";
  ASSERT_TRUE(grid.save(QString::fromStdString(png), "PNG"));
  const std::string convert = FindInPath("convert");
  struct Format {
    const char* Extension;
    bool ByConvert;  // Qt writes no GIF and, without its extra plug-ins, no TIFF
  };
  const Format formats[] = {{"png", false}, {"bmp", false}, {"jpg", false}, {"gif", true}, {"tif", true}};
  const int average = 255 * 4 / 9;
  for (const Format& format : formats) {
    SCOPED_TRACE(format.Extension);
    // The extension is also part of the base name, so the PNG row copies to grid-png.png and not
    // onto its own source.
    const std::string path = Dir + "/grid-" + format.Extension + "." + format.Extension;
    if (format.ByConvert) {
      if (convert.empty()) {
        // A failure and not a silent skip, but only for this row: the loop goes on with the other
        // formats.
        ADD_FAILURE() << "convert is missing: the GIF and TIFF rows need ImageMagick (tools/install-deps.sh)";
        continue;
      }
      // Asks for full colour, so the TIFF is not stored with a reduced palette or as grey.
      const TRunResult run = RunProgram(convert, {png, "-type", "TrueColor", path});
      ASSERT_TRUE(run.Started && run.ExitCode == 0) << "convert " << path;
    } else if (std::string(format.Extension) != "png") {
      // With no format named, Qt goes by the file's extension. Quality 95 keeps the JPEG's own
      // losses small against the limit of 24.
      ASSERT_TRUE(grid.save(QString::fromStdString(path), nullptr, 95));
    } else {
      fs::copy_file(png, path);
    }
    TOwnedObject<TPicSlideShowObject> object(NewObject<TPicSlideShowObject>());
    object->SetFileName(path);
    TSlideShowThumbnailInfo info(object.get());
    ASSERT_TRUE(object->MakeThumbnail(&info));
    TOwnedObject<TBitmap32Imp> thumbnail = object->GetThumbnailBitmap(0, 0);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Width(), 120);
    EXPECT_EQ(thumbnail->Height(), 80);
    // Start values at the opposite ends, so the first pixel sets both. Checking the darkest and
    // the lightest pixel covers all the others; 113 ± 24 allows 89 to 137.
    int lowest = 255;
    int highest = 0;
    for (int y = 2; y < thumbnail->Height() - 2; ++y)
      for (int x = 2; x < thumbnail->Width() - 2; ++x) {
        const int green = int((thumbnail->Pixel(x, y) >> 8) & 0xFF);
        lowest = std::min(lowest, green);
        highest = std::max(highest, green);
      }
    EXPECT_GE(lowest, average - 24);
    EXPECT_LE(highest, average + 24);
  }
}

// --- inside a document ---

TEST_F(PicObjectTest, DocumentKeepsPicturesTheirEffectsAndThumbnails) {
  WritePicture("h.bmp", 64, 32, kRed);
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // Only a name: the show is saved to memory below. It must be set before the pictures are asked
  // for their files, because relative names are resolved against its directory.
  show->SetFileName(Dir + "/show.bvs");
  auto* plain = NewObject<TPicSlideShowObject>();
  auto* effects = NewObject<TExtPicSlideShowObject>();
  // The show owns its objects from here on; plain and effects stay usable as plain pointers while
  // it lives.
  show->Objects()->Add(plain);
  show->Objects()->Add(effects);
  plain->SetFileName("h.bmp");
  effects->SetFileName("fehlt.bmp");
  effects->GetPanZoomPath()->AddKey(RectKey(1500, 0.1, 0.1, 0.6, 0.6));
  EXPECT_EQ(plain->GetFileName(), Dir + "/h.bmp");  // relative to the document
  TSlideShowThumbnailInfo info(plain);
  EXPECT_EQ(info.DocumentFileName, Dir + "/show.bvs");
  ASSERT_TRUE(plain->MakeThumbnail(&info));
  TMemoryStream memory;
  ASSERT_TRUE(show->SaveToStream(&memory));

  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  // Set before loading, so that h.bmp leads to the same file as in the saved show.
  read->SetFileName(Dir + "/show.bvs");
  memory.Seek(0, soBeginning);
  EXPECT_NE(read->LoadFromStream(&memory), 0);
  ASSERT_EQ(read->Objects()->GetCount(), 2);
  ASSERT_TRUE(read->Objects()->Items(0)->InheritsFrom(ClassOf<TPicSlideShowObject>()));
  ASSERT_TRUE(read->Objects()->Items(1)->InheritsFrom(ClassOf<TExtPicSlideShowObject>()));
  auto* plainRead = static_cast<TPicSlideShowObject*>(read->Objects()->Items(0));
  auto* effectsRead = static_cast<TExtPicSlideShowObject*>(read->Objects()->Items(1));
  EXPECT_EQ(plainRead->GetStoredName(), "h.bmp");
  // The settings come from the first show's object, yet they fit here: the thumbnail was stored in
  // the document, and no new one is made.
  EXPECT_TRUE(plainRead->IsThumbnailValid(&info));
  EXPECT_EQ(effectsRead->GetStoredName(), "fehlt.bmp");
  EXPECT_EQ(effectsRead->GetPanZoomPath()->GetCount(), 2);
  // The stored name survives, but a file that isn't there resolves to an empty name.
  EXPECT_EQ(effectsRead->GetFileName(), "");
}

// A metafile in a show is drawn at the size it is shown, not drawn at its
// own small size and enlarged: a 40 × 20 EMF (a black box on white) played
// on a 400 × 200 output keeps the box's edges as sharp as lines drawn at
// that size (at most two pixels of grey each) on each way a picture object
// prepares its bitmap: whole, a section cut for a still pan key over a
// background, and the pan-and-zoom preparation.
TEST_F(PicObjectTest, AMetafileIsDrawnAtTheSizeItIsShown) {
  metafile_writer::TEmfWriter emf(40, 20);
  const std::uint32_t white = metafile_writer::ColorRef(255, 255, 255), black = metafile_writer::ColorRef(0, 0, 0);
  // The pen has the brush's colour, so no outline of another colour adds edges of its own.
  emf.Pen(white).Brush(white).Rectangle(0, 0, 40, 20);
  // On the 400 × 200 output everything is ten times larger: the box reaches from column 100 to 300
  // and from row 50 to 150, so row 100 crosses both of its upright edges.
  emf.Pen(black).Brush(black).Rectangle(10, 5, 30, 15);
  const std::string file = Dir + "/kasten.emf";
  std::ofstream(file, std::ios::binary) << emf.Bytes();
  const struct {
    const char* Name;
    bool FillBackground;
    bool PanKey;
  } cases[] = {
      {"whole", true, false},
      {"a section for a still pan key", true, true},
      {"panned and zoomed", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
    object->SetFileName(file);
    object->SetTransition(nullptr);
    object->SetFillBackground(c.FillBackground);
    object->SetStartTime(0);
    object->SetDuration(1000);
    if (c.PanKey) {
      // The box's left three quarters: its left edge stays in the picture.
      object->GetPanZoomPath()->ClearKeys();
      // The section is 30 of the 40 units wide and is stretched over 400 pixels. The box's left
      // edge, at 10, comes to about column 133; its right edge, at 30, falls on the border of the
      // output.
      object->GetPanZoomPath()->AddKey(RectKey(0, 0, 0, 0.75, 1, 0));
    }
    Play(object.get(), 400, 200, 0);
    ASSERT_FALSE(object->GetLoadFailed());
    int grey = 0, dark = 0, light = 0;
    for (int x = 0; x < 400; ++x) {
      const int level = (Player.BackBuffer.Pixel(x, 100) >> 8) & 0xFF;
      // Neither nearly black nor nearly white: a pixel blended across an edge. Enlarging a
      // 40-pixel drawing ten times would spread each edge over many such pixels.
      if (level > 16 && level < 240) ++grey;
      if (level <= 16) ++dark;
      if (level >= 240) ++light;
    }
    // Both colours must really be there; an empty output has no grey pixels either and would pass
    // the last check alone.
    EXPECT_GT(dark, 50);
    EXPECT_GT(light, 50);
    // Two edges with at most two grey pixels each.
    EXPECT_LE(grey, 4) << "grey pixels across the box's edges";
  }
}

TEST_F(PicObjectTest, BestQualityDrawsMovingPicturesBetweenPixels) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  ASSERT_NE(show->SlideShowProperties(), nullptr);
  // The setting belongs to the show, so the object is added to one instead of being played alone
  // as in the other tests.
  show->SlideShowProperties()->QualityMode = 0;
  auto* object = NewObject<TExtPicSlideShowObject>();
  show->Objects()->Add(object);
  object->SetFileName(WritePicture("i.bmp", 20, 10, kRed));
  object->SetTransition(nullptr);
  object->SetFillBackground(false);
  // The 20 × 10 picture goes into a rectangle of 20 × 20 pixels. Keeping its aspect would leave
  // part of that blue.
  object->SetKeepAspect(false);
  object->SetStartTime(0);
  object->SetDuration(10000);
  // From the left half to the right half of a 40 × 20 output: 20 pixels in
  // 1000 ms, half a pixel at 25 ms.
  object->GetMovementPath()->ClearKeys();
  for (auto [time, left] : {std::pair{0, 0.0}, std::pair{1000, 0.5}}) {
    TTimeRectValue* key = RectKey(time, left, 0, left + 0.5, 1, 0);
    key->EdgeType = etHard;
    object->GetMovementPath()->AddKey(key);
  }
  // Between the two keys the picture moves, so the next frame is wanted at once.
  EXPECT_EQ(Play(object, 40, 20, 25), -1);
  // 20 pixels * 25 / 1000 = 0.5, so the picture covers 0.5 to 20.5. Column 0 is half covered and
  // must be a mixture; drawing at whole pixels would give pure red or pure blue. Columns 10 and 30
  // lie well inside and outside.
  const TColor32 edge = Player.BackBuffer.Pixel(0, 5);
  EXPECT_NE(edge, kRed);
  EXPECT_NE(edge, kBlue);
  EXPECT_GT((edge >> 16) & 0xFF, 0x40u);
  EXPECT_EQ(Player.BackBuffer.Pixel(10, 5), kRed);
  EXPECT_EQ(Player.BackBuffer.Pixel(30, 5), kBlue);
}

TEST_F(PicObjectTest, EffectsThumbnailWearsTheBadge) {
  // Makes the test program's own resources known under this prefix, so the badge can be found
  // there; it is taken back at the end of the test.
  RegisterModuleResourcePrefix(HInstance(), "brisvueslideshowtest");
  const std::string path = WritePicture("j.bmp", 64, 48, kRed);
  TSlideShowThumbnailInfo info;
  TOwnedObject<TPicSlideShowObject> plain(NewObject<TPicSlideShowObject>());
  TOwnedObject<TExtPicSlideShowObject> effects(NewObject<TExtPicSlideShowObject>());
  plain->SetFileName(path);
  effects->SetFileName(path);
  ASSERT_TRUE(plain->MakeThumbnail(&info));
  ASSERT_TRUE(effects->MakeThumbnail(&info));
  TOwnedObject<TBitmap32Imp> without = plain->GetThumbnailBitmap(0, 0);
  TOwnedObject<TBitmap32Imp> with = effects->GetThumbnailBitmap(0, 0);
  ASSERT_TRUE(without && with);
  // The 16 × 16 green badge at half size in the corner, red elsewhere (JPEG
  // colours are near, not equal).
  const auto green = [](TColor32 c) { return ((c >> 8) & 0xFF) > 0xA0 && ((c >> 16) & 0xFF) < 0x60; };
  EXPECT_FALSE(green(without->Pixel(3, 3)));
  // At half size the badge covers 8 × 8 pixels from the corner, so 3, 3 lies inside it and 12, 12
  // outside.
  EXPECT_TRUE(green(with->Pixel(3, 3)));
  EXPECT_FALSE(green(with->Pixel(12, 12)));
  UnregisterModuleResourcePrefix(HInstance());
}

// Builds the older form by putting a stored point curve into the block that the current writer
// leaves empty. On reading, its points must become the rectangle keys of the movement path, with
// their size taken from the object's position.
TEST_F(PicObjectTest, OlderPointMovementBecomesRectangleKeys) {
  TOwnedObject<TExtPicSlideShowObject> object(NewObject<TExtPicSlideShowObject>());
  object->SetTransition(nullptr);
  object->SetPosition(TDoubleRect{0, 0, 0.5, 0.25});
  // A second pan key in the stored bytes, so that the check at the end can show that reading a
  // point movement drops it.
  object->GetPanZoomPath()->AddKey(RectKey(500, 0, 0, 0.5, 0.5));
  TMemoryStream memory;
  ASSERT_TRUE(object->SaveToStream(&memory));
  std::string bytes = BytesOfStream(memory);

  // The point curve as the older writer stored it.
  TOwnedObject<TTimeToVector2DValue> points(NewObject<TTimeToVector2DValue>());
  // Key coordinates are millionths of the whole: 100000 is 0.1 and 900000 is 0.9.
  for (auto [time, x] : {std::pair{0, 100000}, std::pair{2000, 900000}}) {
    auto* key = NewObject<TTimeVector2DValue>();
    key->Time = time;
    key->X = x;
    key->Y = 500000;
    points->AddKey(key);
  }
  TMemoryStream curveBytes;
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(&curveBytes, omEmbedded));
    stream->SetFileType(SlideShowFileType);
    stream->SetFileVersion(SlideShowFileVersion);
    ASSERT_TRUE(points->SaveToStream(stream.get()));
    // Closed before the bytes are taken, so the curve is written out completely.
    stream->Close();
  }
  const std::string curve = BytesOfStream(curveBytes);
  const std::int32_t flag = 1;
  // The block's length counts itself (4), the flag (4) and the curve behind them.
  const std::int32_t length = static_cast<std::int32_t>(4 + 4 + curve.size());
  const std::string filled = std::string(reinterpret_cast<const char*>(&length), 4) +
                             std::string(reinterpret_cast<const char*>(&flag), 4) + curve;
  // The empty fourth block, then the fifth without transition.
  const std::string empty("\x04\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00", 12);
  // Searched from the end, because the same twelve bytes could also turn up earlier in the data.
  const std::size_t at = bytes.rfind(empty);
  ASSERT_NE(at, std::string::npos);
  // Only the four bytes of the empty block are replaced. The eight bytes of the block after it
  // were matched just to find the right place and stay as they are.
  bytes.replace(at, 4, filled);

  TMemoryStream changed;
  changed.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  changed.Seek(0, soBeginning);
  TOwnedObject<TExtPicSlideShowObject> read(NewObject<TExtPicSlideShowObject>());
  ASSERT_TRUE(read->LoadFromStream(&changed));
  TTimeToRectValue* path = read->GetMovementPath();
  ASSERT_EQ(path->GetCount(), 2);
  const auto* first = static_cast<const TTimeRectValue*>(path->GetKey(0));
  const auto* second = static_cast<const TTimeRectValue*>(path->GetKey(1));
  EXPECT_EQ(first->X, 100000);
  // The size comes from the position set above: 0.5 wide and 0.25 high, so 500000 and 250000. The
  // place comes from the first point.
  EXPECT_EQ(first->Width, 500000);
  EXPECT_EQ(first->Height, 250000);
  EXPECT_EQ(second->Time, 2000);
  EXPECT_EQ(second->X, 900000);
  // Only the first key carries a size; the later one inherits the width, so the picture moves
  // without being scaled.
  EXPECT_EQ(second->Width, rsInheritPrevious);
  EXPECT_EQ(second->KeyFlag, 1);
  // The pan path is the whole picture again.
  EXPECT_EQ(read->GetPanZoomPath()->GetCount(), 1);
  EXPECT_TRUE(read->IsFirstPanKeyWhole());
}
