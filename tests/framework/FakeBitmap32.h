/*
 * Lets code that works with IBitmap32 run without any pixels behind it. Tests get an instance from
 * NewFakeBitmap32, or through the creator where the code asks for an ICreator. Width and height
 * change only through SetSize, which the two single setters call as well, so the same limits hold
 * on each path. The live counter is shared by the whole test program, so a test can compare it
 * before and after its work to find bitmaps still referenced.
 */
#pragma once
// A stand-in for the picture library's bitmap in tests that cannot link it:
// it keeps its size, draw mode and tag and counts the live instances; every
// other operation does nothing and answers zero.

#include "framework/Bitmap32Int.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"

#include <algorithm>
#include <cstdint>
#include <string>

// An operation added to the interface as pure virtual needs an override here too, or the class
// becomes abstract and can no longer be created.
class TFakeBitmap32 : public TInterfaceImp, public IBitmap32 {
  BV_CLASS(TFakeBitmap32, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IBitmap32)
public:
  // Together with the destructor this counts objects, not references: a second reference to the
  // same bitmap leaves the number as it is.
  TFakeBitmap32() { ++LiveCount(); }
  ~TFakeBitmap32() override { --LiveCount(); }
  // The static inside an inline member gives one counter for all sources that include this header,
  // with no definition elsewhere. It is returned by reference so that the constructor and
  // destructor can change it.
  static int& LiveCount() {
    static int count = 0;
    return count;
  }

  bool SetSize(std::int32_t NewWidth, std::int32_t NewHeight) override {
    // Limits come before the comparison, so the result refers to what is really stored. On a new
    // bitmap SetSize(-5, 10) stores 0 by 10 and returns true; the same call again returns false,
    // as -5 becomes 0 once more.
    NewWidth = std::max(NewWidth, 0);
    NewHeight = std::max(NewHeight, 0);
    // Has to be worked out before the fields are overwritten, or it would always be false.
    bool changed = NewWidth != FWidth || NewHeight != FHeight;
    FWidth = NewWidth;
    FHeight = NewHeight;
    return changed;
  }
  // Passes the present height along, so only the width changes. Whether it changed is not reported
  // here.
  void SetWidth(std::int32_t Value) override { SetSize(Value, FHeight); }
  std::int32_t GetWidth() override { return FWidth; }
  void SetHeight(std::int32_t Value) override { SetSize(FWidth, Value); }
  std::int32_t GetHeight() override { return FHeight; }
  // One side of zero is enough: 0 by 10 is empty. Negative sizes need no test because SetSize does
  // not store them.
  bool Empty() override { return FWidth == 0 || FHeight == 0; }
  // Right and bottom are the width and height themselves, one past the last pixel: 4 by 3 gives 0,
  // 0, 4, 3.
  TRect BoundsRect() override { return TRect{0, 0, FWidth, FHeight}; }
  TDrawMode GetDrawMode() override { return FDrawMode; }
  // Only remembered for GetDrawMode; the drawing methods do not look at it.
  void SetDrawMode(TDrawMode Value) override { FDrawMode = Value; }
  // Any value is kept as given, and neither resizing nor clearing resets it.
  void SetTag(std::int32_t Value) override { FTag = Value; }
  std::int32_t GetTag() override { return FTag; }

