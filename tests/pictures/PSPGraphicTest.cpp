// The Paint Shop Pro reader. No tool we install writes these files, so the
// tests build them byte by block from the published layouts of versions 3
// and 5: a header, the general attributes, a creator block, the palette and
// a layer bank whose layers carry their channels raw, run-length packed or
// deflated.

#include "pictures/PSPGraphic.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// PspLoadError returns the reader's message and the tests compare it as a whole string, so these
// texts have to match the reader's byte for byte, umlauts included. A reworded message in the
// reader needs the same change here.
constexpr const char* kPspInvalidImage = "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes PSP Bildformat.";
constexpr const char* kPspInvalidColorFormat = "Ungültiges Farbformat in PSP Bild.";
constexpr const char* kStreamReadError = "Stream Lesefehler in PSP Datei.";
constexpr const char* kCompressionUnsupported =
    "Bild konnte nicht geladen werden. Das Kompressionsformat ist nicht unterstützt für PSP Dateien.";
constexpr const char* kPspCompressionError =
    "Bild konnte nicht geladen werden. Kompressionsfehler in PSP Datei gefunden.";
constexpr const char* kInvalidPalette = "Bild konnte nicht geladen werden. Palette in PSP Datei ist ungültig.";
constexpr const char* kInvalidLayerData = "Bild ist ungültig. Ebenendaten sind defekt.";

// --- writing files ---

void PutLE16(std::string& s, std::uint16_t v) {
  // The low byte goes first whatever the host's byte order, because the value is taken apart with
  // shifts: 0x0102 is written as 02 01.
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void PutLE32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutLEDouble(std::string& s, double v) {
  // The double's bit pattern is copied into an integer so that it can be shifted out low byte
  // first, as the integers are.
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) s += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Paint Shop Pro run-length: 128 + n repeats the next byte n times, n < 128
// copies n bytes.
std::string PackRunLength(const std::string& data) {
  std::string packed;
  std::size_t i = 0;
  // Each pass emits one packet. Three or more equal bytes become a repeat packet, anything shorter
  // goes into a literal one. FF 00 10 20 20 20 packs to 03 FF 00 10 83 20.
  while (i < data.size()) {
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == data[i] && run < 127) ++run;
    if (run >= 3) {
      // The run is capped at 127, so the count byte is at most 255 and still fits in one byte.
      packed += static_cast<char>(128 + run);
      packed += data[i];
      i += run;
      continue;
    }
    // The literal stretch ends where three equal bytes begin or at 127 bytes. At this point the
    // run at i is shorter than three, so at least one byte is taken and the outer loop always
    // moves on.
    std::size_t literal = 0;
    while (i + literal < data.size() && literal < 127) {
      std::size_t ahead = 1;
      while (i + literal + ahead < data.size() && data[i + literal + ahead] == data[i + literal] && ahead < 3) ++ahead;
      if (ahead >= 3) break;
      ++literal;
    }
    packed += static_cast<char>(literal);
    packed += data.substr(i, literal);
    i += literal;
  }
  return packed;
}

std::string Deflate(const std::string& data) {
  // compressBound gives the worst case; compress2 then sets size to the length really used, and
  // the resize below cuts the string to it. The same input gives the same bytes on each call,
  // which DamagedDataRaisesItsError needs to find a channel inside a finished file.
  uLongf size = compressBound(data.size());
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
            9);
  packed.resize(size);
  return packed;
}

struct TChannel {
  std::uint16_t ChannelType = 0;  // 0 composite, 1 red, 2 green, 3 blue
  std::string Rows;               // unpacked, in the reader's row stride
  std::uint16_t BitmapType = 0;   // 0 the image, 1 the transparency mask
};

// Describes one picture and turns it into file bytes through Bytes(), which nests Layer, Block and
// Chunk. Nothing checks that the fields agree: Width and Height are written as they stand and the
// rows are not adjusted to them, so a test can change one field and get a file that contradicts
// itself.
struct TPspFile {
  int Version = 5;
  std::int32_t Width = 3;
  std::int32_t Height = 2;
  std::uint16_t Depth = 24;
  bool Grey = false;
  // Written into the attributes as it is and used by Packed: 1 packs by run length, 2 deflates,
  // and any other code leaves the rows raw. Codes 3, 7 and 9 therefore still give a complete file
  // that merely names another compression.
  std::uint16_t Compression = 0;
  double Resolution = 72;
  std::uint8_t ResolutionUnit = 1;  // 1 inch, 2 centimetre
  std::string Palette;              // blue, green, red, reserved per entry
  std::uint32_t PaletteCount = 0;   // 0: the entries the palette holds
  std::vector<TChannel> Channels;
  bool OtherLayerFirst = false;  // a layer that is not raster comes before

