/*
 * Mirrors the levels of a progress component as rows of child controls. SetProgress hooks the
 * component's events and makes a row for each level already there; from then on the handlers
 * update the row found by its level pointer and pass the event on through the display's own
 * events. Rows are placed by the level's index, so they must be laid out again after a removal.
 * DetachProgress unhooks everything and frees the rows.
 */
#include "framework/ui/ShowProgressUnit.h"

#include "framework/ui/FileLbl.h"
#include "framework/ui/VantoPrgrBr.h"

#include <QFontInfo>

#include <cstdlib>

namespace {

// Calls a copy, so a handler may replace or clear the event it was called through.
template <class Event, class... Args>
void Raise(const Event& event, Args... args) {
  if (!event) return;
  Event handler = event;
  handler(args...);
}

}  // namespace

// Inside a destructor the virtual call reaches this class's Clear, not a descendant's override.
TProgressInfo::~TProgressInfo() { Clear(); }

// Each pointer is set to null after its delete, so Clear can run again, as it does before controls
// are rebuilt and at the end.
void TProgressInfo::Clear() {
  delete Bar;
  Bar = nullptr;
  delete CaptionLabel;
  CaptionLabel = nullptr;
  delete PercentControl;
  PercentControl = nullptr;
}

// QFontInfo gives the pixel size of the font really used; QFont itself answers -1 when its size
// was set in points.
int FontPixelHeight(const QFont& font) { return std::abs(QFontInfo(font).pixelSize()); }

TProgressDisplay::TProgressDisplay(QWidget* parent) : QWidget(parent) {}

// Frees the rows while the child controls still exist. QWidget's destructor deletes all children
// later, and the infos would then hold dead pointers.
TProgressDisplay::~TProgressDisplay() { TProgressDisplay::DetachProgress(); }

void TProgressDisplay::SetProgress(TProgress* value) {
  if (value == FProgress) return;
  DetachProgress();
  if (value == nullptr) return;
  FProgress = value;
  FProgress->OnProgress = [this](TObject*, TSingleProgress* level) { ProgressChanged(level); };
  FProgress->OnMinMaxChanged = [this](TObject*, TSingleProgress* level) { MinMaxChanged(level); };
  FProgress->OnCaptionChanged = [this](TObject*, TSingleProgress* level) { CaptionChanged(level); };
  FProgress->OnProgressAdded = [this](TObject*, TSingleProgress* level) { ProgressAdded(level); };
  FProgress->OnProgressDelete = [this](TObject*, TSingleProgress* level) { ProgressDelete(level); };
  FProgress->OnProgressDeleted = [this](TObject*) { ProgressDeleted(); };
  FProgress->OnFinished = [this](TObject*) { Raise(OnProgressFinished, static_cast<TObject*>(this)); };
  FProgress->OnCancel = [this](TObject*) { Raise(OnProgressCancel, static_cast<TObject*>(this)); };
  // Levels that exist already take the same path as new ones, so OnProgressAdded is raised for
  // them too.
  for (int i = 0; i < FProgress->GetLevelCount(); ++i) ProgressAdded(FProgress->GetLevel(i));
}

void TProgressDisplay::DetachProgress() {
  if (FProgress != nullptr) {
    // All eight: a cancel or finish after the display died must not reach it.
    FProgress->OnProgress = nullptr;
    FProgress->OnMinMaxChanged = nullptr;
    FProgress->OnCaptionChanged = nullptr;
    FProgress->OnProgressAdded = nullptr;
    FProgress->OnProgressDelete = nullptr;
    FProgress->OnProgressDeleted = nullptr;
    FProgress->OnFinished = nullptr;
    FProgress->OnCancel = nullptr;
    FProgress = nullptr;
  }
  std::map<TSingleProgress*, TProgressInfo*> infos;
  // The map is emptied before the deletes, so a lookup made meanwhile finds no half-freed info.
  infos.swap(FInfos);
  for (auto& [level, info] : infos) delete info;
}

// With the default border 4 and bar height 20, a font 13 pixels high gives 4 + 20 + 17 = 41.
int TProgressDisplay::GetLevelHeight() const {
  int height = FBorder;
  if (FShowProgressBar) height += FProgressBarHeight;
  if (FShowCaption) height += FontPixelHeight(font()) + 4;
  return height;
}

TProgressInfo* TProgressDisplay::GetProgressInfo(TSingleProgress* level) const {
  auto found = FInfos.find(level);
  return found == FInfos.end() ? nullptr : found->second;
}

