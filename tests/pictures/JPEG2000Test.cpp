// The JPEG 2000 picture class against OpenJPEG's own tools, and the LuraWave
// class that has no codec.

#include "pictures/JPEG2000.h"
#include "pictures/LuraWave.h"

#include "Jpeg2000Fixtures.h"
#include "RasterFixtureTools.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/GraphicEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using RasterFixture::Rgb;
using RasterFixture::RgbColorsOf;

// A PNM file (P5 or P6, comments allowed, 8 or 16 bits) as 0xRRGGBB colours;
// 16-bit samples scaled to 8 bits by the reader's rule.
struct TJ2KReference {
  int Width = 0;
  int Height = 0;
  // Row by row from the top, Width * Height entries. The parser fills it completely even when the
  // file is too short.
  std::vector<std::uint32_t> Colors;
};

// An empty file parses to 0 x 0 with no colours: the pixel loop does not run, so the division by a
// maximum of 0 is not reached, and the size comparison in SameJ2KColors then reports the mismatch.
TJ2KReference ParseJ2KReferencePnm(const std::string& file) {
  TJ2KReference result;
  // Skips the two characters of the magic number, P5 or P6.
  std::size_t at = 2;
  // Skips blanks and comment lines, then reads digits and stops on the byte right after the last
  // one. The step over the single separator before the pixels relies on that position.
  auto number = [&]() {
    while (at < file.size()) {
      if (file[at] == '#')
        while (at < file.size() && file[at] != '\n') ++at;
      else if (std::isspace(static_cast<unsigned char>(file[at])))
        ++at;
      else
        break;
    }
    int value = 0;
    while (at < file.size() && std::isdigit(static_cast<unsigned char>(file[at])))
      value = value * 10 + (file[at++] - '0');
    return value;
  };
  const bool colour = file.compare(0, 2, "P6") == 0;
  result.Width = number();
  result.Height = number();
  const int max = number();
  // Exactly one whitespace byte separates the maximum from the pixels. Skipping more would swallow
  // samples whose value happens to be that of a blank or of '#'.
  ++at;
  const int bytes = max > 255 ? 2 : 1;
  auto sample = [&](std::size_t index) {
    const std::size_t offset = at + index * bytes;
    // A sample missing from a short file counts as 0, so it shows up as a wrong pixel and not as a
    // read past the end.
    if (offset + bytes > file.size()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(file[i])); };
    const int v = bytes == 2 ? (byte(offset) << 8 | byte(offset + 1)) : byte(offset);
    // Rounds to nearest: with a maximum of 65535, 32768 becomes (8355840 + 32767) / 65535 = 128.
    // With a maximum of 255 the value stays as it is. The largest product, 65535 * 255, fits an
    // int.
    return (v * 255 + max / 2) / max;
  };
  // Widened before multiplying so that the pixel count is not computed in int.
  for (std::size_t i = 0; i < std::size_t(result.Width) * result.Height; ++i) {
    if (colour)
      result.Colors.push_back(Rgb(sample(i * 3), sample(i * 3 + 1), sample(i * 3 + 2)));
    else
      result.Colors.push_back(Rgb(sample(i), sample(i), sample(i)));
  }
  return result;
}

::testing::AssertionResult SameJ2KColors(const TBitmap& bitmap, const TJ2KReference& expected, int tolerance) {
  // The sizes have to be compared first, because the loop below indexes the expected colours with
  // the bitmap's pixel count.
  if (bitmap.GetWidth() != expected.Width || bitmap.GetHeight() != expected.Height)
    return ::testing::AssertionFailure() << "size " << bitmap.GetWidth() << " x " << bitmap.GetHeight() << ", expected "
                                         << expected.Width << " x " << expected.Height;
  const std::vector<std::uint32_t> actual = RgbColorsOf(bitmap);
  for (std::size_t i = 0; i < actual.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      // Blue, green and red are compared one at a time, so with a tolerance of 1 the greys 7F7F7F
      // and 808080 match although the whole numbers are far apart. Signed ints let the difference
      // go below zero.
      const int a = actual[i] >> shift & 0xFF, e = expected.Colors[i] >> shift & 0xFF;
      if (std::abs(a - e) > tolerance)
        return ::testing::AssertionFailure() << "pixel " << i % expected.Width << ", " << i / expected.Width << ": "
                                             << std::hex << actual[i] << ", expected " << expected.Colors[i];
    }
  return ::testing::AssertionSuccess();
}

