#pragma once
// The banner in the main window's header: a small frame that plays a series
// of animated GIF pictures from the program's resources, each once and one
// after the other, and opens the web address of the one shown when clicked.
//
// Its list holds one row per banner: resource name TAB address TAB hint.
// The frame has no background of its own, so the header shows around and
// through the pictures. Main thread only.

#include "framework/vcl/OwnedObject.h"

#include <QImage>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QByteArray;
class QTimer;
class TGIFImage;

// A banner's decoded GIF picture, as the banner plays it: every frame whole
// (with what the earlier frames left standing) and how long it stands.
class TBannerPicture {
public:
  struct TFrame {
    QImage Image;  // ARGB32, the picture's full size
    int DelayMs = 0;
  };

  // Bounds for what a picture may cost: frames beyond them are left out, and
  // a picture whose side is above kMaxSide is refused.
  static constexpr int kMaxSide = 4096;
  static constexpr int kMaxFrames = 1000;
  static constexpr long long kMaxTotalPixels = 32LL * 1024 * 1024;
  // A frame that asks for (almost) no time stands this long instead, as web
  // browsers do: such pictures were made for them.
  static constexpr int kShortDelayMs = 100;

  // Replaces the content with the GIF picture in data. Raises
  // EInvalidGraphic, with the content empty, when data holds no readable GIF
  // picture or one above the size bound.
  void LoadFromData(const QByteArray& data);
  void Clear();

  bool Empty() const { return FFrames.empty(); }
  // The picture's size; 0 x 0 when empty.
  QSize Size() const { return FSize; }
  const std::vector<TFrame>& Frames() const { return FFrames; }

  // The time a frame stands for a delay read from the file.
  static int FrameDelay(int delayMs);

private:
  std::vector<TFrame> FFrames;
  QSize FSize{0, 0};
};

// Loads the GIF picture in the program module's raw-data resource of that
// name into image, making the image first when there is none. Raises
// EResNotFound when the resource does not exist and the GIF reader's
// EInvalidGraphic when it holds no GIF picture.
void LoadGIFFromResource(const std::string& name, TOwnedObject<TGIFImage>& image);
// The same for GIF bytes at hand.
void LoadGIFFromData(const QByteArray& data, TOwnedObject<TGIFImage>& image);

// What the banner needs of the widget that plays its pictures.
class TBannerAnimator : public QWidget {
public:
  using QWidget::QWidget;

  // The picture to play next; an empty one shows nothing. Stops a running
  // animation without OnStop.
  virtual void SetImage(const TBannerPicture& image) = 0;
  // Plays the picture once from its first frame. When its last frame has
  // stood its time the animation stops there and OnStop follows, from the
  // event loop. Without a picture nothing happens and OnStop never comes.
  virtual void Animate() = 0;
  // The size of the picture; 0 x 0 without one.
  virtual QSize ImageSize() const = 0;

  std::function<void()> OnStop;
  // A mouse button released over the animator.
  std::function<void()> OnClick;
};

// The animator the banner uses unless told otherwise: a GIF player that never
// loops and stretches the picture over its whole area, see-through where the
// picture is.
class TGIFBannerAnimator : public TBannerAnimator {
public:
  explicit TGIFBannerAnimator(QWidget* parent = nullptr);

  void SetImage(const TBannerPicture& image) override;
  void Animate() override;
  QSize ImageSize() const override { return FImage.Size(); }

  bool Animating() const { return FAnimating; }
  // The frame shown; -1 without a picture.
  int FrameIndex() const { return FFrameIndex; }
  // What the frame timer does when the shown frame's time is up: the next
  // frame, or after the last one the end of the animation and OnStop.
  void AdvanceFrame();
  // The time the timer waits now; -1 when it does not run.
  int RemainingFrameTime() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void ShowFrame(int index);

  TBannerPicture FImage;
  int FFrameIndex = -1;
  bool FAnimating = false;
  QTimer* FFrameTimer;
};

// The shape over the whole banner: a thin border, nothing inside, and the
// hint and hand cursor of the banner. It lies on top, so it gets the mouse.
class TBannerBorderShape : public QWidget {
public:
  explicit TBannerBorderShape(QWidget* parent = nullptr);

  QColor PenColor = Qt::black;
  std::function<void()> OnMouseUp;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class TAdvertisementFrame : public QWidget {
public:
  explicit TAdvertisementFrame(QWidget* parent = nullptr);

  static constexpr int kDefaultWidth = 250;
  static constexpr int kDefaultHeight = 65;

  // One row per banner, filled by the owner before Start.
  std::vector<std::string> Entries;
  TBannerBorderShape* BorderShape;

  // The fields of a row; missing fields are empty.
  struct TEntry {
    std::string ResourceName;
    std::string Address;
    std::string Hint;
  };
  static TEntry SplitEntry(const std::string& row);
  // Only web addresses are opened: a row names a page, never a program or a
  // file to run.
  static bool IsWebAddress(const std::string& address);

  // Makes the animator (once) and shows the first banner.
  void Start();
  // Shows the next banner, after the last one the first again. A banner that
  // cannot be shown is skipped through a queued retry; after one whole round
  // of failures in a row (at once for an empty list) the frame gives up and
  // shows nothing until the next ShowNext or Start. Nothing before Start.
  void ShowNext();
  // What a click does: opens the address of the banner shown, if any.
  void Click();

  // The row shown or tried last; -1 before the first.
  int GetIndex() const { return FIndex; }
  // True while a banner plays or stands after its animation.
  bool Showing() const { return FShowing; }
  // Nil before Start.
  TBannerAnimator* GetAnimator() const { return FAnimator; }
  // A retry of ShowNext waits in the event queue.
  bool RetryPending() const { return FRetryPending; }

  // With auto size on, the frame fits around its shape and animator.
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

  // Where the frame gets its animator, its pictures and its browser; the
  // defaults are TGIFBannerAnimator, LoadGIFFromResource and XdgOpen.
  std::function<TBannerAnimator*(QWidget* parent)> CreateAnimator;
  std::function<void(const std::string& name, TOwnedObject<TGIFImage>& image)> LoadBanner;
  std::function<bool(const std::string& address)> OpenLink;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void PostRetry();
  void GiveUp();
  void FitToChildren();

  int FIndex = -1;
  bool FShowing = false;
  bool FAutoSize = true;
  bool FRetryPending = false;
  int FFailuresInRow = 0;
  TBannerAnimator* FAnimator = nullptr;
};