  // Version 3 blocks give the initial data's length; later ones start their
  // chunks with the chunk's length.
  std::string Block(std::uint16_t id, const std::string& initial, const std::string& rest = {}) const {
    // The header takes 10 bytes from version 4 on: four of marker, two of id, four of total
    // length. Version 3 has four more for the initial length. The total covers initial and rest
    // but not the header itself.
    std::string s = "~BK";
    // The marker's fourth byte is a zero and has to be added by itself, since appending a literal
    // stops at its first zero.
    s += '\0';
    PutLE16(s, id);
    if (Version == 3) PutLE32(s, static_cast<std::uint32_t>(initial.size()));
    PutLE32(s, static_cast<std::uint32_t>(initial.size() + rest.size()));
    return s + initial + rest;
  }
  std::string Chunk(const std::string& body) const {
    if (Version == 3) return body;
    std::string s;
    // The length counts its own four bytes, so a 12-byte body is announced as 16.
    PutLE32(s, static_cast<std::uint32_t>(body.size() + 4));
    return s + body;
  }

  std::string Packed(const std::string& rows) const {
    switch (Compression) {
      case 1: return PackRunLength(rows);
      case 2: return Deflate(rows);
      default: return rows;
    }
  }

  // Builds one layer block: the name, a fixed record, the counts, then one nested block per
  // channel. Both the layout of the name and the places where chunks start depend on the version.
  std::string Layer(std::uint8_t type, const std::string& name, const std::vector<TChannel>& channels) const {
    // The layer type is the record's first byte, and the other 114 stay zero.
    std::string record(115, '\0');
    record[0] = static_cast<char>(type);
    std::string info;
    if (Version == 3) {
      // Version 3 has a name field of fixed width, filled up with zeros to 256 bytes; later
      // versions put a two-byte length before the name instead.
      info = name;
      info.resize(256, '\0');
    } else {
      PutLE16(info, static_cast<std::uint16_t>(name.size()));
      info += name;
    }
    info += record;
    std::string counts;
    // This first count stays 1 even when a mask channel is among the channels; the second one
    // counts the mask too.
    PutLE16(counts, 1);
    PutLE16(counts, static_cast<std::uint16_t>(channels.size()));
    std::string blocks;
    for (const TChannel& channel : channels) {
      const std::string packed = Packed(channel.Rows);
      std::string channelInfo;
      // Packed size, unpacked size, bitmap type and channel type make 12 bytes, 16 as a chunk.
      // Both sizes come from the actual rows, so a channel that lost a byte still describes itself
      // correctly and disagrees only with the picture's width and height.
      PutLE32(channelInfo, static_cast<std::uint32_t>(packed.size()));
      PutLE32(channelInfo, static_cast<std::uint32_t>(channel.Rows.size()));
      PutLE16(channelInfo, channel.BitmapType);
      PutLE16(channelInfo, channel.ChannelType);
      blocks += Block(5, Chunk(channelInfo), packed);
    }
    // In version 3 the info and the counts together form the initial data, whose length the block
    // header states. Later versions make them two chunks, each with its own length, so a reader
    // can step from one to the next.
    if (Version == 3) return Block(4, info + counts, blocks);
    return Block(4, Chunk(info), Chunk(counts) + blocks);
  }

