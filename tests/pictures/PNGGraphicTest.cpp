// The PNG reader: the PngSuite files against netpbm's pngtopam, hand-made
// files for the edge cases (built below with zlib), the ways the program
// reaches the reader (picture, bitmap object, resources, thumbnails), and
// loads on several threads at once.

#include "pictures/PNGGraphic.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/StreamImp.h"
#include "framework/StreamWrapper.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/ThumbnailHelper.h"
#include "PngTestBuilder.h"
#include "ToolRun.h"
#include "platform/ModuleResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The tests compare whole messages, so a text changed in the reader has to be changed here too.
constexpr const char* kPNGStreamReadError = "Stream Lesefehler in PNG Datei.";
constexpr const char* kPNGInvalidImage = "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes PNG Bildformat.";
constexpr const char* kPNGInvalidColorFormat = "Ungültiges Farbformat in PNG Bild.";
constexpr const char* kCrcError = "Bild konnte nicht geladen werden. Ein CRC Fehler ist in der PNG Datei aufgetreten.";
constexpr const char* kTooMuchData =
    "Bild konnte nicht geladen werden. Zuviele komprimierte Daten in PNG Datei gefunden.";
constexpr const char* kPNGInvalidPalette = "Bild konnte nicht geladen werden. Palette in PNG Datei ist ungültig.";
constexpr const char* kCriticalChunk =
    "PNG Bild konnte nicht geladen werden. Unerwarteter, aber als kritisch markierter Chunk gefunden.";

using namespace PngTestFiles;

// --- loading ---

TOwnedObject<TPNGGraphic> NewPNG() { return TOwnedObject<TPNGGraphic>(NewObject<TPNGGraphic>()); }

// Loads into a reader the caller already has. That lets a test load several files into one object,
// or look at it after a failed load.
void LoadInto(TPNGGraphic& png, const std::string& file) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  png.LoadFromStream(stream.get());
}

// For files that must load: an exception goes on to the test and fails it. PngLoadError is for the
// ones expected to raise.
TOwnedObject<TPNGGraphic> LoadPng(const std::string& file) {
  TOwnedObject<TPNGGraphic> png = NewPNG();
  LoadInto(*png, file);
  return png;
}

// The message a load raises (EInvalidGraphic), or "" when it loads.
std::string PngLoadError(TPNGGraphic& png, const std::string& file) {
  // Only EInvalidGraphic becomes a text. Another kind of exception passes through and fails the
  // test, so a wrong type cannot pass as a matching message. The picture stays with the caller,
  // who can check which rows were drawn before the error.
  try {
    LoadInto(png, file);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "";
}

std::string PngLoadError(const std::string& file) {
  TOwnedObject<TPNGGraphic> png = NewPNG();
  return PngLoadError(*png, file);
}

// Every pixel as a colour (palette bitmaps through their palette).
std::vector<TColor> PNGColors(const TBitmap& bitmap) {
  // The order is row by row from the top, so pixel (x, y) is element y × width + x. Tests that
  // replace the tail of the list depend on it.
  std::vector<TColor> colors;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) colors.push_back(bitmap.GetPixel(x, y));
  return colors;
}

// Every pixel's bytes as stored (index, or B, G, R(, A)), for comparing
// bitmaps; the bits after the last pixel of a row do not count.
std::vector<std::uint8_t> Bytes(const TBitmap& bitmap) {
  std::vector<std::uint8_t> bytes;
  const std::int64_t bits = std::int64_t(bitmap.Width()) * bitmap.BitsPerPixel();
  // Rounded up to whole bytes: a row of 13 pixels at 1 bit is 13 bits and takes 2 bytes. Bytes
  // that only pad the scan line are left out.
  const std::int64_t used = (bits + 7) / 8;
  for (int y = 0; y < bitmap.Height(); ++y) {
    bytes.insert(bytes.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + used);
    // Keeps the used upper bits of the last byte. With 13 bits, 13 % 8 = 5 and 0xFF00 >> 5 ends in
    // 0xF8, the top five bits; without it two equal pictures could differ in their unused bits.
    if (bits % 8 != 0) bytes.back() = static_cast<std::uint8_t>(bytes.back() & (0xFF00 >> (bits % 8)));
  }
  return bytes;
}

TColor Grey(int level) { return RGBToColor(level, level, level); }

// The colours a hand-made picture must show: samples spread over 8 bits
// (16-bit ones as v × 255 ÷ 65535, truncated); palette pictures carry
// GreyPalette, whose entries are the same levels.
std::vector<TColor> ExpectedColors(const TImage& image) {
  std::vector<TColor> colors;
  // The largest sample of the depth: 1 for 1 bit, 15 for 4, 65535 for 16.
  const std::uint64_t maxVal = (std::uint64_t(1) << image.Depth) - 1;
  for (std::uint32_t y = 0; y < image.Height; ++y)
    for (std::uint32_t x = 0; x < image.Width; ++x) {
      auto level = [&](int s) {
        // A row is one run of samples, so sample s of pixel x is number x × samples per pixel + s.
        // A 4-bit 7 gives 7 × 255 ÷ 15 = 119; a 16-bit 0x00FF gives 0, because 255 × 255 ÷ 65535
        // is just below 1.
        return static_cast<int>(PixelAt(image.Rows[y], x * image.Samples() + s, image.Depth) * 255 / maxVal);
      };
      // Types 2 and 6 have three colour samples. The others show their first sample as grey, which
      // for a palette picture holds only with GreyPalette. Alpha is not part of the result.
      const bool colour = image.ColorType == 2 || image.ColorType == 6;
      colors.push_back(colour ? RGBToColor(level(0), level(1), level(2)) : Grey(level(0)));
    }
  return colors;
}

// --- the PngSuite against pngtopam ---

std::string PngSuiteFolder() { return std::string(BRISVUE_CORPORA_DIR) + "/pngsuite/png"; }

// What the comparison needs from a PngSuite file, read by the test itself.
struct TSuiteFile {
  std::uint32_t Width = 0, Height = 0;
  int Depth = 0, ColorType = 0;
  // Kept as the file's whole number, the gamma times 100000. Empty means there is no such chunk,
  // and then no correction is expected.
  std::optional<std::uint32_t> Gamma;  // gAMA
  bool HasTransparency = false;        // tRNS
  std::string WithoutSignificantBits;  // the file without sBIT, which pngtopam would apply
};

// Walks the chunks without the reader under test, so that a mistake in the reader cannot hide
// itself in the expected values. Checksums are not looked at.
TSuiteFile ReadSuiteFile(const std::string& bytes) {
  TSuiteFile file;
  file.WithoutSignificantBits = bytes.substr(0, 8);
  // PNG numbers have the high byte first. The cast to an unsigned byte comes before widening,
  // since a plain char such as 0x89 may be negative and would then set all the upper bits.
  auto be32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
  };
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes is the
  // smallest one. With <= the empty end chunk at the very end of the file is still taken.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = be32(at);
    const std::string type = bytes.substr(at + 4, 4);
    if (type == "IHDR") {
      // The data begins 8 bytes into the chunk: width at 8, height at 12, then one byte each for
      // depth and colour type at 16 and 17.
      file.Width = be32(at + 8);
      file.Height = be32(at + 12);
      file.Depth = std::uint8_t(bytes[at + 16]);
      file.ColorType = std::uint8_t(bytes[at + 17]);
    } else if (type == "gAMA") {
      file.Gamma = be32(at + 8);
    } else if (type == "tRNS") {
      file.HasTransparency = true;
    }
    // The chunk is copied whole with its own checksum, so nothing has to be computed again for the
    // shortened file.
    if (type != "sBIT") file.WithoutSignificantBits += bytes.substr(at, std::size_t(length) + 12);
    at += std::size_t(length) + 12;
  }
  return file;
}

