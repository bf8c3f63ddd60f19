/*
 * Draws menu bars, tool bars and their buttons over a tiled picture and gives disabled icons a
 * faded or tinted look. One shared proxy style does the painting, while SetActionBarBackground
 * keeps the picture in a child object of the bar. The paint methods look that object up on each
 * draw, so style and picture can be set in either order. A tool button finds its bar by walking up
 * its parents and shifts the tiles by its own position. ApplyBrowserXPStyle covers a whole widget
 * tree and leaves a filter on each widget for what is added later.
 */
#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"

#include "pictures/Bitmap32.h"
#include "pictures/Blend.h"
#include "pictures/Color32Tools.h"

#include <QAction>
#include <QActionEvent>
#include <QChildEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

#include <cstring>

namespace {

// Kept as a child of the bar, so the picture lives and dies with it.
class TActionBarBackgroundHolder : public QObject {
public:
  explicit TActionBarBackgroundHolder(QWidget* bar) : QObject(bar) {}
  std::unique_ptr<TBitmap32> Picture{NewObject<TBitmap32>()};
};

TActionBarBackgroundHolder* HolderOf(const QWidget* bar) {
  if (bar == nullptr) return nullptr;
  for (QObject* child : bar->children())
    if (auto* holder = dynamic_cast<TActionBarBackgroundHolder*>(child)) return holder;
  return nullptr;
}

// Gives widgets added to a styled bar later (buttons for new actions, menus
// hooked in) the style as well.
class TStyleSpreader : public QObject {
public:
  explicit TStyleSpreader(QWidget* bar) : QObject(bar) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Polished, not added: a child announced as added is not fully made yet.
    if (event->type() == QEvent::ChildPolished) {
      if (auto* widget = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
        ApplyBrowserXPStyle(widget);
    } else if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionChanged) {
      // A menu hooked to an action already in the bar arrives as a change of that action, not as
      // an addition.
      if (QAction* action = static_cast<QActionEvent*>(event)->action(); action != nullptr && action->menu())
        ApplyBrowserXPStyle(action->menu());
    }
    return QObject::eventFilter(watched, event);
  }
};

QPointer<TBrowserXPStyleActionBars> gStyle;

std::unique_ptr<TBitmap32> ImageToBitmap32(const QImage& image) {
  // A pixmap often comes back premultiplied or without alpha; converting first makes the plain
  // copy of 4 bytes per pixel right.
  const QImage source = image.convertToFormat(QImage::Format_ARGB32);
  std::unique_ptr<TBitmap32> bitmap(NewObject<TBitmap32>());
  bitmap->SetSize(source.width(), source.height());
  // Format_ARGB32 holds each pixel as 0xAARRGGBB, as TColor32 does.
  for (int y = 0; y < source.height(); ++y)
    std::memcpy(bitmap->ScanLine(y), source.constScanLine(y), static_cast<std::size_t>(source.width()) * 4);
  return bitmap;
}

QImage Bitmap32ToImage(const TBitmap32& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.ScanLine(y), static_cast<std::size_t>(bitmap.Width()) * 4);
  return image;
}

// Tiles the background of bar behind rect (widget coordinates); offset is
// the widget's top left within the bar.
void PaintBarBackground(QPainter* painter, const TBitmap32& background, const QRect& rect, QPoint offset) {
  if (rect.isEmpty()) return;
  std::unique_ptr<TBitmap32> tiles(NewObject<TBitmap32>());
  tiles->SetSize(rect.width(), rect.height());
  // The tiling starts where rect lies in the bar, not at the picture's corner. A button 30 pixels
  // into the bar over a picture 20 wide starts at column 30 mod 20 = 10, so the pattern runs on
  // without a seam.
  TileActionBarBackground(*tiles, background, offset.x() + rect.left(), offset.y() + rect.top());
  painter->drawImage(rect.topLeft(), Bitmap32ToImage(*tiles));
}

QPoint OffsetInBar(const QWidget* widget, const QWidget* bar) {
  return widget == bar ? QPoint(0, 0) : widget->mapTo(bar, QPoint(0, 0));
}

