// The GIF writer: both encoders against an independent decoder in this
// program (the format list's GIF reader) and against gifsicle as the outside
// reference; saving a TGIFImage, with load-save-load round trips; the usage
// sort of the colour tables and the frame optimiser.

#include "pictures/GIFEncoders.h"
#include "pictures/GIFGraphic.h"
#include "pictures/GIFImage.h"

#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/WholeFile.h"
#include "GIFTestBuilder.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace GifTestFiles;
using TPixels = std::vector<std::uint8_t>;

enum class TEncoding { LZW = 0, RLE = 1 };

const char* NameOf(TEncoding encoding) { return encoding == TEncoding::LZW ? "LZW" : "RLE"; }

std::string Contents(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

// The code size byte, the sub-blocks and the terminator for the pixels.
std::string Compressed(TEncoding encoding, int bits, int colours, const TPixels& pixels, bool interlaced, int width,
                       int height) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  TOwnedObject<TGIFEncoder> encoder;
  if (encoding == TEncoding::LZW)
    encoder.reset(NewObject<TLZWEncoder>());
  else
    encoder.reset(NewObject<TRLEEncoder>());
  encoder->Compress(stream.get(), bits, colours, pixels.empty() ? nullptr : pixels.data(), interlaced, height, width);
  return Contents(*stream);
}

// A whole file around one image: a global table of 2^bits colours.
std::string FileAround(const std::string& data, int bits, int width, int height, bool interlaced) {
  std::string file = Header(unsigned(width), unsigned(height), Ramp(std::size_t(1) << bits));
  file += "\x2C" + Le16(0) + Le16(0) + Le16(unsigned(width)) + Le16(unsigned(height));
  file += static_cast<char>(interlaced ? 0x40 : 0);
  return file + data + kTrailer;
}

TOwnedObject<TGIFGraphic> DecodeFirstImage(const std::string& file) {
  TOwnedObject<TGIFGraphic> gif(NewObject<TGIFGraphic>());
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(file.data(), std::int64_t(file.size()));
  stream->SetPosition(0);
  gif->LoadFromStream(stream.get());
  return gif;
}

// The first image's palette indexes as the format list's reader decodes them.
TPixels IndexesOfFirstImage(const std::string& file) {
  TOwnedObject<TGIFGraphic> gif = DecodeFirstImage(file);
  TPixels pixels;
  for (int y = 0; y < gif->Height(); ++y) {
    const std::uint8_t* row = gif->ScanLine(y);
    pixels.insert(pixels.end(), row, row + gif->Width());
  }
  return pixels;
}

// The first image's colours, mirrored left to right (so as they were before
// gifsicle flipped them).
std::vector<TColor> UnflippedColorsOfFirstImage(const std::string& file, int& width, int& height) {
  TOwnedObject<TGIFGraphic> gif = DecodeFirstImage(file);
  width = gif->Width();
  height = gif->Height();
  std::vector<TColor> colors;
  for (int y = 0; y < height; ++y)
    for (int x = width - 1; x >= 0; --x) colors.push_back(gif->GetPixel(x, y));
  return colors;
}

std::vector<TColor> ColorsOf(const TPixels& pixels, const std::vector<TRgb>& table) {
  std::vector<TColor> colors;
  for (std::uint8_t p : pixels) colors.push_back(RGBToColor(table[p][0], table[p][1], table[p][2]));
  return colors;
}

// gifsicle decodes each file and, to flip every frame, encodes the pixels
// again with its own encoder, writing the flipped files in place. False when
// it refused a file.
bool FlipWithGifsicle(const std::string& gifsicle, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"--batch", "--no-ignore-errors", "--flip-horizontal"};
  args.insert(args.end(), files.begin(), files.end());
  const TRunResult run = RunProgram(gifsicle, args);
  return run.Started && run.ExitCode == 0;
}

// Pictures that drive the encoders through their branches: noise fills the
// LZW table again and again, runs of every length and a single colour drive
// the run-length encoder's triangles, repeats with its table and its clears.
struct TPattern {
  const char* Name;
  std::function<std::uint8_t(int x, int y, int colours)> Pixel;
};

