#pragma once
// The heading entry of search results: one per searched slideshow, with the
// hits found in it as its children, and the interface through which an
// object may offer further text to the search.

#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"

#include <string>
#include <vector>

// Further text of an object that the search looks through besides its
// keywords, text and file name. No object class of the program offers it
// yet; plug-in classes may.
struct ISearchText : IInterface {
  BV_GUID(ISearchText, "{C59DF7D4-023E-477D-A6FB-9535CBA076F6}")
  virtual std::string GetSearchText() = 0;
};

// A separator is never stored in a document; it lives in the results of one
// search only.
class TSeparatorSlideShowObject : public TSlideShowObject, public ICollection {
  BV_CLASS(TSeparatorSlideShowObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, ICollection)
public:
  TSeparatorSlideShowObject() = default;

  // Also the caption and file name of a separator source.
  void AssignBase(TSlideShowObject* source) override;

  // ISlideShowObject, on both paths: the display name is the caption.
  TSlideShowObject* GetObject() override { return this; }
  TSlideShow* GetSlideShow() override { return Inherited::GetSlideShow(); }
  std::string GetDisplayName() override { return Caption; }
  std::string GetLongDisplayName() override { return Caption; }
  TOwnedObject<TBitmap32Imp> GetIcon() override { return Inherited::GetIcon(); }
  TOwnedObject<TBitmap32Imp> GetBigIcon() override { return Inherited::GetBigIcon(); }
  void GetIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetIconBitmap(bitmap); }
  void GetBigIconBitmap(IPtr<IBitmap32>& bitmap) override { Inherited::GetBigIconBitmap(bitmap); }

  // ICollection: the hits. The list made on demand owns them when
  // OwnsHits is set (copies from a loaded file), and only refers to them
  // otherwise (objects of a slideshow that stays open elsewhere).
  TSlideShowObjectList* GetChildList() override { return FHits.get(); }
  TSlideShowObjectList* CreateChildList() override;

  // Appends hit to the children and its place in its own slideshow to
  // Paths (kept in step with the children).
  void AddHit(TSlideShowObject* hit, const TPath& path);
  // The place of the index-th hit in its slideshow; an empty path when no
  // path was recorded for it.
  TPath GetHitPath(int index) const;

  std::string Caption;
  // The slideshow file the hits come from.
  std::string FileName;
  // Decides how the child list is made; set before the first hit.
  bool OwnsHits = true;
  // One entry per hit of a file search, in the order of the children.
  std::vector<TPath> Paths;

private:
  TOwnedObject<TSlideShowObjectList> FHits;
};
