/*
 * Loads, scales and draws the one picture a slide show object shows. Its layout is a path of
 * rectangle keys, and the first key is what gets stored; PlaceRect turns such a rectangle, the
 * picture's size and the layout settings into output pixels. A file name is resolved into a
 * TPictureReading, read into a TPicture under a program-wide lock, and made into a 32-bit bitmap
 * by AssignPictureBitmap. Initialization step 10 then replaces that bitmap with one of its output
 * size, so that PlayFrame can copy it without scaling, while the editor and stills go through
 * DrawAtRect and scale as they draw. A failed load leaves a flag that turns drawing into a
 * placeholder until StopPlaying clears it.
 */
#include "slideshow/BaseBitmapSlideShowObject.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/PictureLimits.h"
#include "pictures/Blend.h"
#include "pictures/Color32Tools.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JPEG2000.h"
#include "pictures/MetafileBitmap32.h"
#include "pictures/ShrunkBitmap.h"
#include "pictures/FileFormatList.h"
#include "pictures/GraphicEx.h"
#include "platform/Exception.h"
#include "slideshow/Benchmark.h"
#include "slideshow/MetafileRedrawing.h"
#include "slideshow/FileDecrypter.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/StepReadings.h"
#include "slideshow/ThumbnailProperties.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Alignments run from 0, centred, to 8, the last case in PlaceRect. A larger value, whether set or
// read from a stream, becomes 0.
constexpr std::uint8_t kMaxAlignment = 8;
// SetDrawMode and ReadData both replace a larger value with 0, so a stored byte cannot bring in a
// mode unknown to ApplyDrawMode.
constexpr std::uint8_t kMaxDrawMode = 6;
constexpr TColor32 kBlack = 0xFF000000;
constexpr TColor32 kWhite = 0xFFFFFFFF;
// Stored layout edges beyond this many output sizes are cut to it: no
// layout needs them, and they would overflow the path units.
constexpr double kMaxRelativeEdge = 1000.0;

// One picture load at a time in the whole program: the decoders and the
// thumbnail threads share large buffers and memory budgets.
std::mutex& PictureLoadLock() {
  // Local to the function, so it is constructed on first use, whatever the order in which other
  // static objects start.
  static std::mutex lock;
  return lock;
}

// Turns a fraction of the output into path units. The cut comes before the cast because converting
// a double outside the 32-bit range is undefined. The value must be finite: clamp lets a NaN
// through.
std::int32_t RoundToPath(double value) {
  const double scaled = std::round(value * PathReferenceSize);
  return static_cast<std::int32_t>(std::clamp(scaled, double(std::numeric_limits<std::int32_t>::min()),
                                              double(std::numeric_limits<std::int32_t>::max())));
}

TRect WholeRect(const TBitmap32* bitmap) { return Rect(0, 0, bitmap->Width(), bitmap->Height()); }

}  // namespace

// Sets how the bitmap combines with what it is next drawn onto. The setting stays on the bitmap,
// so a routine that needs another mode has to set it again before drawing. Opaque and blend are
// modes of the bitmap class itself; the rest go through a pixel callback.
void ApplyDrawMode(TBitmap32* bitmap, std::uint8_t drawMode) {
  TColor32 (*combine)(TColor32, TColor32) = nullptr;
  switch (drawMode) {
    case bdmBlend:
      bitmap->SetDrawMode(dmBlend);
      return;
    case bdmAdd: combine = ColorAdd; break;
    case bdmSubtract: combine = ColorSubtract; break;
    case bdmMultiply: combine = ColorMultiply; break;
    case bdmDarken: combine = ColorDarken; break;
    case bdmLighten: combine = ColorLighten; break;
    // Opaque, and also a value that matches no mode, copies the pixels as they are.
    default:
      bitmap->SetDrawMode(dmOpaque);
      return;
  }
  // The result takes the source colour's alpha (the combine functions keep
  // their first argument's). The weight (master alpha, or an edge pixel's
  // coverage) fades from the target to the combined colour, so a fading
  // picture keeps its combine.
  bitmap->OnPixelCombine = [combine](TColor32 f, TColor32& b, TColor32 weight) {
    const TColor32 combined = combine(f, b);
    // At weight 64 about a quarter of the combined colour is mixed with three quarters of the
    // target; at 255 the mix is skipped.
    b = weight >= 255 ? combined : CombineReg(combined, b, weight);
  };
  bitmap->SetDrawMode(dmCustom);
}

// First settles the size, then the position inside the layout. Example: a 400 by 300 picture that
// is not scaled, in a layout of 800 by 600 at the origin, leaves 400 and 300 pixels free. It
// starts at (200, 150) when centred and at (400, 300) with alignment 4. The result may reach
// beyond both the layout and the target.
TRect PlaceRect(std::int32_t sourceWidth, std::int32_t sourceHeight, const TDoubleRect& rel, bool keepAspect,
                bool scaleToLayout, std::uint8_t alignment, const TRect& target) {
  TRect layout;
  RelativeToAbsoluteRect(rel, target, layout);
  TRect placed;
  if (!scaleToLayout)
    placed = Rect(0, 0, sourceWidth, sourceHeight);
  else if (keepAspect)
    FitRectInto(Rect(0, 0, sourceWidth, sourceHeight), layout, false, placed);
  else
    placed = layout;
  // Worked out in 64 bits, since a layout may span many output sizes and the differences and sums
  // of its edges could overflow 32 bits.
  const std::int64_t width = placed.Width();
  const std::int64_t height = placed.Height();
  const std::int64_t freeX = std::int64_t(layout.Right) - layout.Left - width;
  const std::int64_t freeY = std::int64_t(layout.Bottom) - layout.Top - height;
  // The free space is negative when the picture is larger than the layout; it then hangs over on
  // both sides. A width of 140 in a layout of 100 starts 20 pixels left of it.
  std::int64_t x = layout.Left + freeX / 2;
  std::int64_t y = layout.Top + freeY / 2;
  // 1 to 4 pin a corner. 5 to 8 pin one edge (top, bottom, left, right) and leave the other axis
  // centred.
  switch (alignment) {
    case 1: x = layout.Left; y = layout.Top; break;
    case 2: x = layout.Right - width; y = layout.Top; break;
    case 3: x = layout.Left; y = layout.Bottom - height; break;
    case 4: x = layout.Right - width; y = layout.Bottom - height; break;
    case 5: y = layout.Top; break;
    case 6: y = layout.Bottom - height; break;
    case 7: x = layout.Left; break;
    case 8: x = layout.Right - width; break;
    default: break;
  }
  // Each edge is cut on its own, so a rectangle that passes the 32-bit range comes out shorter
  // instead of wrapping round.
  const auto clamp32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  };
  return Rect(clamp32(x), clamp32(y), clamp32(x + width), clamp32(y + height));
}