std::uint32_t Noise(int x, int y) {
  std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

const std::vector<TPattern>& Patterns() {
  static const std::vector<TPattern> patterns = {
      {"noise", [](int x, int y, int colours) { return std::uint8_t(Noise(x, y) % unsigned(colours)); }},
      {"solid", [](int, int, int colours) { return std::uint8_t(colours - 1); }},
      {"stripes", [](int x, int y, int colours) { return std::uint8_t((x / 3 + y) % colours); }},
      // Long runs of one value split by single pixels of another: the run
      // encoder reuses its run codes for the same pixel.
      {"runs with gaps",
       [](int x, int y, int colours) { return std::uint8_t((x + y * 7) % 53 == 0 ? 0 : colours - 1); }},
      // Runs of random length (1 to 64) and value.
      {"random runs", [](int x, int y, int colours) {
         const std::uint32_t run = Noise(x / int(1 + Noise(y, 0) % 64), y);
         return std::uint8_t(run % unsigned(colours));
       }}};
  return patterns;
}

TPixels MakePixels(const TPattern& pattern, int width, int height, int colours) {
  TPixels pixels;
  pixels.reserve(std::size_t(width) * std::size_t(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(pattern.Pixel(x, y, colours));
  return pixels;
}

// --- the encoders ---

// Both encoders decode to the same pixels in our reader and in gifsicle,
// for every code size, shape, interlacing and pattern; their bytes differ
// wherever there is something to compress.
TEST(GIFEncoders, BothEncodersDecodeToTheirPixelsInOurReaderAndInGifsicle) {
  struct TCase {
    int Bits;
    int Width, Height;
    bool Interlaced;
  };
  const std::vector<TCase> cases = {
      {1, 1, 1, false},     {2, 3, 2, false},    {2, 5, 3, true},      {3, 17, 13, false}, {4, 16, 4, true},
      {4, 64, 64, false},   {5, 31, 9, true},    {7, 100, 41, false},  {8, 255, 3, false}, {8, 256, 256, false},
      {8, 301, 207, true},  {2, 400, 300, false}, {8, 600, 200, false},
  };
  struct TWritten {
    std::string Trace;
    std::string Path;
    int Width, Height;
    std::vector<TColor> Colors;
  };
  std::vector<TWritten> written;
  TTempFolder folder;
  for (const TCase& c : cases) {
    const int colours = 1 << c.Bits;
    for (const TPattern& pattern : Patterns()) {
      const TPixels pixels = MakePixels(pattern, c.Width, c.Height, colours);
      std::string encoded[2];
      for (TEncoding encoding : {TEncoding::LZW, TEncoding::RLE}) {
        const std::string trace = std::string(NameOf(encoding)) + ", " + pattern.Name + ", " +
                                  std::to_string(c.Bits) + " bits, " + std::to_string(c.Width) + "x" +
                                  std::to_string(c.Height) + (c.Interlaced ? ", interlaced" : "");
        SCOPED_TRACE(trace);
        const std::string data = Compressed(encoding, c.Bits, colours, pixels, c.Interlaced, c.Width, c.Height);
        encoded[int(encoding)] = data;
        const std::string file = FileAround(data, c.Bits, c.Width, c.Height, c.Interlaced);
        ASSERT_EQ(IndexesOfFirstImage(file), pixels);
        const std::string path = folder.Write(std::to_string(written.size()) + ".gif", file);
        written.push_back({trace, path, c.Width, c.Height, ColorsOf(pixels, Ramp(std::size_t(colours)))});
      }
      // On one colour the LZW table grows exactly as the run codes do.
      if (c.Width * c.Height >= 64 && pattern.Name != std::string("solid")) {
        EXPECT_NE(encoded[0], encoded[1]) << pattern.Name;
      }
    }
  }

  const std::string gifsicle = FindInPath("gifsicle");
  if (gifsicle.empty()) GTEST_SKIP() << "gifsicle is missing (tools/install-deps.sh installs it)";
  std::vector<std::string> paths;
  for (const TWritten& w : written) paths.push_back(w.Path);
  ASSERT_TRUE(FlipWithGifsicle(gifsicle, paths)) << "gifsicle refused a file";
  // gifsicle may drop unused table entries, so colours are compared.
  for (const TWritten& w : written) {
    SCOPED_TRACE(w.Trace);
    int width = 0, height = 0;
    const std::vector<TColor> decoded = UnflippedColorsOfFirstImage(ReadWholeFile(w.Path), width, height);
    ASSERT_EQ(width, w.Width);
    ASSERT_EQ(height, w.Height);
    ASSERT_EQ(decoded, w.Colors);
  }
}

// A run longer than one table's worth of run codes (8.4 million pixels at
// code size 2) goes on after the clear with the whole table again, not with a
// clear every few codes (which made such frames megabytes long and slow to
// decode).
TEST(GIFEncoders, RunLengthEncoderKeepsVeryLongRunsShort) {
  const int width = 4500, height = 2000;
  const TPixels pixels(std::size_t(width) * height, 3);
  const std::string data = Compressed(TEncoding::RLE, 2, 4, pixels, false, width, height);
  EXPECT_LT(data.size(), 16000u);
  EXPECT_EQ(IndexesOfFirstImage(FileAround(data, 2, width, height, false)), pixels);
}

// Four equal pixels at code size 2, coded by hand: clear (4), 0, the new
// code 6 for "00", 0, then the end code 5 once the table reached 8 entries
// and the codes widened to 4 bits.
TEST(GIFEncoders, LZWCodesSmallPictureAsWorkedOutByHand) {
  const std::string data = Compressed(TEncoding::LZW, 2, 4, {0, 0, 0, 0}, false, 4, 1);
  EXPECT_EQ(data, std::string("\x02\x02\x84\x51\x00", 5));
}

// Without pixels only the end code is written; code sizes below 2 become 2.
TEST(GIFEncoders, NothingToEncodeWritesTheEndCodeAlone) {
  for (TEncoding encoding : {TEncoding::LZW, TEncoding::RLE}) {
    SCOPED_TRACE(NameOf(encoding));
    EXPECT_EQ(Compressed(encoding, 1, 2, {}, false, 0, 0), std::string("\x02\x01\x05\x00", 4));
    EXPECT_EQ(Compressed(encoding, 8, 256, {}, false, 5, 5), std::string("\x08\x02\x01\x01\x00", 5));
    EXPECT_EQ(Compressed(encoding, 8, 256, {1, 2}, false, 0, 2), std::string("\x08\x02\x01\x01\x00", 5));
  }
}

TEST(GIFEncoders, PixelBeyondTheColourCountRaises) {
  for (TEncoding encoding : {TEncoding::LZW, TEncoding::RLE}) {
    SCOPED_TRACE(NameOf(encoding));
    EXPECT_NO_THROW(Compressed(encoding, 3, 5, {0, 4, 4, 1}, false, 2, 2));
    try {
      Compressed(encoding, 3, 5, {0, 4, 5, 1}, false, 2, 2);
      ADD_FAILURE() << "no error";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
  }
}

// The code stream comes in full 255-byte sub-blocks, a shorter last one and
// the terminator, and nothing after it.
TEST(GIFEncoders, DataComesInFullSubBlocksAndATerminator) {
  const TPixels pixels = MakePixels(Patterns()[0], 200, 100, 256);
  for (TEncoding encoding : {TEncoding::LZW, TEncoding::RLE}) {
    SCOPED_TRACE(NameOf(encoding));
    const std::string data = Compressed(encoding, 8, 256, pixels, false, 200, 100);
    ASSERT_GT(data.size(), 600u);
    std::size_t at = 1;
    std::vector<int> sizes;
    while (at < data.size() && data[at] != 0) {
      sizes.push_back(std::uint8_t(data[at]));
      at += 1 + std::uint8_t(data[at]);
    }
    ASSERT_EQ(at, data.size() - 1);
    ASSERT_GE(sizes.size(), 2u);
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 255);
    EXPECT_GE(sizes.back(), 1);
  }
}

TEST(GIFEncoders, WriterCutsSubBlocksAndTheStreamRefusesOtherUse) {
  TOwnedObject<TMemoryStream> target(NewObject<TMemoryStream>());
  TOwnedObject<TGIFWriter> writer(NewObject<TGIFWriter>(target.get()));
  const std::string bytes(600, 'x');
  writer->WriteBuffer(bytes.data(), 600);
  EXPECT_EQ(target->GetSize(), 512);  // two full blocks, 90 bytes held
  writer->Flush();
  writer->Flush();
  const std::string written = Contents(*target);
  ASSERT_EQ(written.size(), 603u);
  EXPECT_EQ(std::uint8_t(written[0]), 255);
  EXPECT_EQ(std::uint8_t(written[256]), 255);
  EXPECT_EQ(std::uint8_t(written[512]), 90);

  char buffer[4];
  for (const std::function<void()>& use : std::vector<std::function<void()>>{
           [&] { writer->Read(buffer, 4); }, [&] { writer->Seek(0, soBeginning); },
           [&] {
             TOwnedObject<TGIFStream> plain(NewObject<TGIFStream>(target.get()));
             plain->Write(buffer, 1);
           }}) {
    try {
      use();
      ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphic&) {
      ADD_FAILURE() << "a picture error, not the plain one";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid stream operation");
    }
  }
}


// --- saving the model ---

TOwnedObject<TGIFImage> NewImage() { return TOwnedObject<TGIFImage>(NewObject<TGIFImage>()); }

TOwnedObject<TGIFImage> LoadImage(const std::string& bytes) {
  TOwnedObject<TGIFImage> image = NewImage();
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  stream->SetPosition(0);
  image->LoadFromStream(stream.get());
  return image;
}

std::string Save(TGIFImage& image) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  image.SaveToStream(stream.get());
  return Contents(*stream);
}

std::string SaveError(TGIFImage& image) {
  try {
    Save(image);
  } catch (const GIFException& e) {
    return e.Message();
  }
  return "";
}

std::vector<TGIFColor> Table(std::size_t count) {
  std::vector<TGIFColor> table;
  for (const TRgb& rgb : Ramp(count)) table.push_back({rgb[0], rgb[1], rgb[2]});
  return table;
}

void SetTable(TGIFColorMap* map, const std::vector<TGIFColor>& colors) {
  map->Clear();
  for (const TGIFColor& color : colors) map->AddColor(color);
}

TGIFSubImage* AddFrame(TGIFImage& image, int left, int top, int width, int height, const TPixels& pixels) {
  auto* frame = NewObject<TGIFSubImage>(&image);
  image.AddFrame(frame);
  frame->SetBounds(left, top, width, height);
  frame->SetData(pixels);
  return frame;
}

TGIFGraphicControlExtension* AddGraphicControl(TGIFSubImage* frame, int delay, int disposal, int transparent = -1) {
  auto* gce = NewObject<TGIFGraphicControlExtension>(frame);
  frame->Extensions()->Add(gce);
  gce->SetDelay(delay);
  gce->SetDisposal(disposal);
  if (transparent >= 0) {
    gce->SetTransparentColorIndex(transparent);
    gce->SetTransparent(true);
  }
  return gce;
}

void AddComment(TGIFSubImage* frame, std::vector<std::string> lines) {
  auto* comment = NewObject<TGIFCommentExtension>(frame);
  frame->Extensions()->Add(comment);
  comment->Comment() = std::move(lines);
}

template <class T>
std::vector<T*> ExtensionsOf(const TGIFSubImage* frame) {
  std::vector<T*> found;
  for (int i = 0; i < frame->Extensions()->Count(); ++i)
    if (auto* e = dynamic_cast<T*>(frame->Extensions()->Extensions(i))) found.push_back(e);
  return found;
}

std::string ApplicationBlock(const std::string& identifier, const std::vector<std::string>& blocks) {
  std::string bytes = "\x21\xFF\x0B" + identifier;
  for (const std::string& block : blocks) bytes += static_cast<char>(block.size()) + block;
  return bytes + '\0';
}

std::string LoopBlock(unsigned loops) { return ApplicationBlock("NETSCAPE2.0", {"\x01" + Le16(loops)}); }

std::string GraphicControlBlock(int packed, unsigned delay, int transparent) {
  return "\x21\xF9\x04" + std::string(1, char(packed)) + Le16(delay) + std::string(1, char(transparent)) + '\0';
}

std::string TextBlock(const std::vector<std::string>& lines) {
  std::string bytes = "\x21\x01\x0C" + Le16(1) + Le16(2) + Le16(30) + Le16(8) + "\x06\x08\x01\x02";
  for (const std::string& line : lines) bytes += static_cast<char>(line.size()) + line;
  return bytes + '\0';
}

// A file holding every kind of block: loop, comment, unknown application
// blocks, graphic controls with transparency and disposals, plain text, a
// frame with its own table, interlaced frames with and without it.
std::string EveryBlockFile() {
  const std::vector<TRgb> global = Ramp(4);
  std::string file = Header(20, 10, global);
  file += LoopBlock(3);
  file += Comment("hello");
  file += ApplicationBlock("BRISVUE1" "0.1", {"abc", std::string(255, 'q'), "x"});
  file += GraphicControlBlock(0x01 | (2 << 2), 25, 2);
  TImage first;
  first.Width = 20;
  first.Height = 10;
  first.Pixels = Pattern(20, 10, 4);
  file += Image(first);
  file += GraphicControlBlock(3 << 2, 7, 0);
  file += TextBlock({"Brisvue", "GIF"});
  TImage second;
  second.Left = 3;
  second.Top = 2;
  second.Width = 5;
  second.Height = 4;
  second.LocalTable = Ramp(8);
  second.Interlaced = true;
  second.Pixels = Pattern(5, 4, 8);
  file += Image(second);
  TImage third;
  third.Left = 1;
  third.Width = 6;
  third.Height = 7;
  third.Interlaced = true;
  third.Pixels = Pattern(6, 7, 3);
  file += Image(third);
  return file + kTrailer;
}

// Everything a frame holds, compared field by field.
void ExpectSameFrame(const TGIFSubImage* a, const TGIFSubImage* b) {
  EXPECT_EQ(a->BoundsRect(), b->BoundsRect());
  ASSERT_EQ(a->DataSize(), b->DataSize());
  EXPECT_TRUE(std::equal(a->Data(), a->Data() + a->DataSize(), b->Data()));
  EXPECT_EQ(a->ColorMap()->Colors(), b->ColorMap()->Colors());
  EXPECT_EQ(a->Transparent(), b->Transparent());
  ASSERT_EQ(a->Extensions()->Count(), b->Extensions()->Count());
  for (int i = 0; i < a->Extensions()->Count(); ++i) {
    const TGIFExtension* x = a->Extensions()->Extensions(i);
    const TGIFExtension* y = b->Extensions()->Extensions(i);
    ASSERT_STREQ(x->ClassName(), y->ClassName());
    if (auto* gx = dynamic_cast<const TGIFGraphicControlExtension*>(x)) {
      auto* gy = dynamic_cast<const TGIFGraphicControlExtension*>(y);
      EXPECT_EQ(gx->Block().PackedFields, gy->Block().PackedFields);
      EXPECT_EQ(gx->Delay(), gy->Delay());
      EXPECT_EQ(gx->TransparentColorIndex(), gy->TransparentColorIndex());
    } else if (auto* cx = dynamic_cast<const TGIFCommentExtension*>(x)) {
      EXPECT_EQ(cx->Comment(), dynamic_cast<const TGIFCommentExtension*>(y)->Comment());
    } else if (auto* tx = dynamic_cast<const TGIFTextExtension*>(x)) {
      auto* ty = dynamic_cast<const TGIFTextExtension*>(y);
      EXPECT_EQ(tx->Text(), ty->Text());
      EXPECT_EQ(tx->Block().Width, ty->Block().Width);
      EXPECT_EQ(tx->Block().BackgroundColorIndex, ty->Block().BackgroundColorIndex);
    } else if (auto* lx = dynamic_cast<const TGIFAppExtNSLoop*>(x)) {
      EXPECT_EQ(lx->Loops(), dynamic_cast<const TGIFAppExtNSLoop*>(y)->Loops());
    } else if (auto* ux = dynamic_cast<const TGIFUnknownAppExtension*>(x)) {
      auto* uy = dynamic_cast<const TGIFUnknownAppExtension*>(y);
      EXPECT_EQ(ux->Identifier(), uy->Identifier());
      ASSERT_EQ(ux->Blocks().size(), uy->Blocks().size());
      for (std::size_t k = 0; k < ux->Blocks().size(); ++k)
        EXPECT_EQ(ux->Blocks()[k]->Data(), uy->Blocks()[k]->Data());
    }
  }
}

// The colour of every pixel of a frame through its effective table;
// transparent pixels as clNone.
std::vector<TColor> FrameColors(const TGIFSubImage* frame, bool mirrored = false) {
  const TGIFColorMap* map = frame->EffectiveColorMap();
  const TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
  const int transparent = frame->Transparent() && gce != nullptr ? gce->TransparentColorIndex() : -1;
  std::vector<TColor> colors;
  for (int y = 0; y < frame->Height(); ++y)
    for (int i = 0; i < frame->Width(); ++i) {
      const int x = mirrored ? frame->Width() - 1 - i : i;
      const int p = frame->Data()[std::size_t(y * frame->Width() + x)];
      colors.push_back(p == transparent ? clNone : GIFColorToColor(map->Colors()[std::size_t(p)]));
    }
  return colors;
}

TEST(GIFWriter, AnImageWithoutFramesCannotBeSaved) {
  TOwnedObject<TGIFImage> image = NewImage();
  std::vector<std::pair<TProgressStage, int>> progress;
  image->OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                          const std::string& message) {
    EXPECT_EQ(message, "Saving...");
    progress.emplace_back(stage, percent);
  };
  EXPECT_EQ(SaveError(*image), "Unsupported GIF version");
  const std::vector<std::pair<TProgressStage, int>> expected = {{psStarting, 0}, {psEnding, 0}};
  EXPECT_EQ(progress, expected);
}

// Load, save, load again keeps every frame, every extension and the unknown
// application blocks, with either encoder; saving what was read back gives
// the same bytes again; gifsicle reads our file to the same colours.
TEST(GIFWriter, LoadSaveLoadKeepsFramesExtensionsAndUnknownBlocks) {
  TOwnedObject<TGIFImage> original = LoadImage(EveryBlockFile());
  ASSERT_EQ(original->Count(), 3);
  std::string saved[2];
  TTempFolder folder;
  for (TEncoding encoding : {TEncoding::LZW, TEncoding::RLE}) {
    SCOPED_TRACE(NameOf(encoding));
    original->SetEncoding(int(encoding));
    saved[int(encoding)] = Save(*original);
    TOwnedObject<TGIFImage> again = LoadImage(saved[int(encoding)]);
    EXPECT_EQ(saved[int(encoding)].substr(0, 6), "GIF89a");
    EXPECT_EQ(again->Width(), 20);
    EXPECT_EQ(again->Height(), 10);
    EXPECT_EQ(again->GlobalColorMap()->Colors(), original->GlobalColorMap()->Colors());
    ASSERT_EQ(again->Count(), original->Count());
    for (int i = 0; i < again->Count(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      ExpectSameFrame(original->Frame(i), again->Frame(i));
    }
    // A frame with its own table is written in row order; one without keeps its interlacing.
    EXPECT_FALSE(again->Frame(1)->Interlaced());
    EXPECT_TRUE(again->Frame(2)->Interlaced());
    again->SetEncoding(int(encoding));
    EXPECT_EQ(Save(*again), saved[int(encoding)]);

    const std::string gifsicle = FindInPath("gifsicle");
    if (gifsicle.empty()) continue;
    const std::string path = folder.Write("every.gif", saved[int(encoding)]);
    ASSERT_TRUE(FlipWithGifsicle(gifsicle, {path}));
    TOwnedObject<TGIFImage> flipped = LoadImage(ReadWholeFile(path));
    ASSERT_EQ(flipped->Count(), 3);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("gifsicle, frame " + std::to_string(i));
      const TGIFSubImage* ours = again->Frame(i);
      const TGIFSubImage* theirs = flipped->Frame(i);
      EXPECT_EQ(theirs->Left(), again->Width() - ours->Left() - ours->Width());
      EXPECT_EQ(theirs->Top(), ours->Top());
      EXPECT_EQ(FrameColors(theirs, true), FrameColors(ours));
    }
  }
  EXPECT_NE(saved[0], saved[1]);
}

// An application block of an odd size reads as the plain application kind,
// which keeps only its identifier: it is written with the standard size and
// no data.
TEST(GIFWriter, PlainApplicationBlockIsWrittenWithTheStandardSize) {
  std::string file = Header(2, 1, Ramp(2));
  file += "\x21\xFF\x0C" "BRISVUE10.1" "z" "\x02" "ab" + std::string(1, '\0');
  TImage image;
  image.Width = 2;
  image.Height = 1;
  image.Pixels = {0, 1};
  file += Image(image) + kTrailer;
  TOwnedObject<TGIFImage> loaded = LoadImage(file);
  ASSERT_EQ(loaded->Count(), 1);
  const std::string saved = Save(*loaded);
  EXPECT_NE(saved.find("\x21\xFF\x0B" "BRISVUE10.1" + std::string(1, '\0') + "\x2C"), std::string::npos);
  EXPECT_EQ(LoadImage(saved)->Frame(0)->Extensions()->Count(), 1);
}

// A block of size 10 reads 11 identifier bytes as the unknown kind, even for
// a registered identifier, and then its last byte again as the size of the
// first data block ("0": 48 bytes). Saved with the standard size it reads
// back as the registered kind, whose data block says 5 loops. The frame and
// its pixels stay.
TEST(GIFWriter, ShortApplicationBlockOfARegisteredIdentifierReadsBackAsItsKind) {
  std::string file = Header(2, 1, Ramp(2));
  file += "\x21\xFF\x0A" "NETSCAPE2.0";
  file += std::string("\x01\x05\x00", 3) + std::string(45, '\0') + std::string(1, '\0');
  TImage image;
  image.Width = 2;
  image.Height = 1;
  image.Pixels = {1, 0};
  file += Image(image) + kTrailer;
  TOwnedObject<TGIFImage> loaded = LoadImage(file);
  ASSERT_EQ(loaded->Count(), 1);
  ASSERT_EQ(loaded->Frame(0)->Extensions()->Count(), 1);
  EXPECT_EQ(loaded->Frame(0)->Extensions()->Extensions(0)->ClassType(), ClassOf<TGIFUnknownAppExtension>());
  EXPECT_EQ(TPixels(loaded->Frame(0)->Data(), loaded->Frame(0)->Data() + loaded->Frame(0)->DataSize()), image.Pixels);
  TOwnedObject<TGIFImage> again = LoadImage(Save(*loaded));
  ASSERT_EQ(again->Count(), 1);
  ASSERT_EQ(again->Frame(0)->Extensions()->Count(), 1);
  ASSERT_EQ(again->Frame(0)->Extensions()->Extensions(0)->ClassType(), ClassOf<TGIFAppExtNSLoop>());
  EXPECT_EQ(static_cast<TGIFAppExtNSLoop*>(again->Frame(0)->Extensions()->Extensions(0))->Loops(), 5);
  EXPECT_EQ(TPixels(again->Frame(0)->Data(), again->Frame(0)->Data() + again->Frame(0)->DataSize()), image.Pixels);
}

// Interlaced frames of every small height keep all their rows; the
// interlace bit stays for frames on the global table and goes for frames
// with their own table.
TEST(GIFWriter, InterlacedFramesOfSmallHeightsKeepAllRows) {
  for (bool local : {false, true}) {
    for (int height = 1; height <= 9; ++height) {
      SCOPED_TRACE((local ? "local table, height " : "global table, height ") + std::to_string(height));
      TOwnedObject<TGIFImage> image = NewImage();
      SetTable(image->GlobalColorMap(), Table(16));
      TPixels pixels;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3; ++x) pixels.push_back(std::uint8_t(y * 3 + x) % 16);
      TGIFSubImage* frame = AddFrame(*image, 0, 0, 3, height, pixels);
      if (local) SetTable(frame->ColorMap(), Table(16));
      frame->SetInterlaced(true);
      const std::string bytes = Save(*image);
      const std::size_t descriptor = 13 + 16 * 3;
      ASSERT_EQ(bytes[descriptor], '\x2C');
      EXPECT_EQ((std::uint8_t(bytes[descriptor + 9]) & 0x40) != 0, !local);
      TOwnedObject<TGIFImage> again = LoadImage(bytes);
      ASSERT_EQ(again->Count(), 1);
      EXPECT_EQ(TPixels(again->Frame(0)->Data(), again->Frame(0)->Data() + again->Frame(0)->DataSize()), pixels);
    }
  }
}

