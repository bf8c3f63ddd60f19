/*
 * Checks picture and sound thumbnails from the stamp that ties them to a file, through resampling,
 * JPEG coding and wave analysis, to the bytes stored in a container. The stored forms are tested
 * with hand-built blocks: a block is wrapped in a container's first chunk, loaded into an object,
 * and what the object saves is cut out of a chunk again and compared byte by byte. Resampled
 * pixels and wave peaks are compared with a second calculation made here. The time zone and the
 * clock are process-wide state, so the fixtures that change them put them back; tests needing the
 * ffmpeg tool are skipped without it.
 */
#include "pictures/ThumbnailHelper.h"

#include "framework/OrvStream.h"
#include "framework/TempFolder.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/ShrunkBitmap.h"
#include "pictures/SoundWaveData.h"
#include "platform/Clock.h"
#include "platform/sound/SoundLibrary.h"
#include "platform/sound/SoundFixtures.h"

#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Bytes = std::string;

// --- files and time ---

// Central European rules (daylight saving time from the last Sunday of March
// to the last Sunday of October), written out so that no time-zone data is
// needed and the results do not depend on the machine's zone.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Sets the process's time zone for the lifetime of the object and restores the earlier one
// afterwards. TZ is global to the process, so two of these must be destroyed in reverse order of
// their making.
class TScopedTimeZone {
 public:
  explicit TScopedTimeZone(const char* zone) {
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable is changed.
    if (const char* old = std::getenv("TZ")) FOld = old;
    setenv("TZ", zone, 1);
    // The C library keeps its own reading of TZ; tzset makes it take the new value.
    tzset();
  }
  ~TScopedTimeZone() {
    // A variable that was not set is removed again rather than set to an empty text, which would
    // be a different state.
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Without a value when TZ was not set at all.
  std::optional<std::string> FOld;
};

// The DOS date and time of a local moment, packed field by field.
std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  // Year since 1980 from bit 25, month from 21, day from 16, hour from 11, minute from 5, and
  // seconds in steps of two. 2021-07-15 13:45:30 gives date 0x52EF and time 0x6DAF, together
  // 0x52EF6DAF. An odd second falls to the even one before it.
  return static_cast<std::uint32_t>(year - 1980) << 25 | static_cast<std::uint32_t>(month) << 21 |
         static_cast<std::uint32_t>(day) << 16 | static_cast<std::uint32_t>(hour) << 11 |
         static_cast<std::uint32_t>(minute) << 5 | static_cast<std::uint32_t>(second / 2);
}

std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  // The tm fields count years from 1900 and months from 0.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value makes mktime find out from the zone's rules whether daylight saving time
  // holds at that moment; 0 would move summer times by an hour.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void SetModified(const std::string& path, std::time_t moment) {
  // Access and modification time are both set, with no nanoseconds, so that the moment is a whole
  // second.
  const timespec times[2] = {{moment, 0}, {moment, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::time_t Modified(const std::string& path) {
  struct stat info {};
  // Reads the time back as the file system stored it, which may differ from what was set. The
  // SetModified tests for the far future depend on that.
  stat(path.c_str(), &info);
  return info.st_mtime;
}

std::int32_t Expected(std::uint32_t dos, std::uint32_t size, std::int32_t width, std::int32_t height) {
  // Added without sign so that an overflow wraps, then read as signed. For 0x52EF6DAF, 1000 bytes
  // and 120 x 90 the sum adds 1209 and gives 0x52EF7268. From the year 2044 on the top bit is set
  // and stamps turn negative.
  return static_cast<std::int32_t>(dos + size + static_cast<std::uint32_t>(width + height) - 1u);
}

// Runs each stamp test in the Central European zone with a temporary folder of its own. The zone
// is set first and restored last, since members are destroyed in reverse order.
class ThumbnailStampTest : public ::testing::Test {
 protected:
  TScopedTimeZone FZone{kCentralEurope};
  TTempFolder FFolder;
};

TEST_F(ThumbnailStampTest, IsDosTimePlusSizePlusThumbnailSizeMinusOne) {
  const std::string file = FFolder.Write("a.jpg", std::string(1000, 'x'));
  SetModified(file, LocalMoment(2021, 7, 15, 13, 45, 30));
  const std::uint32_t d = Dos(2021, 7, 15, 13, 45, 30);
  EXPECT_EQ(ThumbnailStamp(file, 120, 90), Expected(d, 1000, 120, 90));
  // Only the sum of width and height enters the stamp: 280 here against 210.
  EXPECT_NE(ThumbnailStamp(file, 160, 120), ThumbnailStamp(file, 120, 90));

  const std::int32_t before = ThumbnailStamp(file, 120, 90);
  // Two seconds is the smallest step sure to show: from second 30, one second more would still
  // pack to 15.
  SetModified(file, Modified(file) + 2);
  EXPECT_NE(ThumbnailStamp(file, 120, 90), before) << "touched";

  const std::string sized = FFolder.Write("b.jpg", std::string(1001, 'x'));
  SetModified(sized, LocalMoment(2021, 7, 15, 13, 45, 30));
  // One byte more in the file raises the stamp by exactly one.
  EXPECT_EQ(ThumbnailStamp(sized, 120, 90), Expected(d, 1001, 120, 90));
}

TEST_F(ThumbnailStampTest, LocalTimeFollowsTheRulesOfTheFilesMoment) {
  // 12:00 UTC is 13:00 in winter and 14:00 in summer, whatever the date today.
  const std::string winter = FFolder.Write("winter.jpg", std::string(10, 'x'));
  const std::string summer = FFolder.Write("summer.jpg", std::string(10, 'x'));
  SetModified(winter, 1610712000);  // 2021-01-15 12:00:00 UTC
  SetModified(summer, 1626350400);  // 2021-07-15 12:00:00 UTC
  // The offset must come from the file's own moment, not from today's: one hour for January and
  // two for July, so one of the two checks fails if the current offset is used for both.
  EXPECT_EQ(ThumbnailStamp(winter, 1, 1), Expected(Dos(2021, 1, 15, 13, 0, 0), 10, 1, 1));
  EXPECT_EQ(ThumbnailStamp(summer, 1, 1), Expected(Dos(2021, 7, 15, 14, 0, 0), 10, 1, 1));
}

TEST_F(ThumbnailStampTest, MomentsOutsideTheDosRangeTakeItsEnds) {
  const std::string old = FFolder.Write("old.jpg", std::string(5, 'x'));
  SetModified(old, LocalMoment(1970, 6, 1, 12, 0, 0));
  // A moment before 1980 would make the year field negative; the stamp takes the first moment the
  // format can hold instead.
  EXPECT_EQ(ThumbnailStamp(old, 120, 90), Expected(Dos(1980, 1, 1, 0, 0, 0), 5, 120, 90));

  const std::string future = FFolder.Write("future.jpg", std::string(5, 'x'));
  const std::time_t farAhead = LocalMoment(2200, 1, 1, 0, 0, 0);
  SetModified(future, farAhead);
  // Some file systems cut off times this late. The time is read back first, and the upper end is
  // only tested when it was stored unchanged.
  if (Modified(future) != farAhead) GTEST_SKIP() << "the file system cannot hold the year 2200";
  // The seven-bit year ends at 1980 + 127 = 2107, and the last second that can be held is 58, as
  // 29 steps of two.
  EXPECT_EQ(ThumbnailStamp(future, 120, 90), Expected(Dos(2107, 12, 31, 23, 59, 58), 5, 120, 90));
}

TEST_F(ThumbnailStampTest, FoldersAndMissingFilesHaveNone) {
  const std::string file = FFolder.Write("a.jpg", std::string(1000, 'x'));
  // A link counts as the file it points to. A link whose target is missing gives -1, like a
  // missing file or a folder.
  ASSERT_EQ(symlink(file.c_str(), (FFolder / "link.jpg").c_str()), 0);
  ASSERT_EQ(symlink((FFolder / "gone.jpg").c_str(), (FFolder / "dangling.jpg").c_str()), 0);
  EXPECT_EQ(ThumbnailStamp(FFolder / "link.jpg", 120, 90), ThumbnailStamp(file, 120, 90));
  EXPECT_EQ(ThumbnailStamp(FFolder.MakeFolder("sub"), 120, 90), -1);
  EXPECT_EQ(ThumbnailStamp(FFolder / "gone.jpg", 120, 90), -1);
  EXPECT_EQ(ThumbnailStamp(FFolder / "dangling.jpg", 120, 90), -1);
}

// --- validity ---

TEST_F(ThumbnailStampTest, IsCurrentNeedsDataAndTheFilesStamp) {
  const std::string file = FFolder.Write("a.jpg", std::string(1000, 'x'));
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());

  // The stamp is set while there is no data yet, so the two refusals that follow can only come
  // from the missing data.
  thumb->UpdateStamp(file, 120, 90);
  EXPECT_FALSE(thumb->IsCurrent(file, 120, 90)) << "no data, matching stamp";
  EXPECT_FALSE(thumb->IsCurrent("?inside.jpg", 120, 90)) << "no data, packed name";

  // Any bytes count as data here; IsCurrent accepts these three although they are no JPEG.
  thumb->GetJPEGStream()->WriteBuffer("abc", 3);
  thumb->UpdateStamp(file, 120, 90);
  EXPECT_TRUE(thumb->IsCurrent(file, 120, 90));
  EXPECT_FALSE(thumb->IsCurrent(file, 160, 120));
  EXPECT_TRUE(thumb->IsCurrent("?inside.jpg", 120, 90)) << "packed names have no stamp of their own";
  EXPECT_FALSE(thumb->IsCurrent(FFolder / "?gone.jpg", 120, 90)) << "only the name's first character counts";

  // The stamp stored in the object stays as it was, while the one worked out from the file changes
  // with its size and modification time.
  FFolder.Write("a.jpg", std::string(999, 'x'));
  EXPECT_FALSE(thumb->IsCurrent(file, 120, 90)) << "stale after the file changed";

  // The data is still there, but without a stamp not even a packed name counts as current.
  thumb->ResetStamp();
  EXPECT_FALSE(thumb->IsCurrent("?inside.jpg", 120, 90)) << "stamp 0 is none";
}

// --- resampling ---

std::unique_ptr<TBitmap> NewBitmap(int width, int height, TPixelFormat format,
                                   const std::function<TColor32(int x, int y)>& pixel) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  // Only 24-bit and 32-bit formats are handled; any other format would be given three bytes a
  // pixel and be filled wrongly.
  const int bytesPerPixel = format == pf32bit ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const TColor32 c = pixel(x, y);
      // Copies the low bytes of the colour as they lie in memory, which is blue, green, red on a
      // little-endian machine. For 24 bits the fourth byte, alpha, is left out.
      std::memcpy(row + x * bytesPerPixel, &c, bytesPerPixel);  // B, G, R(, A)
    }
  }
  return bitmap;
}