  std::string Bytes() const {
    std::string s = "Paint Shop Pro Image File\n\x1a";
    // The signature is 27 bytes long and is padded to 32. The two version words follow, which puts
    // the major version at offset 32 and ends the header at 36 bytes.
    s.resize(32, '\0');
    PutLE16(s, static_cast<std::uint16_t>(Version));
    PutLE16(s, 0);

    std::string attributes;
    PutLE32(attributes, static_cast<std::uint32_t>(Width));
    PutLE32(attributes, static_cast<std::uint32_t>(Height));
    PutLEDouble(attributes, Resolution);
    attributes += static_cast<char>(ResolutionUnit);
    PutLE16(attributes, Compression);
    PutLE16(attributes, Depth);
    PutLE16(attributes, 1);          // planes
    // The shift is capped at 24 because the 32-bit depth used in the refusal test would shift by
    // the full width of the type, which is undefined. Depth 8 gives 256.
    PutLE32(attributes, 1u << std::min<int>(Depth, 24));  // colours
    attributes += static_cast<char>(Grey ? 1 : 0);
    PutLE32(attributes, 0);          // total size
    PutLE32(attributes, 0);          // active layer
    PutLE16(attributes, 1);          // layer count
    // Version 3 attributes end with the layer count; writing this field there would make the
    // initial data four bytes longer.
    if (Version > 3) PutLE32(attributes, 1);  // contents: raster layers
    s += Block(0, Chunk(attributes));

    s += Block(1, Chunk(std::string(6, 'c')));  // creator data, passed over

    // A count without any entries is enough to get the block written. Picture files with neither,
    // such as grey or RGB ones, carry no palette block.
    if (!Palette.empty() || PaletteCount != 0) {
      std::string count;
      // An entry takes four bytes, so 64 palette bytes count as 16 entries. A PaletteCount other
      // than 0 replaces that number and may contradict the data.
      PutLE32(count, PaletteCount != 0 ? PaletteCount : static_cast<std::uint32_t>(Palette.size() / 4));
      s += Block(2, Chunk(count), Palette);
    }

    std::string layers;
    if (OtherLayerFirst) {
      // A vector layer after version 3; version 3 knows only type 0 as raster.
      std::vector<TChannel> decoy = Channels;
      // The decoy rows keep their length, so the layer stays well formed. A reader that took it by
      // mistake would show 0x55 everywhere instead of raising an error.
      for (TChannel& channel : decoy) channel.Rows.assign(channel.Rows.size(), '\x55');
      layers += Layer(Version == 3 ? 1 : 2, "Form", decoy);
    }
    // The layer's type number depends on the version: raster is 0 in version 3 and 1 after it.
    layers += Layer(Version == 3 ? 0 : 1, "Hintergrund", Channels);
    s += Block(3, std::string(), layers);
    return s;
  }
};

// A 3 × 2 RGB picture: its red, green and blue planes.
const std::string kRed = std::string("\xFF\x00\x10\x20\x20\x20", 6);
// The length is given explicitly because this plane starts with a zero byte, at which a plain
// literal would end. The third pixel is 10, 80, F0 in red, green and blue, so planes taken in the
// wrong order show up; the second row is all 0x20 and gives the packer a run.
const std::string kGreen = std::string("\x00\xFF\x80\x20\x20\x20", 6);
const std::string kBlue = std::string("\x00\x00\xF0\x20\x20\x20", 6);

// The three planes hold six bytes each, matching the default size of 3 × 2. A test that changes
// the size has to replace the channels as well, unless it wants the mismatch.
TPspFile RgbFile(int version, std::uint16_t compression) {
  TPspFile file;
  file.Version = version;
  file.Compression = compression;
  file.Channels = {{1, kRed}, {2, kGreen}, {3, kBlue}};
  return file;
}

// --- loading ---

TOwnedObject<TPSPGraphic> NewPSP() { return TOwnedObject<TPSPGraphic>(NewObject<TPSPGraphic>()); }

// Takes an existing graphic, so a test can load twice into the same object or look at it after a
// load has failed.
void LoadInto(TPSPGraphic& psp, const std::string& bytes) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  psp.LoadFromStream(stream.get());
}

TOwnedObject<TPSPGraphic> LoadPsp(const std::string& bytes) {
  TOwnedObject<TPSPGraphic> psp = NewPSP();
  LoadInto(*psp, bytes);
  return psp;
}

// The message a load raises, or "" when it loads.
std::string PspLoadError(const std::string& bytes) {
  // The graphic is created outside the try block so that the handler can still check it. Only
  // EInvalidGraphic is turned into a message; an exception of another type leaves the function and
  // fails the test.
  TOwnedObject<TPSPGraphic> psp = NewPSP();
  try {
    LoadInto(*psp, bytes);
  } catch (const EInvalidGraphic& e) {
    EXPECT_TRUE(psp->Empty()) << "a refused file leaves the bitmap empty";
    return e.Message();
  }
  return "";
}

