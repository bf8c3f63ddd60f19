/*
 * Answers plug-in calls about the running program by translating them into QGuiApplication and
 * QApplication calls and converting colours and pictures between class library and Qt forms. Each
 * call that needs a Qt application checks for one first, so without it getters answer a neutral or
 * stored value and setters leave Qt alone. Two signal connections made in the constructor feed the
 * rest: activation runs ApplicationActivated, and aboutToQuit sets the flag that GetTerminated
 * reads.
 */
#include "browser/services/HostApplicationImp.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/vcl/Icon.h"
#include "framework/vcl/OwnedObject.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

// The mode numbers of the class library's bidirectional mode.
constexpr std::int32_t bdLeftToRight = 0;
constexpr std::int32_t bdRightToLeft = 1;

// The cast gives null both when no application exists and when it is a plain QCoreApplication, so
// console programs take the fallback paths too.
bool HasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
bool HasWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// TColor is 0x00BBGGRR.
QColor ToQColor(TColor color) {
  // 0xE1FFFF gives red 255, green 255 and blue 225; the top byte is ignored.
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}
TColor FromQColor(const QColor& color) {
  return TColor(color.red()) | (TColor(color.green()) << 8) | (TColor(color.blue()) << 16);
}

// Works on a copy, because the change to 32 bits per pixel would otherwise alter the caller's
// bitmap. A null or empty bitmap gives a null QImage, which SetIcon turns into an empty icon.
QImage ImageOfBitmap(TBitmap* bitmap) {
  if (!bitmap || bitmap->GetEmpty()) return {};
  TOwnedObject<TBitmap> copy(NewObject<TBitmap>());
  copy->Assign(bitmap);
  copy->SetPixelFormat(pf32bit);
  QImage image(copy->GetWidth(), copy->GetHeight(), QImage::Format_ARGB32);
  const auto rowBytes = static_cast<std::size_t>(copy->GetWidth()) * 4;
  // Copies row by row, as the two images need not lay out their rows alike in memory; a 16 pixel
  // row is 64 bytes.
  for (int y = 0; y < copy->GetHeight(); ++y) std::memcpy(image.scanLine(y), copy->ScanLine(y), rowBytes);
  return image;
}

// The reverse of ImageOfBitmap, writing into the caller's bitmap. Format and size must be set
// before ScanLine is used, since rowBytes counts four bytes per pixel.
void ImageToBitmap(const QImage& source, TBitmap* bitmap) {
  if (source.isNull()) {
    bitmap->SetSize(0, 0);
    return;
  }
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(image.width(), image.height());
  const auto rowBytes = static_cast<std::size_t>(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y) std::memcpy(bitmap->ScanLine(y), image.constScanLine(y), rowBytes);
}

}  // namespace

// The application is looked up once, here: an object built before the Qt application exists gets
// no connections and learns of neither activation nor quitting.
THostApplication::THostApplication() : FActivateNotifier(Query<IChangeNotifier>(NewObject<TChangeNotifier>())) {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    FStateConnection = QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                        [this](Qt::ApplicationState state) {
                                          if (state == Qt::ApplicationActive) ApplicationActivated();
                                        });
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    FQuitConnection = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] { FQuitRequested = true; });
}

// Both lambdas capture this, while the connections belong to the application, which may outlive
// the object; left connected, they would call into freed memory.
THostApplication::~THostApplication() {
  QObject::disconnect(FStateConnection);
  QObject::disconnect(FQuitConnection);
}

void THostApplication::ApplicationActivated() {
  // Keeps the object alive should a subscriber drop the last reference.
  IPtr<IInterface> self(AsIInterface());
  if (OnActivate) OnActivate();
  if (FActivateNotifier) FActivateNotifier->Notify(0, AsIInterface());
}

