/*
 * Checks the loading, copying, progress and registration code shared by the picture readers, using
 * a tiny test format. Encode turns a TTestPicture into bytes, TTestReader loads them by way of a
 * memory block, stream, file, resource or picture object, and Colors reads the result back for
 * comparison with ExpectedColors, which works directly on the source rows. Counters in the reader
 * and in two stream classes show which route a load took. The later tests look at PictureFormats,
 * a list that outlives a single test, so the fixture that adds a row to it must remove it again.
 */
#include "pictures/GraphicEx.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/StreamWrapper.h"
#include "framework/TempFolder.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/Icon.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/PictureLimits.h"
#include "pictures/AutodeskGraphic.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/CUTGraphic.h"
#include "pictures/GEDGraphic.h"
#include "pictures/GIFGraphic.h"
#include "pictures/PCDGraphic.h"
#include "pictures/PCXGraphic.h"
#include "pictures/PNGGraphic.h"
#include "pictures/PPMGraphic.h"
#include "pictures/PSDGraphic.h"
#include "pictures/PSPGraphic.h"
#include "pictures/RLAGraphic.h"
#include "pictures/SGIGraphic.h"
#include "pictures/TIFFGraphic.h"
#include "pictures/TargaGraphic.h"
#include "platform/LittleEndian.h"
#include "platform/ModuleResources.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A picture as the test format holds it: rows packed tight, palette entries
// as B, G, R.
struct TTestPicture {
  int Width = 0;
  int Height = 0;
  int Bits = 24;
  // Encode writes whatever entries are here, while the reader expects exactly 2^Bits of them for
  // the indexed depths. A wrong count would shift the rows. The list stays empty for 24 and 32
  // bits.
  std::vector<TRGBQuad> Palette;
  std::vector<std::uint8_t> Rows;
  // At most 255 bytes, because Encode stores the length in a single byte.
  std::string Comment;

  // Rounds up to whole bytes without further alignment: 9 pixels of 1 bit give (9 + 7) / 8 = 2
  // bytes, 3 pixels of 4 bits give (12 + 7) / 8 = 2.
  int RowBytes() const { return (Width * Bits + 7) / 8; }
};

// The test format: "TSTR", width and height (16 bits each), bits per pixel,
// a comment (its length in one byte, then the text), for 1, 4 and 8 bits
// 2^bits palette entries of B, G, R, then the rows.
std::string Encode(const TTestPicture& picture) {
  std::string file = "TSTR";
  // The cast keeps the low 16 bits, so sizes must stay within 0 to 65535 to survive the round
  // trip.
  AppendLE<std::uint16_t>(file, static_cast<std::uint16_t>(picture.Width));
  AppendLE<std::uint16_t>(file, static_cast<std::uint16_t>(picture.Height));
  file += static_cast<char>(picture.Bits);
  file += static_cast<char>(picture.Comment.size());
  file += picture.Comment;
  // The loop does not look at Bits: a true-colour picture has an empty palette and so writes
  // nothing. The fourth member of an entry is not stored.
  for (const TRGBQuad& entry : picture.Palette) {
    file += static_cast<char>(entry.rgbBlue);
    file += static_cast<char>(entry.rgbGreen);
    file += static_cast<char>(entry.rgbRed);
  }
  file.append(picture.Rows.begin(), picture.Rows.end());
  return file;
}

// A minimal reader for the test format that records how it was called.
class TTestReader : public TGraphicExGraphic {
  BV_CLASS(TTestReader, TGraphicExGraphic)
public:
  // The size is tested before the comparison, so a block shorter than the four-byte mark, even an
  // empty one, is rejected without being read.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
    return size >= 4 && std::memcmp(memory, "TSTR", 4) == 0;
  }

  // Fills the image properties from the header and sets no bitmap size, which leaves a fresh
  // reader empty. Foreign data gives false, whereas a header that breaks off raises the cursor's
  // read error.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override {
    TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
    if (!IsOwnFormat(memory, size)) return false;
    TByteCursor file(memory, size, "TSTR");
    ReadHeader(file);
    return true;
  }

  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override {
    TGraphicExGraphic::LoadImage(memory, size, imageIndex);
    // Counted before the data is checked, so a load that fails further down still counts, but one
    // whose file cannot be opened does not.
    ++LoadCount;
    LastMemory = memory;
    LastSize = size;
    // Cleared before the first step that can fail, so a failed load cannot keep the true of an
    // earlier one.
    DecoderDuringLoad = false;
    // This reader never decodes with it. It exists so that the tests can see the decoder being
    // released, and it is created before the checks so that failing loads leave one behind to
    // release as well.
    FDecoder.reset(NewObject<TPackbitsRLEDecoder>());
    // ReadInfo parses with a cursor of its own, so the header is read a second time below to bring
    // this method's cursor to the palette or the first row.
    if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, "TSTR");
    TByteCursor file(memory, size, "TSTR");
    ReadHeader(file);
    const TImageProperties& info = FImageProperties;
    // Must come before SetSize, so that a header with excessive dimensions is turned away before
    // memory is requested for them.
    if (!PictureSizeAllowed(info.Width, info.Height)) GraphicExError(SInvalidImage, "TSTR");
    switch (info.PixelBits) {
      case 1: SetPixelFormat(pf1bit); break;
      case 4: SetPixelFormat(pf4bit); break;
      case 8: SetPixelFormat(pf8bit); break;
      case 24: SetPixelFormat(pf24bit); break;
      case 32: SetPixelFormat(pf32bit); break;
      // Depths that the header parser accepts but the bitmap cannot take end here, for example 16,
      // before palette or rows are touched.
      default: GraphicExError(SInvalidColorFormat, "TSTR");
    }
    if (info.PixelBits <= 8) {
      // 1, 4 and 8 bits give 2, 16 and 256 entries. The file must contain the full number, since
      // the rows follow directly.
      std::vector<TRGBQuad> palette(std::size_t(1) << info.PixelBits);
      for (TRGBQuad& entry : palette) {
        entry.rgbBlue = file.ReadByte();
        entry.rgbGreen = file.ReadByte();
        entry.rgbRed = file.ReadByte();
      }
      SetPalette(palette);
    }
    SetSize(info.Width, info.Height);
    // Sampled in the middle of the load, because the decoder is already gone when LoadFromStream
    // returns.
    DecoderDuringLoad = Decoder() != nullptr;
    // The same rounding as TTestPicture::RowBytes. It is the row length in the file, and a bitmap
    // row may be longer.
    const std::uint64_t rowBytes = (std::uint64_t(info.Width) * info.PixelBits + 7) / 8;
    BeginProgress(info.Width, info.Height);
    StartSection(0, LoadResString(STransferring));
    for (int y = 0; y < info.Height; ++y) {
      // ReadBytes raises the read error when fewer bytes are left, so the copy below never runs on
      // a short row.
      const std::span<const std::uint8_t> row = file.ReadBytes(rowBytes);
      std::memcpy(ScanLine(y), row.data(), row.size());
      // Each row adds its share of 100 percent and moves the progress rectangle down by one. With
      // two rows that is 50 per step. The division is reached only inside the loop, so the height
      // is at least 1 here.
      AdvanceSection(100.0f / info.Height, 0, 1, true);
    }
    // Closes the outermost section, which produces the final psEnding report.
    FinishSection(false);
  }

  // The progress operations, for the tests.
  using TGraphicExGraphic::AdvanceSection;
  using TGraphicExGraphic::BeginProgress;
  using TGraphicExGraphic::FinishSection;
  using TGraphicExGraphic::StartSection;

  int LoadCount = 0;
  // Kept for comparing addresses. The reader does not own the block, and after a load from a
  // copied stream the pointer must not be followed.
  const std::uint8_t* LastMemory = nullptr;
  std::uint64_t LastSize = 0;
  bool DecoderDuringLoad = false;

