/*
 * Turns a Photoshop file held in memory into the graphic's bitmap and its list of layers. ReadInfo
 * judges the header and fills the image properties; LoadImage drops earlier layers and guides,
 * runs ReadInfo and then a TLoad, which relies on those properties. Run walks the file in order:
 * colour mode data, resources, layers, merged image, each read through a cursor limited to its own
 * length. Layers and merged image both get their rows from TPlanarData and share one colour
 * manager, so SetUpColors has to run again before each change of use. Damaged or unsupported data
 * ends the load with an exception.
 */
#include "pictures/PSDGraphic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "framework/vcl/PictureLimits.h"
#include "platform/StringConv.h"

namespace {

// The sum of what ReadPSDHeader consumes: 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26. IsOwnFormat demands
// more than this, so the header can be read without running out of data.
constexpr std::uint64_t kPSDHeaderSize = 26;

// Values as stored in the header. A number not listed, such as 5, becomes ssUnknown in SchemeOf
// and is then refused by Run.
enum : std::uint16_t {
  kModeBitmap = 0,
  kModeGray = 1,
  kModeIndexed = 2,
  kModeRGB = 3,
  kModeCMYK = 4,
  kModeMultichannel = 7,
  kModeDuotone = 8,
  kModeLab = 9,
};

// The position of a key is cast straight to TPSDLayerBlendMode, so both lists must keep the same
// order. Trailing blanks belong to the keys, which are compared as four characters.
constexpr std::array<std::string_view, 17> kBlendKeys{"norm", "dark", "lite", "hue ", "sat ", "colr",
                                                      "lum ", "mul ", "scrn", "diss", "over", "hLit",
                                                      "sLit", "diff", "smud", "div ", "idiv"};

// Holds the raw header values; depth, mode and size are checked in Run, not while reading.
struct TPSDHeader {
  std::uint16_t Channels = 0;
  std::uint32_t Height = 0;
  std::uint32_t Width = 0;
  std::uint16_t Depth = 0;
  std::uint16_t Mode = 0;
};

[[noreturn]] void LayerDataError() { GraphicExError(SInvalidLayerData); }
[[noreturn]] void CompressionError() {
  GraphicExError(SUnsupportedFeature, LoadResString(SCompressionFormat), SPSDFormatName);
}

// The reads must stay in this order, which is the file's: height comes before width.
TPSDHeader ReadPSDHeader(TByteCursor& file) {
  TPSDHeader header;
  file.Skip(4 + 2 + 6);  // signature, version, reserved
  header.Channels = file.ReadBE<std::uint16_t>();
  header.Height = file.ReadBE<std::uint32_t>();
  header.Width = file.ReadBE<std::uint32_t>();
  header.Depth = file.ReadBE<std::uint16_t>();
  header.Mode = file.ReadBE<std::uint16_t>();
  return header;
}

// The part of the file a section's 32-bit length covers.
TByteCursor Section(TByteCursor& file) { return file.Take(file.ReadBE<std::uint32_t>()); }

// The explicit length keeps zero bytes in the string, so the result has four characters whatever
// the file holds.
std::string FourCC(TByteCursor& data) {
  const auto bytes = data.ReadBytes(4);
  return std::string(reinterpret_cast<const char*>(bytes.data()), 4);
}

// Expects the channel count already capped at 4 by ReadInfo. An RGB file with 6 channels therefore
// arrives as 4 and becomes ssRGBA, while a grey file with 3 channels has no scheme and gives
// ssUnknown.
TSampleScheme SchemeOf(std::uint16_t mode, int channels) {
  switch (mode) {
    case kModeBitmap: return ssGray;
    case kModeGray:
    case kModeDuotone: return channels == 1 ? ssGray : channels == 2 ? ssGrayAlpha : ssUnknown;
    case kModeIndexed: return channels == 1 ? ssIndexed : channels == 2 ? ssIndexedAlpha : ssUnknown;
    case kModeRGB:
    case kModeMultichannel: return channels == 3 ? ssRGB : channels == 4 ? ssRGBA : ssUnknown;
    case kModeCMYK: return channels == 4 ? ssCMYK : ssUnknown;
    case kModeLab: return channels >= 3 ? ssLab : ssUnknown;
    default: return ssUnknown;
  }
}

// Sets the colour manager up for pictures (or layers) of the scheme with
// that many channels (at most 4) of depth bits.
void SetUpColors(TColorManager& colors, TSampleScheme scheme, int channels, int depth) {
  // Input and output start out alike; the cases below change what the converter has to reorder,
  // convert or leave out.
  TSampleScheme input = scheme, output = scheme;
  int samples = channels, outputSamples = channels;
  TSampleFlags flags = sfSwapBytes;
  switch (scheme) {
    case ssIndexed:
    case ssIndexedAlpha:
      // Only the index plane is shown.
      input = output = ssIndexed;
      // One sample even when the file has an alpha channel, in step with PlaneCount, which then
      // supplies a single plane.
      samples = outputSamples = 1;
      break;
    case ssGray:
    case ssGrayAlpha:
      input = output = ssGray;
      samples = outputSamples = 1;
      break;
    case ssRGB:
    case ssRGBA:
      // The channel count decides, not the scheme passed in. The planes arrive in red, green, blue
      // order, and the bitmap wants blue first.
      input = channels >= 4 ? ssRGBA : ssRGB;
      output = channels >= 4 ? ssBGRA : ssBGR;
      samples = outputSamples = channels >= 4 ? 4 : 3;
      break;
    case ssCMYK:
      output = ssBGR;
      // Four ink planes go in and three colour samples come out, so the two counts differ here.
      samples = 4;
      outputSamples = 3;
      break;
    case ssLab:
      // The Lab conversion writes no alpha, so a fourth channel is not
      // shown: the picture stays opaque.
      flags |= sfLabBytes | sfLabOffset;
      output = ssBGR;
      samples = outputSamples = 3;
      break;
    default: GraphicExError(SInvalidColorFormat, SPSDFormatName);
  }
  colors.SetInputFlags(flags);
  colors.SetInputBits(depth);
  // 16-bit samples are reduced to 8 bits; depths 1 and 8 keep their size.
  colors.SetOutputBits(depth == 16 ? 8 : depth);
  colors.SetInputScheme(input);
  colors.SetOutputScheme(output);
  colors.SetInputSamples(samples);
  colors.SetOutputSamples(outputSamples);
}

// Planes (one per sample) the converter reads for the scheme: count.
int PlaneCount(TSampleScheme scheme, int channels) {
  // Must agree with the sample counts SetUpColors sets, because the converter reads that many
  // planes. Run also uses the result as the least number of channels a file must have.
  switch (scheme) {
    case ssRGB:
    case ssRGBA: return channels >= 4 ? 4 : 3;
    case ssCMYK: return 4;
    case ssLab: return 3;
    default: return 1;
  }
}

// Unpacks one PackBits row into target, which it fills as far as the data goes.
void UnpackRow(TPackbitsRLEDecoder& decoder, std::span<const std::uint8_t> packed, std::span<std::uint8_t> target) {
  const std::uint8_t* source = packed.data();
  std::uint8_t* dest = target.data();
  decoder.Unpack(source, dest, static_cast<std::int64_t>(packed.size()), static_cast<std::int64_t>(target.size()));
}

// The fewest packed bytes a PackBits row of rowBytes bytes can take: a run
// of up to 128 bytes needs two.
std::uint64_t MinimumPackedRow(std::uint64_t rowBytes) { return 2 * ((rowBytes + 127) / 128); }

// Planar sample data (raw or PackBits) of `planes` planes of `rows` rows of
// rowBytes bytes: where each row of each plane starts and how long it is,
// checked against the data there is before anything is decoded.
class TPlanarData {
public:
  // data starts at the 16-bit compression.
  TPlanarData(TByteCursor data, std::uint64_t planes, std::uint64_t rows, std::uint64_t rowBytes)
      : FRowBytes(rowBytes) {
    // The cursor is a copy, so reading here does not move the caller's position.
    FCompression = data.ReadBE<std::uint16_t>();
    // Just 0 (raw) and 1 (PackBits) can be decoded. ReadInfo still reports 2 and 3 as zip
    // packings, but loading such data stops here.
    if (FCompression > 1) CompressionError();
    // At most a 16-bit number of planes times a 32-bit number of rows, which fits 64 bits without
    // overflow.
    const std::uint64_t count = planes * rows;
    if (FCompression == 0) {
      // Empty rows take no bytes, however many there are.
      if (rowBytes == 0) return;
      // Dividing the remaining bytes avoids the overflow that count * rowBytes could have, and the
      // check comes before memory is reserved for count rows.
      if (count > data.Remaining() / rowBytes) RaiseStreamReadError(SPSDFormatName);
      FRows.reserve(count);
      for (std::uint64_t i = 0; i < count; ++i) FRows.push_back(data.ReadBytes(rowBytes));
      return;
    }
    // Each row has a 16-bit packed length, so the table alone needs count * 2 bytes. This must be
    // known before the vector of that size is made.
    if (count > data.Remaining() / 2) RaiseStreamReadError(SPSDFormatName);
    TByteCursor counts = data.Take(count * 2);
    std::vector<std::uint16_t> lengths(count);
    std::uint64_t total = 0;
    // The lengths of all rows of all planes stand together before the first packed row. Each one
    // is stored and added to the total in the same expression.
    for (std::uint16_t& length : lengths) total += length = counts.ReadBE<std::uint16_t>();
    if (total > data.Remaining()) RaiseStreamReadError(SPSDFormatName);
    // Rows too short to hold their bytes would leave a large picture from a
    // few bytes of file.
    if (total < count * MinimumPackedRow(rowBytes)) GraphicExError(SDecompressionError, SPSDFormatName);
    FRows.reserve(count);
    // The total was checked above, so these reads stay within the data.
    for (const std::uint16_t length : lengths) FRows.push_back(data.ReadBytes(length));
  }