// Errors from the load pass through to the caller, which is why tests wrap the call in
// ASSERT_NO_THROW where they want a readable failure.
std::unique_ptr<TJPEG2000Image> LoadedJ2K(const std::string& bytes) {
  std::unique_ptr<TJPEG2000Image> image(NewObject<TJPEG2000Image>());
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, and the load reads from the current position, so it
  // would find nothing without this.
  stream->SetPosition(0);
  image->LoadFromStream(stream.get());
  return image;
}

// The message a load raises; empty when it loads.
std::string J2KLoadError(const std::string& bytes, std::int64_t maxPixels = kMaxPicturePixels) {
  std::unique_ptr<TJPEG2000Image> image(NewObject<TJPEG2000Image>());
  // Has to be set before the load, which is where the limit is checked.
  image->SetMaxPixels(maxPixels);
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  try {
    // Only the class's own exception becomes a message. One of another type leaves the function
    // and fails the test, so decoder errors must arrive as EJPEG2000Exception.
    image->LoadFromStream(stream.get());
  } catch (const EJPEG2000Exception& e) {
    return e.what();
  }
  return {};
}

// Base of the tests that need OpenJPEG's command line tools to make fixtures or reference
// pictures. Tests that need no tool use plain TEST and run without them.
class JPEG2000Test : public ::testing::Test {
protected:
  // A skip raised here keeps the test body from running, so the bodies can call the tools without
  // checking for them again.
  void SetUp() override {
    for (const char* tool : {"opj_compress", "opj_decompress", "opj_dump"})
      if (FindInPath(tool).empty()) GTEST_SKIP() << tool << " is not installed (libopenjp2-tools)";
  }

  // Returns the bytes and leaves the encoded file in Folder, where Reference can find it as name
  // plus extension. A problem is recorded as a non-fatal failure, since fatal assertions cannot be
  // used in a function that returns a value; the test then goes on with empty bytes.
  std::string Fixture(const std::string& name) {
    for (const Jpeg2000Fixture::TKind& kind : Jpeg2000Fixture::Kinds())
      if (kind.Name == name) {
        const std::string bytes = Jpeg2000Fixture::Make(kind, Folder.Path());
        EXPECT_FALSE(bytes.empty()) << "opj_compress failed for " << name;
        return bytes;
      }
    ADD_FAILURE() << "no fixture " << name;
    return {};
  }

  // opj_decompress's picture of a file, as PNM, with reduce levels dropped.
  TJ2KReference Reference(const std::string& path, bool grey, bool upsample = false, int reduce = 0) {
    // The extension tells opj_decompress whether to write one channel or three. The reduction is
    // part of the name so that references for different levels of one file do not overwrite each
    // other.
    const std::string output = path + ".r" + std::to_string(reduce) + (grey ? ".ref.pgm" : ".ref.ppm");
    std::vector<std::string> args = {"-i", path, "-o", output};
    // Subsampled chroma planes are smaller than the luma plane; this has the tool bring them to
    // full size before it writes the picture.
    if (upsample) args.push_back("-upsample");
    if (reduce > 0) {
      args.push_back("-r");
      args.push_back(std::to_string(reduce));
    }
    const TRunResult run = RunProgram(FindInPath("opj_decompress"), args);
    EXPECT_TRUE(run.Started && run.ExitCode == 0) << "opj_decompress failed for " << path;
    return ParseJ2KReferencePnm(ReadWholeFile(output));
  }

  // Every test gets a fixture object and so a folder of its own, and files of the same name in
  // different tests do not meet.
  TTempFolder Folder;
};