// The glyph as the enabled item shows it, at the logical icon size.
std::unique_ptr<TBitmap32> GlyphOf(const QIcon& icon, QSize size, bool checked) {
  if (icon.isNull() || size.isEmpty()) return nullptr;
  // Asked for in normal mode, so Qt's own greying is not already in the picture, and at a ratio of
  // 1, so one pixel is one logical unit. The result may be smaller than size, which is why
  // drawComplexControl measures the glyph.
  QImage image = icon.pixmap(size, 1.0, QIcon::Normal, checked ? QIcon::On : QIcon::Off).toImage();
  if (image.isNull()) return nullptr;
  return ImageToBitmap32(image);
}

QIcon IconOf(const TBitmap32& bitmap) {
  const QPixmap pixmap = QPixmap::fromImage(Bitmap32ToImage(bitmap));
  QIcon icon;
  // Both modes, so the underlying style finds our picture whichever it asks.
  icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
  icon.addPixmap(pixmap, QIcon::Disabled, QIcon::Off);
  icon.addPixmap(pixmap, QIcon::Normal, QIcon::On);
  icon.addPixmap(pixmap, QIcon::Disabled, QIcon::On);
  return icon;
}

// A disabled menu or menu-bar item's icon in the tinted look.
bool TintDisabledIcon(QIcon& icon, QSize size, bool checked, const QColor& color) {
  const auto glyph = GlyphOf(icon, size, checked);
  if (!glyph) return false;
  icon = IconOf(*TintedGlyph(*glyph, Color32(color.red(), color.green(), color.blue())));
  return true;
}

}  // namespace

TBrowserXPStyleActionBars::TBrowserXPStyleActionBars() { setObjectName(QString::fromUtf8(SBrowserXPStyle)); }

