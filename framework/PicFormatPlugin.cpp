/*
 * Funnels every way of saving a picture into the virtual SaveBitmapToStream, and copies options by
 * writing them to memory and reading them back. The file methods wrap the stream methods in
 * SaveFileWith, which commits the file only after a successful save. Clone and EditOptions both
 * build on Assign, so a descendant that overrides SaveOptions and LoadOptions as a matching pair
 * gets copying and editing as well.
 */
#include "framework/PicFormatPlugin.h"

#include "framework/OrvStream.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/SafeFileStream.h"

#include <memory>

TPicFormatOptionsEditHandler PicFormatOptionsEditHandler;

void TPicFormatSavePlugin::AfterConstruction() {
  TPicFormatPlugin::AfterConstruction();
  // Called here and not in a constructor, where the virtual call would not reach a descendant's
  // override.
  SetDefaultOptions();
}

std::string TPicFormatSavePlugin::GetCaptionText(const TFileFormatPluginClass* self) {
  std::unique_ptr<TStringList> extensions = self->GetExtensions();
  return extensions->Count() > 0 ? extensions->Get(0) : std::string();
}

void TPicFormatSavePlugin::Assign(TPersistent* source) {
  if (source == nullptr || !source->InheritsFrom(ClassOf<TPicFormatSavePlugin>())) {
    TPicFormatPlugin::Assign(source);
    return;
  }
  // An object already has its own options, so the round trip through memory is skipped.
  if (source == this) return;
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> writer(NewObject<TOrvStream>(memory.get(), omEmbedded));
    static_cast<TPicFormatSavePlugin*>(source)->SaveOptions(writer.get());
    // The writer is closed and gone before the reader starts on the same memory stream.
    writer->Close();
  }
  memory->Seek(0, soBeginning);
  TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
  // The size passed on is that of the whole stored block, container data included.
  LoadOptions(reader.get(), memory->GetSize());
}

TPicFormatSavePlugin* TPicFormatSavePlugin::Clone() {
  // ClassType makes the copy of the object's actual class, not of this base. The holder frees it
  // if Assign raises; release then hands it to the caller.
  TOwnedObject<TPicFormatSavePlugin> copy(CreateAs<TPicFormatSavePlugin>(ClassType()));
  copy->Assign(this);
  return copy.release();
}

bool TPicFormatSavePlugin::EditOptions(std::int32_t argument) {
  const TClass* frameClass = GetOptionsFrameClass();
  // No frame means nothing to edit and counts as confirmed, even when no handler is installed.
  if (frameClass == nullptr) return true;
  if (!PicFormatOptionsEditHandler) return false;
  // The dialog edits a copy, so Cancel leaves these options as they were.
  TOwnedObject<TPicFormatSavePlugin> copy(Clone());
  if (!PicFormatOptionsEditHandler(*copy, frameClass, argument)) return false;
  Assign(copy.get());
  return true;
}

bool TPicFormatSavePlugin::SavePictureToFile(const std::string& fileName, TPicture* picture) {
  // A missing picture becomes a null graphic, which SaveGraphicToStream answers with false, so the
  // file is abandoned.
  return SaveGraphicToFile(fileName, picture ? picture->GetGraphic() : nullptr);
}

bool TPicFormatSavePlugin::SavePictureToStream(TStream* stream, TPicture* picture) {
  return SaveGraphicToStream(stream, picture ? picture->GetGraphic() : nullptr);
}

bool TPicFormatSavePlugin::SaveFileWith(const std::string& fileName, const std::function<bool(TStream*)>& save) {
  try {
    TOwnedObject<TSafeFileStream> file(NewObject<TSafeFileStream>(fileName));
    if (!save(file.get())) {
      file->Abandon();
      return false;
    }
    // Reached only when save answered true; the result is still false if the commit reports
    // failure.
    return file->Commit();
  } catch (...) {
    return false;
  }
}

bool TPicFormatSavePlugin::SaveGraphicToFile(const std::string& fileName, TGraphic* graphic) {
  // Goes through the virtual stream method, so a descendant's override of it also serves files.
  return SaveFileWith(fileName, [&](TStream* stream) { return SaveGraphicToStream(stream, graphic); });
}

bool TPicFormatSavePlugin::SaveGraphicToStream(TStream* stream, TGraphic* graphic) {
  try {
    if (graphic == nullptr) return false;
    if (graphic->InheritsFrom(ClassOf<TBitmap>())) return SaveBitmapToStream(stream, static_cast<TBitmap*>(graphic));
    DoProgress();
    TOwnedObject<TBitmap> bitmap(NewObject<TBitmap>());
    bitmap->Assign(graphic);
    // Encoders get converted pictures as 24-bit pixels, while a TBitmap passed in directly keeps
    // its own pixel format.
    bitmap->SetPixelFormat(pf24bit);
    DoProgress();
    return SaveBitmapToStream(stream, bitmap.get());
  } catch (...) {
    return false;
  }
}

bool TPicFormatSavePlugin::SaveBitmapToFile(const std::string& fileName, TBitmap* bitmap) {
  return SaveFileWith(fileName, [&](TStream* stream) {
    DoProgress();
    const bool saved = SaveBitmapToStream(stream, bitmap);
    DoProgress();
    return saved;
  });
}

// Through SaveFileWith this false abandons the file, so a writer without an encoder leaves the old
// one in place.
bool TPicFormatSavePlugin::SaveBitmapToStream(TStream*, TBitmap*) { return false; }

// True without writing anything: a format without options still passes through Assign and Clone.
bool TPicFormatSavePlugin::SaveOptions(TOrvStream*) { return true; }

bool TPicFormatSavePlugin::LoadOptions(TOrvStream*, std::int64_t) { return true; }

const TClass* TPicFormatSavePlugin::GetOptionsFrameClass() const {
  if (const TClass* frameClass = OptionsFrameClass()) return frameClass;
  const std::string name = OptionsFrameClassName();
  // An empty name gives nullptr, which EditOptions and HasOptionsFrame take as having no frame.
  return name.empty() ? nullptr : GetClass(name);
}
