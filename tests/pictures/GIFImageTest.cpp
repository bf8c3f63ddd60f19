// The GIF model and its reader: hand-built files for every block kind, the
// tolerant reader's warnings, the LZW decoder's edge cases (cut data,
// cycles in corrupt tables), the size limits, colour tables, frames,
// extensions and copying whole images.

#include "pictures/GIFImage.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "GIFTestBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace GifTestFiles;
using namespace GIFMessages;
using namespace std::string_literals;

// An image that records its warnings.
struct TLoaded {
  std::unique_ptr<TGIFImage> Image = std::make_unique<TGIFImage>();
  std::vector<std::string> Warnings;

  // The handler captures this, so a TLoaded must stay at its address for as long as its image can
  // warn. That is why LoadGifImage hands it out through a unique_ptr and never by value.
  TLoaded() {
    Image->OnWarning = [this](TObject*, TGIFSeverity, const std::string& message) { Warnings.push_back(message); };
  }
};

// Writing leaves the stream at its end, so it is rewound before it is returned. Without that a
// load would start behind the last byte.
TOwnedObject<TMemoryStream> StreamOf(const std::string& bytes) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

// A GIFException from the load passes through and destroys the half-read image with it. A test
// that needs what was read before the failure has to hold its own TLoaded, as
// FailedLoadRestoresTheStreamAndKeepsWhatWasRead does.
std::unique_ptr<TLoaded> LoadGifImage(const std::string& bytes) {
  auto loaded = std::make_unique<TLoaded>();
  TOwnedObject<TMemoryStream> stream = StreamOf(bytes);
  loaded->Image->LoadFromStream(stream.get());
  return loaded;
}

// The message a load raises, or "" when it loads.
std::string LoadError(const std::string& bytes) {
  try {
    // Only GIFException becomes a message. Another exception type leaves this function and fails
    // the calling test, so a wrong kind of error cannot pass as a load without error.
    LoadGifImage(bytes);
  } catch (const GIFException& e) {
    return e.Message();
  }
  return "";
}

// Copies the indexes row by row into a vector, so that a mismatch is printed as values. A frame
// without pixels gives an empty vector, and its Data() is not touched.
std::vector<std::uint8_t> FramePixels(const TGIFSubImage* frame) {
  if (frame->Empty())
    return {};
  return std::vector<std::uint8_t>(frame->Data(), frame->Data() + frame->DataSize());
}

// Each row starts two colours further than the one above. With width 3 and 4 colours the rows are
// 0 1 2, then 2 3 0, then 0 1 2 again, so neighbouring rows differ.
std::vector<std::uint8_t> RampPixels(unsigned width, unsigned height, unsigned colours) {
  std::vector<std::uint8_t> pixels;
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      pixels.push_back(std::uint8_t((x + 2 * y) % colours));
  return pixels;
}

// The pixels use the indexes 0 to 3, so a global table from Ramp(4) covers them. They are listed
// from top to bottom also for an interlaced image, which lets the tests compare with the same
// RampPixels in both cases.
TImage RampImage(unsigned width, unsigned height, bool interlaced = false) {
  TImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels = RampPixels(width, height, 4);
  image.Interlaced = interlaced;
  return image;
}

// A file of one image of the ramp picture.
std::string RampFile(unsigned width, unsigned height, bool interlaced = false) {
  return Header(width, height, Ramp(4)) + Image(RampImage(width, height, interlaced)) + kTrailer;
}

// An image descriptor without local table, followed by raw image data.
std::string RawImage(unsigned width, unsigned height, const std::string& data) {
  // The data must bring its own minimum code size byte and the closing empty sub-block, as Codes
  // delivers them. The packed byte is added as std::string(1, '\0') because a "\0" literal would
  // end at once and add nothing.
  return "\x2C" + Le16(0) + Le16(0) + Le16(width) + Le16(height) + std::string(1, '\0') + data;
}

