/*
 * Plays a picture whose place in the output follows one path and whose visible section follows
 * another, with an optional transparency curve and an entry transition. ComputeGeometry turns both
 * paths at a given time into a destination, a source section, an angle and an alignment offset;
 * sizing, playback and editor drawing take their rectangles from it. PrepareBitmap cuts or scales
 * the bitmap beforehand. When it has cut out the section of a single pan key it sets
 * FSectionPrepared, and the drawing methods then take the whole bitmap as the source. Step 10
 * clears that flag, and step 11 sets up the transition with the bitmap as it then is.
 */
#include "slideshow/BaseExtBitmapSlideShowObject.h"

#include "framework/Plugins.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/DrawSection.h"
#include "pictures/MetafileBitmap32.h"
#include "slideshow/Benchmark.h"
#include "slideshow/MetafileRedrawing.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideShowProperties.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// Pixel values keep four decimal digits.
double Quantize(double value) { return std::round(value * 10000.0) / 10000.0; }

double RectWidth(const TDoubleRect& r) { return r.Right - r.Left; }
double RectHeight(const TDoubleRect& r) { return r.Bottom - r.Top; }

TDoubleRect Centred(double cx, double cy, double width, double height) {
  return TDoubleRect{cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
}

// The rectangle of aspect aw:ah centred in box, inside it (cover false) or
// covering it (cover true). A degenerate aspect leaves the box.
TDoubleRect FitAspect(double aw, double ah, const TDoubleRect& box, bool cover) {
  const double w = RectWidth(box), h = RectHeight(box);
  // The negated comparisons also catch NaN, which would fail a plain "<= 0" test and spread into
  // the result.
  if (!(aw > 0) || !(ah > 0) || !(w > 0) || !(h > 0)) return box;
  // A 400 x 300 aspect in a 1000 x 500 box gives sx 2.5 and sy 1.6667: inside takes the smaller
  // and yields 666.67 x 500, covering takes the larger and yields 1000 x 750.
  const double sx = w / aw, sy = h / ah;
  const double scale = cover ? std::max(sx, sy) : std::min(sx, sy);
  return Centred((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2, aw * scale, ah * scale);
}

// Turns relative edges into pixels. Each edge is rounded by itself, so a third of 1000 becomes
// 333.3333.
TDoubleRect Scaled(const TDoubleRect& rel, double width, double height) {
  return TDoubleRect{Quantize(rel.Left * width), Quantize(rel.Top * height), Quantize(rel.Right * width),
                     Quantize(rel.Bottom * height)};
}

// Converting an out-of-range double to an integer is undefined, so NaN and infinities become 0 and
// the rest is held within a billion, which leaves room for the small borders PlayFrame adds. The
// cast drops the fraction, so callers round, floor or ceil first.
std::int32_t ClampInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -1e9, 1e9));
}

// Saturates 64-bit times and costs at the 32-bit limits instead of letting them wrap.
std::int32_t ClampResult(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A null curve counts as unchanging, so the optional transparency curve can be passed without a
// test. GetConstantUntil is read here as answering 0 while the value is in motion.
bool Changing(const TTimeToValue* curve, std::int32_t time) {
  return curve != nullptr && curve->GetCount() > 1 && curve->GetConstantUntil(time) == 0;
}

// The flag of the key whose segment holds time (the first key before it):
// interpolated keys do not carry one.
std::uint8_t KeyFlagAt(const TTimeToRectValue* curve, std::int32_t time) {
  // Relies on keys sorted by time. With keys at 0, 1000 and 3000, time 999 takes the first key's
  // flag and time 1000 the second's; a time before the first key still takes the first one's. An
  // empty path gives 0, for which ComputeGeometry fits no aspect.
  std::uint8_t flag = 0;
  for (int i = 0; i < curve->GetCount(); ++i) {
    const auto* key = static_cast<const TTimeRectValue*>(curve->GetKey(i));
    if (i > 0 && key->Time > time) break;
    flag = key->KeyFlag;
  }
  return flag;
}

// When bmp is a metafile's drawing, draws it again at the scale that shows
// its section at width × height (rather than resampling the section), and
// moves section onto the new drawing.
void DrawMetafileForSection(TOwnedObject<TBitmap32Imp>& bmp, TRect& section, std::int32_t width,
                            std::int32_t height) {
  if (section.Width() <= 0 || section.Height() <= 0 || width <= 0 || height <= 0) return;
  const double oldWidth = bmp->Width(), oldHeight = bmp->Height();
  // The whole drawing grows by the factor its section needs: an 800 wide bitmap whose 200 wide
  // section is shown at 600 is drawn again 2400 wide, so the section covers 600 of the new pixels.
  const std::int32_t drawnWidth = ClampInt(std::round(oldWidth * width / section.Width()));
  const std::int32_t drawnHeight = ClampInt(std::round(oldHeight * height / section.Height()));
  // When one of these conditions stops the redraw, section keeps its old coordinates and the
  // callers carry on with bmp as for an ordinary picture.
  if (drawnWidth <= 0 || drawnHeight <= 0 || !PictureSizeAllowed(drawnWidth, drawnHeight) ||
      !DrawMetafileForStep(bmp, drawnWidth, drawnHeight))
    return;
  // The factors come from the size bmp really has now, not the one asked for. Right and bottom are
  // capped so that rounding cannot push the section past the new bitmap.
  const double byX = bmp->Width() / oldWidth, byY = bmp->Height() / oldHeight;
  section = Rect(ClampInt(std::round(section.Left * byX)), ClampInt(std::round(section.Top * byY)),
                 std::min(bmp->Width(), ClampInt(std::round(section.Right * byX))),
                 std::min(bmp->Height(), ClampInt(std::round(section.Bottom * byY))));
}

}  // namespace

// A new object shows the whole picture and enters with a random transition, which SetupTransition
// points at the slideshow's own list.
TBaseExtBitmapSlideShowObject::TBaseExtBitmapSlideShowObject()
    : FPanZoomPath(NewObject<TTimeToRectValue>()), FTransition(NewObject<TRandomTransitionPlugin>()) {
  ResetPanZoomPath();
}

TBaseExtBitmapSlideShowObject::~TBaseExtBitmapSlideShowObject() = default;

