/*
 * Lays out, measures, draws and stores a text and its look, and plays it with a transparency
 * curve, a movement path and entry and exit effects. The look lives in the shared renderer, while
 * the entered text stays in FText, since the renderer receives it with its variables replaced.
 * BuildText, reached by initialization step 1 or by PrepareOutput, lays the text out and keeps its
 * extent. Step 2 then prepares the effects on that renderer, so it must follow step 1. PlayFrame
 * places the box from the extent and the path and lets an effect or DrawText draw it. StopPlaying
 * clears the renderer, after which the steps must run again.
 */
#include "slideshow/TextSlideShowObject.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/Benchmark.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/VariableImp.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// The reference output texts are laid out for.
constexpr double kReferenceWidth = 1024;
constexpr double kReferenceHeight = 768;
// Stored layout edges beyond this many output sizes are cut to it.
constexpr double kMaxTextRelativeEdge = 1000.0;
// Benchmark keys and estimates of the two preparation stages.
constexpr const char* kTextCost = "itxt";
constexpr const char* kEffectsCost = "etxt";
constexpr std::int64_t kTextEstimate = 200;
constexpr std::int64_t kEffectsEstimate = 100;

constexpr TResourceString STextPrefix{"TextSlideShowObject.STextPrefix", "Text: "};

// Atomic, so that a source can be installed while another thread asks for the resolution; null
// selects the screen.
std::atomic<TPixelsPerInchSource> gPixelsPerInchSource{nullptr};

// A box without width or height holds no text; PlaceTextBox meets one while the text is still
// being measured.
bool IsEmptyBox(const TFixedRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

std::int32_t ClampDuration(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// A curve with fewer than two keys cannot change. With more, a constant stretch of 0 means that
// the value moves at this very time, so the next frame may differ.
bool CurveChanging(const TTimeToValue* curve, std::int32_t time) {
  return curve != nullptr && curve->GetCount() > 1 && curve->GetConstantUntil(time) == 0;
}

// The bitmap's size goes before the player's. The result starts at 0, 0 even when the player's
// output does not, and is empty when both are nil.
TRect BoundsOf(TBitmap32* source, TSlideShowPlayerInterface* target) {
  if (source != nullptr) return Rect(0, 0, source->Width(), source->Height());
  if (target != nullptr) {
    const TRect output = target->GetOutputRect();
    return Rect(0, 0, output.Width(), output.Height());
  }
  return {};
}

}  // namespace

std::int32_t ScreenPixelsPerInch() {
  // The pointer is loaded once and then tested and called, so a reset to nullptr in between cannot
  // lead to a call through null.
  if (const TPixelsPerInchSource source = gPixelsPerInchSource.load()) return source();
  // instance() is also set in a Qt program without a GUI, so the screen is tested as well before
  // it is asked.
  if (QGuiApplication::instance() != nullptr)
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const auto dpi = static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInch()));
      if (dpi > 0) return dpi;
    }
  return TFont::kPixelsPerInch;
}

void SetPixelsPerInchSource(TPixelsPerInchSource source) { gPixelsPerInchSource.store(source); }

double ReferenceOutputScale(std::int32_t width, std::int32_t height) {
  // The lower bound of 1 keeps a source that answers 0 from causing a division by zero. For 1920 ×
  // 1080 the ratios are 1.875 and 1.40625, so the scale is 1.875 at 96 pixels per inch and 1.5 at
  // 120.
  const std::int32_t ppi = std::max(1, ScreenPixelsPerInch());
  return std::max(height / kReferenceHeight, width / kReferenceWidth) * TFont::kPixelsPerInch / ppi;
}