// Every kind of file gives opj_decompress's pixels, and the source's where
// it was lossless.
TEST_F(JPEG2000Test, LoadsEveryKindAsOpenJPEGDecodesIt) {
  for (const Jpeg2000Fixture::TKind& kind : Jpeg2000Fixture::Kinds()) {
    SCOPED_TRACE(kind.Name);
    const std::string bytes = Jpeg2000Fixture::Make(kind, Folder.Path());
    ASSERT_FALSE(bytes.empty());
    std::unique_ptr<TJPEG2000Image> image;
    ASSERT_NO_THROW(image = LoadedJ2K(bytes));
    // The 16-bit grey source counts as grey too. Grey pictures are still held as 24-bit bitmaps
    // with equal channels, so GetColored is what tells them apart, not the pixel format.
    const bool grey = kind.Source == Jpeg2000Fixture::srGrey || kind.Source == Jpeg2000Fixture::srGrey16;
    EXPECT_EQ(image->PixelFormat(), pf24bit);
    EXPECT_EQ(image->GetColored(), !grey);
    // Luma and chroma become RGB here and in opj_decompress with rounding of their own.
    const int tolerance = kind.Source == Jpeg2000Fixture::srLumaChroma420 ? 1 : 0;
    // The file that Make has just written, rebuilt from the kind's name and extension.
    const std::string path = Folder / (std::string(kind.Name) + kind.Extension);
    const bool upsample = kind.Source == Jpeg2000Fixture::srLumaChroma420;
    EXPECT_TRUE(SameJ2KColors(*image, Reference(path, grey, upsample), tolerance));
    // This compares with the encoder's input directly, so it would notice an error that our class
    // and opj_decompress have in common.
    if (kind.Lossless) {
      const std::string source = Jpeg2000Fixture::SourceFile(kind.Source);
      EXPECT_TRUE(SameJ2KColors(*image, ParseJ2KReferencePnm(source), 0)) << "not the source's pixels";
    }
  }
}

// A scaled load drops the resolution levels the size asked for does not
// need (the picture fitted into it keeping its aspect ratio), as many as the
// file has, and gives what opj_decompress -r gives.
TEST_F(JPEG2000Test, AScaledLoadDecodesTheSmallestLevelThatCoversTheSize) {
  struct TCase {
    const char* Fixture;
    int Width, Height;  // asked for
    int Reduce;         // levels dropped
    int DecodedWidth, DecodedHeight;
  };
  // Each dropped level halves both sides, rounding up: 67 x 45, 34 x 23, 17 x 12, 9 x 6. For 16 x
  // 12 the picture fits as 16 x 11; 17 x 12 still covers that and 9 x 6 does not, so two levels
  // go. A size of 0 x 0 asks for the whole picture.
  const TCase cases[] = {
      {"colour", 16, 12, 2, 17, 12},        // 67 × 45 fitted: 16 × 11
      {"colour", 18, 100, 1, 34, 23},       // fitted 18 × 13: a quarter, 17 wide, would not cover it
      {"colour", 67, 45, 0, 67, 45},        // no smaller than the picture
      {"colour", 0, 0, 0, 67, 45},          // whole
      {"levels", 2, 2, 2, 17, 12},          // the file has three levels: two may go
      {"subsampled", 34, 23, 1, 34, 23},    // chroma halved once more
      {"tiled", 9, 6, 3, 9, 6},             // four levels, tiles of 16 × 16
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Fixture) + " to " + std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const std::string bytes = Fixture(c.Fixture);
    std::unique_ptr<TJPEG2000Image> image(NewObject<TJPEG2000Image>());
    std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream->SetPosition(0);
    ASSERT_NO_THROW(image->LoadFromStreamScaled(stream.get(), c.Width, c.Height));
    EXPECT_EQ(image->GetDecodedReduction(), c.Reduce);
    EXPECT_EQ(image->Width(), c.DecodedWidth);
    EXPECT_EQ(image->Height(), c.DecodedHeight);
    // The table holds only the fixture's name, but the path for opj_decompress needs the extension
    // the file was written with.
    std::string extension = ".jp2";
    for (const Jpeg2000Fixture::TKind& kind : Jpeg2000Fixture::Kinds())
      if (std::string(kind.Name) == c.Fixture) extension = kind.Extension;
    // opj_decompress turns luma and chroma into RGB at the reduced level
    // itself (its -upsample refuses a reduction), with rounding of its own.
    const bool grey = std::string(c.Fixture) == "levels";
    const int tolerance = std::string(c.Fixture) == "subsampled" ? 1 : 0;
    EXPECT_TRUE(SameJ2KColors(*image, Reference(Folder / (c.Fixture + extension), grey, false, c.Reduce), tolerance));
  }
}

