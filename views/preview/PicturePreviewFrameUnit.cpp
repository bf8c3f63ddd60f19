/*
 * Shows one picture in a scroll box, loaded by a worker so the window stays responsive. A load
 * first clears the old picture, and its result comes back on the main thread, where the paint box
 * is sized, the view is scrolled and the end of the load is reported. Zooming, resizing and
 * loading all go through the same sizing step, which also has a metafile redrawn for the new size.
 * Painting then picks the better of picture and drawing and keeps a shrunk copy of it. That copy
 * must be thrown away whenever picture or drawing changes.
 */
#include "views/preview/PicturePreviewFrameUnit.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/RectTools.h"
#include "framework/vcl/MetafileDrawingSize.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"
#include "pictures/MetafileBitmap32.h"
#include "pictures/ShrunkBitmap.h"
#include "pictures/SystemColors.h"
#include "platform/Clock.h"
#include "slideshow/FileKinds.h"
#include "views/widgets/ScrollerWinPaintBox32.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr TResourceString SPictureLoading{"PicturePreviewFrameUnit.SPictureLoading", "Das Bild wird geladen..."};
constexpr TResourceString SPictureCannotShow{"PicturePreviewFrameUnit.SPictureCannotShow",
                                             "Das Bild kann nicht angezeigt werden"};

// A bar's new position at the same relative place of its new range.
std::int32_t SameRelativePlace(std::int32_t oldPosition, std::int32_t oldMaximum, std::int32_t newMaximum) {
  // Position 50 of 200 becomes 150 when the new maximum is 600. An old maximum of 0 or 1 divides
  // by 1, so an empty range cannot divide by zero.
  const double divisor = oldMaximum < 2 ? 1.0 : oldMaximum;
  return static_cast<std::int32_t>(std::lround(newMaximum * static_cast<double>(oldPosition) / divisor));
}

}  // namespace

std::string PictureLoadingText() { return LoadResString(SPictureLoading); }

void DrawPreviewStatusText(IBitmap32* target, const TRect& area, const std::string& text) {
  // Measured first, then centred.
  const TRect inner = Rect(area.Left + 10, area.Top + 10, area.Right - 10, area.Bottom - 10);
  // The measuring call gets the wrapping width and grows the rectangle to the text's real size
  // without drawing. With an area 220 wide, inner runs from 10 to 210; a text measured 120 wide
  // then starts at 10 + (200 - 120) / 2 = 50.
  TRect textRect = Rect(0, 0, std::max(0, inner.Width()), 0);
  target->Textout(textRect, DT_CALCRECT | DT_WORDBREAK | DT_CENTER, text);
  const std::int32_t left = inner.Left + (inner.Width() - textRect.Width()) / 2;
  const std::int32_t top = inner.Top + (inner.Height() - textRect.Height()) / 2;
  TRect shown = Rect(left, top, left + textRect.Width(), top + textRect.Height());
  target->Textout(shown, DT_WORDBREAK | DT_CENTER, text);
}

TPicturePreviewFrame::TPicturePreviewFrame(QWidget* parent) : TBaseFilePreviewFrame(parent) {
  // A negative factor stands for "fit": GetZoom then works it out from the box's present size, so
  // the picture follows each resize.
  FZoom = -1.0;
  FStatusText = PictureLoadingText();
  ScrollBox = new TScrollerWinPaintBox32(this);
  ScrollBox->setObjectName("ScrollBox");
  ScrollBox->setFocusPolicy(Qt::StrongFocus);
  // Without tracking, moves would arrive only while a button is held, and the panning cursor would
  // not show beforehand.
  ScrollBox->setMouseTracking(true);
  ScrollBox->OnPaintBuffer = [this](TObject*) { ScrollBoxPaintBuffer(); };
  ScrollBox->installEventFilter(this);
  SetContent(ScrollBox);
}

double TPicturePreviewFrame::GetFitZoom() {
  if (!FPicture) return 0.0;
  const std::int32_t width = FPicture->GetWidth();
  const std::int32_t height = FPicture->GetHeight();
  // The 10 pixels are the margin for both sides together. A box of 810 x 310 gives an 800 x 600
  // picture min(300 / 600, 800 / 800) = 0.5. A size of 0 divides by 1, and a box smaller than the
  // margin ends at 0 instead of a negative factor, which would mean "fit".
  const double byHeight = (ScrollBox->height() - 10) / static_cast<double>(height < 2 ? 1 : height);
  const double byWidth = (ScrollBox->width() - 10) / static_cast<double>(width < 2 ? 1 : width);
  return std::max(0.0, std::min(byHeight, byWidth));
}

double TPicturePreviewFrame::GetZoom() {
  if (FZoom >= 0) return FZoom;
  return std::min(GetFitZoom(), 1.0);
}

