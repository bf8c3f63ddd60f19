// The Photoshop reader: ImageMagick's files against the pictures they were
// made from, hand-made files for layers, text layers, resources and the
// modes ImageMagick does not write, and damaged copies of all of them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/PSDGraphic.h"

namespace {

// Expected when the composite carries compression 2, 3 or 4, and when a layer's channel carries
// compression 2.
constexpr const char* kCompressionError =
    "Bild konnte nicht geladen werden. Das Kompressionsformat ist nicht "
    "unterstützt für PSD/PDD Dateien.";
// Covers layer records that cannot be right, such as a missing signature or an impossible
// rectangle, and descriptors nested too deep or holding an unknown item type.
constexpr const char* kLayerDataError = "Bild ist ungültig. Ebenendaten sind defekt.";
// Belongs to files that IsOwnFormat rejects: a wrong signature, version 2, or nothing after the 26
// header bytes.
constexpr const char* kInvalidImage =
    "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes PSD or PDD "
    "Bildformat.";
// Raised for pairs of depth and mode the reader does not show, and for a bitmap-mode file with no
// channels.
constexpr const char* kInvalidColorFormat = "Ungültiges Farbformat in PSD/PDD Bild.";

// --- loading ---

TOwnedObject<TPSDGraphic> NewPSD() { return TOwnedObject<TPSDGraphic>(NewObject<TPSDGraphic>()); }

// Takes an existing reader so that a test can load twice into the same object and see whether
// anything from the first file survives. Exceptions pass through to the caller.
void LoadInto(TPSDGraphic& psd, const std::string& file) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  psd.LoadFromStream(stream.get());
}

TOwnedObject<TPSDGraphic> LoadPsd(const std::string& file) {
  TOwnedObject<TPSDGraphic> psd = NewPSD();
  LoadInto(*psd, file);
  return psd;
}

// The message a load raises (EInvalidGraphic), or "" when it loads.
std::string LoadError(const std::string& file) {
  // Each call gets a new reader, so a damaged file cannot influence the next one. Only
  // EInvalidGraphic is caught; an exception of another type leaves the function and fails the
  // test. The loops over damaged bytes rely on this even though they ignore the returned message.
  TOwnedObject<TPSDGraphic> psd = NewPSD();
  try {
    LoadInto(*psd, file);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "";
}

// --- building files ---

void Put8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); }
// Numbers go out high byte first, as the format wants: 0x1234 becomes 12 34. Put8 masks its value,
// so anything above 16 bits is dropped silently.
void Put16(std::string& s, unsigned v) {
  Put8(s, v >> 8);
  Put8(s, v);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v >> 16);
  Put16(s, v);
}
// The bit pattern is copied into an integer and written high half first, which makes the result
// independent of the host's byte order: 1.0 starts with 3F F0.
void PutDouble(std::string& s, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  Put32(s, static_cast<std::uint32_t>(bits >> 32));
  Put32(s, static_cast<std::uint32_t>(bits));
}
// A section: its 32-bit length, then the bytes.
std::string Sized(const std::string& bytes) {
  // The length counts exactly the bytes given. No padding is added, so a caller that needs an even
  // size must pad by itself.
  std::string s;
  Put32(s, static_cast<std::uint32_t>(bytes.size()));
  return s + bytes;
}
// A 32-bit count of UTF-16 units and the units (ASCII and Latin-1 only, plus
// the ones given as code units).
std::string Unicode(const std::u16string& text) {
  // An empty text gives just four zero bytes, and no closing zero unit is added. The count is in
  // 16-bit units, not bytes: "x" becomes 00 00 00 01 00 78.
  std::string s;
  Put32(s, static_cast<std::uint32_t>(text.size()));
  for (const char16_t c : text) Put16(s, c);
  return s;
}
// An identifier of four characters is stored with length 0, and other lengths are written out:
// "TxLr" follows four zero bytes, "warpStyle" follows a 9. The reader must therefore take 0 as
// four characters, not as an empty name.
std::string Identifier(const std::string& id) {
  std::string s;
  Put32(s, id.size() == 4 ? 0 : static_cast<std::uint32_t>(id.size()));
  return s + id;
}

// Gives 26 bytes: signature 4, version 2, reserved 6, channels 2, height 4, width 4, depth 2, mode
// 2. Height comes before width in the file, the reverse of the parameter order. Tests that patch a
// file start at offset 26 for this reason.
std::string Header(unsigned channels, unsigned width, unsigned height, unsigned depth, unsigned mode) {
  std::string s = "8BPS";
  Put16(s, 1);
  s += std::string(6, '\0');
  Put16(s, channels);
  Put32(s, height);
  Put32(s, width);
  Put16(s, depth);
  Put16(s, mode);
  return s;
}

// The defaults describe a 2×2 RGB picture with 8 bits, whose raw composite needs 12 bytes after
// the compression word. Changing a size, depth or channel count means changing Composite as well,
// since nothing here checks that they agree.
struct TFileParts {
  unsigned Channels = 3, Width = 2, Height = 2, Depth = 8, Mode = 3;
  std::string ColorData, Resources, Layers;  // section contents
  std::string Composite;                     // compression and data
};

// The header fields alone (designated initializers that leave out the
// sections draw a compiler warning).
TFileParts Parts(unsigned channels, unsigned width, unsigned height, unsigned depth, unsigned mode) {
  TFileParts p;
  p.Channels = channels;
  p.Width = width;
  p.Height = height;
  p.Depth = depth;
  p.Mode = mode;
  return p;
}

// The three sections get a length in front, the composite does not: it runs to the end of the
// file. With an empty Composite the result stops after the layer section, so a caller can append
// the composite itself.
std::string Build(const TFileParts& p) {
  return Header(p.Channels, p.Width, p.Height, p.Depth, p.Mode) + Sized(p.ColorData) + Sized(p.Resources) +
         Sized(p.Layers) + p.Composite;
}

// Raw planes: compression 0 and the bytes.
std::string RawComposite(const std::string& planes) { return std::string(2, '\0') + planes; }

// One layer of a hand-made file.
struct TLayer {
  // Right and Bottom lie just outside the layer, so Left 1 and Right 3 make it two pixels wide.
  // The channel data must match this rectangle; LayerSection does not check it.
  std::int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  // Must be exactly four characters, padded with blanks as in "mul ", because the record stores it
  // without a length.
  std::string BlendKey = "norm";
  unsigned Opacity = 255, Clipping = 0, Flags = 0;
  std::string MaskData, RangeData;
  std::string Name;
  std::string Blocks;  // additional-information blocks
  // Per channel: identifier and the data as stored (compression included).
  std::vector<std::pair<int, std::string>> Channels;
};

