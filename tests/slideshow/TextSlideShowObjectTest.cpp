// The text objects: the scale and the text box, the stored forms (current,
// ANSI of version 777, the older point movement, effects), variables, the
// preparation and the editor seam, frames on the recording player with
// placements, transparency and effects, and a text object in a document.
#include "PlayerTestObjects.h"
#include "TestItemPreviewEditor.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/VariableImp.h"
#include "tests/slideshow/ObjectDataBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A fixed resolution keeps the scale tests independent of the screen they run on.
std::int32_t Fixed96() { return 96; }
std::int32_t Fixed192() { return 192; }

// Takes the rectangle as fractions of the output, from 0 to 1. The key comes back as a bare
// pointer, which the callers hand straight to a path with AddKey.
TTimeRectValue* TextRectKey(std::int32_t time, double l, double t, double r, double b) {
  auto* key = NewObject<TTimeRectValue>();
  key->Time = time;
  RelativeToRectKey(TDoubleRect{l, t, r, b}, key);
  return key;
}

// Where the text's ink lies in a bitmap over a black background.
struct TInk {
  // The start values lie outside any bitmap, so the first ink pixel replaces all four. Right stays
  // -1 when there was none, which is what Empty tests.
  int Left = INT32_MAX, Top = INT32_MAX, Right = -1, Bottom = -1;
  bool Empty() const { return Right < 0; }
  // Right and Bottom are one past the last pixel: ink in columns 10 to 19 gives Left 10, Right 20
  // and the centre 15.
  double CentreX() const { return (Left + Right) / 2.0; }
  double CentreY() const { return (Top + Bottom) / 2.0; }
};

// Alpha is masked off, because the cleared background may carry it too. A single white pixel at
// (5, 7) gives the box 5, 7, 6, 8, while black text would count as no ink.
TInk InkOf(const TBitmap32& bitmap) {
  TInk ink;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if ((bitmap.Pixel(x, y) & 0x00FFFFFF) != 0) {
        ink.Left = std::min(ink.Left, x);
        ink.Right = std::max(ink.Right, x + 1);
        ink.Top = std::min(ink.Top, y);
        ink.Bottom = std::max(ink.Bottom, y + 1);
      }
  return ink;
}

// The text object of a context: "%objektart%" needs its IText, "%doku%"
// its document.
class TObjectKindVariable : public TVariable {
  BV_CLASS(TObjectKindVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override {
    IPtr<IStringList> names = TVariable::GetNames(context);
    names->Add("objektart");
    return names;
  }

protected:
  // Uses the found interface without a null check and so relies on IText being listed in
  // GetRequiredInterfaces. The text it quotes is the unreplaced one, cut to its first four bytes.
  void Evaluate(const std::string&, IInterfaceList* context, std::string& value) override {
    value = "Textobjekt mit " + FindContextInterface<IText>(context)->GetText().substr(0, 4);
  }
  // The base's requirements are kept and IText is added to them.
  IPtr<IGUIDList> GetRequiredInterfaces() override {
    IPtr<IGUIDList> list = TVariable::GetRequiredInterfaces();
    list->Add(IIDOf<IText>());
    return list;
  }
};

// The value doesn't depend on the context, so whether the placeholder is replaced shows just
// whether the required document was found.
class TDocumentVariable : public TVariable {
  BV_CLASS(TDocumentVariable, TVariable)
public:
  IPtr<IStringList> GetNames(IInterfaceList* context) override {
    IPtr<IStringList> names = TVariable::GetNames(context);
    names->Add("doku");
    return names;
  }

protected:
  void Evaluate(const std::string&, IInterfaceList*, std::string& value) override { value = "Dokument"; }
  IPtr<IGUIDList> GetRequiredInterfaces() override {
    IPtr<IGUIDList> list = TVariable::GetRequiredInterfaces();
    list->Add(IIDOf<ISlideShowDocument>());
    return list;
  }
};

// An effect that records what it was asked, offering the entry interface.
class TRecordingTextEffect : public TVectorTextEffect, public IVectorTextEntryEffect, public IVectorTextExitEffect {
  BV_CLASS(TRecordingTextEffect, TVectorTextEffect)
  BV_INTERFACES(TVectorTextEffect, IVectorTextEntryEffect, IVectorTextExitEffect)
public:
  TRecordingTextEffect() = default;
  std::int32_t GetDuration() override { return Duration; }
  void Begin() override { Log.push_back("begin"); }
  // The width and the presence of a renderer go into the log, so a test can check that the effect
  // was prepared for the right output.
  void Prepare(const TRect& bounds, TVectorText* renderer) override {
    Log.push_back("prepare " + std::to_string(bounds.Width()) + (renderer ? " renderer" : ""));
  }
  // Leaves a mark that can't be mistaken for text: a white square of 2 by 2 pixels in the corner.
  // The returned list holds one rectangle, unrelated to that square, so its count shows that the
  // list reached the object. The fixed-point position is logged in whole pixels, by dropping the
  // lower 16 bits.
  TOwnedObject<TRectList> DrawEffect(TBitmap32* target, TFixed left, TFixed top, std::int32_t time) override {
    Log.push_back("draw " + std::to_string(time) + " at " + std::to_string(left >> 16) + "," +
                  std::to_string(top >> 16));
    TOwnedObject<TRectList> rects(NewObject<TRectList>());
    rects->Add(Rect(1, 2, 3, 4));
    target->FillRectS(Rect(0, 0, 2, 2), clWhite32);
    return rects;
  }
  void Stop() override { Log.push_back("stop"); }
  // The duration is the whole stored form. ReadData has to take exactly this one integer, or the
  // data after it would be read from the wrong place.
  bool WriteData(TOrvStreamWinTypes* stream) override {
    stream->WriteInteger(Duration);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    Duration = stream->GetInteger();
    return true;
  }
  std::int32_t Duration = 0;
  std::vector<std::string> Log;
};

// Stands in for the layout designer's editor of text objects.
class TTextPreviewEditor : public TTestItemPreviewEditor {
  BV_CLASS(TTextPreviewEditor, TTestItemPreviewEditor)
public:
  TTextPreviewEditor() = default;
};

class TextObjectTest : public ::testing::Test {
protected:
  // The effect class has to be registered before a stored object is read, since reading leaves an
  // effect's slot empty when its class is unknown.
  void SetUp() override {
    SetPixelsPerInchSource(Fixed96);
    RegisterClass(ClassOf<TRecordingTextEffect>());
  }
  // Both settings outlive the test object, so they are undone here for the tests that follow.
  void TearDown() override {
    UnRegisterClass(ClassOf<TRecordingTextEffect>());
    SetPixelsPerInchSource(nullptr);
  }