// Leaves one key, centred and of full size in path units. IsFirstPanKeyWhole compares against
// exactly these numbers, so the two must change together.
void TBaseExtBitmapSlideShowObject::ResetPanZoomPath() {
  FPanZoomPath->ClearKeys();
  auto* key = NewObject<TTimeRectValue>();
  key->Time = 0;
  key->X = FPanZoomPath->MaxX / 2;
  key->Y = FPanZoomPath->MaxY / 2;
  key->Width = FPanZoomPath->MaxX;
  key->Height = FPanZoomPath->MaxY;
  // With KeepAspect, flag 1 widens the section to the destination's shape instead of distorting
  // the picture; see step 3 of ComputeGeometry.
  key->KeyFlag = 1;
  FPanZoomPath->AddKey(key);
}

// Made on first use; without a curve, PlayFrame uses alpha 255. The limits match the byte that the
// curve's value becomes there.
TTimeToIntegerValue* TBaseExtBitmapSlideShowObject::CreateTransparencyCurve() {
  if (!FTransparencyCurve) {
    FTransparencyCurve.reset(NewObject<TTimeToIntegerValue>());
    FTransparencyCurve->MinValue = 0;
    FTransparencyCurve->MaxValue = 255;
  }
  return FTransparencyCurve.get();
}

void TBaseExtBitmapSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  // A source of another class has no pan path, curve or transition to give, so this object keeps
  // its own.
  if (!source->InheritsFrom(ClassOf<TBaseExtBitmapSlideShowObject>())) return;
  auto* other = static_cast<TBaseExtBitmapSlideShowObject*>(source);
  if (other->FTransparencyCurve)
    CreateTransparencyCurve()->Assign(other->FTransparencyCurve.get());
  else
    FTransparencyCurve.reset();
  FPanZoomPath->Assign(other->FPanZoomPath.get());
  // Cloned rather than shared, because setup and playback write one object's list, rectangles and
  // alpha into the transition.
  FTransition.reset(other->FTransition ? other->FTransition->Clone() : nullptr);
}

// --- stored data ---

bool TBaseExtBitmapSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  // Five sub-chunks follow the inherited data: transparency, pan path, position path, old point
  // movement, transition. ReadData depends on this order. A part that fails to save only turns the
  // result False, and the later chunks are still written.
  bool result = Inherited::WriteData(stream);
  try {
    stream->BeginWriteSubChunk();
    if (FTransparencyCurve) {
      stream->WriteInteger(1);
      if (!FTransparencyCurve->SaveToStream(stream)) result = false;
    } else {
      stream->WriteInteger(0);
    }
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    // ReadData reads this number and ignores it, but it has to be there because the path starts
    // right after it.
    stream->WriteInteger(0);
    if (!FPanZoomPath->SaveToStream(stream)) result = false;
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    stream->WriteInteger(0);
    if (!GetPosition()->SaveToStream(stream)) result = false;
    stream->EndWriteSubChunk();

    // Holds the place of the old point movement. Its length of 0 makes ReadData skip
    // ReadOldPointMovement.
    stream->BeginWriteSubChunk();
    stream->EndWriteSubChunk();

    stream->BeginWriteSubChunk();
    if (FTransition) {
      stream->WriteInteger(1);
      // The class name is the key by which ReadData finds the transition class again, so renaming
      // a transition class would cut the link to stored objects.
      stream->WriteString(FTransition->ClassName());
      if (!FTransition->WriteData(stream)) result = false;
    } else {
      stream->WriteInteger(0);
    }
    stream->EndWriteSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}

bool TBaseExtBitmapSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    stream->BeginReadSubChunk();
    FTransparencyCurve.reset();
    // A leading 0 means no curve. A curve that does not load ends the whole reading with False
    // through the catch below.
    if (stream->GetInteger() != 0 && !CreateTransparencyCurve()->LoadFromStream(stream))
      throw EOrvError(orvWrongFormat);
    stream->EndReadSubChunk();

    // The same order as in WriteData: pan path first, then position.
    for (TTimeToRectValue* curve : {FPanZoomPath.get(), GetPosition()}) {
      stream->BeginReadSubChunk();
      stream->GetInteger();
      // A chunk that ends after its leading number leaves the path as it stands; for the position
      // that is what the inherited reading left.
      if (!stream->EndOfSubChunk()) {
        curve->ClearKeys();
        if (!curve->LoadFromStream(stream)) throw EOrvError(orvWrongFormat);
      }
      stream->EndReadSubChunk();
    }

    if (stream->BeginReadSubChunk() > 0) ReadOldPointMovement(stream);
    stream->EndReadSubChunk();

    stream->BeginReadSubChunk();
    FTransition.reset();
    if (stream->GetInteger() != 0) {
      const std::string name = stream->GetString();
      // An unknown class name leaves the object without a transition, yet the reading still
      // succeeds.
      if (const TClass* cls = FindTransitionClass(name)) {
        FTransition.reset(CreateAs<TTransitionPlugin>(cls));
        // Settings that do not read leave the transition at its defaults.
        if (!FTransition->ReadData(stream)) FTransition.reset(CreateAs<TTransitionPlugin>(cls));
      }
    }
    stream->EndReadSubChunk();
    return true;
  } catch (...) {
    return false;
  }
}

// Has to run after both paths are read: it takes the size from the position path's first key, then
// replaces that path and resets the pan path. A leading 0 means there is nothing to convert.
void TBaseExtBitmapSlideShowObject::ReadOldPointMovement(TOrvStreamWinTypes* stream) {
  if (stream->GetInteger() == 0) return;
  TTimeToRectValue* position = GetPosition();
  TDoubleRect first{0, 0, 1, 1};
  // Fetched before the conversion replaces the keys; an empty path stands for the whole output.
  if (position->GetCount() > 0) first = RectKeyToRelative(static_cast<TTimeRectValue*>(position->GetKey(0)));
  TOwnedObject<TTimeToVector2DValue> points(NewObject<TTimeToVector2DValue>());
  if (!points->LoadFromStream(stream)) throw EOrvError(orvWrongFormat);
  PointMovementToRectPath(*points, first, *position);
  ResetPanZoomPath();
}

// --- geometry ---