private:
  // Leaves the cursor on the first byte after the comment, which is where LoadImage goes on with
  // the palette or the rows.
  void ReadHeader(TByteCursor& file) {
    file.Skip(4);
    FImageProperties.Width = file.ReadLE<std::uint16_t>();
    FImageProperties.Height = file.ReadLE<std::uint16_t>();
    FImageProperties.PixelBits = file.ReadByte();
    // Takes any depth up to 8 as indexed, including ones such as 2 that the format does not know.
    // LoadImage sorts those out when it picks the pixel format.
    const bool indexed = FImageProperties.PixelBits <= 8;
    // True-colour samples are one byte wide, so 24 bits give 3 samples and 32 bits give 4. An
    // indexed pixel is a single sample as wide as the pixel.
    FImageProperties.SampleCount = indexed ? 1 : FImageProperties.PixelBits / 8;
    FImageProperties.SampleBits = indexed ? FImageProperties.PixelBits : 8;
    FImageProperties.Scheme = indexed ? ssIndexed : FImageProperties.PixelBits == 32 ? ssBGRA : ssBGR;
    // The inner call takes the length byte and the outer one that many bytes of text. A length of
    // 0 gives an empty comment.
    const std::span<const std::uint8_t> comment = file.ReadBytes(file.ReadByte());
    // Assigning replaces the text of an earlier header, so a reader can be used again.
    FImageProperties.CommentText.assign(comment.begin(), comment.end());
  }
};

// The caller owns the reader through the pointer.
std::unique_ptr<TTestReader> NewReader() { return std::unique_ptr<TTestReader>(NewObject<TTestReader>()); }

// Pictures of every depth a reader hands over.
TTestPicture Picture1Bit() {
  // TRGBQuad lists blue first, so index 0 is B 30, G 20, R 10 and is expected as 0xFF0A141E.
  TTestPicture p{9, 2, 1, {{30, 20, 10, 0}, {50, 100, 200, 0}}, {}, "eins"};
  p.Rows = {0b10110011, 0b10000000, 0b01001100, 0b00000000};  // 9 pixels: two bytes a row
  return p;
}
TTestPicture Picture4Bit() {
  // Three pixels need 12 bits, so a row takes two bytes and the last four bits are unused: 0x01,
  // 0x20 are the indexes 0, 1, 2 and 0x34, 0x50 are 3, 4, 5.
  TTestPicture p{3, 2, 4, {}, {0x01, 0x20, 0x34, 0x50}, "vier"};
  for (int i = 0; i < 16; ++i)
    p.Palette.push_back({std::uint8_t(i), std::uint8_t(255 - i * 16), std::uint8_t(i * 16), 0});
  return p;
}
TTestPicture Picture8Bit() {
  // Index 200 maps to B 55, G 100, R 200, so two exchanged channels would show in the comparison.
  TTestPicture p{3, 2, 8, {}, {1, 8, 15, 22, 200, 255}, "acht"};
  for (int i = 0; i < 256; ++i)
    p.Palette.push_back({std::uint8_t(255 - i), std::uint8_t(i / 2), std::uint8_t(i), 0});
  return p;
}
TTestPicture Picture24Bit() {
  // Nine bytes a row with no padding. The first pixel 1, 2, 3 is B, G, R and is expected as
  // 0xFF030201.
  return {3, 2, 24, {}, {1, 2, 3, 40, 50, 60, 255, 0, 128, 9, 8, 7, 0, 0, 0, 255, 255, 255}, "vierundzwanzig"};
}
TTestPicture Picture32Bit() {
  // The alpha values 255, 128, 1 and 0 cover both ends and the middle. The last pixel has colour
  // under alpha 0, which shows whether a path drops or scales the colour of transparent pixels.
  return {2, 2, 32, {}, {1, 2, 3, 255, 40, 50, 60, 128, 255, 0, 128, 1, 9, 8, 7, 0}, "zweiunddreissig"};
}

