// The GIF reader (first image only): files from ImageMagick and netpbm
// against their source pixels, hand-built files for the blocks around the
// image (tables, transparency, comments, interlacing, sizes), and damaged
// and cut copies.

#include "pictures/GIFGraphic.h"

#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/WholeFile.h"
#include "GIFTestBuilder.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace GifTestFiles;

// Drives TGIFGraphic with GIF bytes, either built in memory from a table and a list of colour
// indices or written by outside tools, and compares what it loads with the data the file was made
// from. Pattern supplies the indices and Ramp the colours, and both feed the file as well as the
// check. Full loads go through a memory stream and LoadFromStream, while header checks hand a raw
// buffer to ReadInfo. Failed loads surface as EInvalidGraphic, whose text is matched against the
// constants below. Each test creates its own graphics, so no state passes between tests.
constexpr const char* kInvalidImage = "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes GIF Bildformat.";
// The messages are compared whole, so a changed word or full stop in the reader breaks the tests.
// The umlaut in kInvalidImage must also have the same byte encoding here as in the reader's
// message.
constexpr const char* kStreamReadError = "Stream Lesefehler in GIF Datei.";
constexpr const char* kCompressionError = "Bild konnte nicht geladen werden. Kompressionsfehler in GIF Datei gefunden.";

TOwnedObject<TGIFGraphic> NewGIF() { return TOwnedObject<TGIFGraphic>(NewObject<TGIFGraphic>()); }

// The stream is not rewound after the write, which leaves its position at the end. The tests
// therefore rely on LoadFromStream finding the data whatever the current position is.
void LoadInto(TGIFGraphic& gif, const std::string& file) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
  gif.LoadFromStream(stream.get());
}

// Meant for files that must load: an exception is not caught here and fails the calling test. Use
// LoadError where a failure is expected.
TOwnedObject<TGIFGraphic> LoadGif(const std::string& file) {
  TOwnedObject<TGIFGraphic> gif = NewGIF();
  LoadInto(*gif, file);
  return gif;
}

// The message a load raises, or "" when it loads.
std::string LoadError(TGIFGraphic& gif, const std::string& file) {
  // Only EInvalidGraphic is turned into text; another exception type passes through and fails the
  // test. The graphic belongs to the caller, who can still inspect what a failed load left in it.
  try {
    LoadInto(gif, file);
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "";
}

// ReadInfo over a copy of exactly the file's bytes.
TImageProperties Info(const std::string& file) {
  TOwnedObject<TGIFGraphic> gif = NewGIF();
  // A std::string keeps a terminating zero behind its data, so a read one byte too far would go
  // unnoticed there. This allocation ends with the last file byte, which lets a memory checker see
  // it.
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[file.size()]);
  std::memcpy(bytes.get(), file.data(), file.size());
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failure the
  // properties are still returned and the caller's checks run on.
  EXPECT_TRUE(gif->ReadInfo(bytes.get(), file.size(), 0));
  return gif->ImageProperties();
}

// A TRgb holds red, green, blue in that order; GetPixel returns a TColor, so table entries are
// converted before they are compared.
TColor ColorOf(const TRgb& rgb) { return RGBToColor(rgb[0], rgb[1], rgb[2]); }

// Each pixel of the bitmap must show table[pixels[i]].
void ExpectPixels(const TBitmap& bitmap, unsigned width, unsigned height, const std::vector<std::uint8_t>& pixels,
                  const std::vector<TRgb>& table) {
  // The size is checked first because the loops below index by it, and the format because ScanLine
  // yields one index per byte only at 8 bits. An ASSERT here leaves this helper at the first
  // mismatch but not the calling test.
  ASSERT_EQ(bitmap.Width(), static_cast<int>(width));
  ASSERT_EQ(bitmap.Height(), static_cast<int>(height));
  ASSERT_EQ(bitmap.PixelFormat(), pf8bit);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x) {
      const std::uint8_t index = pixels[y * width + x];
      // The index and the colour are checked separately: a right index with a wrong palette passes
      // this line and fails the next.
      ASSERT_EQ(bitmap.ScanLine(static_cast<int>(y))[x], index) << x << "," << y;
      ASSERT_EQ(bitmap.GetPixel(static_cast<int>(x), static_cast<int>(y)), ColorOf(table[index])) << x << "," << y;
    }
}

