/*
 * Shows the held views as tabs of a child page control, which is also the dock site and the source
 * of GetView and ViewCount. Its callbacks lead back here: dragging over it sets the preview, and a
 * tab change moves the focus. DropOnJoinView sorts a drop into a new tab (centre) or a docking
 * beside the whole join view (side). A loaded tab index waits in ActivePageIndex until AfterLoad
 * applies it. The tab backgrounds are drawn once, in the constructor.
 */
#include "views/docking/PageControlJoinViewUnit.h"

#include "framework/OrvStream.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/Colors.h"
#include "pictures/SystemColors.h"
#include "views/docking/DockPageControl.h"
#include "views/docking/DropZone.h"
#include "views/docking/ViewDrop.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace {

QRgb ToRgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A line as the class library draws it from the pen position to (x1, y1):
// the end point itself is left out. Returns the end point as the new pen
// position.
QPoint LineTo(QImage& image, QPoint from, int x1, int y1, TColor color) {
  // Bresenham's line: err holds the distance from the ideal line and decides whether x, y or both
  // step next. From (0, 18) to (0, 0) it paints y = 18 down to 1 and leaves (0, 0) to the line
  // that starts there. Points outside the image are skipped, not an error.
  const QRgb rgb = ToRgb(color);
  int x = from.x(), y = from.y();
  const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
  const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
  int err = dx + dy;
  while (x != x1 || y != y1) {
    if (image.rect().contains(x, y)) image.setPixel(x, y, rgb);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return {x1, y1};
}

}  // namespace