// Tables are padded with black to a power of two of at least 2 entries; the
// minimum code size is the table's bit count, at least 2.
TEST(GIFWriter, TablesArePaddedAndTheCodeSizeIsAtLeastTwo) {
  struct TCase {
    int Colors;
    int Entries;
    int CodeSize;
  };
  for (const TCase& c : std::vector<TCase>{{1, 2, 2}, {2, 2, 2}, {3, 4, 2}, {5, 8, 3}, {17, 32, 5}, {256, 256, 8}}) {
    for (bool local : {false, true}) {
      SCOPED_TRACE(std::to_string(c.Colors) + (local ? " local colours" : " global colours"));
      TOwnedObject<TGIFImage> image = NewImage();
      TPixels pixels(12);
      for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i % std::size_t(c.Colors));
      TGIFSubImage* frame = AddFrame(*image, 0, 0, 4, 3, pixels);
      SetTable(local ? static_cast<TGIFColorMap*>(frame->ColorMap()) : image->GlobalColorMap(), Table(std::size_t(c.Colors)));
      const std::string bytes = Save(*image);
      const std::uint8_t screenFlags = std::uint8_t(bytes[10]);
      std::size_t table = 13;
      if (local) {
        EXPECT_EQ(screenFlags & 0x80, 0);
        table = 13 + 10;
        EXPECT_EQ(std::uint8_t(bytes[13 + 9]), 0x80 | (std::countr_zero(unsigned(c.Entries)) - 1));
      } else {
        EXPECT_EQ(screenFlags & 0x87, 0x80 | (std::countr_zero(unsigned(c.Entries)) - 1));
      }
      const std::string expectedTable = ColorTable(Ramp(std::size_t(c.Colors)));
      ASSERT_EQ(expectedTable.size(), std::size_t(c.Entries) * 3);
      EXPECT_EQ(bytes.substr(table, expectedTable.size()), expectedTable);
      const std::size_t codeSize = local ? table + expectedTable.size() : table + expectedTable.size() + 10;
      EXPECT_EQ(int(bytes[codeSize]), c.CodeSize);
      TOwnedObject<TGIFImage> again = LoadImage(bytes);
      EXPECT_EQ(TPixels(again->Frame(0)->Data(), again->Frame(0)->Data() + 12), pixels);
    }
  }
}

