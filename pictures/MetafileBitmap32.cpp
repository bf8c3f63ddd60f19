#include "pictures/MetafileBitmap32.h"

#include "framework/vcl/Metafile.h"

void TMetafileBitmap32::AssignMetafile(TMetafile* metafile) {
  Assign(metafile);
  FSource = metafile != nullptr ? metafile->Source() : nullptr;
}

bool DrawMetafileAgainAt(TOwnedObject<TBitmap32Imp>& bitmap, std::int32_t width, std::int32_t height) {
  if (!bitmap || !bitmap->InheritsFrom(ClassOf<TMetafileBitmap32>())) return false;
  const std::shared_ptr<const TMetafileSource>& source = static_cast<TMetafileBitmap32*>(bitmap.get())->FSource;
  if (!source) return false;
  try {
    TOwnedObject<TMetafile> drawing(NewObject<TMetafile>());
    drawing->LoadFromSource(source, width, height);
    TOwnedObject<TBitmap32Imp> drawn(NewObject<TBitmap32Imp>());
    drawn->Assign(drawing.get());
    bitmap = std::move(drawn);
    return true;
  } catch (...) {
    return false;
  }
}