// LZW codes packed least significant bit first, each with its own width,
// after the minimum code size byte, as sub-blocks.
std::string Codes(int minCodeSize, const std::vector<std::pair<unsigned, int>>& codes) {
  // For minimum size 2 and the 3-bit codes 4, 1, 2, 5 the first three make 4 + 1*8 + 2*64 = 140,
  // nine bits, so 0x8C goes out and one bit stays. Code 5 lands above that bit as 10, and the rest
  // is written as 0x0A. A code must fit its stated width, or its upper bits would run into the
  // next code.
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const auto& [code, width] : codes) {
    bits |= code << count;
    count += width;
    // At most 7 bits remain after this loop, so the next code, 13 bits at the widest here, still
    // fits the 32-bit buffer.
    while (count >= 8) {
      bytes += char(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0)
    bytes += char(bits & 0xFF);
  return std::string(1, char(minCodeSize)) + SubBlocks(bytes);
}

// An application extension with an 11-byte identifier and the given data
// sub-blocks.
std::string AppExtension(const std::string& identifier, const std::vector<std::string>& blocks) {
  // The size byte is fixed at 0x0B, so an identifier of another length shifts what follows; the
  // tests for other sizes write their bytes by hand. A block may hold 1 to 255 bytes: its length
  // is a single byte, and an empty block would read as the terminator.
  std::string bytes = "\x21\xFF\x0B" + identifier;
  for (const std::string& block : blocks)
    bytes += char(block.size()) + block;
  return bytes + '\0';
}

std::string Le32(std::uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

// The pixel is 1 and not 0, because 0 is also what the reader leaves where no code supplied a
// pixel. A 1 shows that the data was really decoded.
std::string OnePixel() {
  TImage image;
  image.Width = 1;
  image.Height = 1;
  image.Pixels = {1};
  return Image(image);
}

// ---------------------------------------------------------------------------
// Reading

TEST(GIFImageReader, ReadsScreenTablesFramesAndPixels) {
  TImage second;
  second.Left = 1;
  second.Top = 1;
  second.Width = 2;
  second.Height = 2;
  second.Pixels = {1, 0, 0, 1};
  second.LocalTable = Ramp(2);
  const auto loaded = LoadGifImage(Header(5, 3, Ramp(4)) + Image(RampImage(5, 3)) + Image(second) + kTrailer);
  TGIFImage& gif = *loaded->Image;

  EXPECT_TRUE(loaded->Warnings.empty());
  EXPECT_EQ(gif.Width(), 5);
  EXPECT_EQ(gif.Height(), 3);
  ASSERT_EQ(gif.Count(), 2);
  ASSERT_EQ(gif.GlobalColorMap()->Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TRgb expected = Ramp(4)[std::size_t(i)];
    const TGIFColor actual = gif.GlobalColorMap()->Colors()[std::size_t(i)];
    // The inner parentheses are needed: the preprocessor would take the commas between the braces
    // as separators of macro arguments.
    EXPECT_EQ((TRgb{actual.Red, actual.Green, actual.Blue}), expected) << i;
  }
  EXPECT_EQ(FramePixels(gif.Frame(0)), RampPixels(5, 3, 4));
  // This compares pointers. A frame without a local table uses the image's global map itself, not
  // a copy with equal colours, while the second frame below answers with its own.
  EXPECT_EQ(gif.Frame(0)->EffectiveColorMap(), gif.GlobalColorMap());

  const TGIFSubImage* frame = gif.Frame(1);
  EXPECT_EQ(frame->BoundsRect().Left, 1);
  EXPECT_EQ(frame->BoundsRect().Top, 1);
  EXPECT_EQ(frame->BoundsRect().Right, 3);
  EXPECT_EQ(frame->BoundsRect().Bottom, 3);
  EXPECT_EQ(FramePixels(frame), (std::vector<std::uint8_t>{1, 0, 0, 1}));
  EXPECT_EQ(frame->ColorMap()->Count(), 2);
  EXPECT_EQ(frame->EffectiveColorMap(), frame->ColorMap());
  // Coordinates count from the frame's corner and not from the screen's. (1, 1) is element 1*2 + 1
  // = 3 of {1, 0, 0, 1}, and (1, 0) is element 1, although the frame itself sits at (1, 1) on the
  // screen.
  EXPECT_EQ(frame->Pixels(1, 1), 1);
  EXPECT_EQ(frame->Pixels(1, 0), 0);
}

TEST(GIFImageReader, InterlacedFramesOfEveryHeightKeepTheirRows) {
  // Interlacing stores rows 0, 8, 16 first, then those from 4, from 2 and the odd ones. Small
  // heights leave passes empty: height 1 has only the first, height 2 skips the second and third,
  // height 5 is the first to use all four. Height 17 gives the first pass its third row.
  for (unsigned height = 1; height <= 17; ++height) {
    const auto loaded = LoadGifImage(RampFile(3, height, true));
    ASSERT_EQ(loaded->Image->Count(), 1) << height;
    EXPECT_TRUE(loaded->Image->Frame(0)->Interlaced());
    EXPECT_EQ(FramePixels(loaded->Image->Frame(0)), RampPixels(3, height, 4)) << "height " << height;
  }
}

TEST(GIFImageReader, SignatureMayFollowAFourBytePrefixOnly) {
  // The valid file is varied at its front only. Exactly four leading bytes of any content may
  // precede the signature, three or five may not, and lower case letters pass. The last case keeps
  // the 6 signature bytes and 3 of the screen descriptor, so the signature is accepted and the
  // descriptor fails.
  const std::string file = RampFile(2, 2);
  struct {
    std::string Bytes;
    std::string Error;
  } cases[] = {
      {file, ""},
      {std::string(4, '\0') + file, ""},
      {"gif" + file.substr(3), ""},
      {"MacB" + file, ""},
      {std::string(3, '\0') + file, SInvalidSignature},
      {std::string(5, '\0') + file, SInvalidSignature},
      {"GIX" + file.substr(3), SInvalidSignature},
      {"", SInvalidSignature},
      {file.substr(0, 9), SPrematureEnd},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadError(c.Bytes), c.Error) << c.Bytes.size() << " bytes";
}

TEST(GIFImageReader, FailedLoadRestoresTheStreamAndKeepsWhatWasRead) {
  const std::string file = Header(2, 2, Ramp(4)) + Image(RampImage(2, 2)) + "\x21\x42\x01x\0" + kTrailer;
  TLoaded loaded;
  TOwnedObject<TMemoryStream> stream = StreamOf("abc" + file);
  // Loading starts behind a 3-byte prefix, so a reader that went back to 0 after the error,
  // instead of to where it began, would show up below.
  stream->SetPosition(3);
  try {
    loaded.Image->LoadFromStream(stream.get());
    FAIL() << "loaded";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), SUnknownExtension);
  }
  EXPECT_EQ(stream->GetPosition(), 3);
  // The frame read before the unknown extension stays in the image. A caller that catches the
  // error therefore has to expect an image with partial content, not an empty one.
  EXPECT_EQ(loaded.Image->Count(), 1);
  EXPECT_EQ(FramePixels(loaded.Image->Frame(0)), RampPixels(2, 2, 4));
}

TEST(GIFImageReader, LoadingReportsProgressAndEndsAtZeroOnFailure) {
  struct TEvent {
    TProgressStage Stage;
    int Percent;
    std::string Message;
  };
  for (const bool broken : {false, true}) {
    TGIFImage gif;
    std::vector<TEvent> events;
    gif.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                         const std::string& message) { events.push_back({stage, percent, message}); };
    // The broken file is the bare signature: the load gets past the check of the first six bytes
    // and fails at the missing screen descriptor, after progress has started.
    TOwnedObject<TMemoryStream> stream = StreamOf(broken ? std::string("GIF89a") : RampFile(2, 2));
    if (broken)
      EXPECT_THROW(gif.LoadFromStream(stream.get()), GIFException);
    else
      gif.LoadFromStream(stream.get());
    // With a single event, front and back would be the same one. Two are the least that make the
    // checks of start and end independent.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().Stage, psStarting);
    EXPECT_EQ(events.front().Percent, 0);
    EXPECT_EQ(events.front().Message, SLoading);
    EXPECT_EQ(events.back().Stage, psEnding);
    EXPECT_EQ(events.back().Percent, broken ? 0 : 100);
  }
}

TEST(GIFImageReader, MissingTrailerAndZeroBytesBetweenBlocksAreAccepted) {
  const std::string header = Header(2, 2, Ramp(4));
  const std::string image = Image(RampImage(2, 2));
  // The s suffix keeps the zero bytes. As plain literals they would be empty strings, and the
  // third file would have no stray bytes between its blocks.
  for (const std::string& file : {header + image, header + image + image, header + "\0\0"s + image + "\0\0\0"s +
                                                                               image + "\0"s + kTrailer}) {
    const auto loaded = LoadGifImage(file);
    EXPECT_GE(loaded->Image->Count(), 1);
    // gtest evaluates the streamed part only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(loaded->Warnings.empty()) << loaded->Warnings.front();
  }
  EXPECT_EQ(LoadGifImage(header + "\0\0"s + image + "\0\0\0"s + image + "\0"s + kTrailer)->Image->Count(), 2);
}

