// The picture-text-sound object: the caption baked into the picture (against
// the text renderer drawing the same text) in every placement, the switch to
// blending for a caption outside the picture kept in the run, the ".wav"
// pick-up, the duration from the sound and the duck, the sound part, the
// transition, and the stored forms (current, and older ones built by hand).
#include "PlayerTestObjects.h"
#include "SettingsTestObjects.h"
#include "framework/TempFolder.h"
#include "platform/sound/SoundFixtures.h"

#include "framework/vcl/MemoryStream.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/TextSlideShowObject.h"
#include "tests/slideshow/ObjectDataBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Colours are written 0xAARRGGBB. Red fills the test picture, blue stands for what already lay
// under the object, and grey is the object's own filled background, so a single pixel tells which
// layer it came from.
constexpr TColor32 kCompositeRed = 0xFFFF0000;
constexpr TColor32 kCompositeBlue = 0xFF0000FF;
constexpr TColor32 kCompositeGrey = 0xFF202020;

// Handed to SetPixelsPerInchSource in SetUp, so that text sizes do not depend on the screen of the
// machine running the tests.
std::int32_t CompositeFixed96() { return 96; }

// Saves a one-colour bitmap to a memory stream and returns the file's bytes. The size is passed
// explicitly because the bytes contain zeros, at which a string built from the pointer alone would
// end.
std::string CompositeBmp(std::int32_t width, std::int32_t height, TColor32 color) {
  TBitmap32 bitmap;
  bitmap.SetSize(width, height);
  bitmap.Clear(color);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

// Converts built bytes into the string form that ReadObjectDataAs takes. The iterator range keeps
// zero bytes in the middle.
std::string CompositeText(const TBytes& bytes) { return std::string(bytes.Data.begin(), bytes.Data.end()); }

// Appends the eight bytes of value in the machine's own memory order, without rounding, and
// returns the same buffer so that calls can be chained.
TBytes& AddCompositeDouble(TBytes& bytes, double value) {
  std::uint8_t raw[8];
  std::memcpy(raw, &value, 8);
  for (std::uint8_t b : raw) bytes.Byte(b);
  return bytes;
}

// The largest difference of one colour channel over the rectangle.
int CompositeChannelDifference(const TBitmap32& a, const TBitmap32& b, const TRect& r) {
  // An empty rectangle gives 0. The alpha byte is left out: the shifts reach bits 0 to 23 and no
  // further.
  int largest = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      for (int shift : {0, 8, 16}) {
        // Both channels are widened to int before the subtraction, so 10 - 200 gives -190 and
        // std::abs turns it into 190 instead of wrapping around.
        const int pa = int(a.Pixel(x, y) >> shift) & 0xFF;
        const int pb = int(b.Pixel(x, y) >> shift) & 0xFF;
        largest = std::max(largest, std::abs(pa - pb));
      }
  return largest;
}

// Counts pixels whose colour differs, ignoring alpha through the 0xFFFFFF mask. The loops run over
// a's size, so b has to be at least as large.
int CompositeDifferingPixels(const TBitmap32& a, const TBitmap32& b) {
  int count = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if ((a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF)) ++count;
  return count;
}

// A recording player that also reports a show. It is needed where playing depends on show
// settings, such as NoTransitions, or where a fade is started through the player.
struct TCompositePlayer : TRecordingPlayer {
  TSlideShow* GetSlideShow() override { return Show; }
  TSlideShow* Show = nullptr;
};

}  // namespace

