/*
 * Gathers search hits as children of a heading entry and records where in their slideshow the ones
 * added through AddHit stood.
 */
#include "views/search/SeparatorSlideShowObject.h"

void TSeparatorSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  // Any other source hands over its base data only.
  if (!source->InheritsFrom(ClassOf<TSeparatorSlideShowObject>())) return;
  const auto* separator = static_cast<TSeparatorSlideShowObject*>(source);
  Caption = separator->Caption;
  FileName = separator->FileName;
}

TSlideShowObjectList* TSeparatorSlideShowObject::CreateChildList() {
  // The first call fixes the ownership from OwnsHits; a later change of that flag does not reach
  // the existing list.
  if (!FHits) FHits.reset(NewObject<TSlideShowObjectList>(this, OwnsHits));
  return FHits.get();
}

void TSeparatorSlideShowObject::AddHit(TSlideShowObject* hit, const TPath& path) {
  TSlideShowObjectList* hits = CreateChildList();
  // Paths line up with the children even when earlier hits came without one.
  while (static_cast<int>(Paths.size()) < hits->GetCount()) Paths.emplace_back();
  hits->Add(hit);
  Paths.push_back(path);
}

TPath TSeparatorSlideShowObject::GetHitPath(int index) const {
  if (index < 0 || index >= static_cast<int>(Paths.size())) return {};
  return Paths[static_cast<std::size_t>(index)];
}