TFixed ClampToFixed(std::int64_t value) {
  return static_cast<TFixed>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// 1024 pixels give 67108864. From 32768 pixels on the product passes the 32-bit range and is held
// at its upper end instead of wrapping to a negative edge.
TFixed PixelsToFixed(std::int64_t pixels) { return ClampToFixed(pixels * FixedOne); }

TFixed RelativeToFixed(double relative, std::int64_t pixels) {
  // A relative edge of 0.25 on 1024 pixels is 256 pixels, 16777216 in fixed point. The test for
  // finite values comes before the clamp, because clamp lets a NaN through and converting that to
  // an integer is undefined.
  const double value = std::round(relative * double(pixels) * FixedOne);
  if (!std::isfinite(value)) return 0;
  return static_cast<TFixed>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

std::string ReplaceTextVariables(const std::string& text, IInterface* object, TSlideShow* show) {
  IPtr<IVariableList> variables = TryCreateInterface<IVariableList>();
  if (!variables) return text;
  IPtr<IInterfaceList> context = MakeInterfaceList({object, show ? static_cast<ISlideShowDocument*>(show) : nullptr});
  std::string result = text;
  // The result is filled in place, so a failure halfway could leave a partly replaced text; the
  // handler below overwrites it.
  try {
    ReplaceVariables(variables.get(), text, context.get(), result, true);
  } catch (...) {
    // A variable that fails leaves the text as entered.
    result = text;
  }
  return result;
}

// --- TBaseSimpleTextSlideShowObject ---

TBaseSimpleTextSlideShowObject::TBaseSimpleTextSlideShowObject()
    : FRenderer(NewObject<TVectorText>()), FText(ResourceString("TextSlideShowObject.SText", "Text")) {
  // The defaults go straight to the renderer, past the setters, so that construction sends no
  // change code.
  FRenderer->SetFontName("Arial");
  FRenderer->SetFontSize(20);
  FRenderer->SetStyle(vtsOutlined);
}

TBaseSimpleTextSlideShowObject::~TBaseSimpleTextSlideShowObject() = default;

std::string TBaseSimpleTextSlideShowObject::GetDisplayName() {
  return FText.empty() ? ResourceString("TextSlideShowObject.SText", "Text") : FText;
}

std::string TBaseSimpleTextSlideShowObject::GetLongDisplayName() { return LoadResString(STextPrefix) + FText; }

void TBaseSimpleTextSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  // A source of another class hands over just the inherited part. The layout rectangle is not
  // copied at this level: TTextSlideShowObject keeps it in its movement path and copies that
  // itself.
  if (!source->InheritsFrom(ClassOf<TBaseSimpleTextSlideShowObject>())) return;
  auto* other = static_cast<TBaseSimpleTextSlideShowObject*>(source);
  FText = other->FText;
  FRenderer->GetFont() = other->FRenderer->GetFont();
  FRenderer->TextColor = other->FRenderer->TextColor;
  FRenderer->EffectColor = other->FRenderer->EffectColor;
  FRenderer->Style = other->FRenderer->Style;
  FRenderer->Alignment = other->FRenderer->Alignment;
  FRenderer->Antialiased = other->FRenderer->Antialiased;
  FPlacementMode = other->FPlacementMode;
  // The fields above were written without the setters, so characters made for the earlier text and
  // look are dropped here.
  FRenderer->Clear();
}

// The order of the reads is the file format and must stay the same as the order of the writes in
// WriteTextRecord.
TStoredTextRecord ReadTextRecord(TOrvStreamWinTypes* stream) {
  TStoredTextRecord record;
  // Documents of version 777 and older hold the text as an ANSI string.
  record.Text = stream->GetFileVersion() >= SlideShowFileVersion ? stream->GetWideString() : stream->GetString();
  stream->ReadFont(record.Font);
  record.TextColor = stream->GetCardinal();
  record.EffectColor = stream->GetCardinal();
  record.Style = stream->GetByte();
  record.Alignment = stream->GetByte();
  record.Antialiased = stream->GetBoolean();
  record.Placement = stream->GetByte();
  stream->ReadDoubleRect(record.Rect);
  for (double* edge : {&record.Rect.Left, &record.Rect.Top, &record.Rect.Right, &record.Rect.Bottom}) {
    // A NaN would pass the clamp unchanged, so it is refused first. A finite edge of 2500 outputs
    // is merely cut to 1000.
    if (!std::isfinite(*edge)) throw EOrvError(orvWrongFormat);
    *edge = std::clamp(*edge, -kMaxTextRelativeEdge, kMaxTextRelativeEdge);
  }
  return record;
}

void WriteTextRecord(TOrvStreamWinTypes* stream, const std::string& text, TVectorText& renderer,
                     std::uint8_t placement, const TDoubleRect& rect) {
  // The stream's version chooses the string form by the same test as in ReadTextRecord, so a
  // document written for an older version can be read back.
  if (stream->GetFileVersion() >= SlideShowFileVersion)
    stream->WriteWideString(text);
  else
    stream->WriteString(text);
  stream->WriteFont(&renderer.GetFont());
  stream->WriteCardinal(renderer.TextColor);
  stream->WriteCardinal(renderer.EffectColor);
  stream->WriteByte(renderer.Style);
  stream->WriteByte(renderer.Alignment);
  stream->WriteBoolean(renderer.Antialiased);
  stream->WriteByte(placement);
  stream->WriteDoubleRect(rect);
}

bool TBaseSimpleTextSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  // A failed inherited part does not stop the record from being written; the failure is still
  // reported at the end.
  const bool result = Inherited::WriteData(stream);
  try {
    WriteTextRecord(stream, FText, *FRenderer, FPlacementMode, GetLayoutRect());
    return result;
  } catch (...) {
    return false;
  }
}