  void SetPixelFS(TFloat, TFloat, TColor32) override {}
  // Takes over nothing from the source: after assigning a 10 by 10 bitmap to a 4 by 3 one, the
  // target is still 4 by 3 with its own tag and draw mode.
  void Assign(IBitmap32*) override {}
  void Clear() override {}
  void Clear(TColor32) override {}
  // Leaves the size alone, so a 4 by 3 bitmap is still not Empty() afterwards.
  void Delete() override {}
  // Gives an empty reference, not a second fake, so the caller must test it before use. LiveCount
  // stays the same.
  IPtr<IBitmap32> Clone() override { return {}; }
  // Reads no bytes: the stream keeps its position and the bitmap its size.
  void LoadFromStream(IStream*) override {}
  // The empty braces mean false here, so a caller that checks the result takes its path for a
  // failed load.
  bool LoadFromStreamByExtension(IStream*, const std::string&) override { return {}; }
  void SaveToStream(IStream*) override {}
  void LoadFromFile(const std::string&) override {}
  // Creates no file, so a test cannot look for one afterwards.
  void SaveToFile(const std::string&) override {}
  bool LoadFromResourceID(TModuleHandle, std::int32_t) override { return {}; }
  bool LoadFromResourceName(TModuleHandle, const std::string&) override { return {}; }
  bool LoadFromResource(TModuleHandle, const std::string&, const std::string&) override { return {}; }
  void ResetAlpha() override {}
  void ResetAlpha(std::uint8_t) override {}
  // The source is not touched, so a null bitmap does no harm in this or the other drawing methods.
  void Draw(std::int32_t, std::int32_t, IBitmap32*) override {}
  void Draw(std::int32_t, std::int32_t, const TRect&, IBitmap32*) override {}
  void Draw(const TRect&, const TRect&, IBitmap32*) override {}
  void Draw(const TRect&, const TRect&, HDC) override {}
  void SetPixelT(std::int32_t, std::int32_t, TColor32) override {}
  void SetPixelT(PColor32&, TColor32) override {}
  void SetPixelTS(std::int32_t, std::int32_t, TColor32) override {}
  void DrawTo(IBitmap32*) override {}
  void DrawTo(IBitmap32*, std::int32_t, std::int32_t, const TRect&) override {}
  void DrawTo(IBitmap32*, std::int32_t, std::int32_t) override {}
  void DrawTo(IBitmap32*, const TRect&) override {}
  void DrawTo(IBitmap32*, const TRect&, const TRect&) override {}
  void DrawTo(HDC, std::int32_t, std::int32_t) override {}
  void DrawTo(HDC, const TRect&, const TRect&) override {}
  void TileTo(HDC, const TRect&, const TRect&) override {}
  void SetStipple(const TArrayOfColor32&) override {}
  void SetStipple(std::span<const TColor32>) override {}
  void AdvanceStippleCounter(TFloat) override {}
  TColor32 GetStippleColor() override { return {}; }
  void HorzLine(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void HorzLineS(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void HorzLineT(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void HorzLineTS(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void HorzLineTSP(std::int32_t, std::int32_t, std::int32_t) override {}
  void VertLine(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void VertLineS(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void VertLineT(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void VertLineTS(std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void VertLineTSP(std::int32_t, std::int32_t, std::int32_t) override {}
  void Line(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32, bool) override {}
  void LineS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32, bool) override {}
  void LineT(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32, bool) override {}
  void LineTS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32, bool) override {}
  void LineA(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32, bool) override {}
  void LineAS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32, bool) override {}
  void LineX(TFixed, TFixed, TFixed, TFixed, TColor32, bool) override {}
  void LineF(TFloat, TFloat, TFloat, TFloat, TColor32, bool) override {}
  void LineXS(TFixed, TFixed, TFixed, TFixed, TColor32, bool) override {}
  void LineFS(TFloat, TFloat, TFloat, TFloat, TColor32, bool) override {}
  void LineXP(TFixed, TFixed, TFixed, TFixed, bool) override {}
  void LineFP(TFloat, TFloat, TFloat, TFloat, bool) override {}
  void LineXSP(TFixed, TFixed, TFixed, TFixed, bool) override {}
  void LineFSP(TFloat, TFloat, TFloat, TFloat, bool) override {}
  // Always zero, whatever SetPenColor was given, because the setter keeps nothing. The other
  // settings without a field of their own behave the same way.
  TColor32 GetPenColor() override { return {}; }
  void SetPenColor(TColor32) override {}
  void MoveTo(std::int32_t, std::int32_t) override {}
  void LineToS(std::int32_t, std::int32_t) override {}
  void LineToTS(std::int32_t, std::int32_t) override {}
  void LineToAS(std::int32_t, std::int32_t) override {}
  void MoveToX(TFixed, TFixed) override {}
  void MoveToF(TFloat, TFloat) override {}
  void LineToXS(TFixed, TFixed) override {}
  void LineToFS(TFloat, TFloat) override {}
  void LineToXSP(TFixed, TFixed) override {}
  void LineToFSP(TFloat, TFloat) override {}
  // Coordinates outside the bitmap are accepted too, as there is no memory to write to. A test
  // therefore learns nothing here about correct clipping.
  void FillRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void FillRectS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void FillRectT(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void FillRectTS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void FillRectS(const TRect&, TColor32) override {}
  void FillRectTS(const TRect&, TColor32) override {}
  void FrameRectS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void FrameRectTS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor32) override {}
  void FrameRectTSP(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void FrameRectS(const TRect&, TColor32) override {}
  void FrameRectTS(const TRect&, TColor32) override {}
  void RaiseRectTS(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void RaiseRectTS(const TRect&, std::int32_t) override {}
  void UpdateFont() override {}
  void Textout(std::int32_t, std::int32_t, const std::string&) override {}
  void Textout(std::int32_t, std::int32_t, const TRect&, const std::string&) override {}
  // The rectangle comes in by reference but is left as it was, so a caller that expects a measured
  // size in it gets its own values back.
  void Textout(TRect&, std::uint32_t, const std::string&) override {}
  // Zero in both directions for any text, so a layout worked out from it has no room for text.
  TSize TextExtent(const std::string&) override { return {}; }
  std::int32_t TextHeight(const std::string&) override { return {}; }
  std::int32_t TextWidth(const std::string&) override { return {}; }
  void RenderText(std::int32_t, std::int32_t, const std::string&, std::int32_t, TColor32) override {}
  void TextoutW(std::int32_t, std::int32_t, const std::u16string&) override {}
  void TextoutW(std::int32_t, std::int32_t, const TRect&, const std::u16string&) override {}
  void TextoutW(TRect&, std::uint32_t, const std::u16string&) override {}
  TSize TextExtentW(const std::u16string&) override { return {}; }
  std::int32_t TextHeightW(const std::u16string&) override { return {}; }
  std::int32_t TextWidthW(const std::u16string&) override { return {}; }
  void RenderTextW(std::int32_t, std::int32_t, const std::u16string&, std::int32_t, TColor32) override {}
  void Roll(std::int32_t, std::int32_t, bool, TColor32) override {}
  void FlipHorz(IBitmap32*) override {}
  void FlipVert(IBitmap32*) override {}
  // Does not swap the sides: 4 by 3 stays 4 by 3, unlike a real quarter turn.
  void Rotate90(IBitmap32*) override {}
  void Rotate180(IBitmap32*) override {}
  void Rotate270(IBitmap32*) override {}
  void ResetClipRect() override {}
  // A null handle, in keeping with CanvasAllocated, which answers false.
  HDC GetCanvasHandle() override { return {}; }
  bool CanvasAllocated() override { return {}; }
  void DeleteCanvas() override {}
  // Zero for any position, even one outside the size, and also after SetPixel.
  TColor32 GetPixel(std::int32_t, std::int32_t) override { return {}; }
  TColor32 GetPixelS(std::int32_t, std::int32_t) override { return {}; }
  TColor32 GetPixelF(TFloat, TFloat) override { return {}; }
  TColor32 GetPixelFS(TFloat, TFloat) override { return {}; }
  TColor32 GetPixelX(TFixed, TFixed) override { return {}; }
  TColor32 GetPixelXS(TFixed, TFixed) override { return {}; }
  // Null even when the size is not zero, as with GetBits and ScanLine. Code under test that
  // follows the pointer without checking it will crash.
  PColor32 PixelPtr(std::int32_t, std::int32_t) override { return {}; }
  void SetPixel(std::int32_t, std::int32_t, TColor32) override {}
  void SetPixelS(std::int32_t, std::int32_t, TColor32) override {}
  void SetPixelF(TFloat, TFloat, TColor32) override {}
  void SetPixelX(TFixed, TFixed, TColor32) override {}
  void SetPixelXS(TFixed, TFixed, TColor32) override {}
  HBITMAP GetBitmapHandle() override { return {}; }
  TBitmapInfo GetBitmapInfo() override { return {}; }
  PColor32 GetBits() override { return {}; }
  HDC GetHandle() override { return {}; }
  // An empty rectangle, even when BoundsRect is not and after SetClipRect. Code that intersects
  // with it ends up with nothing to draw.
  TRect GetClipRect() override { return {}; }
  void SetClipRect(const TRect&) override {}
  bool GetClipping() override { return {}; }
  PColor32 ScanLine(std::int32_t) override { return {}; }
  TFloat GetStippleCounter() override { return {}; }
  void SetStippleCounter(TFloat) override {}
  TFloat GetStippleStep() override { return {}; }
  void SetStippleStep(TFloat) override {}
  // The mode whose value is zero, not necessarily the one last set.
  TCombineMode GetCombineMode() override { return {}; }
  void SetCombineMode(TCombineMode) override {}
  std::uint32_t GetMasterAlpha() override { return {}; }
  void SetMasterAlpha(std::uint32_t) override {}
  TColor32 GetOuterColor() override { return {}; }
  void SetOuterColor(TColor32) override {}
  std::int32_t GetResampler() override { return {}; }
  void SetResampler(std::int32_t) override {}
  TNotifyEvent GetOnHandleChanged() override { return {}; }
  // The handler is dropped, as with the other events, so no notification arrives, not even when
  // SetSize changes the size.
  void SetOnHandleChanged(TNotifyEvent) override {}
  TPixelCombineEvent GetOnPixelCombine() override { return {}; }
  void SetOnPixelCombine(TPixelCombineEvent) override {}
  TNotifyEvent GetOnResize() override { return {}; }
  void SetOnResize(TNotifyEvent) override {}
  TNotifyEvent GetOnChange() override { return {}; }
  void SetOnChange(TNotifyEvent) override {}
  // An empty reference: code that sets font properties through it has to test it first.
  IPtr<IFont> GetFont() override { return {}; }

private:
  // Zero at first, so a new bitmap is empty. Written only by SetSize, which keeps both sides from
  // going below zero.
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  TDrawMode FDrawMode = dmOpaque;
  std::int32_t FTag = 0;
};

// For code that makes its bitmaps through a creator and not directly. It has no state, so one
// instance can serve any number of requests.
class TFakeBitmap32Creator : public TInterfaceImp, public ICreator {
  BV_CLASS(TFakeBitmap32Creator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  // Each call makes a new fake of size 0 by 0; the caller sets the size afterwards. Query turns
  // the object into the plain interface reference that ICreator promises.
  IPtr<IInterface> CreateInterface() override { return Query<IInterface>(NewObject<TFakeBitmap32>()); }
};

// Inline so that several sources can include the header without clashing at link time. Without
// arguments the result is an empty bitmap, and negative sizes end up as zero.
inline IPtr<IBitmap32> NewFakeBitmap32(std::int32_t Width = 0, std::int32_t Height = 0) {
  // The reference takes hold of the object before anything else is called on it, so it is released
  // even if a later step throws.
  IPtr<IBitmap32> bitmap(NewObject<TFakeBitmap32>());
  bitmap->SetSize(Width, Height);
  return bitmap;
}