// A plain file: global table of `colours` entries, one image of the pattern.
std::string PlainFile(unsigned width, unsigned height, unsigned colours, bool interlaced = false) {
  // Screen and image get the same size and no local table is set, so the pixels take their colours
  // from the global one.
  TImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels = Pattern(width, height, colours);
  image.Interlaced = interlaced;
  return Header(width, height, Ramp(colours)) + Image(image) + kTrailer;
}

// --- files made by the tools ---

// A P6 source picture of distinct colours, made into GIF files by the
// tools; the loaded pixels must be the source's.
TEST(GIFGraphic, FilesFromImageMagickAndNetpbmGiveTheSourcePixels) {
  struct TCase {
    const char* Name;
    const char* Tool;
    // A placeholder is replaced only where it is the whole argument, not inside a longer one.
    std::vector<std::string> Arguments;  // {in} and {out} are put in
    unsigned Colours;
  };
  const std::vector<TCase> cases = {
      {"ImageMagick, 2 colours", "convert", {"{in}", "{out}"}, 2},
      {"ImageMagick, 200 colours", "convert", {"{in}", "{out}"}, 200},
      {"ImageMagick, interlaced", "convert", {"{in}", "-interlace", "GIF", "{out}"}, 50},
      {"netpbm, 16 colours", "ppmtogif", {"-quiet", "{in}"}, 16},
      {"netpbm, interlaced", "ppmtogif", {"-quiet", "-interlace", "{in}"}, 100},
  };
  TTempFolder folder;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string tool = FindInPath(c.Tool);
    if (tool.empty()) {
      std::printf("skipped: %s is missing (tools/install-deps.sh installs imagemagick and netpbm)\n", c.Tool);
      // A missing tool skips just its own cases; those of the other tool still run.
      continue;
    }
    const unsigned width = 37, height = 19;
    const std::vector<TRgb> table = Ramp(c.Colours);
    const std::vector<std::uint8_t> pixels = Pattern(width, height, c.Colours);
    // P6 is the binary form of PPM: a text header, then with a maximum of 255 one byte per sample,
    // three per pixel, rows from the top.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (std::uint8_t index : pixels)
      for (std::uint8_t sample : table[index]) ppm += static_cast<char>(sample);
    const std::string in = folder.Write("source.ppm", ppm), out = folder / "picture.gif";
    std::vector<std::string> args;
    for (const std::string& arg : c.Arguments) args.push_back(arg == "{in}" ? in : arg == "{out}" ? out : arg);
    const TRunResult run = RunProgram(tool, args);
    // The output path is the same for each case, so without this check a failed convert could
    // leave the previous case's picture to be loaded.
    ASSERT_TRUE(run.Started && run.ExitCode == 0);
    // ppmtogif writes the GIF to standard output and so has no {out} argument, while convert
    // writes the named file. Building a std::string makes this a comparison of text, not of
    // pointers.
    const std::string gif = c.Tool == std::string("ppmtogif") ? run.Output : ReadWholeFile(out);

    TOwnedObject<TGIFGraphic> loaded = LoadGif(gif);
    ASSERT_EQ(loaded->Width(), static_cast<int>(width));
    ASSERT_EQ(loaded->Height(), static_cast<int>(height));
    // Colours are compared, not indices, since a tool may order its colour table differently from
    // Ramp.
    for (unsigned y = 0; y < height; ++y)
      for (unsigned x = 0; x < width; ++x)
        ASSERT_EQ(loaded->GetPixel(static_cast<int>(x), static_cast<int>(y)), ColorOf(table[pixels[y * width + x]]))
            << x << "," << y;
  }
}

