/*
 * Checks that BMP data survives reading and writing through TBitmap32, and that damaged data is
 * refused without touching the target. Small files are made in memory: Bmp32 lays out a 32-bit
 * file with PutU16 and PutU32, ReadBmp or ReadDib decodes it, and BmpPixels copies the result into
 * a vector that can be compared whole. Other cases go through TMemoryStream, through the class
 * library's TBitmap, or compare stored files with number lists read by ReadJsonNumbers. TColor32
 * holds alpha, red, green and blue from the top byte down, whereas TColor keeps red in its lowest
 * byte.
 */
#include "pictures/BmpFormat.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/Bitmap32.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<TColor32> BmpPixels(const TBitmap32& bitmap) {
  const TColor32* bits = bitmap.Bits();
  // A null Bits() becomes an empty vector, so no range is built from a null pointer.
  return bits ? std::vector<TColor32>(bits, bits + bitmap.Width() * bitmap.Height()) : std::vector<TColor32>();
}

// Low byte first, as BMP fields are stored: 0x1234 gives 34 12. Bits above the sixteenth are
// dropped.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A bottom-up 32-bit BMP without an alpha mask; pixels given top-down.
std::vector<std::uint8_t> Bmp32(std::int32_t width, std::int32_t height, const std::vector<TColor32>& pixels,
                                std::uint32_t dataOffset = 54) {
  // The file header takes 14 bytes and the info header 40, so the pixels start at 54. The tests
  // below patch fields by these offsets: header size at 14, width at 18, height at 22, bit count
  // at 28.
  std::vector<std::uint8_t> file = {'B', 'M'};
  PutU32(file, 54 + static_cast<std::uint32_t>(pixels.size()) * 4);
  PutU32(file, 0);
  // Written as given while the pixels still follow at 54, so a test can make the offset disagree
  // with the data.
  PutU32(file, dataOffset);
  PutU32(file, 40);
  PutU32(file, static_cast<std::uint32_t>(width));
  PutU32(file, static_cast<std::uint32_t>(height));
  PutU16(file, 1);
  PutU16(file, 32);
  // The first of the six is the compression field; 0 means plain pixels, with no colour or alpha
  // masks.
  for (int i = 0; i < 6; ++i) PutU32(file, 0);
  // The last row goes first: for a 1 × 2 picture {a, b} the file holds b, then a. Rows of 32-bit
  // pixels are multiples of four bytes, so they need no padding.
  for (std::int32_t y = height - 1; y >= 0; --y)
    for (std::int32_t x = 0; x < width; ++x) PutU32(file, pixels[static_cast<std::size_t>(y * width + x)]);
  return file;
}

TEST(BmpFormat, ARoundTripKeepsPixelsAndAlpha) {
  TBitmap32 original;
  original.SetSize(3, 2);
  // Opaque, half and fully transparent pixels, and one with alpha 1 whose colour must not be lost.
  const std::vector<TColor32> pixels = {0xFF102030, 0x80FF0000, 0x00000000, 0x01020304, 0xFFFFFFFF, 0x7F00FF00};
  std::copy(pixels.begin(), pixels.end(), original.Bits());
  TMemoryStream stream;
  original.SaveToStream(stream);
  // Four foreign bytes after the picture. The load must stop right before them, which the position
  // check below proves.
  const char tail[] = "tail";
  stream.WriteBuffer(tail, 4);
  stream.SetPosition(0);

  TBitmap32 loaded;
  loaded.SetDrawMode(dmBlend);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.Width(), 3);
  EXPECT_EQ(BmpPixels(loaded), pixels);
  EXPECT_EQ(loaded.DrawMode(), dmBlend);  // only size and pixels change
  EXPECT_EQ(stream.GetPosition(), stream.GetSize() - 4);

  // A wholly transparent picture stays transparent: the file carries an alpha mask.
  TBitmap32 clear;
  // Without that mask the zero fourth bytes would make the picture opaque, as the test of old
  // 32-bit files shows.
  clear.SetSize(2, 2);
  clear.Clear(0);
  TMemoryStream clearStream;
  clear.SaveToStream(clearStream);
  clearStream.SetPosition(0);
  loaded.LoadFromStream(clearStream);
  EXPECT_EQ(BmpPixels(loaded), std::vector<TColor32>(4, 0u));

  // An empty bitmap too.
  TBitmap32 empty;
  TMemoryStream emptyStream;
  empty.SaveToStream(emptyStream);
  emptyStream.SetPosition(0);
  // The target still holds the 2 × 2 picture here, so Empty() can only come from this load.
  loaded.LoadFromStream(emptyStream);
  EXPECT_TRUE(loaded.Empty());
}