// Blocks of this shape are simply joined in TLayer::Blocks. The length is that of the data as
// given, without rounding.
std::string Block(const std::string& key, const std::string& data) { return "8BIM" + key + Sized(data); }

// The count is passed apart from the layers so that tests can write it negated, as Photoshop does
// when the first alpha channel holds the merged picture's transparency. The result has two sized
// parts, the layer information and the global mask, and goes into TFileParts::Layers.
std::string LayerSection(const std::vector<TLayer>& layers, int count,
                         const std::string& globalMask = std::string(14, '\0')) {
  std::string info;
  // The cast through a signed 16-bit value keeps the two's complement form: -2 is written as FF
  // FE.
  Put16(info, static_cast<std::uint16_t>(static_cast<std::int16_t>(count)));
  for (const TLayer& layer : layers) {
    Put32(info, static_cast<std::uint32_t>(layer.Top));
    Put32(info, static_cast<std::uint32_t>(layer.Left));
    Put32(info, static_cast<std::uint32_t>(layer.Bottom));
    Put32(info, static_cast<std::uint32_t>(layer.Right));
    // The record lists each channel's identifier and stored size. The size includes the two
    // compression bytes, so four raw pixels count as 6. A channel of -1 becomes FF FF.
    Put16(info, static_cast<unsigned>(layer.Channels.size()));
    for (const auto& [id, data] : layer.Channels) {
      Put16(info, static_cast<std::uint16_t>(static_cast<std::int16_t>(id)));
      Put32(info, static_cast<std::uint32_t>(data.size()));
    }
    info += "8BIM" + layer.BlendKey;
    Put8(info, layer.Opacity);
    Put8(info, layer.Clipping);
    Put8(info, layer.Flags);
    Put8(info, 0);
    // Both parts carry their length even when empty, so a layer without mask and ranges still has
    // eight zero bytes before its name.
    std::string extra = Sized(layer.MaskData) + Sized(layer.RangeData);
    std::string name;
    // The name has a length byte in front and is filled up so that both together are a multiple of
    // four: "Alt" takes 4 bytes with no filling, "Adjust" takes 7 and is filled to 8. Names over
    // 255 bytes would wrap the length byte.
    Put8(name, static_cast<unsigned>(layer.Name.size()));
    name += layer.Name;
    while (name.size() % 4 != 0) name += '\0';
    extra += name + layer.Blocks;
    info += Sized(extra);
  }
  // Pixel data comes only after the records of all layers, in the same order of layers and
  // channels. No offsets are stored, so a reader finds each channel by adding up the sizes in the
  // records; a wrong size shifts everything behind it.
  for (const TLayer& layer : layers)
    for (const auto& channel : layer.Channels) info += channel.second;
  return Sized(info) + Sized(globalMask);
}

// A plain literal passed here ends at its first zero byte. Data that contains zeros must come as a
// std::string with an explicit length, or the channel turns out too short.
std::string RawChannel(const std::string& bytes) { return std::string(2, '\0') + bytes; }

// PackBits of each row given (literal runs only), with the row counts first.
std::string PackedChannel(const std::vector<std::string>& rows) {
  // Each row becomes one literal run: a control byte of length minus one, then the bytes. "ab" is
  // stored as 01 61 62 and its row count is 3. A control byte can announce at most 128 literals,
  // so rows must have 1 to 128 bytes.
  std::string s;
  Put16(s, 1);
  for (const std::string& row : rows) Put16(s, static_cast<unsigned>(row.size() + 1));
  for (const std::string& row : rows) {
    Put8(s, static_cast<unsigned>(row.size() - 1));
    s += row;
  }
  return s;
}

// --- the fixtures ---

// A 5×3 picture of pure colours, which CMYK and palette files keep exactly.
const std::vector<TColor> kColours = {RGBToColor(255, 0, 0),     RGBToColor(0, 255, 0),   RGBToColor(0, 0, 255),
                                      RGBToColor(255, 255, 255), RGBToColor(0, 0, 0),     RGBToColor(0, 255, 255),
                                      RGBToColor(255, 0, 255),   RGBToColor(255, 255, 0), RGBToColor(0, 0, 0),
                                      RGBToColor(255, 255, 255), RGBToColor(255, 0, 0),   RGBToColor(0, 0, 0),
                                      RGBToColor(255, 255, 255), RGBToColor(0, 0, 255),   RGBToColor(0, 255, 0)};
// Fifteen values for the same 5×3 size, with both ends of the range, their neighbours and 128
// among them.
const std::vector<std::uint8_t> kGreys = {0, 17, 34, 128, 255, 200, 1, 254, 90, 60, 33, 66, 99, 132, 165};

// Writes the pixels row by row, so entry i of kColours is the pixel in column i % 5 and row i / 5.
// The tests use the same rule to look up what they expect.
std::string ColourPPM() {
  std::string s = "P6\n5 3\n255\n";
  for (const TColor c : kColours) {
    s += static_cast<char>(GetRValue(c));
    s += static_cast<char>(GetGValue(c));
    s += static_cast<char>(GetBValue(c));
  }
  return s;
}

std::string GreyPGM() {
  std::string s = "P5\n5 3\n255\n";
  for (const std::uint8_t g : kGreys) s += static_cast<char>(g);
  return s;
}

// Needs ImageMagick's convert on the path and skips its tests without it. Fixtures are made anew
// on each call of Make, so the tests compare against the source pixels rather than against stored
// files.
class PSDFromImageMagick : public ::testing::Test {
protected:
  // A skip raised in SetUp keeps the test body from running, so the bodies need not look for the
  // tool again.
  void SetUp() override {
    if (FindInPath("convert").empty())
      GTEST_SKIP() << "ImageMagick's convert is missing (tools/install-deps.sh "
                      "installs imagemagick)";
  }

  // The source through convert with the arguments into a Photoshop file.
  std::string Make(bool grey, const std::vector<std::string>& options) {
    // The names are fixed, so each call overwrites the files of the call before. That works
    // because the result is read into memory before Make returns.
    const std::string source = FFolder.Write(grey ? "source.pgm" : "source.ppm", grey ? GreyPGM() : ColourPPM());
    const std::string target = FFolder / "fixture.psd";
    std::vector<std::string> args{source};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(target);
    const TRunResult run = RunProgram(FindInPath("convert"), args);
    // GoogleTest's fatal assertions need a function returning void, and Make returns the file. The
    // exception ends the test as a failure instead.
    if (!run.Started || run.ExitCode != 0) throw std::runtime_error("convert failed");
    return ReadWholeFile(target);
  }

