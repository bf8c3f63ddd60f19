/*
 * Keeps regions of interest as fractions of a picture's size, turns LuraWave error codes into
 * names, and enters a picture class that refuses to load or save into the format lists. TLWFImage
 * gives its region list two callbacks that ask the picture for its width and height, and the list
 * passes them to the regions it makes. A region thus stores no size and reads the current one at
 * each conversion. The callbacks capture the picture's address, so a region must not convert once
 * its picture is gone. Registering and unregistering share one flag, which makes a repeated call
 * of either do nothing.
 */
#include "pictures/LuraWave.h"

#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "pictures/GraphicEx.h"
#include "pictures/JPEG2000.h"

#include <cmath>

namespace {

struct TLWFErrorName {
  int Code;
  const char* Name;
};

// The codes have gaps (18, 20 and 21 are absent), so the table is searched by Code and must not be
// indexed.
constexpr TLWFErrorName kLWFErrorNames[] = {
    {0, "LWF_OK"},
    {1, "LWF_FATAL_ERROR"},
    {2, "LWF_LEVEL_TOO_HIGH"},
    {3, "LWF_INVALID_PICSIZE"},
    {4, "LWF_INVALID_SRCFORMAT"},
    {5, "LWF_INVALID_COLORSPACE"},
    {6, "LWF_INVALID_RESULTP"},
    {7, "LWF_MAXRESULT_TOO_SMALL"},
    {8, "LWF_INVALID_DATAP"},
    {9, "LWF_INVALID_HEADER"},
    {10, "LWF_SCALING_ERROR"},
    {11, "LWF_INVALID_SCANMODE"},
    {12, "LWF_INVALID_CODER_PARAMS"},
    {13, "LWF_FLUSH_ERROR"},
    {14, "LWF_FETCH_ERROR"},
    {15, "LWF_SEEK_ERROR"},
    {16, "LWF_WRONG_VERSION"},
    {17, "LWF_FATAL_EOF"},
    {19, "LWF_CORRUPTED_FILE"},
    {22, "LWF_DATA_OUT_OF_RANGE"},
};

bool luraWaveInitialized = false;

[[noreturn]] void RaiseROIError() { throw EROIException("ROI_Error"); }

// Round as the class library does: halves to the even neighbour (the
// default rounding mode).
int RoundLWF(double value) { return static_cast<int>(std::nearbyint(value)); }

// Checked against the count before the addition: 15 regions leave room for one more, 16 raise.
// Callers run it before they create the region, so a refusal leaves nothing to free.
void CheckLWFROIRoom(int count) {
  if (count >= TLWFROIList::kMaxROICount)
    throw Exception("Only " + std::to_string(TLWFROIList::kMaxROICount) + " Regions of Interest allowed!");
}

}  // namespace

std::string LWFErrorText(int code) {
  // Widened before the sign is dropped, because the smallest int has no positive counterpart in
  // int.
  const std::int64_t magnitude = code < 0 ? -std::int64_t(code) : code;
  for (const TLWFErrorName& entry : kLWFErrorNames)
    if (entry.Code == magnitude) return entry.Name;
  return LoadResString(SJP2UnknownError) + std::to_string(code);
}

// --- a region ---

int TLWFROI::OwnerWidth() const {
  // Both callbacks are required even though one is called, so a region with a single callback
  // fails alike on both axes.
  if (!FWidthOf || !FHeightOf) RaiseROIError();
  return FWidthOf();
}

int TLWFROI::OwnerHeight() const {
  if (!FWidthOf || !FHeightOf) RaiseROIError();
  return FHeightOf();
}

int TLWFROI::GetLeft() const { return RoundLWF(LeftFraction * OwnerWidth()); }

void TLWFROI::SetLeft(int left) {
  const int width = OwnerWidth();
  if (width == 0) RaiseROIError();
  // The shift is added to both edges, which keeps the width. At an owner width of 200 with edges
  // 0.1 and 0.5, SetLeft(50) shifts by 0.15 to 0.25 and 0.65, still 80 pixels wide.
  const double moved = double(left) / width - LeftFraction;
  LeftFraction += moved;
  RightFraction += moved;
}

int TLWFROI::GetTop() const { return RoundLWF(TopFraction * OwnerHeight()); }