// Fixture with a show whose document lies in a temporary folder, next to a red 64 x 48 picture.
// Objects added to the show's list are left to the show; an object outside it is wrapped in a
// TOwnedObject by the test.
class CompositeObjectTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    SetPixelsPerInchSource(CompositeFixed96);
    Show.reset(NewObject<TSlideShow>());
    // The document need not exist on disk. Its name alone places the show in Folder, so that a
    // relative name such as "bild.bmp" resolves there.
    Show->SetFileName(Folder.Path() + "show.qelt");
    // 64 x 48 has the 4:3 shape of the 512 x 384 outputs used below, so the picture fills its
    // layout rectangle without bars, enlarged four times.
    Folder.Write("bild.bmp", CompositeBmp(64, 48, kCompositeRed));
  }
  // Takes things down in the reverse order of their set-up: the show goes first, so its objects
  // and their sounds are gone before the sound system is released.
  void TearDown() override {
    Show.reset();
    if (FSystemAcquired) ReleaseSoundSystem(true);
    SetPixelsPerInchSource(nullptr);
    SettingsTest::TearDown();
  }

  // The shared system in pull mode: no device, mixed only when asked.
  void AcquireSharedSystem() {
    // The flag makes TearDown release the system in just those tests that acquired it.
    AcquireSoundSystem(false, false, 13, 32, "", 8000, false, true);
    FSystemAcquired = true;
  }

  // A composite outside any document on the fixture picture: the layout
  // rectangle, the background filled grey, no transition, the caption in
  // plain white.
  static TPicTextSoundCompositeSlideShowObject* Composite(const std::string& picture, const std::string& caption,
                                                          std::uint8_t placement) {
    // The caller owns the result. With no document behind it, a relative picture name has no
    // folder to resolve against, so callers pass the full path.
    auto* object = NewObject<TPicTextSoundCompositeSlideShowObject>();
    object->SetFileName(picture);
    object->SetPosition(TDoubleRect{0.25, 0.1, 0.75, 0.6});
    object->SetBackgroundColor(kCompositeGrey);
    // Without a transition the frame at 1000 ms already shows the finished picture, which the
    // pixel comparisons rely on.
    object->SetTransition(nullptr);
    object->SetCaption(caption);
    object->SetCaptionPlacement(placement);
    object->SetCaptionStyle(vtsPlain);
    object->SetStartTime(0);
    object->SetDuration(5000);
    return object;
  }

  // Prepares object for the player's output and plays the frame at time.
  std::int32_t PlayAt(TBaseBitmapSlideShowObject* object, TRecordingPlayer& player, std::int64_t time,
                      TColor32 background = kCompositeBlue) {
    // The buffer is cleared for each call, so a pixel the object does not draw keeps the
    // background colour, and nothing remains from an earlier frame.
    player.BackBuffer.SetSize(player.OutputRect.Width(), player.OutputRect.Height());
    player.BackBuffer.Clear(background);
    // Initialization happens on the first call alone. A second PlayAt on the same object continues
    // the same run, as the transition test does with 500 and then 2500.
    if (!object->IsInitialized()) {
      TBitmap32 output;
      output.SetSize(player.OutputRect.Width(), player.OutputRect.Height());
      EXPECT_TRUE(object->Initialize(&output, &player));
    }
    player.ShowTime = time;
    // Returns PlayFrame's answer unchanged: the transition test expects -1 while a transition runs
    // and otherwise the time left, for example 5000 - 500 = 4500.
    return object->PlayFrame(&player, false);
  }

  TTempFolder Folder;
  TOwnedObject<TSlideShow> Show;

private:
  bool FSystemAcquired = false;
};

// --- the caption in the picture ---

TEST_F(CompositeObjectTest, CaptionPixelsAreThoseOfTheRendererInEveryPlacement) {
  constexpr std::int32_t W = 512, H = 384;
  const TRect output = Rect(0, 0, W, H);
  struct Case {
    std::uint8_t Placement;
    std::string Caption;
    TDoubleRect Layout;
    TDoubleRect CaptionRect;
  };
  const TDoubleRect layout{0.25, 0.1, 0.75, 0.6};
  const TDoubleRect rect{0.5, 0.7, 0.9, 0.95};
  for (const Case& c :
       {Case{cpWholeOutput, "Oben links", layout, rect}, Case{cpCentred, "Mitte", layout, rect},
        Case{cpBottom, "Unten am Rand", layout, rect}, Case{cpCaptionRect, "Im Rechteck", layout, rect},
        Case{cpCaptionRect, "Leeres Rechteck", layout, TDoubleRect{0.5, 0.5, 0.5, 0.9}},
        Case{cpBelowPicture, "Unter dem Bild", layout, rect},
        // Taller than the room below the picture: it ends at the output's bottom.
        Case{cpBelowPicture, "Eins\r\nZwei\r\nDrei\r\nVier", TDoubleRect{0.25, 0.3, 0.75, 0.95}, rect}}) {
    SCOPED_TRACE(int(c.Placement));
    SCOPED_TRACE(c.Caption);
    TOwnedObject<TPicTextSoundCompositeSlideShowObject> composite(
        Composite(Folder / "bild.bmp", c.Caption, c.Placement));
    // Replaces the rectangle set by Composite, because the last case needs a picture that sits
    // lower in the output.
    composite->SetPosition(c.Layout);
    composite->SetCaptionRect(c.CaptionRect);
    TRecordingPlayer player;
    player.OutputRect = output;
    PlayAt(composite.get(), player, 1000);

    // The same picture without caption, then the renderer draws the caption
    // into the box the placement names.
    TOwnedObject<TPicSlideShowObject> plain(NewObject<TPicSlideShowObject>());
    plain->SetFileName(Folder / "bild.bmp");
    plain->SetPosition(c.Layout);
    plain->SetBackgroundColor(kCompositeGrey);
    TRecordingPlayer reference;
    reference.OutputRect = output;
    PlayAt(plain.get(), reference, 1000);
    TBitmap32 pictureOnly;
    pictureOnly.Assign(&reference.BackBuffer);

    // The test sets no font on the composite, so Arial 20 at half scale has to be what the
    // composite picks by itself for this output. A changed default shows up here as differing
    // pixels.
    TVectorText renderer;
    renderer.SetFontName("Arial");
    renderer.SetFontSize(20);
    renderer.SetStyle(vtsPlain);
    renderer.SetScale(0.5f);
    renderer.SetText(c.Caption);
    // For the usual layout the picture spans 0.25 * 512 = 128 to 0.75 * 512 = 384 across and about
    // 38 to 230 down, that is 256 x 192.
    const TRect picture = PlaceRect(64, 48, c.Layout, true, true, 0, output);
    const TFixed w = Fixed(W), h = Fixed(H);
    const TFixedRect below{Fixed(picture.Left), Fixed(picture.Bottom), Fixed(picture.Right), h};
    // A caption rectangle without width stands for the whole output: {0.5, 0.5, 0.5, 0.9} has
    // Right equal to Left and becomes {0, 0, 1, 1}.
    const TDoubleRect captionRect =
        c.CaptionRect.Right > c.CaptionRect.Left ? c.CaptionRect : TDoubleRect{0, 0, 1, 1};
    const TFixedRect inRect{Fixed(captionRect.Left * W), Fixed(captionRect.Top * H), Fixed(captionRect.Right * W),
                            Fixed(captionRect.Bottom * H)};
    // Indexed by the placement value, so the entries have to stay in the order of the cp
    // constants. The bottom placement measures in a box of no height, since the text's height is
    // not known before this pass.
    const TFixedRect measureBox[] = {{0, 0, w, h}, {0, 0, w, h}, {0, h, w, h}, inRect, below};
    // The null bitmap and the true flag make this a measuring pass: it yields the rectangles of
    // the text, whose common bounds give the height needed to place it.
    TOwnedObject<TRectList> measured = renderer.DrawInRect(measureBox[c.Placement], nullptr, true);
    TRect bounds;
    measured->GetBounds(bounds);
    const TFixed textHeight = Fixed(bounds.Height());
    // A caption too tall for the room below the picture moves up over it. With a picture ending at
    // 340 and a text 60 high, 384 - 60 = 324 wins and the text ends at the output's bottom.
    const TFixed belowTop = std::min(Fixed(picture.Bottom), h - textHeight);
    // The drawing boxes, in the same placement order. A text 40 high is centred from (384 - 40) /
    // 2 = 172 and stands at the bottom from 344.
    const TFixedRect box[] = {{0, 0, w, h},
                              {0, (h - textHeight) / 2, w, h},
                              {0, h - textHeight, w, h},
                              inRect,
                              {Fixed(picture.Left), belowTop, Fixed(picture.Right), belowTop + textHeight}};
    renderer.DrawInRect(box[c.Placement], &reference.BackBuffer, false);
    // Proves that the reference really shows a caption. Without this check the equality below
    // would also hold if neither side drew any text.
    ASSERT_GT(CompositeDifferingPixels(reference.BackBuffer, pictureOnly), 20);
    EXPECT_EQ(CompositeDifferingPixels(player.BackBuffer, reference.BackBuffer), 0);
    // Picks out the four-line caption, 22 characters long, and confirms that it really does not
    // fit below the picture, so that the moved-up position was tested.
    if (c.Placement == cpBelowPicture && c.Caption.size() > 20) {
      EXPECT_GT(picture.Bottom + bounds.Height(), H);
    }
  }
}