bool TBaseExtBitmapSlideShowObject::IsPositionStatic() {
  // Angles count even with a single key, because the branch in PlayFrame for a static, filled
  // picture draws straight onto the output and knows no turning.
  return FPanZoomPath->GetCount() <= 1 && GetPosition()->GetCount() <= 1 && !GetPosition()->HasAngles();
}

bool TBaseExtBitmapSlideShowObject::IsFirstPanKeyWhole() {
  if (FPanZoomPath->GetCount() == 0) return true;
  std::int32_t width = 0, height = 0;
  const auto* key = static_cast<const TTimeRectValue*>(FPanZoomPath->GetKey(0));
  // The size is asked of the path rather than read from the key, since a key may inherit its size
  // from an earlier one. The key's flag plays no part in the comparison.
  FPanZoomPath->GetKeySize(key, width, height);
  return key->X == FPanZoomPath->MaxX / 2 && key->Y == FPanZoomPath->MaxY / 2 && width == FPanZoomPath->MaxX &&
         height == FPanZoomPath->MaxY;
}

// Works in output pixels from corner (0, 0); callers add the output's origin. The alignment is
// returned as an offset beside Dest, so callers that only need sizes can ignore it. With
// aspectStep the movement key's flag may reshape the destination; with clip, parts of the section
// beyond the picture are removed together with their share of the destination.
TBitmapGeometry TBaseExtBitmapSlideShowObject::ComputeGeometry(std::int32_t time, std::int32_t outputWidth,
                                                               std::int32_t outputHeight, std::int32_t pictureWidth,
                                                               std::int32_t pictureHeight, bool aspectStep,
                                                               bool clip) {
  TBitmapGeometry g;
  // 1. The movement key mapped onto the output.
  TDoubleRect rel{0, 0, 1, 1};
  std::uint8_t moveFlag = 0;
  // Without a key the picture takes the whole output, unturned by this path.
  if (TOwnedObject<TTimeValue> value = GetPosition()->Evaluate(time)) {
    const auto* key = static_cast<const TTimeRectValue*>(value.get());
    rel = RectKeyToRelative(key);
    moveFlag = KeyFlagAt(GetPosition(), time);
    g.Angle = key->Angle;
  }
  const TDoubleRect k = Scaled(rel, outputWidth, outputHeight);
  // 2. The picture's aspect inside or around the key rectangle.
  TDoubleRect dest = k;
  // Flag 1 fits inside, flag 2 covers, other values stretch. A 400 x 300 picture in an 800 x 400
  // key becomes 533.33 x 400 or 800 x 600.
  if (aspectStep && GetKeepAspect()) {
    if (moveFlag == 1) dest = FitAspect(pictureWidth, pictureHeight, k, false);
    if (moveFlag == 2) dest = FitAspect(pictureWidth, pictureHeight, k, true);
  }
  // 3. The section of the picture.
  TDoubleRect panRel{0, 0, 1, 1};
  std::uint8_t panFlag = 0;
  if (TOwnedObject<TTimeValue> value = FPanZoomPath->Evaluate(time)) {
    const auto* key = static_cast<const TTimeRectValue*>(value.get());
    key->GetRelativeRect(nullptr, false, panRel);
    panFlag = KeyFlagAt(FPanZoomPath.get(), time);
  }
  TDoubleRect section = Scaled(panRel, pictureWidth, pictureHeight);
  // Here the section is bent to the destination's shape, the reverse of step 2. For a whole 400 x
  // 300 picture and an 800 x 400 destination, flag 1 gives 600 x 300, reaching from -100 to 500
  // across, and flag 2 gives 400 x 200, from 50 to 250 down.
  if (GetKeepAspect() && RectWidth(dest) > 0 && RectHeight(dest) > 0) {
    if (panFlag == 1) section = FitAspect(RectWidth(dest), RectHeight(dest), section, true);
    if (panFlag == 2) section = FitAspect(RectWidth(dest), RectHeight(dest), section, false);
  }
  // Measured before the clipping below, which would otherwise alter the room the alignment has to
  // work with. Negative when the destination covers more than the key.
  const double freeX = RectWidth(k) - RectWidth(dest);
  const double freeY = RectHeight(k) - RectHeight(dest);
  // 4. What lies outside the picture is cut off both sides.
  if (clip && RectWidth(section) > 0 && RectHeight(section) > 0) {
    // A section from -100 to 500 on a 400 wide picture, shown from 0 to 800, has a scale of
    // 1.3333: the left edge moves to 133.33 and the right to 666.67, leaving picture columns 0 to
    // 400 undistorted.
    const double sx = RectWidth(dest) / RectWidth(section);
    const double sy = RectHeight(dest) / RectHeight(section);
    if (section.Left < 0) dest.Left -= section.Left * sx;
    if (section.Top < 0) dest.Top -= section.Top * sy;
    if (section.Right > pictureWidth) dest.Right -= (section.Right - pictureWidth) * sx;
    if (section.Bottom > pictureHeight) dest.Bottom -= (section.Bottom - pictureHeight) * sy;
    // The clamps come after the destination was moved, since the moves are computed from the
    // overshoot. A section wholly outside collapses to zero extent, which DrawStretched skips.
    section.Left = std::clamp(section.Left, 0.0, double(pictureWidth));
    section.Right = std::clamp(section.Right, 0.0, double(pictureWidth));
    section.Top = std::clamp(section.Top, 0.0, double(pictureHeight));
    section.Bottom = std::clamp(section.Bottom, 0.0, double(pictureHeight));
  }
  // 5. The alignment moves the destination toward the edges it names.
  switch (GetAlignment()) {
    // The destination starts out centred, so half the free space takes it to an edge. With 266.67
    // free, its left edge stands at 133.33 inside the key, and alignment 7 moves it by -133.33 to
    // the key's edge.
    case 1: case 3: case 7: g.OffsetX = -freeX / 2; break;
    case 2: case 4: case 8: g.OffsetX = freeX / 2; break;
    default: break;
  }
  switch (GetAlignment()) {
    case 1: case 2: case 5: g.OffsetY = -freeY / 2; break;
    case 3: case 4: case 6: g.OffsetY = freeY / 2; break;
    default: break;
  }
  g.OffsetX = Quantize(g.OffsetX);
  g.OffsetY = Quantize(g.OffsetY);
  // Without the rounding, an edge computed as 99.9999999999 would floor to 99 instead of 100 and
  // shift the area PlayFrame marks dirty.
  g.Dest = TDoubleRect{Quantize(dest.Left), Quantize(dest.Top), Quantize(dest.Right), Quantize(dest.Bottom)};
  g.Source = TDoubleRect{Quantize(section.Left), Quantize(section.Top), Quantize(section.Right),
                         Quantize(section.Bottom)};
  return g;
}

