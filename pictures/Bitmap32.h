#pragma once
// The 32-bit bitmap: one pixel buffer of non-premultiplied colours (bytes
// B, G, R, A), top-down, Width pixels per row without padding, and what is
// drawn on it.
//
// Coordinates: pixel (x, y) is the square [x, x + 1) × [y, y + 1). Rectangles
// exclude their right and bottom edges. Lines and the F/X pixel operations
// put pixel centres on whole coordinates; polygon fills use the squares.
//
// Name suffixes as in the bitmap interface: S clips to the clip rectangle
// (the other operations clip to the bitmap itself; nothing ever writes or
// reads outside the buffer), T blends the colour by its alpha with the
// combine mode, X and F take fixed-point and float coordinates, P takes its
// colours from the stipple pattern, A antialiases.
//
// Antialiased lines, polygons and text are painted by QPainter straight into
// the buffer. Drawing text needs a running QGuiApplication; without one text
// operations draw nothing and measure 0.

#include "framework/Bitmap32Types.h"
#include "framework/FontInt.h"
#include "framework/vcl/Font.h"
#include "framework/vcl/Persistent.h"
#include "framework/vcl/Stream.h"
#include "pictures/Resamplers.h"
#include "platform/PixelMemory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// The bitmap's font: the plain font record with the pitch and the
// resolution at which its size and its height convert. A height that was
// set is kept exactly while the size and the resolution stay as they were
// (the record itself stores the size, which rounds).
struct TBitmap32Font : TFont {
  TFontPitch Pitch = fpDefault;

  // Pixels; negative for a character height, positive for a cell height.
  std::int32_t Height() const;
  void SetHeight(std::int32_t height);

  std::int32_t PixelsPerInch() const { return FPixelsPerInch; }
  // Keeps the height, as the class library's font does: the size follows.
  void SetPixelsPerInch(std::int32_t value);

 private:
  std::int32_t FPixelsPerInch = TFont::kPixelsPerInch;
  std::int32_t FHeight = 0;
  std::int32_t FSizeOfHeight = 0;
  std::int32_t FPpiOfHeight = 0;
  bool FHeightSet = false;
};

class TBitmap32 : public TPersistent {
  BV_CLASS(TBitmap32, TPersistent)
 public:
  TBitmap32();
  ~TBitmap32() override;

  // From another bitmap: size, pixels, draw, combine and wrap mode, master
  // alpha, outer colour, resampler (a copy) and font. From a class-library
  // bitmap or picture: size and pixels (see BmpFormat.h for alpha). nil
  // empties the bitmap.
  void Assign(TPersistent* source) override;

  // --- size ---
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  void SetWidth(std::int32_t value) { SetSize(value, FHeight); }
  void SetHeight(std::int32_t value) { SetSize(FWidth, value); }
  // Negative values count as 0; True when the size changed. The pixels of a
  // resized bitmap are all 0.
  bool SetSize(std::int32_t newWidth, std::int32_t newHeight);
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  TRect BoundsRect() const { return Rect(0, 0, FWidth, FHeight); }
  void Delete() { SetSize(0, 0); }

  // --- pixels ---
  // nil for an empty bitmap, or outside it.
  PColor32 Bits() { return FBits.empty() ? nullptr : FBits.data(); }
  const TColor32* Bits() const { return FBits.empty() ? nullptr : FBits.data(); }
  PColor32 ScanLine(std::int32_t y);
  const TColor32* ScanLine(std::int32_t y) const;
  PColor32 PixelPtr(std::int32_t x, std::int32_t y);
  bool InBounds(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }
  bool InClip(std::int32_t x, std::int32_t y) const;