// A PAM file (P7) as pngtopam -alphapam writes it.
struct TPam {
  std::uint32_t Width = 0, Height = 0, Depth = 0, MaxVal = 0;
  std::vector<std::uint32_t> Samples;

  std::uint32_t At(std::uint32_t x, std::uint32_t y, std::uint32_t sample) const {
    // Samples of a pixel lie together and rows follow without padding. The row is widened first so
    // that the product is not limited to 32 bits.
    return Samples[(std::size_t(y) * Width + x) * Depth + sample];
  }
};

// Returns nothing for output that is no complete PAM, such as that of a failed run. The caller
// then lists the file as a mismatch instead of comparing against garbage.
std::optional<TPam> ParsePam(const std::string& output) {
  const std::size_t end = output.find("ENDHDR\n");
  if (output.compare(0, 3, "P7\n") != 0 || end == std::string::npos) return std::nullopt;
  TPam pam;
  // The text between the "P7" line and ENDHDR: 3 is the length of the first, and the length end -
  // 3 stops just before the second.
  std::istringstream header(output.substr(3, end - 3));
  std::string key;
  // The keys may come in any order. One that is not needed, such as TUPLTYPE, has the rest of its
  // line skipped so that its value is not taken for a key.
  while (header >> key) {
    if (key == "WIDTH")
      header >> pam.Width;
    else if (key == "HEIGHT")
      header >> pam.Height;
    else if (key == "DEPTH")
      header >> pam.Depth;
    else if (key == "MAXVAL")
      header >> pam.MaxVal;
    else
      header.ignore(1000, '\n');
  }
  const std::size_t count = std::size_t(pam.Width) * pam.Height * pam.Depth;
  // PAM stores a sample in two bytes, high byte first, as soon as the largest value is above 255.
  const std::size_t bytesPerSample = pam.MaxVal > 255 ? 2 : 1;
  // Seven is the length of "ENDHDR" with its line feed; the samples start right after it.
  const std::size_t start = end + 7;
  // Checked before any sample is read, because the size comes from the header and the output may
  // have been cut.
  if (output.size() < start + count * bytesPerSample) return std::nullopt;
  pam.Samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(output.data() + start + i * bytesPerSample);
    pam.Samples[i] = bytesPerSample == 2 ? std::uint32_t(p[0]) << 8 | p[1] : p[0];
  }
  return pam;
}

// A sample at the file's depth in 8 bits: 16-bit ones as v × 255 ÷ 65535
// (truncated), low depths spread over 0 to 255.
std::uint32_t To8(std::uint32_t value, std::uint32_t maxVal) { return value * 255 / maxVal; }

// Runs only where the suite is installed: a skip in SetUp also keeps the test's body from running,
// so the tests below need no check of the folder.
class PngSuite : public ::testing::Test {
protected:
  void SetUp() override {
    if (!fs::is_directory(PngSuiteFolder())) GTEST_SKIP() << "no PngSuite at " << PngSuiteFolder();
  }

  // The suite marks its damaged files with a leading x, and the flag picks one group or the other.
  std::vector<std::string> Files(bool corrupt) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PngSuiteFolder())) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".png" && (name[0] == 'x') == corrupt) names.push_back(name);
    }
    // A directory is listed in no fixed order; sorting gives the same report on each run.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Our pixels against pngtopam's samples put through our rules; gAMA files
// through the colour manager's gamma table, palette transparency unapplied,
// a grey or RGB tRNS compared as the bitmap's transparent colour.
TEST_F(PngSuite, EveryGoodFileDecodesToTheReferencePixels) {
  const std::string pngtopam = FindInPath("pngtopam");
  if (pngtopam.empty()) GTEST_SKIP() << "pngtopam (netpbm) is missing: run tools/install-deps.sh";
  TTempFolder folder;
  // Differences are collected and reported together at the end, so that one bad file does not hide
  // the ones after it.
  std::vector<std::string> mismatches;
  int compared = 0;
  for (const std::string& name : Files(false)) {
    const std::string path = PngSuiteFolder() + "/" + name;
    const TSuiteFile file = ReadSuiteFile(ReadWholeFile(path));
    TOwnedObject<TPNGGraphic> png = NewPNG();
    try {
      png->LoadFromFile(path);
    } catch (const Exception& e) {
      mismatches.push_back(name + ": raised " + e.Message());
      continue;
    }
    // pngtopam gets the copy without sBIT while the reader loaded the file as it is. Both
    // therefore have to arrive at unscaled samples.
    const TRunResult run = RunProgram(pngtopam, {"-alphapam", folder.Write(name, file.WithoutSignificantBits)});
    const std::optional<TPam> pam = ParsePam(run.Output);
    // The size is compared with the header the test read, so the loops below stay inside the
    // samples.
    if (!pam || pam->Width != file.Width || pam->Height != file.Height) {
      mismatches.push_back(name + ": pngtopam gave no usable PAM (exit " + std::to_string(run.ExitCode) + ")");
      continue;
    }
    // Counts the files for which both the reader and pngtopam gave a picture, also when their
    // sizes or pixels then differ.
    ++compared;
    if (png->Width() != int(file.Width) || png->Height() != int(file.Height)) {
      mismatches.push_back(name + ": size " + std::to_string(png->Width()) + "x" + std::to_string(png->Height()));
      continue;
    }

    // Starts as a table that changes nothing, so the comparison below can look up each sample
    // whether or not the file has a gamma.
    std::array<std::uint8_t, 256> gamma;
    for (int i = 0; i < 256; ++i) gamma[i] = static_cast<std::uint8_t>(i);
    if (file.Gamma) {
      TOwnedObject<TColorManager> colors(NewObject<TColorManager>());
      // gAMA holds the gamma times 100000: 45455 stands for 0.45455, which together with 2.2 comes
      // to about 1 and changes next to nothing.
      colors->ChangeGamma(2.2f, static_cast<float>(*file.Gamma / 100000.0));
      gamma = colors->GetGammaTable();
    }
    // With alpha added, a grey file gives two samples per pixel and a coloured one four. Grey uses
    // sample 0 for all three channels, and alpha is the last sample either way.
    const bool colour = pam->Depth >= 3;
    // A palette file with tRNS must not raise the flag: its alpha is kept in a table beside the
    // palette and checked further down.
    const bool greyOrRgbTransparency = file.HasTransparency && (file.ColorType == 0 || file.ColorType == 2);
    if (png->Transparent() != greyOrRgbTransparency) mismatches.push_back(name + ": transparency flag");
    std::string first;
    for (std::uint32_t y = 0; y < file.Height && first.empty(); ++y)
      for (std::uint32_t x = 0; x < file.Width && first.empty(); ++x) {
        std::uint32_t rgb[3];
        // The order matters: first down to 8 bits, then through the gamma table, which has just
        // 256 entries. Correcting the full sample first would round differently.
        for (int c = 0; c < 3; ++c) rgb[c] = gamma[To8(pam->At(x, y, colour ? c : 0), pam->MaxVal)];
        const TColor expected = RGBToColor(rgb[0], rgb[1], rgb[2]);
        const TColor actual = png->GetPixel(int(x), int(y));
        // Alpha does not go through the gamma table; only the colours do.
        const std::uint32_t alpha = pam->At(x, y, pam->Depth - 1);
        std::ostringstream at;
        at << " at " << x << "," << y << ": ";
        if (actual != expected) {
          at << std::hex << "colour " << actual << ", reference " << expected;
          first = at.str();
        } else if (file.ColorType == 6 && png->ScanLine(int(y))[x * 4 + 3] != To8(alpha, pam->MaxVal)) {
          at << "alpha " << int(png->ScanLine(int(y))[x * 4 + 3]) << ", reference " << To8(alpha, pam->MaxVal);
          first = at.str();
        } else if (greyOrRgbTransparency && alpha == 0 && actual != png->GetTransparentColor()) {
          at << std::hex << "transparent pixel " << actual << " is not the transparent colour "
             << png->GetTransparentColor();
          first = at.str();
        } else if (file.ColorType == 3) {
          // The alpha table is kept per palette index of the file.
          const int bits = png->BitsPerPixel();
          // The index is read back from the stored row because the colour alone cannot tell it:
          // two palette entries may have the same colour but different alpha.
          int index = GetPixelIndex(png->ScanLine(int(y)), x, bits);
          // A 2-bit file is stored as 4-bit pixels with its indices times 5, so 0, 5, 10 and 15 go
          // back to the file's 0 to 3.
          if (file.Depth == 2) index /= 5;
          if (png->PaletteAlpha()[index] != alpha) {
            at << "palette alpha " << int(png->PaletteAlpha()[index]) << ", reference " << alpha;
            first = at.str();
          }
        }
      }
    // One line per file is enough: both loops stop at its first difference.
    if (!first.empty()) mismatches.push_back(name + first);
  }
  // Guards against passing on nothing: if the suite's folder were nearly empty or pngtopam failed
  // throughout, few files would be compared.
  EXPECT_GE(compared, 150);
  std::string report;
  for (const std::string& line : mismatches) report += "\n  " + line;
  EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " files differ:" << report;
}