// The pixel's blue, green, red (and alpha) bytes.
std::string PixelBytes(const TPSPGraphic& psp, int x, int y) {
  // Works for 24-bit and 32-bit bitmaps only; smaller depths are read through IndexAt.
  const int size = psp.PixelFormat() == pf32bit ? 4 : 3;
  return std::string(reinterpret_cast<const char*>(psp.ScanLine(y)) + x * size, size);
}

std::string Bgr(char r, char g, char b) { return std::string{b, g, r}; }

void ExpectRgbPicture(const TPSPGraphic& psp, const std::string& label) {
  // The size is asserted first, so a bitmap of the wrong size ends this helper before a row is
  // read beyond its end. That leaves just the helper: the calling test goes on.
  ASSERT_EQ(psp.Width(), 3) << label;
  ASSERT_EQ(psp.Height(), 2) << label;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::size_t i = y * 3 + x;
      // The comparison is cut to three bytes, which lets the same check serve 32-bit bitmaps with
      // their alpha byte.
      EXPECT_EQ(PixelBytes(psp, x, y).substr(0, 3), Bgr(kRed[i], kGreen[i], kBlue[i]))
          << label << " at " << x << "," << y;
    }
}

std::uint8_t IndexAt(const TPSPGraphic& psp, int x, int y) {
  const std::uint8_t* row = psp.ScanLine(y);
  switch (psp.PixelFormat()) {
    // The leftmost pixel is the highest bit: a row byte of 0xA5 gives 1, 0, 1, 0, 0, 1, 0, 1. With
    // 4 bits the even x sits in the high half, so 0x12 gives 1, then 2.
    case pf1bit: return (row[x / 8] >> (7 - x % 8)) & 1;
    case pf4bit: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default: return row[x];
  }
}

// --- tests ---

TEST(PSPGraphic, KnowsItsSignatureAndVersion) {
  std::string file = RgbFile(5, 0).Bytes();
  std::string lower = file;
  // Lowers the 25 characters of the signature's text; the line feed and the 0x1A after them stay
  // as they are.
  for (std::size_t i = 0; i < 25; ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
  std::string version2 = file;
  // Offset 32 is the low byte of the major version, so this turns 5 into 2.
  version2[32] = 2;
  std::string other = file;
  other[0] = 'Q';
  const auto own = [](const std::string& bytes, std::size_t size) {
    return TPSPGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(bytes.data()), size);
  };
  EXPECT_TRUE(own(file, file.size()));
  EXPECT_TRUE(own(lower, lower.size()));
  // The header is 36 bytes long and that alone is not accepted; one byte more is the smallest size
  // that is.
  EXPECT_TRUE(own(file, 37));
  EXPECT_FALSE(own(file, 36));
  EXPECT_FALSE(own(version2, version2.size()));
  EXPECT_FALSE(own(other, other.size()));
  EXPECT_FALSE(TPSPGraphic::IsOwnFormat(nullptr, 100));
}