// --- effects ---

TSlideShowProperties* TBaseExtBitmapSlideShowObject::ShowProperties() {
  // Null outside a slideshow; every caller has to allow for that.
  TSlideShow* show = GetSlideShow();
  return show != nullptr ? show->SlideShowProperties() : nullptr;
}

// True also when there is no transition to set up, so that the initialization step does not fail.
// Pictures that merely shift keep their transition, because PlayFrame hands it the new rectangle
// each frame.
bool TBaseExtBitmapSlideShowObject::SetupTransition(TSlideShowPlayerInterface* context) {
  if (!FTransition) return true;
  // Pictures that zoom, grow or turn enter without transition.
  if (FPanZoomPath->GetCount() > 1 || GetPosition()->SizeChanges() || GetPosition()->HasAngles()) {
    FreeTransition();
    return true;
  }
  TSlideShowProperties* settings = ShowProperties();
  // The random transition needs its list before Setup runs. It is a pointer into the settings, not
  // a copy, and is renewed at each setup.
  if (FTransition->InheritsFrom(ClassOf<TRandomTransitionPlugin>()))
    static_cast<TRandomTransitionPlugin*>(FTransition.get())->ShowList = settings ? &settings->Transitions : nullptr;
  if (!FBitmap) return false;
  // Combining modes count as opaque for the setup; PlayFrame sets the real mode again each frame.
  FBitmap->SetDrawMode(GetDrawMode() == bdmBlend ? dmBlend : dmOpaque);
  TRect output;
  if (context != nullptr) output = context->GetOutputRect();
  TDoubleRect current;
  // Reads the play state while playing, which is why step 11 creates that state before calling
  // this method.
  GetCurrentPosition(current);
  const TRect placed = PlaceRect(FBitmap->Width(), FBitmap->Height(), current, GetKeepAspect(), GetScaleToLayout(),
                                 GetAlignment(), output);
  return FTransition->Setup(placed, FBitmap.get(), settings != nullptr && settings->QualityMode == 0);
}

// Answers what part of the bitmap to scale (sourceRect) and to what size. With at most one pan key
// the size follows the destination, and the section may be cut out. With a moving section the
// whole picture must stay available, so it is scaled by the largest zoom found over the playing
// time.
void TBaseExtBitmapSlideShowObject::ComputePreparedSize(const TRect& outputRect, std::int32_t outputWidth,
                                                        TRect& sourceRect, std::int32_t& width,
                                                        std::int32_t& height, bool forPreparation,
                                                        std::int32_t outputHeight) {
  (void)outputRect;
  const std::int32_t pictureWidth = FBitmap ? FBitmap->Width() : 0;
  const std::int32_t pictureHeight = FBitmap ? FBitmap->Height() : 0;
  sourceRect = Rect(0, 0, pictureWidth, pictureHeight);
  TTimeToRectValue* position = GetPosition();
  TSlideShowProperties* settings = ShowProperties();
  // The aspect step applies at time 0 only; at other times the size is that of the movement
  // rectangle itself.
  const auto destSize = [&](std::int32_t time, double& w, double& h) {
    const TBitmapGeometry g = ComputeGeometry(time, outputWidth, outputHeight, pictureWidth, pictureHeight, time == 0,
                                              false);
    w = RectWidth(g.Dest);
    h = RectHeight(g.Dest);
  };
  // The larger ratio of the two axes, so neither falls short: an 800 x 400 destination fed from a
  // 400 x 300 section gives max(2, 1.33) = 2. A section without extent gives 0.
  const auto zoomAt = [&](std::int32_t time) {
    const TBitmapGeometry g =
        ComputeGeometry(time, outputWidth, outputHeight, pictureWidth, pictureHeight, false, false);
    double zoom = 0;
    if (RectWidth(g.Source) > 0) zoom = std::max(zoom, RectWidth(g.Dest) / RectWidth(g.Source));
    if (RectHeight(g.Source) > 0) zoom = std::max(zoom, RectHeight(g.Dest) / RectHeight(g.Source));
    return zoom;
  };
  if (FPanZoomPath->GetCount() <= 1) {
    double w = 0, h = 0;
    if (!position->SizeChanges()) {
      destSize(0, w, h);
    } else {
      // The widest and the tallest moment may differ, so each axis takes its own maximum: 800 x
      // 200 at one time and 300 x 600 at the other give 800 x 600.
      std::int32_t maxWidth = 0, timeOfMaxWidth = 0, maxHeight = 0, timeOfMaxHeight = 0;
      position->GetMaxSizes(maxWidth, timeOfMaxWidth, maxHeight, timeOfMaxHeight);
      double w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      destSize(timeOfMaxWidth, w1, h1);
      destSize(timeOfMaxHeight, w2, h2);
      w = std::max(w1, w2);
      h = std::max(h1, h2);
    }
    width = ClampInt(std::round(w));
    height = ClampInt(std::round(h));
    // A single key that shows only a part: that part alone is scaled, and PrepareBitmap marks it
    // as cut out.
    if (!IsFirstPanKeyWhole() && FPanZoomPath->GetCount() == 1) {
      TDoubleRect rel;
      static_cast<const TTimeRectValue*>(FPanZoomPath->GetKey(0))->GetRelativeRect(nullptr, false, rel);
      const TDoubleRect s = Scaled(rel, pictureWidth, pictureHeight);
      sourceRect = Rect(ClampInt(std::round(s.Left)), ClampInt(std::round(s.Top)), ClampInt(std::round(s.Right)),
                        ClampInt(std::round(s.Bottom)));
    }
    // The quality rules and the size limit further down therefore concern moving sections only.
    return;
  }
  // Two values are special below: -1 keeps the picture's size, and 0, when nothing is visible at
  // the times tried, gives 1 x 1.
  double zoom = 0;
  if (position->SizeChanges()) {
    const std::int64_t duration = GetDuration();
    if (duration <= 0) {
      zoom = -1;  // keeps the picture's size
    } else if (duration <= MaxPreparedSizeSamples) {
      // Short enough to try every time unit, both ends included.
      for (std::int32_t t = 0; t <= duration; ++t) zoom = std::max(zoom, zoomAt(t));
    } else {
      // Longer durations are sampled at even steps. The key times are added because an extreme
      // often lies exactly on a key and could fall between two samples; the set drops duplicates.
      // The 64-bit counter keeps duration * i from overflowing.
      std::set<std::int32_t> times;
      for (std::int64_t i = 0; i <= MaxPreparedSizeSamples; ++i)
        times.insert(static_cast<std::int32_t>(duration * i / MaxPreparedSizeSamples));
      for (TTimeToRectValue* curve : {position, FPanZoomPath.get()})
        for (int i = 0; i < curve->GetCount(); ++i) times.insert(curve->GetKey(i)->Time);
      for (std::int32_t t : times) zoom = std::max(zoom, zoomAt(t));
    }
  } else if (FPanZoomPath->SizeChanges()) {
    // The destination keeps its size here, so the zoom peaks where the section is narrowest or
    // lowest, and those two times are enough.
    std::int32_t minWidth = 0, timeOfMinWidth = 0, minHeight = 0, timeOfMinHeight = 0;
    FPanZoomPath->GetMinSizes(minWidth, timeOfMinWidth, minHeight, timeOfMinHeight);
    zoom = std::max(zoomAt(timeOfMinWidth), zoomAt(timeOfMinHeight));
  } else {
    zoom = zoomAt(0);
  }
  if (zoom < 0) {
    width = pictureWidth;
    height = pictureHeight;
  } else if (zoom == 0) {
    width = 1;
    height = 1;
  } else {
    // A 400 x 300 picture at zoom 2.5 is prepared as 1000 x 750.
    width = ClampInt(std::round(pictureWidth * zoom));
    height = ClampInt(std::round(pictureHeight * zoom));
  }
  // In this mode a growing picture is not prepared with more pixels than it has. The product is
  // formed in 64 bits because two large sides would overflow 32.
  if (settings != nullptr && settings->QualityMode == 4 && position->SizeChanges() &&
      std::int64_t(width) * height > std::int64_t(pictureWidth) * pictureHeight) {
    width = pictureWidth;
    height = pictureHeight;
  }
  // Leaves the picture at its own size and the scaling to the frames, which PlayFrame draws with
  // sub-pixel positions in this mode.
  if (forPreparation && settings != nullptr && settings->QualityMode == 0) {
    width = pictureWidth;
    height = pictureHeight;
  }
  // Comes last so that it also limits the sizes the two rules above have set.
  if (settings != nullptr) settings->LimitPictureSize(outputWidth, outputHeight, width, height);
}

