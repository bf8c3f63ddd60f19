#include "pictures/ui/WinPntBx32.h"
#include "framework/RectTools.h"

#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

TRect FromQRect(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// The controls whose parent background is being painted right now, innermost
// last. Widgets live in the main thread only, so one list serves.
std::vector<QWidget*>& ActiveControls() {
  static std::vector<QWidget*> active;
  return active;
}

bool IsActive(const QWidget* widget) {
  const std::vector<QWidget*>& active = ActiveControls();
  return std::find(active.begin(), active.end(), widget) != active.end();
}

// True when rendering widget with its children would paint an active control.
bool ContainsActive(const QWidget* widget) {
  for (QWidget* active : ActiveControls())
    if (active == widget || widget->isAncestorOf(active)) return true;
  return false;
}

class TActiveControl {
public:
  explicit TActiveControl(QWidget* control) { ActiveControls().push_back(control); }
  ~TActiveControl() { ActiveControls().pop_back(); }
  TActiveControl(const TActiveControl&) = delete;
  TActiveControl& operator=(const TActiveControl&) = delete;
};

// Qt has no windowless controls; a widget that cannot take the focus is what
// the class library called a graphic control (labels, images, paint boxes).
bool IsGraphicControl(const QWidget* widget) { return widget->focusPolicy() == Qt::NoFocus; }

}  // namespace

// --- TWinPaintBox32 ---

TWinPaintBox32::TWinPaintBox32(QWidget* owner) : QWidget(owner) {
  // Every paint covers its clip rectangle with opaque buffer pixels.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FBuffer = NewObject<TBitmap32Imp>(false);
  // The box's hold becomes the interface reference: a user still holding the
  // interface when the box goes keeps the pixels alive instead of dangling.
  FBufferIntf = GetBitmap32Interface(FBuffer);
}

TWinPaintBox32::~TWinPaintBox32() { FBuffer->DeleteCanvas(); }

TBitmap32Imp* TWinPaintBox32::Buffer() {
  ResizeBuffer();
  return FBuffer;
}

IBitmap32* TWinPaintBox32::BufferIntf() {
  ResizeBuffer();
  return FBufferIntf.get();
}

QPainter* TWinPaintBox32::BufferCanvasOf() {
  ResizeBuffer();
  FBuffer->DeleteCanvas();
  return CanvasForBitmap32(FBuffer);
}

void TWinPaintBox32::SetParentBackground(bool value) {
  if (value == FParentBackground) return;
  FParentBackground = value;
  InvalidateParts(true, true);
}

TRect TWinPaintBox32::GetClientRect() const {
  if (parentWidget() != nullptr) return FromQRect(contentsRect());
  return Rect(0, 0, width(), height());
}

void TWinPaintBox32::AddDirtyRect(const TRect& rect) {
  if (IsEmptyRect(FDirtyRect))
    FDirtyRect = IsEmptyRect(rect) ? TRect{} : rect;
  else if (!IsEmptyRect(rect))
    FDirtyRect = Rect(std::min(FDirtyRect.Left, rect.Left), std::min(FDirtyRect.Top, rect.Top),
                      std::max(FDirtyRect.Right, rect.Right), std::max(FDirtyRect.Bottom, rect.Bottom));
  FBufferValid = false;
}

void TWinPaintBox32::DirtyAll() {
  FDirtyRect = GetClientRect();
  FBufferValid = false;
}

void TWinPaintBox32::InvalidateRect(const TRect& rect) {
  if (parentWidget() == nullptr) return;
  TRect r = rect;
  r.Right = std::min(r.Right, width());
  r.Left = std::clamp(r.Left, 0, std::max(r.Right, 0));
  r.Bottom = std::min(r.Bottom, height());
  r.Top = std::clamp(r.Top, 0, std::max(r.Bottom, 0));
  if (IsEmptyRect(r)) return;
  update(ToQRect(r));
}

void TWinPaintBox32::InvalidateClient() { InvalidateRect(GetClientRect()); }

void TWinPaintBox32::InvalidateParts(bool screen, bool buffer) {
  if (buffer) DirtyAll();
  if (screen) InvalidateClient();
}

void TWinPaintBox32::ClearDirtyRect() {
  FBufferValid = true;
  FDirtyRect = TRect{};
}

void TWinPaintBox32::RepaintRect(const TRect& rect) {
  AddDirtyRect(rect);
  InvalidateRect(rect);
}

TRect TWinPaintBox32::GetPaintClipRect() const {
  if (!IsEmptyRect(FPaintClipRect)) return FPaintClipRect;
  return GetClientRect();
}