bool TBaseSimpleTextSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    // The whole record is read before the first setter runs, so damaged data raise while the text
    // and look are still unchanged. The setters then send change codes for the values that differ.
    const TStoredTextRecord record = ReadTextRecord(stream);
    SetText(record.Text);
    // A record without a font keeps the one the renderer has.
    if (record.Font) SetFont(*record.Font);
    SetTextColor(record.TextColor);
    SetEffectColor(record.EffectColor);
    SetStyle(record.Style);
    SetAlignment(record.Alignment);
    SetAntialiased(record.Antialiased);
    SetPlacementMode(record.Placement);
    // In TTextSlideShowObject this sets the movement path's first key. Its ReadData later replaces
    // the path by a stored one, or starts from this rectangle when it converts the older point
    // form.
    SetLayoutRect(record.Rect);
    return true;
  } catch (...) {
    return false;
  }
}

void TBaseSimpleTextSlideShowObject::TextChanged() { DoChange(ccText, nullptr); }

// An equal value returns early here and in the setters below, so setting a property to what it
// already is sends no change. The renderer gets the new text in BuildText.
void TBaseSimpleTextSlideShowObject::SetText(const std::string& value) {
  if (value == FText) return;
  FText = value;
  TextChanged();
}

void TBaseSimpleTextSlideShowObject::SetFont(const TFont& font) {
  if (font == FRenderer->GetFont()) return;
  FRenderer->GetFont() = font;
  TextChanged();
}

void TBaseSimpleTextSlideShowObject::SetTextColor(TColor32 value) {
  if (value == FRenderer->TextColor) return;
  FRenderer->TextColor = value;
  TextChanged();
}

void TBaseSimpleTextSlideShowObject::SetEffectColor(TColor32 value) {
  if (value == FRenderer->EffectColor) return;
  FRenderer->EffectColor = value;
  TextChanged();
}

void TBaseSimpleTextSlideShowObject::SetStyle(std::uint8_t value) {
  if (value == FRenderer->Style) return;
  FRenderer->SetStyle(value);
  TextChanged();
}

void TBaseSimpleTextSlideShowObject::SetAlignment(std::uint8_t value) {
  if (value == FRenderer->Alignment) return;
  FRenderer->SetAlignment(value);
  TextChanged();
}

void TBaseSimpleTextSlideShowObject::SetPlacementMode(std::uint8_t value) {
  if (value == FPlacementMode) return;
  FPlacementMode = value;
  TextChanged();
}

void TBaseSimpleTextSlideShowObject::ComputeTextBox(const TRect& outputRect, TFixedRect& box,
                                                    const TFixedRect& extent) {
  PlaceTextBox(FPlacementMode, outputRect, extent, GetLayoutRect(), box);
}

bool PlaceTextBox(std::uint8_t placement, const TRect& outputRect, const TFixedRect& extent,
                  const TDoubleRect& layoutRect, TFixedRect& box) {
  const std::int64_t width = outputRect.Width(), height = outputRect.Height();
  const TFixed w = PixelsToFixed(width), h = PixelsToFixed(height);
  const bool empty = IsEmptyBox(extent);
  // Taken in 64 bits, as the difference of two fixed values can exceed 32 bits.
  const std::int64_t extentHeight = std::int64_t(extent.Bottom) - extent.Top;
  switch (placement) {
    case tpmTop:
      box = {0, 0, w, h};
      return true;
    case tpmCentered:
      // Just the top edge moves; the bottom stays at the output's edge. On 768 pixels an extent
      // 100 high starts at 334, and one 900 high starts at -66, so a text that is too tall
      // overhangs equally above and below.
      box = empty ? TFixedRect{0, 0, w, h} : TFixedRect{0, ClampToFixed((h - extentHeight) / 2), w, h};
      return true;
    case tpmBottom:
      // On 768 pixels an extent 100 high starts at 668. An empty extent gives a box of no height
      // at the lower edge.
      box = empty ? TFixedRect{0, h, w, h} : TFixedRect{0, ClampToFixed(h - extentHeight), w, h};
      return true;
    case tpmLayoutRect: {
      const TDoubleRect& rel = layoutRect;
      // For 0.25, 0.25, 0.75, 0.75 on 1024 × 768 the edges are 256, 192, 768 and 576 pixels. A
      // reversed rectangle counts as empty.
      if (rel.Right <= rel.Left || rel.Bottom <= rel.Top)
        box = {0, 0, w, h};
      else
        box = {RelativeToFixed(rel.Left, width), RelativeToFixed(rel.Top, height), RelativeToFixed(rel.Right, width),
               RelativeToFixed(rel.Bottom, height)};
      return true;
    }
    default:
      return false;
  }
}

