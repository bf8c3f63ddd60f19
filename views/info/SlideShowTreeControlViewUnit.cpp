/*
 * Gives the tree view its basic behaviour: notifications are passed to whichever handlers are
 * assigned, and the three selection queries answer nil. Selecting walks down through nested
 * collections without marking anything itself, and scrolling to an object is reduced to scrolling
 * to its path.
 */
#include "views/info/SlideShowTreeControlViewUnit.h"

#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"

TSlideShowTreeControlView::TSlideShowTreeControlView(QWidget* parent) : TSlideShowControlView(parent) {}

void TSlideShowTreeControlView::DoFocusChanged() {
  if (OnFocusChanged) OnFocusChanged(this);
}

void TSlideShowTreeControlView::DoTreeChanged() {
  if (OnTreeChanged) OnTreeChanged(this);
}

void TSlideShowTreeControlView::FrameEnter(TObject*) {
  if (OnActivate) OnActivate(this);
}

TOwnedObject<TSlideShowObjectList> TSlideShowTreeControlView::GetSelectionWithChildren() { return {}; }

TOwnedObject<TSlideShowObjectList> TSlideShowTreeControlView::GetTopSelectedObjects() { return {}; }

TOwnedObject<TSlideShowObjectList> TSlideShowTreeControlView::GetSelectedObjects() { return {}; }

// Without recurse this does nothing. With it, a collection holding B and C leads through
// SelectObjects to one call for B and one for C; an object that is no collection ends the descent.
void TSlideShowTreeControlView::SelectObject(TSlideShowObject* obj, bool recurse) {
  if (!recurse || obj == nullptr) return;
  IPtr<ICollection> collection;
  if (!Supports(obj, collection)) return;
  if (TSlideShowObjectList* children = collection->GetChildList()) SelectObjects(children, recurse);
}

void TSlideShowTreeControlView::SelectObjects(TSlideShowObjectList* list, bool recurse) {
  if (list == nullptr) return;
  for (std::int32_t i = 0; i < list->GetCount(); ++i) SelectObject(list->Items(i), recurse);
}

void TSlideShowTreeControlView::ScrollToObject(TSlideShowObject* obj) {
  if (obj == nullptr) return;
  const TPath path = obj->GetPath();
  ScrollToPath(&path);
}