TEST_F(PngSuite, EveryCorruptFileRaisesItsError) {
  // The table ties each kind of damage to its text. Depth and colour type count as a wrong colour
  // format, a changed signature as a wrong picture format.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"xc1n0g08.png", kPNGInvalidColorFormat},  // colour type 1
      {"xc9n2c08.png", kPNGInvalidColorFormat},  // colour type 9
      {"xcrn0g04.png", kPNGInvalidImage},        // signature with an extra carriage return
      {"xcsn0g01.png", kCrcError},            // image data checksum
      {"xd0n2c08.png", kPNGInvalidColorFormat},  // bit depth 0
      {"xd3n2c08.png", kPNGInvalidColorFormat},  // bit depth 3
      {"xd9n2c08.png", kPNGInvalidColorFormat},  // bit depth 99
      {"xdtn0g01.png", kPNGStreamReadError},     // no image data
      {"xhdn0g08.png", kCrcError},            // header checksum
      {"xlfn0g04.png", kPNGInvalidImage},        // signature with an extra line feed
      {"xs1n0g01.png", kPNGInvalidImage},        // signature bytes changed
      {"xs2n0g01.png", kPNGInvalidImage},       {"xs4n0g01.png", kPNGInvalidImage}, {"xs7n0g01.png", kPNGInvalidImage},
  };
  std::vector<std::string> files = Files(true);
  for (const auto& [name, message] : expected) {
    // What is left in the list after this loop are the damaged files the table has no message for.
    files.erase(std::remove(files.begin(), files.end(), name), files.end());
    const std::string path = PngSuiteFolder() + "/" + name;
    // A file named here but absent from the installed copy of the suite is no failure.
    if (!fs::exists(path)) continue;
    EXPECT_EQ(PngLoadError(ReadWholeFile(path)), message) << name;
  }
  // Corrupt files the table does not know must still raise.
  for (const std::string& name : files) EXPECT_NE(PngLoadError(ReadWholeFile(PngSuiteFolder() + "/" + name)), "") << name;
}

// --- the header and the properties ---

TEST(PNGGraphic, ReadsTheHeaderGammaAndCommentTexts) {
  // Grey with alpha at 16 bits, stored interlaced, makes most properties differ from their
  // defaults: two samples of 16 bits give 32 bits per pixel.
  const TImage image = MakeImage(5, 3, 16, 4, PngTestFiles::Pattern);
  const std::string file = PngOf(image, true,
                                 {Chunk("tEXt", "Comment\0Erster "s), Chunk("tEXt", "Title\0nicht dies"s),
                                  Chunk("gAMA", BigEndian32(45455)), Chunk("tEXt", "Comment\0Zweiter \xE4"s)});
  TOwnedObject<TPNGGraphic> png = NewPNG();
  // Reads only the properties from memory, without decoding a picture. The load further down must
  // give the same comment, not the first text added to itself.
  ASSERT_TRUE(png->ReadInfo(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), 0));
  const TImageProperties& info = png->ImageProperties();
  EXPECT_EQ(info.Width, 5);
  EXPECT_EQ(info.Height, 3);
  EXPECT_EQ(info.Scheme, ssGrayAlpha);
  EXPECT_EQ(info.SampleBits, 16);
  EXPECT_EQ(info.SampleCount, 2);
  EXPECT_EQ(info.PixelBits, 32);
  EXPECT_EQ(info.Packing, pkLZ77);
  EXPECT_TRUE(info.IsInterlaced);
  EXPECT_TRUE(info.WithAlpha);
  // The gamma is known at this point but nothing has been corrected, so ifGamma is missing. After
  // the load it is set.
  EXPECT_EQ(info.Flags, ifBigEndian);
  EXPECT_FLOAT_EQ(info.SourceGamma, 0.45455f);
  // The texts are joined as they stand: the space comes from the first chunk. The byte 0xE4 is ä
  // in Latin-1 and must arrive as UTF-8, and the chunk with the key Title is left out.
  EXPECT_EQ(info.CommentText, "Erster Zweiter ä");

  LoadInto(*png, file);
  EXPECT_EQ(png->ImageProperties().Flags, ifBigEndian | ifGamma);
  EXPECT_EQ(png->ImageProperties().CommentText, "Erster Zweiter ä");

  // Another signature says no; a PNG signature without a header first says
  // yes with the properties cleared.
  const std::string gif = "GIF89a" + file.substr(6);
  EXPECT_FALSE(png->ReadInfo(reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size(), 0));
  const std::string headless = kSignature + Chunk("gAMA", BigEndian32(45455));
  EXPECT_TRUE(png->ReadInfo(reinterpret_cast<const std::uint8_t*>(headless.data()), headless.size(), 0));
  EXPECT_EQ(png->ImageProperties().Width, 0);
  // The file does hold a gamma of 0.45455, but without a header before it the chunk is not used
  // and the value stays at its default.
  EXPECT_EQ(png->ImageProperties().SourceGamma, 1.0f);
}

