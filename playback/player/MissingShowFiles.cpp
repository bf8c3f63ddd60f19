/*
 * Walks the show's flat object list, asks each object that offers IFilename for its stored names,
 * and collects those the show resolves to nothing. Without a show the result is empty.
 */
#include "playback/player/MissingShowFiles.h"

#include "framework/FileNameInt.h"
#include "framework/StringListInt.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideShowObjectList.h"

#include <set>

std::vector<std::string> FindMissingObjectFiles(TSlideShow* show) {
  std::vector<std::string> missing;
  if (show == nullptr) return missing;
  std::set<std::string> seen;
  TOwnedObject<TSlideShowObjectList> objects = show->GetFlatList();
  for (int i = 0; i < objects->GetCount(); ++i) {
    IPtr<IFilename> files = Query<IFilename>(static_cast<ISlideShowObject*>(objects->Items(i)));
    if (!files) continue;
    IPtr<IStringList> names = files->GetStoredFileNames();
    if (!names) continue;
    for (int n = 0; n < names->GetCount(); ++n) {
      const std::string name = names->Get(n);
      // The name is marked before it is resolved, so repeats cost no second lookup: for a, b, a
      // with only a missing, two lookups run and a is reported once.
      if (name.empty() || !seen.insert(name).second) continue;
      if (show->ResolveFileName(name).empty()) missing.push_back(name);
    }
  }
  return missing;
}
