#pragma once
// Dr. Halo CUT pictures: width and height (16 bits each), two reserved
// bytes, then one run-length line per row from the top. The file holds no
// colours: they come from the Dr. Halo palette file of the same name with the
// extension ".pal" when the picture is loaded from a file and that file
// exists; otherwise the picture shows as 256 grey levels.
//
// The palette file: 512-byte blocks; byte 12 holds the highest entry index;
// entries start at byte 40, three 16-bit values (red, green, blue) of which
// the low bytes are the colour; an entry never crosses into the next block.

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* SCUTFormatName = "CUT";

// The picture-format list's description.
inline constexpr TResourceString SCUTImages{"CUTGraphic.SCUTImages", "Dr. Halo Bilder"};

class TCUTGraphic : public TGraphicExGraphic {
  BV_CLASS(TCUTGraphic, TGraphicExGraphic)
public:
  // The format has no signature: never says yes.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The picture and, when it exists, the palette file beside it (the name
  // with ".pal", else ".PAL").
  void LoadFromFile(const std::string& fileName) override;

  // Width and height; false for data shorter than the header.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // Data shorter than the header leaves the bitmap empty. A line that
  // reaches past the end of the data raises "Stream Lesefehler in CUT
  // Datei.", a palette file too short for its entries "Bild konnte nicht
  // geladen werden. Palette in CUT Datei ist ungültig.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

  // The palette file of the load under way; empty outside a load from a file.
  const std::string& PaletteFile() const { return FPaletteFile; }

private:
  std::vector<TRGBQuad> LoadPalette() const;

  std::string FPaletteFile;
};