TDoubleRect RectKeyToRelative(const TTimeRectValue* key) {
  TDoubleRect rel;
  key->GetRelativeRect(nullptr, false, rel);
  return rel;
}

// A key holds centre and size, not edges: the left half of the output, {0, 0, 0.5, 1}, becomes X
// at a quarter and Y at half of PathReferenceSize, with half the width and the full height.
// Rounding to whole units means the rectangle read back can differ slightly from the one given.
void RelativeToRectKey(const TDoubleRect& rel, TTimeRectValue* key) {
  key->X = RoundToPath((rel.Left + rel.Right) / 2);
  key->Y = RoundToPath((rel.Top + rel.Bottom) / 2);
  key->Width = RoundToPath(rel.Right - rel.Left);
  key->Height = RoundToPath(rel.Bottom - rel.Top);
}

// Turns a path of points into a path of rectangles whose centres follow the points. Of first only
// the size is used, since the positions come from the points. Keys already in path are dropped,
// and with no points it stays empty.
void PointMovementToRectPath(const TTimeToVector2DValue& points, const TDoubleRect& first, TTimeToRectValue& path) {
  path.ClearKeys();
  const auto size = [](double relative) {
    const double units = std::round(relative * PathReferenceSize);
    // The finite test must come before the cast: a NaN or infinite size becomes 0, and a huge one
    // is cut to a value that fits 32 bits.
    return std::isfinite(units) ? static_cast<std::int32_t>(std::clamp(units, -1e9, 1e9)) : 0;
  };
  for (int i = 0; i < points.GetCount(); ++i) {
    const auto* point = static_cast<const TTimeVector2DValue*>(points.GetKey(i));
    auto* key = NewObject<TTimeRectValue>();
    key->Time = point->Time;
    key->EdgeType = point->EdgeType;
    key->X = point->X;
    key->Y = point->Y;
    key->KeyFlag = 1;
    // The first key alone carries the size and the later ones inherit it, so resizing the first
    // key resizes the whole movement.
    if (i == 0) {
      key->Width = size(first.Right - first.Left);
      key->Height = size(first.Bottom - first.Top);
    } else {
      key->Width = rsInheritPrevious;
      key->Height = rsInheritPrevious;
    }
    path.AddKey(key);
  }
}

// Changes only the rectangle of the first key; its time, edge type and flag stay, as do later
// keys. Returns true when the rectangle differs from the one the key held, which SetPosition uses
// to decide whether to report a change.
bool SetFirstRectKey(TTimeToRectValue& path, const TDoubleRect& rel) {
  // An empty path first gets a key at time 0 for the whole output, so that there is a key to
  // compare with and write to.
  if (path.GetCount() == 0) {
    auto* key = NewObject<TTimeRectValue>();
    key->Time = 0;
    RelativeToRectKey(TDoubleRect{0, 0, 1, 1}, key);
    path.AddKey(key);
  }
  auto* key = static_cast<TTimeRectValue*>(path.GetKey(0));
  TTimeRectValue wanted;
  RelativeToRectKey(rel, &wanted);
  // Compared in the curve's own units: a rectangle read back from the key
  // must count as the same.
  if (wanted.X == key->X && wanted.Y == key->Y && wanted.Width == key->Width && wanted.Height == key->Height)
    return false;
  key->X = wanted.X;
  key->Y = wanted.Y;
  key->Width = wanted.Width;
  key->Height = wanted.Height;
  return true;
}

// --- object ---

TBaseBitmapSlideShowObject::TBaseBitmapSlideShowObject() : FPosition(NewObject<TTimeToRectValue>()) {
  ResetPosition();
}

TBaseBitmapSlideShowObject::~TBaseBitmapSlideShowObject() {
  // An exception that left the destructor would end the program, so a failure to release the
  // editor is swallowed.
  try {
    ReleaseEditor();
  } catch (...) {
  }
}

void TBaseBitmapSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  // A source of another class has none of the fields below, so it gives only what the inherited
  // part copies.
  if (!source->InheritsFrom(ClassOf<TBaseBitmapSlideShowObject>())) return;
  auto* other = static_cast<TBaseBitmapSlideShowObject*>(source);
  // Written straight into the fields, so the setters' change reports do not go out. The loaded
  // bitmap, the play state and a load failure are not copied; they belong to the source's own
  // playing.
  FKeepAspect = other->FKeepAspect;
  FAlignment = other->FAlignment;
  FPosition->Assign(other->FPosition.get());
  FScaleToLayout = other->FScaleToLayout;
  FFillBackground = other->FFillBackground;
  FBackgroundColor = other->FBackgroundColor;
  FDrawMode = other->FDrawMode;
  // A source without a thumbnail removes the one here, so that the copy does not keep a picture of
  // its former content.
  if (other->FThumbnail)
    GetThumbnailData()->Assign(other->FThumbnail.get());
  else
    FThumbnail.reset();
}

// The order and types of the fields are the stream format: ReadData must take them in the same
// order. Of the position only the first key's rectangle is written. An exception from the stream
// turns into a false result.
bool TBaseBitmapSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  const bool result = Inherited::WriteData(stream);
  try {
    stream->WriteBoolean(FKeepAspect);
    stream->WriteByte(FAlignment);
    stream->WriteDoubleRect(GetLayoutRect());
    stream->WriteBoolean(FScaleToLayout);
    stream->WriteBoolean(FFillBackground);
    stream->WriteCardinal(FBackgroundColor);
    stream->WriteByte(FDrawMode);
    return result;
  } catch (...) {
    return false;
  }
}