  // Outside the bitmap (S: the clip rectangle) reading answers the outer
  // colour and writing does nothing.
  TColor32 Pixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, TColor32 value);
  TColor32 PixelS(std::int32_t x, std::int32_t y) const;
  void SetPixelS(std::int32_t x, std::int32_t y, TColor32 value);
  void SetPixelT(std::int32_t x, std::int32_t y, TColor32 value);
  void SetPixelTS(std::int32_t x, std::int32_t y, TColor32 value);
  // Blends at ptr and advances it; a pointer outside the buffer is left alone.
  void SetPixelT(PColor32& ptr, TColor32 value);

  // Bilinear reading: beyond the bitmap the wrap mode decides (S: outside
  // the clip rectangle the outer colour takes part).
  TColor32 PixelF(TFloat x, TFloat y) const;
  TColor32 PixelFS(TFloat x, TFloat y) const;
  TColor32 PixelX(TFixed x, TFixed y) const;
  TColor32 PixelXS(TFixed x, TFixed y) const;
  // The colour spread over the four pixels around the point, each blended
  // with its share of the colour's alpha.
  void SetPixelF(TFloat x, TFloat y, TColor32 value);
  void SetPixelFS(TFloat x, TFloat y, TColor32 value);
  void SetPixelX(TFixed x, TFixed y, TColor32 value);
  void SetPixelXS(TFixed x, TFixed y, TColor32 value);

  // --- modes ---
  TDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode value);
  TCombineMode CombineMode() const { return FCombineMode; }
  void SetCombineMode(TCombineMode value);
  TWrapMode WrapMode() const { return FWrapMode; }
  void SetWrapMode(TWrapMode value);
  // 0..255; larger values count as 255.
  std::uint32_t MasterAlpha() const { return FMasterAlpha; }
  void SetMasterAlpha(std::uint32_t value);
  TColor32 OuterColor() const { return FOuterColor; }
  void SetOuterColor(TColor32 value) { FOuterColor = value; }

  const TRect& ClipRect() const { return FClipRect; }
  // Intersected with the bounds.
  void SetClipRect(const TRect& value);
  void ResetClipRect() { SetClipRect(BoundsRect()); }
  bool Clipping() const { return FClipRect != BoundsRect(); }

  // Never nil: a nearest resampler at first.
  TCustomResampler* Resampler() const { return FResampler.get(); }
  // Takes ownership; nil keeps the current resampler.
  void SetResampler(std::unique_ptr<TCustomResampler> resampler);
  std::string ResamplerClassName() const { return FResampler->ClassName(); }
  // Answers False, changing nothing, for a name that is no resampler class.
  bool SetResamplerClassName(const std::string& name);

  // --- filling ---
  void Clear() { Clear(clBlack32); }
  void Clear(TColor32 fillColor);
  void ResetAlpha() { ResetAlpha(0xFF); }
  void ResetAlpha(std::uint8_t alpha);
  void FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value);
  void FillRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value);
  void FillRectT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value);
  void FillRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value);
  void FillRectS(const TRect& r, TColor32 value) { FillRectS(r.Left, r.Top, r.Right, r.Bottom, value); }
  void FillRectTS(const TRect& r, TColor32 value) { FillRectTS(r.Left, r.Top, r.Right, r.Bottom, value); }
  void FrameRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value);
  void FrameRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value);
  void FrameRectTSP(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void FrameRectS(const TRect& r, TColor32 value) { FrameRectS(r.Left, r.Top, r.Right, r.Bottom, value); }
  void FrameRectTS(const TRect& r, TColor32 value) { FrameRectTS(r.Left, r.Top, r.Right, r.Bottom, value); }
  // A raised frame (sunken for a negative contrast): white on the top and
  // left edges, black on the bottom and right edges, each with the alpha
  // |Contrast| · 255 / 100 (at most 255), blended.
  void RaiseRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t contrast);
  void RaiseRectTS(const TRect& r, std::int32_t contrast) { RaiseRectTS(r.Left, r.Top, r.Right, r.Bottom, contrast); }

  // --- lines ---
  void HorzLine(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value);
  void HorzLineS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value);
  void HorzLineT(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value);
  void HorzLineTS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value);
  // From x1 to x2 in that order; pixels clipped away still use up pattern.
  void HorzLineTSP(std::int32_t x1, std::int32_t y, std::int32_t x2);
  void VertLine(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value);
  void VertLineS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value);
  void VertLineT(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value);
  void VertLineTS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value);
  void VertLineTSP(std::int32_t x, std::int32_t y1, std::int32_t y2);
  // Bresenham lines; L: the last point is drawn too.
  void Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L = false);
  void LineS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L = false);
  void LineT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L = false);
  void LineTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L = false);
  // Antialiased lines one pixel wide, blended by the combine mode.
  void LineA(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L = false);
  void LineAS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L = false);
  void LineX(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool L = false);
  void LineF(TFloat x1, TFloat y1, TFloat x2, TFloat y2, TColor32 value, bool L = false);
  void LineXS(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool L = false);
  void LineFS(TFloat x1, TFloat y1, TFloat x2, TFloat y2, TColor32 value, bool L = false);
  // Antialiased, each pixel length in the stipple pattern's next colour.
  void LineXP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool L = false);
  void LineFP(TFloat x1, TFloat y1, TFloat x2, TFloat y2, bool L = false);
  void LineXSP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool L = false);
  void LineFSP(TFloat x1, TFloat y1, TFloat x2, TFloat y2, bool L = false);

  // The pen: a position and a colour (opaque white at first). The LineTo
  // operations draw from the position without the end point and move there.
  TColor32 PenColor() const { return FPenColor; }
  void SetPenColor(TColor32 value) { FPenColor = value; }
  void MoveTo(std::int32_t x, std::int32_t y);
  void LineToS(std::int32_t x, std::int32_t y);
  void LineToTS(std::int32_t x, std::int32_t y);
  void LineToAS(std::int32_t x, std::int32_t y);
  void MoveToX(TFixed x, TFixed y);
  void MoveToF(TFloat x, TFloat y);
  void LineToXS(TFixed x, TFixed y);
  void LineToFS(TFloat x, TFloat y);
  void LineToXSP(TFixed x, TFixed y);
  void LineToFSP(TFloat x, TFloat y);

  // --- stipple pattern ---
  void SetStipple(std::span<const TColor32> pattern);
  const TArrayOfColor32& Stipple() const { return FStipple; }
  // Counts pattern entries; always kept within [0, pattern length).
  TFloat StippleCounter() const { return FStippleCounter; }
  void SetStippleCounter(TFloat value);
  TFloat StippleStep() const { return FStippleStep; }
  void SetStippleStep(TFloat value) { FStippleStep = value; }
  void AdvanceStippleCounter(TFloat lengthPixels);
  // The colour between the two entries around the counter (interpolated),
  // then the counter advances by the step; 0 without a pattern.
  TColor32 GetStippleColor();

  // --- drawing bitmaps ---
  // Draw: the source onto this bitmap with the source's draw mode, master
  // alpha, combine mode, pixel-combine event and resampler (when the sizes
  // differ), clipped to this bitmap's clip rectangle. A source rectangle
  // reaching beyond the source is cut, and the destination with it.
  void Draw(std::int32_t dstX, std::int32_t dstY, const TBitmap32* src);
  void Draw(std::int32_t dstX, std::int32_t dstY, const TRect& srcRect, const TBitmap32* src);
  void Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32* src);
  void DrawTo(TBitmap32* dst) const;
  void DrawTo(TBitmap32* dst, std::int32_t dstX, std::int32_t dstY) const;
  void DrawTo(TBitmap32* dst, std::int32_t dstX, std::int32_t dstY, const TRect& srcRect) const;
  void DrawTo(TBitmap32* dst, const TRect& dstRect) const;
  void DrawTo(TBitmap32* dst, const TRect& dstRect, const TRect& srcRect) const;

  // Onto a painter (a widget, a pixmap): the pixels of srcRect stretched
  // onto dstRect, opaque (alpha not looked at) unless useAlpha.
  void DrawToPainter(QPainter& painter, const TRect& dstRect, const TRect& srcRect, bool useAlpha = false) const;
  void DrawToPainter(QPainter& painter, std::int32_t dstX, std::int32_t dstY, bool useAlpha = false) const;
  // Copies srcRect of the image a painter paints on, stretched (nearest) onto
  // dstRect; nothing when the painter paints on no image.
  void DrawFromPainter(const TRect& dstRect, const TRect& srcRect, QPainter& painter);

  // --- the canvas ---
  // A painter on the bitmap's pixels, made on first use and kept until
  // DeleteCanvas or a change of size; nil for an empty bitmap.
  QPainter* Canvas();
  bool CanvasAllocated() const { return FCanvas != nullptr; }
  void DeleteCanvas();
  // Gives the canvas painter the bitmap's font.
  void UpdateFont();

  // --- text ---
  TBitmap32Font& Font() { return FFont; }
  const TBitmap32Font& Font() const { return FFont; }
  // Text in the font's colour, blended over the pixels as if they were opaque
  // (the colour channels take the text's coverage), with the top-left of its
  // cell at (x, y), clipped to the clip rectangle (and clipRect).
  void Textout(std::int32_t x, std::int32_t y, const std::u16string& text);
  void Textout(std::int32_t x, std::int32_t y, const TRect& clipRect, const std::u16string& text);
  // Formatted by the DT_ flags inside dstRect; with DT_CALCRECT only measures
  // and sets dstRect's right and bottom to the text's extent.
  void Textout(TRect& dstRect, std::uint32_t flags, const std::u16string& text);
  TSize TextExtent(const std::u16string& text) const;
  std::int32_t TextHeight(const std::u16string& text) const { return TextExtent(text).cy; }
  std::int32_t TextWidth(const std::u16string& text) const { return TextExtent(text).cx; }
  // Text in color with its alpha, combined by the combine mode; antialiased
  // when aaLevel > 0.
  void RenderText(std::int32_t x, std::int32_t y, const std::u16string& text, std::int32_t aaLevel, TColor32 color);

  // --- geometry ---
  // Moves the pixels by (dx, dy); uncovered pixels get fillColor when
  // fillBack, else keep what they held.
  void Roll(std::int32_t dx, std::int32_t dy, bool fillBack, TColor32 fillColor);
  // Into dst (given the matching size), or in place for nil or this bitmap.
  void FlipHorz(TBitmap32* dst = nullptr);
  void FlipVert(TBitmap32* dst = nullptr);
  // A quarter turn clockwise.
  void Rotate90(TBitmap32* dst = nullptr);
  void Rotate180(TBitmap32* dst = nullptr);
  // A quarter turn counter-clockwise.
  void Rotate270(TBitmap32* dst = nullptr);

  // --- files ---
  // A Windows BMP; on failure raise EInvalidGraphic (or a stream error) and
  // keep the bitmap as it was.
  void LoadFromStream(TStream& stream);
  // A 32-bit Windows BMP with alpha.
  void SaveToStream(TStream& stream) const;

  // --- events ---
  TNotifyEvent OnChange;
  TNotifyEvent OnResize;
  TNotifyEvent OnHandleChanged;
  TPixelCombineEvent OnPixelCombine;
  // Changes inside an update bracket raise no OnChange.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  void Changed();

 protected:
  // Into a class-library bitmap: 32 bits per pixel, the fourth byte alpha.
  void AssignTo(TPersistent* dest) override;

 private:
  struct TCanvasState;
  struct TPen {
    double X = 0;
    double Y = 0;
  };

  void HorzSpan(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value, bool blend, bool clip);
  void VertSpan(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value, bool blend, bool clip);
  void FillArea(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool blend,
                bool clip);
  void BresenhamLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L,
                     bool blend, bool clip);
  void PutPixel(std::int32_t x, std::int32_t y, TColor32 value, bool blend, bool clip);
  TColor32 SampleBilinear(double x, double y, bool clip) const;
  void SpreadPixel(double x, double y, TColor32 value, bool clip);
  void TransformInto(TBitmap32* dst, std::int32_t newWidth, std::int32_t newHeight,
                     std::int64_t (*mapIndex)(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h));
  void HandleChanged();

  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  // Pixel memory: large bitmaps on huge pages (platform/PixelMemory.h).
  using TPixelVector = std::vector<TColor32, TPixelAllocator<TColor32>>;
  TPixelVector FBits;
  TRect FClipRect;
  TDrawMode FDrawMode = dmOpaque;
  TCombineMode FCombineMode = cmBlend;
  TWrapMode FWrapMode = wmClamp;
  std::uint32_t FMasterAlpha = 255;
  TColor32 FOuterColor = 0;
  std::unique_ptr<TCustomResampler> FResampler;
  TBitmap32Font FFont;
  TColor32 FPenColor = clWhite32;
  TPen FPen;
  TArrayOfColor32 FStipple;
  TFloat FStippleCounter = 0;
  TFloat FStippleStep = 1;
  std::unique_ptr<TCanvasState> FCanvas;
  std::int32_t FUpdateCount = 0;
};