TEST_F(CompositeObjectTest, ACaptionOutsideThePictureBlendsForTheRunOnly) {
  constexpr std::int32_t W = 512, H = 384;
  struct Case {
    std::uint8_t Placement;
    TDoubleRect CaptionRect;
  };
  // At the bottom of the output, and in a rectangle that reaches left of it.
  for (const Case& c : {Case{cpBottom, TDoubleRect{0.25, 0.25, 0.75, 0.75}},
                        Case{cpCaptionRect, TDoubleRect{-0.05, 0.7, 0.35, 0.95}}}) {
    SCOPED_TRACE(int(c.Placement));
    TOwnedObject<TPicTextSoundCompositeSlideShowObject> composite(
        Composite(Folder / "bild.bmp", "Neben dem Bild", c.Placement));
    // With no filled background the object leaves its surroundings as they were. A caption outside
    // the picture then has nothing opaque beneath it and must be blended onto the frame.
    composite->SetFillBackground(false);
    composite->SetCaptionRect(c.CaptionRect);
    // Attached after the setters, so the counter sees just what playing and drawing report, which
    // has to be nothing.
    int changes = 0;
    composite->OnChange = [&changes](TObject*, std::uint16_t, TObject*) { ++changes; };
    // Taken before the run and compared after it: the switch to blending must not reach the
    // document.
    const std::string stored = StoredObjectData(composite.get(), SlideShowFileVersion);
    TRecordingPlayer player;
    player.OutputRect = Rect(0, 0, W, H);
    PlayAt(composite.get(), player, 1000);

    // The blending shows in GetCaptionBlends alone. GetDrawMode keeps reporting the object's own
    // setting, which is also the one that is stored.
    EXPECT_TRUE(composite->GetCaptionBlends());
    EXPECT_EQ(composite->GetDrawMode(), bdmOpaque);
    // Around picture and caption the frame keeps what lay under the object.
    EXPECT_EQ(player.BackBuffer.Pixel(W - 5, 5), kCompositeBlue);
    // Row 250 lies between the picture's bottom at about 230 and the caption, whose rectangle
    // starts at 0.7 * 384, about 269. Row 100 is inside the picture.
    EXPECT_EQ(player.BackBuffer.Pixel(W / 2, 250), kCompositeBlue);
    EXPECT_EQ(player.BackBuffer.Pixel(W / 2, 100), kCompositeRed);
    // The caption's edges blend as the renderer's do drawn straight onto the
    // frame.
    TBitmap32 direct;
    direct.SetSize(W, H);
    direct.Clear(kCompositeBlue);
    // The picture has a single colour, so a filled rectangle equals the enlarged bitmap and no
    // scaling is needed in the reference.
    direct.FillRectS(PlaceRect(64, 48, TDoubleRect{0.25, 0.1, 0.75, 0.6}, true, true, 0, Rect(0, 0, W, H)),
                     kCompositeRed);
    TVectorText renderer;
    renderer.SetFontName("Arial");
    renderer.SetFontSize(20);
    renderer.SetStyle(vtsPlain);
    renderer.SetScale(0.5f);
    renderer.SetText("Neben dem Bild");
    const TFixedRect inRect{Fixed(c.CaptionRect.Left * W), Fixed(c.CaptionRect.Top * H),
                            Fixed(c.CaptionRect.Right * W), Fixed(c.CaptionRect.Bottom * H)};
    // The measured height matters for the bottom placement only. For the caption rectangle the
    // text is drawn into inRect as it stands.
    TOwnedObject<TRectList> measured = renderer.DrawInRect(
        c.Placement == cpBottom ? TFixedRect{0, Fixed(H), Fixed(W), Fixed(H)} : inRect, nullptr, true);
    TRect bounds;
    measured->GetBounds(bounds);
    renderer.DrawInRect(
        c.Placement == cpBottom ? TFixedRect{0, Fixed(H - bounds.Height()), Fixed(W), Fixed(H)} : inRect, &direct,
        false);
    TBitmap32 background;
    // Assign is used to take over the size; the copied pixels are cleared right away.
    background.Assign(&direct);
    background.Clear(kCompositeBlue);
    // The red picture alone accounts for 256 * 192 = 49152 differing pixels, so more than 20
    // beyond that must come from the caption.
    ASSERT_GT(CompositeDifferingPixels(player.BackBuffer, background), 20 + 256 * 192);
    // Up to two steps per channel are accepted as rounding in the blended edges. An edge mixed
    // with a wrong background colour would be off by far more.
    EXPECT_LE(CompositeChannelDifference(direct, player.BackBuffer, Rect(0, 0, W, H)), 2);

    // The still picture while playing is the frame's, and drawing it changes
    // nothing stored.
    TBitmap32 still;
    still.SetSize(W, H);
    still.Clear(kCompositeBlue);
    composite->DrawTo(&still, false, false);
    EXPECT_EQ(CompositeDifferingPixels(still, player.BackBuffer), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(StoredObjectData(composite.get(), SlideShowFileVersion), stored);

    // Ending the run takes the blending back, so the next run decides anew from the caption's
    // position.
    composite->StopPlaying();
    EXPECT_FALSE(composite->GetCaptionBlends());
  }
  // A caption inside the picture needs no blending.
  TOwnedObject<TPicTextSoundCompositeSlideShowObject> inside(
      Composite(Folder / "bild.bmp", "Im Bild", cpCaptionRect));
  inside->SetFillBackground(false);
  // This rectangle lies within the picture's 0.25 to 0.75 and 0.1 to 0.6, so the caption has
  // opaque pixels beneath it even though the background is not filled.
  inside->SetCaptionRect(TDoubleRect{0.3, 0.3, 0.7, 0.5});
  TRecordingPlayer player;
  player.OutputRect = Rect(0, 0, W, H);
  PlayAt(inside.get(), player, 1000);
  EXPECT_FALSE(inside->GetCaptionBlends());
}

// --- sound ---

TEST_F(CompositeObjectTest, AFirstPictureBringsItsWaveAlongOnce) {
  AcquireSharedSystem();
  WriteToneWav(Folder, "bild.wav", 8000, 1, 1000);
  Folder.Write("zwei.bmp", CompositeBmp(8, 8, kCompositeRed));
  // The second picture has a sound of its own on purpose. If it is not picked up, that is because
  // a sound is already set and not because the file is absent.
  WriteToneWav(Folder, "zwei.wav", 8000, 1, 500);
  Folder.Write("drei.bmp", CompositeBmp(8, 8, kCompositeRed));

  auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
  // Added before the name is set, because the relative "bild.bmp" and the search for "bild.wav"
  // need the show's folder.
  Show->Objects()->Add(composite);
  int changes = 0;
  // Adds 1 for a layout change and 0 for other codes, so other notifications do not disturb the
  // count.
  composite->OnChange = [&changes](TObject*, std::uint16_t code, TObject*) { changes += code == ccBitmapLayout; };
  // A name relative to the document finds the sound beside the picture.
  composite->SetFileName("bild.bmp");
  EXPECT_EQ(composite->GetSoundFileName(), "bild.wav");
  // The length is read from the tone file, which was written with 1000 ms.
  EXPECT_EQ(composite->SoundLength, 1000);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(composite->GetResolvedSoundFileName(), Folder / "bild.wav");
  // Entry 0 is the picture and entry 1 the sound. GetFileNames gives full paths, while
  // GetStoredFileNames gives the names as the document holds them.
  IPtr<IStringList> names = composite->GetFileNames();
  ASSERT_EQ(names->GetCount(), 2);
  EXPECT_EQ(names->Get(1), Folder / "bild.wav");
  IPtr<IStringList> stored = composite->GetStoredFileNames();
  ASSERT_EQ(stored->GetCount(), 2);
  EXPECT_EQ(stored->Get(1), "bild.wav");
  IPtr<ISoundObject> sound = Query<ISoundObject>(static_cast<IText*>(composite));
  ASSERT_TRUE(sound);
  EXPECT_TRUE(sound->HasFileName());
  EXPECT_EQ(sound->GetFileName(), Folder / "bild.wav");
  // Two interfaces of one object answer with different files: ISoundObject names the sound,
  // IFilename the picture.
  EXPECT_EQ(Query<IFilename>(static_cast<IText*>(composite))->GetFileName(), Folder / "bild.bmp");

  // A second picture leaves the sound as it is.
  composite->SetFileName("zwei.bmp");
  EXPECT_EQ(composite->GetSoundFileName(), "bild.wav");
  EXPECT_EQ(composite->SoundLength, 1000);
  // Replacing the sound's resolved name renames it.
  composite->ReplaceFileName(Folder / "bild.wav", "neu.wav");
  EXPECT_EQ(composite->GetSoundFileName(), "neu.wav");
  // A sound that does not open leaves the length unknown: the old one
  // belonged to another file.
  composite->SetSoundFileName("fehlt.wav");
  EXPECT_EQ(composite->SoundLength, -1);
  // After the first picture's one change, the second picture, the renaming and the sound that does
  // not open add a single layout change between them.
  EXPECT_EQ(changes, 2);

  // This object belongs to no show, so it gets the full path. There is no "drei.wav", and the
  // missing sound leaves just the picture in the name list.
  TOwnedObject<TPicTextSoundCompositeSlideShowObject> without(NewObject<TPicTextSoundCompositeSlideShowObject>());
  without->SetFileName(Folder / "drei.bmp");
  EXPECT_FALSE(without->HasSoundFile());
  EXPECT_EQ(without->GetFileNames()->GetCount(), 1);
  EXPECT_EQ(without->CreateSound(), nullptr);
}

TEST_F(CompositeObjectTest, DurationFollowsTheSoundAndTheDuck) {
  Show->MusicProperties()->DuckFadeTime = 300;
  struct Case {
    const char* File;
    std::int32_t SoundLength;
    bool UseSoundLength, Duck;
    std::int32_t Expected;
  };
  // The duck adds its fade of 300 twice, before and after: 7500 + 2 * 300 = 8100 with the sound's
  // length, 4000 + 600 = 4600 with the object's own. An unknown length (-1) falls back to the own
  // duration, and without a file neither sound length nor duck counts.
  for (const Case& c : {Case{"ton.wav", 7500, true, true, 8100}, Case{"ton.wav", 7500, false, true, 4600},
                        Case{"ton.wav", 7500, true, false, 7500}, Case{"ton.wav", -1, true, true, 4600},
                        Case{"", 7500, true, true, 4000}}) {
    auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
    Show->Objects()->Add(composite);
    composite->SetDuration(4000);
    // The name has to be set before the length, because setting a name whose file does not open
    // resets SoundLength to -1.
    composite->SetSoundFileName(c.File);
    composite->SoundLength = c.SoundLength;
    composite->UseSoundLength = c.UseSoundLength;
    composite->DuckMusic = c.Duck;
    EXPECT_EQ(composite->GetDuration(), c.Expected) << c.File << " " << c.SoundLength << " " << c.UseSoundLength;
  }
}

TEST_F(CompositeObjectTest, TheSoundPartPlaysTheFileForTheCompositesTime) {
  struct Case {
    bool UseSoundLength;
    std::int32_t SoundLength;
    bool PartUses;
  };
  // The part uses the sound's own length when the composite does, or when the sound is known to
  // end before the 5000 of the composite: 3000 does, 9000 does not, and -1 is unknown.
  for (const Case& c : {Case{true, 9000, true}, Case{false, 3000, true}, Case{false, 9000, false},
                        Case{false, -1, false}}) {
    auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
    Show->Objects()->Add(composite);
    composite->SetDuration(5000);
    composite->SetStartTime(1200);
    composite->SetSoundFileName("ton.wav");
    composite->SoundLength = c.SoundLength;
    composite->UseSoundLength = c.UseSoundLength;
    composite->DuckMusic = false;
    composite->Volume = 77;
    composite->EndMode = 2;
    // Remembered to show that the part stays out of the show's list although it reports the show
    // as its own.
    const int objects = Show->Objects()->GetCount();
    TSlideShowObjectList* parts = composite->BuildParts();
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->GetCount(), 1);
    TSoundSlideShowObject* part = composite->GetSoundPart();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->FileName, "ton.wav");
    EXPECT_EQ(part->UseSoundLength, c.PartUses) << c.UseSoundLength << " " << c.SoundLength;
    EXPECT_EQ(part->GetStartTime(), 1200);
    EXPECT_EQ(part->Volume, 77);
    EXPECT_EQ(part->EndMode, 2);
    EXPECT_FALSE(part->DuckMusic);
    EXPECT_EQ(part->GetSlideShow(), Show.get());
    // The part's own time is the composite's.
    EXPECT_EQ(part->TPlayableSlideShowObject::GetDuration(), composite->GetDuration());
    EXPECT_EQ(Show->Objects()->GetCount(), objects);
    // Fades of the composite's sound go to its part.
    TCompositePlayer player;
    player.Show = Show.get();
    // The composite passes the fade on. The event appears on the part, and the composite itself
    // still has no sound.
    composite->StartFade(&player, 40, 300);
    ASSERT_NE(part->GetFadeEvent(), nullptr);
    EXPECT_EQ(part->GetFadeEvent()->TargetVolume, 40);
    EXPECT_EQ(composite->GetSound(), nullptr);
    // Drops the parts list, so the pointer in part is not used after this call.
    composite->ReleasePlayback();
    EXPECT_EQ(composite->GetParts(), nullptr);
  }
  TOwnedObject<TPicTextSoundCompositeSlideShowObject> silent(NewObject<TPicTextSoundCompositeSlideShowObject>());
  // Without a sound file the result is an empty list and not null, so callers can tell "nothing to
  // play" from "not built".
  ASSERT_NE(silent->BuildParts(), nullptr);
  EXPECT_EQ(silent->GetParts()->GetCount(), 0);
  EXPECT_EQ(silent->GetSoundPart(), nullptr);
}