void TBrowserXPStyleActionBars::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                              QPainter* painter, const QWidget* widget) const {
  if (element == PE_PanelMenuBar || element == PE_PanelToolBar) {
    // Returning here leaves out the underlying style's panel, which could paint over the picture;
    // a bar without a picture keeps that panel.
    if (const TBitmap32* background = ActionBarBackground(widget)) {
      PaintBarBackground(painter, *background, option->rect, QPoint(0, 0));
      return;
    }
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TBrowserXPStyleActionBars::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                            const QWidget* widget) const {
  switch (element) {
    case CE_MenuBarEmptyArea:
      if (const TBitmap32* background = ActionBarBackground(widget)) {
        PaintBarBackground(painter, *background, option->rect, QPoint(0, 0));
        return;
      }
      break;
    case CE_MenuBarItem:
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        QStyleOptionMenuItem copy(*item);
        if (const TBitmap32* background = ActionBarBackground(widget)) {
          PaintBarBackground(painter, *background, option->rect, QPoint(0, 0));
          // The underlying style's fill would cover the picture.
          copy.palette.setBrush(QPalette::Window, Qt::transparent);
          copy.palette.setBrush(QPalette::Button, Qt::transparent);
        }
        if (!(copy.state & State_Enabled)) {
          const int size = pixelMetric(PM_SmallIconSize, option, widget);
          TintDisabledIcon(copy.icon, QSize(size, size), copy.checked, copy.palette.color(QPalette::Window));
        }
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
      }
      break;
    case CE_MenuItem:
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
          item != nullptr && !(item->state & State_Enabled) && !item->icon.isNull()) {
        QStyleOptionMenuItem copy(*item);
        const int size = pixelMetric(PM_SmallIconSize, option, widget);
        TintDisabledIcon(copy.icon, QSize(size, size), copy.checked, copy.palette.color(QPalette::Window));
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
      }
      break;
    default:
      break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void TBrowserXPStyleActionBars::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                   QPainter* painter, const QWidget* widget) const {
  const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
  if (control != CC_ToolButton || button == nullptr || widget == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QWidget* bar = ActionBarWithBackground(widget);
  const TBitmap32* background = ActionBarBackground(bar);
  const QPoint offset = bar != nullptr ? OffsetInBar(widget, bar) : QPoint(0, 0);
  if (background != nullptr) PaintBarBackground(painter, *background, option->rect, offset);

  QStyleOptionToolButton copy(*button);
  if (!(copy.state & State_Enabled) && !copy.icon.isNull() && copy.toolButtonStyle != Qt::ToolButtonTextOnly) {
    if (const auto glyph = GlyphOf(copy.icon, copy.iconSize, copy.state & State_On)) {
      // The glyph sits centred in the button part, as the underlying style
      // lays it out; its background is taken from that very place.
      const QRect part = subControlRect(CC_ToolButton, &copy, SC_ToolButton, widget);
      const QRect glyphRect =
          QStyle::alignedRect(copy.direction, Qt::AlignCenter, QSize(glyph->Width(), glyph->Height()), part);
      std::unique_ptr<TBitmap32> under(NewObject<TBitmap32>());
      under->SetSize(glyph->Width(), glyph->Height());
      // The glyph is mixed with the tiles that lie under it, so they start at its place in the
      // bar: a button at 30 with the glyph at 4 over a picture 20 wide begins at column 34 mod 20
      // = 14.
      if (background != nullptr)
        TileActionBarBackground(*under, *background, offset.x() + glyphRect.left(), offset.y() + glyphRect.top());
      copy.icon = IconOf(*FadedGlyph(*glyph, *under));
    }
  }
  // The option still says disabled; IconOf has filled that mode too, so the faded picture is shown
  // as it is and not greyed again.
  QProxyStyle::drawComplexControl(control, &copy, painter, widget);
}

TBrowserXPStyleActionBars* BrowserXPStyleActionBars() {
  if (gStyle.isNull()) {
    gStyle = new TBrowserXPStyleActionBars();
    // Ends with the application at the latest.
    gStyle->setParent(QCoreApplication::instance());
  }
  return gStyle.data();
}

// Nothing to prepare: the style is made by the first call of BrowserXPStyleActionBars.
void InitializeBrowserXPStyleActnCtrls() {}

void FinalizeBrowserXPStyleActnCtrls() {
  delete gStyle.data();
  gStyle.clear();
}

void ApplyBrowserXPStyle(QWidget* bar) {
  if (bar == nullptr) return;
  TBrowserXPStyleActionBars* style = BrowserXPStyleActionBars();
  QSet<QWidget*> visited;
  const auto apply = [&](const auto& self, QWidget* widget) -> void {
    if (widget == nullptr || visited.contains(widget)) return;
    visited.insert(widget);
    // Setting a style makes Qt polish the widget afresh, and the filter can bring the same widget
    // here again, so one that already has it is left alone.
    if (widget->style() != style) widget->setStyle(style);
    bool spreading = false;
    // One filter per widget is enough; without this search each further call would add another.
    // The filter is a child itself, so it is added before the loop over the children starts.
    for (QObject* child : widget->children()) spreading = spreading || dynamic_cast<TStyleSpreader*>(child) != nullptr;
    if (!spreading) widget->installEventFilter(new TStyleSpreader(widget));
    // In Qt a style set on a widget does not pass to its children, so each one is visited.
    for (QObject* child : widget->children())
      if (auto* childWidget = qobject_cast<QWidget*>(child)) self(self, childWidget);
    // Menus are reached through their actions, since a menu need not be a child of the widget that
    // shows it.
    for (QAction* action : widget->actions())
      if (QMenu* menu = action->menu()) self(self, menu);
  };
  apply(apply, bar);
}

void SetActionBarBackground(QWidget* bar, const TBitmap32* picture) {
  if (bar == nullptr) return;
  TActionBarBackgroundHolder* holder = HolderOf(bar);
  if (picture == nullptr || picture->Empty()) {
    delete holder;
  } else {
    // The holder is reused, so a bar has at most one and HolderOf finds the current picture.
    if (holder == nullptr) holder = new TActionBarBackgroundHolder(bar);
    holder->Picture->Assign(const_cast<TBitmap32*>(picture));
  }
  bar->update();
  for (QWidget* child : bar->findChildren<QWidget*>()) child->update();
}

const TBitmap32* ActionBarBackground(const QWidget* bar) {
  // The pointer belongs to the holder and is valid until the picture is removed or the bar is
  // destroyed.
  const TActionBarBackgroundHolder* holder = HolderOf(bar);
  return holder != nullptr ? holder->Picture.get() : nullptr;
}

const QWidget* ActionBarWithBackground(const QWidget* widget) {
  for (const QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
    // Tested before the window check, so a bar that is a window of its own still finds its
    // picture.
    if (ActionBarBackground(at) != nullptr) return at;
    // A popup menu is a window of its own: it never shows its parent's bar.
    if (at->isWindow()) break;
  }
  return nullptr;
}

void TileActionBarBackground(TBitmap32& target, const TBitmap32& picture, std::int32_t left, std::int32_t top) {
  // An empty picture would mean a division by zero in wrap; target stays as it is.
  if (picture.Empty()) return;
  const std::int32_t width = picture.Width(), height = picture.Height();
  const auto wrap = [](std::int64_t v, std::int32_t size) {
    // The % operator keeps the sign of the dividend, so size is added and the remainder taken
    // again: -3 with a size of 10 becomes -3, then 7, and stays 7. The sums are made in 64 bits,
    // so a large offset cannot overflow.
    return static_cast<std::int32_t>(((v % size) + size) % size);
  };
  for (std::int32_t y = 0; y < target.Height(); ++y) {
    const TColor32* source = picture.ScanLine(wrap(std::int64_t(y) + top, height));
    TColor32* row = target.ScanLine(y);
    for (std::int32_t x = 0; x < target.Width(); ++x) row[x] = source[wrap(std::int64_t(x) + left, width)];
  }
  target.Changed();
}

std::unique_ptr<TBitmap32> FadedGlyph(const TBitmap32& glyph, const TBitmap32& background) {
  std::unique_ptr<TBitmap32> result(NewObject<TBitmap32>());
  result->Assign(const_cast<TBitmap32*>(&background));
  result->ResetClipRect();
  // A copy, because the glyph is greyed in place below and the caller's stays as it was.
  std::unique_ptr<TBitmap32> entry(NewObject<TBitmap32>());
  entry->Assign(const_cast<TBitmap32*>(&glyph));
  entry->SetDrawMode(dmBlend);
  entry->SetCombineMode(cmBlend);
  entry->SetMasterAlpha(75);
  // First pass in the glyph's own colours. The second, below, lays the grey version over it at the
  // same master alpha, so a trace of colour is left; greying before this draw would lose it.
  result->Draw(0, 0, entry.get());
  TColor32* bits = entry->Bits();
  const std::size_t count = static_cast<std::size_t>(entry->Width()) * static_cast<std::size_t>(entry->Height());
  for (std::size_t i = 0; i < count; ++i) bits[i] = GrayOf(bits[i]);
  entry->Changed();
  result->Draw(0, 0, entry.get());
  return result;
}

std::unique_ptr<TBitmap32> TintedGlyph(const TBitmap32& glyph, TColor32 color) {
  std::unique_ptr<TBitmap32> result(NewObject<TBitmap32>());
  result->Assign(const_cast<TBitmap32*>(&glyph));
  TColor32* bits = result->Bits();
  const std::size_t count = static_cast<std::size_t>(result->Width()) * static_cast<std::size_t>(result->Height());
  // Each pixel's grey is mixed with color by the weight 140 and then gets its original alpha back,
  // so transparent margins and soft edges keep the glyph's shape. No background is needed, unlike
  // in FadedGlyph.
  for (std::size_t i = 0; i < count; ++i)
    bits[i] = SetAlpha(CombineReg(color, GrayOf(bits[i]), 140), AlphaComponent(bits[i]));
  result->Changed();
  return result;
}
