// The Arts & Letters thumbnail reader: hand-built files (no tool writes the
// format) around bitmaps from our BMP encoder and hand-made DIBs, files of
// another layout, and damaged and cut copies.

#include "pictures/GEDGraphic.h"

#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "GEDTestBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace GedTestFiles;
using namespace std::string_literals;

TOwnedObject<TGEDGraphic> NewGED() { return TOwnedObject<TGEDGraphic>(NewObject<TGEDGraphic>()); }

void LoadInto(TGEDGraphic& ged, const std::string& file) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  ged.LoadFromStream(stream.get());
}

TOwnedObject<TGEDGraphic> LoadGed(const std::string& file) {
  TOwnedObject<TGEDGraphic> ged = NewGED();
  LoadInto(*ged, file);
  return ged;
}

// A picture of the layout with a pattern in every pixel.
TBmpImage Picture(int width, int height, int bits) {
  TBmpImage image;
  image.Width = width;
  image.Height = height;
  image.BitsPerPixel = bits;
  if (bits <= 8)
    for (int i = 0; i < (1 << bits); ++i)
      image.Palette.push_back(TRGBQuad{static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i * 7), 0});
  image.Pixels.assign(static_cast<std::size_t>(image.RowPitch() * height), 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.ScanLine(y);
    for (std::int64_t i = 0; i < (std::int64_t(width) * bits + 7) / 8; ++i)
      row[i] = static_cast<std::uint8_t>(i * 29 + y * 13 + 1);
  }
  return image;
}

// The DIB of a picture: our encoder's BMP file without its file header.
std::string Dib(const TBmpImage& image) { return EncodeBmp(image).substr(14); }

void ExpectSamePixels(const TGEDGraphic& ged, const TBmpImage& image) {
  ASSERT_EQ(ged.Width(), image.Width);
  ASSERT_EQ(ged.Height(), image.Height);
  TBitmap expected;
  expected.AssignBmpImage(image);
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) ASSERT_EQ(ged.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
}

TEST(GEDGraphic, ThumbnailsOfEveryDepthGiveTheirPixels) {
  struct TCase {
    int Bits;
    TPixelFormat Format;
    TSampleScheme Scheme;
    int SampleCount, SampleBits;
  };
  const TCase cases[] = {
      {1, pf1bit, ssIndexed, 1, 1},  {4, pf4bit, ssIndexed, 1, 4}, {8, pf8bit, ssIndexed, 1, 8},
      {24, pf24bit, ssBGR, 3, 8},    {32, pf32bit, ssBGRA, 4, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bits);
    const TBmpImage image = Picture(13, 5, c.Bits);
    const std::string file = File(Dib(image));
    TOwnedObject<TGEDGraphic> ged = LoadGed(file);
    EXPECT_EQ(ged->PixelFormat(), c.Format);
    ExpectSamePixels(*ged, image);
    if (c.Bits <= 8) {
      EXPECT_EQ(ged->GetPalette(), image.Palette);
    }

    const TImageProperties& info = ged->ImageProperties();
    EXPECT_EQ(info.Width, 13);
    EXPECT_EQ(info.Height, 5);
    EXPECT_EQ(info.PixelBits, c.Bits);
    EXPECT_EQ(info.Scheme, c.Scheme);
    EXPECT_EQ(info.SampleCount, c.SampleCount);
    EXPECT_EQ(info.SampleBits, c.SampleBits);
    EXPECT_EQ(info.Packing, pkNone);
  }
}

// A DIB header: 40 bytes, bottom-up.
std::string InfoHeader(int width, int height, int bits, std::uint32_t compression, std::uint32_t colorsUsed,
                       std::uint32_t imageSize = 0) {
  std::string h(40, '\0');
  PutLe(h, 0, 40, 4);
  PutLe(h, 4, static_cast<std::uint32_t>(width), 4);
  PutLe(h, 8, static_cast<std::uint32_t>(height), 4);
  PutLe(h, 12, 1, 2);
  PutLe(h, 14, static_cast<std::uint32_t>(bits), 2);
  PutLe(h, 16, compression, 4);
  PutLe(h, 20, imageSize, 4);
  PutLe(h, 32, colorsUsed, 4);
  return h;
}

