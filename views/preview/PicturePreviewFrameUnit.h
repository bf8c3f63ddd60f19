#pragma once
// The full-size preview of one picture: zoomed, fitted or at its own size,
// panned by dragging, with a checkerboard behind pictures that may be
// transparent. A wheel notch asks the multi-file preview to zoom all frames.
// A metafile shown at another size than its own is drawn again at the size
// shown, in the background: its drawing at the size shown before stays on
// the screen, scaled, until then.

#include "framework/Bitmap32Int.h"
#include "views/preview/BaseFilePreviewFrameUnit.h"
#include "views/preview/PreviewLoader.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>

class TScrollerWinPaintBox32;
struct TMetafileSource;

// "Das Bild wird geladen...": what a picture preview shows until its picture
// is there.
std::string PictureLoadingText();
// "Das Bild kann nicht angezeigt werden", and below it the reason the load
// gave, when it gave one.
std::string PictureCannotShowText(const std::string& reason);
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
  // A metafile's drawing at the size shown, or at the size shown before
  // while that drawing is under way; nil while it shows at its own size.
  IBitmap32* MetafileDrawing() const { return FDrawing.get(); }
  bool DrawingMetafile() const { return FDrawingLoader.Loading(); }
  const std::string& StatusText() const { return FStatusText; }

  TScrollerWinPaintBox32* ScrollBox;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void UpdatePaintBoxSize();
  void Repaint();
  void ScrollBoxPaintBuffer();
  void MouseWheel(bool down);
  struct TLoadedPicture {
    IPtr<IBitmap32> Picture;
    std::shared_ptr<const TMetafileSource> Metafile;
  };
  // failure: why the load gave no picture ("" when it does not say).
  void ShowLoadedPicture(const TLoadedPicture& loaded, const std::string& failure);
  // Has a metafile drawn again at the size shown, unless it shows at its
  // own size or that drawing is there or under way.
  void DrawMetafileAtShownSize();
  // Of the picture and the metafile's drawing, the one that shows best at
  // the width: the narrowest not narrower, else the widest.
  IBitmap32* ShownSource(std::int32_t width) const;

  // The source shrunk to the shown size: a repaint or scroll then copies
  // pixels instead of resampling the whole picture again.
  IBitmap32* ShrunkPicture(IBitmap32* source, std::int32_t width, std::int32_t height);

  IPtr<IBitmap32> FPicture;
  // A metafile's source; nil for any other picture.
  std::shared_ptr<const TMetafileSource> FMetafile;
  IPtr<IBitmap32> FDrawing;
  // The size of the drawing under way or there; 0 × 0 for none.
  std::int32_t FDrawingWidth = 0;
  std::int32_t FDrawingHeight = 0;
  // Made anew whenever the picture or the drawing changes.
  IPtr<IBitmap32> FShrunk;
  std::string FStatusText;
  QPoint FDragStart;
  std::int32_t FDragHorz = 0;
  std::int32_t FDragVert = 0;
  // The tick of the wheel event that opened a burst; -1 for none.
  std::int64_t FWheelTime = -1;
  TPreviewLoader FLoader;
  TPreviewLoader FDrawingLoader;
};