// The pixel at x, y as A, R, G, B (indexed pictures opaque).
std::uint32_t ExpectedColor(const TTestPicture& p, int x, int y) {
  const std::uint8_t* row = p.Rows.data() + static_cast<std::size_t>(y) * p.RowBytes();
  if (p.Bits <= 8) {
    const int bit = x * p.Bits;
    // The leftmost pixel sits in the highest bits. With 4 bits and x = 2, bit is 8, so row[1] =
    // 0x20 is shifted right by 4 and gives index 2. With 1 bit and x = 8, row[1] is shifted by 7.
    const int index = (row[bit / 8] >> (8 - p.Bits - bit % 8)) & ((1 << p.Bits) - 1);
    const TRGBQuad& entry = p.Palette[index];
    return 0xFF000000u | std::uint32_t(entry.rgbRed) << 16 | std::uint32_t(entry.rgbGreen) << 8 | entry.rgbBlue;
  }
  const std::uint8_t* pixel = row + x * (p.Bits / 8);
  const std::uint32_t alpha = p.Bits == 32 ? pixel[3] : 0xFF;
  return alpha << 24 | std::uint32_t(pixel[2]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[0];
}

// Row by row from the top, left to right. Colors must use the same order, because the tests
// compare the two lists element by element.
std::vector<std::uint32_t> ExpectedColors(const TTestPicture& p) {
  std::vector<std::uint32_t> colors;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) colors.push_back(ExpectedColor(p, x, y));
  return colors;
}

// The pixels as A, R, G, B through the bitmap's own pixel access (alpha from
// the fourth byte of 32-bit pictures).
std::vector<std::uint32_t> Colors(const TBitmap& bitmap) {
  std::vector<std::uint32_t> colors;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor color = bitmap.GetPixel(x, y);  // 0x00BBGGRR
      // GetPixel returns no alpha, so it is fetched from the raw row. The other depths count as
      // opaque, as in ExpectedColor.
      const std::uint32_t alpha = bitmap.PixelFormat() == pf32bit ? bitmap.ScanLine(y)[x * 4 + 3] : 0xFF;
      // Exchanges red and blue: the pixel B 1, G 2, R 3 arrives as 0x00010203 and leaves as
      // 0xFF030201.
      colors.push_back(alpha << 24 | (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF));
    }
  return colors;
}

// A stream that is neither a memory nor a file stream, counting what is read.
class TCountingStream : public TStream {
  BV_CLASS(TCountingStream, TStream)
public:
  explicit TCountingStream(std::string bytes) : FBytes(std::move(bytes)) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    // Near the end it hands out just what is left, and with the position behind the end the
    // difference turns negative and is clamped to 0.
    const std::int64_t got = std::clamp<std::int64_t>(std::int64_t(FBytes.size()) - FPosition, 0, count);
    if (got > 0) std::memcpy(buffer, FBytes.data() + FPosition, static_cast<std::size_t>(got));
    FPosition += got;
    BytesRead += got;
    return got;
  }
  // Accepts nothing, so the bytes given to the constructor stay unchanged.
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : std::int64_t(FBytes.size());
    // A target before the start fails and leaves the position alone. One behind the end is
    // allowed, and Read then returns 0.
    if (base + offset < 0) return -1;
    return FPosition = base + offset;
  }
  std::int64_t BytesRead = 0;

private:
  std::string FBytes;
  std::int64_t FPosition = 0;
};

// Shows that a load really goes through the stream: a mapping of the file would bypass Read and
// leave BytesRead at 0.
class TCountingFileStream : public TFileStream {
  BV_CLASS(TCountingFileStream, TFileStream)
public:
  using TFileStream::TFileStream;
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t got = TFileStream::Read(buffer, count);
    // A negative result from the inherited Read must not reduce the count.
    if (got > 0) BytesRead += got;
    return got;
  }
  std::int64_t BytesRead = 0;
};

// The stream is not rewound after writing. Loads still work because the reader starts at the first
// byte, whatever the position.
std::unique_ptr<TMemoryStream> MemoryStreamOf(const std::string& bytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return stream;
}

// --- loading ---

TEST(GraphicExGraphic, ReadsEveryDepthAndFreesItsDecoder) {
  for (const TTestPicture& picture : {Picture1Bit(), Picture4Bit(), Picture8Bit(), Picture24Bit(), Picture32Bit()}) {
    SCOPED_TRACE(picture.Bits);
    const std::string file = Encode(picture);
    auto reader = NewReader();
    // Calls the virtual method directly and so skips the loading paths. The decoder is therefore
    // checked only after LoadFromStream below.
    reader->LoadImage(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), 0);
    EXPECT_EQ(Colors(*reader), ExpectedColors(picture));
    EXPECT_EQ(reader->BitsPerPixel(), picture.Bits);
    EXPECT_EQ(reader->ImageProperties().CommentText, picture.Comment);
    // The test reader does not set a gamma, so this is the value the shared code supplies.
    EXPECT_EQ(reader->ImageProperties().SourceGamma, 1.0f);

    // The loading paths free the decoder, which lives only during one load.
    auto stream = MemoryStreamOf(file);
    // Loads into the same reader again, which also checks that a second load replaces the first
    // completely.
    reader->LoadFromStream(stream.get());
    EXPECT_TRUE(reader->DecoderDuringLoad);
    EXPECT_EQ(reader->Decoder(), nullptr);
    EXPECT_EQ(Colors(*reader), ExpectedColors(picture));
  }
}