TEST(PNGGraphic, KnowsItsSignatureInAnyCase) {
  const std::string file = PngOf(MakeImage(1, 1, 8, 0, PngTestFiles::Pattern), false);
  auto own = [](const std::string& bytes) {
    return TPNGGraphic::IsOwnFormat(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  };
  EXPECT_TRUE(own(file));
  EXPECT_TRUE(own("\x89png\r\n\x1A\n"s + file.substr(8)));
  // Only the letters may differ in case. The control bytes must be exact; here carriage return and
  // line feed have changed places.
  EXPECT_FALSE(own("\x89PNG\n\r\x1A\n"s + file.substr(8)));
  // Seventeen bytes are the signature, the length and type of the header chunk and one byte of its
  // data, too few to be recognised.
  EXPECT_FALSE(own(file.substr(0, 17)));
  // ReadInfo and loading take the signature exactly.
  EXPECT_EQ(PngLoadError("\x89png\r\n\x1A\n"s + file.substr(8)), kPNGInvalidImage);
}

// --- the rows ---

TEST(PNGGraphic, EveryFilterAndInterlacingGiveTheSamples) {
  // Sizes where passes are empty or one pixel wide; every filter by turns,
  // at every distance to the pixel on the left (1, 2, 3, 4, 6, 8 bytes).
  const std::pair<int, int> sizes[] = {{1, 1}, {1, 9}, {2, 2}, {3, 5}, {9, 1}, {13, 11}, {17, 3}};
  // Depth and colour type of each kind. The filters work on bytes, and the distance to the left
  // pixel follows from these pairs: 8-bit RGB steps by 3, 16-bit grey by 2, 16-bit RGB with alpha
  // by 8, and depths below 8 by 1.
  const std::pair<int, int> kinds[] = {{1, 0},  {2, 0}, {4, 0}, {8, 0},  {16, 0}, {8, 2},
                                       {16, 2}, {4, 3}, {8, 4}, {16, 4}, {8, 6},  {16, 6}};
  // Gives the filters none, sub, up, average and Paeth in turn. Pictures of fewer than five rows
  // see only some of them, which the taller sizes make up for.
  auto turns = [](int n) { return n % 5; };
  for (const auto& [width, height] : sizes)
    for (const auto& [depth, colorType] : kinds) {
      const TImage image = MakeImage(width, height, depth, colorType, PngTestFiles::Pattern);
      // Only colour type 3 gets a palette, with one grey entry for each value of its depth, so
      // that ExpectedColors also fits palette pictures.
      const std::vector<std::string> palette = colorType == 3
                                                   ? std::vector<std::string>{Chunk("PLTE", GreyPalette(1 << depth))}
                                                   : std::vector<std::string>{};
      const std::string plain = PngOf(image, false, palette, turns);
      const std::string interlaced = PngOf(image, true, palette, turns);
      TOwnedObject<TPNGGraphic> a = LoadPng(plain), b = LoadPng(interlaced);
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " depth " + std::to_string(depth) + " type " +
                   std::to_string(colorType));
      ASSERT_EQ(b->Width(), width);
      ASSERT_EQ(b->Height(), height);
      // The plain file is checked against the samples, the interlaced one against the plain file.
      // The second check goes byte by byte and so covers alpha as well, which the colours do not
      // show.
      EXPECT_EQ(PNGColors(*a), ExpectedColors(image));
      EXPECT_EQ(Bytes(*b), Bytes(*a));
    }
}

TEST(PNGGraphic, PaethTiesGoToTheLeftThenUpThenUpperLeft) {
  // Second row, Paeth: at x = 1 up (80) and upper left (100) tie, up wins;
  // at x = 2 left (60) and upper left (80) tie, left wins.
  const std::uint32_t levels[2][3] = {{100, 80, 90}, {110, 60, 55}};
  // The predictor picks the neighbour closest to left + up - upper left. At x = 1 that is 110 + 80
  // - 100 = 90, and up and upper left are both 10 away; at x = 2 it is 60 + 90 - 80 = 70, and left
  // and upper left are both 10 away.
  for (const auto& [depth, colorType] : {std::pair{8, 0}, {8, 2}, {8, 6}, {16, 4}, {16, 2}, {16, 6}}) {
    const TImage image = MakeImage(3, 2, depth, colorType, [&](std::uint32_t x, std::uint32_t y, int) {
      // The filter sees single bytes. Times 0x101 both bytes of a 16-bit sample are the same (80
      // becomes 0x5050), so the tie happens in each of them.
      return depth == 16 ? levels[y][x] * 0x101 : levels[y][x];
    });
    // Row 0 is stored unfiltered and row 1 with Paeth, so an error can only come from the row with
    // the ties.
    TOwnedObject<TPNGGraphic> png = LoadPng(PngOf(image, false, {}, [](int n) { return n == 1 ? 4 : 0; }));
    EXPECT_EQ(PNGColors(*png), ExpectedColors(image)) << depth << " bits, type " << colorType;
  }
}

TEST(PNGGraphic, GreyDepthsBecomeBitmapsWithGreyPalettes) {
  // One row of every level of the depth.
  struct TCase {
    int Depth;
    TPixelFormat Format;
    std::vector<std::uint32_t> Samples;
    std::vector<TColor> Colors;
  };
  // The step between levels is 255 divided by the largest sample: 85 for 2 bits, 17 for 4 bits,
  // where 7 gives 119.
  const TCase cases[] = {
      {1, pf1bit, {0, 1}, {Grey(0), Grey(255)}},
      {2, pf4bit, {0, 1, 2, 3}, {Grey(0), Grey(85), Grey(170), Grey(255)}},
      {4, pf4bit, {0, 7, 15}, {Grey(0), Grey(119), Grey(255)}},
      {8, pf8bit, {0, 128, 255}, {Grey(0), Grey(128), Grey(255)}},
      // 16 to 8 bits truncates: 0x00FF gives 0, 0x8080 gives 128.
      {16, pf8bit, {0x00FF, 0x8080, 0xFFFF}, {Grey(0), Grey(128), Grey(255)}},
  };
  for (const TCase& c : cases) {
    const TImage image = MakeImage(static_cast<std::uint32_t>(c.Samples.size()), 1, c.Depth, 0,
                                   [&](std::uint32_t x, std::uint32_t, int) { return c.Samples[x]; });
    TOwnedObject<TPNGGraphic> png = LoadPng(PngOf(image, false));
    EXPECT_EQ(png->PixelFormat(), c.Format) << c.Depth;
    EXPECT_EQ(PNGColors(*png), c.Colors) << c.Depth;
  }
  // The four levels of 2 bits sit at entries 0, 5, 10 and 15 of 16.
  TOwnedObject<TPNGGraphic> png = LoadPng(PngOf(MakeImage(4, 1, 2, 0, [](auto x, auto, int) { return x; }), false));
  // The left pixel is in the high half of the byte: entries 0 and 5 make 0x05, entries 10 and 15
  // make 0xAF.
  EXPECT_EQ(png->ScanLine(0)[0], 0x05);
  EXPECT_EQ(png->ScanLine(0)[1], 0xAF);
  EXPECT_EQ(png->GetPalette().size(), 16u);
  EXPECT_EQ(png->GetPalette()[5], (TRGBQuad{85, 85, 85, 0}));
}

