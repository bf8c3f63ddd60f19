#pragma once
// The 32-bit bitmap as an interface: every pixel buffer that crosses a
// subsystem or module boundary. Bitmaps are made through the interface
// factory (IBitmap32); the implementation lives in the pictures library.
//
// The order of the operations is binding: other modules call through it.
// Name suffixes: S clips to the clip rectangle, T blends with the combine
// mode, X takes 16.16 fixed-point coordinates, F floating-point ones, P
// draws with the stipple pattern, A antialiases. Operations that take
// another bitmap reach its object through IBitmap32Object; a nil argument, or
// one without that interface, counts as a nil bitmap.

#include "framework/Bitmap32Types.h"
#include "framework/FontInt.h"
#include "framework/ModuleInstance.h"
#include "framework/StreamInt.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <span>
#include <string>

class TBitmap32;

// The resampler indexes of SetResampler and GetResampler.
enum TStretchFilter : std::int32_t {
  sfNearest = 0,
  sfDraft = 1,
  sfLinear = 2,
  sfCosine = 3,
  sfSpline = 4,
  sfLanczos = 5,
  sfMitchell = 6
};

struct IBitmap32Handles : IInterface {
  BV_GUID(IBitmap32Handles, "{388831FF-7E33-441B-8DB6-9565821DA250}")
  // A painter on the bitmap's own pixels, made on first use; nil for an empty bitmap.
  virtual HDC GetCanvasHandle() = 0;
  // There are no bitmap handles: always 0.
  virtual HBITMAP GetBitmapHandle() = 0;
};

struct IBitmap32Object : IInterface {
  BV_GUID(IBitmap32Object, "{0C254EEE-FF18-4029-BA52-188AFA2900C9}")
  // The implementing bitmap object itself.
  virtual TBitmap32* GetObject() = 0;
};