// Deterministic noise, so that different resampling paths give different pixels.
TColor32 Noise(int x, int y) {
  // A hash of the coordinates in unsigned arithmetic, where overflow simply wraps, so that the
  // same pixel gets the same colour in each run. Alpha is set to 0xFF throughout.
  std::uint32_t v = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  return 0xFF000000u | (v & 0x00FFFFFFu);
}

// One drawing step: the size to draw to and the resampler number to draw with.
struct TStep {
  int Width, Height, Resampler;
};

// The source drawn into bitmaps of the given sizes one after the other.
TOwnedObject<TBitmap32Imp> Steps(TOwnedObject<TBitmap32Imp> current, std::initializer_list<TStep> steps) {
  // Each result becomes the source of the next step. With no steps the bitmap comes back
  // unchanged.
  for (const TStep& step : steps) {
    TOwnedObject<TBitmap32Imp> next(NewObject<TBitmap32Imp>());
    next->SetSize(step.Width, step.Height);
    // The resampler is set on the bitmap that is read from, not on the one drawn into, so it has
    // to be set anew for each step.
    SetBitmap32Resampler(current.get(), step.Resampler);
    // The qualified name calls the Draw of the base class, whatever TBitmap32Imp may have under
    // that name.
    next->TBitmap32::Draw(next->BoundsRect(), current->BoundsRect(), current.get());
    // The move frees the bitmap of the step before, which is no longer needed once it has been
    // drawn.
    current = std::move(next);
  }
  return current;
}

TOwnedObject<TBitmap32Imp> Steps(TBitmap* source, std::initializer_list<TStep> steps) {
  // Converts the bitmap to 32 bits first and then goes through the steps, as ResampleThumbnail's
  // result is compared with it.
  TOwnedObject<TBitmap32Imp> current(NewObject<TBitmap32Imp>());
  current->Assign(source);
  return Steps(std::move(current), steps);
}

std::vector<TColor32> Pixels(const TBitmap32& bitmap) {
  // Takes Width * Height pixels in one piece. The product is formed as size_t, so that a large
  // bitmap does not overflow an int.
  return std::vector<TColor32>(bitmap.Bits(), bitmap.Bits() + std::size_t(bitmap.Width()) * bitmap.Height());
}

// These two numbers are what the steps hand to SetBitmap32Resampler.
constexpr int kThumbnailNearest = 0;
constexpr int kThumbnailLanczos = 5;

// The first step averages (as the preview shrinks), never the nearest pixel:
// a fine pattern would alias into bands.
TEST(ThumbnailResample, LargeSourceIsAveragedDownToTwiceTheTargetFirst) {
  // 1000 x 500 fits into 120 x 90 as 120 x 60. The source is wider than twice that, so the
  // expected way goes through 240 x 120.
  auto source = NewBitmap(1000, 500, pf24bit, Noise);
  TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
  ASSERT_EQ(thumb->Width(), 120);
  ASSERT_EQ(thumb->Height(), 60);
  TOwnedObject<TBitmap32Imp> whole(NewObject<TBitmap32Imp>());
  whole->Assign(source.get());
  TOwnedObject<TBitmap32Imp> averaged(NewObject<TBitmap32Imp>());
  averaged->SetSize(240, 120);
  DrawShrunkCopy(whole.get(), averaged.get());
  EXPECT_EQ(Pixels(*thumb), Pixels(*Steps(std::move(averaged), {{120, 60, kThumbnailLanczos}})));
  // Noise makes the ways differ: if drawing the first step with the nearest pixel gave the same
  // result, the equality above would say nothing about averaging.
  EXPECT_NE(Pixels(*thumb), Pixels(*Steps(source.get(), {{240, 120, kThumbnailNearest}, {120, 60, kThumbnailLanczos}})))
      << "the test tells the paths apart";
}

TEST(ThumbnailResample, SourceUpToTwiceTheTargetTakesOneLanczosStep) {
  // 200 x 100 is less than twice the resulting 120 x 60, so the thumbnail must equal a single
  // direct step.
  auto source = NewBitmap(200, 100, pf24bit, Noise);
  TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
  ASSERT_EQ(thumb->Width(), 120);
  ASSERT_EQ(thumb->Height(), 60);
  EXPECT_EQ(Pixels(*thumb), Pixels(*Steps(source.get(), {{120, 60, kThumbnailLanczos}})));
}

TEST(ThumbnailResample, SizeIsTheSourceFittedIntoTheTarget) {
  struct Case {
    int SourceWidth, SourceHeight, Width, Height, ExpectedWidth, ExpectedHeight;
  };
  // The smaller of the two scales decides: 500 x 1000 is scaled by 0.09 to 45 x 90, and 30 x 20 is
  // enlarged by 4 to 120 x 80. Very thin sources would round to nothing and keep one pixel: 2000 x
  // 1 becomes 120 x 1.
  for (const Case& c : {Case{500, 1000, 120, 90, 45, 90}, Case{30, 20, 120, 90, 120, 80},
                        Case{1, 1000, 120, 90, 1, 90}, Case{2000, 1, 120, 90, 120, 1}}) {
    auto source = NewBitmap(c.SourceWidth, c.SourceHeight, pf24bit, Noise);
    TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), c.Width, c.Height);
    EXPECT_EQ(thumb->Width(), c.ExpectedWidth) << c.SourceWidth << "x" << c.SourceHeight;
    EXPECT_EQ(thumb->Height(), c.ExpectedHeight) << c.SourceWidth << "x" << c.SourceHeight;
  }
}

// Opaque red in the left quarter, transparent elsewhere.
TColor32 RedLeftQuarter(int x, int y, int width) {
  (void)y;
  // The limit follows the width, so sources of 240 and 1000 pixels both put the edge at column 30
  // of a 120-pixel thumbnail. The transparent part is also black, which would show if alpha were
  // ignored.
  return x < width / 4 ? 0xFFFF0000u : 0x00000000u;
}

// Cells are 8 pixels wide and high, beginning with white at the top left: (0, 0) is white, (8, 0)
// grey and (8, 8) white again.
bool IsWhiteCell(int x, int y) { return (x / 8 + y / 8) % 2 == 0; }