  // A text object of plain white text, placed in mode placement.
  static TTextSlideShowObject* PlainText(const std::string& text, std::uint8_t placement) {
    // The caller has to find an owner for the result: the tests put it into a TOwnedObject or add
    // it to a show's object list. With start 0 and duration 5000, the due times expected below
    // count towards 5000.
    auto* object = NewObject<TTextSlideShowObject>();
    object->SetText(text);
    object->SetStyle(vtsPlain);
    object->SetTextColor(clWhite32);
    object->SetPlacementMode(placement);
    object->SetStartTime(0);
    object->SetDuration(5000);
    return object;
  }

  // Prepares object for an output of width × height and plays one frame.
  std::int32_t Play(TTextSlideShowObject* object, std::int32_t width, std::int32_t height, std::int64_t time) {
    // The buffer is made to match the output and cleared to black, so what InkOf finds afterwards
    // comes from this one frame.
    Player.OutputRect = Rect(0, 0, width, height);
    Player.BackBuffer.SetSize(width, height);
    Player.BackBuffer.Clear(clBlack32);
    // Preparation happens just once per object, for the size given then. To play the same object
    // at another size, call StopPlaying in between.
    if (!object->IsInitialized()) {
      EXPECT_TRUE(object->Initialize(&Player.BackBuffer, &Player));
    }
    Player.ShowTime = time;
    // The answer is the time until the next frame is due: 4000 for still text at time 1000 of
    // 5000, or -1 while the picture keeps changing.
    return object->PlayFrame(&Player, false);
  }