// --- transition ---

TEST_F(CompositeObjectTest, TheTransitionPlaysUnlessTheShowHasNone) {
  TCompositePlayer player;
  player.Show = Show.get();
  player.OutputRect = Rect(0, 0, 160, 120);
  for (bool none : {false, true}) {
    SCOPED_TRACE(none);
    Show->SlideShowProperties()->NoTransitions = none;
    auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
    Show->Objects()->Add(composite);
    composite->SetFileName(Folder / "bild.bmp");
    composite->SetDuration(5000);
    composite->SetStartTime(0);
    composite->DuckMusic = false;
    composite->SetTransition(NewObject<TAlphablendingTransitionPlugin>());
    // Compared again after playing, to show that NoTransitions leaves the stored transition alone.
    const std::string stored = StoredObjectData(composite, SlideShowFileVersion);
    // 500 lies within the transition. While it runs the answer is -1; with transitions switched
    // off it is the time left, 5000 - 500 = 4500.
    const std::int32_t next = PlayAt(composite, player, 500);
    if (none) {
      // Drawn at once; the object keeps its transition for other runs.
      EXPECT_EQ(next, 4500);
      EXPECT_EQ(player.BackBuffer.Pixel(80, 60), kCompositeRed);
    } else {
      EXPECT_EQ(next, -1);
      EXPECT_NE(player.BackBuffer.Pixel(80, 60), kCompositeRed);
      // At 2500 the transition is over, so the centre pixel has the picture's pure red and the
      // answer is the rest of the duration, 5000 - 2500.
      EXPECT_EQ(PlayAt(composite, player, 2500), 2500);
      EXPECT_EQ(player.BackBuffer.Pixel(80, 60), kCompositeRed);
    }
    ASSERT_NE(composite->GetTransition(), nullptr);
    EXPECT_EQ(StoredObjectData(composite, SlideShowFileVersion), stored);
    composite->StopPlaying();
  }
}