// Takes one of three ways: a static picture with background fill, or skip, goes to the inherited
// scaling after an optional cut to the pan section; changing sizes or a partial first section are
// scaled here; everything else is left to the inherited method. bmp is replaced only by a finished
// bitmap, and False means the preparation failed.
bool TBaseExtBitmapSlideShowObject::PrepareBitmap(const TRect& targetRect, std::int32_t resampler, bool skip,
                                                  TOwnedObject<TBitmap32Imp>& bmp) {
  if (!bmp) return true;
  if ((GetFillBackground() && IsPositionStatic()) || skip) {
    if (!skip && !IsFirstPanKeyWhole() && FPanZoomPath->GetCount() > 0) {
      TDoubleRect rel;
      static_cast<const TTimeRectValue*>(FPanZoomPath->GetKey(0))->GetRelativeRect(nullptr, false, rel);
      const TDoubleRect s = Scaled(rel, bmp->Width(), bmp->Height());
      TRect cut = Rect(ClampInt(std::round(s.Left)), ClampInt(std::round(s.Top)), ClampInt(std::round(s.Right)),
                       ClampInt(std::round(s.Bottom)));
      // Left and top are clamped first and then serve as lower bounds, so the size cannot turn
      // negative. A section wholly outside the picture becomes empty, and the picture is then used
      // uncut.
      cut.Left = std::clamp(cut.Left, 0, bmp->Width());
      cut.Right = std::clamp(cut.Right, cut.Left, bmp->Width());
      cut.Top = std::clamp(cut.Top, 0, bmp->Height());
      cut.Bottom = std::clamp(cut.Bottom, cut.Top, bmp->Height());
      if (cut.Width() > 0 && cut.Height() > 0) {
        TDoubleRect current;
        GetCurrentPosition(current);
        const TRect placed = PlaceRect(cut.Width(), cut.Height(), current, GetKeepAspect(), GetScaleToLayout(),
                                       GetAlignment(), targetRect);
        // Must precede the copy, as it may replace bmp and move cut onto the new drawing.
        DrawMetafileForSection(bmp, cut, placed.Width(), placed.Height());
        TOwnedObject<TBitmap32Imp> section(NewObject<TBitmap32Imp>());
        try {
          section->SetSize(cut.Width(), cut.Height());
          // The copy is made opaque so that the pixels arrive unchanged, alpha included; the modes
          // are then carried over to the section.
          const auto drawMode = bmp->DrawMode();
          const auto combineMode = bmp->CombineMode();
          bmp->SetDrawMode(dmOpaque);
          section->Draw(0, 0, cut, bmp.get());
          section->SetDrawMode(drawMode);
          section->SetCombineMode(combineMode);
        } catch (...) {
          return false;
        }
        bmp = std::move(section);
        // The pan key has now been used up. Without this flag the drawing methods would apply it
        // again and show a section of the section.
        FSectionPrepared = true;
      }
    }
    return Inherited::PrepareBitmap(targetRect, resampler, skip, bmp);
  }
  if (GetPosition()->SizeChanges() || FPanZoomPath->SizeChanges() || !IsFirstPanKeyWhole()) {
    TRect sourceRect;
    std::int32_t width = 0, height = 0;
    ComputePreparedSize(targetRect, targetRect.Width(), sourceRect, width, height, true, targetRect.Height());
    if (GetKeepAspect() && sourceRect.Width() > 0 && sourceRect.Height() > 0) {
      // Keeps the part's shape within the computed size: 400 x 300 in 800 x 400 becomes 533 x 400.
      TDoubleRect fitted = FitAspect(sourceRect.Width(), sourceRect.Height(), TDoubleRect{0, 0, double(width), double(height)}, false);
      width = ClampInt(std::round(RectWidth(fitted)));
      height = ClampInt(std::round(RectHeight(fitted)));
    }
    if (width <= 0 || height <= 0) return true;
    // Stored paths and size limits may ask for more than any picture may be.
    if (!PictureSizeAllowed(width, height)) return false;
    // Skipped when the whole bitmap already has the wanted size; it then only receives its draw
    // mode below.
    if (width != bmp->Width() || height != bmp->Height() || sourceRect.Width() != bmp->Width() ||
        sourceRect.Height() != bmp->Height()) {
      DrawMetafileForSection(bmp, sourceRect, width, height);
      TOwnedObject<TBitmap32Imp> prepared(NewObject<TBitmap32Imp>());
      try {
        prepared->SetSize(width, height);
        SetBitmap32Resampler(bmp.get(), resampler);
        // Mode and alpha are neutral for the copy, or the picture would be blended here and once
        // more while playing.
        bmp->SetDrawMode(dmOpaque);
        bmp->SetMasterAlpha(255);
        prepared->Draw(Rect(0, 0, width, height), sourceRect, bmp.get());
      } catch (...) {
        return false;
      }
      // A section was cut: the single pan key now covers the whole bitmap.
      if (FPanZoomPath->GetCount() <= 1 && !IsFirstPanKeyWhole()) FSectionPrepared = true;
      bmp = std::move(prepared);
    }
    ApplyDrawMode(bmp.get(), GetDrawMode());
    return true;
  }
  return Inherited::PrepareBitmap(targetRect, resampler, skip, bmp);
}