// A comment line longer than a sub-block goes out in pieces of 255 bytes,
// which read back as lines of their own; an empty line writes nothing.
TEST(GIFWriter, LongCommentLinesAreSplitIntoSubBlocks) {
  TOwnedObject<TGIFImage> image = NewImage();
  SetTable(image->GlobalColorMap(), Table(2));
  TGIFSubImage* frame = AddFrame(*image, 0, 0, 1, 1, {1});
  const std::string line(255, 'a');
  AddComment(frame, {line + std::string(45, 'b'), "", "end"});
  const std::string bytes = Save(*image);
  const std::string expected = "\x21\xFE\xFF" + line + "\x2D" + std::string(45, 'b') + "\x03" "end" + '\0';
  EXPECT_NE(bytes.find(expected), std::string::npos);
  TOwnedObject<TGIFImage> again = LoadImage(bytes);
  const std::vector<TGIFCommentExtension*> comments = ExtensionsOf<TGIFCommentExtension>(again->Frame(0));
  ASSERT_EQ(comments.size(), 1u);
  const std::vector<std::string> lines = {line, std::string(45, 'b'), "end"};
  EXPECT_EQ(comments[0]->Comment(), lines);
}

// The version is the lowest that holds everything; the screen's flags are
// rebuilt from the tables.
TEST(GIFWriter, VersionAndScreenFlagsFollowTheContents) {
  struct TCase {
    const char* Name;
    std::function<void(TGIFImage&, TGIFSubImage*)> Change;
    const char* Version;
    int Flags;  // the screen descriptor's packed byte
  };
  const std::vector<TCase> cases = {
      {"plain", [](TGIFImage&, TGIFSubImage*) {}, "GIF87a", 0x80 | 0x30 | 0x03},
      {"comment", [](TGIFImage&, TGIFSubImage* f) { AddComment(f, {"x"}); }, "GIF89a", 0x80 | 0x30 | 0x03},
      {"aspect ratio", [](TGIFImage& i, TGIFSubImage*) { i.Header()->SetAspectRatio(49); }, "GIF89a",
       0x80 | 0x30 | 0x03},
      {"sorted global table", [](TGIFImage& i, TGIFSubImage*) { i.GlobalColorMap()->SetSorted(true); }, "GIF89a",
       0x80 | 0x30 | 0x08 | 0x03},
      {"larger local table", [](TGIFImage&, TGIFSubImage* f) { SetTable(f->ColorMap(), Table(64)); }, "GIF87a",
       0x80 | 0x50 | 0x03},
      {"local table only",
       [](TGIFImage& i, TGIFSubImage* f) {
         i.GlobalColorMap()->Clear();
         SetTable(f->ColorMap(), Table(8));
       },
       "GIF87a", 0x20 | 0x02},
      {"no table", [](TGIFImage& i, TGIFSubImage*) { i.GlobalColorMap()->Clear(); }, "GIF87a", 0x07},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TGIFImage> image = NewImage();
    SetTable(image->GlobalColorMap(), Table(16));
    TGIFSubImage* frame = AddFrame(*image, 0, 0, 2, 1, {0, 0});
    c.Change(*image, frame);
    const std::string bytes = Save(*image);
    EXPECT_EQ(bytes.substr(0, 6), c.Version);
    EXPECT_EQ(int(std::uint8_t(bytes[10])), c.Flags);
  }
}