// --- stored forms ---

TEST_F(CompositeObjectTest, StoredFormsOfTodayAndOfOlderVersions) {
  auto* composite = NewObject<TPicTextSoundCompositeSlideShowObject>();
  Show->Objects()->Add(composite);
  composite->SetFileName("bild.bmp");
  auto* transition = NewObject<TAlphablendingTransitionPlugin>();
  transition->Duration = 1234;
  composite->SetTransition(transition);
  // The umlauts and the placeholder have to come back literally: the text is stored as typed, with
  // the placeholder not replaced.
  composite->SetCaption("Grüße %dateiname%");
  // Starts from the object's own font and changes name and size. The same font is written into the
  // older documents further down, hence the "Times New Roman" expected there.
  TFont font = *composite->GetFont();
  font.Name = "Times New Roman";
  font.Size = 31;
  composite->SetCaptionFont(font);
  composite->SetCaptionTextColor(0xFF112233);
  composite->SetCaptionEffectColor(0x80445566);
  composite->SetCaptionStyle(vtsShadow);
  composite->SetCaptionAlignment(vtaRight);
  composite->SetCaptionAntialiased(false);
  composite->SetCaptionPlacement(cpCaptionRect);
  composite->SetCaptionRect(TDoubleRect{0.1, 0.2, 0.3, 0.4});
  composite->SetShowCaption(false);
  composite->SetSoundFileName("ton.wav");
  // Set after the sound's name, which would otherwise reset it, since there is no "ton.wav" in the
  // folder.
  composite->SoundLength = 7500;
  composite->UseSoundLength = false;
  composite->DuckMusic = false;
  composite->Volume = 99;
  composite->EndMode = 0;
  composite->FadeOutTime = 450;

  // Shared by the read-back object and the clone. The ASSERT on the transition leaves just this
  // lambda when it fails, which keeps the following lines from using a null pointer.
  const auto expectSame = [](TPicTextSoundCompositeSlideShowObject* read) {
    ASSERT_NE(read->GetTransition(), nullptr);
    EXPECT_STREQ(read->GetTransition()->ClassName(), "TAlphablendingTransitionPlugin");
    EXPECT_EQ(read->GetTransition()->Duration, 1234);
    EXPECT_EQ(read->GetCaption(), "Grüße %dateiname%");
    EXPECT_EQ(read->GetFont()->Name, "Times New Roman");
    EXPECT_EQ(read->GetFont()->Size, 31);
    EXPECT_EQ(read->GetCaptionRenderer()->TextColor, 0xFF112233);
    EXPECT_EQ(read->GetCaptionRenderer()->EffectColor, 0x80445566);
    EXPECT_EQ(read->GetCaptionRenderer()->Style, vtsShadow);
    EXPECT_EQ(read->GetCaptionRenderer()->Alignment, vtaRight);
    EXPECT_FALSE(read->GetCaptionRenderer()->Antialiased);
    EXPECT_EQ(read->GetCaptionPlacement(), cpCaptionRect);
    // Doubles are stored as their raw eight bytes, so exact equality can be asked for.
    EXPECT_EQ(read->GetCaptionRect().Left, 0.1);
    EXPECT_EQ(read->GetCaptionRect().Bottom, 0.4);
    EXPECT_FALSE(read->GetShowCaption());
    EXPECT_EQ(read->GetSoundFileName(), "ton.wav");
    EXPECT_EQ(read->SoundLength, 7500);
    EXPECT_FALSE(read->UseSoundLength);
    EXPECT_FALSE(read->DuckMusic);
    EXPECT_EQ(read->Volume, 99);
    EXPECT_EQ(read->EndMode, 0);
    EXPECT_EQ(read->FadeOutTime, 450);
    EXPECT_EQ(read->GetStoredName(), "bild.bmp");
  };
  const std::string bytes = StoredObjectData(composite, SlideShowFileVersion);
  TOwnedObject<TPicTextSoundCompositeSlideShowObject> read(NewObject<TPicTextSoundCompositeSlideShowObject>());
  ASSERT_TRUE(ReadObjectDataAs(read.get(), bytes, SlideShowFileVersion));
  expectSame(read.get());
  TOwnedObject<TSlideShowObject> copy = composite->Clone();
  expectSame(static_cast<TPicTextSoundCompositeSlideShowObject*>(copy.get()));
  // The document keeps it.
  EXPECT_NE(FindObjectClass("TPicTextSoundCompositeSlideShowObject"), nullptr);

  // Older documents. The picture's data end with its name; up to 775 a
  // metadata flag follows, before 774 the visible sub-chunk is missing, and
  // before 776 the base starts at the active flag.
  TOwnedObject<TPicSlideShowObject> plainPicture(NewObject<TPicSlideShowObject>());
  // A plain picture's stored data equal the first part of a composite's, so they can be put in
  // front of hand-built caption and sound chunks.
  plainPicture->SetFileName("alt.bmp");
  const std::string picture777 = StoredObjectData(plainPicture.get(), SlideShowFileVersion);
  TOwnedObject<TPlayableSlideShowObject> playable(NewObject<TPlayableSlideShowObject>());
  const std::string playableBytes = StoredObjectData(playable.get(), SlideShowFileVersion);
  playable->SetActive(false);
  const std::string inactive = StoredObjectData(playable.get(), SlideShowFileVersion);
  // Finds the active flag without knowing the layout: two objects that differ in Active alone are
  // stored, and the first differing byte is the flag.
  std::size_t activeAt = 0;
  while (activeAt < playableBytes.size() && playableBytes[activeAt] == inactive[activeAt]) ++activeAt;
  // Fails if both forms are equal, because the loop then ran to the end and the offset would mean
  // nothing.
  ASSERT_LT(activeAt, playableBytes.size());
  TBytes bitmapData;
  bitmapData.Byte(1).Byte(0);
  for (double edge : {0.0, 0.0, 1.0, 1.0}) AddCompositeDouble(bitmapData, edge);
  bitmapData.Byte(1).Byte(0).I32(std::int32_t(0xFF000000)).Byte(0);
  // Cutting at the active flag removes what newer versions write before it. The final zero byte is
  // the metadata flag that follows the name in these versions.
  const std::string picture769 =
      playableBytes.substr(activeAt) + CompositeText(bitmapData.Str("alt.bmp").Byte(0));

  TOwnedObject<TMemoryStream> fontMemory(NewObject<TMemoryStream>());
  {
    // The inner scope ends the stream before the memory is copied, so that everything it wrote has
    // arrived.
    TOwnedObject<TOrvStreamWinTypes> fontStream(NewObject<TOrvStreamWinTypes>(fontMemory.get(), omEmbedded));
    fontStream->WriteFont(&font);
  }
  TBytes fontBytes;
  const auto* fontData = static_cast<const std::uint8_t*>(fontMemory->Memory());
  fontBytes.Data.assign(fontData, fontData + fontMemory->GetSize());
  // Builds the caption chunk for a given rectangle. The literal is split before "e" because \xdf
  // followed by e would be read as one longer hex escape.
  const auto captionChunk = [&](double l, double t, double r, double b) {
    // "Grüße" in Windows-1252.
    TBytes caption = TBytes().Str("Gr\xfc\xdf" "e").Add(fontBytes).I32(0x00FF00).I32(0).Byte(vtsEmbossed);
    caption.Byte(vtaCenter).Byte(1).Byte(cpBelowPicture);
    for (double edge : {l, t, r, b}) AddCompositeDouble(caption, edge);
    return SubChunk(caption.Byte(1));
  };
  // Name, length, use of the length, duck, volume and end mode. The fade-out time is missing here,
  // as in version 769; newer cases append it to a copy, since I32 changes the buffer it is called
  // on.
  const TBytes sound = TBytes().Str("alt.wav").I32(6000).Byte(1).Byte(0).I32(128).Byte(2);
  struct OldCase {
    std::int32_t Version;
    std::string Picture;
    TBytes Own;
    std::int32_t FadeOut;
    bool Transition;
    TDoubleRect CaptionRect;
  };
  // Version 769 has no fade-out time and gets the default of 1000. Version 770 names an unknown
  // transition class, which is dropped while the chunks after it are still read. Version 777 has a
  // known one with duration 900. A caption rectangle of zeros becomes the whole output.
  for (const OldCase& c :
       {OldCase{769, picture769,
                TBytes().Add(SubChunk(TBytes().I32(0))).Add(captionChunk(0, 0, 0, 0)).Add(SubChunk(TBytes(sound))),
                1000, false, TDoubleRect{0, 0, 1, 1}},
        OldCase{770, picture769,
                TBytes()
                    .Add(SubChunk(TBytes().I32(1).Str("TUnbekannterUebergang").I32(7)))
                    .Add(captionChunk(0.2, 0.3, 0.4, 0.5))
                    .Add(SubChunk(TBytes(sound).I32(400))),
                400, false, TDoubleRect{0.2, 0.3, 0.4, 0.5}},
        OldCase{777, picture777,
                TBytes()
                    .Add(SubChunk(TBytes().I32(1).Str("TAlphablendingTransitionPlugin").Byte(0).I32(900)))
                    .Add(captionChunk(0, 0, 0, 0))
                    .Add(SubChunk(TBytes(sound).I32(400))),
                400, true, TDoubleRect{0, 0, 1, 1}}}) {
    SCOPED_TRACE(c.Version);
    TOwnedObject<TPicTextSoundCompositeSlideShowObject> old(NewObject<TPicTextSoundCompositeSlideShowObject>());
    ASSERT_TRUE(ReadObjectDataAs(old.get(), c.Picture + CompositeText(c.Own), c.Version));
    EXPECT_EQ(old->GetStoredName(), "alt.bmp");
    EXPECT_EQ(old->GetTransition() != nullptr, c.Transition);
    if (c.Transition) {
      EXPECT_EQ(old->GetTransition()->Duration, 900);
    }
    // The single bytes FC and DF from the file have become UTF-8 on reading.
    EXPECT_EQ(old->GetCaption(), "Grüße");
    EXPECT_EQ(old->GetFont()->Name, "Times New Roman");
    EXPECT_EQ(old->GetCaptionRenderer()->TextColor, 0x00FF00u);
    EXPECT_EQ(old->GetCaptionRenderer()->Style, vtsEmbossed);
    EXPECT_EQ(old->GetCaptionPlacement(), cpBelowPicture);
    EXPECT_EQ(old->GetCaptionRect().Left, c.CaptionRect.Left);
    EXPECT_EQ(old->GetCaptionRect().Top, c.CaptionRect.Top);
    EXPECT_EQ(old->GetCaptionRect().Right, c.CaptionRect.Right);
    EXPECT_EQ(old->GetCaptionRect().Bottom, c.CaptionRect.Bottom);
    EXPECT_TRUE(old->GetShowCaption());
    EXPECT_EQ(old->GetSoundFileName(), "alt.wav");
    EXPECT_EQ(old->SoundLength, 6000);
    EXPECT_TRUE(old->UseSoundLength);
    EXPECT_FALSE(old->DuckMusic);
    EXPECT_EQ(old->Volume, 128);
    EXPECT_EQ(old->EndMode, 2);
    EXPECT_EQ(old->FadeOutTime, c.FadeOut);
  }
  // A caption cut short fails the read.
  TOwnedObject<TPicTextSoundCompositeSlideShowObject> cut(NewObject<TPicTextSoundCompositeSlideShowObject>());
  // The picture and an empty transition chunk come first and are complete, so the failure must
  // come from the caption chunk, which ends after four bytes.
  EXPECT_FALSE(ReadObjectDataAs(
      cut.get(), picture777 + CompositeText(TBytes().Add(SubChunk(TBytes().I32(0))).Add(SubChunk(TBytes().I32(3)))),
      777));
}
