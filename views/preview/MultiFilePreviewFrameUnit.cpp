/*
 * Fills a grid with one preview frame per showable file and loads the frames one after another. A
 * derived class supplies the walk over the items; Fill follows it, places the frames and writes
 * the page's first and last item back. The timer then loads the frame at FLoadIndex, whose
 * OnLoaded leads to FrameLoaded, which sets its zoom and starts the timer for the next. FFrames
 * and FCells run in parallel: frame i sits in cell FCells[i].
 */
#include "views/preview/MultiFilePreviewFrameUnit.h"

#include "framework/FilenameTools.h"
#include "slideshow/FileKinds.h"
#include "views/preview/MoviePreviewFrameUnit.h"
#include "views/preview/PicturePreviewFrameUnit.h"
#include "views/preview/SoundPreviewFrameUnit.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

bool IsMovieExtension(const std::string& name) {
  std::string ext = ExtractFileExt(name);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // Makes the comparison ignore case, so ".MPG" matches "mpg". The unsigned char parameter
  // matters, as tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  static const std::array<const char*, 5> movies{"mpg", "mpeg", "avi", "asf", "wmv"};
  return std::find(movies.begin(), movies.end(), ext) != movies.end();
}

}  // namespace

TMultiFilePreviewFrame::TMultiFilePreviewFrame(QWidget* parent) : QWidget(parent) {
  Timer = new QTimer(this);
  Timer->setInterval(1);
  // One tick loads one frame; FrameLoaded starts the timer again, so the event loop gets a turn
  // between two loads.
  Timer->setSingleShot(true);
  QObject::connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

TMultiFilePreviewFrame::~TMultiFilePreviewFrame() { ClearFrames(); }

bool TMultiFilePreviewFrame::IsPreviewable(const std::string& name) {
  const std::int32_t kind = GetPreviewKind(name);
  return kind == pkPicture || kind == pkSound;
}

std::int32_t TMultiFilePreviewFrame::GetPreviewKind(const std::string& name) { return PreviewKindOfFile(name); }

std::int32_t PreviewKindOfFile(const std::string& name) {
  // The extension is asked first, so these five count as video whatever GetFileKind would answer.
  if (IsMovieExtension(name)) return pkVideo;
  switch (GetFileKind(name)) {
    case fkPicture:
      return pkPicture;
    case fkSound:
      return pkSound;
    case fkVideo:
      return pkVideo;
    default:
      return pkNone;
  }
}

void TMultiFilePreviewFrame::ZoomAllToFit() {
  // Shrinks but does not enlarge: a fit zoom of 0.4 is used as it is, one of 3.0 becomes 1.0.
  for (TBaseFilePreviewFrame* frame : FFrames) frame->SetZoom(std::min(frame->GetFitZoom(), 1.0));
}

void TMultiFilePreviewFrame::SetZoomAll(double zoom) {
  for (TBaseFilePreviewFrame* frame : FFrames) frame->SetZoom(zoom);
}

bool TMultiFilePreviewFrame::HasNext() {
  IPtr<IInterface> item;
  // Looks beyond the page's last item and steps over files without a preview; the page's ends are
  // not moved.
  GetLastItem(item);
  while (item) {
    IPtr<IInterface> next;
    GetNextItem(item.get(), next);
    item = next;
    if (!item) break;
    std::string name;
    GetItemFileName(item.get(), name);
    if (IsPreviewable(name)) return true;
  }
  return false;
}

bool TMultiFilePreviewFrame::HasPrevious() {
  IPtr<IInterface> item;
  GetFirstItem(item);
  while (item) {
    IPtr<IInterface> previous;
    GetPreviousItem(item.get(), previous);
    item = previous;
    if (!item) break;
    std::string name;
    GetItemFileName(item.get(), name);
    if (IsPreviewable(name)) return true;
  }
  return false;
}

void TMultiFilePreviewFrame::NextPage() {
  // Fill clears the grid before it looks for items, so without this check paging past the end
  // would leave an empty page.
  if (HasNext()) Fill(false, true, false);
}

void TMultiFilePreviewFrame::PreviousPage() {
  if (HasPrevious()) Fill(true, true, false);
}

void TMultiFilePreviewFrame::FillFromFirst() { Fill(false, true, true); }

double TMultiFilePreviewFrame::GetMinZoom() {
  if (FFrames.empty()) return 1.0;
  double zoom = FFrames.front()->GetZoom();
  for (TBaseFilePreviewFrame* frame : FFrames) zoom = std::min(zoom, frame->GetZoom());
  return zoom;
}

TBaseFilePreviewFrame* TMultiFilePreviewFrame::CreatePreviewFrame(const std::string& name) {
  TBaseFilePreviewFrame* frame = nullptr;
  switch (GetPreviewKind(name)) {
    case pkPicture:
      frame = new TPicturePreviewFrame(this);
      break;
    case pkSound:
      frame = new TSoundPreviewFrame(this);
      break;
    case pkVideo:
      frame = new TMoviePreviewFrame(this);
      break;
    default:
      return nullptr;
  }
  frame->setObjectName(QStringLiteral("Frame_%1").arg(++FFramesMade));
  // The outer test is made once, so handlers have to be set before the grid is filled. The inner
  // one covers a handler emptied later. The sender passed on is this grid, not the frame.
  if (OnZoomIn) frame->OnWheelDown = [this](TObject*) { if (OnZoomIn) OnZoomIn(this); };
  if (OnZoomOut) frame->OnWheelUp = [this](TObject*) { if (OnZoomOut) OnZoomOut(this); };
  if (OnZoomNormal) frame->OnZoomNormal = [this](TObject*) { if (OnZoomNormal) OnZoomNormal(this); };
  if (OnZoomChanged) frame->OnZoomChanged = [this] { if (OnZoomChanged) OnZoomChanged(); };
  frame->OnLoaded = [this, frame] { FrameLoaded(frame); };
  return frame;
}

QRect TMultiFilePreviewFrame::CellRect(int index) const {
  const int cols = std::max(1, FCols);
  const int rows = std::max(1, FRows);
  const int column = index % cols;
  const int row = index / cols;
  // If the margin were 4, a width of 402 with 3 columns would give (402 - 12 - 4) / 3 = 128. The
  // last column starts at 268 and takes the rounding rest: 402 - 264 - 8 = 130, ending 4 before
  // the edge.
  const int cellWidth = (width() - cols * CellMargin - CellMargin) / cols;
  const int cellHeight = (height() - rows * CellMargin - CellMargin) / rows;
  const int left = column * (cellWidth + CellMargin) + CellMargin;
  const int top = row * (cellHeight + CellMargin) + CellMargin;
  // The last column and row reach to the margin at the far edge.
  const int w = column == cols - 1 ? width() - column * (cellWidth + CellMargin) - 2 * CellMargin : cellWidth;
  const int h = row == rows - 1 ? height() - row * (cellHeight + CellMargin) - 2 * CellMargin : cellHeight;
  // A window smaller than its margins gives empty cells, not negative sizes.
  return QRect(left, top, std::max(0, w), std::max(0, h));
}

void TMultiFilePreviewFrame::ClearFrames() {
  Timer->stop();
  std::vector<TBaseFilePreviewFrame*> frames;
  // The list is emptied before the frames are deleted, so a call arriving meanwhile finds no
  // half-deleted frame in it.
  frames.swap(FFrames);
  FCells.clear();
  for (TBaseFilePreviewFrame* frame : frames) delete frame;
}

void TMultiFilePreviewFrame::Fill(bool backward, bool move, bool fromFirst) {
  // Has to precede ClearFrames: without frames GetMinZoom answers 1.0.
  FZoomBeforeFill = GetMinZoom();
  ClearFrames();
  const int capacity = std::max(0, FRows) * std::max(0, FCols);
  IPtr<IInterface> item;
  int cell;
  if (backward) {
    IPtr<IInterface> first;
    GetFirstItem(first);
    if (first) GetPreviousItem(first.get(), item);
    cell = capacity - 1;
    if (move && item) {
      SetFirstItem(item.get());
      SetLastItem(item.get());
    }
  } else {
    if (fromFirst) {
      GetFirstItem(item);
    } else {
      IPtr<IInterface> last;
      GetLastItem(last);
      if (last) GetNextItem(last.get(), item);
    }
    cell = 0;
    // Both ends jump to the new page's starting item, and the loop then pushes one of them
    // outwards. In a 2 x 2 grid showing items 1 to 4, all showable, the next page begins with both
    // at 5 and ends with 5 and 8. With no item left the ends stay.
    if (move && !fromFirst && item) {
      SetFirstItem(item.get());
      SetLastItem(item.get());
    }
  }
  // Backward the cells fill from the last down; the list stays in grid order.
  std::vector<std::pair<int, TBaseFilePreviewFrame*>> placed;
  // An item without a frame uses up no cell, so a page can span more items than it has cells.
  while (static_cast<int>(placed.size()) < capacity && item) {
    std::string name;
    GetItemFileName(item.get(), name);
    if (TBaseFilePreviewFrame* frame = CreatePreviewFrame(name)) {
      placed.emplace_back(cell, frame);
      frame->setGeometry(CellRect(cell));
      frame->Prepare();
      frame->SetFileName(name);
      frame->show();
      cell += backward ? -1 : 1;
      if (move) {
        if (backward)
          SetFirstItem(item.get());
        else
          SetLastItem(item.get());
      }
    }
    IPtr<IInterface> step;
    if (backward)
      GetPreviousItem(item.get(), step);
    else
      GetNextItem(item.get(), step);
    item = step;
  }
  // Three items backward in a 2 x 2 grid take cells 3, 2 and 1; reversed they load as 1, 2, 3, and
  // cell 0 stays empty.
  if (backward) std::reverse(placed.begin(), placed.end());
  for (const auto& [placedCell, frame] : placed) {
    FCells.push_back(placedCell);
    FFrames.push_back(frame);
  }
  FLoadIndex = 0;
  if (!FFrames.empty()) Timer->start();
  if (OnPageChanged) OnPageChanged(this);
}

void TMultiFilePreviewFrame::TimerTimer() {
  Timer->stop();
  if (FLoadIndex >= static_cast<int>(FFrames.size())) return;
  FFrames[FLoadIndex]->LoadFile();
}

void TMultiFilePreviewFrame::FrameLoaded(TBaseFilePreviewFrame* frame) {
  // Only the frame whose turn it is moves the loading on.
  if (FLoadIndex >= static_cast<int>(FFrames.size()) || FFrames[FLoadIndex] != frame) return;
  frame->SetZoom(std::min(frame->GetFitZoom(), 1.0));
  ++FLoadIndex;
  // Goes through the timer instead of calling LoadFile, so loads do not nest when a frame reports
  // from within its own LoadFile. A frame that does not report holds up those after it.
  if (FLoadIndex < static_cast<int>(FFrames.size())) Timer->start();
}

void TMultiFilePreviewFrame::PlaceFrames() {
  // Frames keep their cells: a short backward page leaves the first cells empty.
  for (std::size_t i = 0; i < FFrames.size(); ++i) FFrames[i]->setGeometry(CellRect(FCells[i]));
}

void TMultiFilePreviewFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceFrames();
}