void TWinPaintBox32::paintEvent(QPaintEvent* event) {
  // A box rendered into another box's buffer paints inside that paint.
  const TRect outerClip = FPaintClipRect;
  FPaintClipRect = FromQRect(event->rect());
  QPainter canvas(this);
  try {
    Paint(canvas);
  } catch (const std::exception& e) {
    // Nothing may leave a paint event; the buffer shows what was drawn.
    FBuffer->ResetClipRect();
    qWarning("TWinPaintBox32: painting failed: %s", e.what());
  } catch (...) {
    FBuffer->ResetClipRect();
    qWarning("TWinPaintBox32: painting failed");
  }
  FPaintClipRect = outerClip;
}

void TWinPaintBox32::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeBuffer();
}

void TWinPaintBox32::ResizeBuffer() {
  if (FBuffer->Width() == width() && FBuffer->Height() == height()) return;
  FBuffer->SetSize(width(), height());
  DirtyAll();
}

void TWinPaintBox32::Paint(QPainter& canvas) {
  const TRect clip = GetPaintClipRect();
  if (FFillingBuffer) {
    // The box is rendered while it fills its own buffer (a parent that paints
    // its children into its own picture): copy what stands, touch nothing.
    const TRect fillClip = FBuffer->ClipRect();
    FBuffer->SetClipRect(clip);
    FBuffer->DrawToPainter(canvas, clip, clip);
    FBuffer->SetClipRect(fillClip);
    return;
  }
  ResizeBuffer();
  FBuffer->DeleteCanvas();
  if (!FBufferValid) {
    FFillingBuffer = true;
    try {
      const TRect client = GetClientRect();
      FBuffer->SetClipRect(client);
      if (FParentBackground) {
        if (QPainter* dc = BufferCanvasOf()) {
          dc->save();
          dc->setClipRect(ToQRect(client));
          PaintParentBackground(this, dc, true, true);
          dc->restore();
        }
      }
      DoPaintBuffer();
    } catch (...) {
      FFillingBuffer = false;
      throw;
    }
    FFillingBuffer = false;
  }
  FBuffer->SetClipRect(clip);
  FBuffer->DrawToPainter(canvas, clip, clip);
  FBuffer->ResetClipRect();
  DoPaintOverlay(canvas);
}

void TWinPaintBox32::DoPaintBuffer() {
  if (OnPaintBuffer) OnPaintBuffer(this);
}

void TWinPaintBox32::DoPaintOverlay(QPainter&) {}

// --- the parent's background ---

bool PaintParentBackground(QWidget* control, QPainter* dc, bool paintGraphicControls, bool paintWinControls) {
  // Qt paints a widget only inside its paint event, so there is no painting
  // straight onto the control's window: a painter is required.
  if (control == nullptr || dc == nullptr || !dc->isActive()) return false;
  QWidget* parent = control->parentWidget();
  if (parent == nullptr || control->isWindow()) return false;
  if (IsActive(control)) return false;
  const TActiveControl guard(control);

  dc->save();
  const QRect geometry = control->geometry();
  const QPoint origin = geometry.topLeft();

  // The parent's background and its own painting, without its children.
  const QRect parentPart = geometry & parent->rect();
  if (!parentPart.isEmpty() && !IsActive(parent))
    parent->render(dc, parentPart.topLeft() - origin, QRegion(parentPart), QWidget::DrawWindowBackground);

  // Siblings above the control are painted over it by Qt itself; those below
  // are hidden by its opaque copy and belong in the buffer.
  const QRect visible = dc->hasClipping() ? dc->clipBoundingRect().toAlignedRect() : QRect();
  for (QObject* child : parent->children()) {
    auto* sibling = qobject_cast<QWidget*>(child);
    if (sibling == nullptr) continue;
    if (sibling == control) break;
    if (sibling->isWindow() || !sibling->isVisibleTo(parent)) continue;
    const QRect overlap = sibling->geometry() & geometry;
    if (overlap.isEmpty()) continue;
    const QRect target = overlap.translated(-origin);
    if (visible.isValid() && !visible.intersects(target)) continue;
    if (IsGraphicControl(sibling) ? !paintGraphicControls : !paintWinControls) break;
    if (ContainsActive(sibling)) continue;
    sibling->render(dc, target.topLeft(), QRegion(overlap.translated(-sibling->pos())),
                    QWidget::RenderFlags(QWidget::DrawChildren));
  }

  dc->restore();
  return true;
}