TEST(PSPGraphic, ReadsTheGeneralAttributes) {
  struct TCase {
    int Version;
    std::uint16_t Depth;
    bool Grey;
    std::uint16_t Compression;
    std::uint8_t Unit;
    TSampleScheme Scheme;
    std::uint8_t SampleBits, SampleCount;
    TPackingKind Packing;
    float Dpi;
  };
  // The resolution is 100 in each case. Per centimetre (unit 2) it becomes 100 × 2.54 = 254 dpi,
  // while units 1 and 0 leave it at 100. The grey flag turns 8 bits into ssGray instead of
  // ssIndexed, and the unlisted compression 9 is reported as pkUnknown rather than refused.
  const TCase cases[] = {
      {5, 24, false, 0, 1, ssRGB, 8, 3, pkNone, 100},      {3, 24, false, 1, 2, ssRGB, 8, 3, pkRLE, 254},
      {5, 8, false, 2, 2, ssIndexed, 8, 1, pkLZ77, 254},   {3, 4, false, 3, 1, ssIndexed, 4, 1, pkJPEG, 100},
      {6, 8, true, 9, 0, ssGray, 8, 1, pkUnknown, 100},    {5, 1, false, 0, 1, ssIndexed, 1, 1, pkNone, 100},
  };
  for (const TCase& c : cases) {
    TPspFile file = RgbFile(c.Version, c.Compression);
    // The channels still hold 3 × 2 pixels, so ReadInfo must get its answer without checking the
    // layer data against the size.
    file.Width = 300;
    file.Height = 200;
    file.Depth = c.Depth;
    file.Grey = c.Grey;
    file.Resolution = 100;
    file.ResolutionUnit = c.Unit;
    const std::string bytes = file.Bytes();
    TOwnedObject<TPSPGraphic> psp = NewPSP();
    ASSERT_TRUE(psp->ReadInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0));
    const TImageProperties& info = psp->ImageProperties();
    const std::string label = "version " + std::to_string(c.Version) + " depth " + std::to_string(c.Depth);
    EXPECT_EQ(info.FormatVersion, std::uint32_t(c.Version)) << label;
    EXPECT_EQ(info.Width, 300) << label;
    EXPECT_EQ(info.Height, 200) << label;
    EXPECT_EQ(info.Scheme, c.Scheme) << label;
    EXPECT_EQ(info.SampleBits, c.SampleBits) << label;
    EXPECT_EQ(info.SampleCount, c.SampleCount) << label;
    EXPECT_EQ(info.PixelBits, c.SampleBits * c.SampleCount) << label;
    EXPECT_EQ(info.Packing, c.Packing) << label;
    EXPECT_FLOAT_EQ(info.DpiX, c.Dpi) << label;
    EXPECT_FLOAT_EQ(info.DpiY, c.Dpi) << label;
  }

  // A resolution no float holds (a damaged file) gives none.
  TPspFile huge = RgbFile(5, 0);
  huge.Resolution = 1e300;
  const std::string bytes = huge.Bytes();
  TOwnedObject<TPSPGraphic> psp = NewPSP();
  // ReadInfo still succeeds; a bad resolution does not make the rest of the attributes unusable.
  ASSERT_TRUE(psp->ReadInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0));
  EXPECT_EQ(psp->ImageProperties().DpiX, 0.0f);
}

// The writer treats version 6 like version 5, so that case checks that the reader accepts the
// higher number with the same layout.
TEST(PSPGraphic, VersionsThreeAndFiveGiveTheSameBitmapInEveryCompression) {
  for (int version : {3, 5, 6})
    for (std::uint16_t compression : {0, 1, 2}) {
      const std::string label = "version " + std::to_string(version) + " compression " + std::to_string(compression);
      TOwnedObject<TPSPGraphic> psp = LoadPsp(RgbFile(version, compression).Bytes());
      EXPECT_EQ(psp->PixelFormat(), pf24bit) << label;
      ExpectRgbPicture(*psp, label);
    }
}

TEST(PSPGraphic, LongRowsPackAndUnpackWhole) {
  // Runs longer than one packet and rows that deflate well.
  TPspFile file = RgbFile(5, 1);
  file.Width = 300;
  file.Height = 3;
  // The red plane is one run of 900 bytes, packed as seven packets of 127 and one of 11. The third
  // covers bytes 254 to 380 and so crosses the row end at 300: packets do not stop at rows.
  std::string red(900, '\x11'), green(900, '\0'), blue;
  for (int i = 0; i < 900; ++i) {
    // Green changes every seven bytes and gives short runs. Blue has no three equal neighbours,
    // since two of any three take consecutive values of i, so it is packed entirely as literals,
    // up to the full 127.
    green[i] = static_cast<char>(i / 7);
    blue += static_cast<char>(i % 3 == 0 ? 0xC0 : i);
  }
  file.Channels = {{1, red}, {2, green}, {3, blue}};
  for (std::uint16_t compression : {0, 1, 2}) {
    file.Compression = compression;
    TOwnedObject<TPSPGraphic> psp = LoadPsp(file.Bytes());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 300; x += 37) {
        // The planes are stored row by row without padding, so pixel (37, 1) is byte 337.
        const int i = y * 300 + x;
        ASSERT_EQ(PixelBytes(*psp, x, y), Bgr(red[i], green[i], blue[i])) << compression << " at " << x << "," << y;
      }
  }
}