TEST(ThumbnailResample, TransparentPartsOfA32BitSourceShowTheCheckerboard) {
  // 240 x 180 takes the single step, 1000 x 750 the two steps.
  for (int width : {240, 1000}) {
    auto source = NewBitmap(width, width * 3 / 4, pf32bit, [width](int x, int y) { return RedLeftQuarter(x, y, width); });
    TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
    ASSERT_EQ(thumb->Width(), 120);
    ASSERT_EQ(thumb->Height(), 90);
    // Counts the pixels that differ, so that a failure gives one number and not thousands of
    // messages. The check starts at column 40, ten columns right of the red edge, to stay clear of
    // the pixels that resampling mixes. Alpha is compared as well: 0 in the white cells and 0xFF
    // in the grey ones.
    int wrong = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 40; x < 120; ++x)
        wrong += thumb->Pixel(x, y) != (IsWhiteCell(x, y) ? 0x00FFFFFFu : 0xFFBFBFBFu);
    EXPECT_EQ(wrong, 0) << width;
    // A pixel well inside the red part; one step of rounding is allowed in red and in blue, but
    // none in green.
    const TColor32 red = thumb->Pixel(10, 45);
    EXPECT_GE(red >> 16 & 0xFF, 254u) << std::hex << red;
    EXPECT_LE(red & 0xFFFF, 1u) << std::hex << red;
  }
}

TEST(ThumbnailResample, A24BitSourceHasNoCheckerboard) {
  // The same colours without their alpha byte: what was transparent black is now plain black.
  auto source = NewBitmap(240, 180, pf24bit, [](int x, int y) { return RedLeftQuarter(x, y, 240); });
  TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
  // On a checkerboard (60, 45) would lie in a white cell and (68, 45) in a grey one, so both cell
  // colours are ruled out.
  EXPECT_EQ(thumb->Pixel(60, 45) & 0x00FFFFFFu, 0u);
  EXPECT_EQ(thumb->Pixel(68, 45) & 0x00FFFFFFu, 0u);
}

// --- stored form ---

// A container holding one chunk whose content write() produces, then a
// second chunk of 256 bytes, so that reading past the first block finds data.
Bytes Container(const std::function<void(TOrvStream&)>& write) {
  // The memory is declared outside the inner block because the container stream writes into it and
  // has to be closed and freed before the bytes are taken.
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStream> orv(NewObject<TOrvStream>(memory.get(), omCreate));
    orv->BeginWriteChunk(1);
    write(*orv);
    orv->EndWriteChunk();
    orv->BeginWriteChunk(2);
    const std::string filler(256, 'f');
    orv->WriteBuffer(filler.data(), 256);
    orv->EndWriteChunk();
    orv->Close();
  }
  return Bytes(static_cast<const char*>(memory->Memory()), static_cast<std::size_t>(memory->GetSize()));
}

// Opens the container's first chunk and hands it to read().
template <class TRead>
auto ReadFirstChunk(const Bytes& bytes, TRead read) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing left the position at the end; the container has to be read from its start.
  memory->Seek(0, soBeginning);
  TOwnedObject<TOrvStream> orv(NewObject<TOrvStream>(memory.get(), omRead));
  TChunkHeader header;
  orv->BeginReadChunk(header);
  // The result of read is handed on as it is. It must not refer to the stream, which is freed on
  // return.
  return read(*orv);
}

// The first chunk's content.
Bytes FirstChunkContent(const Bytes& container) {
  // The chunk's length is a 32-bit number at offset 8 of its header and counts the header too, so
  // the header's size is taken off again. That leaves out the filler chunk that Container adds.
  const std::size_t start = TOrvStream::HeaderSize + TOrvStream::ChunkHeaderSize;
  std::int32_t length = 0;
  std::memcpy(&length, container.data() + TOrvStream::HeaderSize + 8, 4);
  return container.substr(start, static_cast<std::size_t>(length) - TOrvStream::ChunkHeaderSize);
}

Bytes Le32(std::int32_t value) {
  Bytes bytes(4, '\0');
  // Takes the bytes as they lie in memory, which gives the little-endian form on a little-endian
  // machine.
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

Bytes Content(TMemoryStream* stream) {
  // Takes the whole memory from its start whatever the position, so looking at the content does
  // not move the stream.
  return Bytes(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->GetSize()));
}

class ThumbnailStoredForm : public ::testing::Test {
 protected:
  // A test clock left set would reach the tests that run after this one.
  void TearDown() override { ClearTestClock(); }

  // Loads the raw block into a fresh object; answers the load's result.
  bool Load(TPictureThumbnailHelper* thumb, const Bytes& block) {
    // The raw block is packed as the first chunk, with the filler chunk behind it, and the object
    // then loads from the opened chunk just as it would from a real container.
    return ReadFirstChunk(Container([&](TOrvStream& s) { s.WriteBuffer(block.data(), std::int64_t(block.size())); }),
                          [&](TOrvStream& s) { return thumb->LoadFromStream(&s); });
  }
  Bytes Save(TPictureThumbnailHelper* thumb) {
    // The flag is set inside the callback while Container runs, so it can only be checked after
    // the bytes are there.
    bool saved = false;
    Bytes bytes = FirstChunkContent(Container([&](TOrvStream& s) { saved = thumb->SaveToStream(&s); }));
    EXPECT_TRUE(saved);
    return bytes;
  }
};

TEST_F(ThumbnailStoredForm, CountZeroLoadsWithoutDataAndSavesBackTheSameEightBytes) {
  // The stored form is the stamp, the number of bytes and then the bytes themselves; with a number
  // of zero it ends after eight bytes.
  const Bytes block = Le32(0x12345678) + Le32(0);
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(Load(thumb.get(), block));
  EXPECT_FALSE(thumb->HasData());
  EXPECT_EQ(thumb->GetStamp(), 0x12345678);
  EXPECT_EQ(Save(thumb.get()), block);
}