TEST(BmpFormat, TheFourthByteOfOld32BitFilesIsAlphaUnlessItIsAlways0) {
  TBitmap32 bitmap;
  // Both fourth bytes are 0, so they count as unused and the pixels become opaque.
  ReadBmp(Bmp32(2, 1, {0x00102030, 0x00405060}), bitmap);
  EXPECT_EQ(BmpPixels(bitmap), (std::vector<TColor32>{0xFF102030, 0xFF405060}));
  // One nonzero fourth byte turns them all into alpha; the second pixel therefore keeps its 0 and
  // is transparent.
  ReadBmp(Bmp32(2, 1, {0x80102030, 0x00405060}), bitmap);
  EXPECT_EQ(BmpPixels(bitmap), (std::vector<TColor32>{0x80102030, 0x00405060}));
}

TEST(BmpFormat, PackedDibsAsResourcesHoldThem) {
  const std::vector<std::uint8_t> file = Bmp32(1, 2, {0xFF0000FF, 0xFF00FF00});
  TBitmap32 bitmap;
  // A packed DIB is the file without its 14-byte file header, so it begins at the info header.
  ReadDib(std::span(file).subspan(14), bitmap);
  EXPECT_EQ(BmpPixels(bitmap), (std::vector<TColor32>{0xFF0000FF, 0xFF00FF00}));
  ReadDib(file, bitmap);  // a whole file is taken as well
  EXPECT_EQ(bitmap.Height(), 2);
}

TEST(BmpFormat, BrokenFilesFailCleanlyAndLeaveTheBitmapAlone) {
  // A valid file of 54 + 16 = 70 bytes. The cases below each spoil one thing in it or in a similar
  // file, so a refusal can be traced to that one field.
  const std::vector<std::uint8_t> good = Bmp32(2, 2, {1, 2, 3, 4});
  struct TCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<TCase> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"signature only", {'B', 'M'}});
  cases.push_back({"truncated header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)});
  cases.push_back({"truncated pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 5)});
  cases.push_back({"offset beyond the end", Bmp32(2, 2, {1, 2, 3, 4}, 100000)});
  cases.push_back({"offset inside the header", Bmp32(2, 2, {1, 2, 3, 4}, 20)});
  // The pixel data is complete, so the width alone is the reason for the refusal.
  cases.push_back({"too wide", Bmp32(70000, 1, std::vector<TColor32>(70000))});
  auto huge = Bmp32(1, 1, {0});
  // 0x4E20 is 20000, stored low byte first in the width at 18 and the height at 22.
  huge[18] = 0x20;  // 20000 × 20000: within the side limit, beyond the pixel limit
  huge[19] = 0x4E;
  huge[22] = 0x20;
  huge[23] = 0x4E;
  cases.push_back({"too many pixels", huge});
  auto header = good;
  header[14] = 77;  // no such header size
  cases.push_back({"unknown header", header});
  auto bits = good;
  bits[28] = 13;  // 13 bits per pixel
  cases.push_back({"unknown bit count", bits});
  auto negative = good;
  for (int i = 18; i < 22; ++i) negative[static_cast<std::size_t>(i)] = 0xFF;  // width −1
  cases.push_back({"negative width", negative});

  for (const TCase& c : cases) {
    TBitmap32 bitmap;
    // A known pixel in the target: if a failing read resized or cleared the bitmap first, the
    // comparison after it would show that.
    bitmap.SetSize(1, 1);
    bitmap.Clear(0x12345678);
    EXPECT_THROW(ReadBmp(c.bytes, bitmap), EInvalidGraphic) << c.name;
    EXPECT_EQ(BmpPixels(bitmap), std::vector<TColor32>{0x12345678}) << c.name;
    TMemoryStream stream;
    // An empty vector may return a null data pointer, so nothing is written for it and the stream
    // stays empty.
    if (!c.bytes.empty()) stream.WriteBuffer(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
    stream.SetPosition(0);
    EXPECT_ANY_THROW(bitmap.LoadFromStream(stream)) << c.name;
    EXPECT_EQ(BmpPixels(bitmap), std::vector<TColor32>{0x12345678}) << c.name;
  }
}

TEST(BmpFormat, ClassLibraryBitmapsConvertBothWays) {
  TBitmap vcl;
  vcl.SetPixelFormat(pf24bit);
  vcl.SetSize(2, 1);
  vcl.SetPixel(0, 0, 0x0000FF);  // red
  vcl.SetPixel(1, 0, 0xFF0000);  // blue
  TBitmap32 bitmap;
  bitmap.Assign(&vcl);
  EXPECT_EQ(BmpPixels(bitmap), (std::vector<TColor32>{0xFFFF0000, 0xFF0000FF}));

  // Blue with alpha 0x40, to see whether alpha survives the way back into a TBitmap.
  bitmap.Bits()[1] = 0x400000FF;
  TBitmap back;
  back.Assign(&bitmap);
  EXPECT_EQ(back.PixelFormat(), pf32bit);
  EXPECT_EQ(back.GetPixel(0, 0), 0x0000FFu);
  // Byte 7 is the fourth byte of pixel 1: 1 × 4 + 3.
  EXPECT_EQ(back.ScanLine(0)[7], 0x40);  // alpha in the fourth byte
}

// Reference pixels of the PNG suite, converted to BMP by another program.
std::vector<int> ReadJsonNumbers(const std::string& text) {
  // Collects each run of digits as one number and treats any other character as a separator, so
  // "[12, 7]" gives 12 and 7. There is no support for signs or fractions: "1.5" would give 1 and
  // 5.
  std::vector<int> numbers;
  // −1 means that no number is open, which keeps a real 0 apart from "nothing read yet".
  int value = -1;
  for (char ch : text) {
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
    } else if (value >= 0) {
      numbers.push_back(value);
      value = -1;
    }
  }
  // Text that ends in a digit has no separator to close its last number.
  if (value >= 0) numbers.push_back(value);
  return numbers;
}

TEST(BmpFormat, ReadsTheBitFieldFilesOfThePngSuite) {
  const std::filesystem::path suite = std::filesystem::path(BRISVUE_CORPORA_DIR) / "pngsuite";
  if (!std::filesystem::exists(suite)) GTEST_SKIP() << "no corpora at " << suite;
  for (const char* name : {"basn6a08", "basn2c08", "basn3p04", "basn4a08"}) {
    const std::string file = ReadWholeFile((suite / "bmp" / (std::string(name) + ".bmp")).string());
    const std::vector<int> rgba =
        ReadJsonNumbers(ReadWholeFile((suite / "json" / (std::string(name) + ".json")).string()));
    TBitmap32 bitmap;
    ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), bitmap);
    // Four numbers per pixel. This has to stop the test on a mismatch, because the loop below
    // indexes both sides by the length of the list.
    ASSERT_EQ(static_cast<std::size_t>(bitmap.Width() * bitmap.Height() * 4), rgba.size()) << name;
    for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
      const TColor32 expected =
          Color32(static_cast<std::uint8_t>(rgba[i * 4]), static_cast<std::uint8_t>(rgba[i * 4 + 1]),
                  static_cast<std::uint8_t>(rgba[i * 4 + 2]), static_cast<std::uint8_t>(rgba[i * 4 + 3]));
      ASSERT_EQ(bitmap.Bits()[i], expected) << name << " pixel " << i;
    }
  }
}