TColor BlendTabColor(TColor a, TColor b, double x) {
  const auto mix = [x](std::uint8_t p, std::uint8_t q) {
    // For p = 192, q = 128 and x = 0.3 this gives 134.4 + 38.4 = 172.8, so 173. The clamp keeps an
    // x outside 0..1 from wrapping round in the 8-bit cast.
    return static_cast<std::uint8_t>(std::clamp(std::lround((1.0 - x) * p + x * q), 0L, 255L));
  };
  return RGBToColor(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

QImage MakeTabImage(bool active, TColor face, TColor shadow, TColor highlight) {
  // The inactive tab is darkened 30% towards the shadow, and its inner highlight is then mixed
  // half and half with that fill.
  const TColor fill = active ? face : BlendTabColor(face, shadow, 0.3);
  const TColor firstPen = clBlack;
  const TColor secondPen = active ? highlight : BlendTabColor(highlight, fill, 0.5);
  const TColor thirdPen = shadow;

  QImage image(50, 20, QImage::Format_RGB32);
  image.fill(ToRgb(clFuchsia));
  {
    // The inner block ends the painter before LineTo starts writing pixels into the image
    // directly.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(ToRgb(fill)));
    const QPoint polygon[] = {{0, 0}, {30, 0}, {50, 19}, {0, 19}};
    painter.drawPolygon(polygon, 4);
  }
  QPoint pen = {0, 18};
  pen = LineTo(image, pen, 0, 0, firstPen);
  pen = LineTo(image, pen, 31, 0, firstPen);
  pen = LineTo(image, pen, 49, 18, firstPen);
  // Paints the single pixel (49, 18), which the slanted line before it left out as its end point.
  LineTo(image, pen, 50, 18, firstPen);
  pen = {1, 18};
  pen = LineTo(image, pen, 1, 1, secondPen);
  pen = LineTo(image, pen, 31, 1, secondPen);
  // Runs one pixel below the black slope, from (31, 1) to (48, 18), as its shaded inner edge.
  LineTo(image, pen, 49, 19, thirdPen);
  // Covers x = 1 to 47 on row 18, including the foot of the highlight at (1, 18).
  if (!active) LineTo(image, {1, 18}, 48, 18, thirdPen);
  return image;
}

TPageControlJoinView::TPageControlJoinView(QWidget* parent) : TSubView(parent) {
  // Owned through its Qt parent, so the destructor does not delete it.
  PageControl = new TDockPageControl(this);
  PageControl->setGeometry(rect());
  QFont tabFont(QStringLiteral("Tahoma"));
  tabFont.setPointSize(8);
  PageControl->tabBar()->setFont(tabFont);
  PageControl->SetActiveTabFont(tabFont);

  // MakeTabImage blends channel by channel, so system colours must be turned into plain RGB first.
  const TColor face = ColorToRGB(clBtnFace);
  const TColor shadow = ColorToRGB(clBtnShadow);
  const TColor highlight = ColorToRGB(clBtnHighlight);
  InactiveTabImage = MakeTabImage(false, face, shadow, highlight);
  ActiveTabImage = MakeTabImage(true, face, shadow, highlight);
  PageControl->SetTabImages(InactiveTabImage, ActiveTabImage);

  PageControl->OnDockOver = [this](TDockPageControl* sender, TViewDragDock& drag) {
    PageControlDockOver(sender, drag);
  };
  PageControl->OnChange = [this](TDockPageControl* sender) { PageControlChange(sender); };
  PageControl->SetAllowDocking(GetAllowDocking());
}

TPageControlJoinView::~TPageControlJoinView() {
  // Its tabs go quietly: no dissolving of a join view that is going anyway.
  PageControl->DissolvePending = true;
  // Without this, a tab change while the views are freed would call PageControlChange and move the
  // focus in a half-destroyed join view.
  PageControl->OnChange = nullptr;
  // The page control still exists here, and GetView needs it; Qt deletes it later with the other
  // children.
  FreeViews();
}

TView* TPageControlJoinView::GetView(int index) const {
  const std::vector<TView*> views = PageControl->DockClientViews();
  if (index < 0 || index >= static_cast<int>(views.size())) return nullptr;
  return views[static_cast<std::size_t>(index)];
}

int TPageControlJoinView::ViewCount() const { return static_cast<int>(PageControl->DockClientViews().size()); }

TViewDockSite* TPageControlJoinView::GetDockSite() const { return PageControl; }

void TPageControlJoinView::SetFloatingFlag(bool value) {
  TSubView::SetFloatingFlag(value);
  // FloatViews sets the flag before it empties the tabs and clears it afterwards, so
  // DissolvePending is held for the whole run, as in the destructor.
  PageControl->DissolvePending = value;
}

void TPageControlJoinView::SetAllowDocking(bool value) {
  TSubView::SetAllowDocking(value);
  // Reads the flag back instead of passing value on, so the page control follows what the base
  // class settled on.
  PageControl->SetAllowDocking(GetAllowDocking());
}

bool TPageControlJoinView::SaveToStream(TOrvStream* stream) {
  if (!TSubView::SaveToStream(stream)) return false;
  try {
    // Written after the base data; LoadFromStream must read in the same order. An exception from
    // the stream becomes a false result.
    stream->WriteInteger(PageControl->ActiveIndex());
  } catch (...) {
    return false;
  }
  return true;
}

bool TPageControlJoinView::LoadFromStream(TOrvStream* stream) {
  if (!TSubView::LoadFromStream(stream)) return false;
  try {
    std::int32_t index = 0;
    stream->ReadInteger(index);
    // Reached only after a successful read, so a failed one leaves the old index.
    ActivePageIndex = index;
  } catch (...) {
    return false;
  }
  return true;
}

void TPageControlJoinView::AfterLoad() {
  PageControl->SetActiveIndex(ActivePageIndex);
  // Called directly, so focus and sheet colours do not depend on SetActiveIndex reporting a
  // change.
  PageControlChange(PageControl);
}

void TPageControlJoinView::PageControlDockOver(TDockPageControl* sender, TViewDragDock& drag) {
  // Recorded even when the drag is refused below.
  sender->LastDragPos = drag.DragPos;
  TView* dragged = drag.Control;
  // A join view never goes into a site inside itself.
  drag.Accept = GetAllowDocking() && dragged && dragged != this && !dragged->isAncestorOf(this);
  if (!drag.Accept) {
    drag.DockRect = QRect();
    return;
  }
  const QPoint pos = mapFromGlobal(drag.DragPos);
  // The zone is measured over the whole join view, not over the tab's page.
  const TDropZoneResult zone = DropZone(width(), height(), TPoint{pos.x(), pos.y()});
  // No zone: the previous preview stays.
  if (zone.Found)
    drag.DockRect = QRect(mapToGlobal(QPoint(zone.PreviewRect.Left, zone.PreviewRect.Top)),
                          QSize(zone.PreviewRect.Width(), zone.PreviewRect.Height()));
}

void TPageControlJoinView::PageControlChange(TDockPageControl* sender) {
  // Does nothing while a sheet is being undocked or when no tab is left.
  if (sender->UndockingSheet || !sender->ActiveSheet()) return;
  const int index = sender->ActiveIndex();
  TView* view = sender->SheetView(index);
  if (!view) return;
  view->setFocus();
  const auto color = [](TColor c) {
    c = ColorToRGB(c);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
  };
  sender->SetSheetColors(index, color(clBtnFace), color(clBtnHighlight));
}

void TPageControlJoinView::DropOnJoinView(TView* dragged, QPoint dragPos, TAlign side) {
  if (!dragged) return;
  // A real position overrides the side passed in; if it falls in no zone, side becomes alNone and
  // the drop does nothing.
  if (dragPos != QPoint(0, 0)) {
    const QPoint pos = mapFromGlobal(dragPos);
    const TDropZoneResult zone = DropZone(width(), height(), TPoint{pos.x(), pos.y()});
    side = zone.Found ? zone.Side : alNone;
  }
  if (side == alNone) return;
  TViewManager* manager = GetManager();
  if (side == alClient) {
    // Already one of the tabs: a centre drop changes nothing.
    if (PageControl->IndexOfView(dragged) >= 0) return;
    TViewDragDock drag;
    drag.Control = dragged;
    drag.DragPos = dragPos;
    // alClient with no DropOnControl makes DropOntoView take the centre as given, without
    // measuring the position again. It also refuses this view itself and any view that contains
    // it, so those checks are needed only for side drops below.
    drag.DropAlign = alClient;
    DropOntoView(this, drag);
    return;
  }
  if (!manager || dragged == this || dragged->isAncestorOf(this)) return;
  // Docks into the manager beside this join view, so the dragged view does not become a tab.
  dragged->ManualDock(manager, this, side);
  manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
}

void TPageControlJoinView::resizeEvent(QResizeEvent* event) {
  TSubView::resizeEvent(event);
  // No layout manages the page control, so it is resized by hand.
  PageControl->setGeometry(rect());
}

void InitializePageControlJoinViewUnit() { RegisterClass(ClassOf<TPageControlJoinView>()); }

void FinalizePageControlJoinViewUnit() { UnRegisterClass(ClassOf<TPageControlJoinView>()); }
