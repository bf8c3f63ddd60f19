/*
 * Checks JPEG encoding, header reading and decoding against each other. The usual path is to make
 * a bitmap, encode it into a string of bytes, and then compare what the header reader and the
 * decoder report with what went in. CMYK input is written with libjpeg directly, and damaged files
 * are made by cutting or overwriting encoded bytes at offsets taken from JpegHeaderSegments. Files
 * that must be refused are expected to raise EInvalidGraphic. Decoded pixels are three bytes each
 * in the order blue, green, red. The tests share helpers but no state, so they can run in any
 * order.
 */
#include "pictures/JpegCodec.h"

#include "ExifCorpus.h"
#include "JpegTestPictures.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <jpeglib.h>

namespace {

// ---- encoding and decoding

struct TRoundTripCase {
  const char* Name;
  TJpegEncodeSettings Settings;
  // Expected in the written file's header; this is not passed to the encoder.
  int Components;
  bool Progressive;
  // Selects the pixel check: equal channels for grey files, closeness to the source bitmap for the
  // others.
  bool Grey;
};

// Builds one row's settings. As the table's names show, colour space 0 is RGB, 1 grey and 2 YCbCr,
// while DCT method 0 is slow integer, 1 fast integer and 2 float.
TJpegEncodeSettings Settings(std::uint8_t colorSpace, std::uint8_t dct, bool optimal, int smoothing,
                             bool progressive) {
  TJpegEncodeSettings settings;
  settings.ColorSpace = colorSpace;
  // Fixed and high for every case, because the round trip allows a channel to be off by no more
  // than 16.
  settings.Quality = 95;
  settings.DctMethod = dct;
  settings.OptimalHuffman = optimal;
  settings.Smoothing = smoothing;
  settings.Progressive = progressive;
  return settings;
}

TEST(JpegCodec, EveryEncoderSettingWritesAPictureThatDecodesBack) {
  const TRoundTripCase cases[] = {
      {"YCbCr, float DCT", Settings(2, 2, true, 0, false), 3, false, false},
      {"YCbCr, slow integer, standard tables", Settings(2, 0, false, 0, false), 3, false, false},
      {"YCbCr, fast integer, smoothed", Settings(2, 1, true, 30, false), 3, false, false},
      {"YCbCr, progressive", Settings(2, 2, true, 0, true), 3, true, false},
      {"RGB", Settings(0, 2, true, 0, false), 3, false, false},
      {"RGB, progressive", Settings(0, 0, true, 0, true), 3, true, false},
      {"grey", Settings(1, 2, true, 0, false), 1, false, true},
      {"grey, progressive", Settings(1, 2, false, 0, true), 1, true, true},
  };
  TBitmapPtr bitmap = MakeGradient(37, 23);  // not a multiple of the block size
  for (const TRoundTripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = EncodeJpeg(*bitmap, c.Settings);
    const TJpegHeader header = ReadJpegHeader(file);
    EXPECT_EQ(header.Width, 37);
    EXPECT_EQ(header.Height, 23);
    EXPECT_EQ(header.Components, c.Components);
    EXPECT_EQ(header.Progressive, c.Progressive);

    const TBmpImage image = DecodeJpeg(file);
    ASSERT_EQ(image.Width, 37);
    ASSERT_EQ(image.Height, 23);
    // Grey files must come out as 24 bits too, which is why the check below can step three bytes
    // per pixel.
    ASSERT_EQ(image.BitsPerPixel, 24);
    if (c.Grey) {
      // The source gradient is coloured, so a grey file cannot be compared with it. Equal blue,
      // green and red in each pixel show that no colour crept in.
      for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
          const std::uint8_t* p = image.ScanLine(y) + x * 3;
          ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
        }
    } else {
      // JPEG is lossy and one case also smooths its input, so the comparison is by largest channel
      // difference and not by equality.
      EXPECT_LE(MaxChannelDifference(image, *bitmap), 16);
    }
  }
}

TEST(JpegCodec, RgbFilesCarryAnAdobeMarkerInsteadOfJfif) {
  // JFIF declares YCbCr; an RGB file needs the Adobe marker to be read as RGB.
  TBitmapPtr bitmap = MakeGradient(16, 16);
  const std::string rgb = EncodeJpeg(*bitmap, Settings(0, 2, true, 0, false));
  const std::vector<std::uint8_t> markers = JpegMarkers(rgb);
  // 0xE0 is APP0, which holds the JFIF header, and 0xEE is APP14, which holds the Adobe one.
  EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xE0), 0);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xEE), 1);
  const std::string ycc = EncodeJpeg(*bitmap, Settings(2, 2, true, 0, false));
  // JFIF has to come ahead of the other segments, so its position is checked as well as its
  // presence.
  EXPECT_EQ(JpegMarkers(ycc).front(), 0xE0);
}