// The colour table has the size the header gives: at 24 bits a table of two
// entries precedes the pixels (2^24 entries would put them far beyond the
// file); at 8 bits a table of three entries leaves the others black.
TEST(GEDGraphic, TheColourTableHasTheSizeItsHeaderGives) {
  std::string dib24 = InfoHeader(2, 1, 24, 0, 2) + std::string(8, '\x55') + "\x01\x02\x03\x04\x05\x06" + "\0\0"s;
  TOwnedObject<TGEDGraphic> ged24 = LoadGed(File(dib24));
  ASSERT_EQ(ged24->PixelFormat(), pf24bit);
  EXPECT_EQ(ged24->GetPixel(0, 0), RGBToColor(3, 2, 1));
  EXPECT_EQ(ged24->GetPixel(1, 0), RGBToColor(6, 5, 4));

  std::string dib8 = InfoHeader(3, 1, 8, 0, 3) + "\x10\x20\x30\0\x11\x21\x31\0\x12\x22\x32\0"s + "\x02\x00\x01\x00"s;
  TOwnedObject<TGEDGraphic> ged8 = LoadGed(File(dib8));
  ASSERT_EQ(ged8->PixelFormat(), pf8bit);
  EXPECT_EQ(ged8->GetPixel(0, 0), RGBToColor(0x32, 0x22, 0x12));
  EXPECT_EQ(ged8->GetPixel(1, 0), RGBToColor(0x30, 0x20, 0x10));
  EXPECT_EQ(ged8->GetPalette()[200].rgbRed, 0);
}

TEST(GEDGraphic, RunLengthThumbnailsAreDecodedAndReported) {
  // RLE8: a run of 3 × index 1, end of line, then end of bitmap.
  const std::string palette = "\0\0\0\0\xFF\x80\x40\0"s;
  const std::string data = "\x03\x01\x00\x00\x00\x01"s;
  const std::string dib = InfoHeader(3, 1, 8, 1, 2, static_cast<std::uint32_t>(data.size())) + palette + data;
  TOwnedObject<TGEDGraphic> ged = LoadGed(File(dib));
  EXPECT_EQ(ged->ImageProperties().Packing, pkRLE);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(ged->GetPixel(x, 0), RGBToColor(0x40, 0x80, 0xFF));
}

TEST(GEDGraphic, KnowsItsSignatureBytes) {
  const std::string good = File(Dib(Picture(2, 2, 8)));
  auto own = [](const std::string& file, std::size_t size) {
    return TGEDGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(file.data()), size);
  };
  EXPECT_TRUE(own(good, good.size()));
  EXPECT_FALSE(own(good, 127));  // byte 127 lies beyond
  struct TCase {
    std::size_t At;
    char Value;
    bool Own;
  };
  const TCase cases[] = {{0, 'a', true},          {3, '_', false},  {4, 'x', false},
                         {31, '\xFF', true},      {31, '\x84', false}, {32, 96, false},
                         {127, 80, false}};
  for (const TCase& c : cases) {
    std::string file = good;
    file[c.At] = c.Value;
    EXPECT_EQ(own(file, file.size()), c.Own) << "byte " << c.At;
  }
}

// Files of another layout leave the picture empty without an error.
TEST(GEDGraphic, FilesOfAnotherLayoutLeaveThePictureEmpty) {
  const std::string dib = Dib(Picture(4, 4, 8));
  struct TCase {
    const char* Name;
    std::string File;
  };
  std::string smallHeader = dib;
  PutLe(smallHeader, 0, 12, 4);  // an OS/2 core header
  const TCase cases[] = {
      {"version 132", File(dib, 18, 132)},
      {"first record of another type", File(dib, 18, 133, 94)},
      {"no thumbnail record", File(dib, 18, 133, 95, 82)},
      {"a core bitmap header", File(smallHeader)},
      {"short of the first record", File(dib).substr(0, 54)},
      {"short of the thumbnail record", File(dib).substr(0, 129)},
      {"nothing", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TGEDGraphic> ged = NewGED();
    ged->SetSize(3, 3);
    EXPECT_NO_THROW(LoadInto(*ged, c.File));
    EXPECT_TRUE(ged->Empty());
  }
  // The record may lie elsewhere when the first record says so.
  TOwnedObject<TGEDGraphic> moved = LoadGed(File(dib, 200));
  EXPECT_EQ(moved->Width(), 4);
}

// Every cut and a byte changed at every position: an empty picture, a
// picture or EInvalidGraphic, never a crash or a read beside the data.
TEST(GEDGraphic, CutAndDamagedCopiesNeverCrash) {
  const std::string good = File(Dib(Picture(7, 3, 4)));
  auto tryLoad = [](const std::string& file) {
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[file.size() + 1]);
    std::memcpy(bytes.get(), file.data(), file.size());
    TOwnedObject<TGEDGraphic> ged = NewGED();
    try {
      ged->LoadImage(bytes.get(), file.size(), 0);
      return ged->Empty() ? 0 : 1;
    } catch (const EInvalidGraphic&) {
      return 2;
    }
  };
  const std::size_t thumbnail = 54 + 18 + 55 + 6;
  for (std::size_t length = 0; length < good.size(); ++length) {
    const int result = tryLoad(good.substr(0, length));
    // Once the bitmap header is there, a cut bitmap is an error.
    EXPECT_EQ(result, length >= thumbnail + 40 ? 2 : 0) << "cut at " << length;
  }
  for (std::size_t at = 0; at < good.size(); ++at)
    for (int value : {0x00, 0x28, 0x7F, 0x80, 0xFF}) {
      std::string damaged = good;
      damaged[at] = static_cast<char>(value);
      tryLoad(damaged);
    }
}

}  // namespace