  // Row `row` of plane `plane` unpacked into target (rowBytes bytes).
  void Row(std::uint64_t plane, std::uint64_t rows, std::uint64_t row, std::span<std::uint8_t> target) {
    // The rows argument must be the number given to the constructor: with 100 rows, row 5 of plane
    // 2 is entry 205. An entry that does not exist, as with empty rows, leaves target untouched,
    // so callers clear it first.
    if (plane * rows + row >= FRows.size()) return;
    const std::span<const std::uint8_t> stored = FRows[plane * rows + row];
    if (FCompression == 0) {
      const std::size_t count = std::min<std::size_t>(stored.size(), target.size());
      if (count != 0) std::memcpy(target.data(), stored.data(), count);
    } else
      UnpackRow(FDecoder, stored, target.first(std::min<std::size_t>(target.size(), FRowBytes)));
  }

private:
  std::uint16_t FCompression = 0;
  std::uint64_t FRowBytes;
  // Views into the file's memory, not copies: all rows of plane 0, then those of plane 1, and so
  // on. The memory has to stay in place as long as this object is used.
  std::vector<std::span<const std::uint8_t>> FRows;
  TPackbitsRLEDecoder FDecoder;
};

// Rounds up to whole bytes: 10 pixels at 1 bit take (10 + 7) / 8 = 2 bytes, at 16 bits (160 + 7) /
// 8 = 20.
std::uint64_t RowBytesOf(std::uint64_t width, int depth) { return (width * depth + 7) / 8; }

// --- descriptors ---

// A 32-bit length and that many characters, or four characters when the
// length is 0.
std::string ReadIdentifier(TByteCursor& data) {
  std::uint32_t length = data.ReadBE<std::uint32_t>();
  if (length == 0) length = 4;
  const auto bytes = data.ReadBytes(length);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string ReadUnicode(TByteCursor& data) {
  // The count is in UTF-16 units of two bytes, hence the comparison with half of the remaining
  // data.
  const std::uint32_t count = data.ReadBE<std::uint32_t>();
  if (count > data.Remaining() / 2) RaiseStreamReadError(SPSDFormatName);
  std::string text = data.ReadUtf16BE(count);
  // Photoshop ends most of its strings with a NUL.
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Declared ahead because descriptors and values contain each other, and the two functions call one
// another.
void ReadDescriptor(TByteCursor& data, TPSDDescriptor& descriptor, int depth);

// Needs item.Type to be set and picks the layout from it. The depth is the nesting level of the
// item; it grows by one for each list or descriptor entered.
void ReadValue(TByteCursor& data, TPSDDescriptorItem& item, int depth) {
  const std::string& type = item.Type;
  if (type == "obj " || type == "VlLs") {
    // Counting starts at 0, so levels 0 to 31 are accepted and a list at level 32 is refused
    // before the recursion goes on.
    if (depth >= kMaxPSDDescriptorDepth) LayerDataError();
    const std::uint32_t count = data.ReadBE<std::uint32_t>();
    // Each item takes at least its four-letter type.
    if (count > data.Remaining() / 4) RaiseStreamReadError(SPSDFormatName);
    for (std::uint32_t i = 0; i < count; ++i) {
      // Adding an element can move its earlier siblings, so this reference is good for one turn of
      // the loop only.
      TPSDDescriptorItem& child = item.Items.emplace_back();
      child.Type = FourCC(data);
      ReadValue(data, child, depth + 1);
    }
  } else if (type == "Objc" || type == "GlbO") {
    if (depth >= kMaxPSDDescriptorDepth) LayerDataError();
    // The item holds a pointer because a descriptor itself contains items, so it cannot be stored
    // inside one by value.
    item.Descriptor = std::make_shared<TPSDDescriptor>();
    ReadDescriptor(data, *item.Descriptor, depth + 1);
  } else if (type == "doub") {
    item.Number = data.ReadBE<double>();
  } else if (type == "UntF") {
    item.Unit = FourCC(data);
    item.Number = data.ReadBE<double>();
  } else if (type == "TEXT" || type == "Idnt" || type == "name") {
    item.Text = ReadUnicode(data);
  } else if (type == "Enmr" || type == "enum") {
    // The class comes first in the file, then the value; both are identifiers, so swapping the
    // calls would go unnoticed.
    item.ClassID = ReadIdentifier(data);
    item.Text = ReadIdentifier(data);
  } else if (type == "long" || type == "indx") {
    item.Integer = data.ReadBE<std::int32_t>();
  } else if (type == "bool") {
    item.Boolean = data.ReadByte() != 0;
  } else if (type == "Clss" || type == "GlbC") {
    item.Text = ReadUnicode(data);
    item.ClassID = ReadIdentifier(data);
  } else if (type == "alis" || type == "tdta") {
    // The bytes are copied, so they stay valid after the file's memory is gone.
    const auto bytes = data.ReadBytes(data.ReadBE<std::uint32_t>());
    item.Data.assign(bytes.begin(), bytes.end());
  } else if (type == "prop") {
    item.Text = ReadUnicode(data);
    item.ClassID = ReadIdentifier(data);
    item.KeyID = ReadIdentifier(data);
  } else if (type == "rele") {
    item.Text = ReadUnicode(data);
    item.ClassID = ReadIdentifier(data);
    item.Integer = data.ReadBE<std::int32_t>();
  } else {
    // An unknown type has no length that would allow skipping it, so nothing behind it could be
    // located.
    LayerDataError();
  }
}

// Does no depth check of its own: its items are read at the depth passed in, and ReadValue refuses
// a list or descriptor that would go too deep.
void ReadDescriptor(TByteCursor& data, TPSDDescriptor& descriptor, int depth) {
  descriptor.Name = ReadUnicode(data);
  descriptor.ClassID = ReadIdentifier(data);
  const std::uint32_t count = data.ReadBE<std::uint32_t>();
  // Each item takes at least a key and a type.
  if (count > data.Remaining() / 8) RaiseStreamReadError(SPSDFormatName);
  for (std::uint32_t i = 0; i < count; ++i) {
    TPSDDescriptorItem& item = descriptor.Items.emplace_back();
    item.Key = ReadIdentifier(data);
    item.Type = FourCC(data);
    ReadValue(data, item, depth);
  }
}

TPSDBlendRange ReadRange(TByteCursor& data) {
  TPSDBlendRange range;
  range.Black1 = data.ReadByte();
  range.Black2 = data.ReadByte();
  range.White1 = data.ReadByte();
  range.White2 = data.ReadByte();
  return range;
}

// Two ranges of four bytes each, which is the 8 bytes ReadExtraData asks for before calling this.
TPSDBlendRanges ReadRanges(TByteCursor& data) {
  TPSDBlendRanges ranges;
  ranges.Source = ReadRange(data);
  ranges.Destination = ReadRange(data);
  return ranges;
}

}  // namespace

// --- one load ---

class TPSDGraphic::TLoad {
public:
  TLoad(TPSDGraphic& graphic, const std::uint8_t* memory, std::uint64_t size)
      : FGraphic(graphic), FFile(memory, size, SPSDFormatName) {}

  void Run();

private:
  void ReadColorModeData(TByteCursor data);
  void ReadResources(TByteCursor data);
  void ReadGridAndGuides(TByteCursor data);
  void ReadLayerSection(TByteCursor data);
  void ReadLayerRecord(TByteCursor& data, TPhotoshopLayer& layer);
  void ReadExtraData(TByteCursor data, TPhotoshopLayer& layer);
  void ReadTextLayer(TByteCursor data, TPhotoshopLayer& layer);
  void ReadChannelData(TByteCursor& data, TPhotoshopLayer& layer);
  void MakeLayerBitmap(TPhotoshopLayer& layer);
  void ReadComposite(TByteCursor data);

  TPSDGraphic& FGraphic;
  // Moves forward as sections are taken from it, so the calls in Run cannot change places.
  TByteCursor FFile;
  TPSDHeader FHeader;
  TSampleScheme FScheme = ssUnknown;
  int FSamples = 0;  // channels capped at 4
  // Filled by ReadColorModeData before layers and merged image need it. It stays empty for the
  // colour schemes, and then no palette is set.
  std::vector<TRGBQuad> FPalette;
};

// ReadInfo must have run for the same data, because scheme and sample count come from the image
// properties. The header is read again to get past it and to have the uncapped values.
void TPSDGraphic::TLoad::Run() {
  FHeader = ReadPSDHeader(FFile);
  FScheme = FGraphic.FImageProperties.Scheme;
  FSamples = FGraphic.FImageProperties.SampleCount;
  const int depth = FHeader.Depth;
  // Bitmap mode takes 1 bit, indexed mode 8 bits and the others 8 or 16, so 32-bit files fail
  // here.
  const bool depthOk = FHeader.Mode == kModeBitmap    ? depth == 1
                       : FHeader.Mode == kModeIndexed ? depth == 8
                                                      : depth == 8 || depth == 16;
  // The channel check matters for bitmap mode, which SchemeOf maps to ssGray whatever the count: a
  // bitmap file with 0 channels is refused by this comparison alone.
  if (!depthOk || FScheme == ssUnknown || FHeader.Channels < PlaneCount(FScheme, FSamples))
    GraphicExError(SInvalidColorFormat, SPSDFormatName);
  // The size has to pass before any buffer or bitmap is made from it.
  if (!PictureSizeAllowed(FHeader.Width, FHeader.Height)) GraphicExError(SInvalidImage, SPSDInvalidFormatName);

  TColorManager& colors = *FGraphic.FColorManager;
  // Needed before the colour mode data, since the palettes are made by the colour manager.
  SetUpColors(colors, FScheme, FSamples, depth);

  ReadColorModeData(Section(FFile));
  ReadResources(Section(FFile));
  ReadLayerSection(Section(FFile));
  // MakeLayerBitmap leaves the manager set up for the last layer, whose scheme can differ from the
  // picture's, so the picture's set-up is restored.
  SetUpColors(colors, FScheme, FSamples, depth);
  ReadComposite(FFile.Take(FFile.Remaining()));
}

void TPSDGraphic::TLoad::ReadColorModeData(TByteCursor data) {
  TColorManager& colors = *FGraphic.FColorManager;
  if (FScheme == ssIndexed || FScheme == ssIndexedAlpha) {
    // The palette is stored by component: 768 bytes give 256 reds, then 256 greens, then 256
    // blues. The three reads below must keep that order.
    const std::uint64_t third = data.Size() / 3;
    const auto red = data.ReadBytes(third), green = data.ReadBytes(third), blue = data.ReadBytes(third);
    const TSampleRow planes[3] = {red, green, blue};
    // Entries the data does not hold stay black.
    FPalette = colors.MakeColorPalette(std::span<const TSampleRow>(planes), 2, 256, false);
  } else if (FScheme == ssGray || FScheme == ssGrayAlpha) {
    // The argument is true for bitmap mode, where 0 stands for white.
    FPalette = colors.MakeGrayPalette(FHeader.Mode == kModeBitmap);
  }
}

void TPSDGraphic::TLoad::ReadResources(TByteCursor data) {
  // The smallest resource has 12 bytes: signature 4, identifier 2, empty name with padding 2,
  // length 4.
  while (data.Remaining() >= 12) {
    // Another signature ends the walk without an error; resources read so far are kept.
    if (FourCC(data) != "8BIM") break;
    const std::uint16_t id = data.ReadBE<std::uint16_t>();
    const std::uint8_t nameLength = data.ReadByte();
    // The length byte and the name take an even number of bytes.
    data.Skip(nameLength + ((nameLength + 1) % 2));
    const std::uint32_t length = data.ReadBE<std::uint32_t>();
    // Taking the whole resource first puts data behind it, however much of it is read below.
    TByteCursor resource = data.Take(length);
    // Odd lengths are followed by a padding byte, which the last resource may lack.
    if (length % 2 != 0 && !data.AtEnd()) data.Skip(1);
    if (id == 1032) ReadGridAndGuides(resource);
  }
}

void TPSDGraphic::TLoad::ReadGridAndGuides(TByteCursor data) {
  data.Skip(4);  // version
  // Positions count in 1/32 of a pixel: a stored 576 gives 18. The division is done in double, so
  // fractions survive.
  FGraphic.FGridCycleX = static_cast<float>(data.ReadBE<std::uint32_t>() / 32.0);
  FGraphic.FGridCycleY = static_cast<float>(data.ReadBE<std::uint32_t>() / 32.0);
  const std::uint32_t count = data.ReadBE<std::uint32_t>();
  // A guide takes 5 bytes, four for the position and one for the direction.
  if (count > data.Remaining() / 5) RaiseStreamReadError(SPSDFormatName);
  FGraphic.FGuides.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    TPSDGuide guide;
    // Signed, unlike the grid cycles, so a guide may lie at a negative position.
    guide.Position = static_cast<float>(data.ReadBE<std::int32_t>() / 32.0);
    guide.Direction = data.ReadByte();
    FGraphic.FGuides.push_back(guide);
  }
}

void TPSDGraphic::TLoad::ReadLayerSection(TByteCursor data) {
  if (data.AtEnd()) return;
  TByteCursor info = Section(data);
  TPhotoshopLayers& layers = *FGraphic.FLayers;
  if (!info.AtEnd()) {
    // A negative count says the first alpha channel holds the merged
    // image's transparency; the layers are the same.
    const int count = std::abs(static_cast<int>(info.ReadBE<std::int16_t>()));
    // The file holds the records of all layers first and their pixel data afterwards, hence
    // separate loops instead of one per layer.
    for (int i = 0; i < count; ++i) {
      auto* layer = NewObject<TPhotoshopLayer>(&FGraphic);
      // The list owns its layers, so adding the layer before reading its record means an exception
      // there does not leak it.
      layers.Add(layer);
      ReadLayerRecord(info, *layer);
    }
    // Must follow the order of the records, since the channel data carries no layer number of its
    // own.
    for (int i = 0; i < count; ++i) ReadChannelData(info, *layers.Items(i));
    for (int i = 0; i < count; ++i) MakeLayerBitmap(*layers.Items(i));
  }
  if (data.Remaining() >= 4) {
    TByteCursor mask = Section(data);
    // The fields read below take 2 + 4 * 2 + 2 + 1 = 13 bytes; shorter data is passed over.
    if (mask.Remaining() >= 13) {
      layers.OverlayColorSpace = mask.ReadBE<std::uint16_t>();
      for (std::uint16_t& component : layers.ColorComponents) component = mask.ReadBE<std::uint16_t>();
      layers.MaskOpacity = mask.ReadBE<std::uint16_t>();
      layers.MaskKind = mask.ReadByte();
    }
  }
}

void TPSDGraphic::TLoad::ReadLayerRecord(TByteCursor& data, TPhotoshopLayer& layer) {
  layer.Top = data.ReadBE<std::int32_t>();
  layer.Left = data.ReadBE<std::int32_t>();
  layer.Bottom = data.ReadBE<std::int32_t>();
  layer.Right = data.ReadBE<std::int32_t>();
  // Computed in 64 bits, because the distance between two 32-bit edges can exceed 32 bits before
  // the size has been checked.
  const std::int64_t width = std::int64_t(layer.Right) - layer.Left, height = std::int64_t(layer.Bottom) - layer.Top;
  if (!PictureSizeAllowed(width, height)) LayerDataError();
  const std::uint16_t channels = data.ReadBE<std::uint16_t>();
  // A channel entry has 6 bytes: a 2-byte identifier and a 4-byte size.
  if (channels > data.Remaining() / 6) RaiseStreamReadError(SPSDFormatName);
  layer.Channels.resize(channels);
  for (TPSDChannel& channel : layer.Channels) {
    channel.ChannelID = data.ReadBE<std::int16_t>();
    channel.Size = data.ReadBE<std::uint32_t>();
  }
  if (FourCC(data) != "8BIM") LayerDataError();
  const std::string key = FourCC(data);
  const auto found = std::find(kBlendKeys.begin(), kBlendKeys.end(), key);
  // The index of the key is the enum value: "mul " stands at index 7, which is lbmMultiply.
  layer.BlendMode = found == kBlendKeys.end() ? lbmNormal : static_cast<TPSDLayerBlendMode>(found - kBlendKeys.begin());
  layer.Opacity = data.ReadByte();
  layer.Clipping = data.ReadByte() != 0;
  const std::uint8_t flags = data.ReadByte();
  // Flags of 0x1A, for example, give 2 (lfHidden) here, and the next line makes it 6 because bits
  // 3 and 4 are both set.
  layer.Flags = flags & 3;
  if ((flags & 0x18) == 0x18) layer.Flags |= lfIrrelevantData;
  data.Skip(1);  // filler
  // The section is taken as a whole, so the next record is found even if ReadExtraData stops
  // early.
  ReadExtraData(Section(data), layer);
}

void TPSDGraphic::TLoad::ReadExtraData(TByteCursor data, TPhotoshopLayer& layer) {
  TByteCursor mask = Section(data);
  // Four 4-byte edges, the default colour and the flags make 18 bytes. Anything behind them is
  // ignored, and a shorter mask leaves the defaults.
  if (mask.Remaining() >= 18) {
    layer.Mask.Top = mask.ReadBE<std::int32_t>();
    layer.Mask.Left = mask.ReadBE<std::int32_t>();
    layer.Mask.Bottom = mask.ReadBE<std::int32_t>();
    layer.Mask.Right = mask.ReadBE<std::int32_t>();
    layer.Mask.DefaultColor = mask.ReadByte();
    layer.Mask.Flags = mask.ReadByte();
  }

  TByteCursor ranges = Section(data);
  // The first pair belongs to the composite grey, the following ones to the channels in record
  // order. Missing pairs stay zero.
  if (ranges.Remaining() >= 8) layer.BlendRanges = ReadRanges(ranges);
  for (std::size_t i = 0; i < layer.Channels.size() && i < 5 && ranges.Remaining() >= 8; ++i)
    layer.Channels[i].BlendRanges = ReadRanges(ranges);

  // A name of 5 characters takes 6 bytes with its length byte and is followed by 2 of padding; a
  // name of 3 takes 4 and needs none.
  const std::uint8_t nameLength = data.ReadByte();
  const auto name = data.ReadBytes(nameLength);
  layer.Name = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  // The length byte and the name take a multiple of four bytes.
  data.Skip(std::min<std::uint64_t>((4 - (nameLength + 1) % 4) % 4, data.Remaining()));

  // Signature, key and length take 12 bytes, so a shorter rest cannot hold another block.
  while (data.Remaining() >= 12) {
    const std::string signature = FourCC(data);
    if (signature != "8BIM" && signature != "8B64") break;
    const std::string key = FourCC(data);
    // Taken whole before the key is looked at, which is how blocks with other keys are skipped.
    TByteCursor block = Section(data);
    if (key == "luni") {
      // Comes after the stored name was set and replaces it.
      layer.Name = ReadUnicode(block);
    } else if (key == "TySh") {
      ReadTextLayer(block, layer);
    }
  }
}

void TPSDGraphic::TLoad::ReadTextLayer(TByteCursor data, TPhotoshopLayer& layer) {
  data.Skip(2);  // version
  for (double& value : layer.Transform) value = data.ReadBE<double>();
  data.Skip(2 + 4);  // text version, descriptor version
  // Nesting is counted afresh from 0 for each of the two descriptors.
  ReadDescriptor(data, layer.TextDescriptor, 0);
  data.Skip(2 + 4);  // warp version, descriptor version
  ReadDescriptor(data, layer.WarpDescriptor, 0);
  for (double& value : layer.TextBounds) value = data.ReadBE<double>();
  // Set last, when transform, descriptors and bounds have all been read.
  layer.IsTextLayer = true;
}

void TPSDGraphic::TLoad::ReadChannelData(TByteCursor& data, TPhotoshopLayer& layer) {
  const std::uint64_t width = static_cast<std::uint64_t>(layer.Width());
  const std::uint64_t height = static_cast<std::uint64_t>(layer.Height());
  const std::uint64_t rowBytes = RowBytesOf(width, FHeader.Depth);
  for (TPSDChannel& channel : layer.Channels) {
    // Taken even for channels that are then skipped, as the next channel starts right behind it.
    TByteCursor stored = data.Take(channel.Size);
    // Fewer than 2 bytes cannot hold the compression word. Data stays empty for such a channel.
    if ((layer.Flags & lfIrrelevantData) != 0 || stored.Remaining() < 2) continue;
    // The layer mask (-2) has the mask's rectangle, not the layer's; it is not
    // shown.
    if (channel.ChannelID < -1) continue;
    // Each layer channel has a compression word and row lengths of its own, so it is read as a
    // single plane; the merged image has one word for all its planes.
    TPlanarData planar(stored, 1, height, rowBytes);
    // Zeros stand in for whatever a packed row does not fill.
    channel.Data.assign(rowBytes * height, 0);
    for (std::uint64_t y = 0; y < height; ++y)
      planar.Row(0, height, y, std::span<std::uint8_t>(channel.Data.data() + y * rowBytes, rowBytes));
  }
}

void TPSDGraphic::TLoad::MakeLayerBitmap(TPhotoshopLayer& layer) {
  if ((layer.Flags & lfIrrelevantData) != 0) return;
  const int width = layer.Width(), height = layer.Height();
  const std::uint64_t rowBytes = RowBytesOf(static_cast<std::uint64_t>(width), FHeader.Depth);

  // The planes by channel identifier: colour channels 0 to 3, transparency -1.
  auto plane = [&](int id) -> const TPSDChannel* {
    // The size test leaves out channels that were skipped and have no samples. Callers get nullptr
    // for a missing plane and must check for it.
    for (const TPSDChannel& channel : layer.Channels)
      if (channel.ChannelID == id && channel.Data.size() == rowBytes * static_cast<std::uint64_t>(height))
        return &channel;
    return nullptr;
  };
  std::vector<const TPSDChannel*> planes;
  TSampleScheme scheme = FScheme;
  switch (FScheme) {
    case ssRGB:
    case ssRGBA:
      planes = {plane(0), plane(1), plane(2)};
      // A layer's own transparency channel decides between 24 and 32 bits, not the scheme of the
      // picture.
      if (const TPSDChannel* alpha = plane(-1)) {
        planes.push_back(alpha);
        scheme = ssRGBA;
      } else {
        scheme = ssRGB;
      }
      break;
    case ssCMYK: planes = {plane(0), plane(1), plane(2), plane(3)}; break;
    case ssLab: planes = {plane(0), plane(1), plane(2)}; break;
    default: planes = {plane(0)}; break;
  }

  TColorManager& colors = *FGraphic.FColorManager;
  // Missing planes are in the list as nullptr and still count, so the set-up fits the scheme even
  // when nothing can be drawn.
  SetUpColors(colors, scheme, static_cast<int>(planes.size()), FHeader.Depth);
  layer.FBitmap.reset(NewObject<TBitmap>());
  TBitmap& bitmap = *layer.FBitmap;
  bitmap.SetPixelFormat(colors.PixelFormatFor(TColorSide::Output));
  if (!FPalette.empty()) bitmap.SetPalette(FPalette);
  bitmap.SetSize(width, height);
  if (std::find(planes.begin(), planes.end(), nullptr) != planes.end()) return;  // channels missing: left blank

  // Inverted ink values go into copies, so the channels' Data keeps the samples as stored.
  // Inverting bytewise also suits 16 bits: 0x1234 becomes 0xEDCB, which is 65535 - 0x1234.
  std::vector<std::vector<std::uint8_t>> inverted;
  if (FScheme == ssCMYK) {
    for (const TPSDChannel* channel : planes) {
      inverted.push_back(channel->Data);
      for (std::uint8_t& value : inverted.back()) value = static_cast<std::uint8_t>(255 - value);
    }
  }
  std::vector<TSampleRow> rows(planes.size());
  for (int y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < planes.size(); ++i) {
      // Rows follow each other without gaps, so row y starts y * rowBytes into the plane.
      const std::uint8_t* base = inverted.empty() ? planes[i]->Data.data() : inverted[i].data();
      rows[i] = TSampleRow(base + static_cast<std::uint64_t>(y) * rowBytes, rowBytes);
    }
    colors.TranslateRow(rows, std::span<std::uint8_t>(bitmap.ScanLine(y), static_cast<std::size_t>(bitmap.RowPitch())),
                        width, 0xFF);
  }
}