  TRecordingPlayer Player;
};

// --- scale and boxes ---

TEST_F(TextObjectTest, ScaleFollowsTheLargerRatioToTheReferenceOutput) {
  TOwnedObject<TTextSlideShowObject> object(NewObject<TTextSlideShowObject>());
  const struct {
    std::int32_t Width, Height;
    double Scale;
  } cases[] = {{2048, 1536, 2.0}, {1024, 600, 1.0}, {1024, 768, 1.0}, {800, 1536, 2.0}, {512, 100, 0.5}};
  // The larger of width / 1024 and height / 768 wins. For 800 × 1536 these are about 0.78 and 2.0,
  // so the scale is 2.0; for 512 × 100 the width decides with 0.5.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(object->GetScaleFactor(c.Width, c.Height), c.Scale) << c.Width;
  EXPECT_EQ(object->GetScaledFontHeight(2048, 1536), 2 * object->GetFont()->Height());
  // Twice the resolution halves the scale: the 2.0 of 2048 × 1536 becomes 1.0.
  SetPixelsPerInchSource(Fixed192);
  EXPECT_DOUBLE_EQ(object->GetScaleFactor(2048, 1536), 1.0);
}

TEST_F(TextObjectTest, TextBoxesByPlacement) {
  TOwnedObject<TTextSlideShowObject> object(NewObject<TTextSlideShowObject>());
  const TRect output = Rect(0, 0, 400, 300);
  const TFixedRect empty{};
  // With a text 40 high in an output 300 high, the centred box starts at (300 - 40) / 2 = 130 and
  // the bottom one at 300 - 40 = 260. Just the top edge moves; the box still reaches down to 300.
  const TFixedRect extent{0, 0, Fixed(100), Fixed(40)};
  const struct {
    std::uint8_t Mode;
    TFixedRect Extent;
    TFixedRect Box;
  } cases[] = {
      {tpmTop, extent, {0, 0, Fixed(400), Fixed(300)}},
      {tpmCentered, empty, {0, 0, Fixed(400), Fixed(300)}},
      {tpmCentered, extent, {0, Fixed(130), Fixed(400), Fixed(300)}},
      {tpmBottom, empty, {0, Fixed(300), Fixed(400), Fixed(300)}},
      {tpmBottom, extent, {0, Fixed(260), Fixed(400), Fixed(300)}},
      {tpmLayoutRect, extent, {Fixed(100), Fixed(75), Fixed(300), Fixed(225)}},
  };
  for (const auto& c : cases) {
    object->SetPlacementMode(c.Mode);
    // These odd start values can't be a result by chance, so a box that wasn't written would show.
    TFixedRect box{1, 2, 3, 4};
    object->ComputeTextBox(output, box, c.Extent);
    EXPECT_EQ(box, c.Box) << int(c.Mode);
  }
  // An unknown mode leaves the box; an empty layout rectangle is the output.
  object->SetPlacementMode(9);
  TFixedRect box{1, 2, 3, 4};
  object->ComputeTextBox(output, box, extent);
  EXPECT_EQ(box, (TFixedRect{1, 2, 3, 4}));
  object->SetPlacementMode(tpmLayoutRect);
  // No width is enough to count as empty, although this rectangle still has a height.
  object->SetLayoutRect(TDoubleRect{0.5, 0.5, 0.5, 0.9});
  object->ComputeTextBox(output, box, extent);
  EXPECT_EQ(box, (TFixedRect{0, 0, Fixed(400), Fixed(300)}));
  // Outputs beyond the fixed range stay within it.
  object->SetPlacementMode(tpmTop);
  // A 16.16 fixed number ends just below 32768, so both 100000 and 70000 stop at INT32_MAX instead
  // of wrapping round to a negative edge.
  object->ComputeTextBox(Rect(0, 0, 100000, 70000), box, extent);
  EXPECT_EQ(box, (TFixedRect{0, 0, INT32_MAX, INT32_MAX}));
}

TEST_F(TextObjectTest, BuildTextMovesTheExtentToTheOriginAndCentresByIt) {
  TOwnedObject<TTextSlideShowObject> object(PlainText("Mitte", tpmLayoutRect));
  ASSERT_TRUE(object->BuildText(Rect(0, 0, 1024, 768)));
  const TFixedRect extent = object->GetTextExtent();
  EXPECT_EQ(extent.Left, 0);
  EXPECT_EQ(extent.Top, 0);
  // The text was measured in the layout rectangle (from 256, 192): moved to
  // the origin with its size.
  const std::int32_t height = (extent.Bottom - extent.Top) >> 16;
  EXPECT_GT(height, 20);
  EXPECT_LT(height, 40);
  EXPECT_EQ(object->GetRenderer()->GetText(), "Mitte");

  object->SetPlacementMode(tpmCentered);
  // Nothing moves or fades, so at time 0 the next frame is due at the end, 5000 later.
  EXPECT_EQ(Play(object.get(), 1024, 768, 0), 5000);
  const TInk ink = InkOf(Player.BackBuffer);
  ASSERT_FALSE(ink.Empty());
  // The middle of 768 is 384. The tolerance is there because the glyphs don't fill the height of
  // their line evenly.
  EXPECT_NEAR(ink.CentreY(), 384, 8);
}

// --- frames ---

TEST_F(TextObjectTest, FramesPlaceTheTextByModeAndScaleItToTheOutput) {
  // The order matters for tpmTop: the 1024 output has to come before the 2048 one, which compares
  // its ink with the height noted from the first.
  const struct {
    std::uint8_t Mode;
    std::int32_t Width, Height;
  } outputs[] = {{tpmTop, 1024, 768},        {tpmCentered, 1024, 768}, {tpmBottom, 1024, 768},
                 {tpmLayoutRect, 1024, 768}, {tpmTop, 2048, 1536},     {tpmBottom, 2048, 1536},
                 {tpmLayoutRect, 2048, 1536}};
  int smallHeight = 0;
  for (const auto& o : outputs) {
    TOwnedObject<TTextSlideShowObject> object(PlainText("Hxg", o.Mode));
    Play(object.get(), o.Width, o.Height, 1000);
    const TInk ink = InkOf(Player.BackBuffer);
    ASSERT_FALSE(ink.Empty()) << int(o.Mode);
    // Both output sizes are 4:3, so the width alone gives the scale here, and the pixel tolerances
    // below grow with it.
    const double scale = o.Width / 1024.0;
    switch (o.Mode) {
      case tpmTop:
        EXPECT_LT(ink.Left, 4 * scale);
        EXPECT_LT(ink.Top, 12 * scale);
        break;
      case tpmCentered:
        EXPECT_NEAR(ink.CentreY(), o.Height / 2.0, 8 * scale);
        break;
      case tpmBottom:
        // The g in "Hxg" reaches below the baseline, so this also checks that descenders stay
        // inside the output: for 768 the ink has to end between 758 and 768.
        EXPECT_GT(ink.Bottom, o.Height - 10 * scale);
        EXPECT_LE(ink.Bottom, o.Height);
        break;
      default:
        // This is tpmLayoutRect with the default rectangle, a quarter in from every edge: at 1024
        // × 768 the text starts at 256, 192 and has to end above 576.
        EXPECT_GE(ink.Left, o.Width / 4);
        EXPECT_LT(ink.Left, o.Width / 4 + 4 * scale);
        EXPECT_GE(ink.Top, o.Height / 4);
        EXPECT_LT(ink.Bottom, o.Height * 3 / 4);
        break;
    }
    // The dirty rectangles cover the ink.
    TRect dirty;
    ASSERT_NE(object->GetDirtyRects(), nullptr);
    // GetBounds joins the separate rectangles into one before the comparison.
    object->GetDirtyRects()->GetBounds(dirty);
    EXPECT_LE(dirty.Left, ink.Left);
    EXPECT_GE(dirty.Bottom, ink.Bottom);
    if (o.Width == 1024 && o.Mode == tpmTop) smallHeight = ink.Bottom - ink.Top;
    if (o.Width == 2048 && o.Mode == tpmTop) {
      // Twice the output gives twice the ink height, give or take the rounding of glyph edges.
      EXPECT_NEAR(ink.Bottom - ink.Top, 2 * smallHeight, 3);
    }
  }
}

TEST_F(TextObjectTest, TransparencyAndMovementDecideOpacityPlaceAndDueTime) {
  // Transparent throughout: nothing drawn, but the due time still answered.
  TOwnedObject<TTextSlideShowObject> hidden(PlainText("unsichtbar", tpmTop));
  // Values run from 0, invisible, to 255, opaque. A curve with one key holds its value for the
  // whole duration.
  auto* key = NewObject<TTimeIntegerValue>();
  key->Time = 0;
  key->Value = 0;
  hidden->CreateTransparencyCurve()->AddKey(key);
  EXPECT_EQ(Play(hidden.get(), 320, 240, 1000), 4000);
  EXPECT_TRUE(InkOf(Player.BackBuffer).Empty());
  // Having no list and having an empty one both mean that nothing needs repainting.
  EXPECT_TRUE(hidden->GetDirtyRects() == nullptr || hidden->GetDirtyRects()->Count() == 0);

  // Fading in: half opacity halfway, and a frame every time while it changes.
  auto* opaque = NewObject<TTimeIntegerValue>();
  // Together with the key at 0 this makes a ramp from 0 to 255 over 2000, which is why time 1000
  // gives about 127.
  opaque->Time = 2000;
  opaque->Value = 255;
  opaque->EdgeType = etHard;
  hidden->GetTransparencyCurve()->GetKey(0)->EdgeType = etHard;
  hidden->GetTransparencyCurve()->AddKey(opaque);
  EXPECT_EQ(Play(hidden.get(), 320, 240, 1000), -1);
  EXPECT_NEAR(hidden->GetRenderer()->Opacity, 127, 2);
  EXPECT_FALSE(InkOf(Player.BackBuffer).Empty());
  // Past the last key the opacity stays the same, so the object can wait for its end: 5000 - 3000
  // = 2000.
  EXPECT_EQ(Play(hidden.get(), 320, 240, 3000), 2000);

  // A movement path moves the box's centre along its points, keeping its size.
  TOwnedObject<TTextSlideShowObject> moving(PlainText("I", tpmLayoutRect));
  // Centred text puts the narrow letter in the middle of its box, so the centre of the ink stands
  // for the centre of the box.
  moving->SetAlignment(vtaCenter);
  // A new object's path already has a key, which would otherwise stay in the path beside the two
  // added here.
  moving->GetMovementPath()->ClearKeys();
  moving->GetMovementPath()->AddKey(TextRectKey(0, 0.0, 0.4, 0.2, 0.6));
  TTimeRectValue* later = TextRectKey(2000, 0.8, 0.4, 1.0, 0.6);
  // The second key gives just a new centre; its size is taken from the key before it.
  later->Width = rsInheritPrevious;
  later->Height = rsInheritPrevious;
  moving->GetMovementPath()->AddKey(later);
  std::vector<double> centres;
  for (std::int64_t time : {0, 2000}) {
    Play(moving.get(), 1000, 500, time);
    centres.push_back(InkOf(Player.BackBuffer).CentreX());
  }
  // The first box spans 0.0 to 0.2 of a width of 1000, centre 100; the second spans 0.8 to 1.0,
  // centre 900. Time 2000 falls exactly on the second key.
  EXPECT_NEAR(centres[0], 100, 6);
  EXPECT_NEAR(centres[1], 900, 6);
}

TEST_F(TextObjectTest, EffectsDrawAtTheStartAndAtTheEnd) {
  TOwnedObject<TTextSlideShowObject> object(PlainText("Effekt", tpmTop));
  auto* effects = NewObject<TComplexVectorTextEffect>();
  auto* entry = NewObject<TRecordingTextEffect>();
  entry->Duration = 1000;
  auto* exit = NewObject<TRecordingTextEffect>();
  exit->Duration = 500;
  // The container owns the effects from here on. The bare pointers entry and exit are kept for
  // reading the logs and stay valid as long as the object holds the container.
  effects->EffectA.reset(entry);
  effects->EffectB.reset(exit);
  object->SetEffects(effects);
  EXPECT_EQ(object->GetInitializationStageCount(), 2);

  EXPECT_EQ(Play(object.get(), 320, 240, 400), -1);
  // Both effects are begun and prepared before the first frame, although the exit effect draws
  // much later. At 400 the entry effect, 1000 long, is still running, so it draws and asks for a
  // frame every time.
  EXPECT_EQ(entry->Log, (std::vector<std::string>{"begin", "prepare 320 renderer", "draw 400 at 0,0"}));
  EXPECT_EQ(exit->Log, (std::vector<std::string>{"begin", "prepare 320 renderer"}));
  EXPECT_EQ(object->GetDirtyRects()->Count(), 1);
  EXPECT_TRUE(InkOf(Player.BackBuffer).Right <= 2);  // the effect drew, not the text

  // Between the effects the text draws until the exit effect is due.
  EXPECT_EQ(Play(object.get(), 320, 240, 2000), 2500);
  EXPECT_GT(InkOf(Player.BackBuffer).Right, 20);
  // The exit effect lasts 500 and so starts at 5000 - 500 = 4500, which is also why the frame at
  // 2000 answered 2500. At 4600 it is drawing and gets that time itself, not the 100 since its
  // start.
  EXPECT_EQ(Play(object.get(), 320, 240, 4600), -1);
  EXPECT_EQ(exit->Log.back(), "draw 4600 at 0,0");

  // Stopping reaches both effects, also the entry effect that ended long before, and empties the
  // renderer's characters.
  object->StopPlaying();
  EXPECT_EQ(entry->Log.back(), "stop");
  EXPECT_EQ(exit->Log.back(), "stop");
  EXPECT_TRUE(object->GetRenderer()->Characters.empty());
}

// --- preparation, the editor seam, variables ---

TEST_F(TextObjectTest, PreparationReplacesVariablesAndTheEditorSeamAnswersNil) {
  IPtr<IVariableList> variables(NewObject<TVariableList>());
  variables->Add(IPtr<IVariable>(static_cast<IVariableW*>(NewObject<TObjectKindVariable>())).get());
  variables->Add(IPtr<IVariable>(static_cast<IVariableW*>(NewObject<TDocumentVariable>())).get());
  // The registration holds for the whole program, so it has to be taken back before the test ends.
  GetInterfaceFactory()->RegisterSingleton(IIDOf<IVariableList>(), variables.get(), HInstance());

  TOwnedObject<TTextSlideShowObject> alone(PlainText("%objektart% in %DOKU% %unbekannt% 100%%", tpmTop));
  EXPECT_TRUE(alone->PrepareOutput(&Player.BackBuffer));
  // The object is in no show, so %DOKU% finds no document and stays, as does the unknown name,
  // while the doubled percent sign becomes one. "%obj" is the start of the object's own text
  // before replacement.
  EXPECT_EQ(alone->GetRenderer()->GetText(), "Textobjekt mit %obj in %DOKU% %unbekannt% 100%");
  // Without the layout designer's editor there is no editor: never ready.
  EXPECT_EQ(alone->GetEditor(), nullptr);
  EXPECT_FALSE(alone->IsOutputReady());

  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  TTextSlideShowObject* inside = PlainText("%doku%: %objektart%", tpmTop);
  // The show owns the object now, so it isn't wrapped in a TOwnedObject of its own.
  show->Objects()->Add(inside);
  ASSERT_TRUE(inside->BuildText(Rect(0, 0, 640, 480)));
  // Inside a show the document is found through the object, and BuildText alone is enough to
  // replace the variables.
  EXPECT_EQ(inside->GetRenderer()->GetText(), "Dokument: Textobjekt mit %dok");
  GetInterfaceFactory()->UnregisterInterface(IIDOf<IVariableList>());
  // The list is looked up again at each build: once it is unregistered, the same object shows its
  // placeholders.
  inside->BuildText(Rect(0, 0, 640, 480));
  EXPECT_EQ(inside->GetRenderer()->GetText(), "%doku%: %objektart%");

  // With an editor class registered: the object's movement path is edited,
  // and the prepared flag is its readiness.
  RegisterClass(ClassOf<TTextPreviewEditor>());
  TOwnedObject<TTextSlideShowObject> edited(PlainText("bereit", tpmTop));
  TPreviewEditorBase* editor = edited->GetEditor();
  ASSERT_NE(editor, nullptr);
  // The editor works on the object's own path, not on a copy, so its changes reach the object
  // directly.
  EXPECT_EQ(static_cast<TTestItemPreviewEditor*>(editor)->GetPath(), edited->GetMovementPath());
  EXPECT_FALSE(edited->IsOutputReady());
  EXPECT_TRUE(edited->PrepareOutput(&Player.BackBuffer));
  EXPECT_TRUE(edited->IsOutputReady());
  // Readiness follows the preparation: PrepareOutput sets it and StopPlaying takes it away again.
  edited->StopPlaying();
  EXPECT_FALSE(edited->IsOutputReady());
  // The editor goes first, while its class is still registered.
  edited->ReleaseEditor();
  UnRegisterClass(ClassOf<TTextPreviewEditor>());
}

TEST_F(TextObjectTest, SettersSendTheirChangeCodes) {
  TOwnedObject<TTextSlideShowObject> object(NewObject<TTextSlideShowObject>());
  std::vector<int> codes;
  // The codes are kept in the order they arrive, so the comparison below checks both their order
  // and their number.
  object->OnChange = [&](TObject*, std::uint16_t code, TObject*) { codes.push_back(code); };
  object->SetText("neu");
  object->SetText("neu");
  object->SetWideText("neuer");
  object->SetTextColor(0xFF102030);
  object->SetEffectColor(0xFF102030);
  object->SetStyle(vtsShadow);
  object->SetAlignment(vtaRight);
  object->SetAntialiased(false);
  // The change is made on a copy, which leaves the object's own font as it was for SetFont to
  // compare with.
  TFont font = *object->GetFont();
  font.Size = 30;
  object->SetFont(font);
  object->SetFont(font);
  object->SetLayoutRect(TDoubleRect{0.1, 0.1, 0.9, 0.5});
  object->SetLayoutRect(TDoubleRect{0.1, 0.1, 0.9, 0.5});
  // Twelve setter calls have to give exactly eight codes, so a setter that starts or stops
  // reporting breaks the test, and so does one that reports another code.
  EXPECT_EQ(codes, (std::vector<int>{4096, 4096, 4096, 4096, 4096, 4096, 4096, 2048}));
  EXPECT_EQ(object->GetDisplayName(), "neuer");
  EXPECT_EQ(object->GetLongDisplayName(), "Text: neuer");
  // With an empty text the names fall back to the default caption, so the object still has
  // something to show in a list.
  object->SetText("");
  EXPECT_EQ(object->GetDisplayName(), "Text");
  EXPECT_EQ(Query<IDefaultCaption>(static_cast<IText*>(object.get()))->GetDefaultCaption(), "Text");
  EXPECT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TTextSlideShowObject>()));
  EXPECT_EQ(GetClass("TTextSlideShowObject"), ClassOf<TTextSlideShowObject>());
}

