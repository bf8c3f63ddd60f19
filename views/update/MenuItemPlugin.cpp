/*
 * Turns a plug-in class into what a menu entry shows: a glyph read from a module's bitmap
 * resources, the index of that glyph in a shared image list, and a hint. The index functions look
 * the class up first and fetch the glyph through its metaclass on a miss, so a glyph that loads is
 * added once per size. SmallImageListIcon goes the other way, from an index back to a Qt icon.
 */
#include "views/update/MenuItemPlugin.h"

#include "framework/ImageIndexList.h"
#include "framework/StreamImp.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ImgList.h"
#include "pictures/SharedImageLists.h"
#include "pictures/SystemColors.h"

#include <QImage>
#include <QPixmap>

#include <cstring>

// By default this reads the same resource as Glyph, since both names fall back to the class name.
// A class that replaces Glyph alone does not change its small image.
std::unique_ptr<TBitmap> TMenuItemPluginClass::GlyphSmall() const {
  return LoadMenuItemPluginGlyph(this, GlyphSmallResourceName(), GlyphSmallTransparent());
}

std::int32_t TMenuItemPlugin::ObjectSmallImageIndex(const TMenuItemPluginClass* cls) {
  return MenuItemPluginImageIndex(cls, GetSmallImageIndexList(), GetSmallImageList(),
                                  [cls] { return cls->GlyphSmall(); });
}

std::int32_t TMenuItemPlugin::ObjectImageIndex(const TMenuItemPluginClass* cls) {
  return MenuItemPluginImageIndex(cls, GetLargeImageIndexList(), GetLargeImageList(), [cls] { return cls->Glyph(); });
}

std::unique_ptr<TBitmap> TMenuItemPlugin::Glyph(const TMenuItemPluginClass* cls) {
  return LoadMenuItemPluginGlyph(cls, cls->GlyphResourceName(), cls->GlyphTransparent());
}

std::string TMenuItemPlugin::Hint(const TMenuItemPluginClass* cls) {
  std::string description = cls->PluginDescription();
  return description.empty() ? cls->PluginCaption() : description;
}

std::unique_ptr<TBitmap> LoadMenuItemPluginGlyph(const TClass* cls, const std::string& resourceName,
                                                 bool transparent) {
  if (cls == nullptr || resourceName.empty()) return nullptr;
  try {
    IPtr<TResourceStreamImp> stream = MakeRef<TResourceStreamImp>();
    // The address of the metaclass object selects the module to search, so a plug-in in a library
    // of its own brings its own bitmaps.
    if (!stream->LoadFromResourceName(ModuleHandleOfAddress(cls), resourceName, "BITMAP")) return nullptr;
    std::unique_ptr<TBitmap> glyph(NewObject<TBitmap>());
    glyph->LoadFromStream(stream.get());
    if (glyph->Empty()) return nullptr;
    glyph->SetTransparent(transparent);
    return glyph;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::int32_t MenuItemPluginImageIndex(const TClass* cls, TImageIndexList* keys, TCustomImageList* images,
                                      const std::function<std::unique_ptr<TBitmap>()>& glyph) {
  if (cls == nullptr || keys == nullptr || images == nullptr) return -1;
  const std::int32_t known = keys->IndexOfKey(cls);
  if (known >= 0) return known;
  const std::unique_ptr<TBitmap> bitmap = glyph();
  // A failed load is not recorded in keys, so the next call tries again.
  if (!bitmap) return -1;
  const std::int32_t index = images->AddMasked(bitmap.get(), ColorToRGB(clWindow));
  if (index != -1) keys->Add(cls, index);
  return index;
}

QIcon SmallImageListIcon(std::int32_t imageIndex) {
  if (imageIndex < 0) return {};
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  if (!GetSmallImageList()->GetBitmap(imageIndex, bitmap.get())) return {};
  // The copy below takes four bytes a pixel, 64 for a row 16 pixels wide, so the bitmap must be
  // 32-bit first.
  bitmap->SetPixelFormat(pf32bit);
  QImage image(bitmap->Width(), bitmap->Height(), QImage::Format_ARGB32);
  if (image.isNull()) return {};
  // The list's bitmaps are B,G,R,A rows, as QImage's ARGB32 words.
  for (int y = 0; y < bitmap->Height(); ++y)
    std::memcpy(image.scanLine(y), bitmap->ScanLine(y), static_cast<std::size_t>(bitmap->Width()) * 4);
  return QIcon(QPixmap::fromImage(image));
}