TEST_F(JPEG2000Test, ReadsComponentsPrecisionAndColourIntoTheSettings) {
  struct TCase {
    const char* Fixture;
    int Components, Bits, ColourKind;
  };
  // The braces name TCase each time because the loop has to deduce the list's element type from
  // them.
  for (const TCase& c : {TCase{"colour", 3, 8, 20}, TCase{"grey", 1, 8, 10}, TCase{"grey16", 1, 16, 10},
                         TCase{"subsampled", 3, 8, 20}}) {
    SCOPED_TRACE(c.Fixture);
    const auto image = LoadedJ2K(Fixture(c.Fixture));
    EXPECT_EQ(image->Property(3), c.Components);
    // This is the precision in the file, 16 for grey16, although the loaded bitmap has 8 bits per
    // channel.
    EXPECT_EQ(image->Property(4), c.Bits);
    EXPECT_EQ(image->Property(5), 0);
    EXPECT_EQ(image->Property(20), c.ColourKind);
    // The settings OpenJPEG has no counterpart for keep their defaults.
    EXPECT_EQ(image->Property(63), 10000);
    EXPECT_EQ(image->Property(72), 5);
    EXPECT_EQ(image->Property(15), 0);
  }
  auto image = LoadedJ2K(Fixture("colour"));
  // Writing through key 15 has to be visible through key 14, as both use one field.
  image->SetProperty(15, 7);
  EXPECT_EQ(image->Property(14), 7) << "15 is kept in 14's field";
  try {
    image->Property(99);
    ADD_FAILURE() << "an unknown property was answered";
  } catch (const EJPEG2000Exception& e) {
    EXPECT_STREQ(e.what(), "cJP2_Error_Invalid_Property_Key");
  }
}

// The bytes pick the codec: a codestream named .jp2 and a JP2 file named
// .jpc load through the picture object by their extension's class.
TEST_F(JPEG2000Test, TheBytesNotTheNameChooseTheCodec) {
  const std::string codestream = Fixture("codestream");
  const std::string jp2 = Fixture("colour");
  // FF 4F is the marker that starts a bare codestream. If the fixture were wrapped in a JP2 file,
  // the swapped names below would test nothing.
  ASSERT_EQ(codestream.substr(0, 2), "\xFF\x4F");
  for (const auto& [name, bytes] : {std::pair{"codestream.jp2", codestream}, std::pair{"file.jpc", jp2}}) {
    SCOPED_TRACE(name);
    const std::string path = Folder.Write(name, bytes);
    std::unique_ptr<TPicture> picture(NewObject<TPicture>());
    ASSERT_NO_THROW(picture->LoadFromFile(path));
    // The check is fatal because the static_cast below relies on the graphic being of this class.
    ASSERT_NE(dynamic_cast<TJPEG2000Image*>(picture->GetGraphic()), nullptr);
    EXPECT_TRUE(SameJ2KColors(*static_cast<TBitmap*>(picture->GetGraphic()),
                              ParseJ2KReferencePnm(Jpeg2000Fixture::SourceFile(Jpeg2000Fixture::srColor)), 0));
  }
}

TEST_F(JPEG2000Test, GreyLoadsWithEqualChannelsAndSavesBackWithOneComponent) {
  const auto image = LoadedJ2K(Fixture("grey"));
  ASSERT_FALSE(image->GetColored());
  // Red equals blue and green equals blue. The shift by 16 needs no mask because the top byte of
  // these colours is 0.
  for (std::uint32_t c : RgbColorsOf(*image)) ASSERT_TRUE((c >> 16) == (c & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF));
  const std::string saved = Folder / "saved-grey.jp2";
  image->SaveToFile(saved);
  // Equal channels would look the same in a file with three components, so the count is read from
  // the file's header instead.
  const TRunResult dump = RunProgram(FindInPath("opj_dump"), {"-i", saved});
  EXPECT_NE(dump.Output.find("numcomps=1"), std::string::npos) << dump.Output;
  EXPECT_TRUE(SameJ2KColors(*image, Reference(saved, true), 0));
}