// --- playing ---

void TBaseExtBitmapSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) {
  Inherited::FillInitializationStage(target, stage);
  TSlideShowObjectInitializationList* list = GetInitializationList();
  if (list == nullptr) return;
  // Adds the step when stage 11 is asked for, or with all stages as long as the list has not yet
  // got that far.
  if (stage != 11 && !(stage == isAllStages && list->GetStage() < 11)) return;
  TSlideShowProperties* settings = ShowProperties();
  if (settings != nullptr && settings->NoTransitions) {
    FreeTransition();
    return;
  }
  // 20 is the cost assumed without a benchmark. The name and the value 0 must match what
  // ExecuteInitializationStep records, or the measured times would not be found.
  std::int64_t estimate = 20;
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr)
    estimate = benchmark->EstimateCost("iTransition", CreateIntegerBenchmarkValue(0), 20);
  list->Add(NewObject<TSlideShowObjectInitialization>(11, 11, ClampResult(estimate)));
}

bool TBaseExtBitmapSlideShowObject::ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target,
                                                              std::int32_t key) {
  if (key != 11) {
    // Cleared before the inherited step, so that whatever PrepareBitmap sets from here on stands.
    // A flag left over from an earlier bitmap would make PlayFrame ignore the pan key.
    if (key == 10) FSectionPrepared = false;
    return Inherited::ExecuteInitializationStep(source, target, key);
  }
  CreatePlayState();
  TStopWatch watch;
  const bool ok = SetupTransition(target);
  // Only successful setups are recorded, so a failed one does not distort later estimates.
  if (ok && target != nullptr && target->GetBenchmark() != nullptr) {
    auto value = CreateIntegerBenchmarkValue(0);
    value->Cost = watch.GetTime();
    target->GetBenchmark()->Record("iTransition", std::move(value));
  }
  return ok;
}

void TBaseExtBitmapSlideShowObject::DrawStretched(TBitmap32* target, const TDoubleRect& dest,
                                                  const TDoubleRect& source) {
  DrawStretched(target, dest, source, FBitmap.get());
}

void TBaseExtBitmapSlideShowObject::DrawStretched(TBitmap32* target, const TDoubleRect& dest,
                                                  const TDoubleRect& source, TBitmap32* bitmap) {
  // A section without extent, such as one clipped away entirely, draws nothing.
  if (RectWidth(source) < 0.000001 || RectHeight(source) < 0.000001) return;
  const TRect dst = Rect(ClampInt(std::round(dest.Left)), ClampInt(std::round(dest.Top)),
                         ClampInt(std::round(dest.Right)), ClampInt(std::round(dest.Bottom)));
  TRect src = Rect(ClampInt(std::round(source.Left)), ClampInt(std::round(source.Top)),
                   ClampInt(std::round(source.Right)), ClampInt(std::round(source.Bottom)));
  // Rounding can swallow a very thin section: 10.2 to 10.4 becomes 10 to 10 and is widened to 10
  // to 11 so that it still shows.
  if (src.Right <= src.Left) src.Right = src.Left + 1;
  if (src.Bottom <= src.Top) src.Bottom = src.Top + 1;
  if (dst.Width() <= 0 || dst.Height() <= 0) return;
  // Drawing is confined to where the destination and the target's present clip overlap. The old
  // clip is put back even after an exception, or later drawing on this target would stay confined.
  const TRect saved = target->ClipRect();
  const TRect clip = Rect(std::max(saved.Left, dst.Left), std::max(saved.Top, dst.Top),
                          std::min(saved.Right, dst.Right), std::min(saved.Bottom, dst.Bottom));
  if (clip.Right <= clip.Left || clip.Bottom <= clip.Top) return;
  target->SetClipRect(clip);
  try {
    target->Draw(dst, src, bitmap);
  } catch (...) {
    target->SetClipRect(saved);
    throw;
  }
  target->SetClipRect(saved);
}

void TBaseExtBitmapSlideShowObject::DrawTransformed(TBitmap32* target, const TDoubleRect& dest,
                                                    const TDoubleRect& source) {
  DrawSectionLinear(target, dest, FBitmap.get(), source);
}