void TProgressDisplay::CreateLevelControls(TSingleProgress* level) {
  TProgressInfo* info = GetProgressInfo(level);
  if (info == nullptr) return;
  // Frees controls from an earlier call, so a repeated call does not leave a second set behind.
  info->Clear();
  if (FShowCaption) {
    auto* label = new TFileLabel(this);
    label->setFont(font());
    label->setAutoFillBackground(false);
    label->SetFileName(level->GetText());
    label->show();
    info->CaptionLabel = label;
  }
  if (FShowProgressBar) {
    auto* bar = new TVantoProgressBar(this);
    bar->SetBitmapstyle(pbsVUMeter);
    bar->SetColorBackground(clBlack);
    bar->SetColorFirst(FColorFirst);
    bar->SetColorSecond(FColorSecond);
    bar->SetColorThird(FColorThird);
    bar->SetMin(level->GetMin());
    // Max goes in before the position, which the bar clamps to its Max: with Max still at 100, a
    // position of 150 would be cut to 100.
    bar->SetMax(level->GetMax());
    bar->SetPosition(level->GetPosition());
    bar->show();
    info->Bar = bar;
  }
}

void TProgressDisplay::LayoutLevel(TSingleProgress* level) {
  TProgressInfo* info = GetProgressInfo(level);
  if (info == nullptr || FProgress == nullptr) return;
  // With rows 41 high, the level at index 2 starts at 82. The caption comes first and pushes the
  // bar down by its own height.
  int top = GetLevelHeight() * FProgress->IndexOfLevel(level);
  if (info->CaptionLabel != nullptr) {
    const int labelHeight = FontPixelHeight(info->CaptionLabel->font()) + 4;
    info->CaptionLabel->SetBounds(QRect(0, top, width(), labelHeight));
    top += labelHeight;
  }
  if (info->Bar != nullptr) info->Bar->setGeometry(0, top, width(), FProgressBarHeight);
}

void TProgressDisplay::LayoutLevels() {
  if (FProgress == nullptr) return;
  for (int i = 0; i < FProgress->GetLevelCount(); ++i) LayoutLevel(FProgress->GetLevel(i));
}

void TProgressDisplay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The rows span the display's width.
  LayoutLevels();
}

void TProgressDisplay::ProgressAdded(TSingleProgress* level) {
  if (level == nullptr) return;
  // Frees the info of a level announced twice; for a new level this deletes null, which does
  // nothing.
  delete GetProgressInfo(level);
  // The entry must be in the map before the next two calls, as both look it up there and do
  // nothing without it.
  FInfos[level] = NewObject<TProgressInfo>();
  CreateLevelControls(level);
  LayoutLevel(level);
  if (TProgressInfo* info = GetProgressInfo(level)) {
    if (info->CaptionLabel != nullptr) info->CaptionLabel->Update();
    if (info->Bar != nullptr) info->Bar->repaint();
  }
  Raise(OnProgressAdded, static_cast<TObject*>(this), level);
}

void TProgressDisplay::ProgressChanged(TSingleProgress* level) {
  if (TProgressInfo* info = GetProgressInfo(level)) {
    if (info->Bar != nullptr) {
      info->Bar->SetPosition(level->GetPosition());
      // Unlike update, repaint draws at once, so the bar moves even while long work keeps the
      // event loop from running.
      info->Bar->repaint();
    }
    if (info->CaptionLabel != nullptr) {
      const std::string text = level->GetText();
      // The label is touched only when the text differs, which spares a redraw at every step of
      // the progress.
      if (text != info->CaptionLabel->GetFileName()) {
        info->CaptionLabel->SetFileName(text);
        info->CaptionLabel->Update();
      }
    }
  }
  Raise(OnProgress, static_cast<TObject*>(this), level);
}

void TProgressDisplay::MinMaxChanged(TSingleProgress* level) {
  if (TProgressInfo* info = GetProgressInfo(level); info != nullptr && info->Bar != nullptr) {
    info->Bar->SetMin(level->GetMin());
    info->Bar->SetMax(level->GetMax());
    // A smaller Max clamped the bar's position; a larger one gives it back.
    info->Bar->SetPosition(level->GetPosition());
  }
  Raise(OnMinMaxChanged, static_cast<TObject*>(this), level);
}

void TProgressDisplay::CaptionChanged(TSingleProgress* level) {
  if (TProgressInfo* info = GetProgressInfo(level); info != nullptr && info->CaptionLabel != nullptr)
    info->CaptionLabel->SetFileName(level->GetText());
  Raise(OnCaptionChanged, static_cast<TObject*>(this), level);
}

// Drops the level's row but leaves the others where they are; ProgressDeleted moves them
// afterwards.
void TProgressDisplay::ProgressDelete(TSingleProgress* level) {
  auto found = FInfos.find(level);
  if (found != FInfos.end()) {
    TProgressInfo* info = found->second;
    FInfos.erase(found);
    delete info;
  }
  Raise(OnProgressDelete, static_cast<TObject*>(this), level);
}

void TProgressDisplay::ProgressDeleted() {
  // Rows behind the removed level now have a smaller index: with rows 41 high, one that goes from
  // index 2 to 1 moves from 82 to 41.
  LayoutLevels();
  Raise(OnProgressDeleted, static_cast<TObject*>(this));
}