TEST(PSPGraphic, PaletteAndGreyPicturesKeepTheirDepth) {
  // 4 bits: rows of width / 2 + 1 bytes, even for an even width.
  struct TCase {
    std::uint16_t Depth;
    bool Grey;
    std::int32_t Width;
    std::string Rows;                 // two rows
    std::vector<std::uint8_t> Index;  // the pixels' indexes, row by row
    TPixelFormat Format;
  };
  // A 4-bit row of width 3 takes 3 / 2 + 1 = 2 bytes and one of width 4 takes 3, the last unused.
  // A 1-bit row of width 10 takes two bytes, with the last two pixels in the top bits of the
  // second. A wrong stride shows up in the second row.
  const TCase cases[] = {
      {8, false, 3, std::string("\x00\x01\x02\x02\x01\x00", 6), {0, 1, 2, 2, 1, 0}, pf8bit},
      {8, true, 3, std::string("\x00\x80\xFF\x10\x20\x30", 6), {0, 0x80, 0xFF, 0x10, 0x20, 0x30}, pf8bit},
      {4, false, 3, std::string("\x12\x30\x45\x60", 4), {1, 2, 3, 4, 5, 6}, pf4bit},
      {4, false, 4, std::string("\x12\x34\x00\x56\x78\x00", 6), {1, 2, 3, 4, 5, 6, 7, 8}, pf4bit},
      {1, false, 10, std::string("\xA5\x80\x5A\x40", 4),
       {1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1}, pf1bit},
  };
  std::string palette;
  // Blue, green and red follow different formulas, so swapped components are noticed: entry 5 is
  // blue 80, green 5, red 250.
  for (int i = 0; i < 16; ++i) palette += std::string{char(i * 16), char(i), char(255 - i), 0};
  for (const TCase& c : cases)
    for (int version : {3, 5}) {
      TPspFile file;
      file.Version = version;
      file.Compression = 1;
      file.Depth = c.Depth;
      file.Grey = c.Grey;
      file.Width = c.Width;
      if (!c.Grey) file.Palette = palette;  // more entries than a 1-bit bitmap holds
      file.Channels = {{0, c.Rows}};
      const std::string label = "depth " + std::to_string(c.Depth) + (c.Grey ? " grey" : "") + " width " +
                                std::to_string(c.Width) + " version " + std::to_string(version);
      TOwnedObject<TPSPGraphic> psp = LoadPsp(file.Bytes());
      ASSERT_EQ(psp->PixelFormat(), c.Format) << label;
      const std::vector<TRGBQuad>& entries = psp->GetPalette();
      // The file offers 16 entries whatever the depth. A 1-bit bitmap may keep two of them at
      // most.
      EXPECT_LE(entries.size(), std::size_t(1) << c.Depth) << label;
      for (std::size_t i = 0; i < c.Index.size(); ++i) {
        const int x = static_cast<int>(i % c.Width), y = static_cast<int>(i / c.Width);
        const std::uint8_t index = IndexAt(*psp, x, y);
        ASSERT_EQ(index, c.Index[i]) << label << " at " << x << "," << y;
        // Guards the lookup below; a palette that is too short ends the test instead of being read
        // past its end.
        ASSERT_LT(index, entries.size()) << label;
        const TRGBQuad& entry = entries[index];
        // Grey files are written without a palette block, so the reader has to supply the entries
        // itself, with each one equal to its index.
        if (c.Grey) {
          EXPECT_EQ(entry.rgbRed, index) << label;
          EXPECT_EQ(entry.rgbBlue, index) << label;
        } else {
          EXPECT_EQ(entry.rgbBlue, std::uint8_t(index * 16)) << label;
          EXPECT_EQ(entry.rgbGreen, index) << label;
          EXPECT_EQ(entry.rgbRed, std::uint8_t(255 - index)) << label;
        }
      }
    }
}

TEST(PSPGraphic, ALayerWithAMaskBecomesAnOpaque32BitBitmap) {
  for (int version : {3, 5}) {
    TPspFile file = RgbFile(version, 2);
    // The transparency mask is a composite channel of another bitmap type.
    file.Channels.push_back({0, std::string(6, '\0'), 1});
    TOwnedObject<TPSPGraphic> psp = LoadPsp(file.Bytes());
    ASSERT_EQ(psp->PixelFormat(), pf32bit) << version;
    ExpectRgbPicture(*psp, "version " + std::to_string(version));
    // The mask is all zero, yet alpha has to be 0xFF everywhere: the mask's presence selects the
    // 32-bit format, but its values do not reach the pixels.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelBytes(*psp, x, y)[3], '\xFF') << version;
  }
}