  TTempFolder FFolder;
};

// Scheme and Packing describe what the file stores, Format the bitmap the reader makes of it. They
// differ on purpose: a CMYK file is ssCMYK but comes out as pf24bit.
struct TMagickCase {
  const char* Name;
  bool Grey;
  std::vector<std::string> Options;
  TPixelFormat Format;
  TSampleScheme Scheme;
  TPackingKind Packing;
};

// Covers packed and raw storage for RGB, CMYK and grey. The 16-bit cases expect the same pixel
// formats as those with 8 bits, because the reader reduces samples to a byte. Only RGBA yields
// pf32bit.
const std::vector<TMagickCase> kMagickCases = {
    {"RGB PackBits", false, {"-depth", "8", "-compress", "RLE"}, pf24bit, ssRGB, pkPackBits},
    {"RGB raw", false, {"-depth", "8", "-compress", "none"}, pf24bit, ssRGB, pkNone},
    {"RGB 16 bits", false, {"-depth", "16", "-compress", "RLE"}, pf24bit, ssRGB, pkPackBits},
    {"RGB 16 bits raw", false, {"-depth", "16", "-compress", "none"}, pf24bit, ssRGB, pkNone},
    {"RGBA", false, {"-depth", "8", "-alpha", "set", "-compress", "RLE"}, pf32bit, ssRGBA, pkPackBits},
    {"CMYK", false, {"-depth", "8", "-colorspace", "CMYK", "-compress", "RLE"}, pf24bit, ssCMYK, pkPackBits},
    {"CMYK raw", false, {"-depth", "8", "-colorspace", "CMYK", "-compress", "none"}, pf24bit, ssCMYK, pkNone},
    {"palette", false, {"-depth", "8", "-type", "palette", "-compress", "RLE"}, pf8bit, ssIndexed, pkPackBits},
    {"grey", true, {"-depth", "8", "-compress", "RLE"}, pf8bit, ssGray, pkPackBits},
    {"grey 16 bits", true, {"-depth", "16", "-compress", "RLE"}, pf8bit, ssGray, pkPackBits},
    {"grey 16 bits raw", true, {"-depth", "16", "-compress", "none"}, pf8bit, ssGray, pkNone},
};

// GetPixel answers with a colour for every pixel format, so one comparison serves true colour,
// palette and grey files alike.
TEST_F(PSDFromImageMagick, DecodesThePixelsOfTheSource) {
  for (const TMagickCase& c : kMagickCases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Make(c.Grey, c.Options);
    TOwnedObject<TPSDGraphic> psd = LoadPsd(file);
    EXPECT_EQ(psd->ImageProperties().Scheme, c.Scheme);
    EXPECT_EQ(psd->ImageProperties().Packing, c.Packing);
    EXPECT_EQ(psd->GetPixelFormat(), c.Format);
    ASSERT_EQ(psd->Width(), 5);
    ASSERT_EQ(psd->Height(), 3);
    // Walks the picture row by row: i = 7 is column 2, row 1.
    for (int i = 0; i < 15; ++i) {
      const TColor expected = c.Grey ? RGBToColor(kGreys[i], kGreys[i], kGreys[i]) : kColours[i];
      EXPECT_EQ(psd->GetPixel(i % 5, i / 5), expected) << "pixel " << i;
    }
  }
}

TEST_F(PSDFromImageMagick, CutAndDamagedCopiesAreRefusedOrLoadWithoutHarm) {
  for (const TMagickCase& c : kMagickCases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Make(c.Grey, c.Options);
    // Every section's length and the composite's rows are checked, so any
    // cut leaves the file short of something.
    for (std::size_t length = 0; length < file.size(); ++length)
      EXPECT_NE(LoadError(file.substr(0, length)), "") << "cut at " << length;
    for (std::size_t at = 0; at < file.size(); ++at) {
      // The values sit at the edges of signed and unsigned bytes. In a length's top byte they make
      // it huge or negative; as a PackBits control byte, 7F asks for 128 literals, 80 does nothing
      // and FF repeats the next byte twice.
      for (const std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
        std::string damaged = file;
        damaged[at] = static_cast<char>(value);
        LoadError(damaged);  // an error or a picture, never a crash
      }
    }
  }
}

TEST_F(PSDFromImageMagick, ZipCompositesAreRefused) {
  std::string file = Make(false, {"-depth", "8", "-compress", "none"});
  // The composite's compression follows the three sections.
  std::size_t at = 26;
  // Steps over colour data, resources and layers by their stored lengths. Each byte is cast to
  // unsigned first, since a signed char of 80 or more would spread its sign over the higher bits.
  // Afterwards, at is the high byte of the compression word.
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t length = (std::uint32_t(std::uint8_t(file[at])) << 24) |
                                 (std::uint32_t(std::uint8_t(file[at + 1])) << 16) |
                                 (std::uint32_t(std::uint8_t(file[at + 2])) << 8) | std::uint8_t(file[at + 3]);
    at += 4 + length;
  }
  // Only the low byte is changed, giving compression 2, 3 or 4. ReadInfo must still succeed and
  // name the packing, while loading the same bytes is refused. The value 4 stands for any number
  // the reader does not know.
  for (const auto& [value, packing] :
       {std::pair{2, pkPSDZip}, std::pair{3, pkPSDZipPredicted}, std::pair{4, pkUnknown}}) {
    file[at + 1] = static_cast<char>(value);
    TOwnedObject<TPSDGraphic> psd = NewPSD();
    ASSERT_TRUE(psd->ReadInfo(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), 0));
    EXPECT_EQ(psd->ImageProperties().Packing, packing);
    EXPECT_EQ(LoadError(file), kCompressionError);
  }
}

