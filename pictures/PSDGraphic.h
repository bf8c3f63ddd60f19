#pragma once
// The Photoshop reader: Adobe Photoshop files (.psd, .pdd, version 1, all
// numbers big-endian) into the reader's bitmap.
//
// The bitmap shows the merged image stored after the layers (raw or
// PackBits); besides, the layer section is parsed into TPhotoshopLayers with
// a bitmap per layer, its name, masks, blending ranges and, for text layers,
// the text and warp descriptors. Resource 1032 gives the grid and guides.
//
// What a file becomes:
//   bitmap mode (1 bit)          1 bit, white at 0
//   grey, duotone 8 or 16 bits   8 bits with a grey palette
//   indexed 8 bits               8 bits with the file's palette
//   RGB, multichannel, Lab       24 bits (32 with an alpha channel; Lab 24)
//   CMYK                         24 bits
// 16-bit samples are reduced to 8 bits; 32-bit (float) files are refused.
//
// Every length, count and rectangle from the file is checked against the
// bytes there are before use; descriptors nest at most kMaxPSDDescriptorDepth
// deep.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Localizer.h"
#include "framework/vcl/ObjectList.h"
#include "pictures/GraphicEx.h"

// The format's names in the readers' messages.
inline constexpr const char* SPSDFormatName = "PSD/PDD";
inline constexpr const char* SPSDInvalidFormatName = "PSD or PDD";

// The picture-format list's description of "psd".
inline constexpr TResourceString SPhotoshopImages{"PSDGraphic.SPhotoshopImages", "Photoshop Bilder"};

// Descriptors within descriptors or lists deeper than this are refused as
// damaged layer data (a forged file could otherwise exhaust the stack).
inline constexpr int kMaxPSDDescriptorDepth = 32;

// A layer's blend mode, in the order of the file's keys "norm", "dark",
// "lite", "hue ", "sat ", "colr", "lum ", "mul ", "scrn", "diss", "over",
// "hLit", "sLit", "diff", "smud", "div ", "idiv". Keys not in this list read
// as lbmNormal.
enum TPSDLayerBlendMode : std::uint8_t {
  lbmNormal,
  lbmDarken,
  lbmLighten,
  lbmHue,
  lbmSaturation,
  lbmColor,
  lbmLuminosity,
  lbmMultiply,
  lbmScreen,
  lbmDissolve,
  lbmOverlay,
  lbmHardLight,
  lbmSoftLight,
  lbmDifference,
  lbmSmudge,
  lbmColorDodge,
  lbmColorBurn,
};

// Layer flags: the file's bits 0 and 1, and lfIrrelevantData when the file
// marks the pixel data as irrelevant to the appearance (bits 3 and 4 both set).
using TPSDLayerFlags = std::uint8_t;
inline constexpr TPSDLayerFlags lfTransparencyProtected = 1;
inline constexpr TPSDLayerFlags lfHidden = 2;
inline constexpr TPSDLayerFlags lfIrrelevantData = 4;

// One blending range: the two black and the two white values.
struct TPSDBlendRange {
  std::uint8_t Black1 = 0, Black2 = 0, White1 = 0, White2 = 0;
  bool operator==(const TPSDBlendRange&) const = default;
};

struct TPSDBlendRanges {
  TPSDBlendRange Source;
  TPSDBlendRange Destination;
  bool operator==(const TPSDBlendRanges&) const = default;
};

struct TPSDChannel {
  std::int16_t ChannelID = 0;  // 0, 1, 2, ... colour channels; -1 transparency; -2 layer mask
  std::uint32_t Size = 0;      // bytes of its pixel data in the file, compression included
  TPSDBlendRanges BlendRanges;
  // The decoded samples, width × height × bytes per sample (rows of
  // ⌈width ÷ 8⌉ bytes at one bit); empty for irrelevant or missing data.
  std::vector<std::uint8_t> Data;
};

struct TPSDLayerMask {
  std::int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  std::uint8_t DefaultColor = 0;
  std::uint8_t Flags = 0;
};

struct TPSDDescriptor;