TEST(GIFImageReader, ExtensionsAfterTheLastImageMakeAFrameWithoutPixels) {
  const auto loaded = LoadGifImage(Header(2, 2, Ramp(4)) + Image(RampImage(2, 2)) + Comment("end") + kTrailer);
  // The comment belongs to no image that follows, so the reader puts it into a frame of its own.
  // Code that walks the frames has to allow for one with width 0 and no pixels, and Count() can
  // exceed the number of image blocks.
  ASSERT_EQ(loaded->Image->Count(), 2);
  EXPECT_TRUE(loaded->Warnings.empty());
  const TGIFSubImage* last = loaded->Image->Frame(1);
  EXPECT_TRUE(last->Empty());
  EXPECT_EQ(last->Width(), 0);
  ASSERT_EQ(last->Extensions()->Count(), 1);
  EXPECT_EQ(dynamic_cast<TGIFCommentExtension*>(last->Extensions()->Extensions(0))->Comment(),
            std::vector<std::string>{"end"});
}

TEST(GIFImageReader, UnknownBlockTypeStopsWithTwoWarningsAndKeepsTheFrames) {
  const std::string image = Image(RampImage(2, 2));
  // The second image stands behind the unknown byte and is not read, hence the count of 1. The
  // reader does not search for the next block, and since it stopped somewhere other than at a
  // trailer, the second warning follows the first.
  const auto loaded = LoadGifImage(Header(2, 2, Ramp(4)) + image + "\x99" + image + kTrailer);
  EXPECT_EQ(loaded->Image->Count(), 1);
  EXPECT_EQ(loaded->Warnings, (std::vector<std::string>{SUnknownBlockType, SInvalidTrailer}));
}

TEST(GIFImageReader, PixelsWithoutCodeKeepTheFillValue) {
  // Codes of a 4 x 2 frame with minimum code size 2: clear, 1, 2, end.
  const std::string twoPixels = Codes(2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
  struct {
    std::string Extensions;
    std::uint8_t Fill;
  } cases[] = {{"", 0}, {GraphicControl(3), 3}, {GraphicControl(3, false), 0}};
  // Only two of the eight pixels have a code. The other six take the transparent index when the
  // graphic control marks one, giving 1 2 3 3 3 3 3 3, and 0 without a graphic control or when its
  // transparency is off, as in the third case.
  for (const auto& c : cases) {
    const auto loaded = LoadGifImage(Header(4, 2, Ramp(4)) + c.Extensions + RawImage(4, 2, twoPixels) + kTrailer);
    ASSERT_EQ(loaded->Image->Count(), 1);
    std::vector<std::uint8_t> expected(8, c.Fill);
    expected[0] = 1;
    expected[1] = 2;
    EXPECT_EQ(FramePixels(loaded->Image->Frame(0)), expected) << int(c.Fill);
  }
}

TEST(GIFImageReader, FileCutInsideTheDataWarnsAndFillsTheRest) {
  const std::string file = RampFile(40, 40);
  const auto loaded = LoadGifImage(file.substr(0, file.size() - 60));
  ASSERT_EQ(loaded->Image->Count(), 1);
  const std::vector<std::uint8_t> pixels = FramePixels(loaded->Image->Frame(0));
  const std::vector<std::uint8_t> ramp = RampPixels(40, 40, 4);
  EXPECT_EQ(pixels.front(), ramp.front());
  EXPECT_EQ(pixels.back(), 0);
  // Guards the check above: the last ramp pixel is (39 + 2*39) % 4 = 1, so a 0 in that place comes
  // from the fill and not from the picture. If the size or the colours change, this tells whether
  // the test still proves anything.
  EXPECT_NE(ramp.back(), 0);
  EXPECT_NE(std::find(loaded->Warnings.begin(), loaded->Warnings.end(), SPrematureEnd), loaded->Warnings.end());
}

TEST(GIFImageReader, DataAfterTheLastPixelIsSkippedToTheNextBlock) {
  // A 1 x 1 frame whose data holds 600 pixels (several sub-blocks), and one
  // without end code; the frames after them still read.
  TImage extra;
  extra.Width = 1;
  extra.Height = 1;
  extra.Pixels.assign(600, 2);
  // The clear code and one pixel take 6 bits, so the data is the single byte 0x0C, with no end
  // code after the pixel. The reader must be content with a full frame and find the next block by
  // itself.
  const std::string noEnd = RawImage(1, 1, Codes(2, {{4, 3}, {1, 3}}));
  const auto loaded = LoadGifImage(Header(1, 1, Ramp(4)) + Image(extra) + noEnd + OnePixel() + kTrailer);
  ASSERT_EQ(loaded->Image->Count(), 3);
  EXPECT_TRUE(loaded->Warnings.empty()) << loaded->Warnings.front();
  EXPECT_EQ(FramePixels(loaded->Image->Frame(0)), std::vector<std::uint8_t>{2});
  EXPECT_EQ(FramePixels(loaded->Image->Frame(1)), std::vector<std::uint8_t>{1});
  EXPECT_EQ(FramePixels(loaded->Image->Frame(2)), std::vector<std::uint8_t>{1});
}

TEST(GIFImageReader, CorruptCodeTablesFailInsteadOfLooping) {
  // In LZW each code after the first adds an entry whose prefix is the code before it. In the
  // first case 7 fills entry 6, then 1 fills entry 7 with prefix 7; eight entries now exist, so
  // the last code has 4 bits, and following it never ends. In the second case 11 fills entry 11
  // with prefix 12, and 1 fills entry 12 with prefix 11. The last code 11 then runs between the
  // two.
  struct {
    const char* Name;
    std::string Data;
    std::string Error;
  } cases[] = {
      // Code 7 given before it exists, so entry 7 is made with itself as prefix.
      {"self prefix", Codes(2, {{4, 3}, {0, 3}, {7, 3}, {1, 3}, {7, 4}}), SCircularTableEntry},
      // Entries 11 and 12 end up as each other's prefix.
      {"two-entry cycle", Codes(3, {{8, 4}, {0, 4}, {12, 4}, {11, 4}, {1, 4}, {11, 4}}), SCircularTableEntry},
      {"code size above 12 bits", Codes(12, {{0, 13}}), SInvalidData},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadError(Header(16, 1, Ramp(4)) + RawImage(16, 1, c.Data) + kTrailer), c.Error) << c.Name;
}

TEST(GIFImageReader, DamagedFilesLoadOrFailCleanly) {
  // Every block kind once, then damaged in place, cut short and grown.
  TImage local = RampImage(7, 5, true);
  local.LocalTable = Ramp(8);
  local.Left = 1;
  // The literal "\x02" is kept apart from "ab" because a and b are hex digits and would be taken
  // into the escape. The suffix applies to the joined literal and keeps its closing zero.
  const std::string file = Header(9, 6, Ramp(4)) + AppExtension("NETSCAPE2.0", {"\x01\x00\x00"s}) +
                           Comment("damage") + GraphicControl(1) + Image(RampImage(9, 6)) +
                           "\x21\x01\x0C"s + std::string(12, '\x01') + "\x02" "ab\0"s +
                           AppExtension("XMP DataXMP", {"abc"}) + Image(local) + kTrailer;
  // The undamaged file has to load first. Otherwise the rounds below could fail at the same early
  // place each time and never reach the later blocks.
  ASSERT_EQ(LoadError(file), "");
  // The seed is fixed, and std::mt19937 yields the same sequence on each platform, so a failing
  // round can be repeated. Another seed or another order of the random() calls makes different
  // files.
  std::mt19937 random(20261214);
  for (int round = 0; round < 600; ++round) {
    std::string damaged = file;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = char(random()); break;
        // At least one byte remains after a cut, so the remainder by damaged.size() in the next
        // edit never divides by zero.
        case 1: damaged.resize(at + 1); break;
        default: damaged.insert(at, 1, char(random())); break;
      }
    }
    try {
      // Loading and raising a GIFException both count as a pass. What fails the test is another
      // exception, a crash or a load that does not return.
      LoadGifImage(damaged);
    } catch (const GIFException&) {
    }
  }
}