TEST(GraphicExGraphic, AStreamIsReadFromItsFirstByteWhateverItsPosition) {
  const std::string file = Encode(Picture24Bit());

  // A memory stream in place: no copy, and the position stays.
  auto memory = MemoryStreamOf(file);
  memory->SetPosition(7);
  auto reader = NewReader();
  reader->LoadFromStream(memory.get());
  // Equal addresses prove that the reader worked on the stream's own block and not on a copy.
  EXPECT_EQ(reader->LastMemory, memory->Memory());
  EXPECT_EQ(reader->LastSize, file.size());
  EXPECT_EQ(memory->GetPosition(), 7);
  EXPECT_EQ(Colors(*reader), ExpectedColors(Picture24Bit()));

  // Any other stream is copied once, from its start.
  TCountingStream other(file);
  // Starts at the end, so a load that read from the current position would get nothing.
  other.SetPosition(file.size());
  auto second = NewReader();
  second->LoadFromStreamAt(&other, 0);
  // Exactly one file length: reading the data twice, or probing the header separately, would make
  // the count larger.
  EXPECT_EQ(other.BytesRead, std::int64_t(file.size()));
  EXPECT_EQ(other.GetPosition(), std::int64_t(file.size()));
  EXPECT_EQ(Colors(*second), ExpectedColors(Picture24Bit()));

  // A file stream too: we never map files.
  TTempFolder folder;
  const std::string path = folder.Write("picture.tstr", file);
  std::unique_ptr<TCountingFileStream> disk(NewObject<TCountingFileStream>(path, fmOpenRead));
  // Position 3 is neither the start nor the place where a full read stops, so finding it again
  // afterwards proves that the load restored it.
  disk->SetPosition(3);
  auto third = NewReader();
  third->LoadFromStream(disk.get());
  EXPECT_EQ(disk->BytesRead, std::int64_t(file.size()));
  EXPECT_EQ(disk->GetPosition(), 3);
  EXPECT_EQ(Colors(*third), ExpectedColors(Picture24Bit()));
}

TEST(GraphicExGraphic, ReadInfoFromStreamKeepsTheStreamsPosition) {
  const std::string file = Encode(Picture8Bit());
  auto memory = MemoryStreamOf(file);
  memory->SetPosition(11);
  TCountingStream other(file);
  other.SetPosition(5);
  TCountingStream foreign("GIF89a and more");
  foreign.SetPosition(2);
  // The casts give both pointers one type, without which the braced list could not be deduced. The
  // pair covers the in-place route and the copying route.
  for (TStream* stream : {static_cast<TStream*>(memory.get()), static_cast<TStream*>(&other)}) {
    auto reader = NewReader();
    const std::int64_t position = stream->GetPosition();
    EXPECT_TRUE(reader->ReadInfoFromStream(stream, 0));
    EXPECT_EQ(stream->GetPosition(), position);
    EXPECT_EQ(reader->ImageProperties().Width, 3);
    EXPECT_EQ(reader->ImageProperties().CommentText, "acht");
    EXPECT_TRUE(reader->Empty());  // the header only
  }
  auto reader = NewReader();
  // Foreign data is an ordinary negative answer and raises nothing.
  EXPECT_FALSE(reader->ReadInfoFromStream(&foreign, 0));
  EXPECT_EQ(foreign.GetPosition(), 2);
  // A cut header raises the reader's read error; the position still stays.
  TCountingStream cut(file.substr(0, 6));
  // Six bytes hold the mark and the width, so the format is recognised and the read of the height
  // is what fails.
  cut.SetPosition(1);
  try {
    reader->ReadInfoFromStream(&cut, 0);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Stream Lesefehler in TSTR Datei.");
  }
  EXPECT_EQ(cut.GetPosition(), 1);
}

TEST(GraphicExGraphic, FilesAreReadWholeAndAFailedReadLoadsNothing) {
  TTempFolder folder;
  const std::string path = folder.Write("picture.tstr", Encode(Picture4Bit()));
  auto reader = NewReader();
  reader->LoadFromFile(path);
  EXPECT_EQ(reader->LoadCount, 1);
  EXPECT_EQ(Colors(*reader), ExpectedColors(Picture4Bit()));
  EXPECT_TRUE(reader->ReadInfoFromFile(path, 0));
  EXPECT_EQ(reader->ImageProperties().CommentText, "vier");

  const std::string empty = folder.Write("empty.tstr", "");
  const std::string pipe = folder / "pipe.tstr";
  // Fatal on failure, because without the pipe the loop would just try a second missing file.
  // Opening a pipe for reading can block until a writer appears, so these calls have to refuse it
  // without waiting.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& bad : {folder / "missing.tstr", empty, pipe, folder.Path()}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(reader->LoadFromFile(bad), EFOpenError);
    EXPECT_THROW(reader->LoadFromFileAt(bad, 1), EFOpenError);
    EXPECT_THROW(reader->ReadInfoFromFile(bad, 0), EFOpenError);
    EXPECT_THROW(TFileMapping(bad, 0), EFOpenError);
  }
  // Still 1: a file that cannot be opened must fail before LoadImage is called, which is also why
  // the earlier picture survives.
  EXPECT_EQ(reader->LoadCount, 1);
  EXPECT_EQ(Colors(*reader), ExpectedColors(Picture4Bit()));

  // Modes 0 and 1 only read: an existing file stays as it was, a missing one
  // is not created.
  const TFileMapping mapping(path, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.Memory()), mapping.Size()), Encode(Picture4Bit()));
  EXPECT_THROW(TFileMapping(folder / "new.tstr", 1), EFOpenError);
  EXPECT_FALSE(folder.Exists("new.tstr"));
  EXPECT_EQ(TFileMapping(path, 1).Size(), Encode(Picture4Bit()).size());
}