std::int32_t TBaseExtBitmapSlideShowObject::PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) {
  // Calls past the PlayFrame of TBaseBitmapSlideShowObject on purpose, since this method draws the
  // picture itself. It answers -1 while a curve changes or a transition runs, else the time left:
  // 3800 at time 1200 of 5000.
  TPreviewEditorSlideShowObject::PlayFrame(player, drawStatic);
  const std::int32_t time = ClampResult(player->GetShowTime() - GetStartTime());
  ClearDirtyRects();
  const TRect output = player->GetOutputRect();
  TBitmap32* back = player->GetBackBuffer();
  TBitmap32* layer = drawStatic && GetDrawFlag() ? player->GetStaticLayer() : nullptr;
  TSlideShowProperties* settings = ShowProperties();
  const std::int32_t left = ClampResult(std::int64_t(GetDuration()) - time);
  const bool changing =
      Changing(GetPosition(), time) || Changing(FPanZoomPath.get(), time) || Changing(FTransparencyCurve.get(), time);

  if (!FBitmap || FBitmap->Empty() || GetLoadFailed()) {
    TDoubleRect current;
    GetCurrentPosition(current);
    TRect rect;
    RelativeToAbsoluteRect(current, output, rect);
    if (GetFillBackground()) back->FillRectS(output, GetBackgroundColor());
    DrawPlaceholder(back, rect);
    if (layer) DrawPlaceholder(layer, rect);
    // With a fill the whole output was painted, not just the placeholder's place.
    AddDirtyRect(GetFillBackground() ? output : rect);
    return changing ? -1 : left;
  }

  FPanMoves = FPanZoomPath->GetCount() > 1;
  TBitmapGeometry g;
  // The bitmap is drawn over the whole output, so neither path nor the alignment is consulted.
  if (GetFillBackground() && IsPositionStatic()) {
    g.Dest = TDoubleRect{double(output.Left), double(output.Top), double(output.Right), double(output.Bottom)};
    g.Source = TDoubleRect{0, 0, double(FBitmap->Width()), double(FBitmap->Height())};
  } else {
    g = ComputeGeometry(time, output.Width(), output.Height(), FBitmap->Width(), FBitmap->Height(), false, FPanMoves);
    // The pan key is already cut into the bitmap, so only the destination is taken from the
    // geometry.
    if (FSectionPrepared) g.Source = TDoubleRect{0, 0, double(FBitmap->Width()), double(FBitmap->Height())};
    g.Dest.Left += output.Left;
    g.Dest.Right += output.Left;
    g.Dest.Top += output.Top;
    g.Dest.Bottom += output.Top;
  }
  std::uint8_t alpha = 255;
  if (FTransparencyCurve && FTransparencyCurve->GetCount() > 0)
    alpha = static_cast<std::uint8_t>(std::clamp(FTransparencyCurve->GetValueAt(time), 0, 255));
  FBitmap->SetMasterAlpha(alpha);
  // An opaque picture fades by blending; the combining modes fade by the
  // master alpha themselves.
  if (GetDrawMode() == bdmOpaque && alpha != 255)
    FBitmap->SetDrawMode(dmBlend);
  else
    ApplyDrawMode(FBitmap.get(), GetDrawMode());

  const TDoubleRect shifted{g.Dest.Left + g.OffsetX, g.Dest.Top + g.OffsetY, g.Dest.Right + g.OffsetX,
                            g.Dest.Bottom + g.OffsetY};
  if (FTransition && !FTransition->IsDone(time)) {
    if (settings != nullptr) SetBitmap32Resampler(FBitmap.get(), settings->GetMotionResampler());
    // Set again for each frame, so the transition follows a picture that shifts meanwhile.
    FTransition->SetRect(Rect(ClampInt(std::round(shifted.Left)), ClampInt(std::round(shifted.Top)),
                              ClampInt(std::round(shifted.Right)), ClampInt(std::round(shifted.Bottom))));
    FTransition->SetSourceRect(Rect(ClampInt(std::round(g.Source.Left)), ClampInt(std::round(g.Source.Top)),
                                    ClampInt(std::round(g.Source.Right)), ClampInt(std::round(g.Source.Bottom))));
    FTransition->SetAlpha(FBitmap->MasterAlpha());
    TRect area = FTransition->PrepareFrame(time, back);
    // Two pixels are added on each side to the area the transition names before it is marked
    // dirty.
    area = Rect(area.Left - 2, area.Top - 2, area.Right + 2, area.Bottom + 2);
    // Transition frames go to the back buffer only. When Draw answers False, the frame is drawn
    // below like any other, static layer included.
    if (FTransition->Draw(time, back)) {
      AddDirtyRect(area);
      return -1;
    }
  }

  // One pixel beyond the outward rounding covers edges that fall between pixels: 10.4 to 99.2
  // marks 9 to 101.
  const TRect dirty = GetFillBackground()
                          ? output
                          : Rect(ClampInt(std::floor(shifted.Left)) - 1, ClampInt(std::floor(shifted.Top)) - 1,
                                 ClampInt(std::ceil(shifted.Right)) + 1, ClampInt(std::ceil(shifted.Bottom)) + 1);
  if (settings != nullptr) SetBitmap32Resampler(FBitmap.get(), settings->GetThirdResampler());
  // When a pan at constant size differs from the destination by at most a pixel, the source takes
  // the destination's size, 799.6 becoming 800, so the copy needs no resampling. It is capped at
  // the bitmap's size.
  if (FPanMoves && !GetPosition()->SizeChanges() && !FPanZoomPath->SizeChanges() &&
      (std::abs(RectWidth(g.Dest) - RectWidth(g.Source)) <= 1 ||
       std::abs(RectHeight(g.Dest) - RectHeight(g.Source)) <= 1)) {
    // Copied one to one.
    g.Source.Right = g.Source.Left + std::min(RectWidth(g.Dest), double(FBitmap->Width()));
    g.Source.Bottom = g.Source.Top + std::min(RectHeight(g.Dest), double(FBitmap->Height()));
  }
  // Moving pictures at the best quality, and turned ones, are drawn with
  // sub-pixel positions so that slow pans do not jump by whole pixels.
  const bool transformed = (settings != nullptr && settings->QualityMode == 0 &&
                            (GetPosition()->GetCount() > 1 || FPanZoomPath->GetCount() > 1)) ||
                           g.Angle != 0;
  for (TBitmap32* into : {back, layer}) {
    if (into == nullptr) continue;
    if (transformed)
      DrawTransformed(into, shifted, g.Source);
    else
      DrawStretched(into, shifted, g.Source);
  }
  AddDirtyRect(dirty);
  return changing ? -1 : left;
}