// Reads what WriteData wrote. On false the object may be partly filled: the fields read before the
// failure keep their new values.
bool TBaseBitmapSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  try {
    // The stored rectangle goes into the key a new object has, so that an
    // object read keeps the key flag of one that was never stored.
    ResetPosition();
    FKeepAspect = stream->GetBoolean();
    FAlignment = stream->GetByte();
    if (FAlignment > kMaxAlignment) FAlignment = 0;
    TDoubleRect rel;
    stream->ReadDoubleRect(rel);
    for (double* edge : {&rel.Left, &rel.Top, &rel.Right, &rel.Bottom}) {
      // One edge that is NaN or infinite rejects the whole object: the exception is caught below
      // and becomes false. Finite edges are merely cut, so 5000 becomes 1000.
      if (!std::isfinite(*edge)) throw EOrvError(orvWrongFormat);
      *edge = std::clamp(*edge, -kMaxRelativeEdge, kMaxRelativeEdge);
    }
    // Goes through SetPosition, so a stored rectangle other than the whole output also raises the
    // ccBitmapPosition change.
    SetPosition(rel);
    // Has to be read all the same, because the next field follows directly behind it.
    stream->GetBoolean();  // the stored ScaleToLayout is not used
    FScaleToLayout = true;
    FFillBackground = stream->GetBoolean();
    FBackgroundColor = stream->GetCardinal();
    FDrawMode = stream->GetByte();
    if (FDrawMode > kMaxDrawMode) FDrawMode = 0;
    return true;
  } catch (...) {
    return false;
  }
}

// The setters compare first, store, and then call this, so a handler of the change already sees
// the new value, and setting the same value again reports nothing.
void TBaseBitmapSlideShowObject::ChangeSetting(bool changed) {
  if (changed) DoChange(ccBitmapLayout, nullptr);
}

void TBaseBitmapSlideShowObject::SetKeepAspect(bool value) {
  const bool changed = value != FKeepAspect;
  FKeepAspect = value;
  ChangeSetting(changed);
}

void TBaseBitmapSlideShowObject::SetAlignment(std::uint8_t value) {
  // Replaced before the comparison: 12 on an object that already has alignment 0 counts as no
  // change.
  if (value > kMaxAlignment) value = 0;
  const bool changed = value != FAlignment;
  FAlignment = value;
  ChangeSetting(changed);
}

void TBaseBitmapSlideShowObject::SetScaleToLayout(bool value) {
  const bool changed = value != FScaleToLayout;
  FScaleToLayout = value;
  ChangeSetting(changed);
}

void TBaseBitmapSlideShowObject::SetFillBackground(bool value) {
  const bool changed = value != FFillBackground;
  FFillBackground = value;
  ChangeSetting(changed);
}

void TBaseBitmapSlideShowObject::SetBackgroundColor(TColor32 value) {
  const bool changed = value != FBackgroundColor;
  FBackgroundColor = value;
  ChangeSetting(changed);
}

// Stores the mode without going through ChangeSetting, so no ccBitmapLayout change goes out.
void TBaseBitmapSlideShowObject::SetDrawMode(std::uint8_t value) {
  if (value > kMaxDrawMode) value = 0;
  FDrawMode = value;
}

// --- layout ---

TDoubleRect TBaseBitmapSlideShowObject::GetLayoutRect() {
  auto* key = static_cast<TTimeRectValue*>(FPosition->GetKey(0));
  // A path without keys stands for the whole output.
  if (key == nullptr) return TDoubleRect{0, 0, 1, 1};
  return RectKeyToRelative(key);
}

void TBaseBitmapSlideShowObject::SetPosition(const TDoubleRect& rel) {
  // Compared in path units, so a shift too small to alter the rounded key neither changes it nor
  // reports anything.
  if (SetFirstRectKey(*FPosition, rel)) DoChange(ccBitmapPosition, nullptr);
}

// Leaves a single key at time 0 that covers the whole output: centre at half, size at full
// PathReferenceSize. No change is reported.
void TBaseBitmapSlideShowObject::ResetPosition() {
  FPosition->ClearKeys();
  auto* key = NewObject<TTimeRectValue>();
  key->Time = 0;
  key->X = PathReferenceSize / 2;
  key->Y = PathReferenceSize / 2;
  key->Width = PathReferenceSize;
  key->Height = PathReferenceSize;
  key->KeyFlag = 0;
  FPosition->AddKey(key);
}

void TBaseBitmapSlideShowObject::GetCurrentPosition(TDoubleRect& rel) {
  // While playing, the play state's rectangle counts instead of the stored layout, because
  // PrepareBitmap may have set it to the whole output.
  rel = FPlayState ? FPlayState->CurrentRect : GetLayoutRect();
}

void TBaseBitmapSlideShowObject::GetPlacementRect(std::int32_t width, std::int32_t height, TRect& rect) {
  // Without a bitmap a size of 1 by 1 stands in and the aspect is ignored, so a layout that scales
  // gives its full rectangle. The stored layout is used here, not the current position of a
  // playing object.
  const bool withBitmap = FBitmap && !FBitmap->Empty();
  rect = PlaceRect(withBitmap ? FBitmap->Width() : 1, withBitmap ? FBitmap->Height() : 1, GetLayoutRect(),
                   withBitmap && FKeepAspect, FScaleToLayout, FAlignment, Rect(0, 0, width, height));
}

// --- picture ---

