/*
 * Draws metafiles into 32-bit bitmaps at a requested size and keeps their shared source, so that a
 * picture can be drawn again at another size. Each such drawing passes through a temporary
 * TMetafile, loaded from the source and then assigned to the bitmap.
 */
#include "pictures/MetafileBitmap32.h"

#include "framework/vcl/Metafile.h"
#include "framework/vcl/Picture.h"

namespace {

TOwnedObject<TMetafile> MetafileDrawnAt(const std::shared_ptr<const TMetafileSource>& source, std::int32_t width,
                                        std::int32_t height) {
  TOwnedObject<TMetafile> drawing(NewObject<TMetafile>());
  drawing->LoadFromSource(source, width, height);
  return drawing;
}

}  // namespace

void TMetafileBitmap32::AssignMetafile(TMetafile* metafile) {
  // Runs before FSource is touched, so a throw here leaves the old source in place.
  Assign(metafile);
  FSource = metafile != nullptr ? metafile->Source() : nullptr;
}

TOwnedObject<TMetafileBitmap32> DrawMetafileBitmap(const std::shared_ptr<const TMetafileSource>& source,
                                                   std::int32_t width, std::int32_t height) {
  const TOwnedObject<TMetafile> drawing = MetafileDrawnAt(source, width, height);
  TOwnedObject<TMetafileBitmap32> drawn(NewObject<TMetafileBitmap32>());
  drawn->AssignMetafile(drawing.get());
  return drawn;
}

void DrawMetafileInto(TBitmap32* bitmap, const std::shared_ptr<const TMetafileSource>& source, std::int32_t width,
                      std::int32_t height) {
  bitmap->Assign(MetafileDrawnAt(source, width, height).get());
}

bool DrawMetafileAgainAt(TOwnedObject<TBitmap32Imp>& bitmap, std::int32_t width, std::int32_t height) {
  if (!bitmap || !bitmap->InheritsFrom(ClassOf<TMetafileBitmap32>())) return false;
  const std::shared_ptr<const TMetafileSource> source = static_cast<TMetafileBitmap32*>(bitmap.get())->Source();
  if (!source) return false;
  try {
    TOwnedObject<TBitmap32Imp> drawn(NewObject<TBitmap32Imp>());
    DrawMetafileInto(drawn.get(), source, width, height);
    // Replaced only once the drawing has succeeded, so on False the old bitmap is still there. The
    // new one is a plain TBitmap32Imp without a source, so a second call on it answers False.
    bitmap = std::move(drawn);
    return true;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<const TMetafileSource> LoadPictureFileInto(TBitmap32* bitmap, const std::string& fileName) {
  TPicture picture;
  picture.LoadFromFile(fileName);
  bitmap->Assign(&picture);
  TGraphic* graphic = picture.GetGraphic();
  // The source is fetched while picture still exists; the shared pointer keeps it alive for the
  // caller afterwards.
  return graphic != nullptr && graphic->InheritsFrom(ClassOf<TMetafile>()) ? static_cast<TMetafile*>(graphic)->Source()
                                                                           : nullptr;
}