// --- stored forms ---

TEST_F(TextObjectTest, StoredAndReadWithCurvesPathAndEffects) {
  TOwnedObject<TTextSlideShowObject> object(NewObject<TTextSlideShowObject>());
  // A line break and Hebrew letters are included because they show quickly if the text is cut or
  // squeezed into a single-byte code page.
  object->SetText("Grüße\r\n\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
  TFont font;
  font.Name = "Times New Roman";
  font.Size = 28;
  font.Style = TFontStyles{fsBold};
  object->SetFont(font);
  object->SetTextColor(0x80FF0000);
  object->SetEffectColor(0xFF00FF00);
  object->SetStyle(vtsEmbossed);
  object->SetAlignment(vtaCenter);
  object->SetAntialiased(false);
  object->SetPlacementMode(tpmBottom);
  object->SetLayoutRect(TDoubleRect{0.1, 0.2, 0.7, 0.9});
  // This joins the key that a new object already has, so two keys are expected after reading.
  object->GetMovementPath()->AddKey(TextRectKey(3000, 0.3, 0.3, 0.5, 0.5));
  object->CreateTransparencyCurve()->AddKey(NewObject<TTimeIntegerValue>());
  object->PathOption = 7;
  auto* effects = NewObject<TComplexVectorTextEffect>();
  effects->Name = "Schweif";
  auto* entry = NewObject<TRecordingTextEffect>();
  entry->Duration = 900;
  effects->EffectA.reset(entry);
  object->SetEffects(effects);

  const std::string bytes = StoredObjectData(object.get(), SlideShowFileVersion);
  TOwnedObject<TTextSlideShowObject> read(NewObject<TTextSlideShowObject>());
  ASSERT_TRUE(ReadObjectDataAs(read.get(), bytes, SlideShowFileVersion));
  EXPECT_EQ(read->GetText(), object->GetText());
  EXPECT_EQ(*read->GetFont(), font);
  EXPECT_EQ(read->GetTextColor(), 0x80FF0000u);
  EXPECT_EQ(read->GetEffectColor(), 0xFF00FF00u);
  EXPECT_EQ(read->GetStyle(), vtsEmbossed);
  EXPECT_EQ(read->GetAlignment(), vtaCenter);
  EXPECT_FALSE(read->GetAntialiased());
  EXPECT_EQ(read->GetPlacementMode(), tpmBottom);
  EXPECT_EQ(read->GetMovementPath()->GetCount(), 2);
  EXPECT_EQ(read->GetLayoutRect(), object->GetLayoutRect());
  ASSERT_NE(read->GetTransparencyCurve(), nullptr);
  EXPECT_EQ(read->GetTransparencyCurve()->GetCount(), 1);
  EXPECT_EQ(read->PathOption, 7);
  ASSERT_NE(read->GetEffects(), nullptr);
  EXPECT_EQ(read->GetEffects()->Name, "Schweif");
  ASSERT_NE(read->GetEffects()->EffectA, nullptr);
  EXPECT_EQ(static_cast<TRecordingTextEffect*>(read->GetEffects()->EffectA.get())->Duration, 900);
  // Storing the read object again has to give the same bytes. This also covers stored fields that
  // have no comparison of their own above.
  EXPECT_EQ(StoredObjectData(read.get(), SlideShowFileVersion), bytes);

  // A copy holds the same (under its own identity).
  TOwnedObject<TSlideShowObject> copy = object->Clone();
  EXPECT_NE(copy->GetGuid(), object->GetGuid());
  // The identity is part of the stored data, so it has to be made equal before the bytes can be
  // compared.
  copy->SetGuid(object->GetGuid());
  EXPECT_EQ(StoredObjectData(copy.get(), SlideShowFileVersion), bytes);

  // Without the effect class the container stays, its slot empty; without
  // effects and curve the sub-chunks are empty.
  UnRegisterClass(ClassOf<TRecordingTextEffect>());
  // The unknown effect is skipped without failing the whole read. The object still held an effect
  // from the earlier read, so an empty slot also shows that reading replaces the old content.
  ASSERT_TRUE(ReadObjectDataAs(read.get(), bytes, SlideShowFileVersion));
  ASSERT_NE(read->GetEffects(), nullptr);
  EXPECT_EQ(read->GetEffects()->EffectA, nullptr);
  // Registered again so that TearDown finds the class as SetUp left it.
  RegisterClass(ClassOf<TRecordingTextEffect>());
  TOwnedObject<TTextSlideShowObject> plain(NewObject<TTextSlideShowObject>());
  // Reading a plain object over a full one has to clear what the plain one lacks, instead of
  // keeping the old effects and curve.
  ASSERT_TRUE(ReadObjectDataAs(read.get(), StoredObjectData(plain.get(), SlideShowFileVersion), SlideShowFileVersion));
  EXPECT_EQ(read->GetEffects(), nullptr);
  EXPECT_EQ(read->GetTransparencyCurve(), nullptr);
  EXPECT_EQ(read->GetLayoutRect(), (TDoubleRect{0.25, 0.25, 0.75, 0.75}));

  // Cut short: reading fails.
  EXPECT_FALSE(ReadObjectDataAs(read.get(), bytes.substr(0, bytes.size() - 9), SlideShowFileVersion));
}

TEST_F(TextObjectTest, Version777StoresTheTextAsAnsi) {
  TOwnedObject<TTextSlideShowObject> object(NewObject<TTextSlideShowObject>());
  object->SetText("Grüße");
  const std::string wide = StoredObjectData(object.get(), 778);
  const std::string ansi = StoredObjectData(object.get(), 777);
  // UTF-16 in the wide form, UTF-8 in the ANSI one.
  EXPECT_NE(wide.find(std::string("G\0r\0\xfc\0", 6)), std::string::npos);
  EXPECT_NE(ansi.find("Grüße"), std::string::npos);
  TOwnedObject<TTextSlideShowObject> read(NewObject<TTextSlideShowObject>());
  ASSERT_TRUE(ReadObjectDataAs(read.get(), ansi, 777));
  EXPECT_EQ(read->GetText(), "Grüße");
  // Files of the Windows era hold Windows-1252 bytes.
  std::string windows = ansi;
  // The position is found before the text is replaced and stays valid afterwards, because the
  // replacement starts there.
  const std::size_t at = windows.find("Grüße");
  // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
  // the e would become part of it.
  std::string legacy = "Gr\xfc\xdf" "e";
  // In UTF-8 the word takes 7 bytes, two each for ü and ß; in Windows-1252 it takes 5.
  windows.replace(at, 7, legacy);
  // The four bytes before the text are its length, lowest byte first. They have to change from 7
  // to 5 with the text, or the reader would run into the next field.
  windows.replace(at - 4, 4, std::string("\x05\0\0\0", 4));
  ASSERT_TRUE(ReadObjectDataAs(read.get(), windows, 777));
  // The byte FC can't occur in UTF-8, so these bytes can be told apart from the UTF-8 form that
  // version 777 is written in above.
  EXPECT_EQ(read->GetText(), "Grüße");
}

TEST_F(TextObjectTest, OlderPointMovementBecomesRectangleKeys) {
  TOwnedObject<TTextSlideShowObject> object(NewObject<TTextSlideShowObject>());
  // The size, 0.4 by 0.2, matters here: the older points have none, and it has to come from this
  // rectangle.
  object->SetLayoutRect(TDoubleRect{0.1, 0.1, 0.5, 0.3});
  std::string bytes = StoredObjectData(object.get(), SlideShowFileVersion);
  // Sub-chunk 4, empty when written: replaced by a point curve of two keys.
  TOwnedObject<TTimeToVector2DValue> points(NewObject<TTimeToVector2DValue>());
  for (auto [time, x] : {std::pair{0, 200000}, std::pair{1500, 800000}}) {
    auto* point = NewObject<TTimeVector2DValue>();
    point->Time = time;
    point->X = x;
    point->Y = 500000;
    points->AddKey(point);
  }
  TOwnedObject<TMemoryStream> curve(NewObject<TMemoryStream>());
  {
    // The writer lives in a block of its own, so it is finished before the bytes are taken from
    // the memory stream.
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(curve.get(), omEmbedded));
    ASSERT_TRUE(points->SaveToStream(stream.get()));
  }
  const std::string pointBytes(static_cast<const char*>(curve->Memory()), std::size_t(curve->GetSize()));
  // The last two sub-chunks (4 and 5) are empty: eight bytes of lengths.
  const std::string emptyFourAndFive = std::string("\x04\0\0\0\x04\0\0\0", 8);
  ASSERT_EQ(bytes.substr(bytes.size() - 8), emptyFourAndFive);
  // A sub-chunk's length counts its own four bytes, which is why an empty one says 4 and this one
  // says four more than its data.
  const auto length = static_cast<std::uint32_t>(pointBytes.size() + 4);
  std::string four(reinterpret_cast<const char*>(&length), 4);
  // The two empty sub-chunks at the end are cut off, then the filled one and a new empty one take
  // their place. The order has to stay, because they carry no name, just a length.
  bytes = bytes.substr(0, bytes.size() - 8) + four + pointBytes + std::string("\x04\0\0\0", 4);
  TOwnedObject<TTextSlideShowObject> read(NewObject<TTextSlideShowObject>());
  ASSERT_TRUE(ReadObjectDataAs(read.get(), bytes, SlideShowFileVersion));
  TTimeToRectValue* path = read->GetMovementPath();
  ASSERT_EQ(path->GetCount(), 2);
  const auto* first = static_cast<const TTimeRectValue*>(path->GetKey(0));
  const auto* second = static_cast<const TTimeRectValue*>(path->GetKey(1));
  EXPECT_EQ(first->X, 200000);
  // The width of 0.4 becomes 400000 and the height of 0.2 becomes 200000, in the same units as the
  // points.
  EXPECT_EQ(first->Width, 400000);
  EXPECT_EQ(first->Height, 200000);
  EXPECT_EQ(second->Time, 1500);
  // Just the first key carries the size; later ones take it over, so the box keeps its size along
  // the path.
  EXPECT_EQ(second->Width, rsInheritPrevious);
}