TEST(GIFImageReader, FrameSizesAreCheckedBeforePixelsAreAllocated) {
  // Clear and end code only, so a file of a few dozen bytes can claim any frame size. 65535 x
  // 65535 would be 4,294,836,225 pixels, more than a signed 32-bit product can hold.
  const std::string data = Codes(2, {{4, 3}, {5, 3}});
  EXPECT_EQ(LoadError(Header(1, 1, Ramp(4)) + RawImage(65535, 65535, data)), SPictureTooLarge);
  // A frame of size 0 takes the screen's size.
  EXPECT_EQ(LoadError(Header(65535, 65535, Ramp(4)) + RawImage(0, 0, data)), SPictureTooLarge);
  EXPECT_EQ(LoadError(Header(100, 100, Ramp(4)) + RawImage(0, 100, data) + RawImage(100, 0, data)), "");
  // Each frame fits, both together do not.
  const std::string half = RawImage(16384, 8193, data);
  // One frame has 16384 * 8193 = 134,234,112 pixels and loads within the limit, two have
  // 268,468,224 and do not. The limit therefore applies to the sum over the frames, not to each
  // frame alone.
  EXPECT_EQ(LoadError(Header(16384, 8193, Ramp(4)) + half + half), SPictureTooLarge);
}

TEST(GIFImageReader, ZeroSizedFramesTakeTheScreenSizeWithAWarning) {
  const std::string data = Codes(2, {{4, 3}, {5, 3}});
  const auto loaded = LoadGifImage(Header(3, 2, Ramp(4)) + RawImage(0, 0, data) + kTrailer);
  ASSERT_EQ(loaded->Image->Count(), 1);
  EXPECT_EQ(loaded->Image->Frame(0)->Width(), 3);
  EXPECT_EQ(loaded->Image->Frame(0)->Height(), 2);
  // The data holds no pixel at all, yet the substituted size is the only thing warned about.
  // Pixels without code are filled silently.
  EXPECT_EQ(loaded->Warnings, std::vector<std::string>{SExceedsScreen});
}

// ---------------------------------------------------------------------------
// Extensions

TEST(GIFImageExtensions, EveryKindIsReadIntoItsClass) {
  // A sub-block holds at most 255 bytes, so these 300 are stored as 255 and 45. The model keeps
  // each sub-block as one line, which is why two lines are expected below.
  const std::string comment(300, 'c');
  // The packed byte is 8 + 2 + 1 = 11: disposal 2 from bit 2 upwards, user input in bit 1,
  // transparency in bit 0. The delay 25 and the transparent index 2 follow, four bytes together.
  const std::string gce = "\x21\xF9\x04"s + char((2 << 2) | 2 | 1) + Le16(25) + "\x02\0"s;
  const std::string text = "\x21\x01\x0C"s + Le16(1) + Le16(2) + Le16(30) + Le16(8) + "\x06\x08\x01\x00"s +
                           "\x05Hello\x03you\0"s;
  // The first byte of each sub-block tells what it carries: 1 is followed by the loop count in two
  // bytes, 2 by the buffer size in four. Both end up in the same extension object.
  const std::string loop = AppExtension("NETSCAPE2.0", {"\x01"s + Le16(7), "\x02"s + Le32(1024)});
  const std::string unknown = AppExtension("XMP DataXMP", {"abc", "de"});
  const auto loaded = LoadGifImage(Header(2, 2, Ramp(4)) + Comment(comment) + gce + text + loop + unknown +
                           Image(RampImage(2, 2)) + kTrailer);
  ASSERT_EQ(loaded->Image->Count(), 1);
  TGIFSubImage* frame = loaded->Image->Frame(0);
  TGIFExtensionList* list = frame->Extensions();
  ASSERT_EQ(list->Count(), 5);
  EXPECT_TRUE(loaded->Warnings.empty());

  auto* c = dynamic_cast<TGIFCommentExtension*>(list->Extensions(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Comment(), (std::vector<std::string>{comment.substr(0, 255), comment.substr(255)}));

  auto* g = dynamic_cast<TGIFGraphicControlExtension*>(list->Extensions(1));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Delay(), 25);
  EXPECT_EQ(g->Disposal(), dmBackground);
  EXPECT_TRUE(g->UserInput());
  EXPECT_TRUE(g->Transparent());
  EXPECT_EQ(g->TransparentColorIndex(), 2);
  EXPECT_EQ(frame->GraphicControlExtension(), g);
  EXPECT_TRUE(frame->Transparent());

  auto* t = dynamic_cast<TGIFTextExtension*>(list->Extensions(2));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Block().Left, 1);
  EXPECT_EQ(t->Block().Top, 2);
  EXPECT_EQ(t->Block().Width, 30);
  EXPECT_EQ(t->Block().Height, 8);
  EXPECT_EQ(t->Block().CharWidth, 6);
  EXPECT_EQ(t->Block().CharHeight, 8);
  EXPECT_EQ(t->Block().ForegroundColorIndex, 1);
  EXPECT_EQ(t->Text(), (std::vector<std::string>{"Hello", "you"}));

  auto* l = dynamic_cast<TGIFAppExtNSLoop*>(list->Extensions(3));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Loops(), 7);
  EXPECT_EQ(l->BufferSize(), 1024u);

  auto* u = dynamic_cast<TGIFUnknownAppExtension*>(list->Extensions(4));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->IdentifierText(), "XMP DataXMP");
  ASSERT_EQ(u->Blocks().size(), 2u);
  EXPECT_EQ(std::string(u->Blocks()[0]->Data().begin(), u->Blocks()[0]->Data().end()), "abc");
  EXPECT_EQ(std::string(u->Blocks()[1]->Data().begin(), u->Blocks()[1]->Data().end()), "de");

  EXPECT_EQ(frame->RequiredVersion(), gvGIF89a);
}