TEST(PNGGraphic, PaletteDepthsKeepTheirEntries) {
  const std::string palette = "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0"s;  // four entries
  const TColor entries[] = {RGBToColor(0x10, 0x20, 0x30), RGBToColor(0x40, 0x50, 0x60), RGBToColor(0x70, 0x80, 0x90),
                            RGBToColor(0xA0, 0xB0, 0xC0)};
  struct TCase {
    int Depth;
    TPixelFormat Format;
  };
  for (const TCase& c : {TCase{1, pf1bit}, TCase{2, pf4bit}, TCase{4, pf4bit}, TCase{8, pf8bit}}) {
    // Gives 2, 4, 6 and 6 indices for the four depths. The palette has at most four entries, so at
    // 4 and 8 bits the indices 4 and 5 point past what the file defines.
    const std::uint32_t levels = std::min(1u << c.Depth, 6u);
    // The second row runs backwards, so each index appears at two places and a row drawn twice is
    // noticed.
    const TImage image = MakeImage(levels, 2, c.Depth, 3,
                                   [&](std::uint32_t x, std::uint32_t y, int) { return y == 0 ? x : levels - 1 - x; });
    // Alpha for the first two entries only: kept, never applied.
    TOwnedObject<TPNGGraphic> png = LoadPng(PngOf(
        image, false,
        {Chunk("PLTE", palette.substr(0, std::min<std::size_t>(12, 3u << c.Depth))), Chunk("tRNS", "\x00\x80"s)}));
    SCOPED_TRACE(c.Depth);
    EXPECT_EQ(png->PixelFormat(), c.Format);
    std::vector<TColor> expected;
    for (std::uint32_t y = 0; y < 2; ++y)
      for (std::uint32_t x = 0; x < levels; ++x) {
        const std::uint32_t index = y == 0 ? x : levels - 1 - x;
        expected.push_back(index < 4 ? entries[index] : TColor(0));  // entries the file lacks are black
      }
    EXPECT_EQ(PNGColors(*png), expected);
    // Alpha for palette entries does not set the flag. That is kept for the single transparent
    // colour of grey and RGB files.
    EXPECT_FALSE(png->Transparent());
    // tRNS may be shorter than the palette: the entries it names take its values, the ones after
    // it are opaque.
    EXPECT_EQ(png->PaletteAlpha()[0], 0);
    EXPECT_EQ(png->PaletteAlpha()[1], 0x80);
    EXPECT_EQ(png->PaletteAlpha()[2], 255);
  }
}

TEST(PNGGraphic, SixteenBitSamplesAreTruncatedAndAlphaIsKept) {
  // Read as R, G, B, A. 0x00FF is just below 1 in 8 bits and becomes 0 when truncated but 1 when
  // rounded; 0x7FFF becomes 127 and 0x0101 exactly 1.
  const std::uint32_t samples[][4] = {{0xFFFF, 0x00FF, 0x8080, 0xFFFF}, {0x0101, 0x7FFF, 0x0000, 0x00FF}};
  const TImage rgba = MakeImage(2, 1, 16, 6, [&](std::uint32_t x, std::uint32_t, int s) { return samples[x][s]; });
  TOwnedObject<TPNGGraphic> png = LoadPng(PngOf(rgba, false));
  ASSERT_EQ(png->PixelFormat(), pf32bit);
  const std::uint8_t* row = png->ScanLine(0);
  // B, G, R, A.
  EXPECT_EQ(std::vector<int>(row, row + 8), (std::vector<int>{128, 0, 255, 255, 0, 127, 1, 0}));

  // Grey with alpha loses its alpha.
  const TImage greyAlpha = MakeImage(2, 1, 16, 4, [&](std::uint32_t x, std::uint32_t, int s) { return samples[x][s]; });
  png = LoadPng(PngOf(greyAlpha, false));
  // The bitmap has 8 bits per pixel and no room for alpha. Only the first of the two samples is
  // left: 0xFFFF gives 255 and 0x0101 gives 1.
  EXPECT_EQ(png->PixelFormat(), pf8bit);
  EXPECT_EQ(PNGColors(*png), (std::vector<TColor>{Grey(255), Grey(1)}));

  // 8-bit RGB comes out B, G, R.
  png = LoadPng(PngOf(MakeImage(1, 1, 8, 2, [](auto, auto, int s) { return 10 + 10 * s; }), false));
  EXPECT_EQ(png->PixelFormat(), pf24bit);
  // The samples are 10, 20 and 30 for red, green and blue, so the stored order can be read off
  // directly.
  EXPECT_EQ(std::vector<int>(png->ScanLine(0), png->ScanLine(0) + 3), (std::vector<int>{30, 20, 10}));
}

TEST(PNGGraphic, GammaCorrectsColoursAndPalettes) {
  // A file gamma of 1 ÷ 2.2 leaves the levels as they are; 1.0 brightens.
  auto loadWith = [](std::uint32_t gamma, int colorType, std::vector<std::string> before = {}) {
    // Put in front so that the gamma comes before the palette, which it has to correct.
    before.insert(before.begin(), Chunk("gAMA", BigEndian32(gamma)));
    return LoadPng(PngOf(MakeImage(1, 1, 8, colorType, [](auto, auto, int) { return 64; }), false, before));
  };
  // 0.45455 × 2.2 is about 1, so the exponent changes nothing and 64 remains 64.
  EXPECT_EQ(loadWith(45455, 2)->GetPixel(0, 0), Grey(64));
  const TColor brighter = loadWith(100000, 2)->GetPixel(0, 0);
  EXPECT_EQ(GetRValue(brighter), 136);  // (64 / 255)^(1 / 2.2) × 255
  // Grey and palette pictures are corrected through the bitmap's palette, RGB through the pixels.
  // The same level must end as the same colour both ways.
  EXPECT_EQ(loadWith(100000, 0)->GetPixel(0, 0), brighter);
  EXPECT_EQ(loadWith(100000, 3, {Chunk("PLTE", GreyPalette(256))})->GetPixel(0, 0), brighter);
}

// --- transparency and background ---