double TBaseSimpleTextSlideShowObject::GetScaleFactor(std::int32_t width, std::int32_t height) {
  return ReferenceOutputScale(width, height);
}

std::int32_t TBaseSimpleTextSlideShowObject::GetScaledFontHeight(std::int32_t width, std::int32_t height) {
  const double scaled = std::round(FRenderer->GetFont().Height() * GetScaleFactor(width, height));
  // Clamped while still a double, because converting a value outside the integer range is
  // undefined.
  return static_cast<std::int32_t>(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
}

TSlideShowProperties* TBaseSimpleTextSlideShowObject::ShowProperties() {
  TSlideShow* show = GetSlideShow();
  return show != nullptr ? show->SlideShowProperties() : nullptr;
}

// The scale and the replaced text must be in the renderer before it measures. The variables are
// resolved at this moment, so a value that changes later shows after the next build.
bool TBaseSimpleTextSlideShowObject::BuildText(const TRect& bounds) {
  FRenderer->SetScale(static_cast<float>(GetScaleFactor(bounds.Width(), bounds.Height())));
  FRenderer->SetText(ReplaceTextVariables(FText, static_cast<IText*>(this), GetSlideShow()));
  FRenderer->InvalidateLayout();
  // DrawTo sets a width of its own on the same renderer, which must not carry over into this
  // measurement.
  FRenderer->LayoutWidth = 0;
  // The box starts as the whole output because ComputeTextBox leaves it alone for an unknown
  // placement.
  TFixedRect box{0, 0, PixelsToFixed(bounds.Width()), PixelsToFixed(bounds.Height())};
  // The extent passed is empty, since it is what is being measured; the kept one would place this
  // text by the size of the previous one.
  ComputeTextBox(Rect(0, 0, bounds.Width(), bounds.Height()), box, TFixedRect{});
  TOwnedObject<TRectList> measured = FRenderer->DrawInRect(box, nullptr, true);
  TRect extent;
  measured->GetBounds(extent);
  FTextExtent = {PixelsToFixed(extent.Left), PixelsToFixed(extent.Top), PixelsToFixed(extent.Right),
                 PixelsToFixed(extent.Bottom)};
  // An extent from 40 to 300 pixels becomes 0 to 260, because the placements need its size and not
  // where it was measured. A negative edge stays, so a part that overhangs still counts in the
  // size.
  if (FTextExtent.Left > 0) {
    FTextExtent.Right = ClampToFixed(std::int64_t(FTextExtent.Right) - FTextExtent.Left);
    FTextExtent.Left = 0;
  }
  if (FTextExtent.Top > 0) {
    FTextExtent.Bottom = ClampToFixed(std::int64_t(FTextExtent.Bottom) - FTextExtent.Top);
    FTextExtent.Top = 0;
  }
  // Outside a document there are no settings, and the bitmaps are not drawn ahead either.
  if (TSlideShowProperties* settings = ShowProperties(); settings != nullptr && settings->QualityMode != 0)
    FRenderer->BuildCharBitmaps();
  return true;
}

void TBaseSimpleTextSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) {
  Inherited::FillInitializationStage(target, stage);
  TSlideShowObjectInitializationList* list = GetInitializationList();
  if (list == nullptr) return;
  // Stage 1 is added when asked for by number, or with all stages if the list has not reached it
  // yet.
  if (stage != 1 && !(stage == isAllStages && list->GetStage() < 1)) return;
  std::int64_t estimate = kTextEstimate;
  // The cost is looked up by the text's length in UTF-8 bytes, so "Größe" counts 7.
  // ExecuteInitializationStep records under the same key and measure; change both together, or the
  // estimates no longer match the records.
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr)
    estimate = benchmark->EstimateCost(kTextCost, CreateIntegerBenchmarkValue(std::int64_t(FText.size())),
                                       kTextEstimate);
  list->Add(NewObject<TSlideShowObjectInitialization>(1, 1, ClampDuration(estimate)));
}