TEST(GIFImageExtensions, ApplicationBlocksAreResolvedByIdentifierAndSize) {
  struct {
    const char* Name;
    std::string Bytes;
    TGIFExtensionClass Class;
  } cases[] = {
      {"NETSCAPE2.0", AppExtension("NETSCAPE2.0", {"\x01\x00\x00"s}), ClassOf<TGIFAppExtNSLoop>()},
      {"ANIMEXTS1.0", AppExtension("ANIMEXTS1.0", {"\x01\x03\x00"s}), ClassOf<TGIFAppExtNSLoop>()},
      {"unregistered", AppExtension("ICCRGBG1012", {"xyz"}), ClassOf<TGIFUnknownAppExtension>()},
      // A writer that counted the identifier as 10 bytes: the 11th is the first
      // sub-block's size, read again as such.
      {"size 10", "\x21\xFF\x0A" "ABCDEFGH12" "\x03xyz\0"s, ClassOf<TGIFUnknownAppExtension>()},
      {"size 14", "\x21\xFF\x0E" "ABCDEFGH123abc" "\x03xyz\0"s, ClassOf<TGIFApplicationExtension>()},
  };
  for (const auto& c : cases) {
    const auto loaded = LoadGifImage(Header(1, 1, Ramp(4)) + c.Bytes + OnePixel() + kTrailer);
    ASSERT_EQ(loaded->Image->Count(), 1) << c.Name;
    ASSERT_EQ(loaded->Image->Frame(0)->Extensions()->Count(), 1) << c.Name;
    EXPECT_EQ(loaded->Image->Frame(0)->Extensions()->Extensions(0)->ClassType(), c.Class) << c.Name;
    // The pixel is checked along with the class, because it comes out right only if the reader
    // consumed exactly the extension's bytes and met the image at its first byte.
    EXPECT_EQ(FramePixels(loaded->Image->Frame(0)), std::vector<std::uint8_t>{1}) << c.Name;
    EXPECT_TRUE(loaded->Warnings.empty()) << c.Name;
  }
  // Picks the "size 10" case by its position, so a case inserted before it has to move this index
  // as well.
  const auto tenBytes = LoadGifImage(Header(1, 1, Ramp(4)) + cases[3].Bytes + OnePixel());
  auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(tenBytes->Image->Frame(0)->Extensions()->Extensions(0));
  ASSERT_NE(unknown, nullptr);
  // The identifier takes eleven bytes even here, so its last one is the size byte 3 of the
  // sub-block. That byte is then read a second time as a size, which is why the block below still
  // has its three bytes.
  EXPECT_EQ(unknown->IdentifierText(), "ABCDEFGH12\x03");
  ASSERT_EQ(unknown->Blocks().size(), 1u);
  EXPECT_EQ(unknown->Blocks()[0]->Size(), 3);
}

TEST(GIFImageExtensions, MalformedExtensionsRaiseTheirErrors) {
  struct {
    const char* Name;
    std::string Bytes;
    std::string Error;
  } cases[] = {
      {"unknown label", "\x21\x42\x01x\0"s, SUnknownExtension},
      {"application block size 5", "\x21\xFF\x05" "ABCDE\0"s, SUnsupportedAppBlockSize},
      {"loop count in 2 bytes", AppExtension("NETSCAPE2.0", {"\x01\x05"}), SInvalidData},
      {"buffer size in 4 bytes", AppExtension("NETSCAPE2.0", {"\x02\x05\x00\x00"s}), SInvalidData},
      {"text block cut", "\x21\x01\x0C\x00\x00"s, SPrematureEnd},
      {"comment cut", "\x21\xFE\x09short"s, SPrematureEnd},
      {"label missing", "\x21"s, SPrematureEnd},
  };
  // No image follows the extension, so the error must come from the extension itself. The two loop
  // cases have well-formed sub-blocks that are too short for their kind: 2 bytes where the count
  // needs 3, and 4 where the buffer size needs 5.
  for (const auto& c : cases)
    EXPECT_EQ(LoadError(Header(1, 1, Ramp(4)) + c.Bytes), c.Error) << c.Name;
}

TEST(GIFImageExtensions, ShortGraphicControlBlockOnlyWarns) {
  // The block announces four bytes, but the file ends after the first, 0x01, which has the
  // transparency bit set. The extension is kept with its frame, but the incomplete block takes no
  // effect: neither it nor the frame becomes transparent.
  const auto loaded = LoadGifImage(Header(1, 1, Ramp(4)) + "\x21\xF9\x04\x01"s);
  ASSERT_EQ(loaded->Image->Count(), 1);
  auto* gce = loaded->Image->Frame(0)->GraphicControlExtension();
  ASSERT_NE(gce, nullptr);
  EXPECT_FALSE(gce->Transparent());
  EXPECT_FALSE(loaded->Image->Frame(0)->Transparent());
  EXPECT_EQ(loaded->Warnings, std::vector<std::string>{SPrematureEnd});
}

TEST(GIFImageExtensions, BetweenBlocksAStrayByteEndsTheExtensionsWithAWarning) {
  // After the comment a 0x2B, which is neither introducer nor separator: the
  // frame stops reading extensions and reads a descriptor from there.
  const auto loaded = LoadGifImage(Header(1, 1, Ramp(4)) + Comment("x") + "\x2B" + OnePixel().substr(1) + kTrailer);
  ASSERT_GE(loaded->Image->Count(), 1);
  ASSERT_FALSE(loaded->Warnings.empty());
  EXPECT_EQ(loaded->Warnings.front(), SInvalidExtensionIntroducer);
}

