// The Dr. Halo CUT reader: pictures and palette files built byte by byte
// (no Debian tool writes them), loaded from streams and from files with and
// without a palette beside them, and cut or damaged copies.

#include "pictures/CUTGraphic.h"

#include "RasterFixtureTools.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace RasterFixture;

namespace {

const std::string kReadError = "Stream Lesefehler in CUT Datei.";
const std::string kBadPalette = "Bild konnte nicht geladen werden. Palette in CUT Datei ist ungültig.";

void Append16(std::string& file, std::uint32_t value) {
  file += static_cast<char>(value & 0xFF);
  file += static_cast<char>(value >> 8 & 0xFF);
}

// Index of pixel (x, y): runs of four, with single pixels between them.
std::uint8_t PixelIndex(int x, int y) {
  return static_cast<std::uint8_t>(x % 5 == 4 ? (x * 31 + y) % 256 : (x / 5 * 3 + y * 11) % 256);
}

// One line: its length (the bytes after it), run packets for three or more
// equal pixels, literal packets for the rest, at most 127 pixels a packet,
// and the closing 0.
std::string EncodeLine(const std::vector<std::uint8_t>& pixels) {
  std::string packets;
  std::size_t i = 0;
  while (i < pixels.size()) {
    std::size_t run = 1;
    while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 127) ++run;
    if (run >= 3) {
      packets += static_cast<char>(0x80 | run);
      packets += static_cast<char>(pixels[i]);
      i += run;
      continue;
    }
    std::size_t literal = 0;
    while (i + literal < pixels.size() && literal < 127 &&
           !(i + literal + 2 < pixels.size() && pixels[i + literal] == pixels[i + literal + 1] &&
             pixels[i + literal] == pixels[i + literal + 2]))
      ++literal;
    packets += static_cast<char>(literal);
    packets.append(reinterpret_cast<const char*>(&pixels[i]), literal);
    i += literal;
  }
  packets += '\0';
  std::string line;
  Append16(line, static_cast<std::uint32_t>(packets.size()));
  return line + packets;
}

std::string MakeCut(int width, int height) {
  std::string file;
  Append16(file, static_cast<std::uint32_t>(width));
  Append16(file, static_cast<std::uint32_t>(height));
  Append16(file, 0);
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> pixels;
    for (int x = 0; x < width; ++x) pixels.push_back(PixelIndex(x, y));
    file += EncodeLine(pixels);
  }
  return file;
}

std::uint32_t PaletteColor(int i) { return Rgb(i, 255 - i, i * 3 % 256); }

// A palette file of count entries: the first block holds 78 entries from
// byte 40, every further block 85 from its start (an entry never crosses
// into the next block).
std::string MakePalette(int count) {
  std::string file(40, '\0');
  file[0] = 'A';
  file[1] = 'H';
  file[12] = static_cast<char>(count - 1);
  for (int i = 0; i < count; ++i) {
    if (i == 78 || (i > 78 && (i - 78) % 85 == 0)) file.resize((file.size() + 511) / 512 * 512, '\0');
    const std::uint32_t color = PaletteColor(i);
    Append16(file, color >> 16 & 0xFF);
    Append16(file, color >> 8 & 0xFF);
    Append16(file, color & 0xFF);
  }
  return file;
}

std::vector<std::uint32_t> ExpectedColors(int width, int height, bool grey, int paletteCount = 256) {
  std::vector<std::uint32_t> colors;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int i = PixelIndex(x, y);
      colors.push_back(grey ? Rgb(i, i, i) : i < paletteCount ? PaletteColor(i) : 0);
    }
  return colors;
}

void LoadFromStream(TCUTGraphic& reader, const std::string& bytes) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  reader.LoadFromStream(stream.get());
}

TEST(CUTGraphic, HasNoSignature) {
  const std::string cut = MakeCut(8, 2);
  const auto copy = ExactCopy(cut);
  EXPECT_FALSE(TCUTGraphic::IsOwnFormat(copy.get(), cut.size()));
}

TEST(CUTGraphic, ReadInfo) {
  auto reader = NewReader<TCUTGraphic>();
  ASSERT_TRUE(ReadInfo(*reader, MakeCut(300, 7)));
  const TImageProperties& info = reader->ImageProperties();
  EXPECT_EQ(info.Width, 300);
  EXPECT_EQ(info.Height, 7);
  EXPECT_EQ(info.Scheme, ssIndexed);
  EXPECT_EQ(info.SampleCount, 1);
  EXPECT_EQ(info.SampleBits, 8);
  EXPECT_EQ(info.Packing, pkRLE);
  EXPECT_FALSE(ReadInfo(*reader, std::string(5, '\1')));
}