void TPicturePreviewFrame::SetZoom(double zoom) {
  // With a fit factor of 0.5 a request for 0.2 gives 0.5. A small picture that would fit at 3.0
  // has its floor at 1.0, so it is not forced to be enlarged.
  const double floor = std::min(GetFitZoom(), 1.0);
  TWinPaintBox32ScrollBar* horz = ScrollBox->HorzScrollBar;
  TWinPaintBox32ScrollBar* vert = ScrollBox->VertScrollBar;
  // The bars are read before the paint box is resized, because that changes the ranges the old
  // positions belong to.
  const std::int32_t horzPosition = horz->Position(), horzMaximum = horz->maximum();
  const std::int32_t vertPosition = vert->Position(), vertMaximum = vert->maximum();
  const bool horzShown = horz->Shown(), vertShown = vert->Shown();
  TBaseFilePreviewFrame::SetZoom(std::max(floor, zoom));
  UpdatePaintBoxSize();
  // A bar that was hidden has no place to keep, so its direction starts in the middle of the new
  // range.
  const std::int32_t x =
      horzShown ? SameRelativePlace(horzPosition, horzMaximum, horz->maximum()) : horz->maximum() / 2;
  const std::int32_t y =
      vertShown ? SameRelativePlace(vertPosition, vertMaximum, vert->maximum()) : vert->maximum() / 2;
  ScrollBox->ScrollTo(x, y);
  Repaint();
}

void TPicturePreviewFrame::LoadFile() {
  // Everything belonging to the old picture goes at once. The drawing load must be dropped along
  // with it: its delivery uses FPicture, which is null until the new picture arrives.
  FPicture = nullptr;
  FMetafile = nullptr;
  FDrawing = nullptr;
  FDrawingWidth = FDrawingHeight = 0;
  FDrawingLoader.Drop();
  FShrunk = nullptr;
  FStatusText = PictureLoadingText();
  UpdatePaintBoxSize();
  Repaint();
  // The factory is asked here: the worker gets a bitmap of its own to fill.
  IPtr<IBitmap32> picture = TryCreateInterface<IBitmap32>();
  // Without a bitmap to fill, the load ends through the same path as a failed one, so DoLoaded is
  // still called.
  if (!picture) {
    ShowLoadedPicture({}, {});
    return;
  }
  // The worker gets copies of the name and the flag and does not touch the frame, which may change
  // its file or be destroyed meanwhile.
  const std::string name = FFileName;
  const bool blend = MayHaveAlphaChannel(name);
  FLoader.Start<TLoadedPicture>(
      [picture, name, blend] {
        TLoadedPicture loaded{picture, nullptr};
        // A metafile's source comes with it, to be drawn at the size shown.
        if (TBitmap32* pixels = Bitmap32Of(picture.get()))
          loaded.Metafile = LoadPictureFileInto(pixels, name);
        else
          picture->LoadFromFile(name);
        if (blend) picture->SetDrawMode(dmBlend);
        return loaded;
      },
      [this](TLoadedPicture& loaded, const std::string& failure) { ShowLoadedPicture(loaded, failure); });
}

std::string PictureCannotShowText(const std::string& reason) {
  std::string text = LoadResString(SPictureCannotShow);
  if (!reason.empty()) text += "\n\n" + reason;
  return text;
}

// Ends a load on the main thread, whether it succeeded or not. The paint box is sized before
// scrolling because the scroll range depends on it, and DoLoaded comes last so that its listeners
// find the picture or the failure text in place.
void TPicturePreviewFrame::ShowLoadedPicture(const TLoadedPicture& loaded, const std::string& failure) {
  FPicture = loaded.Picture;
  FMetafile = FPicture ? loaded.Metafile : nullptr;
  FShrunk = nullptr;
  if (!FPicture) FStatusText = PictureCannotShowText(failure);
  UpdatePaintBoxSize();
  ScrollBox->ScrollTo(ScrollBox->PaintBoxWidth() / 2, ScrollBox->PaintBoxHeight() / 2);
  Repaint();
  DoLoaded();
}

void TPicturePreviewFrame::UpdatePaintBoxSize() {
  if (!FPicture) {
    ScrollBox->SetPaintBoxSize(0, 0);
    return;
  }
  const double zoom = GetZoom();
  const auto width = static_cast<std::int32_t>(std::lround(FPicture->GetWidth() * zoom));
  const auto height = static_cast<std::int32_t>(std::lround(FPicture->GetHeight() * zoom));
  // The paint box is at least as large as the scroll box. A 200 x 100 picture in a 400 x 300 box
  // gets a 400 x 300 paint box, and painting centres it in the surplus.
  ScrollBox->SetPaintBoxSize(std::max(ScrollBox->width(), width), std::max(ScrollBox->height(), height));
  DrawMetafileAtShownSize();
}

