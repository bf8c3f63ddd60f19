#pragma once
// A font as an interface: how a bitmap's font crosses module boundaries.

#include "framework/vcl/Font.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

enum TFontPitch : std::uint8_t { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

struct IFont : IInterface {
  BV_GUID(IFont, "{80396061-858E-4D29-AE4C-055C7455BCA3}")
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  // Points.
  virtual std::int32_t GetSize() = 0;
  virtual void SetSize(std::int32_t value) = 0;
  // Pixels at the font's resolution; negative for a character height.
  virtual std::int32_t GetHeight() = 0;
  virtual void SetHeight(std::int32_t value) = 0;
  // There are no system font handles: always 0.
  virtual std::uintptr_t GetHandle() = 0;
  virtual std::int32_t GetPixelsPerInch() = 0;
  virtual void SetPixelsPerInch(std::int32_t value) = 0;
  virtual std::uint8_t GetCharset() = 0;
  virtual void SetCharset(std::uint8_t value) = 0;
  virtual TColor GetColor() = 0;
  virtual void SetColor(TColor value) = 0;
  virtual TFontPitch GetPitch() = 0;
  virtual void SetPitch(TFontPitch value) = 0;
  virtual TFontStyles GetStyle() = 0;
  virtual void SetStyle(TFontStyles value) = 0;
  // Copies name, size, height, pitch, style, colour, charset and resolution,
  // in that order; nil copies nothing.
  virtual void Assign(IFont* source) = 0;
};
