#pragma once
// A progress bar of two parts: the done part and the rest, in two colours, in
// two pictures of one's own, or in the two VU-meter gradients it computes
// (bright and dark, every third line darker still).

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Colors.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

enum TProgressBitmapStyle { pbsNone = 0, pbsBitmap = 1, pbsVUMeter = 2 };
enum TProgressBarDirection { pbdHorizontal = 0, pbdVertical = 1 };

// Each of red, green and blue less amount, never below 0.
TColor DarkenColor(TColor color, int amount);

// Where the first part of a bar ends, counted from the inner edge of the
// border: the fraction (position / max across, the rest (max - position) /
// max upright) of length - 2 * border + 1, rounded to the nearest integer,
// ties to even. max <= 0 counts as 1 and position is kept within 0..max.
int ProgressBarSplit(std::int32_t position, std::int32_t max, int length, int border, TProgressBarDirection direction);

// A gradient picture of the given size: filled with background, then inside
// the border line by line along the bar (columns across, rows upright) from
// start over middle to end, every third line darkened by 100.
QImage ProgressGradient(int width, int height, int border, TProgressBarDirection direction, TColor start,
                        TColor middle, TColor end, TColor background);

class TVantoProgressBar : public QWidget {
public:
  explicit TVantoProgressBar(QWidget* parent = nullptr);

  std::int32_t GetPosition() const { return FPosition; }
  // Kept within 0..Max.
  void SetPosition(std::int32_t value);
  std::int32_t GetMax() const { return FMax; }
  // 0 or less becomes 1; the position follows a smaller Max.
  void SetMax(std::int32_t value);
  // Stored only: the bar runs from 0 to Max.
  std::int32_t GetMin() const { return FMin; }
  void SetMin(std::int32_t value) { FMin = value; }

  // Assigning a picture copies it and switches to pbsBitmap.
  const TBitmap& GetBitmapFirst() const { return FBitmapFirst; }
  void SetBitmapFirst(const TBitmap& value);
  const TBitmap& GetBitmapSecond() const { return FBitmapSecond; }
  void SetBitmapSecond(const TBitmap& value);
  TProgressBitmapStyle GetBitmapstyle() const { return FBitmapstyle; }
  void SetBitmapstyle(TProgressBitmapStyle value);
  TProgressBarDirection GetDirection() const { return FDirection; }
  void SetDirection(TProgressBarDirection value);

  TColor GetColorFirst() const { return FColorFirst; }
  void SetColorFirst(TColor value);
  TColor GetColorSecond() const { return FColorSecond; }
  void SetColorSecond(TColor value);
  TColor GetColorThird() const { return FColorThird; }
  void SetColorThird(TColor value);
  TColor GetColorBackground() const { return FColorBackground; }
  void SetColorBackground(TColor value);
  // 0 or more.
  int GetBorder() const { return FBorder; }
  void SetBorder(int value);
  // True: the first colour or picture fills the left (top) part.
  bool GetFromLeftTop() const { return FFromLeftTop; }
  void SetFromLeftTop(bool value);

  // The bar as it is painted, in the widget's size.
  QImage RenderImage();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  // The VU-meter pictures are made again at the next paint.
  void MarkGradients();
  void RebuildGradients();

  std::int32_t FPosition = 0;
  std::int32_t FMax = 100;
  std::int32_t FMin = 0;
  TBitmap FBitmapFirst;
  TBitmap FBitmapSecond;
  QImage FPictureFirst;
  QImage FPictureSecond;
  QImage FGradientFirst;
  QImage FGradientSecond;
  bool FGradientsMarked = true;
  TProgressBitmapStyle FBitmapstyle = pbsNone;
  TProgressBarDirection FDirection = pbdHorizontal;
  TColor FColorFirst = clBlue;
  TColor FColorSecond = clAqua;
  TColor FColorThird = clWhite;
  TColor FColorBackground = clBlack;
  int FBorder = 1;
  bool FFromLeftTop = true;
};