// "Color not in color table" ends the save; the file saved before stays
// as it was and no temporary file is left beside it.
TEST(GIFWriter, SavingToAFileThatFailsKeepsTheOldFile) {
  TTempFolder folder;
  const std::string path = folder / "picture.gif";
  TOwnedObject<TGIFImage> image = NewImage();
  TGIFSubImage* frame = AddFrame(*image, 0, 0, 3, 1, {0, 1, 2});
  SetTable(frame->ColorMap(), Table(3));
  image->SaveToFile(path);
  const std::string before = ReadWholeFile(path);
  EXPECT_EQ(LoadImage(before)->Count(), 1);

  frame->SetPixel(2, 0, 3);  // the table has 3 entries: 3 is none of them
  try {
    image->SaveToFile(path);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
  EXPECT_EQ(ReadWholeFile(path), before);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  EXPECT_EQ(files, 1);
}

// The table is ordered by use, unused entries go (the background colour
// counts as used), and every pixel, transparent index and the background
// index follow their colour.
TEST(GIFWriter, SortByUsageOrdersByUseAndKeepsEveryColour) {
  TOwnedObject<TGIFImage> image = NewImage();
  const std::vector<TGIFColor> colors = Table(5);  // A B C D E
  SetTable(image->GlobalColorMap(), colors);
  image->Header()->SetBackgroundColorIndex(3);  // D, used by no pixel
  TGIFSubImage* first = AddFrame(*image, 0, 0, 4, 2, {2, 2, 0, 2, 4, 2, 0, 2});  // C x5, A x2, E
  TGIFSubImage* second = AddFrame(*image, 0, 0, 2, 1, {0, 4});                   // A, E (transparent)
  AddGraphicControl(second, 0, 0, 4);
  TGIFSubImage* local = AddFrame(*image, 0, 0, 2, 1, {1, 0});
  SetTable(local->ColorMap(), Table(2));
  const std::vector<TColor> firstColors = FrameColors(first);
  const std::vector<TColor> localColors = FrameColors(local);

  ASSERT_TRUE(image->GlobalColorMap()->SortByUsage());
  // C 5, A 3, E 2 (one a transparent pixel), D 1 (background), B 0.
  const std::vector<TGIFColor> sorted = {colors[2], colors[0], colors[4], colors[3]};
  EXPECT_EQ(image->GlobalColorMap()->Colors(), sorted);
  EXPECT_TRUE(image->GlobalColorMap()->Sorted());
  EXPECT_EQ(FrameColors(first), firstColors);
  EXPECT_EQ(second->GraphicControlExtension()->TransparentColorIndex(), 2);
  EXPECT_EQ(TPixels(second->Data(), second->Data() + 2), (TPixels{1, 2}));
  EXPECT_EQ(image->Header()->BackgroundColorIndex(), 3);
  EXPECT_EQ(FrameColors(local), localColors);

  const std::string bytes = Save(*image);
  EXPECT_EQ(std::uint8_t(bytes[10]) & 0x08, 0x08);

  // Already in order: true, nothing moves, nothing is cut.
  SetTable(local->ColorMap(), Table(4));
  local->SetData({0, 0});
  EXPECT_TRUE(local->ColorMap()->SortByUsage());
  EXPECT_EQ(local->ColorMap()->Count(), 4);
  SetTable(local->ColorMap(), Table(1));
  EXPECT_FALSE(local->ColorMap()->SortByUsage());
}

// --- the frame optimiser ---

// What a viewer shows, frame after frame: each frame drawn over what is
// there (transparent pixels leave it), then disposed of (2: its area back
// to the background, 3: everything back to how it was before it). Shown
// pictures that follow each other unchanged count as one, their delays
// added, so an optimised animation compares equal to its source.
struct TShown {
  std::vector<TColor> Canvas;
  int Delay;
  bool operator==(const TShown&) const = default;
};

std::vector<TShown> Play(const TGIFImage& image) {
  const int width = image.Width(), height = image.Height();
  constexpr TColor kBackground = 0x7F000000;
  std::vector<TColor> canvas(std::size_t(width * height), kBackground);
  std::vector<TShown> shown;
  for (int i = 0; i < image.Count(); ++i) {
    const TGIFSubImage* frame = image.Frame(i);
    const std::vector<TColor> before = canvas;
    const std::vector<TColor> colors = FrameColors(frame);
    for (int y = 0; y < frame->Height(); ++y)
      for (int x = 0; x < frame->Width(); ++x) {
        const TColor c = colors[std::size_t(y * frame->Width() + x)];
        if (c != clNone) canvas[std::size_t((frame->Top() + y) * width + frame->Left() + x)] = c;
      }
    const TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
    const int delay = gce != nullptr ? gce->Delay() : 0;
    if (!shown.empty() && shown.back().Canvas == canvas)
      shown.back().Delay += delay;
    else
      shown.push_back({canvas, delay});
    const int disposal = gce != nullptr ? int(gce->Disposal()) : 0;
    if (disposal == 2) {
      for (int y = frame->Top(); y < frame->Top() + frame->Height(); ++y)
        for (int x = frame->Left(); x < frame->Left() + frame->Width(); ++x) canvas[std::size_t(y * width + x)] = kBackground;
    } else if (disposal == 3) {
      canvas = before;
    }
  }
  return shown;
}

TPixels Filled(int width, int height, std::uint8_t value) { return TPixels(std::size_t(width * height), value); }

// An animation on a 12 x 8 screen with a global table of 6 colours whose
// frames each give one of the optimiser's steps something to do.
TOwnedObject<TGIFImage> AnimationToOptimize() {
  TOwnedObject<TGIFImage> image = NewImage();
  SetTable(image->GlobalColorMap(), Table(6));
  image->Header()->SetWidth(12);
  image->Header()->SetHeight(8);
  TPixels background;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) background.push_back(std::uint8_t((x / 3 + y / 2) % 4));
  // 0: the whole screen, with a loop and a comment.
  TGIFSubImage* f0 = AddFrame(*image, 0, 0, 12, 8, background);
  auto* loop = NewObject<TGIFAppExtNSLoop>(f0);
  f0->Extensions()->Add(loop);
  AddGraphicControl(f0, 10, 1);
  AddComment(f0, {"made by hand"});
  // 1: the same picture but for a 3 x 2 block: merging leaves only the block.
  TPixels changed = background;
  for (int y = 5; y < 7; ++y)
    for (int x = 7; x < 10; ++x) changed[std::size_t(y * 12 + x)] = 4;
  AddGraphicControl(AddFrame(*image, 0, 0, 12, 8, changed), 10, 1);
  // 2: transparent (5) but for a 3 x 2 block: cropped to it.
  TPixels sparse = Filled(6, 4, 5);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 4; ++x) sparse[std::size_t(y * 6 + x)] = 1;
  TGIFSubImage* f2 = AddFrame(*image, 2, 2, 6, 4, sparse);
  AddGraphicControl(f2, 5, 1, 5);
  auto* secondLoop = NewObject<TGIFAppExtNSLoop>(f2);
  f2->Extensions()->Add(secondLoop);
  // 3: transparent everywhere: goes, its delay moves to frame 2.
  AddGraphicControl(AddFrame(*image, 0, 0, 4, 4, Filled(4, 4, 5)), 20, 1, 5);
  // 4: restores the background, and frame 5 covers all of it: disposal 0.
  AddGraphicControl(AddFrame(*image, 8, 0, 4, 4, Filled(4, 4, 2)), 10, 2);
  AddGraphicControl(AddFrame(*image, 6, 0, 6, 5, Filled(30, 1, 3)), 10, 1);
  // 6: restores the background, and frame 7 lies inside it: keeps its disposal.
  AddGraphicControl(AddFrame(*image, 0, 0, 6, 6, Filled(6, 6, 1)), 10, 2);
  AddGraphicControl(AddFrame(*image, 1, 1, 2, 2, Filled(2, 2, 0)), 10, 1);
  // 8: transparent on an index it never uses: becomes opaque.
  AddGraphicControl(AddFrame(*image, 0, 6, 3, 2, Filled(3, 2, 4)), 10, 1, 5);
  // 9: an unknown application block, which goes.
  TGIFSubImage* f9 = AddFrame(*image, 3, 3, 2, 2, {0, 1, 2, 3});
  auto* unknown = NewObject<TGIFUnknownAppExtension>(f9);
  unknown->SetIdentifierText("BRISVUE10.1");
  unknown->Blocks().push_back(std::make_unique<TGIFBlock>(std::vector<std::uint8_t>{1, 2, 3}));
  f9->Extensions()->Add(unknown);
  AddGraphicControl(f9, 10, 3);
  AddGraphicControl(AddFrame(*image, 0, 0, 12, 8, background), 10, 1);
  return image;
}