// Saves are lossless, JP2 by default and a bare codestream for ".jpc"; a
// colour picture saved grey keeps the integer average of its channels.
TEST_F(JPEG2000Test, SavedFilesDecodeInOpenJPEGToOurPixels) {
  const auto image = LoadedJ2K(Fixture("colour"));
  // The upper-case name shows that the extension is matched without regard to case.
  for (const char* name : {"saved.jp2", "saved.JPC"}) {
    SCOPED_TRACE(name);
    const std::string path = Folder / name;
    image->SaveToFile(path);
    // A JP2 file opens with a signature box: four length bytes, then the type "jP" and two blanks
    // at offset 4.
    const std::string bytes = ReadWholeFile(path);
    if (std::string(name) == "saved.JPC")
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\x4F");
    else
      EXPECT_EQ(bytes.substr(4, 4), "jP  ");
    // The copy gets a lower-case extension that fits its bytes, taken from the first one, because
    // opj_decompress looks at the name as well.
    const std::string copy = Folder.Write(std::string(name) + (bytes[0] == '\xFF' ? ".j2k" : ".jp2"), bytes);
    EXPECT_TRUE(SameJ2KColors(*image, Reference(copy, false), 0));
  }

  // Taken before the switch to grey, so the averages below are worked out from the colour pixels.
  std::vector<std::uint32_t> colours = RgbColorsOf(*image);
  image->SetColored(false);
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  image->SaveToStream(stream.get());
  const std::string grey(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->GetSize()));
  const auto reloaded = LoadedJ2K(grey);
  EXPECT_FALSE(reloaded->GetColored());
  const std::vector<std::uint32_t> greys = RgbColorsOf(*reloaded);
  ASSERT_EQ(greys.size(), colours.size());
  for (std::size_t i = 0; i < greys.size(); ++i) {
    const std::uint32_t c = colours[i];
    // The division drops the remainder: channels 10, 20 and 31 add up to 61 and give 20. A
    // weighted luminance or a rounded average would fail here.
    const int average = static_cast<int>(((c >> 16) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3);
    ASSERT_EQ(greys[i], Rgb(average, average, average)) << i;
  }

  std::unique_ptr<TJPEG2000Image> empty(NewObject<TJPEG2000Image>());
  try {
    empty->SaveToStream(stream.get());
    ADD_FAILURE() << "an empty picture was saved";
  } catch (const EJPEG2000Exception& e) {
    EXPECT_STREQ(e.what(), "cJP2_Error_Invalid_Width");
  }
}