TEST(GIFImageExtensions, GraphicControlTiesToItsFrame) {
  TGIFImage gif;
  auto* frame = new TGIFSubImage(&gif);
  // The frame belongs to the image from here on, and the extensions added below belong to the
  // frame's list, so the test frees none of them at its end.
  gif.AddFrame(frame);
  // Two colours make 1 the highest valid transparent index. Index 2 below is therefore replaced by
  // 0 with a warning, where the colour map's DeleteColor would raise.
  frame->ColorMap()->AddColor(TGIFColor{0, 0, 0});
  frame->ColorMap()->AddColor(TGIFColor{255, 255, 255});
  std::vector<std::string> warnings;
  gif.OnWarning = [&](TObject*, TGIFSeverity, const std::string& message) { warnings.push_back(message); };

  auto* first = new TGIFGraphicControlExtension(frame);
  frame->Extensions()->Add(first);
  auto* second = new TGIFGraphicControlExtension(frame);
  frame->Extensions()->Add(second);
  EXPECT_EQ(frame->GraphicControlExtension(), first);

  first->SetTransparentColorIndex(1);
  EXPECT_EQ(first->TransparentColorIndex(), 1);
  EXPECT_TRUE(warnings.empty());
  first->SetTransparentColorIndex(2);
  EXPECT_EQ(first->TransparentColorIndex(), 0);
  EXPECT_EQ(warnings, std::vector<std::string>{SInvalidColorIndex});

  first->SetDisposal(3);
  EXPECT_EQ(first->Disposal(), dmPrevious);
  first->SetDisposal(7);
  EXPECT_EQ(first->Block().PackedFields >> 2, 7);
  first->SetTransparent(true);
  EXPECT_TRUE(frame->Transparent());

  delete first;  // takes itself out of the list
  EXPECT_EQ(frame->Extensions()->Count(), 1);
  // The second graphic control is still in the list but does not take over. The frame refers to
  // the one added first, and once that is gone it has none.
  EXPECT_EQ(frame->GraphicControlExtension(), nullptr);
  EXPECT_FALSE(frame->Transparent());

  // An opaque one leaves no dangling reference either.
  auto* opaque = new TGIFSubImage(&gif);
  gif.AddFrame(opaque);
  opaque->Extensions()->Add(new TGIFGraphicControlExtension(opaque));
  ASSERT_NE(opaque->GraphicControlExtension(), nullptr);
  // Removal through the list is the other way an extension can go; above it was deleted directly.
  // Both have to clear the frame's reference.
  opaque->Extensions()->Delete(0);
  EXPECT_EQ(opaque->GraphicControlExtension(), nullptr);
}

TEST(GIFImageExtensions, LaterRegistrationsWin) {
  // A list of its own, so the registrations made here do not reach the process-wide
  // ExtensionList() queried at the end.
  TAppExtensionList list;
  list.Add(std::string("ABCDEFGH1.0"), ClassOf<TGIFUnknownAppExtension>());
  list.Add(std::string("ABCDEFGH1.0"), ClassOf<TGIFAppExtNSLoop>());
  TGIFApplicationIdentifier id{};
  std::memcpy(id.data(), "ABCDEFGH1.0", 11);
  EXPECT_EQ(list.Find(id), ClassOf<TGIFAppExtNSLoop>());
  // Removing the later class uncovers the earlier registration for the same identifier, so adding
  // had not overwritten it.
  list.Remove(ClassOf<TGIFAppExtNSLoop>());
  EXPECT_EQ(list.Find(id), ClassOf<TGIFUnknownAppExtension>());
  // Turns the identifier into "ABCDEFGH1.1". A difference in the last of the eleven bytes is
  // enough for no match, so the version part counts too.
  id[10] = '1';
  EXPECT_EQ(list.Find(id), nullptr);

  EXPECT_EQ(ExtensionList().Find(bsGraphicControlExtension), ClassOf<TGIFGraphicControlExtension>());
  EXPECT_EQ(ExtensionList().Find(0x42), nullptr);
}

// ---------------------------------------------------------------------------
// Colour tables

TEST(GIFColorMap, BitCountAndCapacityFollowTheCount) {
  struct {
    int Count, Bits, Capacity;
  } cases[] = {{0, 0, 0},   {1, 1, 16},   {2, 1, 16},   {3, 2, 16},   {4, 2, 16},    {5, 3, 16},
               {16, 4, 16}, {17, 5, 32},  {33, 6, 64},  {129, 8, 160}, {200, 8, 224}, {256, 8, 256}};
  // The bit count is the smallest that can index the colours, but at least 1 once there is one: 17
  // colours need 5 bits, 129 need 8. The capacity is 16 up to 16 colours, and in the cases above
  // that the count rounded up to a multiple of 32, so 129 gives 160 and 200 gives 224.
  for (const auto& c : cases) {
    TGIFImage gif;
    TGIFColorMap* map = gif.GlobalColorMap();
    for (int i = 0; i < c.Count; ++i)
      map->AddColor(TGIFColor{std::uint8_t(i), 0, 0});
    EXPECT_EQ(map->BitCount(), c.Bits) << c.Count;
    EXPECT_EQ(map->Capacity(), c.Capacity) << c.Count;
  }
}

TEST(GIFColorMap, AddFindDeleteAndLookUpColours) {
  TGIFImage gif;
  std::vector<std::string> warnings;
  gif.OnWarning = [&](TObject*, TGIFSeverity, const std::string& message) { warnings.push_back(message); };
  TGIFColorMap* map = gif.GlobalColorMap();
  // EXPECT_THROW checks only the type, so the inner handler compares the message and throws again.
  // An empty table raises because there is no colour to fall back to; a table with colours only
  // warns, as shown further down.
  EXPECT_THROW(
      {
        try {
          map->ColorAt(0);
        } catch (const GIFException& e) {
          EXPECT_EQ(e.Message(), SColorTableEmpty);
          throw;
        }
      },
      GIFException);

  const TGIFColor red{255, 0, 0}, blue{0, 0, 255};
  map->AddColor(red);
  map->AddColor(blue);
  map->AddColor(red);
  EXPECT_EQ(map->FindColor(red), 2);  // unsorted: searched from the end
  map->SetSorted(true);
  EXPECT_EQ(map->FindColor(red), 0);  // sorted: the most used first
  EXPECT_EQ(map->AddUniqueColor(blue), 1);
  EXPECT_EQ(map->AddUniqueColor(TGIFColor{1, 2, 3}), 3);
  // The new colour is appended at index 3, which breaks an order by use, so adding it takes back
  // the sorted mark. Finding blue the line before added nothing.
  EXPECT_FALSE(map->Sorted());
  EXPECT_EQ(map->FindColor(TGIFColor{9, 9, 9}), -1);

  EXPECT_EQ(map->ColorAt(9), red);
  EXPECT_EQ(warnings, std::vector<std::string>{SInvalidColorIndex});
  // TColor keeps blue in the highest of its three bytes and red in the lowest, so pure blue reads
  // 0xFF0000.
  EXPECT_EQ(map->Colors(1), TColor(0xFF0000));

  map->DeleteColor(0);
  EXPECT_EQ(map->Count(), 3);
  EXPECT_EQ(map->ColorAt(0), blue);
  try {
    map->DeleteColor(3);
    ADD_FAILURE() << "deleted";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), SInvalidColorIndex);
  }

  // Adds the same black again and again: AddColor accepts duplicates, and only AddUniqueColor
  // looks for an existing entry. The loop depends on that to reach 256.
  while (map->Count() < 256)
    map->AddColor(TGIFColor{});
  try {
    map->AddColor(red);
    ADD_FAILURE() << "added a 257th colour";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), SColorTableOverflow);
  }
}

