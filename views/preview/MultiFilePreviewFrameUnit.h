#pragma once
// A grid of Rows x Cols preview frames over a sequence of items: paging
// forward and backward, loading the frames one by one so the window paints
// between them (a frame may load in the background: the next starts when it
// is done), and zooming all frames together. The items and their files come
// from a descendant.

#include "framework/vcl/Interface.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTimer;
class TBaseFilePreviewFrame;

// Preview kinds of a file.
inline constexpr std::int32_t pkPicture = 0;
inline constexpr std::int32_t pkSound = 1;
inline constexpr std::int32_t pkVideo = 2;
inline constexpr std::int32_t pkNone = 4;

// The preview kind of a file: movies by the extensions mpg, mpeg, avi, asf
// and wmv, everything else by its file kind.
std::int32_t PreviewKindOfFile(const std::string& name);

class TMultiFilePreviewFrame : public QWidget, public TObject {
  BV_CLASS(TMultiFilePreviewFrame, TObject)
public:
  // Space around and between the frames.
  static constexpr int CellMargin = 10;

  explicit TMultiFilePreviewFrame(QWidget* parent = nullptr);
  ~TMultiFilePreviewFrame() override;

  // The page runs from the first to the last item.
  virtual void GetFirstItem(IPtr<IInterface>& item) = 0;
  virtual void GetLastItem(IPtr<IInterface>& item) = 0;
  virtual void SetFirstItem(IInterface* item) = 0;
  virtual void SetLastItem(IInterface* item) = 0;
  virtual void GetNextItem(IInterface* item, IPtr<IInterface>& next) = 0;
  virtual void GetPreviousItem(IInterface* item, IPtr<IInterface>& previous) = 0;
  virtual void GetItemFileName(IInterface* item, std::string& name) = 0;
  // Pictures and sounds count for paging; movies are shown but never make
  // a page of their own.
  virtual bool IsPreviewable(const std::string& name);
  // pkPicture, pkSound, pkVideo or pkNone.
  virtual std::int32_t GetPreviewKind(const std::string& name);
  // Every frame at its fit factor, at most 1.
  virtual void ZoomAllToFit();
  virtual void SetZoomAll(double zoom);
  // A previewable item follows the last shown one / precedes the first.
  virtual bool HasNext();
  virtual bool HasPrevious();

  void NextPage();
  void PreviousPage();
  void FillFromFirst();
  void SetRows(std::int32_t value) { FRows = value; }
  void SetCols(std::int32_t value) { FCols = value; }
  std::int32_t Rows() const { return FRows; }
  std::int32_t Cols() const { return FCols; }
  // The smallest zoom of the frames; 1 without frames.
  double GetMinZoom();

  // The frame for a file by its preview kind; nil for none.
  TBaseFilePreviewFrame* CreatePreviewFrame(const std::string& name);
  // Frame number index's place in the grid (row-major).
  QRect CellRect(int index) const;
  const std::vector<TBaseFilePreviewFrame*>& Frames() const { return FFrames; }
  // One step of the loading: the next frame starts loading its file; once
  // it is loaded it fits, and the timer starts the one after it.
  void TimerTimer();
  // The number of frames loaded: the index of the next frame to load.
  int LoadIndex() const { return FLoadIndex; }

  TNotifyEvent OnZoomIn;
  TNotifyEvent OnZoomOut;
  TNotifyEvent OnZoomNormal;
  TNotifyEvent OnPageChanged;
  std::function<void()> OnZoomChanged;

  QTimer* Timer;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Fill(bool backward, bool move, bool fromFirst);
  void ClearFrames();
  void PlaceFrames();
  void FrameLoaded(TBaseFilePreviewFrame* frame);

  std::int32_t FRows = 0;
  std::int32_t FCols = 0;
  std::vector<TBaseFilePreviewFrame*> FFrames;
  // The grid cell of each frame.
  std::vector<int> FCells;
  double FZoomBeforeFill = 1.0;
  int FLoadIndex = 0;
  int FFramesMade = 0;
};