// --- in a document ---

TEST_F(TextObjectTest, ADocumentKeepsPreparesAndPlaysItsText) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // Set on the show that is saved, so the check for character bitmaps below also shows that the
  // value came through the file.
  show->SlideShowProperties()->QualityMode = 2;
  TTextSlideShowObject* text = PlainText("Überschrift \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", tpmCentered);
  show->Objects()->Add(text);
  TMemoryStream memory;
  ASSERT_TRUE(show->SaveToStream(&memory));
  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  // Saving left the stream at its end, so it has to go back before it is read.
  memory.Seek(0, soBeginning);
  EXPECT_NE(read->LoadFromStream(&memory), 0);
  ASSERT_EQ(read->Objects()->GetCount(), 1);
  // The class is checked before the static_cast in the next statement, which would not notice a
  // wrong object.
  ASSERT_TRUE(read->Objects()->Items(0)->InheritsFrom(ClassOf<TTextSlideShowObject>()));
  auto* played = static_cast<TTextSlideShowObject*>(read->Objects()->Items(0));
  EXPECT_EQ(played->GetText(), text->GetText());
  // The last size is small and not 4:3, so the text is also tried where height and width ask for
  // different scales.
  for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{2048, 1536}, std::pair{333, 111}}) {
    Play(played, width, height, 100);
    // Quality above 0 draws through the character bitmaps.
    EXPECT_GT(played->GetRenderer()->CharBitmaps.Count(), 5);
    const TInk ink = InkOf(Player.BackBuffer);
    ASSERT_FALSE(ink.Empty()) << width;
    // The tolerance grows with the output: about 21 pixels at 768 and just under 5 at 111.
    EXPECT_NEAR(ink.CentreY(), height / 2.0, height / 40.0 + 2) << width;
    // Ends the preparation for this size, so that the next round prepares the object for the new
    // one.
    played->StopPlaying();
  }
}

}  // namespace