TEST(JpegCodec, QualityAndHuffmanSettingsReachTheEncoder) {
  // Noise compresses badly, so a change of quality or Huffman tables shows clearly in the file
  // size.
  TBitmapPtr noise = MakeNoise(64, 64);
  TJpegEncodeSettings low, high, standardTables;
  low.Quality = 10;
  high.Quality = 95;
  standardTables.Quality = 95;
  standardTables.OptimalHuffman = false;
  EXPECT_LT(EncodeJpeg(*noise, low).size(), EncodeJpeg(*noise, high).size());
  // The two differ only in OptimalHuffman, which high leaves at its default. The strict comparison
  // therefore also relies on that default being on.
  EXPECT_LT(EncodeJpeg(*noise, high).size(), EncodeJpeg(*noise, standardTables).size());
  // Out-of-range qualities are clamped, not rejected.
  TJpegEncodeSettings zero, huge, one, hundred;
  zero.Quality = 0;
  huge.Quality = 1000;
  one.Quality = 1;
  hundred.Quality = 100;
  EXPECT_EQ(EncodeJpeg(*noise, zero), EncodeJpeg(*noise, one));
  EXPECT_EQ(EncodeJpeg(*noise, huge), EncodeJpeg(*noise, hundred));
}

TEST(JpegCodec, EncodingToAStreamWritesAtItsPosition) {
  TBitmapPtr bitmap = MakeGradient(20, 10);
  const std::string expected = EncodeTestJpeg(*bitmap);
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  // Moves the position to 4 before encoding. An encoder that rewound the stream would overwrite
  // these bytes, and the size check would fail.
  stream->WriteBuffer("head", 4);
  // Must match the settings EncodeTestJpeg uses by default, since the result is compared byte for
  // byte.
  EncodeJpeg(*bitmap, TJpegEncodeSettings{.Quality = 90}, *stream);
  ASSERT_EQ(stream->GetSize(), static_cast<std::int64_t>(expected.size()) + 4);
  EXPECT_EQ(std::string(static_cast<const char*>(stream->Memory()) + 4, expected.size()), expected);
}

TEST(JpegCodec, EncodingNeedsANonEmpty24BitBitmap) {
  TBitmapPtr bgra = MakeBitmap(8, 8, pf32bit);
  // A wrong pixel format raises a different exception type than the empty bitmap below.
  EXPECT_THROW(EncodeJpeg(*bgra, {}), EInvalidGraphicOperation);
  TBitmapPtr empty = MakeBitmap(0, 0);
  try {
    EncodeJpeg(*empty, {});
    FAIL() << "an empty bitmap was encoded";
  } catch (const EInvalidGraphic& e) {
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(std::string(e.Message()).rfind("JPEG-Bild kann nicht geschrieben werden: ", 0), 0u) << e.Message();
  }
}

// ---- scaled decoding

TEST(JpegCodec, DecodesAtTheScaleDenominatorsWithSidesRoundedUp) {
  TBitmapPtr bitmap = MakeGradient(100, 60);
  const std::string file = EncodeTestJpeg(*bitmap);
  // Rounding up shows at denominator 8: 100 / 8 = 12.5 gives 13 and 60 / 8 = 7.5 gives 8.
  const struct {
    int Denominator, Width, Height;
  } cases[] = {{1, 100, 60}, {2, 50, 30}, {4, 25, 15}, {8, 13, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Denominator);
    const TBmpImage image = DecodeJpeg(file, c.Denominator);
    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    // The helper that predicts a side must agree with what the decoder really delivers.
    EXPECT_EQ(JpegScaledSide(100, c.Denominator), c.Width);
    EXPECT_EQ(JpegScaledSide(60, c.Denominator), c.Height);
    // The bottom-right corner keeps its colour (much blue, much green) at every scale.
    const std::uint8_t* corner = image.ScanLine(image.Height - 1) + (image.Width - 1) * 3;
    EXPECT_GT(corner[1], 180);
    EXPECT_GT(corner[2], 180);
  }
  // A bad denominator is the caller's mistake, not the file's, so the exception is not the one
  // used for invalid pictures.
  EXPECT_THROW(DecodeJpeg(file, 3), EInvalidGraphicOperation);
  EXPECT_THROW(DecodeJpeg(file, 0), EInvalidGraphicOperation);
}

// ---- CMYK