TEST(PSPGraphic, AMaskDoesNotReplaceTheColoursOfAPalettePicture) {
  TPspFile file;
  file.Depth = 8;
  file.Palette = std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);
  // Both channels have type 0 and differ only in their bitmap type. The mask comes second and is
  // all zero, so a reader that ignored the bitmap type would overwrite the indexes with 0.
  file.Channels = {{0, std::string("\x01\x00\x01\x00\x01\x00", 6)}, {0, std::string(6, '\0'), 1}};
  TOwnedObject<TPSPGraphic> psp = LoadPsp(file.Bytes());
  // This pixel is the telling one, because the mask would have made it 0; the next is 0 either
  // way.
  EXPECT_EQ(IndexAt(*psp, 0, 0), 1);
  EXPECT_EQ(IndexAt(*psp, 1, 0), 0);
}

TEST(PSPGraphic, TheFirstRasterLayerIsShown) {
  for (int version : {3, 5}) {
    TPspFile file = RgbFile(version, 0);
    file.OtherLayerFirst = true;
    ExpectRgbPicture(*LoadPsp(file.Bytes()), "version " + std::to_string(version));
  }
}

TEST(PSPGraphic, RefusesWhatItCannotShow) {
  struct TCase {
    const char* Name;
    std::function<void(TPspFile&)> Change;
    std::string Message;
  };
  // Each change is applied to a valid version 5 picture with raw channels, so the expected message
  // can be traced to that change. 60000 × 60000 is 3.6 billion pixels, more than a signed 32-bit
  // number holds. The short channels have five bytes where 3 × 2 pixels need six. The last case
  // claims 200 million bytes per plane for a few deflated ones.
  const std::vector<TCase> cases = {
      {"JPEG channels", [](TPspFile& f) { f.Compression = 3; }, kCompressionUnsupported},
      {"unknown compression", [](TPspFile& f) { f.Compression = 7; }, kCompressionUnsupported},
      {"16 bits", [](TPspFile& f) { f.Depth = 16; }, kPspInvalidColorFormat},
      {"2 bits", [](TPspFile& f) { f.Depth = 2; f.Channels = {{0, std::string(2, '\0')}}; }, kPspInvalidColorFormat},
      {"32 bits", [](TPspFile& f) { f.Depth = 32; }, kPspInvalidColorFormat},
      {"no palette", [](TPspFile& f) { f.Depth = 8; f.Channels = {{0, std::string(6, '\0')}}; }, kInvalidPalette},
      {"no width", [](TPspFile& f) { f.Width = 0; }, kPspInvalidImage},
      {"negative height", [](TPspFile& f) { f.Height = -2; }, kPspInvalidImage},
      {"too wide", [](TPspFile& f) { f.Width = 70000; }, kPspInvalidImage},
      {"too many pixels", [](TPspFile& f) { f.Width = 60000; f.Height = 60000; }, kPspInvalidImage},
      {"raw channel short",
       [](TPspFile& f) { f.Channels[1].Rows.pop_back(); }, kPspCompressionError},
      {"packed channel short",
       [](TPspFile& f) { f.Compression = 1; f.Channels[2].Rows.pop_back(); }, kPspCompressionError},
      {"deflated channel short",
       [](TPspFile& f) { f.Compression = 2; f.Channels[0].Rows.pop_back(); }, kPspCompressionError},
      {"rows larger than the data could fill",
       [](TPspFile& f) { f.Compression = 2; f.Width = 20000; f.Height = 10000; }, kPspCompressionError},
  };
  for (const TCase& c : cases) {
    TPspFile file = RgbFile(5, 0);
    c.Change(file);
    EXPECT_EQ(PspLoadError(file.Bytes()), c.Message) << c.Name;
  }
}

