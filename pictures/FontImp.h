#pragma once
// A bitmap's font offered as IFont.

#include "framework/FontInt.h"
#include "framework/InterfaceImp.h"

#include <functional>

struct TBitmap32Font;

// Holds the font without owning it. The owner detaches it before the font
// goes; a detached font answers the defaults of a new font and ignores changes.
class TFontImp : public TInterfaceImp, public IFont {
  BV_CLASS(TFontImp, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IFont)
 public:
  explicit TFontImp(TBitmap32Font* font, std::function<void()> onChange = {});

  void Detach();

  std::string GetName() override;
  void SetName(const std::string& value) override;
  std::int32_t GetSize() override;
  void SetSize(std::int32_t value) override;
  std::int32_t GetHeight() override;
  void SetHeight(std::int32_t value) override;
  std::uintptr_t GetHandle() override { return 0; }
  std::int32_t GetPixelsPerInch() override;
  void SetPixelsPerInch(std::int32_t value) override;
  std::uint8_t GetCharset() override;
  void SetCharset(std::uint8_t value) override;
  TColor GetColor() override;
  void SetColor(TColor value) override;
  TFontPitch GetPitch() override;
  void SetPitch(TFontPitch value) override;
  TFontStyles GetStyle() override;
  void SetStyle(TFontStyles value) override;
  void Assign(IFont* source) override;

 private:
  template <class TChange>
  void Change(TChange&& change);

  TBitmap32Font* FFont;
  std::function<void()> FOnChange;
};