void TPSDGraphic::TLoad::ReadComposite(TByteCursor data) {
  const std::uint64_t width = FHeader.Width, height = FHeader.Height;
  const std::uint64_t rowBytes = RowBytesOf(width, FHeader.Depth);
  const int planeCount = PlaneCount(FScheme, FSamples);
  // All channels of the file count here, not just those shown: the row lengths of extra channels
  // also stand before the packed data. Short data raises here, before the bitmap gets its size.
  TPlanarData planar(data, FHeader.Channels, height, rowBytes);

  TColorManager& colors = *FGraphic.FColorManager;
  FGraphic.SetPixelFormat(colors.PixelFormatFor(TColorSide::Output));
  if (!FPalette.empty()) FGraphic.SetPalette(FPalette);
  FGraphic.SetSize(static_cast<int>(width), static_cast<int>(height));

  std::vector<std::vector<std::uint8_t>> buffers(planeCount, std::vector<std::uint8_t>(rowBytes));
  // These are views of the buffers, made once; the buffers are refilled for each row and must not
  // be resized.
  std::vector<TSampleRow> rows(buffers.begin(), buffers.end());
  for (std::uint64_t y = 0; y < height; ++y) {
    for (int i = 0; i < planeCount; ++i) {
      // A packed row may end early, and without clearing the remains of the row above would show.
      std::fill(buffers[i].begin(), buffers[i].end(), 0);
      planar.Row(i, height, y, buffers[i]);
      if (FScheme == ssCMYK)
        for (std::uint8_t& value : buffers[i]) value = static_cast<std::uint8_t>(255 - value);
    }
    const std::span<std::uint8_t> target(FGraphic.ScanLine(static_cast<int>(y)),
                                         static_cast<std::size_t>(FGraphic.RowPitch()));
    // 1-bit rows are copied as they are, bypassing the converter; the palette makes 0 white.
    if (FHeader.Mode == kModeBitmap) {
      // Rows of a picture 0 pixels wide have no memory to copy from or to.
      const std::size_t count = std::min<std::size_t>(target.size(), rowBytes);
      if (count > 0) std::memcpy(target.data(), buffers[0].data(), count);
    } else
      colors.TranslateRow(rows, target, static_cast<std::int64_t>(width), 0xFF);
  }
}

