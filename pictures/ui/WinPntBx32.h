#pragma once
// The buffered paint box: a widget that draws through a 32-bit back buffer.
//
// The owner (OnPaintBuffer, or a descendant's DoPaintBuffer) draws into the
// buffer only while something is marked dirty; every paint event copies just
// its own clip rectangle from the buffer to the screen. Marking is the
// caller's business: AddDirtyRect / DirtyAll make the buffer invalid, and the
// buffer stays invalid after painting until ClearDirtyRect says it is up to
// date again. A user that updated part of the buffer itself announces it with
// RepaintRect.
//
// With ParentBackground the parent's background and painting and the
// siblings below the box are rendered into the buffer before the owner
// draws, so the box looks transparent.
//
// The "owner" is the Qt parent widget. Main thread only, like every widget.

#include "framework/Bitmap32Int.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/Types.h"

#include <QWidget>

class QPainter;
class TBitmap32Imp;

class TWinPaintBox32 : public QWidget, public TObject {
  BV_CLASS(TWinPaintBox32, TObject)
public:
  explicit TWinPaintBox32(QWidget* owner = nullptr);
  ~TWinPaintBox32() override;

  // The owner draws into Buffer() here (sender: the box). The buffer's clip
  // rectangle is the client rectangle meanwhile.
  TNotifyEvent OnPaintBuffer;

  // The back buffer, brought to the size of the box; lives at least as long
  // as the box.
  TBitmap32Imp* Buffer();
  // The same buffer as an interface.
  IBitmap32* BufferIntf();
  // A fresh painter on the buffer's pixels; the previous one ends. It lives
  // until the next call, resize, paint or the box's end; nil while the box
  // has no area.
  QPainter* BufferCanvasOf();

  bool BufferValid() const { return FBufferValid; }
  TRect GetDirtyRect() const { return FDirtyRect; }

  bool ParentBackground() const { return FParentBackground; }
  void SetParentBackground(bool value);

  // With an owner the contents rectangle (inside the contents margins),
  // otherwise (0, 0, Width, Height).
  virtual TRect GetClientRect() const;
  // Rect joins the dirty rectangle; an empty Rect (no width or no height)
  // leaves it as it is. Either way the buffer is invalid afterwards.
  virtual void AddDirtyRect(const TRect& rect);
  // The dirty rectangle becomes the client rectangle; the buffer is invalid.
  virtual void DirtyAll();
  // Asks for a screen repaint of Rect cut to the box; the buffer is not
  // touched. Nothing without an owner.
  virtual void InvalidateRect(const TRect& rect);
  virtual void InvalidateClient();
  // DirtyAll when buffer, then InvalidateClient when screen.
  virtual void InvalidateParts(bool screen, bool buffer);
  // The buffer is up to date: valid, dirty rectangle (0, 0, 0, 0).
  virtual void ClearDirtyRect();
  // AddDirtyRect, then InvalidateRect.
  void RepaintRect(const TRect& rect);
  // Inside a paint event the event's rectangle, otherwise (or when that is
  // empty) the client rectangle.
  TRect GetPaintClipRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  // One screen paint onto canvas (a painter on the widget).
  virtual void Paint(QPainter& canvas);
  // Fires OnPaintBuffer.
  virtual void DoPaintBuffer();
  // Draws over the screen copy, after it; nothing here.
  virtual void DoPaintOverlay(QPainter& canvas);

private:
  // Brings the buffer to the box's size; a buffer that changed size lost its
  // pixels, so all of it becomes dirty. Qt delays the resize event of a
  // hidden widget until it is shown, so every way to the buffer asks too.
  void ResizeBuffer();

  TBitmap32Imp* FBuffer = nullptr;
  IPtr<IBitmap32> FBufferIntf;
  bool FBufferValid = false;
  bool FParentBackground = false;
  // Set while the parent background and the owner fill the buffer.
  bool FFillingBuffer = false;
  TRect FDirtyRect;
  // The clip rectangle of the paint event being handled; empty otherwise.
  TRect FPaintClipRect;
};

// Renders control's parent (background and own painting, without its
// children) and the visible siblings below control that overlap it into dc,
// with control's top-left at dc's origin. A sibling that takes no focus
// counts as a graphic control (painted when paintGraphicControls), any other
// as a windowed control (painted when paintWinControls); the first sibling
// of a kind not wanted ends the walk. A widget whose parent background is
// being painted right now is never rendered again, so a box cannot end up in
// its own buffer and two transparent boxes cannot render each other without
// end. False for a missing control, parent or painter, and when called again
// for a control already in the middle of it.
bool PaintParentBackground(QWidget* control, QPainter* dc, bool paintGraphicControls, bool paintWinControls);