void TLWFROI::SetTop(int top) {
  const int height = OwnerHeight();
  if (height == 0) RaiseROIError();
  const double moved = double(top) / height - TopFraction;
  TopFraction += moved;
  BottomFraction += moved;
}

int TLWFROI::GetWidth() const {
  const int width = OwnerWidth();
  return width == 0 ? 0 : RoundLWF(width * (RightFraction - LeftFraction));
}

void TLWFROI::SetWidth(int width) {
  const int ownerWidth = OwnerWidth();
  if (ownerWidth == 0) RaiseROIError();
  RightFraction = LeftFraction + double(width) / ownerWidth;
}

int TLWFROI::GetHeight() const {
  const int height = OwnerHeight();
  return height == 0 ? 0 : RoundLWF(height * (BottomFraction - TopFraction));
}

void TLWFROI::SetHeight(int height) {
  const int ownerHeight = OwnerHeight();
  if (ownerHeight == 0) RaiseROIError();
  BottomFraction = TopFraction + double(height) / ownerHeight;
}

// --- the region list ---

int TLWFROIList::Add() {
  CheckLWFROIRoom(Count());
  return TObjectList::Add(NewObject<TLWFROI>(FWidthOf, FHeightOf));
}

int TLWFROIList::Add(int left, int top, int width, int height) {
  CheckLWFROIRoom(Count());
  // The holder owns the region until the list has taken it. The setters raise while the picture
  // has no size; the region is then freed and the list is unchanged. Releasing before the list's
  // Add would leak the region if that raised.
  TOwnedObject<TLWFROI> region(NewObject<TLWFROI>(FWidthOf, FHeightOf));
  region->SetLeft(left);
  region->SetTop(top);
  region->SetWidth(width);
  region->SetHeight(height);
  const int index = TObjectList::Add(region.get());
  region.release();
  return index;
}

void TLWFROIList::Insert(int index) {
  CheckLWFROIRoom(Count());
  TOwnedObject<TLWFROI> region(NewObject<TLWFROI>(FWidthOf, FHeightOf));
  TObjectList::Insert(index, region.get());
  region.release();
}

void TLWFROIList::Assign(TLWFROIList* source) {
  // Must precede Clear, which would otherwise empty the source as well. A null source leaves the
  // list empty and Enhancement as it was.
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  for (int i = 0; i < source->Count(); ++i) {
    TLWFROI* region = Items(Add());
    const TLWFROI* from = source->Items(i);
    // Fractions are copied directly, not through the accessors, so this works while either picture
    // has no size. The new regions convert with this list's callbacks, so a region covering half
    // the source's width covers half of this picture's.
    region->LeftFraction = from->LeftFraction;
    region->TopFraction = from->TopFraction;
    region->RightFraction = from->RightFraction;
    region->BottomFraction = from->BottomFraction;
  }
  Enhancement = source->Enhancement;
}

// --- the picture ---

TLWFImage::TLWFImage()
    : FROIList(NewObject<TLWFROIList>([this] { return GetWidth(); }, [this] { return GetHeight(); })) {
  SetPixelFormat(pf24bit);
}

TLWFImage::~TLWFImage() = default;

void TLWFImage::LoadFromStream(TStream*) { throw ELWFException(LoadResString(SLWFNotAvailable)); }

void TLWFImage::SaveToStream(TStream*) { throw ELWFException(LoadResString(SLWFNotAvailable)); }

// --- registration ---

void InitializeLuraWave() {
  if (luraWaveInitialized) return;
  luraWaveInitialized = true;
  const TGraphicClass luraWaveClass = ClassOf<TLWFImage>();
  TPicture::RegisterFileFormat("LWF", LoadResString(SLuraWaveImages), luraWaveClass);
  PictureFormats->AddFormat("lwf", LoadResString(SLuraWaveImages), "", fkRaster, false, luraWaveClass);
}

void FinalizeLuraWave() {
  if (!luraWaveInitialized) return;
  luraWaveInitialized = false;
  const TGraphicClass luraWaveClass = ClassOf<TLWFImage>();
  // The format list may already be gone at this point; the registration with TPicture is withdrawn
  // either way.
  if (PictureFormats != nullptr) PictureFormats->RemoveFormat("lwf", luraWaveClass);
  TPicture::UnregisterGraphicClass(luraWaveClass);
}