namespace {

// The picture of a resolved reading into picture, thumbnail-sized when
// asked; false when nothing (or nothing but an empty picture) loaded, and
// then failure holds the reason the load gave ("" for none).
bool LoadResolvedPicture(const TPictureReading& where, TThumbnailProperties* thumbnailSettings, bool thumbnailMode,
                         TOwnedObject<TPicture>& picture, std::string& failure) {
  // A picture that is already there is kept and counts as loaded.
  if (picture) return true;
  // Nothing to read: no wait for the lock, which a worker may hold for
  // seconds while it draws a metafile.
  if (where.File.empty()) return false;
  std::lock_guard<std::mutex> lock(PictureLoadLock());
  bool ok = false;
  try {
    picture.reset(NewObject<TPicture>());
    const std::string& resolved = where.File;
    if (where.Packed) {
      // A broken pack reference leaves the container name empty. The new picture then stays empty,
      // and the check for emptiness after the try block turns the result into false.
      if (!where.PackFile.empty()) {
        TFileDecrypter decrypter(where.PackFile);
        std::string extension;
        if (TOwnedObject<TStream> stream = decrypter.OpenFile(extension, where.Offset)) {
          // The picture formats first; the picture's own list also holds the
          // movies (their first frames).
          TGraphicClass cls = PictureFormats ? PictureFormats->GraphicClassFromExtension(extension) : nullptr;
          if (cls == nullptr) cls = TPicture::FindGraphicClass(extension);
          // Leaves through the handler below, which puts this text into failure.
          if (cls == nullptr) throw EInvalidGraphic("Falsches Dateiformat: " + extension);
          TOwnedObject<TGraphic> graphic(CreateAs<TGraphic>(cls));
          graphic->LoadFromStream(stream.get());
          picture->SetGraphic(graphic.get());
        }
      }
      ok = true;
    } else if (thumbnailMode && thumbnailSettings != nullptr) {
      const std::int32_t width = thumbnailSettings->GetThumbnailWidth();
      const std::int32_t height = thumbnailSettings->GetThumbnailHeight();
      // JPEG and JPEG 2000 files decode no larger than the thumbnail needs;
      // metafiles are drawn at its size.
      std::unique_ptr<TExtJPEGImage> image;
      std::unique_ptr<TJPEG2000Image> jpeg2000;
      std::unique_ptr<TMetafile> metafile;
      // A loader that returns true has claimed the file, even if its image is empty; the chain
      // ends there and the load fails. Only a file that all three decline is loaded in full by its
      // general format.
      if (LoadThumbnailJPEG(resolved, image, width, height)) {
        if (image && !image->Empty()) {
          picture->Assign(image.get());
          ok = true;
        }
      } else if (LoadThumbnailJPEG2000(resolved, jpeg2000, width, height)) {
        if (jpeg2000 && !jpeg2000->Empty()) {
          picture->Assign(jpeg2000.get());
          ok = true;
        }
      } else if (LoadThumbnailMetafile(resolved, metafile, width, height, &failure)) {
        if (metafile && !metafile->Empty()) {
          picture->Assign(metafile.get());
          ok = true;
        }
      } else {
        picture->LoadFromFile(resolved);
        ok = true;
      }
    } else {
      picture->LoadFromFile(resolved);
      ok = true;
    }
  } catch (const Exception& error) {
    // Only this exception type supplies a text; after other exceptions failure stays as it was.
    ok = false;
    failure = error.Message();
  } catch (...) {
    ok = false;
  }
  // Nothing empty counts as loaded: placement and scaling need a size.
  if (ok && (picture->GetGraphic() == nullptr || picture->GetGraphic()->Empty())) ok = false;
  // Drops a half-read picture, so the caller gets either one with a size or none.
  if (!ok) picture.reset();
  // The metafile loader is handed failure too and may leave a text there before the general load
  // succeeds.
  if (ok) failure.clear();
  return ok;
}

}  // namespace

// Works from the reading's own fields alone and at full size, so it needs no slide show object.
// The outcome waits in Loaded, Picture and Failure for TakePictureReading.
void TPictureReading::Read() { Loaded = LoadResolvedPicture(*this, nullptr, false, Picture, Failure); }

// Compares where the picture comes from, not whether it has been read. A reading of another class
// is not the same, since the cast gives null.
bool TPictureReading::SameAs(const TOutputReading& other) const {
  const auto* reading = dynamic_cast<const TPictureReading*>(&other);
  return reading != nullptr && reading->File == File && reading->Packed == Packed && reading->PackFile == PackFile &&
         reading->Offset == Offset;
}

// Settles everything that depends on the object and its paths, so that the read itself can run
// elsewhere. An empty file name gives an empty File, which the callers treat as nothing to load.
void TBaseBitmapSlideShowObject::ResolvePictureReading(const std::string& fileName, TPictureReading& reading) {
  reading.File = ResolveFileName(fileName);
  std::string packName;
  try {
    reading.Packed = !reading.File.empty() && ParsePackReference(reading.File, packName, reading.Offset);
  } catch (const std::exception&) {
    // A broken pack reference: a container that is not there, so the
    // reading fails.
    reading.Packed = true;
    return;
  }
  // The container's name is looked up by the same rule as a plain picture file.
  if (reading.Packed) reading.PackFile = ResolveFileName(packName);
}

bool TBaseBitmapSlideShowObject::LoadPicture(const std::string& fileName, TThumbnailProperties* thumbnailSettings,
                                             bool thumbnailMode, TOwnedObject<TPicture>& picture) {
  if (picture) return true;
  TPictureReading reading;
  ResolvePictureReading(fileName, reading);
  // Within a step that keeps readings aside, a full-size read goes to a worker instead of blocking
  // here. Thumbnail loads, empty names and calls outside such a step take the direct way below.
  if (TStepReadings* aside = CurrentStepReadings(); aside != nullptr && !thumbnailMode && !reading.File.empty()) {
    // Raises until the worker has read it.
    const std::shared_ptr<TOutputReading> done = aside->Await(std::make_shared<TPictureReading>(std::move(reading)));
    // The result is taken from what Await returned: the reading built in this call was moved into
    // it and need not be the one that was read.
    return TakePictureReading(static_cast<TPictureReading&>(*done), picture);
  }
  std::string failure;
  const bool ok = LoadResolvedPicture(reading, thumbnailSettings, thumbnailMode, picture, failure);
  if (!ok) {
    // Stays set until StopPlaying; until then the object draws as the placeholder.
    FLoadFailed = true;
    FLoadFailure = failure;
  }
  return ok;
}

// Prepares a reading without running it. Null means that there is no file to read, so the caller
// has nothing to wait for.
std::unique_ptr<TPictureReading> TBaseBitmapSlideShowObject::CreatePictureReading(const std::string& fileName) {
  auto reading = std::make_unique<TPictureReading>();
  ResolvePictureReading(fileName, *reading);
  if (reading->File.empty()) return nullptr;
  return reading;
}

// Moves the picture out, so a reading can be taken once. Taking it again finds no picture and
// counts as a failed load.
bool TBaseBitmapSlideShowObject::TakePictureReading(TPictureReading& reading, TOwnedObject<TPicture>& picture) {
  if (!reading.Loaded || !reading.Picture) {
    FLoadFailed = true;
    FLoadFailure = reading.Failure;
    return false;
  }
  picture = std::move(reading.Picture);
  return true;
}