TEST(GraphicExGraphic, BadDataRaisesTheSharedTexts) {
  auto reader = NewReader();
  const auto load = [&](const std::string& bytes) {
    try {
      auto stream = MemoryStreamOf(bytes);
      reader->LoadFromStream(stream.get());
    } catch (const EInvalidGraphic& e) {
      return e.Message();
    }
    // Spelled as std::string because both returns of the lambda must have the same type.
    // Exceptions other than EInvalidGraphic pass through and fail the test.
    return std::string("no exception");
  };
  EXPECT_EQ(load("PNG!"), "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes TSTR Bildformat.");
  EXPECT_EQ(load(""), "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes TSTR Bildformat.");
  TTestPicture sixteen = Picture24Bit();
  // Changes just the depth byte in the header. The 18 row bytes no longer fit it, but the load
  // stops at the colour format before it reads them.
  sixteen.Bits = 16;
  EXPECT_EQ(load(Encode(sixteen)), "Ungültiges Farbformat in TSTR Bild.");
  const std::string file = Encode(Picture24Bit());
  // The second row needs 9 bytes and finds 8, so the error comes after the size is set and the
  // first row copied.
  EXPECT_EQ(load(file.substr(0, file.size() - 1)), "Stream Lesefehler in TSTR Datei.");
  // The decoder must be released on the failing paths too, not just after a good load.
  EXPECT_EQ(reader->Decoder(), nullptr);

  EXPECT_EQ(GraphicExText(SUnsupportedFeature, LoadResString(SCompressionFormat), "PSD/PDD"),
            "Bild konnte nicht geladen werden. Das Kompressionsformat ist nicht unterstützt für PSD/PDD Dateien.");
  EXPECT_EQ(GraphicExText(SInvalidCRC, "PNG"),
            "Bild konnte nicht geladen werden. Ein CRC Fehler ist in der PNG Datei aufgetreten.");
  // A placeholder without an argument stays in the text.
  EXPECT_EQ(GraphicExText("%s, %s, %s", "eins", "zwei"), "eins, zwei, %s");
  // A percent sign that starts no placeholder is kept, and the surplus argument is dropped.
  EXPECT_EQ(GraphicExText("100 %", "x"), "100 %");
}

TEST(GraphicExGraphic, LoadsARawDataResource) {
  // Ties the module handle to the prefix under which its resources are looked up. The load below
  // depends on it.
  RegisterModuleResourcePrefix(HInstance(), "brisvuepicturestest");
  auto reader = NewReader();
  reader->LoadFromResourceName(HInstance(), "TestReaderPicture", 0);
  EXPECT_EQ(reader->ImageProperties().CommentText, "Ressource");
  EXPECT_EQ(reader->Width(), 2);
  EXPECT_EQ(reader->Height(), 1);
  // The second pixel is blue 3, green 2, red 1, since TColor keeps red in the lowest byte.
  EXPECT_EQ(reader->GetPixel(1, 0), TColor(0x00030201));
  EXPECT_THROW(reader->LoadFromResourceName(HInstance(), "NoSuchPicture", 0), EResNotFound);
  EXPECT_THROW(reader->LoadFromResourceName(HInstance(), "..", 0), EResNotFound);
  UnregisterModuleResourcePrefix(HInstance());
  // The same name loaded a moment ago, so this failure comes from the removed prefix alone.
  EXPECT_THROW(reader->LoadFromResourceName(HInstance(), "TestReaderPicture", 0), EResNotFound);
  EXPECT_EQ(reader->LoadCount, 1);
}

TEST(GraphicExGraphic, TheClassFunctionAnswersThroughTheClassReference) {
  const TGraphicClass cls = ClassOf<TTestReader>();
  // Must hold before the downcast below, which checks nothing itself.
  ASSERT_TRUE(cls->InheritsFrom(ClassOf<TGraphicExGraphic>()));
  const auto* readerClass = static_cast<const TGraphicExGraphicClass*>(cls);
  const std::string file = Encode(Picture1Bit());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  EXPECT_TRUE(readerClass->IsOwnFormat(bytes, file.size()));
  // Three bytes cannot hold the mark, although the ones present match.
  EXPECT_FALSE(readerClass->IsOwnFormat(bytes, 3));
  // The base class does not recognise the data, so the answers above come from the reader's own
  // function.
  EXPECT_FALSE(ClassOf<TGraphicExGraphic>()->IsOwnFormat(bytes, file.size()));
  std::unique_ptr<TGraphic> made(CreateAs<TGraphic>(cls));
  EXPECT_EQ(made->ClassType(), cls);
}

// --- copying ---

TEST(GraphicExGraphic, AssignCopiesPropertiesOnlyFromAReader) {
  const std::string eight = Encode(Picture8Bit());
  const std::string twentyFour = Encode(Picture24Bit());
  auto source = NewReader();
  source->LoadImage(reinterpret_cast<const std::uint8_t*>(eight.data()), eight.size(), 0);
  auto target = NewReader();
  // The target starts with another depth, scheme and comment, so values left over from it would
  // show in the checks after Assign.
  target->LoadImage(reinterpret_cast<const std::uint8_t*>(twentyFour.data()), twentyFour.size(), 0);

  target->Assign(source.get());
  EXPECT_EQ(target->ImageProperties(), source->ImageProperties());
  EXPECT_EQ(target->ImageProperties().Scheme, ssIndexed);
  EXPECT_EQ(target->ImageProperties().CommentText, "acht");
  EXPECT_EQ(target->PixelFormat(), pf8bit);
  EXPECT_EQ(Colors(*target), ExpectedColors(Picture8Bit()));

  // A plain bitmap brings its pixels, not properties.
  std::unique_ptr<TBitmap> plain(NewObject<TBitmap>());
  plain->SetPixelFormat(pf24bit);
  plain->SetSize(1, 1);
  plain->SetPixel(0, 0, 0x00102030);
  const TImageProperties before = target->ImageProperties();
  target->Assign(plain.get());
  // The properties still describe the 3 by 2 picture while the bitmap is now 1 by 1. After
  // assigning a plain bitmap, callers must take the size from the bitmap itself.
  EXPECT_EQ(target->ImageProperties(), before);
  EXPECT_EQ(target->Width(), 1);
  EXPECT_EQ(target->GetPixel(0, 0), TColor(0x00102030));

  // And a reader into a plain bitmap gives its pixels.
  plain->Assign(source.get());
  // The plain bitmap held one 24-bit pixel before, so its old size and format have to give way as
  // well.
  EXPECT_EQ(Colors(*plain), ExpectedColors(Picture8Bit()));
}

// --- progress ---

struct TReport {
  TProgressStage Stage;
  // An int, so the byte from the callback prints as a number when a check fails.
  int Percent;
  bool Redraw;
  TRect Rect;
  std::string Message;
  bool operator==(const TReport&) const = default;
};

