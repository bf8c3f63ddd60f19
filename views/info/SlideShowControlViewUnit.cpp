#include "views/info/SlideShowControlViewUnit.h"

#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"

#include <QApplication>

namespace {

bool IsWithin(const QWidget* widget, const QWidget* frame) {
  return widget != nullptr && (widget == frame || frame->isAncestorOf(widget));
}

}  // namespace

TSlideShowControlView::TSlideShowControlView(QWidget* parent) : TView(parent) {
  resize(DesignWidth, DesignHeight);
  // The frame's enter: the focus arrives at the view or one of its
  // controls from somewhere outside it.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QObject::connect(app, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
      if (IsWithin(now, this) && !IsWithin(old, this)) FrameEnter(this);
    });
  }
}

TSlideShowControlView::~TSlideShowControlView() { ReleaseSlideShow(); }

void TSlideShowControlView::FrameEnter(TObject*) {}

void TSlideShowControlView::SetCurrentObject(TSlideShowObject* obj) {
  if (obj == FCurrentObject) return;
  FPreviousObject = FCurrentObject;
  FCurrentObject = obj;
  CurrentObjectChanged();
}

void TSlideShowControlView::DoSelectionChanged() {
  if (OnSelectionChanged) OnSelectionChanged(this);
}

void TSlideShowControlView::DoChanged() {
  if (OnChanged) OnChanged(this);
}

void TSlideShowControlView::DoExecuteObject() {
  if (OnExecuteObject) OnExecuteObject(this);
}

void TSlideShowControlView::ReleaseSlideShow() {
  TSlideShow* show = FSlideShow;
  TSlideShowObjectList* selection = FSelection;
  const bool owned = FOwnsSlideShow;
  // Forget first: freeing may reach code that asks the view.
  FSlideShow = nullptr;
  FSelection = nullptr;
  FOwnsSlideShow = false;
  FCurrentObject = nullptr;
  FPreviousObject = nullptr;
  if (owned) {
    // The selection owns nothing; free it before the objects it points to.
    TOwnedObject<TSlideShowObjectList> ownSelection(selection);
    ownSelection.reset();
    TOwnedObject<TSlideShow> ownShow(show);
  }
}

void TSlideShowControlView::SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) {
  // The view's own slideshow handed back stays its own: releasing first
  // would free what we are asked to show.
  if (FOwnsSlideShow && slideShow == FSlideShow && slideShow != nullptr) return;
  ReleaseSlideShow();
  if (slideShow) {
    FSlideShow = slideShow;
    FSelection = selection;
    return;
  }
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // Ours whatever life the class gives it by default.
  if (show->IsReferenceCounted()) show->MakeOwned();
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
  FSlideShow = show.release();
  FSelection = list.release();
  FOwnsSlideShow = true;
}

// --- TSlideShowObjectPropertyViewBase ---

TSlideShowObjectPropertyViewBase::TSlideShowObjectPropertyViewBase(QWidget* parent)
    : TSlideShowControlView(parent) {}

void TSlideShowObjectPropertyViewBase::BeginChange(const std::string& caption) {
  if (FChangeNesting == 0 && GetSlideShow())
    GetSlideShow()->UndoList()->RecordObjects(GetSelection(), caption, ukModify);
  ++FChangeNesting;
}

void TSlideShowObjectPropertyViewBase::EndChange() {
  if (FChangeNesting > 0) --FChangeNesting;
}

void TSlideShowObjectPropertyViewBase::SelectionChanged(ISlideShowControl*) { ShowSelection(); }
