/*
 * Plays a list of GIF banners one after the other and opens the address of the one showing when it
 * is clicked. ShowNext picks a row, has its picture loaded, decodes it into whole frames and hands
 * these to the animator. The animator's single-shot timer steps through the frames; after the last
 * one OnStop calls ShowNext again, which keeps the series going. A row that fails is passed over
 * by a queued ShowNext until a whole round has failed. Start must come first, since it makes the
 * animator.
 */
#include "views/update/AdvertisementFrameUnit.h"

#include "framework/ModuleInstance.h"
#include "framework/XdgOpen.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/GIFImage.h"
#include "platform/ModuleResources.h"

#include <QBuffer>
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

// --- TBannerPicture ---

int TBannerPicture::FrameDelay(int delayMs) { return delayMs < 20 ? kShortDelayMs : delayMs; }

void TBannerPicture::Clear() {
  FFrames.clear();
  FSize = QSize(0, 0);
}

void TBannerPicture::LoadFromData(const QByteArray& data) {
  // Cleared before anything can throw, and the new frames are gathered in a local list, so a
  // failed load leaves the picture empty and never half filled.
  Clear();
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "gif");
  reader.setDecideFormatFromContent(false);
  if (!reader.canRead()) throw EInvalidGraphic("Kein GIF-Bild");
  const QSize size = reader.size();
  // Tested on the announced size, before the first frame is decoded.
  if (!size.isValid() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
    throw EInvalidGraphic("GIF-Bild zu groß oder ohne Größe");

  std::vector<TFrame> frames;
  long long pixels = 0;
  while (static_cast<int>(frames.size()) < kMaxFrames) {
    QImage frame = reader.read();
    if (frame.isNull()) break;
    // The reader gives whole frames of the picture's size; anything else is
    // not what the header promised.
    if (frame.size() != size) break;
    // The product is formed in 64 bits and counted before the frame is kept. At 4096 x 4096 a
    // frame has 16777216 pixels: two reach the bound of 33554432 exactly and stay, the third is
    // dropped. At 250 x 65 the limit of 1000 frames ends the loop first.
    pixels += static_cast<long long>(size.width()) * size.height();
    if (pixels > kMaxTotalPixels) break;
    // After a read, nextImageDelay is the time until the following frame, so it is how long this
    // one stands. A delay of 10 ms becomes 100, while 20 stays 20.
    frames.push_back({frame.convertToFormat(QImage::Format_ARGB32), FrameDelay(reader.nextImageDelay())});
    if (!reader.canRead()) break;
  }
  // Damage further on only shortens the animation; the picture is refused when not even its first
  // frame could be kept.
  if (frames.empty()) throw EInvalidGraphic("GIF-Bild ohne lesbares Einzelbild");
  FFrames = std::move(frames);
  FSize = size;
}

void LoadGIFFromResource(const std::string& name, TOwnedObject<TGIFImage>& image) {
  const std::string path = ModuleResourcePath(HInstance(), RT_RCDATA, name);
  QFile file(QString::fromStdString(path));
  if (path.empty() || !file.open(QIODevice::ReadOnly)) throw EResNotFound("Ressource nicht gefunden: " + name);
  const QByteArray bytes = file.readAll();
  // readAll may return the bytes it got before an error, so the error state decides whether they
  // count.
  if (file.error() != QFileDevice::NoError) throw EResNotFound("Ressource nicht lesbar: " + name);
  LoadGIFFromData(bytes, image);
}

void LoadGIFFromData(const QByteArray& data, TOwnedObject<TGIFImage>& image) {
  if (!image) image.reset(NewObject<TGIFImage>());
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->Write(data.constData(), data.size());
  // Writing leaves the position at the end; the reader has to begin at the first byte.
  stream->SetPosition(0);
  image->LoadFromStream(stream.get());
}

// --- TGIFBannerAnimator ---

TGIFBannerAnimator::TGIFBannerAnimator(QWidget* parent) : TBannerAnimator(parent), FFrameTimer(new QTimer(this)) {
  // Each frame has its own delay, so the timer is started anew for every frame.
  FFrameTimer->setSingleShot(true);
  // A coarse timer may stretch a frame by a twentieth; the pictures' pace is
  // part of their design.
  FFrameTimer->setTimerType(Qt::PreciseTimer);
  connect(FFrameTimer, &QTimer::timeout, this, [this] { AdvanceFrame(); });
}

void TGIFBannerAnimator::SetImage(const TBannerPicture& image) {
  // Stopping the timer and clearing FAnimating keep the old picture's pending step from advancing
  // the new one. Index -1 makes paintEvent draw nothing.
  FFrameTimer->stop();
  FAnimating = false;
  FImage = image;
  ShowFrame(FImage.Empty() ? -1 : 0);
}

void TGIFBannerAnimator::Animate() {
  if (FImage.Empty()) return;
  ShowFrame(0);
  FAnimating = true;
  // A picture with a single frame runs the timer as well: it stands for its delay, then
  // AdvanceFrame finds no next frame and reports OnStop.
  FFrameTimer->start(FImage.Frames()[0].DelayMs);
}