// Our hand-built files read back the same through netpbm's reader, so the
// builder makes real GIF files.
TEST(GIFGraphic, HandBuiltFilesAreWhatNetpbmReads) {
  const std::string giftopnm = FindInPath("giftopnm");
  if (giftopnm.empty()) GTEST_SKIP() << "giftopnm (netpbm) is missing";
  TTempFolder folder;
  // Seven colours and interlacing test the builder harder than a plain file: a GIF table has a
  // power of two entries, so 7 colours need a table of 8, and the rows are stored out of order.
  const std::string path = folder.Write("built.gif", PlainFile(13, 11, 7, true));
  const TRunResult run = RunProgram(giftopnm, {path});
  ASSERT_TRUE(run.Started && run.ExitCode == 0);
  // The pixels are written in plain top-to-bottom order, so the comparison holds only if giftopnm
  // could undo the builder's interlacing.
  const std::string expected = [] {
    std::string ppm = "P6\n13 11\n255\n";
    const std::vector<TRgb> table = Ramp(7);
    for (std::uint8_t index : Pattern(13, 11, 7))
      for (std::uint8_t sample : table[index]) ppm += static_cast<char>(sample);
    return ppm;
  }();
  EXPECT_EQ(run.Output, expected);
}

// --- the header ---

TEST(GIFGraphic, ReadInfoReportsTheFirstImage) {
  TImage image;
  image.Width = 5;
  image.Height = 3;
  image.Pixels = Pattern(5, 3, 16);
  image.LocalTable = Ramp(16);
  image.Interlaced = true;
  // The screen is 20x10 and the image 5x3, so the sizes below show which one is reported. The
  // comment is split in two with other blocks between; the parts must be joined in file order with
  // nothing added, the space coming from the first part.
  const std::string file = Header(20, 10, Ramp(64), "87a") + Comment("erster ") + GraphicControl(3) +
                           Application() + Comment("Kommentar") + Image(image) + kTrailer;
  const TImageProperties info = Info(file);
  EXPECT_EQ(info.FormatVersion, 87u);
  EXPECT_EQ(info.Width, 5);
  EXPECT_EQ(info.Height, 3);
  EXPECT_EQ(info.Scheme, ssIndexed);
  EXPECT_EQ(info.SampleCount, 1);
  EXPECT_EQ(info.SampleBits, 4);  // the local table's 16 entries, not the global 64
  EXPECT_EQ(info.Packing, pkLZW);
  EXPECT_TRUE(info.OwnPalette);
  EXPECT_TRUE(info.IsInterlaced);
  EXPECT_EQ(info.CommentText, "erster Kommentar");

  const TImageProperties global = Info(PlainFile(4, 4, 64));
  EXPECT_EQ(global.FormatVersion, 89u);
  // 64 entries need 6 bits, as 2 to the power of 6 is 64.
  EXPECT_EQ(global.SampleBits, 6);
  EXPECT_FALSE(global.OwnPalette);
  EXPECT_FALSE(global.IsInterlaced);

  // Neither table: 8 bits.
  TImage bare;
  bare.Width = bare.Height = 2;
  bare.Pixels = {0, 1, 1, 0};
  EXPECT_EQ(Info(Header(2, 2, {}) + Image(bare) + kTrailer).SampleBits, 8);
}

TEST(GIFGraphic, KnowsItsSignatureInAnyCase) {
  std::string file = PlainFile(4, 4, 4);
  std::vector<std::uint8_t> bytes(file.begin(), file.end());
  EXPECT_TRUE(TGIFGraphic::IsOwnFormat(bytes.data(), bytes.size()));
  // The signature is intact here, but 22 bytes are too few to be accepted.
  EXPECT_FALSE(TGIFGraphic::IsOwnFormat(bytes.data(), 22));
  bytes[0] = 'g', bytes[2] = 'f';
  EXPECT_TRUE(TGIFGraphic::IsOwnFormat(bytes.data(), bytes.size()));
  bytes[1] = 'X';
  EXPECT_FALSE(TGIFGraphic::IsOwnFormat(bytes.data(), bytes.size()));

  file[0] = 'g';
  TOwnedObject<TGIFGraphic> lower = LoadGif(file);
  EXPECT_EQ(lower->Width(), 4);
  TOwnedObject<TGIFGraphic> gif = NewGIF();
  // Only the six signature bytes are exchanged, so the rest of the file is still well formed and
  // the refusal must come from the signature.
  EXPECT_EQ(LoadError(*gif, "PNG89a" + file.substr(6)), kInvalidImage);
}