bool TBaseBitmapSlideShowObject::AssignPictureBitmap(TOwnedObject<TPicture>& picture, bool freePicture,
                                                     TOwnedObject<TBitmap32Imp>& bmp) {
  // No picture is no error: bmp stays as it is.
  if (!picture) return true;
  TGraphic* graphic = picture->GetGraphic();
  const bool metafile = graphic != nullptr && graphic->InheritsFrom(ClassOf<TMetafile>());
  // A metafile's bitmap keeps its source, to be drawn again at the size it
  // is prepared for.
  bmp.reset(metafile ? NewObject<TMetafileBitmap32>() : NewObject<TBitmap32Imp>());
  bool ok = true;
  try {
    if (metafile)
      static_cast<TMetafileBitmap32*>(bmp.get())->AssignMetafile(static_cast<TMetafile*>(graphic));
    else
      bmp->Assign(graphic);
    // An opaque picture gets full alpha in every pixel, so transparency stored in the file has no
    // effect if it is later blended to fade it. The other modes keep the picture's own alpha.
    if (FDrawMode == bdmOpaque) bmp->ResetAlpha();
  } catch (...) {
    // A graphic that cannot become pixels draws as the placeholder.
    bmp.reset();
    FLoadFailed = true;
    ok = false;
  }
  // Freed after a failure as well; the bitmap no longer needs it, and large pictures would
  // otherwise be held twice.
  if (freePicture) picture.reset();
  return ok;
}

// Replaces bmp with a version that plays without scaling: a 4000 by 3000 picture placed at 800 by
// 600 becomes an 800 by 600 bitmap. With a background fill the result has the size of the whole
// output and holds fill and picture together. On false, bmp has not been replaced by the prepared
// version.
bool TBaseBitmapSlideShowObject::PrepareBitmap(const TRect& targetRect, std::int32_t resampler, bool skip,
                                               TOwnedObject<TBitmap32Imp>& bmp) {
  // The bitmap may change in place.
  FEditorShrunk.reset();
  if (!bmp || skip) return true;
  SetBitmap32Resampler(bmp.get(), resampler);
  TDoubleRect current;
  GetCurrentPosition(current);
  const TRect placed =
      PlaceRect(bmp->Width(), bmp->Height(), current, FKeepAspect, FScaleToLayout, FAlignment, targetRect);
  // A metafile is drawn at the size it is placed at, not resampled.
  if ((placed.Width() != bmp->Width() || placed.Height() != bmp->Height()) && placed.Width() > 0 &&
      placed.Height() > 0 && PictureSizeAllowed(placed.Width(), placed.Height()) &&
      DrawMetafileForStep(bmp, placed.Width(), placed.Height()))
    SetBitmap32Resampler(bmp.get(), resampler);
  // A metafile redrawn above already has the right size and passes by here, unless a fill is
  // wanted, which needs the larger bitmap in any case.
  if (placed.Width() != bmp->Width() || placed.Height() != bmp->Height() || FFillBackground) {
    // A stored layout may lie far outside the output; a picture placed larger
    // than any picture may be is not made (it would take gigabytes).
    if (!FFillBackground && !PictureSizeAllowed(placed.Width(), placed.Height())) return false;
    TOwnedObject<TBitmap32Imp> prepared(NewObject<TBitmap32Imp>());
    try {
      SetBitmap32Resampler(prepared.get(), resampler);
      // An earlier drawing may have left a blend mode or a lower master alpha on the bitmap, which
      // would mix the scaled copy with the empty pixels of the new one.
      bmp->SetDrawMode(dmOpaque);
      bmp->SetMasterAlpha(255);
      if (!FFillBackground) {
        prepared->SetSize(placed.Width(), placed.Height());
        prepared->Draw(WholeRect(prepared.get()), WholeRect(bmp.get()), bmp.get());
      } else {
        const std::int32_t width = targetRect.Width();
        const std::int32_t height = targetRect.Height();
        prepared->SetSize(width, height);
        TRect inner = placed;
        // From output coordinates to those of the new bitmap, whose origin is the target's corner:
        // with the target starting at 100, a left edge of 150 becomes 50.
        inner.Left -= targetRect.Left;
        inner.Right -= targetRect.Left;
        inner.Top -= targetRect.Top;
        inner.Bottom -= targetRect.Top;
        // The four bands around the picture.
        prepared->FillRectS(0, 0, width, inner.Top, FBackgroundColor);
        // These fills clip to the bitmap, so where the picture reaches past an edge the band on
        // that side draws nothing.
        prepared->FillRectS(0, inner.Bottom, width, height, FBackgroundColor);
        prepared->FillRectS(0, inner.Top, inner.Left, inner.Bottom, FBackgroundColor);
        prepared->FillRectS(inner.Right, inner.Top, width, inner.Bottom, FBackgroundColor);
        try {
          if (FDrawMode == bdmBlend) {
            // A picture with alpha shows the fill through it.
            prepared->FillRectS(inner, FBackgroundColor);
            bmp->SetDrawMode(dmBlend);
          }
          prepared->Draw(inner, WholeRect(bmp.get()), bmp.get());
        } catch (...) {
          // the background alone still plays
        }
        // The bitmap now spans the output with the layout drawn into it. With the old rectangle
        // left in place, PlayFrame would position it by the layout a second time.
        if (FPlayState) FPlayState->CurrentRect = TDoubleRect{0, 0, 1, 1};
      }
    } catch (...) {
      return false;
    }
    // Swapped in only when complete; an exception above returns false with the old bitmap still in
    // place.
    bmp = std::move(prepared);
  }
  // Needed for both ways here: a new bitmap has no mode yet, and one that already fitted may carry
  // the mode of an earlier drawing.
  ApplyDrawMode(bmp.get(), FDrawMode);
  return true;
}

// --- drawing ---

void TBaseBitmapSlideShowObject::DrawPlaceholderFor(TBitmap32* target) {
  TDoubleRect current;
  GetCurrentPosition(current);
  TRect rect;
  RelativeToAbsoluteRect(current, WholeRect(target), rect);
  DrawPlaceholder(target, rect);
}