void TGIFBannerAnimator::AdvanceFrame() {
  if (!FAnimating) return;
  // Needed when the step is called directly and not by the timer, whose pending timeout would
  // otherwise skip a frame.
  FFrameTimer->stop();
  const int next = FFrameIndex + 1;
  if (next < static_cast<int>(FImage.Frames().size())) {
    ShowFrame(next);
    FFrameTimer->start(FImage.Frames()[next].DelayMs);
    return;
  }
  // No looping: the last frame stays and the owner decides what comes next.
  FAnimating = false;
  // Called last, with FAnimating already false: the handler may set a new picture and start it,
  // and clearing the flag afterwards would halt that one.
  if (OnStop) OnStop();
}

int TGIFBannerAnimator::RemainingFrameTime() const {
  return FFrameTimer->isActive() ? FFrameTimer->remainingTime() : -1;
}

void TGIFBannerAnimator::ShowFrame(int index) {
  FFrameIndex = index;
  update();
}

void TGIFBannerAnimator::paintEvent(QPaintEvent* event) {
  // Covers -1, the index without a picture.
  if (FFrameIndex < 0 || FFrameIndex >= static_cast<int>(FImage.Frames().size())) return;
  QPainter painter(this);
  painter.setClipRect(event->rect());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), FImage.Frames()[FFrameIndex].Image);
}

void TGIFBannerAnimator::mouseReleaseEvent(QMouseEvent* event) {
  // Accepting keeps the release from travelling on to the parent widget.
  event->accept();
  // A button let go elsewhere after pressing here is no click.
  if (OnClick && rect().contains(event->position().toPoint())) OnClick();
}

// --- TBannerBorderShape ---

TBannerBorderShape::TBannerBorderShape(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
}

void TBannerBorderShape::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  painter.setPen(QPen(PenColor, 1));
  painter.setBrush(Qt::NoBrush);
  // An outline one pixel wide reaches one pixel past the given size. For a width of 250 the right
  // edge is thus drawn at x = 249, the last visible column.
  painter.drawRect(0, 0, width() - 1, height() - 1);
}

void TBannerBorderShape::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseUp && rect().contains(event->position().toPoint())) OnMouseUp();
}

// --- TAdvertisementFrame ---

TAdvertisementFrame::TAdvertisementFrame(QWidget* parent)
    : QWidget(parent),
      BorderShape(new TBannerBorderShape(this)),
      CreateAnimator([](QWidget* owner) -> TBannerAnimator* { return new TGIFBannerAnimator(owner); }),
      LoadBanner(LoadGIFFromResource),
      OpenLink([](const std::string& address) { return XdgOpen(address); }) {
  setObjectName("AdvertisementFrame");
  BorderShape->setObjectName("BorderShape");
  // No background of its own: the header shows around the pictures.
  setAutoFillBackground(false);
  BorderShape->setGeometry(0, 0, kDefaultWidth, kDefaultHeight);
  BorderShape->installEventFilter(this);
  BorderShape->OnMouseUp = [this] { Click(); };
  // Gives the frame its first size, 250 x 65 from the shape alone, as there is no animator yet.
  FitToChildren();
}

