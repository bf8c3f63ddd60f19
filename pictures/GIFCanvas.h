#pragma once
// Where GIF pictures are drawn: a 32-bit bitmap (B,G,R,A, alpha kept opaque
// wherever something is drawn) with a stable id. The id lets a painter that
// outlives its target ask whether the target still exists before it draws,
// without touching a pointer that may dangle.
//
// Canvases are made, used and destroyed in the main thread only; the
// animation painter reaches them through the main-thread queue.
//
// All drawing here is done by pixel loops: copies and nearest-neighbour
// stretching are exact that way, and a masked copy gives precisely the
// pixels of "keep the destination where the mask is set".

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Types.h"

#include <cstdint>

class TGIFCanvas {
public:
  // Draws onto target (not owned), which is switched to 32 bits per pixel
  // when it has another format. The target must outlive the canvas.
  explicit TGIFCanvas(TBitmap& target);
  ~TGIFCanvas();
  TGIFCanvas(const TGIFCanvas&) = delete;
  TGIFCanvas& operator=(const TGIFCanvas&) = delete;

  // Never 0, never reused within the process.
  std::uint64_t Id() const { return FId; }
  // True while the canvas of that id exists.
  static bool Exists(std::uint64_t id);

  TBitmap& Bitmap() { return FTarget; }
  const TBitmap& Bitmap() const { return FTarget; }
  int Width() const { return FTarget.Width(); }
  int Height() const { return FTarget.Height(); }
  // Drawing stays inside the clip rectangle (within the bitmap); by default
  // the whole bitmap.
  TRect ClipRect() const;
  void SetClipRect(const TRect& rect);
  void ResetClipRect();

  // Fills the part of rect inside the canvas; system colours are resolved.
  void FillRect(const TRect& rect, TColor color);

  // Stretches source (any pixel format; indexed formats through their
  // palette) over rect. Nothing for an empty rectangle or source.
  void StretchDraw(const TRect& rect, const TBitmap& source);
  // The same, keeping the canvas where mask (1 bit per pixel, the size of
  // source) has a set bit.
  void StretchDrawMasked(const TRect& rect, const TBitmap& source, const TBitmap& mask);

  // Copies sourceRect of source onto rect of this canvas, stretched when
  // the sizes differ. Parts of sourceRect outside source are left alone.
  void CopyRect(const TRect& rect, const TGIFCanvas& source, const TRect& sourceRect);

  // How many drawing operations ran outside the main thread since the
  // process started: canvases belong to the main thread, so anything but 0
  // is a fault (tests watch it).
  static std::uint64_t DrawsOutsideMainThread();

  // The colour of a pixel (0x00BBGGRR), clNone outside.
  TColor Pixel(int x, int y) const;

private:
  void Blit(const TRect& rect, const TBitmap& source, const TRect& sourceRect, const TBitmap* mask);

  TBitmap& FTarget;
  std::uint64_t FId;
  bool FClipped = false;
  TRect FClip;
};
