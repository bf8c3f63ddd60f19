/*
 * Answers the names of a plain list as a separate copy and renames entries in it, in place when
 * the list is unsorted and by removing and adding again when it is sorted.
 */
#include "framework/FileNameInt.h"

#include "framework/StringListImp.h"

#include <vector>

IPtr<IStringList> TIFilenameContainer::GetFileNames() {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  const int count = FFileNames.GetCount();
  for (int i = 0; i < count; ++i) names->Add(FFileNames.Get(i));
  return names;
}

void TIFilenameContainer::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  const int count = FFileNames.GetCount();
  if (!FFileNames.GetSorted()) {
    for (int i = 0; i < count; ++i)
      if (FFileNames.Get(i) == oldName) FFileNames.Put(i, newName);
    return;
  }
  // A sorted list takes the new name at its own place.
  std::vector<TObject*> objects;
  // Runs backwards because Delete moves the later entries down; a forward loop would step over the
  // entry that follows a deleted one.
  for (int i = count - 1; i >= 0; --i) {
    if (FFileNames.Get(i) != oldName) continue;
    objects.push_back(FFileNames.GetObject(i));
    FFileNames.Delete(i);
  }
  // The objects were collected from last to first, so the reverse walk adds them in their former
  // order, each under the new name.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) FFileNames.AddObject(newName, *it);
}