std::uintptr_t THostApplication::GetActiveFormHandle() {
  if (!HasWidgetApplication()) return 0;
  QWidget* active = QApplication::activeWindow();
  return active ? static_cast<std::uintptr_t>(active->winId()) : 0;
}

// winId makes Qt create the native window if there is none yet, so asking for the handle can have
// that side effect.
std::uintptr_t THostApplication::GetHandle() {
  QWidget* main = GetMainForm();
  return main ? static_cast<std::uintptr_t>(main->winId()) : 0;
}

void THostApplication::Minimize() {
  if (!HasWidgetApplication()) return;
  // Hidden windows are skipped because showMinimized would also make them visible.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->isWindow()) window->showMinimized();
}

bool THostApplication::GetActive() {
  return HasGuiApplication() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// With mode 2 set and a right-to-left layout the answer is 2. If other code then switches Qt to
// left-to-right the answer is 0, though FBiDiMode still holds 2.
std::int32_t THostApplication::GetBiDiMode() {
  if (!HasGuiApplication()) return FBiDiMode;
  const bool rightToLeft = QGuiApplication::layoutDirection() == Qt::RightToLeft;
  // The right-to-left variants have one Qt direction; the one set is kept
  // while the direction still agrees with it.
  if (rightToLeft == (FBiDiMode != bdLeftToRight)) return FBiDiMode;
  return rightToLeft ? bdRightToLeft : bdLeftToRight;
}

void THostApplication::SetBiDiMode(std::int32_t Value) {
  FBiDiMode = Value;
  if (HasGuiApplication())
    QGuiApplication::setLayoutDirection(Value == bdLeftToRight ? Qt::LeftToRight : Qt::RightToLeft);
}

TColor THostApplication::GetHintColor() {
  if (!HasWidgetApplication()) return 0xE1FFFF;  // the class library's default tool-tip yellow
  return FromQColor(QToolTip::palette().color(QPalette::ToolTipBase));
}

// Starts from the current palette so that its other colours survive. Without a QApplication the
// value is dropped, not kept for later.
void THostApplication::SetHintColor(TColor Value) {
  if (!HasWidgetApplication()) return;
  QPalette palette = QToolTip::palette();
  palette.setColor(QPalette::ToolTipBase, ToQColor(Value));
  QToolTip::setPalette(palette);
}

void THostApplication::GetIcon(TIcon* Icon) {
  if (!Icon) return;
  if (!HasGuiApplication()) {
    Icon->SetSize(0, 0);
    return;
  }
  const QIcon icon = QGuiApplication::windowIcon();
  QSize size(32, 32);
  const QList<QSize> sizes = icon.availableSizes();
  // Picks the size with the largest area: of 16x16 (256) and 48x48 (2304) it takes 48x48. An icon
  // that lists no sizes is rendered at 32x32.
  if (!sizes.isEmpty())
    size = *std::max_element(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
      return a.width() * a.height() < b.width() * b.height();
    });
  ImageToBitmap(icon.isNull() ? QImage() : icon.pixmap(size).toImage(), Icon);
}

void THostApplication::SetIcon(TIcon* Icon) {
  if (!HasGuiApplication()) return;
  const QImage image = ImageOfBitmap(Icon);
  QGuiApplication::setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

QWidget* THostApplication::GetMainForm() {
  if (!HasWidgetApplication()) return nullptr;
  // The program has one main window; the first top-level one stands for it.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(window)) return window;
  return nullptr;
}

// The flag covers the time from aboutToQuit onwards, and closingDown the destruction of the
// application object, even if the signal was not seen.
bool THostApplication::GetTerminated() { return FQuitRequested || QCoreApplication::closingDown(); }

std::string THostApplication::GetTitle() {
  if (!HasGuiApplication()) return {};
  return QGuiApplication::applicationDisplayName().toStdString();
}

void THostApplication::SetTitle(const std::string& Value) {
  if (HasGuiApplication()) QGuiApplication::setApplicationDisplayName(QString::fromStdString(Value));
}