// --- the image ---

TEST(GIFGraphic, RowsTablesAndInterlacingGiveThePixels) {
  struct TCase {
    const char* Name;
    unsigned Width, Height, Colours;
    bool Interlaced, Local;
  };
  // Heights around the interlace passes' strides; the widths leave padding
  // in the bitmap's rows.
  const TCase cases[] = {
      {"one pixel", 1, 1, 2, false, false},     {"two colours", 9, 5, 2, false, false},
      {"256 colours", 70, 9, 256, false, false}, {"local table", 6, 7, 16, false, true},
      {"interlaced 1 row", 3, 1, 4, true, false}, {"interlaced 2 rows", 3, 2, 4, true, false},
      {"interlaced 5 rows", 5, 5, 8, true, true}, {"interlaced 17 rows", 11, 17, 32, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage image;
    image.Width = c.Width;
    image.Height = c.Height;
    image.Pixels = Pattern(c.Width, c.Height, c.Colours);
    // Pixels stay in top-to-bottom order here; only the file's row order changes. With 5 rows an
    // interlaced file stores 0, 4, 2, 1, 3, and with 2 rows just the first and last passes hold a
    // row.
    image.Interlaced = c.Interlaced;
    std::vector<TRgb> table = Ramp(c.Colours);
    std::vector<TRgb> global = table;
    if (c.Local) {
      // Rotating the channels gives an entry with unequal channels another colour than its global
      // twin, so a reader using the wrong table fails the colour check although the indices match.
      for (TRgb& entry : table) entry = {entry[2], entry[0], entry[1]};
      image.LocalTable = table;
    }
    TOwnedObject<TGIFGraphic> gif = LoadGif(Header(c.Width, c.Height, global) + Image(image) + kTrailer);
    ExpectPixels(*gif, c.Width, c.Height, image.Pixels, table);
    EXPECT_EQ(gif->ImageProperties().OwnPalette, c.Local);
  }
}

TEST(GIFGraphic, TheBitmapHasTheImageSizeOrTheScreensWhereTheImageSaysZero) {
  TImage small;
  small.Left = 7;
  small.Top = 5;
  small.Width = 4;
  small.Height = 2;
  small.Pixels = Pattern(4, 2, 4);
  TOwnedObject<TGIFGraphic> gif = LoadGif(Header(30, 20, Ramp(4)) + Image(small) + kTrailer);
  // Placed at the top left; the position on the screen is not used.
  ExpectPixels(*gif, 4, 2, small.Pixels, Ramp(4));

  TImage zero;
  // The image descriptor says 0x0 while the data holds six pixels, enough for the 3x2 screen whose
  // size must be used instead.
  zero.Width = 0;
  zero.Height = 0;
  zero.Pixels = Pattern(3, 2, 4);
  TOwnedObject<TGIFGraphic> screen = LoadGif(Header(3, 2, Ramp(4)) + Image(zero) + kTrailer);
  ExpectPixels(*screen, 3, 2, zero.Pixels, Ramp(4));
}

TEST(GIFGraphic, OnlyTheFirstImageIsRead) {
  TImage first, second;
  first.Width = second.Width = 3;
  first.Height = second.Height = 2;
  first.Pixels = {0, 1, 2, 3, 2, 1};
  second.Pixels = {3, 3, 3, 3, 3, 3};
  second.LocalTable = Ramp(8);
  // The blocks after the first image each carry something that would show if read: a transparent
  // index, other pixels, a larger table and a comment.
  TOwnedObject<TGIFGraphic> gif = LoadGif(Header(3, 2, Ramp(4)) + Image(first) + GraphicControl(1) + Image(second) +
                                       Comment("later") + kTrailer);
  ExpectPixels(*gif, 3, 2, first.Pixels, Ramp(4));
  EXPECT_FALSE(gif->Transparent());
  EXPECT_EQ(gif->ImageProperties().CommentText, "");
}

TEST(GIFGraphic, TheGraphicControlIndexMakesItsColourTransparent) {
  struct TCase {
    const char* Name;
    std::string Control;
    bool Transparent;
    int Index;
  };
  // TransparentIndex and Transparent can disagree: index 9 is kept as read although the 8-entry
  // table has no such colour, while a clear flag gives -1 as if there were no control block.
  const TCase cases[] = {
      {"index 2", GraphicControl(2), true, 2},
      {"flag clear", GraphicControl(2, false), false, -1},
      // Index 9 lies beyond the 8-entry table: no transparent colour.
      {"index past the table", GraphicControl(9), false, 9},
      {"no control", "", false, -1},
      {"the last control counts", GraphicControl(1) + GraphicControl(3), true, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage image;
    image.Width = image.Height = 4;
    image.Pixels = Pattern(4, 4, 8);
    std::vector<TRgb> table = Ramp(8);
    TOwnedObject<TGIFGraphic> gif = LoadGif(Header(4, 4, table) + c.Control + Image(image) + kTrailer);
    EXPECT_EQ(gif->Transparent(), c.Transparent);
    EXPECT_EQ(gif->TransparentIndex(), c.Index);
    // The guard also protects the table lookup, as an index of -1 or 9 would lie outside its 8
    // entries.
    if (c.Transparent) {
      EXPECT_EQ(gif->GetTransparentColor(), ColorOf(table[c.Index]));
    }
  }
}

TEST(GIFGraphic, AFileWithoutAnImageLeavesTheBitmapEmpty) {
  TOwnedObject<TGIFGraphic> gif = LoadGif(Header(10, 10, Ramp(4)) + Comment("nur Text") + kTrailer);
  EXPECT_TRUE(gif->Empty());
  EXPECT_EQ(gif->ImageProperties().CommentText, "nur Text");
}

TEST(GIFGraphic, ALoadForgetsThePreviousFile) {
  TImage image;
  image.Width = image.Height = 2;
  image.Pixels = {0, 1, 1, 0};
  TOwnedObject<TGIFGraphic> gif = LoadGif(Header(2, 2, Ramp(2)) + GraphicControl(1) + Image(image) + kTrailer);
  EXPECT_TRUE(gif->Transparent());
  // The same object is loaded again with a file that has neither image nor control block, so a
  // bitmap or transparent index found afterwards could only stem from the first load.
  LoadInto(*gif, Header(2, 2, Ramp(2)) + kTrailer);
  EXPECT_TRUE(gif->Empty());
  EXPECT_FALSE(gif->Transparent());
  EXPECT_EQ(gif->TransparentIndex(), -1);
}

// --- damaged files ---

TEST(GIFGraphic, DamagedFilesRaiseTheirTexts) {
  TImage image;
  image.Width = 8;
  image.Height = 4;
  image.Pixels = Pattern(8, 4, 4);
  const std::string good = Header(8, 4, Ramp(4)) + Image(image) + kTrailer;
  // The LZW code size follows the 10-byte image descriptor. Here the header takes 13 bytes and the
  // table 4 x 3 = 12, so the position is 25 + 10 = 35. The next line confirms it: four colours
  // need 2 bits. A local table would move the position.
  const std::size_t codeSizeAt = Header(8, 4, Ramp(4)).size() + 10;
  ASSERT_EQ(good[codeSizeAt], 2);

  auto with = [&](std::size_t at, char value) {
    std::string file = good;
    file[at] = value;
    return file;
  };
  struct TCase {
    const char* Name;
    std::string File;
    const char* Message;
  };
  // The cut lengths decide which part is missing: 10 bytes end inside the 13-byte header, and 20
  // bytes hold only 7 of the table's 12. The file ending after a comment has had no image yet, so
  // the reader still needs another block.
  const TCase cases[] = {
      {"an unknown block", Header(8, 4, Ramp(4)) + "\x2A" + Image(image), kInvalidImage},
      {"code size 0", with(codeSizeAt, 0), kCompressionError},
      {"code size 12", with(codeSizeAt, 12), kCompressionError},
      {"header only", good.substr(0, 10), kStreamReadError},
      {"no trailer after an extension", Header(8, 4, Ramp(4)) + Comment("x"), kStreamReadError},
      {"a global table cut short", Header(8, 4, Ramp(4)).substr(0, 20), kStreamReadError},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TGIFGraphic> gif = NewGIF();
    EXPECT_EQ(LoadError(*gif, c.File), c.Message);
  }
}

TEST(GIFGraphic, DataCutShortKeepsTheRowsItHeldAndRaises) {
  TImage image;
  image.Width = 40;
  image.Height = 40;
  image.Pixels = Pattern(40, 40, 64);
  const std::string good = Header(40, 40, Ramp(64)) + Image(image) + kTrailer;
  TOwnedObject<TGIFGraphic> gif = NewGIF();
  // The error must come after the bitmap has been sized and the decoded rows stored. LoadError
  // catches it, so the partial picture can be examined below.
  EXPECT_EQ(LoadError(*gif, good.substr(0, good.size() * 2 / 3)), kStreamReadError);
  ASSERT_EQ(gif->Width(), 40);
  ASSERT_EQ(gif->Height(), 40);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(gif->ScanLine(0)[x], image.Pixels[x]);
  EXPECT_EQ(gif->ScanLine(39)[39], 0);  // never reached
}

// Every cut and a byte changed at every position: an error or a picture,
// never a crash or a read beside the data.
TEST(GIFGraphic, CutAndDamagedCopiesNeverCrash) {
  TImage image;
  image.Width = 9;
  image.Height = 6;
  image.Pixels = Pattern(9, 6, 16);
  image.LocalTable = Ramp(16);
  image.Interlaced = true;
  // The file combines both tables, a comment, a control block and interlaced data, so the cuts and
  // changed bytes below reach each of these paths.
  const std::string good =
      Header(9, 6, Ramp(4)) + Comment("abc") + GraphicControl(2) + Image(image) + kTrailer;
  auto tryLoad = [](const std::string& file) {
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[file.size() + 1]);
    std::memcpy(bytes.get(), file.data(), file.size());
    TOwnedObject<TGIFGraphic> gif = NewGIF();
    try {
      // Calls the two steps directly on a buffer, without a stream, and decodes only if ReadInfo
      // accepted the header. The result is not checked: a refusal, an EInvalidGraphic and a
      // picture all pass.
      if (gif->ReadInfo(bytes.get(), file.size(), 0)) gif->LoadImage(bytes.get(), file.size(), 0);
    } catch (const EInvalidGraphic&) {
    }
  };
  // Starts at length 0, so an empty file must raise as well. The longest cut lacks just the
  // trailer and may load or fail, hence the condition below leaves it out.
  for (std::size_t length = 0; length < good.size(); ++length) {
    std::string cut = good.substr(0, length);
    TOwnedObject<TGIFGraphic> gif = NewGIF();
    const std::string error = LoadError(*gif, cut);
    // Only the trailer may be missing.
    if (length + 1 < good.size()) {
      EXPECT_FALSE(error.empty()) << "cut at " << length;
    }
    tryLoad(cut);
  }
  // Each variant starts from a fresh copy, so exactly one position is overwritten at a time. Where
  // the byte already has that value the file stays intact, which does no harm as no error is
  // demanded.
  for (std::size_t at = 0; at < good.size(); ++at)
    for (int value : {0x00, 0x07, 0x2C, 0x80, 0xFF}) {
      std::string damaged = good;
      damaged[at] = static_cast<char>(value);
      tryLoad(damaged);
    }
}

}  // namespace