// Optimising with every option changes the file but not what a viewer
// shows; each step did its part.
TEST(GIFOptimizeFrames, EveryOptionKeepsWhatIsShown) {
  TOwnedObject<TGIFImage> image = AnimationToOptimize();
  const std::vector<TShown> before = Play(*image);
  const int frames = image->Count();
  std::vector<int> percents;
  image->OnProgress = [&](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&, const std::string& m) {
    EXPECT_EQ(m, "Optimizing...");
    percents.push_back(percent);
  };
  image->OptimizeFrames(1 | 2 | 4 | 8, 0, 8, 0);
  image->OnProgress = nullptr;
  EXPECT_EQ(Play(*image), before);
  ASSERT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);

  ASSERT_EQ(image->Count(), frames - 1);  // frame 3 went
  EXPECT_EQ(image->Frame(1)->BoundsRect(), (TRect{7, 5, 10, 7}));
  EXPECT_EQ(image->Frame(2)->BoundsRect(), (TRect{3, 3, 6, 5}));
  EXPECT_EQ(image->Frame(2)->GraphicControlExtension()->Delay(), 25);
  EXPECT_EQ(int(image->Frame(3)->GraphicControlExtension()->Disposal()), 0);
  EXPECT_EQ(int(image->Frame(5)->GraphicControlExtension()->Disposal()), 2);
  EXPECT_FALSE(image->Frame(7)->Transparent());
  EXPECT_EQ(ExtensionsOf<TGIFAppExtNSLoop>(image->Frame(0)).size(), 1u);
  EXPECT_TRUE(ExtensionsOf<TGIFCommentExtension>(image->Frame(0)).empty());
  for (int i = 1; i < image->Count(); ++i) {
    EXPECT_TRUE(ExtensionsOf<TGIFApplicationExtension>(image->Frame(i)).empty()) << i;
  }
  EXPECT_TRUE(image->GlobalColorMap()->Sorted());
  EXPECT_EQ(LoadImage(Save(*image))->Count(), image->Count());
}