// Cut files, other formats and sizes beyond the limits raise the class's
// exception, and a failed load leaves the picture as it was.
TEST_F(JPEG2000Test, BadFilesFailCleanly) {
  const std::string jp2 = Fixture("colour");
  const std::string codestream = Fixture("codestream");
  // The cuts fall at the very start, inside the 12-byte signature box of a JP2 file, in the
  // headers and in the data. Taking 3 bytes off the codestream removes its two-byte end marker and
  // one byte before it, so even an almost complete file has to be refused.
  for (const std::string* good : {&jp2, &codestream})
    for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(11), std::size_t(40), std::size_t(120),
                            good->size() / 2, good->size() - 3}) {
      SCOPED_TRACE(cut);
      EXPECT_NE(J2KLoadError(good->substr(0, cut)), "");
    }
  EXPECT_EQ(J2KLoadError("GIF89a and more"), "cJP2_Error_Invalid_Stream");

  // The codestream's SIZ marker follows SOC: Xsiz at 8, Ysiz at 12, the
  // tile size at 24 and 28 (one tile covering the picture).
  auto resized = [&](std::uint32_t width, std::uint32_t height, std::uint32_t tile = 0) {
    std::string bytes = codestream;
    auto put = [&](std::size_t at, std::uint32_t v) {
      // Highest byte first, as the codestream stores its numbers.
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(8, width);
    put(12, height);
    // With no tile size given, one tile spans the whole picture, so the tile check stays quiet and
    // the size limits are what the load runs into.
    put(24, tile ? tile : width);
    put(28, tile ? tile : height);
    return bytes;
  };
  // A grid of tiny tiles is refused before OpenJPEG makes a record for each.
  EXPECT_EQ(J2KLoadError(resized(67, 45, 2)), "cJP2_Error_Invalid_Tile_Arrangement");
  // 4000 x 3000 in tiles of 16 makes 250 x 188 = 47000 tiles.
  EXPECT_EQ(J2KLoadError(resized(4000, 3000, 16)), "cJP2_Error_Invalid_Tile_Arrangement");
  // The rfind call at position 0 tests for a prefix, as the message may go on after the code.
  // 100000 x 50 is only five million pixels, so it is the width alone that is refused.
  EXPECT_EQ(J2KLoadError(resized(100000, 50)).rfind("cJP2_Error_Invalid_Width", 0), 0u);
  EXPECT_EQ(J2KLoadError(resized(60000, 60000)).rfind("cJP2_Error_Invalid_Height", 0), 0u);
  // The pixel limit is inclusive and is reported as a height error: the picture has 67 * 45 = 3015
  // pixels, so 2948 refuses it and 3015 lets it load.
  EXPECT_EQ(J2KLoadError(codestream, 67 * 44), "cJP2_Error_Invalid_Height");
  EXPECT_EQ(J2KLoadError(codestream, 67 * 45), "");

  // The image already holds a picture when the cut file arrives. A load that wrote into the bitmap
  // before it had decoded successfully would change these pixels.
  const auto image = LoadedJ2K(jp2);
  const std::vector<std::uint32_t> before = RgbColorsOf(*image);
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(jp2.data(), static_cast<std::int64_t>(jp2.size() / 2));
  stream->SetPosition(0);
  EXPECT_THROW(image->LoadFromStream(stream.get()), EJPEG2000Exception);
  EXPECT_EQ(RgbColorsOf(*image), before);
}

TEST(JPEG2000, ErrorTextsByCode) {
  // Code 4 gives the same text with either sign. A code without a text keeps its number and sign
  // in the fallback message.
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "cJP2_Error_OK"},           {-4, "cJP2_Error_Invalid_Handle"}, {4, "cJP2_Error_Invalid_Handle"},
      {19, "cJP2_Error_Invalid_Stream"}, {-100, "cJP2_Error_Fatal"},     {36, "Unbekannter Fehler:36"},
      {-77, "Unbekannter Fehler:-77"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(JP2ErrorText(code), text) << code;
  EXPECT_EQ(LWFErrorText(-9), "LWF_INVALID_HEADER");
  EXPECT_EQ(LWFErrorText(22), "LWF_DATA_OUT_OF_RANGE");
  EXPECT_EQ(LWFErrorText(18), "Unbekannter Fehler:18");
}

// Both region lists stop at 16 and keep their state when refused.
TEST(JPEG2000, RegionListsRefuseTheSeventeenthRegion) {
  std::unique_ptr<TJP2ROIList> jp2(NewObject<TJP2ROIList>());
  // The two functions supply the owner's width and height, which the list asks for when it
  // converts between pixels and fractions.
  std::unique_ptr<TLWFROIList> lwf(NewObject<TLWFROIList>([] { return 100; }, [] { return 50; }));
  for (int i = 0; i < 16; ++i) {
    jp2->Add(i, i, i + 10, i + 10);
    lwf->Add();
  }
  // Every way of adding is tried on a full list, since Insert and both forms of Add each have to
  // respect the limit.
  const std::vector<std::pair<const char*, std::function<void()>>> adds = {
      {"jp2 add", [&] { jp2->Add(0, 0, 1, 1); }},
      {"jp2 insert", [&] { jp2->Insert(0, 0, 0, 1, 1); }},
      {"lwf add", [&] { lwf->Add(); }},
      {"lwf add at", [&] { lwf->Add(1, 2, 3, 4); }},
      {"lwf insert", [&] { lwf->Insert(0); }},
  };
  for (const auto& [what, add] : adds) {
    try {
      add();
      ADD_FAILURE() << what << " took a 17th region";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Only 16 Regions of Interest allowed!") << what;
    }
  }
  EXPECT_EQ(jp2->Count(), 16);
  EXPECT_EQ(lwf->Count(), 16);

  jp2->Enhancement = 7;
  std::unique_ptr<TJP2ROIList> copy(NewObject<TJP2ROIList>());
  // Assign replaces the target's regions: the one added here must be gone, leaving 16 and not 17.
  copy->Add(1, 1, 2, 2);
  copy->Assign(jp2.get());
  EXPECT_EQ(copy->Count(), 16);
  EXPECT_EQ(copy->Enhancement, 7);
  // Region 3 was added with the edges 3, 3, 13, 13. This list's Add takes right and bottom,
  // whereas TLWFROIList's takes width and height.
  EXPECT_EQ(copy->Items(3)->Right, 13);
}