TEST(PSPGraphic, DamagedDataRaisesItsError) {
  const std::string good = RgbFile(5, 2).Bytes();
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Message;
  };
  std::vector<TCase> cases;
  cases.push_back({"not a Paint Shop Pro file", std::string(100, 'x'), kPspInvalidImage});
  // These 40 bytes are the 36-byte header and the marker of the first block. That is long enough
  // for the signature check, but the attributes are missing.
  cases.push_back({"header alone", good.substr(0, 40), kPspInvalidImage});
  // The deflated red channel follows its 10-byte block header and 16-byte chunk.
  const std::size_t red = good.find(Deflate(kRed));
  // Without a match the offsets below would index outside the string, so the test has to stop
  // here.
  ASSERT_NE(red, std::string::npos);
  std::string broken = good;
  broken[red] = '\x0F';  // a compression method zlib does not know
  cases.push_back({"broken zlib header", broken, kPspCompressionError});
  std::string wrongSum = good;
  // The sum forms the last four bytes of the zlib stream. The rows themselves still inflate
  // correctly, so this checks that the reader does not accept them without a matching sum.
  wrongSum[red + Deflate(kRed).size() - 1] ^= 0x55;  // the Adler-32 sum
  cases.push_back({"wrong check sum", wrongSum, kPspCompressionError});
  // The first channel block's marker.
  std::string noMarker = good;
  // The 10-byte block header and the 16-byte chunk put the marker's first character 26 bytes
  // before the packed data.
  noMarker[red - 26] = 'X';
  cases.push_back({"channel without its marker", noMarker, kInvalidLayerData});
  // A palette count far beyond the file.
  TPspFile palette;
  palette.Depth = 8;
  palette.Palette = std::string(8, '\0');
  // At four bytes per entry this count asks for 2^32 bytes, a product that becomes 0 in 32-bit
  // arithmetic. The block really holds two entries.
  palette.PaletteCount = 0x40000000;
  palette.Channels = {{0, std::string(6, '\0')}};
  cases.push_back({"palette count beyond the file", palette.Bytes(), kStreamReadError});
  for (const TCase& c : cases) EXPECT_EQ(PspLoadError(c.Bytes), c.Message) << c.Name;
}

TEST(PSPGraphic, EveryCutCopyRaisesAndDamagedCopiesDoNotCrash) {
  std::vector<std::string> files;
  for (int version : {3, 5})
    for (std::uint16_t compression : {0, 1, 2}) files.push_back(RgbFile(version, compression).Bytes());
  TPspFile palette;
  palette.Depth = 4;
  palette.Compression = 1;
  // 64 bytes are 16 entries, the full palette of a 4-bit picture.
  palette.Palette = std::string(64, '\x40');
  palette.Channels = {{0, std::string("\x12\x30\x45\x60", 4)}};
  files.push_back(palette.Bytes());

  for (const std::string& file : files) {
    // The whole file has to load first; otherwise the errors of the cut copies would prove
    // nothing.
    ASSERT_EQ(PspLoadError(file), "");
    // Cuts start at the empty file and end one byte short of the whole. The last channel's data
    // closes the file, so even a single missing byte must be noticed.
    for (std::size_t size = 0; size < file.size(); ++size)
      EXPECT_NE(PspLoadError(file.substr(0, size)), "") << "cut to " << size << " of " << file.size();
  }

  // Single bytes changed anywhere: each loads or raises, nothing else.
  std::mt19937 random(7);
  // The generator has a fixed seed, so each run damages the same bytes and a failure can be
  // repeated. Seven files with 400 copies each make 2800 loads.
  for (const std::string& file : files)
    for (int i = 0; i < 400; ++i) {
      std::string damaged = file;
      damaged[random() % damaged.size()] = static_cast<char>(random());
      // Every second copy also gets a 0xFF somewhere, which can turn a length or size field into a
      // huge or negative number.
      if (i % 2 == 1) damaged[random() % damaged.size()] = static_cast<char>(0xFF);
      // The message is not compared, because a change in a pixel or the name may well load.
      // PspLoadError still checks that a refused copy leaves the bitmap empty.
      PspLoadError(damaged);
    }
}

TEST(PSPGraphic, ALoadForgetsThePreviousFile) {
  TOwnedObject<TPSPGraphic> psp = LoadPsp(RgbFile(5, 0).Bytes());
  TPspFile grey;
  grey.Depth = 8;
  grey.Grey = true;
  grey.Width = 1;
  grey.Height = 1;
  grey.Channels = {{0, "\x7F"}};
  // The second picture differs from the first in size, format and colour scheme, so whatever is
  // left over from the RGB file shows in one of the checks below.
  LoadInto(*psp, grey.Bytes());
  EXPECT_EQ(psp->PixelFormat(), pf8bit);
  EXPECT_EQ(psp->Width(), 1);
  EXPECT_EQ(IndexAt(*psp, 0, 0), 0x7F);
  EXPECT_EQ(psp->ImageProperties().Scheme, ssGray);

  // A failed load must also drop the picture loaded before it; keeping the grey bitmap would be
  // wrong.
  EXPECT_THROW(LoadInto(*psp, std::string(100, 'x')), EInvalidGraphic);
  EXPECT_TRUE(psp->Empty());
}

}  // namespace