// A uniform CMYK or YCCK picture written by libjpeg; the samples as stored.
std::string CmykJpeg(J_COLOR_SPACE fileSpace, bool adobeMarker, const std::uint8_t stored[4]) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself and leaves it to the caller
  // to free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // Needs in_color_space to be set already, and has to come before the calls below, whose choices
  // it would otherwise overwrite with defaults.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, fileSpace);
  // Must follow jpeg_set_colorspace, which sets this flag itself and turns it on for CMYK and
  // YCCK.
  info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  // Quality 100 keeps the loss small enough for the tolerance of 3 in the colour test.
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(16 * 4);
  for (int x = 0; x < 16; ++x) std::copy(stored, stored + 4, row.begin() + x * 4);
  JSAMPROW rows[1] = {row.data()};
  while (info.next_scanline < info.image_height) jpeg_write_scanlines(&info, rows, 1);
  // Flushes the output and only then stores the final buffer and size, so neither may be read
  // earlier.
  jpeg_finish_compress(&info);
  // Copies the bytes while the buffer is still alive; destroying the compressor does not release
  // it.
  std::string file(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return file;
}

TEST(JpegCodec, CmykPicturesComeOutAsRgb) {
  // Ink (C, M, Y, K) → expected (R, G, B); Adobe files store 255 - ink.
  const struct {
    const char* Name;
    std::uint8_t Ink[4];
    std::uint8_t Rgb[3];
  } colours[] = {
      {"red", {0, 255, 255, 0}, {255, 0, 0}},
      {"cyan", {255, 0, 0, 0}, {0, 255, 255}},
      {"half black", {0, 0, 0, 128}, {127, 127, 127}},
      {"white", {0, 0, 0, 0}, {255, 255, 255}},
  };
  const struct {
    const char* Name;
    J_COLOR_SPACE Space;
    bool Adobe;
  } files[] = {{"Adobe CMYK", JCS_CMYK, true}, {"Adobe YCCK", JCS_YCCK, true}, {"plain CMYK", JCS_CMYK, false}};
  for (const auto& f : files)
    for (const auto& c : colours) {
      SCOPED_TRACE(std::string(f.Name) + ", " + c.Name);
      std::uint8_t stored[4];
      // Red ink (0, 255, 255, 0) is stored as (255, 0, 0, 255) in the Adobe files and unchanged in
      // the plain one. Both must decode to the same colour.
      for (int i = 0; i < 4; ++i) stored[i] = f.Adobe ? static_cast<std::uint8_t>(255 - c.Ink[i]) : c.Ink[i];
      const std::string file = CmykJpeg(f.Space, f.Adobe, stored);
      EXPECT_EQ(ReadJpegHeader(file).Components, 4);
      const TBmpImage image = DecodeJpeg(file);
      ASSERT_EQ(image.Width, 16);
      // Pixel 8 of row 8. The picture is uniform, so the choice of pixel does not matter.
      const std::uint8_t* p = image.ScanLine(8) + 8 * 3;
      // Pixels start with blue, so the expected red is compared with index 2. For half black each
      // channel is 255 - 128 = 127.
      EXPECT_NEAR(p[2], c.Rgb[0], 3);
      EXPECT_NEAR(p[1], c.Rgb[1], 3);
      EXPECT_NEAR(p[0], c.Rgb[2], 3);
    }
}

// ---- damaged and hostile files

void ExpectInvalid(const std::string& file, const std::string& reason) {
  // Other exception types are not caught here, so they fail the calling test.
  try {
    DecodeJpeg(file);
    ADD_FAILURE() << "decoded";
  } catch (const EInvalidGraphic& e) {
    const std::string message = e.Message();
    EXPECT_EQ(message.rfind("Ungültiges JPEG-Bild: ", 0), 0u) << message;
    // The reason may stand anywhere in the message, whereas the prefix must open it.
    EXPECT_NE(message.find(reason), std::string::npos) << message;
  }
}

TEST(JpegCodec, TruncatedFilesDecodeWithAGreyRest) {
  TBitmapPtr noise = MakeNoise(64, 64);
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    const std::string file = EncodeTestJpeg(*noise, 90, progressive);
    // The last header segment is the start of the first scan, so the cut leaves the headers whole
    // and keeps less than 200 bytes of picture data.
    const std::size_t headerEnd = JpegHeaderSegments(file).back().Offset + 200;
    ASSERT_LT(headerEnd, file.size());
    const TBmpImage image = DecodeJpeg(file.substr(0, headerEnd));
    ASSERT_EQ(image.Width, 64);
    ASSERT_EQ(image.Height, 64);
    // Baseline data runs from top to bottom, so the first pixel is decoded and the last one is
    // never reached. A progressive first scan spreads over the whole picture, so there only the
    // size is checked.
    if (!progressive) {
      const std::uint8_t* top = image.ScanLine(0);
      EXPECT_GT(top[2], 120);  // red as encoded
      EXPECT_LT(top[1], 100);
      const std::uint8_t* bottom = image.ScanLine(63) + 63 * 3;
      // Blocks without data come out as mid grey, 128 in each channel.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(bottom[i], 128, 2);
    }
  }
}