bool TBaseSimpleTextSlideShowObject::ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target,
                                                               std::int32_t key) {
  const bool result = Inherited::ExecuteInitializationStep(source, target, key);
  // Key 1 is the one FillInitializationStage put on the list; other keys end with the inherited
  // result.
  if (key != 1) return result;
  TStopWatch watch;
  const bool ok = BuildText(BoundsOf(source, target));
  // A failed build is not recorded, so its time does not distort later estimates.
  if (ok && target != nullptr && target->GetBenchmark() != nullptr) {
    auto value = CreateIntegerBenchmarkValue(std::int64_t(FText.size()));
    value->Cost = watch.GetTime();
    target->GetBenchmark()->Record(kTextCost, std::move(value));
  }
  return ok;
}

void TBaseSimpleTextSlideShowObject::StopPlaying() {
  Inherited::StopPlaying();
  FRenderer->Clear();
}

bool TBaseSimpleTextSlideShowObject::PrepareOutput(TBitmap32* target) {
  // Without a target the bounds are empty, which makes the scale 0.
  const bool ok = BuildText(target != nullptr ? Rect(0, 0, target->Width(), target->Height()) : TRect{});
  if (TPreviewEditorBase* editor = GetEditor()) editor->SetPrepared(ok);
  return ok;
}

bool TBaseSimpleTextSlideShowObject::IsOutputReady() {
  TPreviewEditorBase* editor = GetEditor();
  return editor != nullptr && editor->GetPrepared();
}

void TBaseSimpleTextSlideShowObject::DropPreparedText() {
  FRenderer->Clear();
  if (TPreviewEditorBase* editor = Editor()) editor->SetPrepared(false);
}

// --- TTextSlideShowObject ---

TTextSlideShowObject::TTextSlideShowObject() : FMovementPath(NewObject<TTimeToRectValue>()) { ResetMovementPath(); }

TTextSlideShowObject::~TTextSlideShowObject() {
  // The editor was given the movement path in AttachEditor, so it is released while that path
  // still exists. An exception leaving a destructor would end the program, hence the handler.
  try {
    ReleaseEditor();
  } catch (...) {
  }
}

// X and Y are the centre, so the key covers the span from a quarter to three quarters of each
// side: 256 to 768 by 192 to 576 on 1024 × 768.
void TTextSlideShowObject::ResetMovementPath() {
  FMovementPath->ClearKeys();
  auto* key = NewObject<TTimeRectValue>();
  key->Time = 0;
  key->X = PathReferenceSize / 2;
  key->Y = PathReferenceSize / 2;
  key->Width = PathReferenceSize / 2;
  key->Height = PathReferenceSize / 2;
  FMovementPath->AddKey(key);
}

TTimeToIntegerValue* TTextSlideShowObject::CreateTransparencyCurve() {
  // An existing curve is returned with its keys and bounds untouched.
  if (!FTransparencyCurve) {
    FTransparencyCurve.reset(NewObject<TTimeToIntegerValue>());
    FTransparencyCurve->MinValue = 0;
    FTransparencyCurve->MaxValue = 255;
  }
  return FTransparencyCurve.get();
}

void TTextSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  if (!source->InheritsFrom(ClassOf<TTextSlideShowObject>())) return;
  auto* other = static_cast<TTextSlideShowObject*>(source);
  if (other->FTransparencyCurve)
    CreateTransparencyCurve()->Assign(other->FTransparencyCurve.get());
  else
    FTransparencyCurve.reset();
  // The path is filled in place and not exchanged, because an attached editor holds a pointer to
  // it. The effects are cloned, so stopping or preparing them in one object leaves the other
  // alone.
  FMovementPath->Assign(other->FMovementPath.get());
  FEffects = other->FEffects ? other->FEffects->Clone() : nullptr;
  PathOption = other->PathOption;
}

bool TTextSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  bool result = Inherited::WriteData(stream);
  try {
    stream->BeginWriteSubChunk();
    // A part that fails to save marks the result, but writing goes on so that the sub-chunks after
    // it keep their places.
    if (FTransparencyCurve && !FTransparencyCurve->SaveToStream(stream)) result = false;
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    if (!FMovementPath->SaveToStream(stream)) result = false;
    stream->WriteByte(PathOption);
    stream->EndWriteSubChunk();

    // These two empty sub-chunks hold the third and fourth places. The reader goes by position:
    // without them the effects would land in the third place and be skipped.
    stream->BeginWriteSubChunk();
    stream->EndWriteSubChunk();
    stream->BeginWriteSubChunk();
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    if (FEffects && !FEffects->WriteData(stream)) result = false;
    stream->EndWriteSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}