TEST_F(ThumbnailStoredForm, BytesAndStampRoundTripAndMarkTheLastUse) {
  Bytes jpeg;
  // The values wrap around in a byte, so the data contains zero bytes and bytes above 127, which a
  // text-like treatment would spoil.
  for (int i = 0; i < 3000; ++i) jpeg += static_cast<char>(i * 7);
  TOwnedObject<TPictureThumbnailHelper> source(NewObject<TPictureThumbnailHelper>());
  // Loading a hand-made block gives the object a stamp of choice, here a negative one, which is as
  // valid as any other.
  ASSERT_TRUE(Load(source.get(), Le32(-5) + Le32(3000) + jpeg));
  const Bytes saved = Save(source.get());
  EXPECT_EQ(saved, Le32(-5) + Le32(3000) + jpeg);

  // The tick field holds the low 32 bits of the clock.
  SetTestClock((std::int64_t{1} << 32) + 77);
  // The clock stands at 2^32 + 77, so a last use of 77 shows that the upper half was dropped.
  TOwnedObject<TPictureThumbnailHelper> copy(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(Load(copy.get(), saved));
  EXPECT_EQ(copy->GetStamp(), -5);
  EXPECT_EQ(copy->GetLastUsed(), 77u);
  ASSERT_TRUE(copy->HasData());
  EXPECT_EQ(Content(copy->GetJPEGStream()), jpeg);
  // The stream is left at its start, so the next reader can begin without seeking.
  EXPECT_EQ(copy->GetJPEGStream()->GetPosition(), 0);
}

TEST_F(ThumbnailStoredForm, BadBlocksFailAndLeaveTheObjectEmpty) {
  struct Case {
    const char* Name;
    Bytes Block;
  };
  // The second block counts 100 bytes but holds 50. The filler chunk behind it would supply the
  // rest, so the load has to compare the count with the end of its own chunk.
  const Case cases[] = {
      {"stamp only", Le32(7)},
      {"count beyond the block (the next block holds enough)", Le32(7) + Le32(100) + Bytes(50, 'j')},
      {"huge count", Le32(7) + Le32(0x7FFFFFFF) + Bytes(50, 'j')},
      {"negative count", Le32(7) + Le32(-1) + Bytes(50, 'j')},
  };
  for (const Case& c : cases) {
    TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
    // The object has data beforehand, so a failed load must clear it and not merely add nothing.
    thumb->GetJPEGStream()->WriteBuffer("old", 3);
    EXPECT_FALSE(Load(thumb.get(), c.Block)) << c.Name;
    EXPECT_FALSE(thumb->HasData()) << c.Name;
    // The stamp 7 was readable in these blocks, yet a failed load must not keep it.
    EXPECT_EQ(thumb->GetStamp(), 0) << c.Name;
  }
}

TEST_F(ThumbnailStoredForm, AssignCopiesStampAndBytes) {
  SetTestClock(1234);
  TOwnedObject<TPictureThumbnailHelper> source(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(Load(source.get(), Le32(99) + Le32(4) + "JPEG"));
  TOwnedObject<TPictureThumbnailHelper> copy(NewObject<TPictureThumbnailHelper>());
  // The clock moves on between loading and copying: the copy's last use is 1234 + 10 = 1244, the
  // moment of Assign, and not the source's time.
  AdvanceTestClock(10);
  copy->Assign(source.get());
  EXPECT_EQ(copy->GetStamp(), 99);
  EXPECT_EQ(copy->GetLastUsed(), 1244u);
  ASSERT_TRUE(copy->HasData());
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG");
  EXPECT_EQ(copy->GetJPEGStream()->GetPosition(), 0);
  EXPECT_EQ(source->GetJPEGStream()->GetPosition(), 0);
  EXPECT_NE(copy->GetJPEGStream(), source->GetJPEGStream()) << "a copy of its own";

  // Assigning an object to itself must not clear the bytes before they are copied.
  copy->Assign(copy.get());
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG") << "assigned to itself";

  // Copies show the same bytes; each keeps them as long as it lives, and one
  // written to gets bytes of its own first.
  EXPECT_EQ(copy->GetJPEGStream()->Memory(), source->GetJPEGStream()->Memory()) << "shared, not copied";
  TOwnedObject<TPictureThumbnailHelper> third(NewObject<TPictureThumbnailHelper>());
  third->Assign(copy.get());
  source.reset();
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG") << "the source is gone";
  // Writes at position 0 into bytes shared by two objects: the first letter of JPEG becomes P in
  // this one only, so the bytes must be separated before the write.
  third->GetJPEGStream()->WriteBuffer("P", 1);
  third->GetJPEGStream()->Seek(0, soBeginning);
  EXPECT_EQ(Content(third->GetJPEGStream()), "PPEG");
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG") << "a write changes no other copy";
  TOwnedObject<TPictureThumbnailHelper> fourth(NewObject<TPictureThumbnailHelper>());
  fourth->Assign(third.get());
  // Cutting the stream is a change too: the copy made just before keeps its four bytes.
  third->GetJPEGStream()->SetSize(2);
  EXPECT_EQ(Content(fourth->GetJPEGStream()), "PPEG") << "a copy of bytes written through the stream";
  EXPECT_EQ(Content(third->GetJPEGStream()), "PP");

  TOwnedObject<TPictureThumbnailHelper> empty(NewObject<TPictureThumbnailHelper>());
  // Copying an empty object takes over its emptiness: the bytes go and the stamp becomes 0.
  copy->Assign(empty.get());
  EXPECT_FALSE(copy->HasData());
  EXPECT_EQ(copy->GetStamp(), 0);
}

// --- JPEG ---

class ThumbnailJPEG : public ::testing::Test {
 protected:
  // The plugin exists by now although it is declared further down, since members with initialisers
  // are made before the constructor's body runs.
  ThumbnailJPEG() { FPlugin->SetQuality(80); }

  // Saves the bitmap as a JPEG file and answers its path.
  std::string WriteJPEG(const std::string& name, TBitmap* bitmap) {
    // The content is a JPEG whatever the name says, which lets a test store JPEG data under
    // another extension.
    TOwnedObject<TMemoryStream> bytes(NewObject<TMemoryStream>());
    EXPECT_TRUE(FPlugin->SaveBitmapToStream(bytes.get(), bitmap));
    return FFolder.Write(name, Content(bytes.get()));
  }

  std::unique_ptr<TPicFormatSaveJPEGPlugin> FPlugin{NewObject<TPicFormatSaveJPEGPlugin>()};
  TTempFolder FFolder;
};

// Gives a signed int so that differences from an expected value can go below zero.
int ThumbChannel(TColor32 colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

TEST_F(ThumbnailJPEG, CreateThumbnailStoresAJPEGOfTheFittedSize) {
  // Two plain halves that meet at column 60 of the thumbnail. The pixels checked below, at columns
  // 20 and 100, lie far from that edge, where compression would blur the colours.
  auto source = NewBitmap(1000, 500, pf24bit, [](int x, int) { return x < 500 ? 0xFF2040C0u : 0xFFE0E020u; });
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(thumb->CreateThumbnail(source.get(), FPlugin.get(), 120, 90));
  ASSERT_TRUE(thumb->HasData());
  EXPECT_EQ(thumb->GetJPEGStream()->GetPosition(), 0);
  const Bytes jpeg = Content(thumb->GetJPEGStream());
  // FF D8 is the marker that begins a JPEG file.
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");

  TOwnedObject<TBitmap32Imp> bitmap = thumb->GetBitmap();
  ASSERT_NE(bitmap.get(), nullptr);
  EXPECT_EQ(bitmap->Width(), 120);
  EXPECT_EQ(bitmap->Height(), 60);
  EXPECT_NEAR(ThumbChannel(bitmap->Pixel(20, 30), 0), 0xC0, 8);
  EXPECT_NEAR(ThumbChannel(bitmap->Pixel(100, 30), 16), 0xE0, 8);
  // GetBitmap reads the stream but has to leave it at its start again.
  EXPECT_EQ(thumb->GetJPEGStream()->GetPosition(), 0);
}

TEST_F(ThumbnailJPEG, CheckerboardSurvivesCompression) {
  auto source = NewBitmap(240, 180, pf32bit, [](int x, int y) { return RedLeftQuarter(x, y, 240); });
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(thumb->CreateThumbnail(source.get(), FPlugin.get(), 120, 90));
  TOwnedObject<TBitmap32Imp> bitmap = thumb->GetBitmap();
  ASSERT_NE(bitmap.get(), nullptr);
  // Looks at the middle of whole cells only: 90 / 8 = 11 rows, and columns 5 to 14, which begin at
  // pixel 40, to the right of the red part. The cells are as large as JPEG's 8 x 8 blocks and lie
  // on the same grid, so brightness edges fall between blocks; 12 steps are allowed for what
  // compression changes.
  for (int cy = 0; cy < 90 / 8; ++cy)
    for (int cx = 5; cx < 120 / 8; ++cx) {
      const int x = cx * 8 + 4, y = cy * 8 + 4;
      const int expected = IsWhiteCell(x, y) ? 0xFF : 0xBF;
      for (int shift : {0, 8, 16}) EXPECT_NEAR(ThumbChannel(bitmap->Pixel(x, y), shift), expected, 12) << x << "," << y;
    }
}

TEST_F(ThumbnailJPEG, StampAndJPEGRoundTripThroughAContainer) {
  const std::string file = FFolder.Write("a.jpg", std::string(1000, 'x'));
  auto source = NewBitmap(200, 100, pf24bit, Noise);
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(thumb->CreateThumbnail(source.get(), FPlugin.get(), 120, 90));
  // Creating the thumbnail and stamping it are separate steps; IsCurrent on the loaded object
  // further down needs both.
  thumb->UpdateStamp(file, 120, 90);

  bool saved = false;
  const Bytes container = Container([&](TOrvStream& s) { saved = thumb->SaveToStream(&s); });
  ASSERT_TRUE(saved);
  TOwnedObject<TPictureThumbnailHelper> loaded(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(ReadFirstChunk(container, [&](TOrvStream& s) { return loaded->LoadFromStream(&s); }));
  EXPECT_TRUE(loaded->IsCurrent(file, 120, 90));
  TOwnedObject<TBitmap32Imp> original = thumb->GetBitmap();
  TOwnedObject<TBitmap32Imp> copy = loaded->GetBitmap();
  ASSERT_NE(copy.get(), nullptr);
  // The same JPEG bytes must decode to the same pixels, so no tolerance is given here, although
  // the noise itself was changed by compression.
  EXPECT_EQ(Pixels(*copy), Pixels(*original));
}

TEST_F(ThumbnailJPEG, ACopyStillDrawsWhenTheThumbnailItCameFromIsGone) {
  auto source = NewBitmap(200, 100, pf24bit, Noise);
  TOwnedObject<TPictureThumbnailHelper> made(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(made->CreateThumbnail(source.get(), FPlugin.get(), 120, 90));
  TOwnedObject<TBitmap32Imp> original = made->GetBitmap();
  ASSERT_NE(original.get(), nullptr);
  // Size and pixels are taken while the first thumbnail still lives, as it is freed before the
  // comparison.
  const std::int64_t size = made->GetJPEGStream()->GetSize();
  // A copy of a copy, each source freed after it was copied.
  TOwnedObject<TPictureThumbnailHelper> copy(NewObject<TPictureThumbnailHelper>());
  copy->Assign(made.get());
  // From here on the bytes may only live on through the copy; had the copy merely pointed into the
  // first object, the decoding below would read freed memory.
  made.reset();
  TOwnedObject<TPictureThumbnailHelper> second(NewObject<TPictureThumbnailHelper>());
  second->Assign(copy.get());
  copy.reset();
  EXPECT_EQ(second->GetJPEGStream()->GetSize(), size);
  TOwnedObject<TBitmap32Imp> drawn = second->GetBitmap();
  ASSERT_NE(drawn.get(), nullptr);
  EXPECT_EQ(Pixels(*drawn), Pixels(*original));
  EXPECT_EQ(second->GetJPEGStream()->GetPosition(), 0);
}

TEST_F(ThumbnailJPEG, FailuresLeaveNoData) {
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  thumb->GetJPEGStream()->WriteBuffer("not a JPEG file", 15);
  thumb->GetJPEGStream()->Seek(0, soBeginning);
  // Decoding fails without an exception and gives null, and the position goes back to the start
  // even then.
  EXPECT_EQ(thumb->GetBitmap().get(), nullptr) << "undecodable bytes";
  EXPECT_EQ(thumb->GetJPEGStream()->GetPosition(), 0);

  // Storing no bitmap fails and also removes the bytes that were there.
  EXPECT_FALSE(thumb->StoreJPEG(nullptr, FPlugin.get()));
  EXPECT_FALSE(thumb->HasData());
  EXPECT_EQ(thumb->GetBitmap().get(), nullptr) << "no data";
}

TEST_F(ThumbnailJPEG, LoadThumbnailJPEGTakesOnlyJPEGNames) {
  auto picture = NewBitmap(400, 300, pf24bit, Noise);
  const std::string jpe = WriteJPEG("a.Jpe", picture.get());
  const std::string jfif = WriteJPEG("b.JFIF", picture.get());
  // Holds a valid JPEG under a PNG name, so a refusal can only come from the extension.
  const std::string png = WriteJPEG("a.png", picture.get());
  const std::string corrupt = FFolder.Write("c.jpg", "\xFF\xD8 damaged");

  // Result says whether the name was taken as a JPEG's, Image whether a picture was loaded. A
  // damaged or missing file with a JPEG name gives true and no image.
  struct Case {
    std::string Name;
    bool Result, Image;
  };
  for (const Case& c : {Case{jpe, true, true}, Case{jfif, true, true}, Case{png, false, false},
                        Case{corrupt, true, false}, Case{FFolder / "missing.jpeg", true, false}}) {
    // The image is passed in as an existing object; the call must reset it to null where nothing
    // was loaded, also when it refuses the name.
    std::unique_ptr<TExtJPEGImage> image(NewObject<TExtJPEGImage>());
    EXPECT_EQ(LoadThumbnailJPEG(c.Name, image, 100, 75), c.Result) << c.Name;
    EXPECT_EQ(image != nullptr, c.Image) << c.Name;
    if (image) {
      // 100 x 75 is exactly a quarter of the 400 x 300 source, so the asked size is met in both
      // directions.
      EXPECT_EQ(image->GetWidth(), 100) << c.Name;
      EXPECT_EQ(image->GetHeight(), 75) << c.Name;
    }
  }
}

// --- request record ---

class TCountedObject : public TObject {
  BV_CLASS(TCountedObject, TObject)
 public:
  explicit TCountedObject(int& freed) : FFreed(freed) {}
  ~TCountedObject() override { ++FFreed; }

 private:
  // Refers to a counter of the test, which has to outlive the object because the destructor still
  // writes to it.
  int& FFreed;
};

TEST(ThumbnailInfo, FreesTheObjectItHolds) {
  // Declared outside the block so that it can be read after the record has been freed.
  int freed = 0;
  {
    // Made through its class reference, whose Create gives the base type, hence the cast.
    TOwnedObject<TThumbnailInfo> info(static_cast<TThumbnailInfo*>(ClassOf<TThumbnailInfo>()->Create()));
    EXPECT_EQ(info->GetObj(), nullptr);
    info->SetObj(NewObject<TCountedObject>(freed));
    // Setting a second object frees the first at once; the second is freed together with the
    // record, which brings the count to 2.
    info->SetObj(NewObject<TCountedObject>(freed));
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 2);
}

// --- wave data ---

TEST(SoundWaveData, PeakCountIsAHundredASecondAtLeastAThousandAtMostOneAFrame) {
  // Five seconds would give 500 peaks and are raised to 1000; a minute gives 6000. 100 ms have
  // only 400 frames at 4000 Hz, and that limit goes before the least count of 1000.
  EXPECT_EQ(WavePeakCount(5000), 1000);
  EXPECT_EQ(WavePeakCount(60000), 6000);
  EXPECT_EQ(WavePeakCount(100), 400);
  EXPECT_EQ(WavePeakCount(2000), 1000);
  EXPECT_EQ(WavePeakCount(240000), 24000);
  EXPECT_EQ(WavePeakCount(123455), 12346) << "halves to even";
  EXPECT_EQ(WavePeakCount(0), 0);
}

// Stereo frames, each sample given.
std::vector<std::int16_t> SilentFrames(int count) { return std::vector<std::int16_t>(2 * count, 0); }

// Feeds one buffer covering the whole length and checks the scaling sample * 128 / 32768. 32767
// would round to 128 and is held at 127, while -32768 gives -128. The samples -1000 and 1000 in
// the last run are equally loud, and the positive one is kept as 3.9, rounded to 4.
TEST(SoundWaveData, EachPeakIsTheGreaterMagnitudeOfItsRun) {
  // Four peaks of a second, one buffer of a second: a run of 1000 frames each.
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  wave->SetTotalMs(1000);
  wave->SetSize(4);
  std::vector<std::int16_t> frames = SilentFrames(4000);
  // Frames lie as left and right in turn, so frame n starts at 2 * n and the + 1 picks the right
  // side. Both sides count towards the same peak.
  frames[2 * 10 + 1] = 32767;
  frames[2 * 1500] = -32768;
  frames[2 * 3100] = -1000;
  frames[2 * 3900 + 1] = 1000;
  TWaveAnalysis analysis(*wave, TSoundWaveData::AnalysisMixRate);
  analysis.Buffer(frames.data(), 4000);
  EXPECT_EQ(wave->GetPeak(0), 127) << "not -128";
  EXPECT_EQ(wave->GetPeak(1), -128);
  EXPECT_EQ(wave->GetPeak(2), 0) << "silence";
  EXPECT_EQ(wave->GetPeak(3), 4) << "the positive side wins the tie";
  // 4000 frames at 4000 Hz are one second, the total that was set, so the analysis is done.
  EXPECT_EQ(analysis.ElapsedMs(), 1000.0);
  EXPECT_TRUE(analysis.Done());

  // Once every peak is written, further buffers write nothing.
  std::vector<std::int16_t> loud(2 * 400, -20000);
  // These samples would give -78, so peaks that are still 127 and 4 show that the late buffer was
  // ignored.
  analysis.Buffer(loud.data(), 400);
  EXPECT_EQ(wave->GetPeak(0), 127);
  EXPECT_EQ(wave->GetPeak(3), 4);
}

TEST(SoundWaveData, ABufferWritesThePeaksItEndsInRunsOfRoundedLength) {
  // 10 ms in 12 peaks; a buffer of 10 frames (2.5 ms) ends peaks 0 to 2, in
  // runs of round(10 / 3) = 3 frames from frames 0, 3 and 7: frame 6 is in
  // none of them.
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  wave->SetTotalMs(10);
  wave->SetSize(12);
  std::vector<std::int16_t> frames = SilentFrames(10);
  // The scaled values are 256 / 256 = 1, then -2, and 3 for frame 7. Frame 6 is the loudest of the
  // buffer, so a peak of 127 would mean that it had been counted in a run.
  frames[2 * 2] = 256;
  frames[2 * 3] = -512;
  frames[2 * 6] = 32767;
  frames[2 * 7 + 1] = 768;
  TWaveAnalysis analysis(*wave, TSoundWaveData::AnalysisMixRate);
  analysis.Buffer(frames.data(), 10);
  EXPECT_EQ((std::vector<int>{wave->GetPeak(0), wave->GetPeak(1), wave->GetPeak(2), wave->GetPeak(3)}),
            (std::vector<int>{1, -2, 3, 0}));

  // A buffer shorter than a peak's slice still writes the peak it is in.
  std::vector<std::int16_t> two = SilentFrames(2);
  two[1] = -4096;
  // The buffer goes from 2.5 ms to 3 ms, which is 3.0 to 3.6 when counted in peaks: it starts and
  // ends in peak 3, and that one is written all the same, as -4096 / 256 = -16.
  analysis.Buffer(two.data(), 2);
  EXPECT_EQ(wave->GetPeak(3), -16);
  EXPECT_EQ(wave->GetPeak(4), 0);
}

// A sub-chunk of the container format.
Bytes SubChunk(const Bytes& data) { return Le32(static_cast<std::int32_t>(data.size()) + 4) + data; }

Bytes WaveBlock(std::int32_t totalMs, std::int32_t count, const Bytes& peaks) {
  // The first sub-chunk holds the total and the count, the second the peaks with one byte each. A
  // sub-chunk's length counts its own four bytes, so the first is stored with 12.
  return SubChunk(Le32(totalMs) + Le32(count)) + SubChunk(peaks);
}

std::vector<int> Peaks(TSoundWaveData& wave) {
  // Widened to int so that a failing comparison prints numbers and not characters.
  std::vector<int> peaks;
  for (int i = 0; i < wave.GetCount(); ++i) peaks.push_back(wave.GetPeak(i));
  return peaks;
}

class SoundWaveStoredForm : public ::testing::Test {
 protected:
  bool Load(TSoundWaveData* wave, const Bytes& block) {
    // Goes the same way as the picture thumbnails: the block is packed into a first chunk and
    // loaded from there, with more data behind it.
    return ReadFirstChunk(Container([&](TOrvStream& s) { s.WriteBuffer(block.data(), std::int64_t(block.size())); }),
                          [&](TOrvStream& s) { return wave->LoadFromStream(&s); });
  }
  Bytes Save(TSoundWaveData* wave) {
    bool saved = false;
    Bytes bytes = FirstChunkContent(Container([&](TOrvStream& s) { saved = wave->SaveToStream(&s); }));
    EXPECT_TRUE(saved);
    return bytes;
  }
};

TEST_F(SoundWaveStoredForm, PeaksRoundTripAndCountIsWhatWasRead) {
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  wave->SetTotalMs(2500);
  wave->SetSize(3);
  wave->SetPeak(0, -128);
  wave->SetPeak(2, 127);
  // The length is given because the middle byte is zero and would end the text. That peak was
  // never set: SetSize leaves new peaks at 0.
  const Bytes block = WaveBlock(2500, 3, Bytes("\x80\0\x7F", 3));
  EXPECT_EQ(Save(wave.get()), block);
  TOwnedObject<TSoundWaveData> read(NewObject<TSoundWaveData>());
  ASSERT_TRUE(Load(read.get(), block));
  EXPECT_EQ(read->GetTotalMs(), 2500);
  EXPECT_EQ(Peaks(*read), (std::vector<int>{-128, 0, 127}));

  struct Case {
    const char* Name;
    std::int32_t StoredCount;
    Bytes Peaks;
    std::int32_t Count;
  };
  // The count kept is the smaller of the stored count and the peaks present, and not below zero,
  // so no peak is read that was not stored.
  const Case cases[] = {
      {"no peaks, whatever the count says", 500, "", 0},
      {"more counted than stored", 5, "\1\2", 2},
      {"fewer counted than stored", 1, "\1\2", 1},
      {"negative count", -3, "\1\2", 0},
  };
  for (const Case& c : cases) {
    // The same object is loaded again and again, so each load must replace the peaks of the one
    // before.
    ASSERT_TRUE(Load(read.get(), WaveBlock(7, c.StoredCount, c.Peaks))) << c.Name;
    EXPECT_TRUE(read->HasData()) << c.Name;
    EXPECT_EQ(read->GetCount(), c.Count) << c.Name;
    EXPECT_EQ(read->GetTotalMs(), 7) << c.Name;
    // Asking for the peak just past the end gives 0 and no error.
    EXPECT_EQ(read->GetPeak(c.Count), 0) << c.Name << ": nothing beyond the count";
  }

  // A wave data without peaks stores an empty second sub-chunk.
  TOwnedObject<TSoundWaveData> empty(NewObject<TSoundWaveData>());
  empty->SetTotalMs(-1);
  EXPECT_EQ(Save(empty.get()), WaveBlock(-1, 0, ""));
}

TEST_F(SoundWaveStoredForm, DamagedBlocksFailAndChangeNothing) {
  const Bytes good = WaveBlock(1000, 2, "\5\6");
  // In order: cut inside the first sub-chunk, a first sub-chunk without the count, a block that
  // ends after the 12 bytes of the first sub-chunk, and a second one that claims 100 bytes where
  // two are left in the chunk.
  const Bytes cases[] = {
      good.substr(0, 6),
      SubChunk(Le32(1000)) + SubChunk("\5\6"),
      WaveBlock(1000, 2, "\5\6").substr(0, 12),
      SubChunk(Le32(1000) + Le32(2)) + Le32(100) + "\5\6",
  };
  for (const Bytes& block : cases) {
    TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
    // The object starts with values of its own. Unlike the thumbnail helpers, wave data keeps what
    // it had when a load fails, so the block must be checked before anything is changed.
    wave->SetTotalMs(42);
    wave->SetSize(1);
    wave->SetPeak(0, 9);
    EXPECT_FALSE(Load(wave.get(), block));
    EXPECT_EQ(wave->GetTotalMs(), 42);
    EXPECT_EQ(Peaks(*wave), (std::vector<int>{9}));
  }
}

TEST(SoundWaveData, AssignCloneAndWhatCanBeAnalysed) {
  TOwnedObject<TSoundWaveData> source(NewObject<TSoundWaveData>());
  source->SetTotalMs(300);
  source->SetSize(2);
  source->SetPeak(1, -3);
  TOwnedObject<TSoundWaveData> copy = source->Clone();
  // The clone must have the class of its source.
  EXPECT_EQ(copy->ClassType(), source->ClassType());
  EXPECT_EQ(copy->GetTotalMs(), 300);
  EXPECT_EQ(Peaks(*copy), (std::vector<int>{0, -3}));
  copy->SetPeak(0, 5);
  EXPECT_EQ(source->GetPeak(0), 0) << "peaks of its own";

  TOwnedObject<TSoundWaveData> none(NewObject<TSoundWaveData>());
  none->SetTotalMs(99);
  // Copying wave data without peaks clears the peaks but does not take over the total: it stays
  // 300 and does not become 99.
  copy->Assign(none.get());
  EXPECT_FALSE(copy->HasData());
  EXPECT_EQ(copy->GetCount(), 0);
  EXPECT_EQ(copy->GetTotalMs(), 300) << "TotalMs stays";

  // The extension decides, in upper or lower case. A name that is just "mid" has no extension and
  // is therefore accepted.
  EXPECT_FALSE(TSoundWaveData::CanAnalyse("Lied.mid"));
  EXPECT_FALSE(TSoundWaveData::CanAnalyse("Lied.RMI"));
  EXPECT_FALSE(TSoundWaveData::CanAnalyse("Lied.Mid"));
  EXPECT_TRUE(TSoundWaveData::CanAnalyse("Lied.mp3"));
  EXPECT_TRUE(TSoundWaveData::CanAnalyse("mid"));
  TOwnedObject<TSoundWaveData> midi(NewObject<TSoundWaveData>());
  // Refused by its name alone; no such file is written by this test.
  EXPECT_FALSE(midi->Compute("Lied.MID", "", true, -1));
  EXPECT_FALSE(midi->HasData());
}

// --- sound thumbnails ---

class SoundThumbnailStoredForm : public SoundWaveStoredForm {
 protected:
  // Named differently from the inherited Load and Save, which handle bare wave data, so both pairs
  // can be used in one test.
  bool LoadThumb(TSoundThumbnailHelper* thumb, const Bytes& block) {
    return ReadFirstChunk(Container([&](TOrvStream& s) { s.WriteBuffer(block.data(), std::int64_t(block.size())); }),
                          [&](TOrvStream& s) { return thumb->LoadFromStream(&s); });
  }
  Bytes SaveThumb(TSoundThumbnailHelper* thumb) {
    bool saved = false;
    Bytes bytes = FirstChunkContent(Container([&](TOrvStream& s) { saved = thumb->SaveToStream(&s); }));
    EXPECT_TRUE(saved);
    return bytes;
  }
  void TearDown() override { ClearTestClock(); }
};

TEST_F(SoundThumbnailStoredForm, StampAndWaveDataRoundTrip) {
  SetTestClock(500);
  // The stored form is the stamp and then one sub-chunk that wraps the two sub-chunks of the wave
  // data.
  const Bytes block = Le32(-77) + SubChunk(WaveBlock(1200, 3, "\1\xFE\3"));
  TOwnedObject<TSoundThumbnailHelper> thumb(NewObject<TSoundThumbnailHelper>());
  ASSERT_TRUE(LoadThumb(thumb.get(), block));
  EXPECT_EQ(thumb->GetStamp(), -77);
  EXPECT_EQ(thumb->GetLastUsed(), 500u);
  ASSERT_TRUE(thumb->HasData());
  EXPECT_EQ(thumb->GetWaveData()->GetTotalMs(), 1200);
  EXPECT_EQ(Peaks(*thumb->GetWaveData()), (std::vector<int>{1, -2, 3}));
  // A sound thumbnail with wave data still has no bitmap to give.
  EXPECT_EQ(thumb->GetBitmap(), nullptr);
  EXPECT_EQ(SaveThumb(thumb.get()), block);

  // An empty sub-chunk keeps the wave data there is.
  ASSERT_TRUE(LoadThumb(thumb.get(), Le32(5) + SubChunk("")));
  EXPECT_EQ(thumb->GetStamp(), 5);
  ASSERT_TRUE(thumb->HasData());
  EXPECT_EQ(Peaks(*thumb->GetWaveData()), (std::vector<int>{1, -2, 3}));

  // Clear removes the wave data only. A failed load, in contrast, sets the stamp to 0 as well.
  thumb->Clear();
  EXPECT_FALSE(thumb->HasData());
  EXPECT_EQ(thumb->GetStamp(), 5) << "clearing keeps the stamp";
  EXPECT_EQ(SaveThumb(thumb.get()), Le32(5) + SubChunk(""));
}

TEST_F(SoundThumbnailStoredForm, BadBlocksFailAndLeaveTheObjectEmpty) {
  // In order: no sub-chunk at all, a length of 100 that reaches past the block, wave data whose
  // first part lacks the count, and three bytes, too few for the length of an inner sub-chunk.
  const Bytes cases[] = {
      Le32(7),
      Le32(7) + Le32(100) + WaveBlock(1, 1, "\1"),
      Le32(7) + SubChunk(SubChunk(Le32(1))),
      Le32(7) + SubChunk("xyz"),
  };
  for (const Bytes& block : cases) {
    TOwnedObject<TSoundThumbnailHelper> thumb(NewObject<TSoundThumbnailHelper>());
    // The helper takes ownership of the object. It is there beforehand so that a failed load has
    // something to remove.
    thumb->SetWaveData(NewObject<TSoundWaveData>());
    EXPECT_FALSE(LoadThumb(thumb.get(), block));
    EXPECT_FALSE(thumb->HasData());
    EXPECT_EQ(thumb->GetStamp(), 0);
  }
}

TEST_F(ThumbnailStampTest, SoundThumbnailCopiesItsWaveDataAndIsCurrentWithIt) {
  const std::string file = FFolder.Write("a.mp3", std::string(1000, 'x'));
  TOwnedObject<TSoundThumbnailHelper> thumb(NewObject<TSoundThumbnailHelper>());
  // The stamp is taken before there is wave data and still holds after it is set, so setting the
  // data does not reset it.
  thumb->UpdateStamp(file, 120, 90);
  EXPECT_FALSE(thumb->IsCurrent(file, 120, 90)) << "no wave data";
  auto* wave = NewObject<TSoundWaveData>();
  wave->SetTotalMs(10);
  wave->SetSize(2);
  wave->SetPeak(1, 8);
  thumb->SetWaveData(wave);
  EXPECT_TRUE(thumb->IsCurrent(file, 120, 90));
  // Swapping width and height alone would leave the sum, and so the stamp, unchanged; the + 1
  // makes it differ.
  EXPECT_FALSE(thumb->IsCurrent(file, 90, 120 + 1));

  TOwnedObject<TSoundThumbnailHelper> copy(NewObject<TSoundThumbnailHelper>());
  copy->Assign(thumb.get());
  EXPECT_EQ(copy->GetStamp(), thumb->GetStamp());
  ASSERT_TRUE(copy->HasData());
  EXPECT_NE(copy->GetWaveData(), thumb->GetWaveData()) << "a copy of its own";
  EXPECT_EQ(Peaks(*copy->GetWaveData()), (std::vector<int>{0, 8}));
  EXPECT_EQ(copy->GetWaveData()->GetTotalMs(), 10);
  copy->Assign(copy.get());
  EXPECT_TRUE(copy->HasData()) << "assigned to itself";

  TOwnedObject<TPictureThumbnailHelper> picture(NewObject<TPictureThumbnailHelper>());
  picture->GetJPEGStream()->WriteBuffer("JPEG", 4);
  // The source is the other kind of thumbnail. Its JPEG bytes mean nothing here, so the copy ends
  // up without wave data instead of keeping its old peaks.
  copy->Assign(picture.get());
  EXPECT_FALSE(copy->HasData()) << "a picture has no wave data";
}

// --- computing the wave data ---

// Sounds made by the ffmpeg tool, and their reference decode at the rate of
// the analysis.
class SoundWaveCompute : public ::testing::Test {
 protected:
  void SetUp() override {
    FFmpeg = FindInPath("ffmpeg");
    // A skip in SetUp also keeps the test's body from running, so the tests can rely on the tool
    // being there.
    if (FFmpeg.empty()) GTEST_SKIP() << "the ffmpeg tool is not installed";
  }

  // A sound of the given seconds from ffmpeg's expression source: a tone
  // whose loudness rises and falls, with a quieter one on the right.
  std::string MakeSound(const std::string& name, double seconds, const std::vector<std::string>& encoding = {}) {
    const std::string path = FFolder / name;
    // The part before the bar is the left side, with amplitude 0.9 and a swell that returns to
    // silence each 1.3 seconds; the part after it is the right side at 0.4.
    std::vector<std::string> args = {"-v", "error", "-f", "lavfi", "-i",
                                     "aevalsrc=0.9*sin(2*PI*440*t)*abs(sin(PI*t/1.3))|-0.4*sin(2*PI*250*t):s=44100:d=" +
                                         std::to_string(seconds)};
    // ffmpeg applies options to the file named after them, so the encoding has to stand between
    // the input and the output path.
    args.insert(args.end(), encoding.begin(), encoding.end());
    args.push_back(path);
    EXPECT_EQ(RunProgram(FFmpeg, args).ExitCode, 0) << name;
    return path;
  }

  // The file decoded by the ffmpeg tool to 16-bit stereo at 4000 Hz.
  static std::vector<std::int16_t> AnalysisReference(const std::string& path) {
    return ReferenceDecode(path, TSoundWaveData::AnalysisMixRate, false);
  }

  std::string FFmpeg;
  TTempFolder FFolder;
};

// The peaks of samples (stereo frames) by the rule written out plainly: the
// sound is mixed in buffers of bufferFrames frames (silence after its end)
// until they cover totalMs; each buffer writes the peaks from the one its
// start lies in (at least one more) up to the one its end lies in, each from
// a run of round(frames / peaks) frames starting at round(frames * i / peaks):
// the sample of greatest magnitude, the positive one on a tie, times 128 /
// 32768, rounded, at most 127.
std::vector<int> RulePeaks(const std::vector<std::int16_t>& samples, int totalMs, int count, int bufferFrames) {
  std::vector<int> peaks(static_cast<std::size_t>(count), 0);
  // The samples hold left and right in turn, so a frame is two of them.
  const std::size_t frames = samples.size() / 2;
  std::size_t mixed = 0;
  // Turns a frame into milliseconds and then into a peak, dropping the fraction. With 10 ms in 12
  // peaks, frame 10 is at 2.5 ms and lies in peak 3. The result can reach count at the end, which
  // is why the upper limit is cut off below.
  auto peakOf = [&](std::size_t frame) { return static_cast<long>(frame / 4000.0 * 1000 / totalMs * count); };
  while (totalMs > mixed / 4000.0 * 1000) {
    const long first = peakOf(mixed);
    const long last = std::min<long>(std::max(peakOf(mixed + bufferFrames), first + 1), count);
    for (long u = first; u < last; ++u) {
      // lrint rounds halves to the even number in the default rounding mode, as the expected
      // counts and runs do.
      const long start = std::lrint(double(bufferFrames) * (u - first) / (last - first));
      const long length = std::lrint(double(bufferFrames) / (last - first));
      int low = 0;
      int high = 0;
      // A rounded run can reach past the buffer: 7 frames in 2 peaks give a length of 4 and a
      // second start of 4, which would end at 8. The loop stops at the buffer's end.
      for (long f = start; f < std::min<long>(start + length, bufferFrames); ++f)
        for (int side = 0; side < 2; ++side) {
          const std::size_t at = mixed + static_cast<std::size_t>(f);
          const int sample = at < frames ? samples[2 * at + side] : 0;
          low = std::min(low, sample);
          high = std::max(high, sample);
        }
      // The comparison is strict, so equal magnitudes take the positive value.
      const int value = -low > high ? low : high;
      // Only the positive side needs a limit: 32767 gives 127.996, which rounds to 128, while
      // -32768 gives exactly -128.
      peaks[static_cast<std::size_t>(u)] = std::min(127L, std::lrint(value / 32768.0 * 128));
    }
    mixed += static_cast<std::size_t>(bufferFrames);
  }
  return peaks;
}

// Frames in one buffer of the analysis's mixer (its shortest buffer).
int AnalysisBufferFrames() {
  // Asks for 1 ms and lets the clamp raise it to the shortest buffer allowed. Each millisecond is
  // four frames at 4000 Hz.
  return ClampSoundBufferMs(1, TSoundWaveData::AnalysisMixRate) * TSoundWaveData::AnalysisMixRate / 1000;
}

// The largest difference between two series of peaks of the same length.
int LargestDifference(const std::vector<int>& a, const std::vector<int>& b) {
  // Compares only as far as the shorter series goes, so the callers must have checked the number
  // of peaks before.
  int largest = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

TEST_F(SoundWaveCompute, PeaksFollowTheRuleOnTheReferenceDecode) {
  struct Case {
    const char* Name;
    std::vector<std::string> Encoding;
  };
  const Case cases[] = {{"tone.wav", {"-c:a", "pcm_s16le"}}, {"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}}};
  for (const Case& c : cases) {
    const std::string file = MakeSound(c.Name, 2.5, c.Encoding);
    TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
    ASSERT_TRUE(wave->Compute(file, "", true, -1)) << c.Name;
    const std::vector<std::int16_t> reference = AnalysisReference(file);
    // Frames times 1000 divided by the rate, cut to whole milliseconds; the length the sound
    // library reports may differ by one.
    const int referenceMs = static_cast<int>(reference.size() / 2 * 1000 / TSoundWaveData::AnalysisMixRate);
    EXPECT_NEAR(wave->GetTotalMs(), referenceMs, 1) << c.Name;
    ASSERT_EQ(wave->GetCount(), WavePeakCount(wave->GetTotalMs())) << c.Name;
    // The rule is worked out with the total the object itself found, since another total would
    // shift the borders of the peaks.
    const std::vector<int> expected =
        RulePeaks(reference, wave->GetTotalMs(), wave->GetCount(), AnalysisBufferFrames());
    // The same resampler as the tool's; the peaks may differ by a step
    // where a sample rounds differently.
    EXPECT_LE(LargestDifference(Peaks(*wave), expected), 1) << c.Name;
    // Guards against a silent reference, with which two rows of zeros would pass. The left side's
    // amplitude of 0.9 should reach about 0.9 * 128 = 115.
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()), 100) << c.Name << ": the test has loud parts";
    EXPECT_LT(*std::min_element(expected.begin(), expected.end()), -40) << c.Name << ": and a louder left side";
  }
}

TEST_F(SoundWaveCompute, PeakCountsAndGivenLengths) {
  struct Case {
    double Seconds;
    std::int32_t LengthMs;
    std::int32_t TotalMs;
    std::int32_t Count;
  };
  // A length of -1 takes the sound's own length; a positive one replaces it, so the last case
  // analyses two of five seconds.
  const Case cases[] = {
      {5, -1, 5000, 1000},    // 100 a second would give 500
      {60, -1, 60000, 6000},  // 100 a second
      {0.1, -1, 100, 400},    // one a frame
      {5, 2000, 2000, 1000},  // the first two seconds only
  };
  for (const Case& c : cases) {
    // The cases share one file name, so -y is needed for ffmpeg to overwrite the file of the case
    // before.
    const std::string file = MakeSound("sound.wav", c.Seconds, {"-y", "-c:a", "pcm_s16le"});
    TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
    ASSERT_TRUE(wave->Compute(file, "", true, c.LengthMs)) << c.Seconds;
    EXPECT_EQ(wave->GetTotalMs(), c.TotalMs) << c.Seconds;
    EXPECT_EQ(wave->GetCount(), c.Count) << c.Seconds;
    // Only the shortened case has its peaks compared; for the others the length and the count are
    // enough here.
    if (c.LengthMs > 0) {
      const std::vector<int> expected = RulePeaks(AnalysisReference(file), c.TotalMs, c.Count, AnalysisBufferFrames());
      EXPECT_LE(LargestDifference(Peaks(*wave), expected), 1);
    }
  }
}

TEST_F(SoundWaveCompute, ASoundEndingBeforeTheGivenLengthLeavesSilentPeaks) {
  const std::string file = MakeSound("short.wav", 1, {"-c:a", "pcm_s16le"});
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  ASSERT_TRUE(wave->Compute(file, "", true, 4000));
  // Four seconds would give 400 peaks and are raised to 1000, so a peak covers 4 ms.
  ASSERT_EQ(wave->GetCount(), 1000);
  const std::vector<int> peaks = Peaks(*wave);
  EXPECT_EQ(peaks, RulePeaks(AnalysisReference(file), 4000, 1000, AnalysisBufferFrames()));
  // The sound fills one second, or 250 of the peaks. The checks stop at 240 and start again at
  // 260, leaving a margin around the end. Both the greatest and the least value are looked at
  // behind it, as a peak may be negative.
  EXPECT_NE(*std::max_element(peaks.begin(), peaks.begin() + 240), 0);
  EXPECT_EQ(*std::max_element(peaks.begin() + 260, peaks.end()), 0);
  EXPECT_EQ(*std::min_element(peaks.begin() + 260, peaks.end()), 0);
}

TEST_F(SoundWaveCompute, WhatCannotBeAnalysedGivesFalse) {
  // Text under a sound's name, a file that is not there, an address on this machine where no sound
  // is expected, and a MIDI file.
  for (const std::string& file : {FFolder.Write("text.wav", "kein Klang"), FFolder / "missing.mp3",
                                  std::string("http://127.0.0.1:9/sound.mp3"), FFolder.Write("song.mid", "MThd")}) {
    TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
    // The total set beforehand must survive the failure, so a caller does not lose it by trying.
    wave->SetTotalMs(5);
    EXPECT_FALSE(wave->Compute(file, "", true, -1)) << file;
    EXPECT_FALSE(wave->HasData()) << file;
    EXPECT_EQ(wave->GetTotalMs(), 5) << file;
  }
}

TEST_F(SoundWaveCompute, ASongIsAnalysedOnlyForAGivenLength) {
  // A tracker module plays as a song, which has no length of its own.
  const std::string file = FFolder.Write("tiny.mod", TinyModule());
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  // Without a given length a song cannot be divided into peaks. The failure leaves the total at
  // -1, which is what a new object has.
  EXPECT_FALSE(wave->Compute(file, "", true, -1));
  EXPECT_EQ(wave->GetTotalMs(), -1);
  EXPECT_FALSE(wave->HasData());

  ASSERT_TRUE(wave->Compute(file, "", true, 1000));
  EXPECT_EQ(wave->GetTotalMs(), 1000);
  ASSERT_EQ(wave->GetCount(), 1000);
  const std::vector<int> peaks = Peaks(*wave);
  // Counts magnitudes, since peaks of either sign mean sound. More than 900 of the 1000 peaks must
  // be louder than 20, which leaves room for quiet moments.
  EXPECT_GT(std::count_if(peaks.begin(), peaks.end(), [](int peak) { return std::abs(peak) > 20; }), 900)
      << "the square wave sounds through the second";
}

}  // namespace