void TBaseExtBitmapSlideShowObject::StopPlaying() {
  Inherited::StopPlaying();
  if (FTransition) FTransition->Finish();
  // The flag described the bitmap that was just freed; the next one loaded is uncut again.
  FSectionPrepared = false;
}

bool TBaseExtBitmapSlideShowObject::DrawAtTime(TBitmap32* target, std::int32_t width, std::uint8_t alpha,
                                               std::int32_t editorMode, bool merge, bool editorQuality,
                                               std::int32_t time, std::int32_t top, std::int32_t left,
                                               std::int32_t height) {
  if (!FBitmap || FBitmap->Empty() || GetLoadFailed())
    return Inherited::DrawAtTime(target, width, 255, editorMode, merge, editorQuality, time, top, left, height);
  if (GetFillBackground() && IsPositionStatic()) target->FillRectS(Rect(0, 0, target->Width(), target->Height()), GetBackgroundColor());
  TBitmapGeometry g;
  // Editor mode 1 shows the whole bitmap in the given rectangle, regardless of paths and
  // alignment.
  if (editorMode == 1) {
    g.Dest = TDoubleRect{double(left), double(top), double(left + width), double(top + height)};
    g.Source = TDoubleRect{0, 0, double(FBitmap->Width()), double(FBitmap->Height())};
  } else {
    // With editorQuality the given rectangle plays the part of the output; otherwise the whole
    // target does, and left, top, width and height have no effect on the geometry.
    const std::int32_t outW = editorQuality ? width : target->Width();
    const std::int32_t outH = editorQuality ? height : target->Height();
    const std::int32_t originX = editorQuality ? left : 0;
    const std::int32_t originY = editorQuality ? top : 0;
    g = ComputeGeometry(time, outW, outH, FBitmap->Width(), FBitmap->Height(), editorQuality, false);
    if (FSectionPrepared) g.Source = TDoubleRect{0, 0, double(FBitmap->Width()), double(FBitmap->Height())};
    g.Dest = TDoubleRect{g.Dest.Left + originX + g.OffsetX, g.Dest.Top + originY + g.OffsetY,
                         g.Dest.Right + originX + g.OffsetX, g.Dest.Bottom + originY + g.OffsetY};
  }
  // Shown smaller in the editors: drawn from the bitmap shrunk to the scale
  // shown, as the full-size preview shrinks a picture.
  TBitmap32Imp* bitmap = FBitmap.get();
  TDoubleRect source = g.Source;
  const double scaleX = RectWidth(g.Source) > 0 ? RectWidth(g.Dest) / RectWidth(g.Source) : 1;
  const double scaleY = RectHeight(g.Source) > 0 ? RectHeight(g.Dest) / RectHeight(g.Source) : 1;
  if (editorQuality && g.Angle == 0 && (scaleX < 1 || scaleY < 1)) {
    // Sized for the whole bitmap, not the section: a 4000 wide bitmap whose 2000 wide section is
    // shown at 500 has scale 0.25 and is shrunk to 1000. The cap at 1 keeps an axis that is shown
    // enlarged at its own size.
    const auto width = static_cast<std::int32_t>(std::lround(FBitmap->Width() * std::min(scaleX, 1.0)));
    const auto height = static_cast<std::int32_t>(std::lround(FBitmap->Height() * std::min(scaleY, 1.0)));
    bitmap = EditorSource(width, height);
    if (bitmap != FBitmap.get()) {
      // Moves the section onto the shrunk copy, 1000 to 3000 becoming 250 to 750. The factors use
      // the rounded size the copy was asked for.
      const double x = double(width) / FBitmap->Width();
      const double y = double(height) / FBitmap->Height();
      source = TDoubleRect{g.Source.Left * x, g.Source.Top * y, g.Source.Right * x, g.Source.Bottom * y};
    }
  }
  // As in PlayFrame, an opaque picture can fade only by blending. The merge request counts in this
  // branch alone.
  if (GetDrawMode() == bdmBlend || (GetDrawMode() == bdmOpaque && alpha != 255)) {
    bitmap->SetDrawMode(dmBlend);
    if (merge) bitmap->SetCombineMode(cmMerge);
  } else {
    ApplyDrawMode(bitmap, GetDrawMode());
  }
  SetBitmap32Resampler(bitmap, editorQuality ? FastResampler() : StillResampler());
  bitmap->SetMasterAlpha(alpha);
  // DrawTransformed reads FBitmap itself. That is the bitmap set up above, because a turned
  // picture does not use the shrunk copy.
  if (g.Angle != 0)
    DrawTransformed(target, g.Dest, g.Source);
  else
    DrawStretched(target, g.Dest, source, bitmap);
  // The bitmap outlives this call, so a merge mode or a faded alpha left on it would carry over
  // into later drawing.
  bitmap->SetCombineMode(cmBlend);
  bitmap->SetMasterAlpha(255);
  return true;
}

bool TBaseExtBitmapSlideShowObject::GetShownBitmapSize(std::int32_t width, std::int32_t height,
                                                       std::int32_t& shownWidth, std::int32_t& shownHeight) {
  if (!FBitmap || FBitmap->Empty() || GetLoadFailed()) return false;
  const TBitmapGeometry g = ComputeGeometry(0, width, height, FBitmap->Width(), FBitmap->Height(), true, false);
  // The whole bitmap's size at the scale its section is shown: 800 wide, with a 400 wide section
  // shown at 300, gives 600. After a cut the bitmap is the section, and the result is simply the
  // destination's size.
  const double sourceWidth = FSectionPrepared ? FBitmap->Width() : g.Source.Right - g.Source.Left;
  const double sourceHeight = FSectionPrepared ? FBitmap->Height() : g.Source.Bottom - g.Source.Top;
  if (sourceWidth <= 0 || sourceHeight <= 0) return false;
  shownWidth = ClampInt(std::round(FBitmap->Width() * (g.Dest.Right - g.Dest.Left) / sourceWidth));
  shownHeight = ClampInt(std::round(FBitmap->Height() * (g.Dest.Bottom - g.Dest.Top) / sourceHeight));
  return true;
}

// --- editor ---

TOwnedObject<TPreviewEditorBase> TBaseExtBitmapSlideShowObject::CreateEditor() {
  // Asked for by name, so this code needs no knowledge of the editor class.
  return CreatePreviewEditorByName("TBaseExtBitmapPreviewEditor");
}