// --- the reader ---

TPSDGraphic::TPSDGraphic() : FLayers(NewObject<TPhotoshopLayers>(this)) {}

TPSDGraphic::~TPSDGraphic() = default;

bool TPSDGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  // The size check also covers the reads of memory[0] to memory[5] below.
  if (memory == nullptr || size <= kPSDHeaderSize) return false;
  static constexpr char kSignature[] = "8BPS";
  for (int i = 0; i < 4; ++i) {
    const char expected = kSignature[i];
    const bool letter = expected >= 'A' && expected <= 'Z';
    // Clearing bit 0x20 turns a lower-case letter into its capital: 'p' (0x70) becomes 'P' (0x50).
    // The digit is compared as it is, because the same step would turn '8' (0x38) into 0x18.
    if (letter ? (memory[i] & ~0x20) != expected : memory[i] != expected) return false;
  }
  // The version is a big-endian 16-bit number and has to be 1.
  return memory[4] == 0 && memory[5] == 1;
}

bool TPSDGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (!IsOwnFormat(memory, size)) return false;
  TByteCursor file(memory, size, SPSDFormatName);
  const TPSDHeader header = ReadPSDHeader(file);
  FChannels = header.Channels;
  FMode = header.Mode;
  TImageProperties& info = FImageProperties;
  // The properties are signed, so larger values are capped; Run checks the full numbers from the
  // header.
  info.Width = static_cast<std::int32_t>(std::min<std::uint32_t>(header.Width, INT32_MAX));
  info.Height = static_cast<std::int32_t>(std::min<std::uint32_t>(header.Height, INT32_MAX));
  info.Flags = ifBigEndian;
  if (header.Mode == kModeBitmap) info.Flags |= ifMinIsWhite;
  info.SampleCount = static_cast<std::uint8_t>(std::min<std::uint16_t>(header.Channels, 4));
  info.SampleBits = static_cast<std::uint8_t>(std::min<std::uint16_t>(header.Depth, 255));
  // 4 samples of 16 bits give 64. Odd depths could exceed a byte, 4 * 255 = 1020 for instance, and
  // are capped at 255.
  info.PixelBits = static_cast<std::uint8_t>(std::min(info.SampleCount * info.SampleBits, 255));
  info.Scheme = SchemeOf(header.Mode, info.SampleCount);

  // The merged image's compression lies behind the three sections.
  info.Packing = pkUnknown;
  // If the data ends within the sections, Packing remains pkUnknown and the header's values are
  // still reported with true.
  try {
    // Each skip reads a section's length and jumps over that many bytes: colour mode data,
    // resources and layers.
    for (int i = 0; i < 3; ++i) file.Skip(file.ReadBE<std::uint32_t>());
    switch (file.ReadBE<std::uint16_t>()) {
      case 0: info.Packing = pkNone; break;
      case 1: info.Packing = pkPackBits; break;
      case 2: info.Packing = pkPSDZip; break;
      case 3: info.Packing = pkPSDZipPredicted; break;
      default: break;
    }
  } catch (const EInvalidGraphic&) {
    // A file cut short: loading reports it.
  }
  return true;
}

void TPSDGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  // Results of an earlier load go first, so layers and guides do not pile up when the same object
  // loads again.
  FLayers->Clear();
  FGuides.clear();
  FGridCycleX = FGridCycleY = 0;
  // Besides checking the format, this sets the scheme and sample count that Run takes over.
  if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, SPSDInvalidFormatName);
  TLoad(*this, memory, size).Run();
}
