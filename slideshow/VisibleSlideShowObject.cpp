/*
 * Keeps a list of changed rectangles, created on first use, and stores the draw flag in a
 * sub-chunk behind the inherited data. WriteData and ReadData must keep the same order, inherited
 * part first, and each turns an exception in its own sub-chunk into false. The rectangles are
 * neither stored nor copied by AssignBase.
 */
#include "slideshow/VisibleSlideShowObject.h"

#include <algorithm>

namespace {
// The file version from which the draw flag is stored.
constexpr std::int32_t kDrawFlagVersion = 774;
}  // namespace

void TVisibleSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  if (source->InheritsFrom(ClassOf<TVisibleSlideShowObject>()))
    FDrawFlag = static_cast<TVisibleSlideShowObject*>(source)->FDrawFlag;
}

bool TVisibleSlideShowObject::WriteData(TOrvStreamWinTypes* stream) {
  // A failure here does not stop the sub-chunk from being written; it is only passed on in the
  // result.
  const bool result = Inherited::WriteData(stream);
  try {
    stream->BeginWriteSubChunk();
    stream->WriteBoolean(FDrawFlag);
    stream->EndWriteSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}

bool TVisibleSlideShowObject::ReadData(TOrvStreamWinTypes* stream) {
  if (!Inherited::ReadData(stream)) return false;
  // Without a sub-chunk to read, the flag keeps its present value and the read still succeeds.
  if (stream->GetFileVersion() < kDrawFlagVersion) return true;
  try {
    if (stream->BeginReadSubChunk() < 1) throw EOrvError(orvWrongFormat);
    FDrawFlag = stream->GetBoolean();
    stream->EndReadSubChunk();
    return true;
  } catch (...) {
    return false;
  }
}

TRectList* TVisibleSlideShowObject::DirtyRectList() {
  if (!FDirtyRects) FDirtyRects.reset(NewObject<TRectList>());
  return FDirtyRects.get();
}

void TVisibleSlideShowObject::ClearDirtyRects() {
  if (FDirtyRects) FDirtyRects->Clear();
}

void TVisibleSlideShowObject::AddDirtyRectUnion(const TRect& rect) {
  TRectList* list = DirtyRectList();
  if (list->Count() == 0) {
    list->Add(rect);
    return;
  }
  // Only rectangle 0 grows: 0,0,10,10 with 5,5,20,8 becomes 0,0,20,10.
  TRect first;
  list->GetRect(0, first);
  first.Left = std::min(first.Left, rect.Left);
  first.Top = std::min(first.Top, rect.Top);
  first.Right = std::max(first.Right, rect.Right);
  first.Bottom = std::max(first.Bottom, rect.Bottom);
  list->SetRect(0, first);
}

int TVisibleSlideShowObject::AddDirtyRect(const TRect& rect) { return DirtyRectList()->Add(rect); }

void TVisibleSlideShowObject::AddDirtyRects(TRectList* list, bool freeIt) {
  if (list != nullptr) DirtyRectList()->AddList(list, freeIt);
}

std::int32_t TVisibleSlideShowObject::DrawTo(TBitmap32*, bool, bool) { return 0; }