void TPicturePreviewFrame::DrawMetafileAtShownSize() {
  if (!FPicture || !FMetafile) return;
  const double zoom = GetZoom();
  std::int32_t width = 0, height = 0;
  MetafileExactSize(static_cast<int>(std::lround(FPicture->GetWidth() * zoom)),
                    static_cast<int>(std::lround(FPicture->GetHeight() * zoom)), width, height);
  // At its own size, or beyond the largest drawing, which it is already
  // (give or take the rounding of a size reduced to it).
  if (std::abs(width - FPicture->GetWidth()) <= 1 && std::abs(height - FPicture->GetHeight()) <= 1) {
    // A drawing still under way would otherwise arrive later and replace the picture. The shrunk
    // copy is thrown away only if a drawing existed, since otherwise it was made from the picture
    // and still holds.
    FDrawingLoader.Drop();
    if (FDrawing) FShrunk = nullptr;
    FDrawing = nullptr;
    FDrawingWidth = FDrawingHeight = 0;
    return;
  }
  // The recorded size covers a drawing under way as well as a finished one, so repeated resize
  // events of the same size do not restart the work. After a failed drawing the same size is not
  // tried again either.
  if (width == FDrawingWidth && height == FDrawingHeight) return;
  IPtr<IBitmap32> drawing = TryCreateInterface<IBitmap32>();
  TBitmap32* pixels = Bitmap32Of(drawing.get());
  if (pixels == nullptr) return;
  FDrawingWidth = width;
  FDrawingHeight = height;
  // A newer size drops the drawing under way, and its helper with it.
  FDrawingLoader.Start<IPtr<IBitmap32>>(
      [drawing, pixels, source = FMetafile, width, height] {
        DrawMetafileInto(pixels, source, width, height);
        return drawing;
      },
      [this](IPtr<IBitmap32>& drawn) {
        // One that failed leaves what shows now.
        if (!drawn) return;
        // FPicture is there whenever this runs, since LoadFile drops this loader before a new
        // picture can replace the old one.
        drawn->SetDrawMode(FPicture->GetDrawMode());
        FDrawing = drawn;
        FShrunk = nullptr;
        Repaint();
      });
}

// With a picture 800 wide and a drawing 400 wide, a width of 300 takes the drawing, as less has to
// be shrunk; 600 takes the picture, the only one wide enough; 1000 takes the picture as the wider
// of the two.
IBitmap32* TPicturePreviewFrame::ShownSource(std::int32_t width) const {
  IBitmap32* picture = FPicture.get();
  IBitmap32* drawing = FDrawing.get();
  if (drawing == nullptr) return picture;
  const bool pictureWide = picture->GetWidth() >= width;
  const bool drawingWide = drawing->GetWidth() >= width;
  if (pictureWide != drawingWide) return drawingWide ? drawing : picture;
  if (pictureWide) return drawing->GetWidth() < picture->GetWidth() ? drawing : picture;
  return drawing->GetWidth() > picture->GetWidth() ? drawing : picture;
}

void TPicturePreviewFrame::Repaint() {
  ScrollBox->DirtyAll();
  ScrollBox->InvalidateClient();
}

void TPicturePreviewFrame::ScrollBoxPaintBuffer() {
  IBitmap32* buffer = ScrollBox->BufferIntf();
  const TRect client = ScrollBox->GetClientRect();
  TRect dirty = ScrollBox->GetDirtyRect();
  // With no dirty part recorded the whole client area is painted.
  if (IsEmptyRect(dirty)) dirty = client;
  buffer->SetClipRect(dirty);
  if (!FPicture) {
    buffer->FillRectS(dirty, ColorToColor32(clWindow));
    DrawPreviewStatusText(buffer, client, FStatusText);
  } else {
    const std::int32_t horz = ScrollBox->HorzPosition();
    const std::int32_t vert = ScrollBox->VertPosition();
    const double zoom = GetZoom();
    // Rounded exactly as in UpdatePaintBoxSize, so that the drawn size and the scroll range agree.
    const auto width = static_cast<std::int32_t>(std::lround(FPicture->GetWidth() * zoom));
    const auto height = static_cast<std::int32_t>(std::lround(FPicture->GetHeight() * zoom));
    // Scrolling by 200 moves the left edge to -200. A picture 200 wide in a paint box of 400 gets
    // half the surplus added and starts at 100.
    std::int32_t left = -horz;
    std::int32_t top = -vert;
    if (width < ScrollBox->PaintBoxWidth()) left += (ScrollBox->PaintBoxWidth() - width) / 2;
    if (height < ScrollBox->PaintBoxHeight()) top += (ScrollBox->PaintBoxHeight() - height) / 2;
    const TRect target = Rect(left, top, left + width, top + height);
    // An opaque picture over the whole dirty part leaves nothing to clear.
    const bool covered = target.Left <= dirty.Left && target.Top <= dirty.Top && target.Right >= dirty.Right &&
                         target.Bottom >= dirty.Bottom;
    // The checkerboard is offset by the scroll position so that it moves with the picture while
    // panning.
    if (FPicture->GetDrawMode() == dmBlend)
      DrawCheckerboard(ScrollBox->Buffer(), -horz, -vert, 8, 0xFFBFBFBF, 0xFFFFFFFF);
    else if (!covered || FPicture->GetDrawMode() != dmOpaque)
      buffer->FillRectS(dirty, ColorToColor32(clWindow));
    IBitmap32* source = ShownSource(width);
    // Only a picture shown narrower than its source uses the cached copy. If none can be made, the
    // source is scaled directly below.
    if (IBitmap32* shrunk = width < source->GetWidth() ? ShrunkPicture(source, width, height) : nullptr) {
      buffer->Draw(target.Left, target.Top, shrunk);
    } else {
      // Nearest keeps the pixels of an enlarged picture as sharp blocks; linear smooths in the
      // other cases.
      source->SetResampler(width > source->GetWidth() ? sfNearest : sfLinear);
      buffer->Draw(target, source->BoundsRect(), source);
    }
  }
  buffer->ResetClipRect();
  ScrollBox->ClearDirtyRect();
}