// One typed value of a descriptor. Which fields hold it follows from Type:
//   "obj " "VlLs"         Items (each with its own Type; Key empty)
//   "Objc" "GlbO"         Descriptor
//   "doub"                Number
//   "UntF"                Unit (four letters) and Number
//   "TEXT" "Idnt" "name"  Text (UTF-8)
//   "Enmr" "enum"         ClassID (the type) and Text (the value)
//   "long" "indx"         Integer
//   "bool"                Boolean
//   "Clss" "GlbC"         Text (the name) and ClassID
//   "alis" "tdta"         Data
//   "prop"                Text (the name), ClassID and KeyID
//   "rele"                Text (the name), ClassID and Integer (the offset)
struct TPSDDescriptorItem {
  std::string Key;
  std::string Type;
  double Number = 0;
  std::int32_t Integer = 0;
  bool Boolean = false;
  std::string Unit;
  std::string Text;
  std::string ClassID;
  std::string KeyID;
  std::vector<std::uint8_t> Data;
  std::vector<TPSDDescriptorItem> Items;
  std::shared_ptr<TPSDDescriptor> Descriptor;
};

struct TPSDDescriptor {
  std::string Name;  // UTF-8
  std::string ClassID;
  std::vector<TPSDDescriptorItem> Items;
};

class TPSDGraphic;

class TPhotoshopLayer : public TObject {
  BV_CLASS(TPhotoshopLayer, TObject)
public:
  explicit TPhotoshopLayer(TPSDGraphic* graphic) : FGraphic(graphic) {}

  TPSDGraphic* Graphic() const { return FGraphic; }
  // The rectangle in the picture (right and bottom exclusive).
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }

  std::vector<TPSDChannel> Channels;
  TPSDLayerBlendMode BlendMode = lbmNormal;
  std::uint8_t Opacity = 255;
  bool Clipping = false;
  TPSDLayerFlags Flags = 0;
  TPSDLayerMask Mask;
  // The composite grey ranges; each channel holds its own.
  TPSDBlendRanges BlendRanges;
  // UTF-8: the Unicode name when the file has one, else the stored one.
  std::string Name;
  // The layer's pixels; empty when its pixel data is irrelevant.
  TBitmap* Bitmap() const { return FBitmap.get(); }

  // Text layers only (IsTextLayer): the transform xx, xy, yx, yy, tx, ty, the
  // text and warp descriptors and the bounds left, top, right, bottom.
  bool IsTextLayer = false;
  std::array<double, 6> Transform{};
  TPSDDescriptor TextDescriptor;
  TPSDDescriptor WarpDescriptor;
  std::array<double, 4> TextBounds{};

private:
  friend class TPSDGraphic;
  TPSDGraphic* FGraphic;
  std::unique_ptr<TBitmap> FBitmap;
};

// The layers of a picture, bottom first; owns them.
class TPhotoshopLayers : public TObjectList {
  BV_CLASS(TPhotoshopLayers, TObjectList)
public:
  explicit TPhotoshopLayers(TPSDGraphic* graphic) : TObjectList(true), FGraphic(graphic) {}

  TPSDGraphic* Graphic() const { return FGraphic; }
  TPhotoshopLayer* Items(int index) { return static_cast<TPhotoshopLayer*>(Get(index)); }

  // The global layer-mask information.
  std::uint16_t OverlayColorSpace = 0;
  std::array<std::uint16_t, 4> ColorComponents{};
  std::uint16_t MaskOpacity = 0;
  std::uint8_t MaskKind = 0;

private:
  TPSDGraphic* FGraphic;
};

struct TPSDGuide {
  float Position = 0;          // in pixels
  std::uint8_t Direction = 0;  // 0 vertical, 1 horizontal
};

class TPSDGraphic : public TGraphicExGraphic {
  BV_CLASS(TPSDGraphic, TGraphicExGraphic)
public:
  TPSDGraphic();
  ~TPSDGraphic() override;

  // More than 26 bytes, "8BPS" (letters in any case) and version 1.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The header's channels, size, depth and mode, and the merged image's
  // compression. False for a file that is not a Photoshop file.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // The merged image into the bitmap; the layers, grid and guides besides.
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

  // All channels of the file (SampleCount is capped at 4).
  std::uint16_t ChannelCount() const { return FChannels; }
  // 0 bitmap, 1 grey, 2 indexed, 3 RGB, 4 CMYK, 7 multichannel, 8 duotone, 9
  // Lab.
  std::uint16_t Mode() const { return FMode; }
  TPhotoshopLayers* Layers() const { return FLayers.get(); }
  float GridCycleX() const { return FGridCycleX; }
  float GridCycleY() const { return FGridCycleY; }
  const std::vector<TPSDGuide>& Guides() const { return FGuides; }

private:
  class TLoad;

  std::uint16_t FChannels = 0;
  std::uint16_t FMode = 0;
  std::unique_ptr<TPhotoshopLayers> FLayers;
  float FGridCycleX = 0;
  float FGridCycleY = 0;
  std::vector<TPSDGuide> FGuides;
};
