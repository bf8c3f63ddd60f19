#include "framework/vcl/Metafile.h"

#include "framework/vcl/Stream.h"
#include "platform/LittleEndian.h"

#include <cstdint>
#include <string>

const char* const SFormatNotAvailable = "Das Format %s wird nicht unterstützt.";

namespace {

[[noreturn]] void NotAvailable(const char* format) {
  std::string text = SFormatNotAvailable;
  text.replace(text.find("%s"), 2, format);
  throw EInvalidGraphic(text);
}

void CheckSize(int size) {
  if (size < 0) throw EInvalidGraphic("Ungültige Größe der Metadatei: " + std::to_string(size));
}

}  // namespace

void TMetafile::Assign(TPersistent* source) {
  if (source == nullptr) {
    FWidth = FHeight = 0;
    Changed();
  } else if (source->InheritsFrom(ClassOf<TMetafile>())) {
    if (source == this) return;
    FWidth = static_cast<TMetafile*>(source)->FWidth;
    FHeight = static_cast<TMetafile*>(source)->FHeight;
    Changed();
  } else {
    TGraphic::Assign(source);
  }
}

void TMetafile::SetWidth(int width) {
  CheckSize(width);
  if (width == FWidth) return;
  FWidth = width;
  Changed();
}

void TMetafile::SetHeight(int height) {
  CheckSize(height);
  if (height == FHeight) return;
  FHeight = height;
  Changed();
}

void TMetafile::LoadFromStream(TStream* stream) {
  // An enhanced metafile begins with its header record (type 1) whose
  // signature " EMF" stands at offset 40.
  std::uint8_t header[44] = {};
  const std::int64_t got = stream != nullptr ? stream->Read(header, sizeof header) : 0;
  const bool enhanced = got == std::int64_t(sizeof header) && ReadLE<std::uint32_t>(header) == 1 &&
                        ReadLE<std::uint32_t>(header + 40) == 0x464D4520;
  NotAvailable(enhanced ? "EMF" : "WMF");
}

void TMetafile::SaveToStream(TStream* /*stream*/) { NotAvailable("WMF"); }
