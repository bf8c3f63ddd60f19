#pragma once
// The full-size preview of one picture: zoomed, fitted or at its own size,
// panned by dragging, with a checkerboard behind pictures that may be
// transparent. A wheel notch asks the multi-file preview to zoom all frames.

#include "framework/Bitmap32Int.h"
#include "views/preview/BaseFilePreviewFrameUnit.h"
#include "views/preview/PreviewLoader.h"

#include <QPoint>

#include <cstdint>
#include <string>

class TScrollerWinPaintBox32;

// "Das Bild wird geladen...": what a picture preview shows until its picture
// is there.
std::string PictureLoadingText();
// A preview's status text, word-wrapped and centred in area shrunk by 10
// pixels on every side, in the target's font.
void DrawPreviewStatusText(IBitmap32* target, const TRect& area, const std::string& text);

class TPicturePreviewFrame : public TBaseFilePreviewFrame {
  BV_CLASS(TPicturePreviewFrame, TBaseFilePreviewFrame)
public:
  // A wheel event this close after the one that opened a burst is ignored.
  static constexpr std::int64_t WheelGateMs = 50;

  explicit TPicturePreviewFrame(QWidget* parent = nullptr);

  // The factor never drops below the fit factor (at most 1); the scroll bars
  // keep their relative places.
  void SetZoom(double zoom) override;
  // The stored factor; while it is negative ("fit") the fit factor, at most 1.
  double GetZoom() override;
  // The factor that fits the picture into the scroll box with a margin; 0
  // without a picture.
  double GetFitZoom() override;
  // The picture through the interface factory, loaded in the background
  // while the frame shows PictureLoadingText; a picture that cannot be
  // loaded leaves a message in the frame. A new LoadFile, or the frame's
  // end, drops a load still running.
  void LoadFile() override;

  IBitmap32* Picture() const { return FPicture.get(); }
  bool Loading() const { return FLoader.Loading(); }
  const std::string& StatusText() const { return FStatusText; }

  TScrollerWinPaintBox32* ScrollBox;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void UpdatePaintBoxSize();
  void Repaint();
  void ScrollBoxPaintBuffer();
  void MouseWheel(bool down);
  void ShowLoadedPicture(const IPtr<IBitmap32>& picture);

  // The picture shrunk to the shown size: a repaint or scroll then copies
  // pixels instead of resampling the whole picture again.
  IBitmap32* ShrunkPicture(std::int32_t width, std::int32_t height);

  IPtr<IBitmap32> FPicture;
  IPtr<IBitmap32> FShrunk;
  std::string FStatusText;
  QPoint FDragStart;
  std::int32_t FDragHorz = 0;
  std::int32_t FDragVert = 0;
  // The tick of the wheel event that opened a burst; -1 for none.
  std::int64_t FWheelTime = -1;
  TPreviewLoader FLoader;
};