IBitmap32* TPicturePreviewFrame::ShrunkPicture(IBitmap32* source, std::int32_t width, std::int32_t height) {
  // Rounding can reach 0: a 1000 x 1 picture at 0.3 is 300 x 0.
  if (width < 1 || height < 1) return nullptr;
  // The cache is compared by size only, not by source. Code that replaces FPicture or FDrawing
  // must therefore clear FShrunk, or the old image would stay on screen.
  if (FShrunk && FShrunk->GetWidth() == width && FShrunk->GetHeight() == height) return FShrunk.get();
  FShrunk = nullptr;
  IPtr<IBitmap32> shrunk = TryCreateInterface<IBitmap32>();
  if (!shrunk) return nullptr;
  shrunk->SetSize(width, height);
  // Copied with the picture's alpha, drawn later with its draw mode.
  DrawShrunkCopy(Bitmap32Of(source), Bitmap32Of(shrunk.get()));
  shrunk->SetDrawMode(source->GetDrawMode());
  FShrunk = shrunk;
  return FShrunk.get();
}

bool TPicturePreviewFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ScrollBox) return TBaseFilePreviewFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (FPicture && (ScrollBox->HorzScrollBar->Shown() || ScrollBox->VertScrollBar->Shown())) {
        // Each drag is measured from this point and these scroll positions, not from the previous
        // move, so no error adds up.
        FDragStart = mouse->position().toPoint();
        FDragHorz = ScrollBox->HorzPosition();
        FDragVert = ScrollBox->VertPosition();
        ScrollBox->setFocus();
      }
      break;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (FPicture && (ScrollBox->HorzScrollBar->Shown() || ScrollBox->VertScrollBar->Shown())) {
        ScrollBox->setCursor(Qt::SizeAllCursor);
        if (mouse->buttons() & Qt::LeftButton) {
          const QPoint at = mouse->position().toPoint();
          // Pressed at x 300 with the bar at 100, a move to 250 scrolls to 300 + 100 - 250 = 150,
          // so the picture follows the mouse 50 pixels to the left.
          ScrollBox->ScrollTo(std::max(0, FDragStart.x() + FDragHorz - at.x()), FDragStart.y() + FDragVert - at.y());
        }
      } else {
        ScrollBox->unsetCursor();
      }
      break;
    }
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const int delta = wheel->angleDelta().y();
      if (delta != 0) MouseWheel(delta < 0);
      // The event ends here, so the scroll box does not scroll by the wheel as well.
      return true;
    }
    case QEvent::Resize:
      // A new box size changes the fit factor and the smallest paint box, even when the stored
      // zoom stays the same.
      UpdatePaintBoxSize();
      Repaint();
      break;
    default:
      break;
  }
  return TBaseFilePreviewFrame::eventFilter(watched, event);
}

void TPicturePreviewFrame::MouseWheel(bool down) {
  const std::int64_t now = TickCountMs();
  // Events at 1000, 1030 and 1060 ms run like this: the first opens the burst, the second is
  // within the gate, and the third, 60 ms after the first, calls the handler and closes the burst.
  // The next event opens a new one.
  if (FWheelTime < 0) FWheelTime = now;
  if (now - FWheelTime <= WheelGateMs) return;
  FWheelTime = -1;
  const TNotifyEvent& handler = down ? OnWheelDown : OnWheelUp;
  if (handler) handler(this);
}