// Records each progress report of a reader in order, so a test can check both the values and how
// many arrived.
class ProgressTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The callback captures the fixture, so it may run only while the fixture's report list
    // exists.
    reader->OnProgress = [this](TObject* sender, TProgressStage stage, std::uint8_t percent, bool redraw,
                                const TRect& rect, const std::string& message) {
      EXPECT_EQ(sender, reader.get());
      reports.push_back({stage, percent, redraw, rect, message});
    };
  }
  // Needs at least one report, since back() on an empty vector is undefined.
  const TReport& Last() const { return reports.back(); }

  std::unique_ptr<TTestReader> reader = NewReader();
  std::vector<TReport> reports;
};

TEST_F(ProgressTest, NestedSectionsAddUpToTheWhole) {
  // Sets up the rectangle without sending a report, as the count of eight at the end shows.
  reader->BeginProgress(10, 20);
  EXPECT_EQ(reader->ProgressRect(), Rect(0, 0, 10, 20));
  reader->StartSection(30, "Ganz");  // the first section is the whole load, whatever it asks
  EXPECT_EQ(Last(), (TReport{psStarting, 0, false, Rect(0, 0, 10, 20), "Ganz"}));
  EXPECT_EQ(reader->ProgressSections().back().ParentShare, 1.0f);
  EXPECT_EQ(reader->ProgressSections().back().TransformFactor, 1.0f);

  // 40 percent of a parent with factor 1.0 gives the factor 0.4, so a full advance inside this
  // section moves the total by 40 percent.
  reader->StartSection(40, "Vorne");
  EXPECT_EQ(Last(), (TReport{psRunning, 0, false, Rect(0, 0, 10, 20), "Vorne"}));
  EXPECT_FLOAT_EQ(reader->ProgressSections().back().TransformFactor, 0.4f);
  reader->AdvanceSection(100, 0, 0, false);
  EXPECT_EQ(Last().Percent, 40);
  // Finishing adds the section's share to its parent, whose position goes from 0 to 0.4.
  reader->FinishSection(false);
  EXPECT_FLOAT_EQ(reader->ProgressSections().back().Position, 0.4f);

  // Share 0: the rest of the parent.
  reader->StartSection(0, "Rest");
  EXPECT_FLOAT_EQ(reader->ProgressSections().back().ParentShare, 0.6f);
  EXPECT_FLOAT_EQ(reader->ProgressSections().back().TransformFactor, 0.6f);
  // Half of the remaining 0.6 is 0.3, and 0.4 + 0.3 gives 70 percent. The offsets move the
  // rectangle from (0, 0, 10, 20) to (2, 5, 12, 25).
  reader->AdvanceSection(50, 2, 5, true);
  EXPECT_EQ(Last(), (TReport{psRunning, 70, true, Rect(2, 5, 12, 25), "Rest"}));
  // Finishing at 0.5 counts the missing half of the section's 0.6.
  reader->FinishSection(false);
  EXPECT_EQ(Last(), (TReport{psRunning, 100, false, Rect(2, 5, 12, 25), ""}));
  EXPECT_FLOAT_EQ(reader->ProgressFraction(), 1.0f);
  EXPECT_FLOAT_EQ(reader->ProgressSections().back().Position, 1.0f);
  reader->FinishSection(true);
  EXPECT_EQ(Last().Stage, psEnding);
  EXPECT_TRUE(reader->ProgressSections().empty());
  // One report for each start, advance and finish since the first section: three starts, two
  // advances and three finishes.
  EXPECT_EQ(reports.size(), 8u);

  // Without a section there is nothing to advance or finish.
  reader->AdvanceSection(10, 0, 0, false);
  reader->FinishSection(false);
  EXPECT_EQ(reports.size(), 8u);
}

TEST_F(ProgressTest, PercentIsTheFractionRoundedAndNeverPassesTheSectionsEnd) {
  reader->BeginProgress(1, 1);
  reader->StartSection(0, "");
  reader->AdvanceSection(12.5f, 0, 0, false);
  EXPECT_EQ(Last().Percent, 12);  // rounded half to even
  // Advances add up: 12.5 + 25 = 37.5, which rounds to the even 38 as 12.5 rounded to 12.
  reader->AdvanceSection(25, 0, 0, false);
  EXPECT_EQ(Last().Percent, 38);
  reader->StartSection(50, "");
  reader->AdvanceSection(250, 0, 0, false);  // the excess is dropped
  EXPECT_FLOAT_EQ(reader->ProgressSections().back().Position, 1.0f);
  // The outer section stands at 0.375 and the inner one, cut off at its end, contributes its full
  // 0.5, together 0.875.
  EXPECT_FLOAT_EQ(reader->ProgressFraction(), 0.375f + 0.5f);
  reader->FinishSection(false);
  // The outer section is still 0.125 short at this point. Finishing it counts that part as done,
  // so the last report says 100.
  reader->FinishSection(false);
  EXPECT_EQ(Last(), (TReport{psEnding, 100, false, Rect(0, 0, 1, 1), ""}));
}

TEST_F(ProgressTest, ALoadReportsFromStartToEnd) {
  const std::string file = Encode(Picture24Bit());
  auto stream = MemoryStreamOf(file);
  reader->LoadFromStream(stream.get());
  ASSERT_EQ(reports.size(), 4u);  // start, two rows, end
  // The text is the one LoadImage passes to StartSection, and the rectangle covers the 3 by 2
  // picture at its starting place.
  EXPECT_EQ(reports.front(), (TReport{psStarting, 0, false, Rect(0, 0, 3, 2), "Übertragung..."}));
  // The first of two rows is 50 percent, with the rectangle one row down.
  EXPECT_EQ(reports[1], (TReport{psRunning, 50, true, Rect(0, 1, 3, 3), "Übertragung..."}));
  // Two rows have moved the rectangle down by 2, and the closing report keeps it there.
  EXPECT_EQ(reports.back(), (TReport{psEnding, 100, false, Rect(0, 2, 3, 4), ""}));
}

// --- the picture lists ---

