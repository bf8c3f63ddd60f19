#pragma once
// A control that shows every level of a TProgress as a caption line and a
// bar, stacked from the outermost level at the top.
//
// The display hooks the progress component's events (replacing whatever
// handlers were set there) until it is detached or destroyed. The component
// must outlive the time it is attached: detach it (SetProgress(nullptr)) or
// free the display before freeing the component.

#include "framework/ProgressUnit.h"
#include "framework/vcl/Colors.h"
#include "framework/vcl/NotifyEvent.h"
#include "framework/vcl/Object.h"

#include <QWidget>

#include <map>

class TFileLabel;
class TVantoProgressBar;

// The controls of one level.
class TProgressInfo : public TObject {
  BV_CLASS(TProgressInfo, TObject)
public:
  ~TProgressInfo() override;

  // Frees the controls.
  virtual void Clear();

  TVantoProgressBar* Bar = nullptr;
  TFileLabel* CaptionLabel = nullptr;
  // Never made here: a descendant may show the percentage in it.
  QWidget* PercentControl = nullptr;
};

// The height of a font in pixels.
int FontPixelHeight(const QFont& font);

class TProgressDisplay : public QWidget, public TObject {
  BV_CLASS(TProgressDisplay, TObject)
public:
  explicit TProgressDisplay(QWidget* parent = nullptr);
  ~TProgressDisplay() override;

  TProgress* GetProgress() const { return FProgress; }
  // Detaches the old component, hooks the new one and shows the levels it
  // already has.
  void SetProgress(TProgress* value);

  // These apply to the levels added from then on.
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool value) { FShowCaption = value; }
  // Kept for descendants that make a percent control.
  bool GetShowPercent() const { return FShowPercent; }
  void SetShowPercent(bool value) { FShowPercent = value; }
  bool GetShowProgressBar() const { return FShowProgressBar; }
  void SetShowProgressBar(bool value) { FShowProgressBar = value; }
  int GetProgressBarHeight() const { return FProgressBarHeight; }
  void SetProgressBarHeight(int value) { FProgressBarHeight = value; }
  // The space below each level.
  int GetBorder() const { return FBorder; }
  void SetBorder(int value) { FBorder = value; }
  TColor GetColorFirst() const { return FColorFirst; }
  void SetColorFirst(TColor value) { FColorFirst = value; }
  TColor GetColorSecond() const { return FColorSecond; }
  void SetColorSecond(TColor value) { FColorSecond = value; }
  TColor GetColorThird() const { return FColorThird; }
  void SetColorThird(TColor value) { FColorThird = value; }

  // The bar's height when it is shown, the caption line's (font height + 4)
  // when it is shown, and the border.
  int GetLevelHeight() const;
  // The controls of a level of the attached component, or nil.
  TProgressInfo* GetProgressInfo(TSingleProgress* level) const;

  // Makes the level's caption label and bar as the switches say.
  virtual void CreateLevelControls(TSingleProgress* level);
  // Places the level's controls at its row.
  virtual void LayoutLevel(TSingleProgress* level);
  // Unhooks the component, frees the levels' controls and forgets it.
  virtual void DetachProgress();

  TOnProgressNotifyEvent OnProgress;
  TOnProgressNotifyEvent OnMinMaxChanged;
  TOnProgressNotifyEvent OnCaptionChanged;
  TOnProgressNotifyEvent OnProgressAdded;
  TOnProgressNotifyEvent OnProgressDelete;
  TNotifyEvent OnProgressDeleted;
  TNotifyEvent OnProgressFinished;
  TNotifyEvent OnProgressCancel;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ProgressAdded(TSingleProgress* level);
  void ProgressChanged(TSingleProgress* level);
  void MinMaxChanged(TSingleProgress* level);
  void CaptionChanged(TSingleProgress* level);
  void ProgressDelete(TSingleProgress* level);
  void ProgressDeleted();
  void LayoutLevels();

  TProgress* FProgress = nullptr;
  // Kept here rather than in the levels' Data, which belongs to whoever
  // made the level.
  std::map<TSingleProgress*, TProgressInfo*> FInfos;
  bool FShowCaption = true;
  bool FShowPercent = true;
  bool FShowProgressBar = true;
  int FProgressBarHeight = 20;
  int FBorder = 4;
  TColor FColorFirst = clBlue;
  TColor FColorSecond = clAqua;
  TColor FColorThird = clWhite;
};