TEST(GIFColorMap, PalettesAndQuadsConvert) {
  TGIFImage gif;
  TGIFColorMap* map = gif.GlobalColorMap();
  EXPECT_EQ(map->CreatePaletteHandle(), nullptr);
  // Quads store blue first, so {1, 2, 3, 0} becomes red 3, green 2, blue 1. Palette entries start
  // with red, and thus the second quad comes out below as 6, 5, 4.
  map->LoadFromRGBQuads(std::vector<TRGBQuad>{{1, 2, 3, 0}, {4, 5, 6, 0}});
  ASSERT_EQ(map->Count(), 2);
  EXPECT_EQ(map->ColorAt(0), (TGIFColor{3, 2, 1}));
  const TPaletteHandle palette = map->CreatePaletteHandle();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->size(), 2u);
  EXPECT_EQ((*palette)[1], (TPaletteEntry{6, 5, 4, 4}));

  TGIFImage other;
  other.GlobalColorMap()->LoadFromPalette(palette);
  EXPECT_EQ(other.GlobalColorMap()->Colors(), map->Colors());
}

// ---------------------------------------------------------------------------
// Frames and the image

TEST(GIFSubImage, PixelAccessChecksCoordinatesAndContent) {
  TGIFImage gif;
  TGIFSubImage frame(&gif);
  auto message = [](auto&& action) {
    try {
      action();
    } catch (const GIFException& e) {
      return e.Message();
    }
    return std::string();
  };
  EXPECT_EQ(message([&] { frame.Pixels(0, 0); }), SInvalidPixelCoordinates);
  frame.SetBounds(0, 0, 3, 2);
  EXPECT_EQ(FramePixels(&frame), std::vector<std::uint8_t>(6, 0));
  frame.ScanLine(1)[2] = 9;
  EXPECT_EQ(frame.Pixels(2, 1), 9);
  EXPECT_EQ(message([&] { frame.Pixels(3, 0); }), SInvalidPixelCoordinates);
  EXPECT_EQ(message([&] { frame.Pixels(0, -1); }), SInvalidPixelCoordinates);
  EXPECT_EQ(message([&] { frame.ScanLine(2); }), SInvalidPixelCoordinates);
  // Drops the pixels but leaves the bounds at 3 x 2, so (0, 0) is still a valid coordinate and the
  // error changes to SImageEmpty. The frame at the start had no bounds either, and the coordinates
  // failed first.
  frame.SetData({});
  EXPECT_EQ(message([&] { frame.Pixels(0, 0); }), SImageEmpty);
}

TEST(GIFSubImage, BoundsBeyondTheScreenEnlargeIt) {
  struct {
    int ScreenWidth, ScreenHeight;
    TRect Bounds;
    std::vector<std::string> Warnings;
    int Width, Height;
  } cases[] = {
      {10, 10, {5, 5, 15, 15}, {SScreenWidthTooSmall, SScreenHeightTooSmall, SExceedsScreen}, 15, 15},
      {10, 10, {0, 5, 10, 12}, {SScreenHeightTooSmall, SExceedsScreen}, 10, 12},
      {0, 0, {2, 3, 6, 7}, {SExceedsScreen}, 6, 7},
      {10, 10, {1, 1, 9, 9}, {}, 10, 10},
  };
  // Right and bottom are exclusive, so bounds ending at 15 need a screen of 15. The two "too
  // small" warnings come only for a screen that already had a size; one of 0 x 0 simply grows to 6
  // x 7. The order of the warnings is part of the check.
  for (const auto& c : cases) {
    TGIFImage gif;
    gif.Header()->SetWidth(c.ScreenWidth);
    gif.Header()->SetHeight(c.ScreenHeight);
    std::vector<std::string> warnings;
    gif.OnWarning = [&](TObject*, TGIFSeverity, const std::string& message) { warnings.push_back(message); };
    auto* frame = new TGIFSubImage(&gif);
    gif.AddFrame(frame);
    frame->SetBoundsRect(c.Bounds);
    EXPECT_EQ(warnings, c.Warnings);
    EXPECT_EQ(gif.Width(), c.Width);
    EXPECT_EQ(gif.Height(), c.Height);
    EXPECT_EQ(frame->DataSize(), std::int64_t(c.Bounds.Width()) * c.Bounds.Height());
  }
}

TEST(GIFImage, ScreenCannotShrinkBelowItsFrames) {
  const auto loaded = LoadGifImage(Header(5, 4, Ramp(4)) + Image(RampImage(5, 4)) + kTrailer);
  TGIFImage& gif = *loaded->Image;
  // The screen grows for a frame but does not shrink below one: 4 is less than the frame's 5 and
  // raises, 7 passes. The width checked after the loop relies on 7 being the last entry.
  for (const auto& [width, error] : std::vector<std::pair<int, std::string>>{{4, SScreenWidthTooSmall}, {7, ""}}) {
    try {
      gif.SetWidth(width);
      EXPECT_EQ(error, "");
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), error);
    }
  }
  EXPECT_EQ(gif.Width(), 7);
  EXPECT_THROW(gif.SetHeight(3), GIFException);
  gif.SetHeight(4);
  EXPECT_EQ(gif.Height(), 4);
}

TEST(GIFImage, VersionFollowsWhatTheBlocksNeed) {
  TGIFImage gif;
  EXPECT_EQ(gif.Header()->RequiredVersion(), gvGIF87a);
  gif.Header()->SetAspectRatio(49);
  EXPECT_EQ(gif.Header()->RequiredVersion(), gvGIF89a);
  // Takes the aspect ratio back, so that the next requirement for GIF89a can only come from the
  // sorted colour map.
  gif.Header()->SetAspectRatio(0);
  gif.GlobalColorMap()->AddColor(TGIFColor{});
  gif.GlobalColorMap()->SetSorted(true);
  EXPECT_EQ(gif.Header()->RequiredVersion(), gvGIF89a);

  TGIFSubImage frame(&gif);
  EXPECT_EQ(frame.RequiredVersion(), gvGIF87a);
  frame.Extensions()->Add(new TGIFCommentExtension(&frame));
  EXPECT_EQ(frame.RequiredVersion(), gvGIF89a);
}

TEST(GIFImage, AddFrameTakesFramesAndRejectsOtherObjects) {
  TGIFImage gif;
  auto* own = new TGIFSubImage(&gif);
  EXPECT_EQ(gif.AddFrame(own), 0);
  EXPECT_EQ(gif.Frame(0), own);

  TGIFImage other;
  // This frame lives on the stack and belongs to another image, so AddFrame has to copy it. If it
  // were taken over like own, the image would later delete an object it does not own.
  TGIFSubImage foreign(&other);
  foreign.SetBounds(0, 0, 2, 1);
  foreign.ScanLine(0)[1] = 3;
  EXPECT_EQ(gif.AddFrame(&foreign), 1);
  EXPECT_NE(gif.Frame(1), &foreign);
  EXPECT_EQ(FramePixels(gif.Frame(1)), (std::vector<std::uint8_t>{0, 3}));

  for (TPersistent* unsupported : std::vector<TPersistent*>{nullptr, gif.Header()}) {
    try {
      gif.AddFrame(unsupported);
      ADD_FAILURE() << "added";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), SUnsupportedObject);
    }
  }
  EXPECT_EQ(gif.Count(), 2);
}