bool TTextSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    // An object that is read into again must not keep its earlier curve when the stored one is
    // absent.
    FTransparencyCurve.reset();
    if (stream->BeginReadSubChunk() > 0 && !CreateTransparencyCurve()->LoadFromStream(stream))
      throw EOrvError(orvWrongFormat);
    stream->EndReadSubChunk();

    // The old keys go only when stored ones follow; an empty sub-chunk keeps the key made from the
    // text record's rectangle.
    if (stream->BeginReadSubChunk() > 0) {
      FMovementPath->ClearKeys();
      if (!FMovementPath->LoadFromStream(stream)) throw EOrvError(orvWrongFormat);
      // A sub-chunk that ends after the path leaves PathOption as it is, 1 in a new object.
      if (!stream->EndOfSubChunk()) PathOption = stream->GetByte();
    }
    stream->EndReadSubChunk();

    // Opened and closed without reading, to step over the third place.
    stream->BeginReadSubChunk();
    stream->EndReadSubChunk();

    if (stream->BeginReadSubChunk() > 0) {
      // The older point form of the movement.
      const TDoubleRect first = GetLayoutRect();
      // The rectangle is copied out beforehand, because GetLayoutRect reads the same path that the
      // conversion fills.
      TOwnedObject<TTimeToVector2DValue> points(NewObject<TTimeToVector2DValue>());
      if (!points->LoadFromStream(stream)) throw EOrvError(orvWrongFormat);
      PointMovementToRectPath(*points, first, *FMovementPath);
    }
    stream->EndReadSubChunk();

    FEffects.reset();
    if (stream->BeginReadSubChunk() > 0) {
      // Effects whose data do not read leave their slots empty.
      FEffects.reset(NewObject<TComplexVectorTextEffect>());
      FEffects->ReadData(stream);
    }
    stream->EndReadSubChunk();
    return true;
  } catch (...) {
    return false;
  }
}

TDoubleRect TTextSlideShowObject::GetLayoutRect() {
  const auto* key = static_cast<const TTimeRectValue*>(FMovementPath->GetKey(0));
  // A path emptied by ClearMovementPath counts as the whole output.
  return key != nullptr ? RectKeyToRelative(key) : TDoubleRect{0, 0, 1, 1};
}

void TTextSlideShowObject::SetLayoutRect(const TDoubleRect& rel) {
  if (SetFirstRectKey(*FMovementPath, rel)) DoChange(ccBitmapPosition, nullptr);
}

TOwnedObject<TRectList> TTextSlideShowObject::DrawText(TBitmap32* target, const TFixedRect& box, float angle,
                                                       std::int32_t height, std::int32_t width) {
  (void)angle, (void)height, (void)width;
  if (!FRenderer->LayoutValid) FRenderer->DrawInRect(box, nullptr, true);
  return FRenderer->DrawInRect(box, target, false);
}

// The box's size comes from ComputeTextBox and thus from the first key. Later keys move just the
// centre; their width and height are not used.
TFixedRect TTextSlideShowObject::FrameBox(const TRect& output, std::int32_t time) {
  const std::int64_t width = output.Width(), height = output.Height();
  TFixedRect box{0, 0, PixelsToFixed(width), PixelsToFixed(height)};
  ComputeTextBox(Rect(0, 0, output.Width(), output.Height()), box, FTextExtent);
  if (GetPlacementMode() == tpmLayoutRect) {
    if (TOwnedObject<TTimeValue> at = FMovementPath->Evaluate(time)) {
      const auto* key = static_cast<const TTimeRectValue*>(at.get());
      // The lower bound of 1 avoids a division by zero for a path without a range.
      const std::int64_t maxX = std::max(1, FMovementPath->MaxX), maxY = std::max(1, FMovementPath->MaxY);
      const std::int64_t cx = std::int64_t(key->X) * width * FixedOne / maxX;
      const std::int64_t cy = std::int64_t(key->Y) * height * FixedOne / maxY;
      const std::int64_t w = std::int64_t(box.Right) - box.Left, h = std::int64_t(box.Bottom) - box.Top;
      // With X at half of MaxX, a box 512 wide on 1024 pixels runs from 256 to 768. The right edge
      // is the left plus w, not the centre plus half, so an odd w loses nothing to rounding.
      box = {ClampToFixed(cx - w / 2), ClampToFixed(cy - h / 2), ClampToFixed(cx - w / 2 + w),
             ClampToFixed(cy - h / 2 + h)};
    }
  }
  // The steps above work from 0, 0; the output's own offset is added last, for the back buffer's
  // coordinates.
  const std::int64_t dx = std::int64_t(output.Left) * FixedOne, dy = std::int64_t(output.Top) * FixedOne;
  return {ClampToFixed(box.Left + dx), ClampToFixed(box.Top + dy), ClampToFixed(box.Right + dx),
          ClampToFixed(box.Bottom + dy)};
}