void TBaseBitmapSlideShowObject::DrawPlaceholder(TBitmap32* target, const TRect& rect) {
  // Right and bottom are exclusive in a rectangle but inclusive for lines: a width of 10 from 0
  // has its last column at 9.
  const std::int32_t l = rect.Left, t = rect.Top, r = rect.Right - 1, b = rect.Bottom - 1;
  // Covers the inside only; the white frame drawn last takes the border pixels.
  target->FillRectS(l + 1, t + 1, rect.Right - 1, rect.Bottom - 1, kBlack);
  // Each white diagonal between two black ones, so it shows on any picture.
  for (std::int32_t dx : {-1, 1}) {
    target->LineS(l + dx, t, r + dx, b, kBlack, true);
    target->LineS(r + dx, t, l + dx, b, kBlack, true);
  }
  target->LineS(l, t, r, b, kWhite, true);
  target->LineS(r, t, l, b, kWhite, true);
  target->FrameRectS(rect, kWhite);
}

bool TBaseBitmapSlideShowObject::DrawAtTime(TBitmap32* target, std::int32_t width, std::uint8_t alpha,
                                            std::int32_t /*editorMode*/, bool merge, bool editorQuality,
                                            std::int32_t time, std::int32_t top, std::int32_t left,
                                            std::int32_t height) {
  DrawAtRect(target, PositionAt(time), Rect(left, top, left + width, top + height), alpha, merge, editorQuality);
  return true;
}

TDoubleRect TBaseBitmapSlideShowObject::PositionAt(std::int32_t time) {
  // Evaluate hands over a key of its own, freed at the end of the if. Unlike GetCurrentPosition
  // this looks at the path alone and ignores the play state.
  if (TOwnedObject<TTimeValue> key = FPosition->Evaluate(time))
    return RectKeyToRelative(static_cast<TTimeRectValue*>(key.get()));
  return TDoubleRect{0, 0, 1, 1};
}

// Draws the picture at any rectangle and opacity for stills and the editor, scaling as it draws,
// so the bitmap need not have been prepared.
void TBaseBitmapSlideShowObject::DrawAtRect(TBitmap32* target, const TDoubleRect& rel, const TRect& area,
                                            std::uint8_t alpha, bool merge, bool editorQuality) {
  // Fills the whole target, not just area.
  if (FFillBackground) target->FillRectS(WholeRect(target), FBackgroundColor);
  if (!FBitmap || FBitmap->Empty() || FLoadFailed) {
    TRect rect;
    RelativeToAbsoluteRect(rel, area, rect);
    DrawPlaceholder(target, rect);
    return;
  }
  const TRect placed =
      PlaceRect(FBitmap->Width(), FBitmap->Height(), rel, FKeepAspect, FScaleToLayout, FAlignment, area);
  TBitmap32Imp* source = editorQuality ? EditorSource(placed.Width(), placed.Height()) : FBitmap.get();
  const std::uint8_t drawMode = GetPlayDrawMode();
  // A plain opaque copy ignores the master alpha, so an opaque picture at, say, alpha 128 has to
  // be drawn blended to look faded.
  if (drawMode == bdmBlend || (drawMode == bdmOpaque && alpha != 255)) {
    source->SetDrawMode(dmBlend);
    // Merging also works out the alpha of the result, which matters when the target is itself
    // partly transparent.
    if (merge) source->SetCombineMode(cmMerge);
  } else {
    ApplyDrawMode(source, drawMode);
  }
  SetBitmap32Resampler(source, editorQuality ? FastResampler() : StillResampler());
  source->SetMasterAlpha(alpha);
  target->Draw(placed, WholeRect(source), source);
  // The source is the object's own bitmap or its kept copy, so the next drawing must not inherit
  // the merging or the faded alpha.
  source->SetCombineMode(cmBlend);
  source->SetMasterAlpha(255);
}

// Keeps one reduced copy so that repeated editor drawings at the same size scale once. For a 4000
// by 3000 picture shown at 400 by 300, the first call makes the copy and later ones return it. A
// picture that is not reduced in either direction is used directly.
TBitmap32Imp* TBaseBitmapSlideShowObject::EditorSource(std::int32_t width, std::int32_t height) {
  TBitmap32Imp* bitmap = FBitmap.get();
  if (bitmap == nullptr || width < 1 || height < 1 || (width >= bitmap->Width() && height >= bitmap->Height()))
    return bitmap;
  // The copy is recognised by the bitmap's address and its own size. Neither shows that pixels
  // changed in place, which is why PrepareBitmap and StopPlaying drop the copy themselves.
  if (FEditorShrunk && FEditorShrunkOf == bitmap && FEditorShrunk->Width() == width &&
      FEditorShrunk->Height() == height)
    return FEditorShrunk.get();
  FEditorShrunk.reset();
  FEditorShrunkOf = nullptr;
  if (!PictureSizeAllowed(width, height)) return bitmap;
  TOwnedObject<TBitmap32Imp> shrunk(NewObject<TBitmap32Imp>());
  shrunk->SetSize(width, height);
  DrawShrunkCopy(bitmap, shrunk.get());
  // Kept only once it is fully drawn; an exception before this leaves no copy and the next call
  // starts again.
  FEditorShrunk = std::move(shrunk);
  FEditorShrunkOf = bitmap;
  return FEditorShrunk.get();
}

// A still of the object at time 0, at full opacity over the whole target; preview picks the
// editor's faster drawing.
std::int32_t TBaseBitmapSlideShowObject::DrawTo(TBitmap32* target, bool preview, bool merge) {
  DrawAtTime(target, target->Width(), 255, 0, merge, preview, 0, 0, 0, target->Height());
  return 0;
}

bool TBaseBitmapSlideShowObject::GetShownBitmapSize(std::int32_t width, std::int32_t height, std::int32_t& shownWidth,
                                                    std::int32_t& shownHeight) {
  // With only a placeholder to show there is no picture size, and both outputs stay untouched.
  if (!FBitmap || FBitmap->Empty() || FLoadFailed) return false;
  const TRect placed = PlaceRect(FBitmap->Width(), FBitmap->Height(), PositionAt(0), FKeepAspect, FScaleToLayout,
                                 FAlignment, Rect(0, 0, width, height));
  shownWidth = placed.Width();
  shownHeight = placed.Height();
  return true;
}