// Each option alone keeps the picture too.
TEST(GIFOptimizeFrames, EachOptionAloneKeepsWhatIsShown) {
  for (int option : {1, 2, 4, 8}) {
    SCOPED_TRACE(option);
    TOwnedObject<TGIFImage> image = AnimationToOptimize();
    const std::vector<TShown> before = Play(*image);
    image->OptimizeFrames(option, 0, 8, 0);
    EXPECT_EQ(Play(*image), before);
  }
}

TEST(GIFOptimizeFrames, ReductionMethod9IsRejectedWithoutCleanUp) {
  TOwnedObject<TGIFImage> image = AnimationToOptimize();
  try {
    image->OptimizeFrames(16, 9, 8, 0);
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Invalid reduction method");
  }
  EXPECT_NO_THROW(image->OptimizeFrames(16 | 4, 9, 8, 0));
  EXPECT_NO_THROW(image->OptimizeFrames(16, 6, 8, 0));
  TOwnedObject<TGIFImage> empty = NewImage();
  EXPECT_NO_THROW(empty->OptimizeFrames(31, 9, 8, 0));
}

// Component streaming optimises first only when asked to.
TEST(GIFOptimizeFrames, WriteDataOptimisesWhenTheOptionIsSet) {
  for (bool optimise : {false, true}) {
    SCOPED_TRACE(optimise);
    TOwnedObject<TGIFImage> image = NewImage();
    SetTable(image->GlobalColorMap(), Table(2));
    AddComment(AddFrame(*image, 0, 0, 2, 1, {0, 1}), {"note"});
    const bool saved = GIFImageOptimizeOnStream;
    GIFImageOptimizeOnStream = optimise;
    TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
    image->WriteData(stream.get());
    GIFImageOptimizeOnStream = saved;
    TOwnedObject<TGIFImage> again = LoadImage(Contents(*stream));
    ASSERT_EQ(again->Count(), 1);
    EXPECT_EQ(ExtensionsOf<TGIFCommentExtension>(again->Frame(0)).size(), optimise ? 0u : 1u);
  }
}

}  // namespace