TEST_F(PSDFromImageMagick, ReadsTheLayersImageMagickWrites) {
  const std::string source = FFolder.Write("source.ppm", ColourPPM());
  const std::string target = FFolder / "layers.psd";
  struct TCase {
    const char* Name;
    std::vector<std::string> Options;
    // The format expected for the layer with transparency. In the CMYK file it stays pf24bit, so
    // the alpha channel is not kept there.
    TPixelFormat AlphaLayerFormat;
  };
  const TCase cases[] = {
      {"RGB", {"-depth", "8"}, pf32bit},
      {"RGB 16 bits", {"-depth", "16"}, pf32bit},
      {"CMYK", {"-colorspace", "CMYK", "-depth", "8"}, pf24bit},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The first image, a green 4×4 area, becomes the composite, and the two in brackets become the
    // layers. The first layer is the top left 2×2 part of the source, placed at 1,1; the second is
    // a blue 3×2 area with alpha, placed at 0,2.
    std::vector<std::string> args{"-size",      "4x4",    "xc:#00FF00", "(",    source, "-crop", "2x2+0+0",
                                  "-set",       "page",   "+1+1",       ")",    "(",    "-size", "3x2",
                                  "xc:#0000FF", "-alpha", "set",        "-set", "page", "+0+2",  ")"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.push_back(target);
    const TRunResult run = RunProgram(FindInPath("convert"), args);
    ASSERT_TRUE(run.Started && run.ExitCode == 0);
    const std::string file = ReadWholeFile(target);
    TOwnedObject<TPSDGraphic> psd = LoadPsd(file);
    TPhotoshopLayers* layers = psd->Layers();
    ASSERT_EQ(layers->Count(), 2);
    TPhotoshopLayer* first = layers->Items(0);
    EXPECT_EQ(first->Left, 1);
    EXPECT_EQ(first->Top, 1);
    ASSERT_NE(first->Bitmap(), nullptr);
    EXPECT_EQ(first->Bitmap()->Width(), 2);
    EXPECT_EQ(first->Bitmap()->GetPixel(0, 0), kColours[0]);
    // Pixel 1,1 of the cut-out is column 1, row 1 of the source, which is entry 5 + 1 = 6.
    EXPECT_EQ(first->Bitmap()->GetPixel(1, 1), kColours[6]);
    TPhotoshopLayer* second = layers->Items(1);
    EXPECT_EQ(second->Top, 2);
    ASSERT_NE(second->Bitmap(), nullptr);
    EXPECT_EQ(second->Bitmap()->GetPixelFormat(), c.AlphaLayerFormat);
    EXPECT_EQ(second->Bitmap()->GetPixel(2, 1), RGBToColor(0, 0, 255));
    EXPECT_EQ(psd->GetPixel(0, 0), RGBToColor(0, 255, 0));

    // The same with the count negated.
    std::size_t at = 26;
    // Steps over colour data and resources only. It reads just the low 16 bits of each length,
    // which is enough while both sections stay below 65536 bytes; the assertion on the count below
    // would show a wrong step.
    for (int i = 0; i < 2; ++i) at += 4 + ((std::uint8_t(file[at + 2]) << 8) | std::uint8_t(file[at + 3]));
    std::string negative = file;
    // Eight bytes further on, past the length of the layer section and the length of the layer
    // information, stands the 16-bit layer count.
    const std::size_t countAt = at + 8;
    ASSERT_EQ(std::uint8_t(negative[countAt + 1]), 2);
    // FF FE is -2. The sign only carries a remark about transparency, so the reader must find the
    // same two layers, pixels and names.
    negative[countAt] = '\xFF';
    negative[countAt + 1] = '\xFE';
    TOwnedObject<TPSDGraphic> again = LoadPsd(negative);
    ASSERT_EQ(again->Layers()->Count(), 2);
    EXPECT_EQ(again->Layers()->Items(0)->Bitmap()->GetPixel(1, 1), kColours[6]);
    EXPECT_EQ(again->Layers()->Items(1)->Name, second->Name);
  }
}

// --- hand-made files ---

// A 3×2 RGB composite and two layers: the first raw with transparency, mask,
// blending ranges and a Unicode name; the second PackBits and marked as
// irrelevant to the appearance.
std::vector<TLayer> TwoLayers() {
  TLayer first;
  first.Top = 0;
  first.Left = 1;
  first.Bottom = 2;
  first.Right = 3;  // 2×2
  first.BlendKey = "mul ";
  first.Opacity = 128;
  first.Clipping = 1;
  first.Flags = 0x02;
  // The mask data is 20 bytes: top 1, left 2, bottom 3 and right 4, then the default colour 255, a
  // flags byte and two filling bytes.
  Put32(first.MaskData, 1);
  Put32(first.MaskData, 2);
  Put32(first.MaskData, 3);
  Put32(first.MaskData, 4);
  Put8(first.MaskData, 255);
  Put8(first.MaskData, 1);
  Put16(first.MaskData, 0);
  // Eight bytes for the layer as a whole, source 1 to 4 and destination 5 to 8, then eight for
  // each of the four channels, all 9. That makes 40 bytes; a layer with another number of channels
  // needs another length.
  first.RangeData = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8) + std::string(4 * 8, '\x09');
  // The short name and the Unicode block differ, so the test can tell which of them the reader
  // took. The block must win.
  first.Name = "Alt";
  first.Blocks = Block("luni", Unicode(u"Ebene \u00FC\u65E5"));
  // Identifier -1 is transparency and stands first, as the reader must sort channels by identifier
  // and not by position. Its data contains a zero byte, hence the explicit length.
  first.Channels = {{-1, RawChannel(std::string("\xFF\x80\x00\xFF", 4))},
                    {0, RawChannel("\x10\x20\x30\x40")},
                    {1, RawChannel("\x50\x60\x70\x80")},
                    {2, RawChannel("\x90\xA0\xB0\xC0")}};
  TLayer second;
  second.Bottom = 1;
  second.Right = 2;
  // Sets bits 3 and 4 together; the reader must report the pair as lfIrrelevantData alone.
  second.Flags = 0x18;
  second.BlendKey = "idiv";
  second.Name = "Adjust";
  second.Blocks = Block("lsct", std::string(4, '\0'));
  second.Channels = {{0, PackedChannel({"ab"})}, {1, PackedChannel({"cd"})}, {2, PackedChannel({"ef"})}};
  return {first, second};
}

// The count is 2 or -2 and always goes with the same two layers. The composite has three planes of
// six bytes, and the high digit of a byte tells its plane, so a mixed-up plane or row shows at
// once.
std::string LayeredFile(int count) {
  TFileParts p;
  p.Width = 3;
  p.Height = 2;
  p.Layers = LayerSection(TwoLayers(), count);
  p.Composite = RawComposite(std::string("\x01\x02\x03\x04\x05\x06", 6) + std::string("\x11\x12\x13\x14\x15\x16", 6) +
                             std::string("\x21\x22\x23\x24\x25\x26", 6));
  return Build(p);
}