TEST(PNGGraphic, ATransparentColourIsConvertedAsThePixelsAre) {
  // Transparency is the data of the tRNS chunk. It takes two bytes per sample whatever the depth,
  // so even a 2-bit level is written as a 16-bit number.
  struct TCase {
    const char* Name;
    TImage Image;
    std::string Transparency;
    std::vector<std::string> Before;
    TColor Expected;
  };
  // The colour takes the same path as the pixels: the 2-bit level 2 becomes 2 × 85 = 170, 0x4000
  // becomes 63 (63.75 truncated), and with a gamma of 1.0 the level 64 becomes 136. If it were
  // converted another way, no pixel would match it.
  const TCase cases[] = {
      {"2-bit grey", MakeImage(4, 1, 2, 0, [](auto x, auto, int) { return x; }), BigEndian16(2), {}, Grey(170)},
      {"16-bit grey",
       MakeImage(2, 1, 16, 0, [](auto x, auto, int) { return x * 0x8080; }),
       BigEndian16(0x8080),
       {},
       Grey(128)},
      {"16-bit RGB",
       MakeImage(2, 1, 16, 2, [](auto x, auto, int s) { return x * (0x1000 + s * 0x3000); }),
       BigEndian16(0x1000) + BigEndian16(0x4000) + BigEndian16(0x7000),
       {},
       RGBToColor(15, 63, 111)},
      {"8-bit RGB with gamma",
       MakeImage(2, 1, 8, 2, [](auto x, auto, int) { return x * 64; }),
       BigEndian16(64) + BigEndian16(64) + BigEndian16(64),
       {Chunk("gAMA", BigEndian32(100000))},
       Grey(136)},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> before = c.Before;
    // tRNS goes after the chunks of the case, so gAMA stands before it.
    before.push_back(Chunk("tRNS", c.Transparency));
    TOwnedObject<TPNGGraphic> png = LoadPng(PngOf(c.Image, false, before));
    EXPECT_TRUE(png->Transparent()) << c.Name;
    EXPECT_EQ(png->GetTransparentMode(), tmFixed) << c.Name;
    EXPECT_EQ(png->GetTransparentColor(), c.Expected) << c.Name;
    // The pixel that holds the transparent sample has exactly that colour.
    const int x = c.Image.Width == 4 ? 2 : 1;
    EXPECT_EQ(png->GetPixel(x, 0), c.Expected) << c.Name;
  }
}

TEST(PNGGraphic, ImageDataThatEndsEarlyKeepsItsRowsAndShowsTheBackground) {
  const TImage image = MakeImage(3, 4, 8, 2, PngTestFiles::Pattern);
  const std::string raw = ImageData(image, false);
  // One row in the image data: three pixels of three bytes and the filter byte in front, 10 in
  // all.
  const std::size_t row = image.RowBytes(3) + 1;
  // Both pieces belong to one zlib stream, cut after the second row. The first alone decodes to
  // two whole rows but has no zlib end, which is why it counts as data that stops early and not as
  // a damaged stream.
  const std::vector<std::string> pieces = ZlibPieces({raw.substr(0, 2 * row), raw.substr(2 * row)});
  const TColor red = RGBToColor(255, 0, 0);
  // For an RGB picture bKGD has three 16-bit samples at the scale of the file's depth, so 255 is
  // full red at 8 bits.
  const std::string background = Chunk("bKGD", BigEndian16(255) + BigEndian16(0) + BigEndian16(0));
  TOwnedObject<TPNGGraphic> whole = LoadPng(PngOf(image, false));

  // Only the first two rows' data, then the end.
  const std::string early = Png({Header(3, 4, 8, 2), background, Chunk("IDAT", pieces[0])});
  TOwnedObject<TPNGGraphic> png = NewPNG();
  EXPECT_EQ(PngLoadError(*png, early), "");
  std::vector<TColor> expected = PNGColors(*whole);
  // Two rows of three pixels were decoded, so the list is as in the whole picture up to element 6
  // and background after it.
  std::fill(expected.begin() + 6, expected.end(), red);
  EXPECT_EQ(PNGColors(*png), expected);

  // Without a background the rest is white.
  png = LoadPng(Png({Header(3, 4, 8, 2), Chunk("IDAT", pieces[0])}));
  std::fill(expected.begin() + 6, expected.end(), clWhite);
  EXPECT_EQ(PNGColors(*png), expected);

  // A file cut inside the second image data chunk raises and keeps the rows drawn.
  const std::string full = Png({Header(3, 4, 8, 2), background, Chunk("IDAT", pieces[0]), Chunk("IDAT", pieces[1])});
  // Takes off the end chunk of 12 bytes and 6 more: the checksum of the last image data chunk and
  // the final two bytes of its data.
  const std::string cut = full.substr(0, full.size() - 12 - 6);
  EXPECT_EQ(PngLoadError(*png, cut), kPNGStreamReadError);
  // The second chunk is not used in part: the rows it would have filled show the background,
  // although most of its bytes are there.
  std::fill(expected.begin() + 6, expected.end(), red);
  EXPECT_EQ(PNGColors(*png), expected);

  // Both chunks load whole; a cut after the image data still raises.
  EXPECT_EQ(PNGColors(*LoadPng(full)), PNGColors(*whole));
  // Only the end chunk is gone. The error is raised all the same, but the picture is complete when
  // it comes.
  EXPECT_EQ(PngLoadError(*png, full.substr(0, full.size() - 12)), kPNGStreamReadError);
  EXPECT_EQ(PNGColors(*png), PNGColors(*whole));
}

TEST(PNGGraphic, InterlacedDataThatEndsEarlyKeepsItsPasses) {
  // Passes 1 to 6 of a 4 × 4 picture: every pixel but those of odd rows.
  const TImage image = MakeImage(4, 4, 8, 0, PngTestFiles::Pattern);
  // In this size passes 2 and 3 have no pixels at all and add no bytes, not even a filter byte.
  // Pass 7 comes last and holds rows 1 and 3.
  const std::string raw = ImageData(image, true);
  const std::size_t lastPass = 2 * (4 + 1);  // two rows of four pixels
  const std::string file =
      Png({Header(4, 4, 8, 0, 1), Chunk("IDAT", ZlibPieces({raw.substr(0, raw.size() - lastPass), "x"})[0])});
  TOwnedObject<TPNGGraphic> png = LoadPng(file);
  TOwnedObject<TPNGGraphic> whole = LoadPng(PngOf(image, true));
  // The even rows are complete after pass 6. The odd ones were never drawn, and with no background
  // in the file they stay white.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(png->GetPixel(x, y), y % 2 ? clWhite : whole->GetPixel(x, y)) << x << "," << y;
}

// --- damaged files ---