TEST(GIFImage, AssignCopiesEverythingThroughTheSourcesEvents) {
  const std::string file = Header(2, 2, Ramp(4)) + AppExtension("NETSCAPE2.0", {"\x01\x03\x00"s}) +
                           Comment("first") + GraphicControl(2) + Image(RampImage(2, 2)) +
                           AppExtension("ICCRGBG1012", {"profile"}) + Image(RampImage(2, 2, true)) + kTrailer;
  auto source = LoadGifImage(file);
  source->Image->SetPaintOptions(goAsync | goTile);
  source->Image->SetReductionMethod(4);
  source->Image->SetDitherMethod(2);
  source->Image->SetExplicitBackground(0x123456);
  std::vector<std::string> sourceProgress;
  source->Image->OnProgress = [&](TObject*, TProgressStage, std::uint8_t percent, bool, const TRect&,
                                  const std::string& message) {
    sourceProgress.push_back(message + std::to_string(percent));
  };
  int ownProgress = 0;
  TGIFImage copy;
  copy.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&, const std::string&) {
    ++ownProgress;
  };

  copy.Assign(source->Image.get());
  // One call per copied frame: 1 of 2 is 50 percent, 2 of 2 is 100. They arrive at the source's
  // handler, while the copy's own is set aside during Assign and put back afterwards.
  EXPECT_EQ(sourceProgress, (std::vector<std::string>{"Copying...50", "Copying...100"}));
  EXPECT_EQ(ownProgress, 0);
  ASSERT_TRUE(copy.OnProgress);  // the copy's own handler is back

  EXPECT_EQ(copy.Width(), 2);
  EXPECT_EQ(copy.GlobalColorMap()->Colors(), source->Image->GlobalColorMap()->Colors());
  EXPECT_EQ(copy.PaintOptions(), goAsync | goTile);
  EXPECT_EQ(copy.ReductionMethod(), 4);
  EXPECT_EQ(copy.DitherMethod(), 2);
  EXPECT_EQ(copy.ExplicitBackground(), TColor(0x123456));
  ASSERT_EQ(copy.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    const TGIFSubImage* from = source->Image->Frame(i);
    const TGIFSubImage* to = copy.Frame(i);
    EXPECT_EQ(to->Image(), &copy);
    EXPECT_EQ(FramePixels(to), FramePixels(from));
    EXPECT_EQ(to->Interlaced(), from->Interlaced());
    EXPECT_EQ(to->Transparent(), from->Transparent());
    ASSERT_EQ(to->Extensions()->Count(), from->Extensions()->Count());
    for (int e = 0; e < to->Extensions()->Count(); ++e) {
      EXPECT_EQ(to->Extensions()->Extensions(e)->ClassType(), from->Extensions()->Extensions(e)->ClassType());
      // A copied extension must refer to the copy's frame. A reference kept from the source would
      // dangle after the reset below.
      EXPECT_EQ(to->Extensions()->Extensions(e)->Frame(), to);
    }
  }
  EXPECT_NE(copy.Frame(0)->GraphicControlExtension(), nullptr);
  EXPECT_EQ(copy.Frame(0)->GraphicControlExtension()->TransparentColorIndex(), 2);
  auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(copy.Frame(0)->Extensions()->Extensions(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Loops(), 3);
  auto* unknown = dynamic_cast<TGIFUnknownAppExtension*>(copy.Frame(1)->Extensions()->Extensions(0));
  ASSERT_NE(unknown, nullptr);
  ASSERT_EQ(unknown->Blocks().size(), 1u);
  EXPECT_EQ(unknown->Blocks()[0]->Size(), 7);

  // The copy stands alone.
  source.reset();
  // Read after the source is destroyed, so this holds only if the pixels were copied and not
  // shared.
  EXPECT_EQ(FramePixels(copy.Frame(1)), RampPixels(2, 2, 4));
}

TEST(GIFImage, ClearAllEmptiesTheImage) {
  const auto loaded = LoadGifImage(RampFile(3, 3));
  TGIFImage& gif = *loaded->Image;
  // ClearAll also resets the screen to 0 x 0. The 3 x 3 size does not linger, and the smaller file
  // loaded next finds an image without a screen size.
  gif.ClearAll();
  EXPECT_TRUE(gif.Empty());
  EXPECT_EQ(gif.Width(), 0);
  EXPECT_EQ(gif.Height(), 0);
  EXPECT_EQ(gif.GlobalColorMap()->Count(), 0);
  // A cleared image takes frames of any size again.
  gif.LoadFromStream(StreamOf(RampFile(2, 2)).get());
  EXPECT_EQ(gif.Count(), 1);
}

TEST(GIFImage, ClipboardIsNotSupported) {
  TGIFImage gif;
  std::uint16_t format = 0;
  for (int i = 0; i < 2; ++i) {
    try {
      if (i == 0)
        gif.LoadFromClipboardFormat(1);
      else
        gif.SaveToClipboardFormat(format);
      ADD_FAILURE() << i;
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), SClipboardUnsupported);
    }
  }
}

TEST(GIFImage, NewImagesCopyTheProcessWideDefaults) {
  TGIFImage gif;
  EXPECT_EQ(gif.PaintOptions(), goAsync | goTransparent | goAnimate | goLoop | goDither | goAutoDither);
  EXPECT_EQ(gif.ReductionMethod(), 6);
  EXPECT_EQ(gif.ReductionBits(), 8);
  EXPECT_EQ(gif.DitherMethod(), 0);
  EXPECT_EQ(gif.Encoding(), 0);
  EXPECT_EQ(gif.SpeedPercent(), 100);
  EXPECT_EQ(gif.ExplicitBackground(), clNone);
  EXPECT_EQ(gif.PainterPriority(), gtpNormal);
  EXPECT_TRUE(gif.Empty());

  // The default is process-wide and is read when an image is constructed, so it is put back for
  // the tests that run later in the same process.
  const int saved = GIFImageDefaultSpeed;
  GIFImageDefaultSpeed = 250;
  EXPECT_EQ(TGIFImage().SpeedPercent(), 250);
  GIFImageDefaultSpeed = saved;
}

TEST(GIFImage, AutomaticDitheringFollowsTheScreenDepth) {
  // The tests run on an offscreen screen of 32 bits.
  DoAutoDither = true;
  // The flag is set to true before this call, so the false below is the result of the
  // initialization and not a leftover value.
  InitializeGIFImage();
  EXPECT_FALSE(DoAutoDither);
}

}  // namespace