// Tells whether anything beneath the object can show. A fill hides everything, while a mode other
// than opaque mixes with what lies below.
bool TBaseBitmapSlideShowObject::NeedsBackground(std::int32_t width, std::int32_t height) {
  if (FFillBackground) return false;
  if (GetPlayDrawMode() != bdmOpaque) return true;
  TDoubleRect current;
  GetCurrentPosition(current);
  // Checked apart from the placement below, which goes by the stored layout and would miss a
  // different rectangle in the play state.
  if (current.Left > 0 || current.Top > 0 || current.Right < 1 || current.Bottom < 1) return true;
  TRect placed;
  GetPlacementRect(width, height, placed);
  // The layout may cover the output while the picture does not: 1440 by 1080 centred in 1920 by
  // 1080 starts at 240, so the background is needed.
  return placed.Left > 0 || placed.Top > 0 || placed.Right < width || placed.Bottom < height;
}

// --- playing ---

std::int32_t TBaseBitmapSlideShowObject::StillResampler() {
  TSlideShow* show = GetSlideShow();
  // An object outside a show, or in one without properties, gets resampler 0.
  if (show == nullptr || show->SlideShowProperties() == nullptr) return 0;
  return show->SlideShowProperties()->GetResampler();
}

std::int32_t TBaseBitmapSlideShowObject::FastResampler() {
  TSlideShow* show = GetSlideShow();
  if (show == nullptr || show->SlideShowProperties() == nullptr) return 0;
  return show->SlideShowProperties()->GetFastResampler();
}

void TBaseBitmapSlideShowObject::FillInitializationStage(TSlideShowPlayerInterface* target, std::int32_t stage) {
  Inherited::FillInitializationStage(target, stage);
  TSlideShowObjectInitializationList* list = GetInitializationList();
  if (list == nullptr) return;
  // The scaling step belongs to stage 10. When all stages are asked for at once, it is added only
  // if the list has not reached that stage.
  if (stage != 10 && !(stage == isAllStages && list->GetStage() < 10)) return;
  std::int64_t estimate = 500;
  if (TBenchmark* benchmark = target ? target->GetBenchmark() : nullptr) {
    // The estimate goes by the size before scaling; a picture not loaded yet counts as 0 by 0.
    const std::int32_t width = FBitmap ? FBitmap->Width() : 0;
    const std::int32_t height = FBitmap ? FBitmap->Height() : 0;
    estimate = benchmark->EstimateCost("Scale", CreatePicSizeBenchmarkValue(width, height), 500);
  }
  list->Add(NewObject<TSlideShowObjectInitialization>(
      10, 10, static_cast<std::int32_t>(std::min<std::int64_t>(estimate, std::numeric_limits<std::int32_t>::max()))));
}

bool TBaseBitmapSlideShowObject::ExecuteInitializationStep(TBitmap32* source, TSlideShowPlayerInterface* target,
                                                           std::int32_t key) {
  const bool result = Inherited::ExecuteInitializationStep(source, target, key);
  // Must come before PrepareBitmap, which reads the current position and, with a fill, writes it
  // into the play state.
  CreatePlayState();
  if (key != 10) return result;
  TStopWatch watch;
  // Noted before PrepareBitmap exchanges the bitmap: the cost has to be recorded under the source
  // size, the one the estimate is looked up with.
  const std::int32_t width = FBitmap ? FBitmap->Width() : 0;
  const std::int32_t height = FBitmap ? FBitmap->Height() : 0;
  TRect targetRect;
  // Despite its name, source gives the size to prepare for; without it the player's output does.
  if (source != nullptr)
    targetRect = WholeRect(source);
  else if (target != nullptr)
    targetRect = target->GetOutputRect();
  const bool ok = PrepareBitmap(targetRect, StillResampler(), false, FBitmap);
  // A failed preparation is not recorded, as its time would distort later estimates.
  if (ok && FBitmap && target != nullptr && target->GetBenchmark() != nullptr) {
    auto value = CreatePicSizeBenchmarkValue(width, height);
    value->Cost = watch.GetTime();
    target->GetBenchmark()->Record("Scale", std::move(value));
  }
  return ok;
}