TEST(PSDGraphic, ReadsLayerRecordsAndPixels) {
  for (const int count : {2, -2}) {
    SCOPED_TRACE(count);
    TOwnedObject<TPSDGraphic> psd = LoadPsd(LayeredFile(count));
    // The first byte of each plane makes the first pixel: 01, 11, 21. Pixel 2,1 is the sixth byte
    // of each: 06, 16, 26.
    EXPECT_EQ(psd->GetPixel(0, 0), RGBToColor(0x01, 0x11, 0x21));
    EXPECT_EQ(psd->GetPixel(2, 1), RGBToColor(0x06, 0x16, 0x26));
    ASSERT_EQ(psd->Layers()->Count(), 2);

    const TPhotoshopLayer& first = *psd->Layers()->Items(0);
    EXPECT_EQ(first.Name, "Ebene \u00FC\u65E5");
    EXPECT_EQ(first.BlendMode, lbmMultiply);
    EXPECT_EQ(first.Opacity, 128);
    EXPECT_TRUE(first.Clipping);
    EXPECT_EQ(first.Flags, lfHidden);
    EXPECT_EQ(first.Mask.Top, 1);
    EXPECT_EQ(first.Mask.Right, 4);
    EXPECT_EQ(first.Mask.DefaultColor, 255);
    EXPECT_EQ(first.BlendRanges.Source, (TPSDBlendRange{1, 2, 3, 4}));
    EXPECT_EQ(first.BlendRanges.Destination, (TPSDBlendRange{5, 6, 7, 8}));
    EXPECT_EQ(first.Channels[3].BlendRanges.Destination, (TPSDBlendRange{9, 9, 9, 9}));
    ASSERT_NE(first.Bitmap(), nullptr);
    const TBitmap& bitmap = *first.Bitmap();
    ASSERT_EQ(bitmap.GetPixelFormat(), pf32bit);
    // Bitmap rows hold blue, green, red and alpha, while the file has red, green and blue planes
    // after the alpha plane. The first pixel is therefore 90 50 10 with alpha FF, the second A0 60
    // 20 with alpha 80.
    const std::uint8_t* row = bitmap.ScanLine(0);
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 8),
              (std::vector<std::uint8_t>{0x90, 0x50, 0x10, 0xFF, 0xA0, 0x60, 0x20, 0x80}));
    row = bitmap.ScanLine(1);
    EXPECT_EQ(row[3], 0x00);
    EXPECT_EQ(row[7], 0xFF);

    const TPhotoshopLayer& second = *psd->Layers()->Items(1);
    EXPECT_EQ(second.Name, "Adjust");
    EXPECT_EQ(second.BlendMode, lbmColorBurn);
    EXPECT_EQ(second.Flags, lfIrrelevantData);
    // The layer has stored pixel data, but being marked as irrelevant it gets no bitmap. Code that
    // walks the layers must expect a null here.
    EXPECT_EQ(second.Bitmap(), nullptr);
  }
}

TEST(PSDGraphic, PackedLayersAndEveryBlendKey) {
  // The order is that of the blend mode enumeration, because the loop below compares each mode
  // with its index. A new key must be placed accordingly.
  const char* keys[] = {"norm", "dark", "lite", "hue ", "sat ", "colr", "lum ", "mul ", "scrn",
                        "diss", "over", "hLit", "sLit", "diff", "smud", "div ", "idiv"};
  std::vector<TLayer> layers;
  for (const char* key : keys) {
    TLayer layer;
    layer.Bottom = 2;
    layer.Right = 2;
    layer.BlendKey = key;
    layer.Channels = {{0, PackedChannel({"\x01\x02", "\x03\x04"})},
                      {1, PackedChannel({"\x05\x06", "\x07\x08"})},
                      {2, PackedChannel({"\x09\x0A", "\x0B\x0C"})}};
    layers.push_back(layer);
  }
  // An unknown key must not refuse the file. It has to come out as mode 0, the same as "norm".
  layers[0].BlendKey = "fsub";  // a key of later versions
  TFileParts p;
  p.Layers = LayerSection(layers, static_cast<int>(layers.size()));
  p.Composite = RawComposite(std::string(12, '\x7F'));
  TOwnedObject<TPSDGraphic> psd = LoadPsd(Build(p));
  ASSERT_EQ(psd->Layers()->Count(), 17);
  for (int i = 0; i < 17; ++i) {
    const TPhotoshopLayer& layer = *psd->Layers()->Items(i);
    EXPECT_EQ(layer.BlendMode, i) << keys[i];
    ASSERT_EQ(layer.Bitmap()->GetPixelFormat(), pf24bit);
    // The last byte of the second row in each channel: 4, 8 and 12. Without a transparency channel
    // the layer bitmap has 24 bits.
    EXPECT_EQ(layer.Bitmap()->GetPixel(1, 1), RGBToColor(0x04, 0x08, 0x0C));
  }
  // Loading again starts from an empty list.
  TFileParts plain;
  plain.Composite = RawComposite(std::string(12, '\0'));
  LoadInto(*psd, Build(plain));
  EXPECT_EQ(psd->Layers()->Count(), 0);
}

// A text layer's "TySh" block around the text descriptor given.
std::string TextBlock(const std::string& textDescriptor) {
  // The order is fixed: version, six transform numbers, the text descriptor with its versions, the
  // warp descriptor with its versions, then four bounds. The transform is the identity moved by
  // 10.5 and 20.25. Nothing tells the length of the text descriptor, so a reader that misjudges
  // one item reads the warp and the bounds from the wrong place.
  std::string s;
  Put16(s, 1);
  for (const double v : {1.0, 0.0, 0.0, 1.0, 10.5, 20.25}) PutDouble(s, v);
  Put16(s, 50);
  Put32(s, 16);
  s += textDescriptor;
  Put16(s, 1);
  Put32(s, 16);
  // Put together by hand in the layout that Descriptor and Item produce: empty name, class, a
  // count of 1 and one enumeration item. Its identifiers are not four characters long, so they are
  // stored with their lengths.
  std::string warp = Unicode(u"") + Identifier("warp");
  Put32(warp, 1);
  warp += Identifier("warpStyle") + "enum" + Identifier("warpStyle") + Identifier("warpNone");
  s += warp;
  for (const double v : {0.0, -5.0, 100.0, 12.0}) PutDouble(s, v);
  return s;
}