TEST(JpegCodec, DamagedDataRaisesAClearError) {
  TBitmapPtr bitmap = MakeGradient(32, 32);
  const std::string good = EncodeTestJpeg(*bitmap);
  ExpectInvalid("", "");
  ExpectInvalid("not a JPEG file at all", "");
  ExpectInvalid("\xFF\xD8", "");
  ExpectInvalid("\xFF\xD8\xFF\xD9", "");
  // Only the header: no picture data at all.
  ExpectInvalid(good.substr(0, JpegHeaderSegments(good).back().Offset), "");
  // A start-of-frame with width 0.
  std::string zeroWidth = good;
  // From the segment's offset, a frame header holds two marker bytes, two length bytes, the
  // precision, then height at 5 and 6 and width at 7 and 8, high byte first. 0xC0 is the baseline
  // frame.
  for (const TJpegSegment& segment : JpegHeaderSegments(good))
    if (segment.Marker == 0xC0) zeroWidth[segment.Offset + 7] = zeroWidth[segment.Offset + 8] = 0;
  ExpectInvalid(zeroWidth, "");
  EXPECT_THROW(ReadJpegHeader(""), EInvalidGraphic);
  EXPECT_THROW(ReadJpegHeader(good.substr(0, 20)), EInvalidGraphic);
}

TEST(JpegCodec, CorruptPictureDataStillGivesAPicture) {
  TBitmapPtr noise = MakeNoise(64, 64);
  std::string file = EncodeTestJpeg(*noise);
  // A scan header for three components takes 14 bytes, so 20 lies within the compressed data and
  // the headers stay intact.
  const std::size_t dataStart = JpegHeaderSegments(file).back().Offset + 20;
  // Flips bits in every 37th byte. The bound leaves the last three bytes alone, which keeps the
  // end marker.
  for (std::size_t i = dataStart; i + 3 < file.size(); i += 37) file[i] = static_cast<char>(file[i] ^ 0x5A);
  const TBmpImage image = DecodeJpeg(file);
  EXPECT_EQ(image.Width, 64);
  EXPECT_EQ(image.Height, 64);
}

TEST(JpegCodec, RefusesPicturesBeyondTheLimitsBeforeDecoding) {
  TBitmapPtr bitmap = MakeGradient(16, 16);
  // Progressive, so the frame header to patch is marked 0xC2 and not 0xC0.
  std::string huge = EncodeTestJpeg(*bitmap, 90, true);
  for (const TJpegSegment& segment : JpegHeaderSegments(huge))
    if (segment.Marker == 0xC2) {
      // 60000 x 60000: each side allowed, the area not.
      huge[segment.Offset + 5] = huge[segment.Offset + 7] = static_cast<char>(60000 >> 8);
      // 60000 is 0xEA60, so height and width each become the bytes EA 60.
      huge[segment.Offset + 6] = huge[segment.Offset + 8] = static_cast<char>(60000 & 0xFF);
    }
  // Reading the header alone still succeeds; the size limit applies when decoding.
  const TJpegHeader header = ReadJpegHeader(huge);
  EXPECT_EQ(header.Width, 60000);
  ExpectInvalid(huge, "zu groß (60000 x 60000)");
}

// A progressive file keeps the whole picture's coefficients in libjpeg's
// memory: three full-resolution colour planes at the largest allowed size
// would take 1.6 GB for a file of a kilobyte. Refused before anything is
// allocated, ours or libjpeg's.
TEST(JpegCodec, RefusesProgressiveFilesThatWouldTakeGigabytes) {
  TBitmapPtr bitmap = MakeGradient(16, 16);
  TJpegEncodeSettings settings;
  settings.ColorSpace = 0;  // RGB: no subsampled planes
  settings.Progressive = true;
  std::string forged = EncodeJpeg(*bitmap, settings);
  for (const TJpegSegment& segment : JpegHeaderSegments(forged))
    if (segment.Marker == 0xC2) {
      // 16384 is 0x4000, giving the bytes 40 00. The coefficients would need 16384 x 16384 x 3
      // planes x 2 bytes = 1,610,612,736 bytes.
      forged[segment.Offset + 5] = forged[segment.Offset + 7] = static_cast<char>(16384 >> 8);
      forged[segment.Offset + 6] = forged[segment.Offset + 8] = static_cast<char>(16384 & 0xFF);
    }
  // Proves that the patch took effect; otherwise the refusal below could have another cause.
  ASSERT_EQ(ReadJpegHeader(forged).Width, 16384);
  ASSERT_TRUE(ReadJpegHeader(forged).Progressive);
  ExpectInvalid(forged, "");
}