TEST(PNGGraphic, DamagedFilesRaiseTheirTexts) {
  // Each row is a filter byte and two levels, so the image data is 6 bytes. Cutting it to 4 leaves
  // the second row unfinished.
  const TImage grey = MakeImage(2, 2, 8, 0, PngTestFiles::Pattern);
  const std::string data = Zlib(ImageData(grey, false));
  const std::string header = Header(2, 2, 8, 0);
  struct TCase {
    const char* Name;
    std::string File;
    std::string Message;
  };
  // Each entry changes one thing in the good file. A chunk whose name starts with a capital is
  // critical and refused if unknown; a small letter lets it be skipped, and its checksum then does
  // not matter. A zlib stream that ends before the last row gives the same text as bytes after its
  // end. In "no end" the length kept is 8 for the signature, 25 for the header and 12 plus the
  // data, so just the end chunk is lost.
  const TCase cases[] = {
      {"good", Png({header, Chunk("IDAT", data)}), ""},
      {"unknown ancillary chunk", Png({header, Chunk("abCD", "xyz"), Chunk("IDAT", data)}), ""},
      {"bad CRC in a skipped chunk", Png({header, WithBadCrc(Chunk("abCD", "xyz")), Chunk("IDAT", data)}), ""},
      {"unknown critical chunk", Png({header, Chunk("ABCD", "xyz"), Chunk("IDAT", data)}), kCriticalChunk},
      {"unknown critical chunk after the rows", Png({header, Chunk("IDAT", data), Chunk("ABCD", "")}), kCriticalChunk},
      {"bad CRC in a text", Png({header, WithBadCrc(Chunk("tEXt", "Comment\0x"s)), Chunk("IDAT", data)}), kCrcError},
      {"bad CRC in the image data", Png({header, WithBadCrc(Chunk("IDAT", data))}), kCrcError},
      {"bad CRC in gAMA", Png({header, WithBadCrc(Chunk("gAMA", BigEndian32(45455))), Chunk("IDAT", data)}), kCrcError},
      {"junk after the zlib end", Png({header, Chunk("IDAT", data + "junk")}), kTooMuchData},
      {"zlib end before the last row", Png({header, Chunk("IDAT", Zlib(ImageData(grey, false).substr(0, 4)))}),
       kTooMuchData},
      {"broken zlib data", Png({header, Chunk("IDAT", "\x78\x9C\xFF\xFF\xFF\xFF"s)}),
       "Bild konnte nicht geladen werden. Kompressionsfehler in PNG Datei gefunden."},
      {"no image data", Png({header}), kPNGStreamReadError},
      {"no end", Png({header, Chunk("IDAT", data)}).substr(0, 8 + 25 + 12 + data.size()), kPNGStreamReadError},
      {"cut inside the header", Png({header}).substr(0, 20), kPNGStreamReadError},
      {"no header first", Png({Chunk("gAMA", BigEndian32(45455)), header, Chunk("IDAT", data)}), kPNGInvalidImage},
      {"short header", Png({Chunk("IHDR", "\0\0\0\2"s), Chunk("IDAT", data)}), kPNGStreamReadError},
      {"zero width", Png({Header(0, 2, 8, 0), Chunk("IDAT", data)}), kPNGInvalidImage},
      {"too wide", Png({Header(70000, 1, 8, 0), Chunk("IDAT", data)}), kPNGInvalidImage},
      {"width beyond 31 bits", Png({Header(0x80000001u, 1, 8, 0), Chunk("IDAT", data)}), kPNGInvalidImage},
      {"too many pixels", Png({Header(65535, 65535, 8, 0), Chunk("IDAT", data)}), kPNGInvalidImage},
      {"compression method 1", Png({Header(2, 2, 8, 0, 0, 1), Chunk("IDAT", data)}),
       "Bild konnte nicht geladen werden. Das Kompressionsformat ist nicht unterstützt für PNG Dateien."},
      {"grey of 3 bits", Png({Header(2, 2, 3, 0), Chunk("IDAT", data)}), kPNGInvalidColorFormat},
      {"RGB of 4 bits", Png({Header(2, 2, 4, 2), Chunk("IDAT", data)}), kPNGInvalidColorFormat},
      {"palette of 16 bits", Png({Header(2, 2, 16, 3), Chunk("PLTE", "abc"), Chunk("IDAT", data)}),
       kPNGInvalidColorFormat},
      {"palette without PLTE", Png({Header(2, 2, 8, 3), Chunk("IDAT", data)}), kPNGInvalidPalette},
      {"palette of 5 bytes", Png({Header(2, 2, 8, 3), Chunk("PLTE", "abcde"), Chunk("IDAT", data)}), kPNGInvalidPalette},
      {"short tRNS", Png({header, Chunk("tRNS", "\x01"s), Chunk("IDAT", data)}), kPNGStreamReadError},
      {"short gAMA", Png({header, Chunk("gAMA", "\x01"s), Chunk("IDAT", data)}), kPNGStreamReadError},
  };
  for (const TCase& c : cases) EXPECT_EQ(PngLoadError(c.File), c.Message) << c.Name;
}

TEST(PNGGraphic, ALoadForgetsThePreviousFile) {
  TOwnedObject<TPNGGraphic> png = NewPNG();
  const TImage image = MakeImage(2, 1, 8, 2, [](auto x, auto, int) { return x * 64; });
  // Six zero bytes name black as the transparent colour, and the gamma lifts 64 to 136, so the
  // first load leaves both a flag and a correction table that the second could inherit.
  LoadInto(*png, PngOf(image, false, {Chunk("gAMA", BigEndian32(100000)), Chunk("tRNS", std::string(6, '\0'))}));
  EXPECT_TRUE(png->Transparent());
  EXPECT_EQ(png->GetPixel(1, 0), Grey(136));
  // The same pixels without the two chunks. If the gamma table were kept, the level would be 136
  // again.
  LoadInto(*png, PngOf(image, false));
  EXPECT_FALSE(png->Transparent());
  EXPECT_EQ(png->GetPixel(1, 0), Grey(64));
  // ifGamma has to be gone too, since this file has no gamma to apply.
  EXPECT_EQ(png->ImageProperties().Flags, ifBigEndian);
}

// --- how the program reaches the reader ---

// A 2 × 2 picture, left column opaque red, right column transparent blue.
std::string HalfTransparent(std::uint32_t width = 2, std::uint32_t height = 2) {
  return PngOf(MakeImage(width, height, 8, 6,
                         [width](std::uint32_t x, std::uint32_t, int s) {
                           const bool left = x < width / 2;
                           const std::uint32_t pixel[2][4] = {{0, 0, 255, 0}, {255, 0, 0, 255}};
                           // The flag serves as the index: row 1 is the opaque red of the left
                           // half, row 0 the transparent blue of the right.
                           return pixel[left][s];
                         }),
               false);
}