TEST(BmpFormat, ABitmapBecomesTheSame32BitPictureStraightOrThroughItsDecodedForm) {
  // Every stored layout, with colours that vary from pixel to pixel; 32-bit
  // rows with and without fourth bytes (which then decide the alpha).
  struct Case {
    const char* name;
    TPixelFormat format;
    bool alphaBytes;
  };
  const Case cases[] = {{"1 bit", pf1bit, false},   {"4 bits", pf4bit, false},   {"8 bits", pf8bit, false},
                        {"15 bits", pf15bit, false}, {"16 bits", pf16bit, false}, {"24 bits", pf24bit, false},
                        {"32 bits", pf32bit, false}, {"32 bits with alpha", pf32bit, true},
                        {"device", pfDevice, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOwnedObject<TBitmap> bitmap(NewObject<TBitmap>());
    bitmap->SetPixelFormat(c.format);
    bitmap->SetSize(7, 5);
    // A fixed seed, set again for each layout, gives them all the same sequence of colours and
    // makes a failure repeatable.
    std::uint32_t seed = 99;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        seed = seed * 1664525u + 1013904223u;
        bitmap->SetPixel(x, y, static_cast<TColor>(seed >> 8 & 0xFFFFFF));
      }
    // x × 40 + y reaches at most 6 × 40 + 4 = 244, so it fits a byte and differs for each pixel.
    // Only pixel (0, 0) gets 0, so the bytes count as alpha.
    if (c.alphaBytes)
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) bitmap->ScanLine(y)[x * 4 + 3] = static_cast<std::uint8_t>(x * 40 + y);
    TBitmap32 straight;
    straight.Assign(bitmap.get());
    TBitmap32 decoded;
    BmpImageToBitmap32(bitmap->ToBmpImage(), decoded);
    ASSERT_EQ(straight.Width(), 7);
    ASSERT_EQ(straight.Height(), 5);
    for (int i = 0; i < 7 * 5; ++i) ASSERT_EQ(straight.Bits()[i], decoded.Bits()[i]) << "pixel " << i;
    // And the pixels are the bitmap's own colours.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        // Read back rather than taken from the seed, because the narrow layouts cannot store the
        // colour that was set.
        const auto colour = static_cast<std::uint32_t>(bitmap->GetPixel(x, y));
        const std::uint32_t alpha = c.alphaBytes ? std::uint32_t(x * 40 + y) : 255;
        // Swaps red and blue between the two layouts: colour 0x112233 with alpha 255 becomes
        // 0xFF332211.
        const std::uint32_t expected =
            alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
        ASSERT_EQ(straight.Bits()[y * 7 + x], expected) << x << "," << y;
      }
  }
  // An empty bitmap gives an empty picture.
  TOwnedObject<TBitmap> empty(NewObject<TBitmap>());
  TBitmap32 target;
  // Starts with a size, so that Empty() below has to come from the assignment.
  target.SetSize(3, 3);
  target.Assign(empty.get());
  EXPECT_TRUE(target.Empty());
}

}  // namespace