// A progressive file (its frame header set to side x side) whose first scan
// is repeated: each repetition costs a pass over the whole picture.
std::string RepeatedScans(int side, int repetitions) {
  // The encoded picture is always 64 x 64. Only the header claims another size, which keeps the
  // forged file small.
  TBitmapPtr bitmap = MakeGradient(64, 64);
  std::string file = EncodeTestJpeg(*bitmap, 90, true);
  for (const TJpegSegment& segment : JpegHeaderSegments(file))
    if (segment.Marker == 0xC2) {
      file[segment.Offset + 5] = file[segment.Offset + 7] = static_cast<char>(side >> 8);
      file[segment.Offset + 6] = file[segment.Offset + 8] = static_cast<char>(side & 0xFF);
    }
  const TJpegSegment sos = JpegHeaderSegments(file).back();
  EXPECT_EQ(sos.Marker, 0xDA);
  std::size_t end = sos.Offset + 2 + sos.Data.size();
  // Looks for the marker that ends the scan. FF 00 is a stuffed data byte and FF D0 to FF D7 are
  // restart markers, so both belong to the scan: D3 & F8 = D0 is passed over, while FF C4 stops
  // the search.
  while (end + 1 < file.size() &&
         !(static_cast<std::uint8_t>(file[end]) == 0xFF && static_cast<std::uint8_t>(file[end + 1]) != 0 &&
           (static_cast<std::uint8_t>(file[end + 1]) & 0xF8) != 0xD0))
    ++end;
  const std::string scan = file.substr(sos.Offset, end - sos.Offset);
  // Already contains the first scan once, so the result holds it repetitions + 1 times, followed
  // by the remaining scans.
  std::string forged = file.substr(0, end);
  for (int i = 0; i < repetitions; ++i) forged += scan;
  return forged + file.substr(end);
}

TEST(JpegCodec, RefusesFilesWithTooManyScans) {
  ExpectInvalid(RepeatedScans(64, kMaxJpegScans + 10), "zu viele Scans");
  // Below the count, a large picture still runs out of the scan budget.
  const int side = 2400;
  const int repetitions = 950;
  ASSERT_LT(repetitions, kMaxJpegScans);
  // 950 x 2400 x 2400 is 5,472,000,000, beyond 32 bits, hence the cast on the first factor. The
  // two assertions keep this case aimed at the pixel budget should either limit change.
  ASSERT_GT(std::int64_t(repetitions) * side * side, kMaxJpegScanPixels);
  ExpectInvalid(RepeatedScans(side, repetitions), "zu viele Scans");
  // A few surplus scans are only a warning.
  EXPECT_EQ(DecodeJpeg(RepeatedScans(64, 20)).Width, 64);
}

// ---- real files

TEST(JpegCodec, DecodesTheCameraSamples) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  int decoded = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ExifSamplesFolder() / "jpg")) {
    const std::string extension = entry.path().extension().string();
    // The comparison is case-sensitive, so a file ending in .JPG is passed over.
    if (!entry.is_regular_file() || (extension != ".jpg" && extension != ".jpeg")) continue;
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = ReadWholeFile(entry.path().string());
    // Files known to be damaged may be refused, but only with our error.
    const bool mayFail = entry.path().parent_path().filename() == "invalid" ||
                         entry.path().filename() == "corrupted.jpg" || entry.path().parent_path().filename() == "tests";
    try {
      const TJpegHeader header = ReadJpegHeader(bytes);
      const TBmpImage image = DecodeJpeg(bytes);
      EXPECT_EQ(image.Width, header.Width);
      EXPECT_EQ(image.Height, header.Height);
      // Decodes the same file again at an eighth, so that scaling also meets real camera data.
      const TBmpImage small = DecodeJpeg(bytes, 8);
      EXPECT_EQ(small.Width, JpegScaledSide(header.Width, 8));
      // Reached only when the header and both decodings succeeded.
      ++decoded;
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(mayFail) << e.Message();
    }
  }
  // Keeps the test from passing on a nearly empty folder, or when most of the files that may fail
  // are refused.
  EXPECT_GE(decoded, 50);
}

}  // namespace