// Regions are fractions of the owner's size: the accessors convert with the
// size of the moment, rounding halves to even.
TEST(LuraWave, RegionAccessorsFollowTheOwnersSize) {
  int width = 200, height = 100;
  // The variables are captured by reference, so a later assignment to width or height acts like
  // resizing the owner.
  std::unique_ptr<TLWFROIList> list(NewObject<TLWFROIList>([&] { return width; }, [&] { return height; }));
  // Left 20 / 200 = 0.1, right (20 + 50) / 200 = 0.35, bottom (10 + 40) / 100 = 0.5.
  TLWFROI* region = list->Items(list->Add(20, 10, 50, 40));
  EXPECT_DOUBLE_EQ(region->LeftFraction, 0.1);
  EXPECT_DOUBLE_EQ(region->RightFraction, 0.35);
  EXPECT_DOUBLE_EQ(region->BottomFraction, 0.5);
  struct TCase {
    int Width, Height, Left, Top, RegionWidth, RegionHeight;
  };
  // At 10 x 10 the width is rounded from the difference of the fractions: 10 * (0.35 - 0.1) = 2.5
  // gives 2, where rounding the edges first would give 4 - 1 = 3. A size of 0 makes the getters
  // return 0 and not fail.
  for (const TCase& c : {TCase{200, 100, 20, 10, 50, 40}, TCase{400, 50, 40, 5, 100, 20},
                         TCase{10, 10, 1, 1, 2, 4},
                         TCase{0, 0, 0, 0, 0, 0}}) {
    width = c.Width;
    height = c.Height;
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    EXPECT_EQ(region->GetLeft(), c.Left);
    EXPECT_EQ(region->GetTop(), c.Top);
    EXPECT_EQ(region->GetWidth(), c.RegionWidth);
    EXPECT_EQ(region->GetHeight(), c.RegionHeight);
  }
  TLWFROI* halves = list->Items(list->Add());
  // Both 2.5 and 1.5 must become 2; rounding halves up would give 3 for the first.
  halves->LeftFraction = 0.5;
  width = 5;
  EXPECT_EQ(halves->GetLeft(), 2) << "2.5";
  width = 3;
  EXPECT_EQ(halves->GetLeft(), 2) << "1.5";
  // Moving the left edge moves the right one by the same amount.
  width = 200;
  region->SetLeft(60);
  EXPECT_EQ(region->GetLeft(), 60);
  EXPECT_EQ(region->GetWidth(), 50);
  // Changing the width moves only the right edge: 0.3 + 10 / 200 = 0.35.
  region->SetWidth(10);
  EXPECT_DOUBLE_EQ(region->RightFraction, 0.35);

  std::unique_ptr<TLWFROIList> copy(NewObject<TLWFROIList>([] { return 1000; }, [] { return 1000; }));
  list->Enhancement = 4;
  copy->Assign(list.get());
  // Assign copies the fractions, not the pixels, and the target keeps its own size functions: 0.3
  // * 1000 = 300, while the source has 60.
  EXPECT_EQ(copy->Items(0)->GetLeft(), 300);
  EXPECT_EQ(copy->Enhancement, 4);

  // Without the owner's size every accessor fails, and so does a setter
  // that would divide by a size of 0.
  std::unique_ptr<TLWFROIList> orphans(NewObject<TLWFROIList>());
  // Add without arguments converts nothing, so it works even when there are no size functions.
  TLWFROI* orphan = orphans->Items(orphans->Add());
  const std::vector<std::function<void()>> accessors = {
      [&] { orphan->GetLeft(); },  [&] { orphan->GetTop(); },   [&] { orphan->GetWidth(); },
      [&] { orphan->GetHeight(); }, [&] { orphan->SetLeft(1); }, [&] { orphan->SetHeight(1); },
      [&] {
        // This region does have an owner. The getters only multiply by the size, but a setter
        // divides by it, so a width of 0 has to raise the error.
        width = 0;
        region->SetWidth(1);
      }};
  for (const auto& accessor : accessors) {
    try {
      accessor();
      ADD_FAILURE() << "an accessor answered";
    } catch (const EROIException& e) {
      EXPECT_STREQ(e.what(), "ROI_Error");
    }
  }
  EXPECT_THROW(orphans->Add(1, 1, 1, 1), EROIException);
  // The refused Add must not leave a half-made region in the list.
  EXPECT_EQ(orphans->Count(), 1);
}