// Draws the frame into the back buffer, and on request into the static layer too, then returns the
// time left for the object. It relies on step 10 for scaling: the bitmap is copied at its own
// size.
std::int32_t TBaseBitmapSlideShowObject::PlayFrame(TSlideShowPlayerInterface* player, bool drawStatic) {
  Inherited::PlayFrame(player, drawStatic);
  ClearDirtyRects();
  const TRect output = player->GetOutputRect();
  TDoubleRect current;
  GetCurrentPosition(current);
  TBitmap32* back = player->GetBackBuffer();
  TBitmap32* layer = drawStatic && GetDrawFlag() ? player->GetStaticLayer() : nullptr;
  // A bitmap of the output's size leaves no space around it, and after preparation it already
  // contains the fill.
  const bool covers = FBitmap && FBitmap->Width() == output.Width() && FBitmap->Height() == output.Height();
  if (FFillBackground && !covers) {
    // An unprepared picture: the fill that preparation would have drawn.
    back->FillRectS(output, FBackgroundColor);
    if (layer) layer->FillRectS(output, FBackgroundColor);
  }
  if (!FBitmap || FBitmap->Empty() || FLoadFailed) {
    TRect rect;
    RelativeToAbsoluteRect(current, output, rect);
    DrawPlaceholder(back, rect);
    if (layer) DrawPlaceholder(layer, rect);
    AddDirtyRect(FFillBackground ? output : rect);
  } else {
    const TRect placed =
        PlaceRect(FBitmap->Width(), FBitmap->Height(), current, FKeepAspect, FScaleToLayout, FAlignment, output);
    // Set again for each frame, since a still drawn in between may have left another mode on the
    // shared bitmap.
    ApplyDrawMode(FBitmap.get(), GetPlayDrawMode());
    FBitmap->SetMasterAlpha(255);
    back->Draw(placed.Left, placed.Top, FBitmap.get());
    if (layer) layer->Draw(placed.Left, placed.Top, FBitmap.get());
    // With a fill the whole output has changed, not just the picture's part of it.
    AddDirtyRect(FFillBackground ? output : placed);
  }
  // A start of 2000, a duration of 5000 and a show time of 4500 leave 2500; past the end the
  // result is negative. The sum is made in 64 bits and cut to the return type.
  const std::int64_t left = std::int64_t(GetDuration()) + GetStartTime() - player->GetShowTime();
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void TBaseBitmapSlideShowObject::StopPlaying() {
  Inherited::StopPlaying();
  FBitmap.reset();
  // Goes together with the bitmap, because a later bitmap could get the same address and be taken
  // for the one this copy was made from.
  FEditorShrunk.reset();
  FreePlayState();
  // Forgets the failure, so that the next playing is not held to the placeholder by an old error.
  FLoadFailed = false;
  FLoadFailure.clear();
}

void TBaseBitmapSlideShowObject::CreatePlayState() {
  // Existing state is kept: step 10 may have set its rectangle to the whole output, and a later
  // step must not put the layout back.
  if (FPlayState) return;
  FPlayState.reset(NewObject<TBaseBitmapPlayHelper>());
  FPlayState->CurrentRect = GetLayoutRect();
}

// --- thumbnail ---

TOwnedObject<TBitmap32Imp> TBaseBitmapSlideShowObject::GetThumbnailBitmap(std::int32_t width, std::int32_t height) {
  TOwnedObject<TBitmap32Imp> bitmap;
  // The object's own thumbnail goes first; the one in the metadata is used only when this gives no
  // bitmap.
  if (FThumbnail) bitmap = FThumbnail->GetBitmap();
  if (!bitmap) {
    // The camera's own thumbnail, when the metadata hold one.
    std::string embedded;
    try {
      // Unreadable metadata count as metadata without a thumbnail.
      embedded = GetValue("Exif", "Thumbnail");
    } catch (...) {
    }
    if (!embedded.empty()) {
      // Creates the helper if there is none, so the embedded picture becomes the object's
      // thumbnail and is found directly the next time.
      auto* data = static_cast<TPictureThumbnailHelper*>(GetThumbnailData());
      TMemoryStream* jpeg = data->GetJPEGStream();
      jpeg->SetSize(0);
      jpeg->WriteBuffer(embedded.data(), static_cast<std::int64_t>(embedded.size()));
      // Writing left the position at the end; decoding has to start at the first byte.
      jpeg->Seek(0, soBeginning);
      bitmap = data->GetBitmap();
      // Bytes that do not decode are not kept as the object's thumbnail.
      if (!bitmap) data->Clear();
    }
  }
  if (!bitmap) return nullptr;
  // A width or height of 0 asks for the stored size. A thumbnail that already matches one side of
  // the box is returned as it is, such as 160 by 120 for a box of 160 by 160.
  if (width != 0 && height != 0 && width != bitmap->Width() && height != bitmap->Height()) {
    TRect fitted;
    FitRectInto(WholeRect(bitmap.get()), Rect(0, 0, width, height), false, fitted);
    TOwnedObject<TBitmap32Imp> scaled(NewObject<TBitmap32Imp>());
    scaled->SetSize(fitted.Width(), fitted.Height());
    bitmap->SetDrawMode(dmOpaque);
    scaled->Draw(WholeRect(scaled.get()), WholeRect(bitmap.get()), bitmap.get());
    return scaled;
  }
  return bitmap;
}

void TBaseBitmapSlideShowObject::GetThumbnailInterface(std::int32_t width, std::int32_t height,
                                                       IPtr<IBitmap32>& bitmap) {
  // The release passes ownership of the bitmap on to the interface.
  bitmap = GetBitmap32Interface(GetThumbnailBitmap(width, height).release());
}

void TBaseBitmapSlideShowObject::InvalidateThumbnail() {
  if (FThumbnail) FThumbnail->ResetStamp();
}

bool TBaseBitmapSlideShowObject::HasThumbnail() { return FThumbnail && FThumbnail->GetLastUsed() != 0; }

TThumbnailHelper* TBaseBitmapSlideShowObject::GetThumbnailData() {
  // Made on first use. Code that merely asks whether there is a thumbnail tests FThumbnail
  // instead, so that asking does not create one.
  if (!FThumbnail) FThumbnail.reset(NewObject<TPictureThumbnailHelper>());
  return FThumbnail.get();
}

bool TBaseBitmapSlideShowObject::WriteThumbnail(TOrvStream* stream) { return WriteThumbnailSubChunk(stream, FThumbnail.get()); }

bool TBaseBitmapSlideShowObject::ReadThumbnail(TOrvStream* stream) {
  // The callback lets the reader create the helper when it asks for it, not beforehand.
  return ReadThumbnailSubChunk(stream, [this] { return GetThumbnailData(); });
}

// --- editor ---

TOwnedObject<TPreviewEditorBase> TBaseBitmapSlideShowObject::CreateEditor() {
  return CreatePreviewEditorByName("TBaseBitmapPreviewEditor");
}

void TBaseBitmapSlideShowObject::AttachEditor(TPreviewEditorBase* editor) {
  Inherited::AttachEditor(editor);
  // The editor works on the object's own path, not on a copy, so it must be released before the
  // object goes; the destructor sees to that.
  SetEditorPath(editor, FPosition.get());
  if (const IPtr<IChangeNotifier> notifier = editor->GetChangeNotifier())
    notifier->Subscribe(TChangeHandler::Of<&TBaseBitmapSlideShowObject::EditorNotified>(this), 0);
}

void TBaseBitmapSlideShowObject::FreeEditor() {
  // Unsubscribes first, while the editor and its notifier can still be reached; the handler holds
  // a pointer to this object.
  if (Editor() != nullptr)
    if (const IPtr<IChangeNotifier> notifier = Editor()->GetChangeNotifier())
      notifier->Unsubscribe(TChangeHandler::Of<&TBaseBitmapSlideShowObject::EditorNotified>(this));
  Inherited::FreeEditor();
}

// The arguments do not matter: any notice from the editor counts as a change of the object.
void TBaseBitmapSlideShowObject::EditorNotified(IInterface*, std::intptr_t, std::intptr_t) { OnEditorChange(); }