// Registers the test reader for ".tstr" while it lives.
class TestReaderRegistration : public ::testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running without the list.
    ASSERT_NE(PictureFormats, nullptr);
    PictureFormats->AddFormat("tstr", "Testbilder", "", fkRaster, false, ClassOf<TTestReader>());
  }
  // Removes the row by its class. Left in place, it would show up in later tests that use the same
  // list.
  void TearDown() override { PictureFormats->RemoveFormat("", ClassOf<TTestReader>()); }
};

TEST_F(TestReaderRegistration, ThePictureLoadsAReaderByClassReference) {
  // The format was added in lower case, so the lookup must ignore case. The file name below relies
  // on this too.
  EXPECT_EQ(TPicture::FindGraphicClass("TSTR"), ClassOf<TTestReader>());
  TTempFolder folder;
  const std::string path = folder.Write("Bild.TSTR", Encode(Picture32Bit()));
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(picture.GetGraphic(), nullptr);
  // Fatal, because the cast that follows is valid for this class alone.
  ASSERT_EQ(picture.GetGraphic()->ClassType(), ClassOf<TTestReader>());
  const auto* reader = static_cast<const TTestReader*>(picture.GetGraphic());
  // Finding the class and loading must not decode the file twice.
  EXPECT_EQ(reader->LoadCount, 1);
  EXPECT_EQ(reader->ImageProperties().CommentText, "zweiunddreissig");
  EXPECT_EQ(Colors(*reader), ExpectedColors(Picture32Bit()));

  // The picture's copy of a reader is a reader with the same properties.
  TPicture copy;
  copy.Assign(&picture);
  ASSERT_EQ(copy.GetGraphic()->ClassType(), ClassOf<TTestReader>());
  EXPECT_EQ(static_cast<const TTestReader*>(copy.GetGraphic())->ImageProperties(), reader->ImageProperties());
}

TEST_F(TestReaderRegistration, TheBitmapObjectGetsTheReadersPixelsAtEveryDepth) {
  // One object serves all five depths, so each load also has to replace the size and pixels of the
  // one before.
  IPtr<IBitmap32> bitmap = Query<IBitmap32>(TIBitmap32Creator().CreateInterface());
  for (const TTestPicture& picture : {Picture1Bit(), Picture4Bit(), Picture8Bit(), Picture24Bit(), Picture32Bit()}) {
    SCOPED_TRACE(picture.Bits);
    auto* memory = NewObject<TMemoryStream>();
    const std::string file = Encode(picture);
    memory->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    // The wrapper owns the memory stream through soOwned and frees it, so it must not be deleted
    // here.
    IPtr<IStream> stream(NewObject<TTStreamWrapper>(memory, soOwned));
    // The path merely supplies the extension that selects the reader. The test writes no such
    // file, and the data comes from the stream.
    ASSERT_TRUE(bitmap->LoadFromStreamByExtension(stream.get(), "/Bilder/foto.tstr"));
    ASSERT_EQ(bitmap->GetWidth(), picture.Width);
    ASSERT_EQ(bitmap->GetHeight(), picture.Height);
    const TColor32* bits = bitmap->GetBits();
    // Reads the bits as one packed block from the top row down, with alpha in the highest byte. In
    // the 32-bit picture the pixel 9, 8, 7 with alpha 0 must arrive as 0x00070809, colour intact.
    EXPECT_EQ(std::vector<std::uint32_t>(bits, bits + picture.Width * picture.Height), ExpectedColors(picture));
  }
}

// The table of start-up rows as the class library's list shows them.
TEST(GraphicExStartUp, TheClassLibrarysPicturesComeFirstInTheirOrder) {
  ASSERT_NE(PictureFormats, nullptr);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"bmp", "Windows bitmaps"},
      {"ico", "Windows icons"},
      {"wmf", "Windows metafiles"},
      {"emf", "Windows erweiterte metafiles"},
      {"msk", "Windows bitmaps"},
      {"rle", "Run length encoded Windows bitmaps"},
      {"dib", "Geräteunabhängige Windows bitmaps"},
      {"jfif", "JFIF Bilder"},
      {"jpg", "JPG Bilder"},
      {"jpe", "JPE Bilder"},
      {"jpeg", "JPEG Bilder"},
  };
  // Each extension's latest registration (the one a lookup finds), in the
  // order of those registrations.
  const std::vector<TPictureFileFormat> formats = TPicture::FileFormats();
  std::vector<std::pair<std::string, std::string>> latest;
  // Keeps an entry only when no later one has the same extension: a, b, a becomes b, a.
  for (std::size_t i = 0; i < formats.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < formats.size(); ++j) later = later || formats[j].Extension == formats[i].Extension;
    if (!later) latest.emplace_back(formats[i].Extension, formats[i].Description);
  }
  std::vector<std::pair<std::string, std::string>> rows;
  // Walks the list outside and the wanted rows inside, so the result keeps the list's order and
  // ignores other extensions. A missing, moved or renamed row then differs from the expected
  // table.
  for (const auto& row : latest)
    for (const auto& wanted : expected)
      if (row.first == wanted.first) rows.push_back(row);
  EXPECT_EQ(rows, expected);

  EXPECT_EQ(TPicture::FindGraphicClass("ico"), ClassOf<TIcon>());
  EXPECT_EQ(TPicture::FindGraphicClass("wmf"), ClassOf<TMetafile>());
  EXPECT_EQ(TPicture::FindGraphicClass("EMF"), ClassOf<TMetafile>());

  // In the list itself: one class entry for both metafile extensions.
  const int metafile = PictureFormats->IndexOfClass(ClassOf<TMetafile>());
  // Fatal, since the index is used to reach the class entry below.
  ASSERT_EQ(metafile, 2);
  EXPECT_EQ(PictureFormats->IndexOfClass(ClassOf<TIcon>()), 1);
  EXPECT_EQ(PictureFormats->ClassAt(metafile).ExtensionCount, 2u);
  // The class entry carries the wmf text, while the emf extension has a description of its own in
  // the table above.
  EXPECT_EQ(PictureFormats->ClassAt(metafile).Description, "Windows metafiles");
  EXPECT_EQ(PictureFormats->ExtensionAt(PictureFormats->IndexOfExtension("ico")).FormatKinds, fkRaster);
  EXPECT_EQ(PictureFormats->ExtensionAt(PictureFormats->IndexOfExtension("wmf")).FormatKinds, fkVector);
  EXPECT_EQ(PictureFormats->ExtensionAt(PictureFormats->IndexOfExtension("emf")).FormatKinds, fkVector);
}

