/*
 * Copies, finds and sorts the value pairs of a link list; lookup scans from the front, so it works
 * whether or not the list was sorted.
 */
#include "slideshow/SlideShowObjectLinks.h"

#include "framework/vcl/OwnedObject.h"

void TSlideShowObjectLink::Assign(TPersistent* source) {
  if (source == nullptr || !source->InheritsFrom(ClassOf<TSlideShowObjectLink>())) {
    TPersistent::Assign(source);
    return;
  }
  const auto* link = static_cast<TSlideShowObjectLink*>(source);
  Value1 = link->Value1;
  Value2 = link->Value2;
}

TSlideShowObjectLink* TSlideShowObjectLinkList::AddLink() {
  // The local owner frees the link if Add throws; after that the list owns it and the returned
  // pointer is only borrowed.
  TOwnedObject<TSlideShowObjectLink> link(NewObject<TSlideShowObjectLink>());
  Add(link.get());
  return link.release();
}

TSlideShowObjectLink* TSlideShowObjectLinkList::Items(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<TSlideShowObjectLink*>(Get(index));
}

int TSlideShowObjectLinkList::IndexOfValue(std::int32_t value1) {
  for (int i = 0; i < GetCount(); ++i)
    if (Items(i)->Value1 == value1) return i;
  return -1;
}

void TSlideShowObjectLinkList::Sort() {
  TList::Sort([](void* a, void* b) {
    const std::int32_t first = static_cast<TSlideShowObjectLink*>(static_cast<TObject*>(a))->Value1;
    const std::int32_t second = static_cast<TSlideShowObjectLink*>(static_cast<TObject*>(b))->Value1;
    // Compared, not subtracted: 2147483647 minus -1 would overflow int32.
    return first < second ? -1 : (first > second ? 1 : 0);
  });
}

void TSlideShowObjectLinkList::Assign(TSlideShowObjectLinkList* source) {
  // Without this test, Clear would empty the source before it is copied.
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  // SlideShow is not copied; the list keeps its own document.
  for (int i = 0; i < source->GetCount(); ++i) AddLink()->Assign(source->Items(i));
}