TAdvertisementFrame::TEntry TAdvertisementFrame::SplitEntry(const std::string& row) {
  TEntry entry;
  std::string* fields[] = {&entry.ResourceName, &entry.Address, &entry.Hint};
  std::size_t start = 0;
  // "a TAB b" gives name a, address b and an empty hint. A row ending in a tab has start equal to
  // its size, which substr still accepts and answers with an empty field.
  for (std::size_t i = 0; i < 3 && start <= row.size(); ++i) {
    // The last field takes the rest of the row, tabs and all.
    const std::size_t end = i == 2 ? std::string::npos : row.find('\t', start);
    *fields[i] = row.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return entry;
}

bool TAdvertisementFrame::IsWebAddress(const std::string& address) {
  std::string scheme;
  const std::size_t colon = address.find(':');
  if (colon == std::string::npos) return false;
  // The scheme is compared in lower case, so "HTTPS" passes. The cast is needed because tolower is
  // undefined for negative char values.
  for (char c : address.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "http" && scheme != "https") return false;
  if (address.compare(colon, 3, "://") != 0 || address.size() <= colon + 3) return false;
  // One argument for the opener, no control characters.
  return std::none_of(address.begin(), address.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

void TAdvertisementFrame::SetAutoSize(bool value) {
  FAutoSize = value;
  if (FAutoSize) FitToChildren();
}

void TAdvertisementFrame::Start() {
  FFailuresInRow = 0;
  if (FAnimator == nullptr) {
    // Off while the animator is set up, so that its show event does not refit the frame; switching
    // it on again below fits once.
    SetAutoSize(false);
    FAnimator = CreateAnimator ? CreateAnimator(this) : nullptr;
    if (FAnimator == nullptr) {
      SetAutoSize(true);
      return;
    }
    FAnimator->setObjectName("Animator");
    FAnimator->hide();
    // The animator ends 4 pixels above the shape's lower edge, 61 of 65 by default, so the shape
    // still determines the frame's size.
    FAnimator->setGeometry(0, 0, BorderShape->width(), std::max(BorderShape->height() - 4, 0));
    FAnimator->setCursor(Qt::PointingHandCursor);
    FAnimator->OnStop = [this] { ShowNext(); };
    FAnimator->OnClick = [this] { Click(); };
    FAnimator->installEventFilter(this);
    FAnimator->show();
    // The shape lies on top and gets the mouse.
    BorderShape->raise();
    SetAutoSize(true);
  }
  ShowNext();
}

void TAdvertisementFrame::ShowNext() {
  // Also disarms a retry still waiting in the queue, which would otherwise advance a second time.
  FRetryPending = false;
  // Nothing to show on before Start.
  if (FAnimator == nullptr) return;
  FShowing = false;
  try {
    const int count = static_cast<int>(Entries.size());
    // Wraps round: with 3 rows, index 2 becomes -1 and then 0. This also catches an index left too
    // high by a shortened list. An empty list ends at index 0, which the next test turns into a
    // failure.
    if (FIndex >= count - 1) FIndex = -1;
    ++FIndex;
    if (FIndex >= count) throw Exception("Keine Banner");
    const TEntry entry = SplitEntry(Entries[static_cast<std::size_t>(FIndex)]);
    TOwnedObject<TGIFImage> gif;
    if (LoadBanner) LoadBanner(entry.ResourceName, gif);
    if (!gif || gif->Empty()) throw EInvalidGraphic("Banner ohne Bild: " + entry.ResourceName);
    // The animator plays the picture as the GIF model writes it again.
    TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
    gif->SaveToStream(stream.get());
    TBannerPicture image;
    image.LoadFromData(
        QByteArray(static_cast<const char*>(stream->Memory()), static_cast<qsizetype>(stream->GetSize())));
    FAnimator->SetImage(image);
    BorderShape->setToolTip(QString::fromStdString(entry.Hint));
    FAnimator->Animate();
    // Set only once the picture is playing, so that Click ignores a row that failed to load.
    FShowing = true;
    FFailuresInRow = 0;
  } catch (const std::exception& e) {
    // An empty list is allowed: we ship no banners.
    if (!Entries.empty()) qWarning("TAdvertisementFrame: banner %d skipped: %s", FIndex, e.what());
    // Every row tried once without success: retrying would go round for ever.
    ++FFailuresInRow;
    // With 3 rows the first and second failure in a row queue a retry and the third gives up. An
    // empty list gives up at once, as 1 < 0 is false.
    if (FFailuresInRow < static_cast<int>(Entries.size()))
      PostRetry();
    else
      GiveUp();
  }
}

void TAdvertisementFrame::PostRetry() {
  if (FRetryPending) return;
  FRetryPending = true;
  // Queued rather than called directly, so a run of bad rows does not nest ShowNext calls and the
  // event loop keeps turning. With this as context, Qt drops the call if the frame is destroyed
  // first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (FRetryPending) ShowNext();
      },
      Qt::QueuedConnection);
}

void TAdvertisementFrame::GiveUp() {
  // The empty picture stops the timer too, so no OnStop arrives to restart the series.
  if (FAnimator != nullptr) FAnimator->SetImage(TBannerPicture());
  BorderShape->setToolTip(QString());
}

void TAdvertisementFrame::Click() {
  // Entries is public and may have shrunk since the banner was shown, hence the upper bound.
  if (!FShowing || FIndex < 0 || FIndex >= static_cast<int>(Entries.size())) return;
  const TEntry entry = SplitEntry(Entries[static_cast<std::size_t>(FIndex)]);
  if (!IsWebAddress(entry.Address) || !OpenLink) return;
  OpenLink(entry.Address);
}

bool TAdvertisementFrame::eventFilter(QObject* watched, QEvent* event) {
  if (FAutoSize && (watched == BorderShape || (FAnimator != nullptr && watched == FAnimator))) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        FitToChildren();
        break;
      default:
        break;
    }
  }
  // The child's events are only watched here; they still reach it.
  return QWidget::eventFilter(watched, event);
}

void TAdvertisementFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FAnimator != nullptr) FAnimator->update();
}

void TAdvertisementFrame::FitToChildren() {
  int right = 0;
  int bottom = 0;
  for (QWidget* child : {static_cast<QWidget*>(BorderShape), static_cast<QWidget*>(FAnimator)}) {
    // isVisibleTo ignores whether the frame itself is shown, so the fit also works before the
    // window appears.
    if (child == nullptr || !child->isVisibleTo(this)) continue;
    right = std::max(right, child->geometry().right() + 1);
    bottom = std::max(bottom, child->geometry().bottom() + 1);
  }
  // QRect's right() is left + width - 1, hence the + 1 above. With no visible child the frame
  // keeps its size.
  if (right > 0 && bottom > 0 && size() != QSize(right, bottom)) resize(right, bottom);
}
