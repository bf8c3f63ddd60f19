/*
 * Gives access to a bitmap's font through the IFont interface. Setters pass their edit to Change,
 * which applies it and then notifies the owner; getters read the font directly, or a shared
 * default font once detached. Assign copies through the same setters.
 */
#include "pictures/FontImp.h"

#include "pictures/Bitmap32.h"

namespace {
// One constant font, created on first use and shared by all detached objects.
const TBitmap32Font& DefaultFont() {
  static const TBitmap32Font font;
  return font;
}
}  // namespace

TFontImp::TFontImp(TBitmap32Font* font, std::function<void()> onChange) : FFont(font), FOnChange(std::move(onChange)) {}

void TFontImp::Detach() {
  FFont = nullptr;
  // Dropped too, so nothing can call back into the owner after this.
  FOnChange = nullptr;
}

template <class TChange>
void TFontImp::Change(TChange&& change) {
  // The callback runs after the edit and so sees the new value. It also runs when the value set
  // equals the old one.
  if (!FFont) return;
  change(*FFont);
  if (FOnChange) FOnChange();
}

std::string TFontImp::GetName() { return (FFont ? *FFont : DefaultFont()).Name; }
void TFontImp::SetName(const std::string& value) {
  Change([&](TBitmap32Font& f) { f.Name = value; });
}
std::int32_t TFontImp::GetSize() { return (FFont ? *FFont : DefaultFont()).Size; }
void TFontImp::SetSize(std::int32_t value) {
  Change([&](TBitmap32Font& f) { f.Size = value; });
}
std::int32_t TFontImp::GetHeight() { return (FFont ? *FFont : DefaultFont()).Height(); }
void TFontImp::SetHeight(std::int32_t value) {
  Change([&](TBitmap32Font& f) { f.SetHeight(value); });
}
std::int32_t TFontImp::GetPixelsPerInch() { return (FFont ? *FFont : DefaultFont()).PixelsPerInch(); }
void TFontImp::SetPixelsPerInch(std::int32_t value) {
  Change([&](TBitmap32Font& f) { f.SetPixelsPerInch(value); });
}
std::uint8_t TFontImp::GetCharset() { return (FFont ? *FFont : DefaultFont()).Charset; }
void TFontImp::SetCharset(std::uint8_t value) {
  Change([&](TBitmap32Font& f) { f.Charset = value; });
}
TColor TFontImp::GetColor() { return (FFont ? *FFont : DefaultFont()).Color; }
void TFontImp::SetColor(TColor value) {
  Change([&](TBitmap32Font& f) { f.Color = value; });
}
TFontPitch TFontImp::GetPitch() { return (FFont ? *FFont : DefaultFont()).Pitch; }
void TFontImp::SetPitch(TFontPitch value) {
  Change([&](TBitmap32Font& f) { f.Pitch = value; });
}
TFontStyles TFontImp::GetStyle() { return (FFont ? *FFont : DefaultFont()).Style; }
void TFontImp::SetStyle(TFontStyles value) {
  Change([&](TBitmap32Font& f) { f.Style = value; });
}

// Each of the eight setters notifies separately, so the owner sees intermediate states. A null
// source changes nothing, and neither does assigning to a detached font.
void TFontImp::Assign(IFont* source) {
  if (!source) return;
  // Height after size, and the resolution last, which keeps the height: the
  // source's height is what remains.
  SetName(source->GetName());
  SetSize(source->GetSize());
  SetHeight(source->GetHeight());
  SetPitch(source->GetPitch());
  SetStyle(source->GetStyle());
  SetColor(source->GetColor());
  SetCharset(source->GetCharset());
  SetPixelsPerInch(source->GetPixelsPerInch());
}