TEST(LuraWave, LoadingAndSavingReportTheFormatAsNotAvailable) {
  std::unique_ptr<TLWFImage> image(NewObject<TLWFImage>());
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer("LWF data", 8);
  // Starting in the middle shows that neither call moves the position, reads from the stream or
  // writes to it before it fails.
  stream->SetPosition(2);
  for (bool load : {true, false}) {
    try {
      if (load)
        image->LoadFromStream(stream.get());
      else
        image->SaveToStream(stream.get());
      ADD_FAILURE() << "no exception";
    } catch (const ELWFException& e) {
      EXPECT_STREQ(e.what(), "Das LuraWave-Format ist nicht verfügbar.");
    }
    EXPECT_EQ(stream->GetPosition(), 2);
    EXPECT_EQ(stream->GetSize(), 8);
  }
}

// Registered after the JPEG family, in the class library's list and ours.
TEST(JPEG2000, FormatsAreRegisteredAfterTheJpegFamily) {
  ASSERT_NE(PictureFormats, nullptr);
  // The new entries are looked up relative to this one, so formats registered ahead of it do not
  // disturb the test.
  const int jpeg = PictureFormats->IndexOfExtension("jpeg");
  ASSERT_GE(jpeg, 0);
  const std::vector<std::tuple<const char*, TGraphicClass, const char*>> expected = {
      {"jp2", ClassOf<TJPEG2000Image>(), "JPEG 2000"},
      {"jpc", ClassOf<TJPEG2000Image>(), "JPEG 2000 Codestream"},
      {"lwf", ClassOf<TLWFImage>(), ""},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [extension, graphicClass, description] = expected[i];
    // The three extensions must follow "jpeg" directly and in this order.
    const TExtensionEntry& entry = PictureFormats->ExtensionAt(jpeg + 1 + static_cast<int>(i));
    EXPECT_EQ(entry.Extension, extension);
    EXPECT_EQ(entry.ClassEntry->GraphicClass, graphicClass) << extension;
    EXPECT_EQ(entry.Description, description) << extension;
    EXPECT_EQ(entry.FormatKinds, fkRaster) << extension;
    EXPECT_EQ(TPicture::FindGraphicClass(extension), graphicClass) << extension;
  }
  // A whole path is accepted here, and the extension's case does not matter.
  EXPECT_EQ(PictureFormats->GraphicClassFromExtension("/bilder/Foto.JPC"), ClassOf<TJPEG2000Image>());
  // The class has two extensions with different descriptions; asked by class, the list answers
  // with the one for "jp2". For TLWFImage the class has a description although its extension entry
  // has none.
  EXPECT_EQ(PictureFormats->ClassAt(PictureFormats->IndexOfClass(ClassOf<TJPEG2000Image>())).Description,
            "JPEG 2000");
  EXPECT_EQ(PictureFormats->ClassAt(PictureFormats->IndexOfClass(ClassOf<TLWFImage>())).Description, "LuraWave");
}

}  // namespace