// Runs, literals and packets split at 127 pixels; a stream has no palette
// beside it, so the indexes show as grey levels.
TEST(CUTGraphic, StreamShowsGreyLevels) {
  for (const auto& [width, height] : {std::pair{300, 7}, std::pair{1, 1}, std::pair{9, 3}}) {
    auto reader = NewReader<TCUTGraphic>();
    LoadFromStream(*reader, MakeCut(width, height));
    EXPECT_EQ(reader->GetPixelFormat(), pf8bit);
    EXPECT_EQ(RgbColorsOf(*reader), ExpectedColors(width, height, true)) << width << " x " << height;
  }
}

TEST(CUTGraphic, FileTakesThePaletteBesideIt) {
  struct {
    const char* Picture;
    const char* Palette;  // nullptr: none
    int Count;
  } const cases[] = {
      {"plain.cut", nullptr, 0},
      {"full.cut", "full.pal", 256},     // entries in four blocks
      {"short.cut", "short.pal", 16},    // the other entries are black
      {"DOS.CUT", "DOS.PAL", 256},
      {"noext", "noext.pal", 100},
      {"other.cut", "other.cut.pal", 0},  // not its palette
  };
  TTempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder.Write(c.Picture, MakeCut(140, 4));
    if (c.Palette) folder.Write(c.Palette, MakePalette(c.Count == 0 ? 256 : c.Count));
    auto reader = NewReader<TCUTGraphic>();
    reader->LoadFromFile(path);
    const bool grey = c.Palette == nullptr || c.Count == 0;
    EXPECT_EQ(RgbColorsOf(*reader), ExpectedColors(140, 4, grey, c.Count)) << c.Picture;
    EXPECT_EQ(reader->PaletteFile(), "") << "remembered after the load";
  }
}

TEST(CUTGraphic, PaletteIsNotKeptForLaterStreams) {
  TTempFolder folder;
  const std::string cut = MakeCut(20, 3);
  const std::string path = folder.Write("a.cut", cut);
  folder.Write("a.pal", MakePalette(256));
  auto reader = NewReader<TCUTGraphic>();
  reader->LoadFromFile(path);
  ASSERT_EQ(RgbColorsOf(*reader), ExpectedColors(20, 3, false));
  LoadFromStream(*reader, cut);
  EXPECT_EQ(RgbColorsOf(*reader), ExpectedColors(20, 3, true));
}

TEST(CUTGraphic, ShortPaletteFileIsRefused) {
  TTempFolder folder;
  const std::string path = folder.Write("a.cut", MakeCut(20, 3));
  const std::string full = MakePalette(256);
  for (std::size_t length : {std::size_t(0), std::size_t(39), std::size_t(45), full.size() - 1}) {
    folder.Write("a.pal", full.substr(0, length));
    auto reader = NewReader<TCUTGraphic>();
    try {
      reader->LoadFromFile(path);
      ADD_FAILURE() << "palette cut to " << length << " loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), kBadPalette) << length;
    } catch (const Exception& e) {
      // An empty file cannot be read at all.
      EXPECT_EQ(length, 0u) << e.what();
    }
  }
}

TEST(CUTGraphic, HeaderOnlyOrLessLeavesTheBitmapEmpty) {
  for (const std::string& file : {std::string(), std::string("\4\0\4\0\0", 5), MakeCut(0, 3), MakeCut(3, 0)}) {
    auto reader = NewReader<TCUTGraphic>();
    EXPECT_EQ(LoadError(*reader, file), "") << file.size();
    EXPECT_TRUE(reader->GetEmpty());
  }
}

TEST(CUTGraphic, CutCopiesAreRefused) {
  const std::string cut = MakeCut(140, 4);
  for (std::size_t length = 6; length < cut.size(); ++length) {
    auto reader = NewReader<TCUTGraphic>();
    EXPECT_EQ(LoadError(*reader, cut.substr(0, length)), kReadError) << "cut to " << length;
  }
}

TEST(CUTGraphic, DamagedCopiesNeverCrash) {
  const std::string cut = MakeCut(140, 4);
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string damaged = cut;
    for (int k = 0; k < 3; ++k)
      damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    auto reader = NewReader<TCUTGraphic>();
    LoadError(*reader, damaged);
  }
  std::string huge = cut;
  huge[0] = huge[1] = huge[2] = huge[3] = '\xFF';
  auto reader = NewReader<TCUTGraphic>();
  EXPECT_NE(LoadError(*reader, huge), "");
}

}  // namespace