TEST(PNGGraphic, LoadsByExtensionThroughThePictureAndTheBitmapObject) {
  // Has to hold before the lookups below, which go through this pointer.
  ASSERT_NE(PictureFormats, nullptr);
  // The lookup takes a whole path and ignores the case of the extension; the next line gives the
  // extension alone, without a dot.
  EXPECT_EQ(PictureFormats->GraphicClassFromExtension("/Bilder/Foto.PNG"), ClassOf<TPNGGraphic>());
  EXPECT_EQ(TPicture::FindGraphicClass("png"), ClassOf<TPNGGraphic>());
  const int entry = PictureFormats->IndexOfClass(ClassOf<TPNGGraphic>());
  ASSERT_GE(entry, 0);
  EXPECT_EQ(PictureFormats->ClassAt(entry).Description, "Portable network graphic Bilder");

  TTempFolder folder;
  TPicture picture;
  picture.LoadFromFile(folder.Write("Bild.Png", HalfTransparent()));
  ASSERT_NE(picture.GetGraphic(), nullptr);
  // Makes sure of the class before the cast, which does no check of its own.
  ASSERT_TRUE(picture.GetGraphic()->InheritsFrom(ClassOf<TPNGGraphic>()));
  const auto& png = *static_cast<TPNGGraphic*>(picture.GetGraphic());
  EXPECT_EQ(png.PixelFormat(), pf32bit);
  // A TColor carries no alpha, so the transparent pixels show the blue they were stored with.
  EXPECT_EQ(PNGColors(png), (std::vector<TColor>{RGBToColor(255, 0, 0), RGBToColor(0, 0, 255), RGBToColor(255, 0, 0),
                                              RGBToColor(0, 0, 255)}));

  TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
  const std::string file = HalfTransparent();
  // Held by a plain pointer because the wrapper takes it over with soOwned; an owner here as well
  // would free it twice.
  auto* memory = NewObject<TMemoryStream>();
  memory->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  // Writing leaves the position at the end of the data, and the wrapper reads on from where the
  // stream stands.
  memory->SetPosition(0);
  IPtr<IStream> stream(NewObject<TTStreamWrapper>(memory, soOwned));
  ASSERT_TRUE(bitmap->LoadFromStreamByExtension(stream.get(), ".png"));
  // The bitmap object keeps alpha in the top byte. A fully transparent pixel still has its blue
  // and is not cleared to 0.
  EXPECT_EQ(bitmap->Pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(bitmap->Pixel(1, 1), 0x000000FFu);
}

// Makes the test program's own resources reachable by name and gives the interface factory a
// creator for resource streams. Both registrations are global, so TearDown has to take them back
// or later tests would run with them.
class PNGResources : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModuleResourcePrefix(HInstance(), "brisvuepicturestest");
    FCreator = IPtr<ICreator>(NewObject<TIResourceStreamCreator>());
    GetInterfaceFactory()->RegisterCreator(IIDOf<IResourceStream>(), FCreator.get(), HInstance());
  }
  void TearDown() override {
    GetInterfaceFactory()->UnregisterInterface(IIDOf<IResourceStream>());
    UnregisterModuleResourcePrefix(HInstance());
  }
  // Keeps a reference to the creator for as long as the test runs.
  IPtr<ICreator> FCreator;
};

// The logo resource, 3 × 2, as A, R, G, B.
const std::vector<TColor32> kLogo = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF, 0x40000000, 0xC80A141E};

// Copies the pixels in one piece, row after row from the start of the buffer, which is the order
// kLogo is written in.
std::vector<TColor32> Pixels(const TBitmap32& bitmap) {
  return std::vector<TColor32>(bitmap.Bits(), bitmap.Bits() + bitmap.Width() * bitmap.Height());
}

TEST_F(PNGResources, APictureFromAResourceStreamKeepsItsAlphaInA32BitBitmap) {
  IPtr<TResourceStreamImp> resource = MakeRef<TResourceStreamImp>();
  ASSERT_TRUE(resource->LoadFromResourceName(HInstance(), "PngTestLogo", RT_RCDATA));
  TOwnedObject<TPNGGraphic> png = NewPNG();
  png->LoadFromStream(resource.get());
  TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
  // Alpha has to survive the step from the reader's bitmap to the 32-bit one: the logo has values
  // between the extremes, 0x80, 0x40 and 0xC8, which a plain on or off would lose.
  bitmap->Assign(png.get());
  EXPECT_EQ(Pixels(*bitmap), kLogo);

  // The same through the bitmap interface's resource loading.
  TOwnedObject<TBitmap32Imp> loaded(NewObject<TBitmap32Imp>());
  ASSERT_TRUE(loaded->LoadFromResource(HInstance(), "PngTestLogo", "PNG"));
  EXPECT_EQ(Pixels(*loaded), kLogo);

  // And through the reader's own resource loading.
  png->LoadFromResourceName(HInstance(), "PngTestLogo", 0);
  bitmap->Assign(png.get());
  EXPECT_EQ(Pixels(*bitmap), kLogo);
}

TEST(PNGGraphic, AThumbnailShowsTheCheckerboardWhereThePictureIsTransparent) {
  TTempFolder folder;
  TPicture picture;
  picture.LoadFromFile(folder.Write("gross.png", HalfTransparent(240, 180)));
  auto* bitmap = static_cast<TBitmap*>(picture.GetGraphic());
  TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(bitmap, 120, 90);
  ASSERT_EQ(thumb->Width(), 120);
  ASSERT_EQ(thumb->Height(), 90);
  // The colours meet at column 60 of the thumbnail. Column 20 is far enough from it that
  // resampling mixes no blue into the red.
  const TColor32 red = thumb->Pixel(20, 45);
  // One step of tolerance for rounding. The next check covers green and blue together: at most 1
  // means green is 0 and blue no more than 1.
  EXPECT_GE(red >> 16 & 0xFF, 254u) << std::hex << red;
  EXPECT_LE(red & 0xFFFF, 1u) << std::hex << red;
  // The right half shows the grey and white cells, not the blue.
  EXPECT_EQ(thumb->Pixel(100, 4) & 0x00FFFFFF, 0x00FFFFFFu);
  // Eight rows further down in the same column lies a cell of the other shade, so the two checks
  // together show a pattern and not a plain background.
  EXPECT_EQ(thumb->Pixel(100, 12) & 0x00FFFFFF, 0x00BFBFBFu);

  std::unique_ptr<TPicFormatSaveJPEGPlugin> plugin(NewObject<TPicFormatSaveJPEGPlugin>());
  plugin->SetQuality(80);
  TOwnedObject<TPictureThumbnailHelper> helper(NewObject<TPictureThumbnailHelper>());
  // The picture given to the helper is transparent in its right half although the plugin is for
  // JPEG. Only the size of the stored thumbnail is checked afterwards.
  ASSERT_TRUE(helper->CreateThumbnail(bitmap, plugin.get(), 120, 90));
  TOwnedObject<TBitmap32Imp> stored = helper->GetBitmap();
  ASSERT_NE(stored.get(), nullptr);
  EXPECT_EQ(stored->Width(), 120);
  EXPECT_EQ(stored->Height(), 90);
}

// --- threads ---

TEST(PNGGraphic, LoadsOnSeveralThreadsAtOnce) {
  // The files take different ways through the reader: 32 bits with alpha, interlaced 16-bit RGB,
  // 2-bit grey with gamma and an interlaced 4-bit palette. State shared between loads would mix
  // them up.
  std::vector<std::string> files = {HalfTransparent(64, 48), PngOf(MakeImage(33, 17, 16, 2, PngTestFiles::Pattern), true),
                                    PngOf(MakeImage(40, 9, 2, 0, PngTestFiles::Pattern), false, {Chunk("gAMA", BigEndian32(100000))}),
                                    PngOf(MakeImage(21, 30, 4, 3, PngTestFiles::Pattern), true, {Chunk("PLTE", GreyPalette(16))})};
  std::vector<std::vector<std::uint8_t>> expected;
  // The reference comes from loads on this thread alone, before the others start.
  for (const std::string& file : files) expected.push_back(Bytes(*LoadPng(file)));
  // Each thread counts in its own element, so no lock is needed. The checks wait for the main
  // thread, after the joins.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 25; ++round) {
        // The threads start at different files: in round 0 they take files 0, 1, 2 and 3, and each
        // thread works through all four again and again.
        const std::size_t i = (t + round) % files.size();
        // An exception that left the thread's function would end the whole program, so it is
        // counted as a failure instead.
        try {
          if (Bytes(*LoadPng(files[i])) != expected[i]) ++failures[t];
        } catch (...) {
          ++failures[t];
        }
      }
    });
  // Joined before the counts are read, and before the files and expected bytes the threads refer
  // to go out of scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
