#pragma once
// The link list of a document: links of two 32-bit values each, ordered and
// found by the first. The document makes it, copies it and frees it; the
// links carry no behaviour of their own.

#include "framework/vcl/ObjectList.h"
#include "framework/vcl/Persistent.h"

#include <cstdint>

class TSlideShow;

class TSlideShowObjectLink : public TPersistent {
  BV_CLASS(TSlideShowObjectLink, TPersistent)
public:
  TSlideShowObjectLink() = default;
  void Assign(TPersistent* source) override;

  std::int32_t Value1 = -1;
  std::int32_t Value2 = 0;
};

// Owns its links.
class TSlideShowObjectLinkList : public TObjectList {
  BV_CLASS(TSlideShowObjectLinkList, TObjectList)
public:
  explicit TSlideShowObjectLinkList(TSlideShow* slideShow = nullptr) : TObjectList(true), SlideShow(slideShow) {}

  // A new link at the end, with its values as made (-1, 0).
  TSlideShowObjectLink* AddLink();
  // Nil outside the list.
  TSlideShowObjectLink* Items(int index);
  // The position of the first link whose first value is value1; -1 when none.
  int IndexOfValue(std::int32_t value1);
  // Ascending by the first value; links with equal first values keep their order.
  void Sort();
  // Replaces the links by copies of the source's, link by link.
  void Assign(TSlideShowObjectLinkList* source);

  // The document the list belongs to; not owned.
  TSlideShow* SlideShow;
};