struct IBitmap32 : IInterface {
  BV_GUID(IBitmap32, "{80E9A2DD-9D90-49DA-AD77-343238EBBD13}")
  virtual void SetPixelFS(TFloat X, TFloat Y, TColor32 Value) = 0;
  virtual void Assign(IBitmap32* Source) = 0;
  virtual TRect BoundsRect() = 0;
  virtual bool Empty() = 0;
  // Opaque black.
  virtual void Clear() = 0;
  virtual void Clear(TColor32 FillColor) = 0;
  // Size 0 x 0.
  virtual void Delete() = 0;
  // A reference-counted copy (tag 0, resampler made anew).
  virtual IPtr<IBitmap32> Clone() = 0;
  // A Windows BMP; raises on failure and keeps the bitmap as it was.
  virtual void LoadFromStream(IStream* Stream) = 0;
  // By the text after the last dot of Ext. An extension no reader serves
  // raises EInvalidGraphic; a picture that fails to load answers False and
  // leaves the bitmap as it was.
  virtual bool LoadFromStreamByExtension(IStream* Stream, const std::string& Ext) = 0;
  // A 32-bit Windows BMP.
  virtual void SaveToStream(IStream* Stream) = 0;
  // By extension; raises on failure and keeps the bitmap as it was.
  virtual void LoadFromFile(const std::string& FileName) = 0;
  // Always a 32-bit Windows BMP, whatever the extension; written whole or not at all.
  virtual void SaveToFile(const std::string& FileName) = 0;
  // A bitmap resource of the module; False, with the bitmap unchanged, when
  // it is missing or broken.
  virtual bool LoadFromResourceID(TModuleHandle Instance, std::int32_t ResID) = 0;
  virtual bool LoadFromResourceName(TModuleHandle Instance, const std::string& ResName) = 0;
  // A raw-data resource in the format of Ext; False on any failure.
  virtual bool LoadFromResource(TModuleHandle Instance, const std::string& ResName, const std::string& Ext) = 0;
  virtual void SetWidth(std::int32_t Value) = 0;
  virtual std::int32_t GetWidth() = 0;
  virtual void SetHeight(std::int32_t Value) = 0;
  virtual std::int32_t GetHeight() = 0;
  // Negative values count as 0; True when the size changed.
  virtual bool SetSize(std::int32_t NewWidth, std::int32_t NewHeight) = 0;
  virtual void ResetAlpha() = 0;
  virtual void ResetAlpha(std::uint8_t AlphaValue) = 0;
  // Draw: the source onto this bitmap, with the source's draw mode, master
  // alpha, combine mode and resampler, clipped to this bitmap's clip rectangle.
  virtual void Draw(std::int32_t DstX, std::int32_t DstY, IBitmap32* Src) = 0;
  virtual void Draw(std::int32_t DstX, std::int32_t DstY, const TRect& SrcRect, IBitmap32* Src) = 0;
  virtual void Draw(const TRect& DstRect, const TRect& SrcRect, IBitmap32* Src) = 0;
  // Copies from the image a painter paints on (nothing for other devices).
  virtual void Draw(const TRect& DstRect, const TRect& SrcRect, HDC hSrc) = 0;
  virtual void SetPixelT(std::int32_t X, std::int32_t Y, TColor32 Value) = 0;
  // Blends at Ptr and moves it to the next pixel (nothing outside the bitmap).
  virtual void SetPixelT(PColor32& Ptr, TColor32 Value) = 0;
  virtual void SetPixelTS(std::int32_t X, std::int32_t Y, TColor32 Value) = 0;
  // DrawTo: this bitmap onto Dst, as Dst's Draw.
  virtual void DrawTo(IBitmap32* Dst) = 0;
  virtual void DrawTo(IBitmap32* Dst, std::int32_t DstX, std::int32_t DstY, const TRect& SrcRect) = 0;
  virtual void DrawTo(IBitmap32* Dst, std::int32_t DstX, std::int32_t DstY) = 0;
  virtual void DrawTo(IBitmap32* Dst, const TRect& DstRect) = 0;
  virtual void DrawTo(IBitmap32* Dst, const TRect& DstRect, const TRect& SrcRect) = 0;
  // Onto a painter, opaque (alpha is not looked at), as a device context takes it.
  virtual void DrawTo(HDC hDst, std::int32_t DstX, std::int32_t DstY) = 0;
  virtual void DrawTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) = 0;
  virtual void TileTo(HDC hDst, const TRect& DstRect, const TRect& SrcRect) = 0;
  virtual void SetStipple(const TArrayOfColor32& NewStipple) = 0;
  virtual void SetStipple(std::span<const TColor32> NewStipple) = 0;
  virtual void AdvanceStippleCounter(TFloat LengthPixels) = 0;
  // The pattern's colour at the counter; advances the counter by the step.
  virtual TColor32 GetStippleColor() = 0;
  // Horizontal and vertical lines include both end points.
  virtual void HorzLine(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) = 0;
  virtual void HorzLineS(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) = 0;
  virtual void HorzLineT(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) = 0;
  virtual void HorzLineTS(std::int32_t X1, std::int32_t Y, std::int32_t X2, TColor32 Value) = 0;
  virtual void HorzLineTSP(std::int32_t X1, std::int32_t Y, std::int32_t X2) = 0;
  virtual void VertLine(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) = 0;
  virtual void VertLineS(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) = 0;
  virtual void VertLineT(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) = 0;
  virtual void VertLineTS(std::int32_t X, std::int32_t Y1, std::int32_t Y2, TColor32 Value) = 0;
  virtual void VertLineTSP(std::int32_t X, std::int32_t Y1, std::int32_t Y2) = 0;
  // L: whether the last point is drawn.
  virtual void Line(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value,
                    bool L = false) = 0;
  virtual void LineS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value,
                     bool L = false) = 0;
  virtual void LineT(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value,
                     bool L = false) = 0;
  virtual void LineTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value,
                      bool L = false) = 0;
  virtual void LineA(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value,
                     bool L = false) = 0;
  virtual void LineAS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value,
                      bool L = false) = 0;
  virtual void LineX(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L = false) = 0;
  virtual void LineF(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, TColor32 Value, bool L = false) = 0;
  virtual void LineXS(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, TColor32 Value, bool L = false) = 0;
  virtual void LineFS(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, TColor32 Value, bool L = false) = 0;
  virtual void LineXP(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L = false) = 0;
  virtual void LineFP(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, bool L = false) = 0;
  virtual void LineXSP(TFixed X1, TFixed Y1, TFixed X2, TFixed Y2, bool L = false) = 0;
  virtual void LineFSP(TFloat X1, TFloat Y1, TFloat X2, TFloat Y2, bool L = false) = 0;
  virtual TColor32 GetPenColor() = 0;
  virtual void SetPenColor(TColor32 Value) = 0;
  virtual void MoveTo(std::int32_t X, std::int32_t Y) = 0;
  virtual void LineToS(std::int32_t X, std::int32_t Y) = 0;
  virtual void LineToTS(std::int32_t X, std::int32_t Y) = 0;
  virtual void LineToAS(std::int32_t X, std::int32_t Y) = 0;
  virtual void MoveToX(TFixed X, TFixed Y) = 0;
  virtual void MoveToF(TFloat X, TFloat Y) = 0;
  virtual void LineToXS(TFixed X, TFixed Y) = 0;
  virtual void LineToFS(TFloat X, TFloat Y) = 0;
  virtual void LineToXSP(TFixed X, TFixed Y) = 0;
  virtual void LineToFSP(TFloat X, TFloat Y) = 0;
  // Rectangles exclude their right and bottom edges.
  virtual void FillRect(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) = 0;
  virtual void FillRectS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) = 0;
  virtual void FillRectT(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) = 0;
  virtual void FillRectTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) = 0;
  virtual void FillRectS(const TRect& ARect, TColor32 Value) = 0;
  virtual void FillRectTS(const TRect& ARect, TColor32 Value) = 0;
  virtual void FrameRectS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) = 0;
  virtual void FrameRectTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor32 Value) = 0;
  virtual void FrameRectTSP(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) = 0;
  virtual void FrameRectS(const TRect& ARect, TColor32 Value) = 0;
  virtual void FrameRectTS(const TRect& ARect, TColor32 Value) = 0;
  virtual void RaiseRectTS(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                           std::int32_t Contrast) = 0;
  virtual void RaiseRectTS(const TRect& ARect, std::int32_t Contrast) = 0;
  // Gives the canvas painter the bitmap's font.
  virtual void UpdateFont() = 0;
  // Text needs a running QGuiApplication; without one nothing is drawn and
  // every measure is 0.
  virtual void Textout(std::int32_t X, std::int32_t Y, const std::string& Text) = 0;
  virtual void Textout(std::int32_t X, std::int32_t Y, const TRect& ClipRect, const std::string& Text) = 0;
  // With DT_CALCRECT only measures, widening DstRect to the text.
  virtual void Textout(TRect& DstRect, std::uint32_t Flags, const std::string& Text) = 0;
  virtual TSize TextExtent(const std::string& Text) = 0;
  virtual std::int32_t TextHeight(const std::string& Text) = 0;
  virtual std::int32_t TextWidth(const std::string& Text) = 0;
  // In Color with its alpha; antialiased when AALevel > 0.
  virtual void RenderText(std::int32_t X, std::int32_t Y, const std::string& Text, std::int32_t AALevel,
                          TColor32 Color) = 0;
  virtual void TextoutW(std::int32_t X, std::int32_t Y, const std::u16string& Text) = 0;
  virtual void TextoutW(std::int32_t X, std::int32_t Y, const TRect& ClipRect, const std::u16string& Text) = 0;
  virtual void TextoutW(TRect& DstRect, std::uint32_t Flags, const std::u16string& Text) = 0;
  virtual TSize TextExtentW(const std::u16string& Text) = 0;
  virtual std::int32_t TextHeightW(const std::u16string& Text) = 0;
  virtual std::int32_t TextWidthW(const std::u16string& Text) = 0;
  virtual void RenderTextW(std::int32_t X, std::int32_t Y, const std::u16string& Text, std::int32_t AALevel,
                           TColor32 Color) = 0;
  virtual void Roll(std::int32_t Dx, std::int32_t Dy, bool FillBack, TColor32 FillColor) = 0;
  // Into Dst, or in place when Dst is nil. Rotate90 turns clockwise.
  virtual void FlipHorz(IBitmap32* Dst) = 0;
  virtual void FlipVert(IBitmap32* Dst) = 0;
  virtual void Rotate90(IBitmap32* Dst) = 0;
  virtual void Rotate180(IBitmap32* Dst) = 0;
  virtual void Rotate270(IBitmap32* Dst) = 0;
  virtual void ResetClipRect() = 0;
  virtual HDC GetCanvasHandle() = 0;
  virtual bool CanvasAllocated() = 0;
  virtual void DeleteCanvas() = 0;
  // Outside the bitmap (resp. the clip rectangle): the outer colour.
  virtual TColor32 GetPixel(std::int32_t X, std::int32_t Y) = 0;
  virtual TColor32 GetPixelS(std::int32_t X, std::int32_t Y) = 0;
  // Bilinear; pixel centres lie on whole coordinates.
  virtual TColor32 GetPixelF(TFloat X, TFloat Y) = 0;
  virtual TColor32 GetPixelFS(TFloat X, TFloat Y) = 0;
  virtual TColor32 GetPixelX(TFixed X, TFixed Y) = 0;
  virtual TColor32 GetPixelXS(TFixed X, TFixed Y) = 0;
  // nil outside the bitmap.
  virtual PColor32 PixelPtr(std::int32_t X, std::int32_t Y) = 0;
  // Outside the bitmap (resp. the clip rectangle) nothing is written.
  virtual void SetPixel(std::int32_t X, std::int32_t Y, TColor32 Value) = 0;
  virtual void SetPixelS(std::int32_t X, std::int32_t Y, TColor32 Value) = 0;
  virtual void SetPixelF(TFloat X, TFloat Y, TColor32 Value) = 0;
  virtual void SetPixelX(TFixed X, TFixed Y, TColor32 Value) = 0;
  virtual void SetPixelXS(TFixed X, TFixed Y, TColor32 Value) = 0;
  virtual HBITMAP GetBitmapHandle() = 0;
  // The header of a 32-bit top-down bitmap of this size and one empty colour entry.
  virtual TBitmapInfo GetBitmapInfo() = 0;
  // The first pixel; nil for an empty bitmap.
  virtual PColor32 GetBits() = 0;
  virtual HDC GetHandle() = 0;
  virtual TRect GetClipRect() = 0;
  // Intersected with the bounds.
  virtual void SetClipRect(const TRect& Value) = 0;
  // A clip rectangle other than the bounds is in force.
  virtual bool GetClipping() = 0;
  // nil outside the bitmap.
  virtual PColor32 ScanLine(std::int32_t Y) = 0;
  virtual TFloat GetStippleCounter() = 0;
  virtual void SetStippleCounter(TFloat Value) = 0;
  virtual TFloat GetStippleStep() = 0;
  virtual void SetStippleStep(TFloat Value) = 0;
  virtual TDrawMode GetDrawMode() = 0;
  virtual void SetDrawMode(TDrawMode Value) = 0;
  virtual TCombineMode GetCombineMode() = 0;
  virtual void SetCombineMode(TCombineMode Value) = 0;
  virtual std::uint32_t GetMasterAlpha() = 0;
  virtual void SetMasterAlpha(std::uint32_t Value) = 0;
  virtual TColor32 GetOuterColor() = 0;
  virtual void SetOuterColor(TColor32 Value) = 0;
  // The resampler as a TStretchFilter index; other indexes change nothing.
  virtual std::int32_t GetResampler() = 0;
  virtual void SetResampler(std::int32_t Value) = 0;
  virtual TNotifyEvent GetOnHandleChanged() = 0;
  virtual void SetOnHandleChanged(TNotifyEvent Value) = 0;
  virtual TPixelCombineEvent GetOnPixelCombine() = 0;
  virtual void SetOnPixelCombine(TPixelCombineEvent Value) = 0;
  virtual TNotifyEvent GetOnResize() = 0;
  virtual void SetOnResize(TNotifyEvent Value) = 0;
  virtual TNotifyEvent GetOnChange() = 0;
  virtual void SetOnChange(TNotifyEvent Value) = 0;
  virtual IPtr<IFont> GetFont() = 0;
  virtual void SetTag(std::int32_t Value) = 0;
  virtual std::int32_t GetTag() = 0;
};

// The bitmap object behind an interface; nil for nil or a foreign implementation.
inline TBitmap32* Bitmap32Of(IInterface* bitmap) {
  IPtr<IBitmap32Object> object = Query<IBitmap32Object>(bitmap);
  return object ? object->GetObject() : nullptr;
}