// The key is an identifier with a length in front, but the type is four bare characters. A type of
// another length would shift the value.
std::string Item(const std::string& key, const std::string& type, const std::string& value) {
  return Identifier(key) + type + value;
}

std::string Descriptor(const std::string& classID, const std::vector<std::string>& items) {
  std::string s = Unicode(u"") + Identifier(classID);
  Put32(s, static_cast<std::uint32_t>(items.size()));
  for (const std::string& item : items) s += item;
  return s;
}

// A 1×1 layer with one raw byte per channel is enough here; what matters is the text block. The
// caller's descriptor may be broken, as the tests for refused files need.
std::string TextLayerFile(const std::string& textDescriptor) {
  TLayer layer;
  layer.Bottom = 1;
  layer.Right = 1;
  layer.Name = "T";
  layer.Blocks = Block("TySh", TextBlock(textDescriptor));
  layer.Channels = {{0, RawChannel("\x01")}, {1, RawChannel("\x02")}, {2, RawChannel("\x03")}};
  TFileParts p;
  p.Layers = LayerSection({layer}, 1);
  p.Composite = RawComposite(std::string(12, '\0'));
  return Build(p);
}

TEST(PSDGraphic, ReadsTextLayerDescriptors) {
  std::string longValue, doubleValue, unitValue, listValue, dataValue;
  // FF FF FF FE must be read as a signed number, -2.
  Put32(longValue, 0xFFFFFFFE);
  PutDouble(doubleValue, 2.5);
  unitValue = "#Pnt";
  PutDouble(unitValue, 12.0);
  // List entries have a type and a value but no key, unlike the items of a descriptor.
  Put32(listValue, 2);
  listValue += "long" + longValue + "TEXT" + Unicode(u"x");
  Put32(dataValue, 3);
  dataValue += "abc";
  std::string reference;
  // Two entries of different shape: "prop" has a name, a class and a key, while "rele" has a name,
  // a class and a 32-bit offset, here 7.
  Put32(reference, 2);
  reference += "prop" + Unicode(u"p") + Identifier("Lyr ") + Identifier("Txt ");
  reference += "rele" + Unicode(u"") + Identifier("Lyr ");
  Put32(reference, 7);
  const std::string text = Descriptor(
      "TxLr", {Item("Txt ", "TEXT", Unicode(u"Hallo\u00E4")), Item("bool", "bool", "\x01"),
               Item("long", "long", longValue), Item("doub", "doub", doubleValue), Item("size", "UntF", unitValue),
               Item("Ornt", "enum", Identifier("Ornt") + Identifier("Hrzn")), Item("list", "VlLs", listValue),
               Item("data", "tdta", dataValue), Item("ref ", "obj ", reference),
               Item("cls ", "Clss", Unicode(u"") + Identifier("TxLr")),
               Item("nest", "Objc", Descriptor("Inner", {Item("indx", "indx", longValue)}))});
  TOwnedObject<TPSDGraphic> psd = LoadPsd(TextLayerFile(text));
  const TPhotoshopLayer& layer = *psd->Layers()->Items(0);
  ASSERT_TRUE(layer.IsTextLayer);
  EXPECT_EQ(layer.Transform[4], 10.5);
  EXPECT_EQ(layer.Transform[5], 20.25);
  EXPECT_EQ(layer.TextBounds[1], -5.0);
  EXPECT_EQ(layer.TextBounds[2], 100.0);
  const TPSDDescriptor& d = layer.TextDescriptor;
  EXPECT_EQ(d.ClassID, "TxLr");
  ASSERT_EQ(d.Items.size(), 11u);
  EXPECT_EQ(d.Items[0].Text, "Hallo\u00E4");
  EXPECT_TRUE(d.Items[1].Boolean);
  EXPECT_EQ(d.Items[2].Integer, -2);
  EXPECT_EQ(d.Items[3].Number, 2.5);
  EXPECT_EQ(d.Items[4].Unit, "#Pnt");
  EXPECT_EQ(d.Items[4].Number, 12.0);
  // An enumeration has two identifiers; its type ends up in ClassID and its value in Text.
  EXPECT_EQ(d.Items[5].ClassID, "Ornt");
  EXPECT_EQ(d.Items[5].Text, "Hrzn");
  ASSERT_EQ(d.Items[6].Items.size(), 2u);
  EXPECT_EQ(d.Items[6].Items[1].Text, "x");
  EXPECT_EQ(d.Items[7].Data, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
  ASSERT_EQ(d.Items[8].Items.size(), 2u);
  EXPECT_EQ(d.Items[8].Items[0].KeyID, "Txt ");
  EXPECT_EQ(d.Items[8].Items[1].Integer, 7);
  EXPECT_EQ(d.Items[9].ClassID, "TxLr");
  ASSERT_NE(d.Items[10].Descriptor, nullptr);
  EXPECT_EQ(d.Items[10].Descriptor->ClassID, "Inner");
  EXPECT_EQ(d.Items[10].Descriptor->Items[0].Integer, -2);
  EXPECT_EQ(layer.WarpDescriptor.Items.at(0).Text, "warpNone");
  EXPECT_EQ(layer.Bitmap()->GetPixel(0, 0), RGBToColor(1, 2, 3));
}

TEST(PSDGraphic, RefusesBrokenLayerData) {
  // Descriptors nested just within the bound load; one more is refused.
  auto nested = [](int depth) {
    // Wraps an empty descriptor depth times, so the file holds depth + 1 descriptors inside each
    // other.
    std::string d = Descriptor("leaf", {});
    for (int i = 0; i < depth; ++i) d = Descriptor("node", {Item("next", "Objc", d)});
    return d;
  };
  // Each round puts the list so far into a new list with one entry. The last round's count and
  // type, 4 + 4 bytes, are cut off again because Item writes the type itself. A depth of 3 thus
  // gives three lists in each other; a depth of 0 would leave too few bytes for the cut and throw.
  auto nestedLists = [](int depth) {
    std::string value;
    Put32(value, 0);
    for (int i = 0; i < depth; ++i) {
      std::string outer;
      Put32(outer, 1);
      value = outer + "VlLs" + value;
    }
    return Descriptor("list", {Item("list", "VlLs", value.substr(8))});
  };
  EXPECT_EQ(LoadError(TextLayerFile(nested(kMaxPSDDescriptorDepth))), "");
  EXPECT_EQ(LoadError(TextLayerFile(nested(kMaxPSDDescriptorDepth + 1))), kLayerDataError);
  EXPECT_EQ(LoadError(TextLayerFile(nestedLists(kMaxPSDDescriptorDepth + 1))), kLayerDataError);
  // Far beyond the bound the result must be the same ordinary error, not a stack used up by
  // recursion.
  EXPECT_EQ(LoadError(TextLayerFile(nested(1000))), kLayerDataError);
  // Values carry no common length, so an item of unknown type cannot be stepped over, and the
  // whole descriptor is refused.
  EXPECT_EQ(LoadError(TextLayerFile(Descriptor("x", {Item("odd ", "Wxyz", "")}))), kLayerDataError);

  struct TCase {
    const char* Name;
    std::function<void(TLayer&)> Change;
    const char* Error;
  };
  // A null Error marks the case that Change cannot produce: LayerSection writes the signature
  // itself, so it is damaged in the finished file. The wide rectangle spans 4294967295 pixels,
  // which overflows a signed 32-bit width. The shortened channel is recorded with its new size, so
  // record and data agree and only the rectangle asks for more.
  const TCase cases[] = {
      {"no 8BIM", [](TLayer& l) { l.BlendKey = "norm"; }, nullptr},
      {"huge rectangle", [](TLayer& l) { l.Left = INT32_MIN, l.Right = INT32_MAX; }, kLayerDataError},
      {"upside-down rectangle", [](TLayer& l) { l.Bottom = -5; }, kLayerDataError},
      {"channel compression 2", [](TLayer& l) { l.Channels[1].second[1] = 2; }, kCompressionError},
      {"raw channel short", [](TLayer& l) { l.Channels[1].second.pop_back(); }, "Stream Lesefehler in PSD/PDD Datei."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Built anew for each case, so that no change carries over to the next one.
    std::vector<TLayer> layers = TwoLayers();
    c.Change(layers[0]);
    TFileParts p;
    p.Width = 3;
    p.Height = 2;
    p.Layers = LayerSection(layers, 2);
    // Composite is left empty in the parts and added here; the 18 zero bytes are three planes of
    // 3×2 pixels.
    std::string file = Build(p) + RawComposite(std::string(18, '\0'));
    if (c.Error == nullptr) {
      // The signature of the first layer's blend data.
      const std::size_t at = file.find("8BIMnorm");
      // Only the first layer can match: this case sets its key to "norm", while the second layer
      // has "idiv". Without a match, the next line would write outside the string.
      ASSERT_NE(at, std::string::npos);
      file[at] = 'X';
      EXPECT_EQ(LoadError(file), kLayerDataError);
    } else {
      EXPECT_EQ(LoadError(file), c.Error);
    }
  }
}

TEST(PSDGraphic, ReadsGridAndGuides) {
  TFileParts p;
  // An odd-length resource with a name first, which the walk pads over.
  p.Resources = "8BIM";
  Put16(p.Resources, 1005);
  // The name with its length byte takes 3 bytes and is padded to 4; the 3 data bytes are padded
  // likewise, though the stored length stays 3. A reader that skips the padding looks for the next
  // signature one byte too early.
  p.Resources += std::string("\x02nm", 3) + std::string(1, '\0');
  Put32(p.Resources, 3);
  p.Resources += std::string("abc\0", 4);
  p.Resources += "8BIM";
  Put16(p.Resources, 1032);
  Put16(p.Resources, 0);
  std::string grid;
  Put32(grid, 1);
  // Positions are stored in 1/32 of a pixel: 18 × 32 reads back as 18, and 36 × 32 + 16 as 36.5.
  Put32(grid, 18 * 32);
  Put32(grid, 36 * 32 + 16);
  Put32(grid, 2);
  // Each guide takes five bytes, a 32-bit position and a direction byte. The second one, 7 × 32 +
  // 8, reads back as 7.25.
  Put32(grid, 5 * 32);
  Put8(grid, 0);
  Put32(grid, 7 * 32 + 8);
  Put8(grid, 1);
  Put32(p.Resources, static_cast<std::uint32_t>(grid.size()));
  p.Resources += grid + std::string(1, '\0');
  p.Composite = RawComposite(std::string(12, '\0'));
  TOwnedObject<TPSDGraphic> psd = LoadPsd(Build(p));
  EXPECT_EQ(psd->GridCycleX(), 18.0f);
  EXPECT_EQ(psd->GridCycleY(), 36.5f);
  ASSERT_EQ(psd->Guides().size(), 2u);
  EXPECT_EQ(psd->Guides()[0].Position, 5.0f);
  EXPECT_EQ(psd->Guides()[0].Direction, 0);
  EXPECT_EQ(psd->Guides()[1].Position, 7.25f);
  EXPECT_EQ(psd->Guides()[1].Direction, 1);

  // A guide count beyond the resource's bytes.
  std::string file = Build(p);
  // The count follows three 32-bit numbers, so its high byte is at offset 12. Setting it to 7F
  // claims over two billion guides where the bytes hold two.
  const std::size_t at = file.find(grid) + 12;
  file[at] = '\x7F';
  EXPECT_EQ(LoadError(file), "Stream Lesefehler in PSD/PDD Datei.");
}

TEST(PSDGraphic, ModesImageMagickDoesNotWrite) {
  // Bitmap mode: one bit, set bits black.
  {
    TFileParts p = Parts(1, 10, 2, 1, 0);
    // Ten pixels take two bytes per row, highest bit first. In the first row 80 sets pixel 0 and
    // 40 in the second byte sets pixel 8 + 1 = 9; the second row sets all ten.
    p.Composite = RawComposite(std::string("\x80\x40\xFF\xC0", 4));
    TOwnedObject<TPSDGraphic> psd = LoadPsd(Build(p));
    EXPECT_EQ(psd->GetPixelFormat(), pf1bit);
    EXPECT_TRUE(psd->ImageProperties().Flags & ifMinIsWhite);
    EXPECT_EQ(psd->GetPixel(0, 0), clBlack);
    EXPECT_EQ(psd->GetPixel(1, 0), clWhite);
    EXPECT_EQ(psd->GetPixel(9, 0), clBlack);
    EXPECT_EQ(psd->GetPixel(9, 1), clBlack);
    EXPECT_EQ(psd->GetPixel(5, 1), clBlack);
  }
  // Lab with bytes: L 255 is white, L 0 black, a and b around 128.
  {
    TFileParts p = Parts(3, 2, 1, 8, 9);
    p.Composite = RawComposite(std::string("\xFF\x00\x80\x80\x80\x80", 6));
    TOwnedObject<TPSDGraphic> psd = LoadPsd(Build(p));
    EXPECT_EQ(psd->ImageProperties().Scheme, ssLab);
    EXPECT_EQ(psd->GetPixelFormat(), pf24bit);
    EXPECT_EQ(psd->GetPixel(0, 0), clWhite);
    EXPECT_EQ(psd->GetPixel(1, 0), clBlack);
    // A fourth channel leaves the picture opaque (the conversion gives no alpha).
    p.Channels = 4;
    p.Composite = RawComposite(std::string("\xFF\x00\x80\x80\x80\x80\x40\xC0", 8));
    LoadInto(*psd, Build(p));
    ASSERT_EQ(psd->GetPixelFormat(), pf24bit);
    EXPECT_EQ(psd->GetPixel(0, 0), clWhite);
    EXPECT_EQ(psd->GetPixel(1, 0), clBlack);
  }
  // Indexed: the palette as three planes; a short table leaves black entries.
  {
    TFileParts p = Parts(1, 3, 1, 8, 2);
    // Three entries stored as all reds, all greens, all blues. Index 2 picks the third byte of
    // each plane: 30, 60, 90. Index 5 lies beyond the table.
    p.ColorData = std::string("\x10\x20\x30", 3) + std::string("\x40\x50\x60", 3) + std::string("\x70\x80\x90", 3);
    p.Composite = RawComposite(std::string("\x02\x00\x05", 3));
    TOwnedObject<TPSDGraphic> psd = LoadPsd(Build(p));
    EXPECT_EQ(psd->GetPixelFormat(), pf8bit);
    EXPECT_EQ(psd->GetPixel(0, 0), RGBToColor(0x30, 0x60, 0x90));
    EXPECT_EQ(psd->GetPixel(1, 0), RGBToColor(0x10, 0x40, 0x70));
    EXPECT_EQ(psd->GetPixel(2, 0), clBlack);
  }
  // Depths the reader does not show.
  {
    // Depth 1 does fit mode 0, as the first block shows; here the file is refused because it has
    // no channels.
    TFileParts p = Parts(0, 8, 1, 1, 0);
    p.Composite = RawComposite("\x01");
    EXPECT_EQ(LoadError(Build(p)), kInvalidColorFormat);
  }
  // Empty rows of any number of channels take no bytes and no memory.
  {
    // 65535 channels of 65535 rows would make over four billion row entries if they were set up
    // one by one, though the file has just the compression word after its sections.
    TFileParts p = Parts(65535, 0, 65535, 8, 3);
    p.Composite = RawComposite("");
    TOwnedObject<TPSDGraphic> psd = LoadPsd(Build(p));
    EXPECT_EQ(psd->Width(), 0);
    // The same in bitmap mode, whose rows are copied as they are.
    p = Parts(1, 0, 56576, 1, 0);
    p.Composite = RawComposite("");
    LoadInto(*psd, Build(p));
    EXPECT_EQ(psd->Width(), 0);
  }
  // These are RGB with 32 bits, indexed with 16, bitmap mode with 8, and mode 5 with 8.
  for (const auto& [depth, mode] : {std::pair{32, 3}, std::pair{16, 2}, std::pair{8, 0}, std::pair{8, 5}}) {
    TFileParts p = Parts(3, 1, 1, unsigned(depth), unsigned(mode));
    // Twelve bytes suffice for three channels of one pixel even at 32 bits, so the refusal cannot
    // come from missing data.
    p.Composite = RawComposite(std::string(12, '\0'));
    EXPECT_EQ(LoadError(Build(p)), kInvalidColorFormat) << depth << " " << mode;
  }
}

TEST(PSDGraphic, TellsItsFilesApart) {
  // The extra byte matters: the header alone, 26 bytes, is not accepted as a file.
  const std::string header = Header(3, 1, 1, 8, 3) + std::string(1, '\0');
  struct TCase {
    std::string Bytes;
    bool Own;
  };
  std::string lower = header;
  lower.replace(0, 4, "8bps");
  std::string version2 = header;
  // Byte 5 is the low byte of the version word.
  version2[5] = 2;
  const TCase cases[] = {{header, true},
                         {lower, true},
                         {header.substr(0, 26), false},
                         {version2, false},
                         {"8BPX" + header.substr(4), false}};
  for (const TCase& c : cases) {
    EXPECT_EQ(TPSDGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(c.Bytes.data()), c.Bytes.size()), c.Own);
    // Only rejected files are loaded as well. The accepted ones are bare headers without sections,
    // which would fail later and with another message.
    if (!c.Own) {
      EXPECT_EQ(LoadError(c.Bytes), kInvalidImage);
    }
  }
}

TEST(PSDGraphic, HandMadeFilesCutShortAreRefused) {
  const std::vector<std::string> files = {LayeredFile(2), LayeredFile(-2),
                                          TextLayerFile(Descriptor("x", {Item("Txt ", "TEXT", Unicode(u"abc"))}))};
  for (const std::string& file : files) {
    // The whole file must load first; otherwise an error for a cut copy would prove nothing.
    ASSERT_EQ(LoadError(file), "");
    for (std::size_t length = 0; length < file.size(); ++length)
      EXPECT_NE(LoadError(file.substr(0, length)), "") << "cut at " << length;
    // Starts behind the header, so size, depth and mode stay as they were and the damage falls on
    // the sections and pixels. Inverting all bits makes sure that every byte tried really changes.
    for (std::size_t at = 26; at < file.size(); ++at) {
      std::string damaged = file;
      damaged[at] = static_cast<char>(~damaged[at]);
      LoadError(damaged);
    }
  }
}

TEST(PSDGraphic, PackedCompositeRowsMustHoldTheirBytes) {
  // 300 pixels a row need at least two runs of 128 and one more.
  TFileParts p = Parts(1, 300, 2, 8, 1);
  std::string composite;
  Put16(composite, 1);
  Put16(composite, 2);
  Put16(composite, 2);
  // 81 repeats the next byte 257 - 129 = 128 times, so each row gives 128 pixels instead of 300.
  // The row counts of 2 match the stored bytes, which leaves the decoded length as the only thing
  // wrong.
  composite += std::string("\x81\x05\x81\x06", 4);
  p.Composite = composite;
  EXPECT_EQ(LoadError(Build(p)),
            "Bild konnte nicht geladen werden. Kompressionsfehler in PSD/PDD "
            "Datei gefunden.");
}

}  // namespace