void TTextSlideShowObject::DrawEffect(TVectorTextEffect* effect, TSlideShowPlayerInterface* player, bool drawStatic,
                                      std::int32_t time) {
  const TFixedRect box = FrameBox(player->GetOutputRect(), time);
  ClearDirtyRects();
  FRenderer->UseMatrix = false;
  AddDirtyRects(effect->DrawEffect(player->GetBackBuffer(), box.Left, box.Top, time).release(), true);
  // The rectangles answered for the static layer are dropped; the dirty ones are those of the back
  // buffer.
  if (drawStatic && GetDrawFlag())
    if (TBitmap32* layer = player->GetStaticLayer()) effect->DrawEffect(layer, box.Left, box.Top, time);
}

// Draws the frame and answers how long it stays valid, or -1 when the next frame must be drawn
// too. The times are relative to the object's start.
std::int32_t TTextSlideShowObject::PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) {
  Inherited::PlayFrame(player, drawStatic);
  const std::int32_t time = ClampDuration(player->GetShowTime() - GetStartTime());
  // Without a curve, or with an empty one, the renderer keeps the opacity it has.
  if (FTransparencyCurve && FTransparencyCurve->GetCount() > 0)
    FRenderer->Opacity = static_cast<std::uint8_t>(std::clamp(FTransparencyCurve->GetValueAt(time), 0, 255));

  std::int64_t result = -1;
  if (FEffects) {
    // While an effect draws, the object wants every frame.
    if (FEffects->EffectA && time <= FEffects->EffectA->GetDuration()) {
      DrawEffect(FEffects->EffectA.get(), player, drawStatic, time);
      return -1;
    }
    if (FEffects->EffectB) {
      // With a duration of 5000 and an exit effect of 1000 the exit starts after 4000. At 3000 the
      // result is 1000, so the player comes back in time for the effect.
      const std::int64_t exitStart = std::int64_t(GetDuration()) - FEffects->EffectB->GetDuration();
      if (time > exitStart) {
        DrawEffect(FEffects->EffectB.get(), player, drawStatic, time);
        return -1;
      }
      result = exitStart - time;
    }
  }

  const TFixedRect box = FrameBox(player->GetOutputRect(), time);
  ClearDirtyRects();
  // A fully transparent text is not drawn, yet the dirty rectangles are already cleared, so those
  // of the last frame do not linger.
  if (FRenderer->Opacity != 0) {
    float angle = 0;
    if (const auto* first = static_cast<const TTimeRectValue*>(FMovementPath->GetKey(0))) angle = first->Angle;
    const std::int32_t width = player->GetOutputRect().Width(), height = player->GetOutputRect().Height();
    AddDirtyRects(DrawText(player->GetBackBuffer(), box, angle, height, width).release(), true);
    if (drawStatic && GetDrawFlag())
      if (TBitmap32* layer = player->GetStaticLayer()) DrawText(layer, box, angle, height, width);
  }
  // The wait for an exit effect is never negative here, so -1 still means that none was set and
  // the text stands until the object ends.
  if (result == -1) result = std::int64_t(GetDuration()) - time;
  // A moving path or opacity overrides the wait, since the still picture would otherwise freeze
  // the movement.
  if (CurveChanging(FMovementPath.get(), time) || CurveChanging(FTransparencyCurve.get(), time)) result = -1;
  return ClampDuration(result);
}

void TTextSlideShowObject::StopPlaying() {
  Inherited::StopPlaying();
  if (FEffects) {
    if (FEffects->EffectA) FEffects->EffectA->Stop();
    if (FEffects->EffectB) FEffects->EffectB->Stop();
  }
}

void TTextSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) {
  Inherited::FillInitializationStage(target, stage);
  TSlideShowObjectInitializationList* list = GetInitializationList();
  if (list == nullptr) return;
  if (stage != 2 && !(stage == isAllStages && list->GetStage() < 2)) return;
  std::int64_t estimate = kEffectsEstimate;
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr)
    estimate = benchmark->EstimateCost(kEffectsCost, CreateIntegerBenchmarkValue(0), kEffectsEstimate);
  list->Add(NewObject<TSlideShowObjectInitialization>(2, 2, ClampDuration(estimate)));
}

bool TTextSlideShowObject::ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target,
                                                     std::int32_t key) {
  const bool result = Inherited::ExecuteInitializationStep(source, target, key);
  if (key != 2) return result;
  TStopWatch watch;
  const TRect bounds = BoundsOf(source, target);
  FRenderer->SetScale(static_cast<float>(GetScaleFactor(bounds.Width(), bounds.Height())));
  if (FEffects) {
    // An effect that does not offer the entry or exit interface is simply not begun. Begin runs
    // for both before either is prepared.
    if (FEffects->EffectA)
      if (IPtr<IVectorTextEntryEffect> entry =
              Query<IVectorTextEntryEffect>(static_cast<IInterfacedPlugin*>(FEffects->EffectA.get())))
        entry->Begin();
    if (FEffects->EffectB)
      if (IPtr<IVectorTextExitEffect> exit =
              Query<IVectorTextExitEffect>(static_cast<IInterfacedPlugin*>(FEffects->EffectB.get())))
        exit->Begin();
    for (TVectorTextEffect* effect : {FEffects->EffectA.get(), FEffects->EffectB.get()})
      if (effect != nullptr) effect->Prepare(bounds, FRenderer.get());
  }
  if (target != nullptr && target->GetBenchmark() != nullptr) {
    auto value = CreateIntegerBenchmarkValue(0);
    value->Cost = watch.GetTime();
    target->GetBenchmark()->Record(kEffectsCost, std::move(value));
  }
  // Step 2 succeeds whatever the inherited step answered, and an object without effects passes it
  // too.
  return true;
}

std::int32_t TTextSlideShowObject::DrawTo(TBitmap32* target, bool preview, bool merge) {
  (void)preview;
  if (target == nullptr) return 0;
  target->SetCombineMode(merge ? cmMerge : cmBlend);
  const TDoubleRect rel = GetLayoutRect();
  // A rectangle half the output wide gives 512 pixels, 33554432 in fixed point, whatever the
  // target's size.
  FRenderer->LayoutWidth = GetPlacementMode() == tpmLayoutRect ? RelativeToFixed(rel.Right - rel.Left, 1024)
                                                                : PixelsToFixed(std::int64_t(kReferenceWidth));
  const TRect bounds = Rect(0, 0, target->Width(), target->Height());
  TFixedRect box{0, 0, PixelsToFixed(bounds.Width()), PixelsToFixed(bounds.Height())};
  // The centred and bottom placements use the extent of the last BuildText, so PrepareOutput
  // should have run for this target.
  ComputeTextBox(bounds, box, FTextExtent);
  float angle = 0;
  if (const auto* first = static_cast<const TTimeRectValue*>(FMovementPath->GetKey(0))) angle = first->Angle;
  DrawText(target, box, angle, bounds.Height(), bounds.Width());
  // The target is left in blend mode, whichever mode it had on entry.
  target->SetCombineMode(cmBlend);
  return 0;
}

TOwnedObject<TPreviewEditorBase> TTextSlideShowObject::CreateEditor() {
  return CreatePreviewEditorByName("TTextPreviewEditor");
}

void TTextSlideShowObject::AttachEditor(TPreviewEditorBase* editor) {
  Inherited::AttachEditor(editor);
  SetEditorPath(editor, FMovementPath.get());
}

void RegisterTextSlideShowObjectClasses() {
  RegisterClass(ClassOf<TTextSlideShowObject>());
  // The registry can be absent; the class is then known by name alone.
  if (PluginRegistry) PluginRegistry->RegisterPlugin(ClassOf<TTextSlideShowObject>());
}

void UnregisterTextSlideShowObjectClasses() {
  // Undone in reverse order, so the plug-in registry does not list a class whose name is already
  // gone.
  if (PluginRegistry) PluginRegistry->UnregisterPlugin(ClassOf<TTextSlideShowObject>());
  UnRegisterClass(ClassOf<TTextSlideShowObject>());
}