TEST(GraphicExStartUp, ADamagedMetafileFailsThroughThePictureAndLeavesItEmpty) {
  TTempFolder folder;
  // Zeros apart from the leading 1 and the mark at offset 40, which ends exactly with the buffer:
  // 40 + 4 = 44.
  std::string emf(44, '\0');
  emf[0] = 1;
  std::memcpy(emf.data() + 40, " EMF", 4);
  TPicture picture;
  try {
    picture.LoadFromFile(folder.Write("Grafik.emf", emf));
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Die Metadatei kann nicht gezeichnet werden.");
  }
  // The failed load must not leave a half-built metafile behind in the picture.
  EXPECT_EQ(picture.GetGraphic(), nullptr);
}


// The readers' rows of the list, in their order, with their classes, the
// descriptions a lookup shows and their kinds.
TEST(GraphicExStartUp, TheReadersFollowTheClassLibrarysPicturesInTheirOrder) {
  ASSERT_NE(PictureFormats, nullptr);
  struct TRow {
    const char* Extension;
    TGraphicClass GraphicClass;
    const char* Description;
    TFormatKinds Kinds;
  };
  const std::vector<TRow> expected = {
      {"tga", ClassOf<TTargaGraphic>(), "", fkRaster},
      {"vst", ClassOf<TTargaGraphic>(), "", fkRaster},
      {"vda", ClassOf<TTargaGraphic>(), "", fkRaster},
      {"win", ClassOf<TTargaGraphic>(), "", fkRaster},
      {"icb", ClassOf<TTargaGraphic>(), "", fkRaster},
      {"tif", ClassOf<TTIFFGraphic>(), "PC TIF Bilder", fkRaster | fkMultiImage},
      {"tiff", ClassOf<TTIFFGraphic>(), "Macintosh TIFF Bilder", fkRaster | fkMultiImage},
      {"eps", ClassOf<TEPSGraphic>(), "", fkRaster},
      {"pcx", ClassOf<TPCXGraphic>(), "", fkRaster},
      {"pcc", ClassOf<TPCXGraphic>(), "", fkRaster},
      {"scr", ClassOf<TPCXGraphic>(), "Word 5.x Snapschuss Bilder", fkRaster},
      {"rpf", ClassOf<TRLAGraphic>(), "", fkRaster},
      {"rla", ClassOf<TRLAGraphic>(), "", fkRaster},
      {"sgi", ClassOf<TSGIGraphic>(), "SGI True Color Bilder", fkRaster},
      {"rgba", ClassOf<TSGIGraphic>(), "SGI True Color Bilder mit Transparenz", fkRaster},
      {"rgb", ClassOf<TSGIGraphic>(), "SGI True Color Bilder", fkRaster},
      {"bw", ClassOf<TSGIGraphic>(), "SGI schwarz/weiss Bilder", fkRaster},
      {"psd", ClassOf<TPSDGraphic>(), "", fkRaster | fkLayered},
      {"pdd", ClassOf<TPSDGraphic>(), "", fkRaster | fkLayered},
      {"ppm", ClassOf<TPPMGraphic>(), "Portable pixel map Bilder", fkRaster},
      {"pgm", ClassOf<TPPMGraphic>(), "Portable gray map Bilder", fkRaster},
      {"pbm", ClassOf<TPPMGraphic>(), "Portable bitmap Bilder", fkRaster},
      {"cel", ClassOf<TAutodeskGraphic>(), "", fkRaster},
      {"pic", ClassOf<TAutodeskGraphic>(), "", fkRaster},
      {"pcd", ClassOf<TPCDGraphic>(), "", fkRaster},
      {"gif", ClassOf<TGIFGraphic>(), "", fkRaster | fkMultiImage | fkAnimation},
      {"cut", ClassOf<TCUTGraphic>(), "", fkRaster},
      {"psp", ClassOf<TPSPGraphic>(), "", fkRaster | fkVector},
      {"pfr", ClassOf<TPSPGraphic>(), "Paintshop Pro Frames", fkRaster | fkVector},
      {"tub", ClassOf<TPSPGraphic>(), "Paintshop Pro Tubes", fkRaster | fkVector},
      {"png", ClassOf<TPNGGraphic>(), "", fkRaster},
      {"ged", ClassOf<TGEDGraphic>(), "", fkRaster},
  };
  const int first = PictureFormats->IndexOfExtension("tga");
  // A missing extension gives a negative index, so this and the next check keep the loop within
  // the list.
  ASSERT_GE(first, 0);
  ASSERT_LE(first + static_cast<int>(expected.size()), PictureFormats->ExtensionCount());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compares by position and not by lookup: the rows must form one unbroken block starting at
    // tga, and a row inserted or moved inside it fails from that point on.
    const TExtensionEntry& entry = PictureFormats->ExtensionAt(first + static_cast<int>(i));
    EXPECT_EQ(entry.Extension, expected[i].Extension) << i;
    EXPECT_EQ(entry.ClassEntry->GraphicClass, expected[i].GraphicClass) << expected[i].Extension;
    EXPECT_EQ(entry.Description, expected[i].Description) << expected[i].Extension;
    EXPECT_EQ(entry.FormatKinds, expected[i].Kinds) << expected[i].Extension;
  }
  // The description of the class itself, separate from those of its extensions: pfr and tub have
  // their own texts in the table above.
  EXPECT_EQ(PictureFormats->ClassAt(PictureFormats->IndexOfClass(ClassOf<TPSPGraphic>())).Description,
            "Paintshop Pro Bilder");
  EXPECT_EQ(PictureFormats->ClassAt(PictureFormats->IndexOfClass(ClassOf<TSGIGraphic>())).Description, "SGI Bilder");
}

}  // namespace
