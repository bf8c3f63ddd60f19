#include "pictures/ThumbnailHelper.h"

#include "framework/OrvStream.h"
#include "framework/TempFolder.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/BitmapTools.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JPEGSavePlugin.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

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

class TScopedTimeZone {
 public:
  explicit TScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TScopedTimeZone() {
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> FOld;
};

// The DOS date and time of a local moment, packed field by field.
std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::uint32_t>(year - 1980) << 25 | static_cast<std::uint32_t>(month) << 21 |
         static_cast<std::uint32_t>(day) << 16 | static_cast<std::uint32_t>(hour) << 11 |
         static_cast<std::uint32_t>(minute) << 5 | static_cast<std::uint32_t>(second / 2);
}

std::time_t LocalMoment(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void SetModified(const std::string& path, std::time_t moment) {
  const timespec times[2] = {{moment, 0}, {moment, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::time_t Modified(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mtime;
}

std::int32_t Expected(std::uint32_t dos, std::uint32_t size, std::int32_t width, std::int32_t height) {
  return static_cast<std::int32_t>(dos + size + static_cast<std::uint32_t>(width + height) - 1u);
}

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
  EXPECT_NE(ThumbnailStamp(file, 160, 120), ThumbnailStamp(file, 120, 90));

  const std::int32_t before = ThumbnailStamp(file, 120, 90);
  SetModified(file, Modified(file) + 2);
  EXPECT_NE(ThumbnailStamp(file, 120, 90), before) << "touched";

  const std::string sized = FFolder.Write("b.jpg", std::string(1001, 'x'));
  SetModified(sized, LocalMoment(2021, 7, 15, 13, 45, 30));
  EXPECT_EQ(ThumbnailStamp(sized, 120, 90), Expected(d, 1001, 120, 90));
}

TEST_F(ThumbnailStampTest, LocalTimeFollowsTheRulesOfTheFilesMoment) {
  // 12:00 UTC is 13:00 in winter and 14:00 in summer, whatever the date today.
  const std::string winter = FFolder.Write("winter.jpg", std::string(10, 'x'));
  const std::string summer = FFolder.Write("summer.jpg", std::string(10, 'x'));
  SetModified(winter, 1610712000);  // 2021-01-15 12:00:00 UTC
  SetModified(summer, 1626350400);  // 2021-07-15 12:00:00 UTC
  EXPECT_EQ(ThumbnailStamp(winter, 1, 1), Expected(Dos(2021, 1, 15, 13, 0, 0), 10, 1, 1));
  EXPECT_EQ(ThumbnailStamp(summer, 1, 1), Expected(Dos(2021, 7, 15, 14, 0, 0), 10, 1, 1));
}

TEST_F(ThumbnailStampTest, MomentsOutsideTheDosRangeTakeItsEnds) {
  const std::string old = FFolder.Write("old.jpg", std::string(5, 'x'));
  SetModified(old, LocalMoment(1970, 6, 1, 12, 0, 0));
  EXPECT_EQ(ThumbnailStamp(old, 120, 90), Expected(Dos(1980, 1, 1, 0, 0, 0), 5, 120, 90));

  const std::string future = FFolder.Write("future.jpg", std::string(5, 'x'));
  const std::time_t farAhead = LocalMoment(2200, 1, 1, 0, 0, 0);
  SetModified(future, farAhead);
  if (Modified(future) != farAhead) GTEST_SKIP() << "the file system cannot hold the year 2200";
  EXPECT_EQ(ThumbnailStamp(future, 120, 90), Expected(Dos(2107, 12, 31, 23, 59, 58), 5, 120, 90));
}

TEST_F(ThumbnailStampTest, FoldersAndMissingFilesHaveNone) {
  const std::string file = FFolder.Write("a.jpg", std::string(1000, 'x'));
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

  thumb->UpdateStamp(file, 120, 90);
  EXPECT_FALSE(thumb->IsCurrent(file, 120, 90)) << "no data, matching stamp";
  EXPECT_FALSE(thumb->IsCurrent("?inside.jpg", 120, 90)) << "no data, packed name";

  thumb->GetJPEGStream()->WriteBuffer("abc", 3);
  thumb->UpdateStamp(file, 120, 90);
  EXPECT_TRUE(thumb->IsCurrent(file, 120, 90));
  EXPECT_FALSE(thumb->IsCurrent(file, 160, 120));
  EXPECT_TRUE(thumb->IsCurrent("?inside.jpg", 120, 90)) << "packed names have no stamp of their own";
  EXPECT_FALSE(thumb->IsCurrent(FFolder / "?gone.jpg", 120, 90)) << "only the name's first character counts";

  FFolder.Write("a.jpg", std::string(999, 'x'));
  EXPECT_FALSE(thumb->IsCurrent(file, 120, 90)) << "stale after the file changed";

  thumb->ResetStamp();
  EXPECT_FALSE(thumb->IsCurrent("?inside.jpg", 120, 90)) << "stamp 0 is none";
}

// --- resampling ---

std::unique_ptr<TBitmap> NewBitmap(int width, int height, TPixelFormat format,
                                   const std::function<TColor32(int x, int y)>& pixel) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  const int bytesPerPixel = format == pf32bit ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const TColor32 c = pixel(x, y);
      std::memcpy(row + x * bytesPerPixel, &c, bytesPerPixel);  // B, G, R(, A)
    }
  }
  return bitmap;
}

// Deterministic noise, so that different resampling paths give different pixels.
TColor32 Noise(int x, int y) {
  std::uint32_t v = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  return 0xFF000000u | (v & 0x00FFFFFFu);
}

struct TStep {
  int Width, Height, Resampler;
};

// The source drawn into bitmaps of the given sizes one after the other.
TOwnedObject<TBitmap32Imp> Steps(TBitmap* source, std::initializer_list<TStep> steps) {
  TOwnedObject<TBitmap32Imp> current(NewObject<TBitmap32Imp>());
  current->Assign(source);
  for (const TStep& step : steps) {
    TOwnedObject<TBitmap32Imp> next(NewObject<TBitmap32Imp>());
    next->SetSize(step.Width, step.Height);
    SetBitmap32Resampler(current.get(), step.Resampler);
    next->TBitmap32::Draw(next->BoundsRect(), current->BoundsRect(), current.get());
    current = std::move(next);
  }
  return current;
}

std::vector<TColor32> Pixels(const TBitmap32& bitmap) {
  return std::vector<TColor32>(bitmap.Bits(), bitmap.Bits() + std::size_t(bitmap.Width()) * bitmap.Height());
}

constexpr int kThumbNearest = 0;
constexpr int kThumbLanczos = 5;

TEST(ThumbnailResample, LargeSourceGoesThroughANearestStepToTwiceTheTarget) {
  auto source = NewBitmap(1000, 500, pf24bit, Noise);
  TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
  ASSERT_EQ(thumb->Width(), 120);
  ASSERT_EQ(thumb->Height(), 60);
  EXPECT_EQ(Pixels(*thumb), Pixels(*Steps(source.get(), {{240, 120, kThumbNearest}, {120, 60, kThumbLanczos}})));
  EXPECT_NE(Pixels(*thumb), Pixels(*Steps(source.get(), {{120, 60, kThumbLanczos}}))) << "the test tells the paths apart";
}

TEST(ThumbnailResample, SourceUpToTwiceTheTargetTakesOneLanczosStep) {
  auto source = NewBitmap(200, 100, pf24bit, Noise);
  TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
  ASSERT_EQ(thumb->Width(), 120);
  ASSERT_EQ(thumb->Height(), 60);
  EXPECT_EQ(Pixels(*thumb), Pixels(*Steps(source.get(), {{120, 60, kThumbLanczos}})));
}

TEST(ThumbnailResample, SizeIsTheSourceFittedIntoTheTarget) {
  struct Case {
    int SourceWidth, SourceHeight, Width, Height, ExpectedWidth, ExpectedHeight;
  };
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
  return x < width / 4 ? 0xFFFF0000u : 0x00000000u;
}

bool IsWhiteCell(int x, int y) { return (x / 8 + y / 8) % 2 == 0; }

TEST(ThumbnailResample, TransparentPartsOfA32BitSourceShowTheCheckerboard) {
  // 240 x 180 takes the single step, 1000 x 750 the two steps.
  for (int width : {240, 1000}) {
    auto source = NewBitmap(width, width * 3 / 4, pf32bit, [width](int x, int y) { return RedLeftQuarter(x, y, width); });
    TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
    ASSERT_EQ(thumb->Width(), 120);
    ASSERT_EQ(thumb->Height(), 90);
    int wrong = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 40; x < 120; ++x)
        wrong += thumb->Pixel(x, y) != (IsWhiteCell(x, y) ? 0x00FFFFFFu : 0xFFBFBFBFu);
    EXPECT_EQ(wrong, 0) << width;
    const TColor32 red = thumb->Pixel(10, 45);
    EXPECT_GE(red >> 16 & 0xFF, 254u) << std::hex << red;
    EXPECT_LE(red & 0xFFFF, 1u) << std::hex << red;
  }
}

TEST(ThumbnailResample, A24BitSourceHasNoCheckerboard) {
  auto source = NewBitmap(240, 180, pf24bit, [](int x, int y) { return RedLeftQuarter(x, y, 240); });
  TOwnedObject<TBitmap32Imp> thumb = ResampleThumbnail(source.get(), 120, 90);
  EXPECT_EQ(thumb->Pixel(60, 45) & 0x00FFFFFFu, 0u);
  EXPECT_EQ(thumb->Pixel(68, 45) & 0x00FFFFFFu, 0u);
}

// --- stored form ---

// A container holding one chunk whose content write() produces, then a
// second chunk of 256 bytes, so that reading past the first block finds data.
Bytes Container(const std::function<void(TOrvStream&)>& write) {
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
  memory->Seek(0, soBeginning);
  TOwnedObject<TOrvStream> orv(NewObject<TOrvStream>(memory.get(), omRead));
  TChunkHeader header;
  orv->BeginReadChunk(header);
  return read(*orv);
}

// The first chunk's content.
Bytes FirstChunkContent(const Bytes& container) {
  const std::size_t start = TOrvStream::HeaderSize + TOrvStream::ChunkHeaderSize;
  std::int32_t length = 0;
  std::memcpy(&length, container.data() + TOrvStream::HeaderSize + 8, 4);
  return container.substr(start, static_cast<std::size_t>(length) - TOrvStream::ChunkHeaderSize);
}

Bytes Le32(std::int32_t value) {
  Bytes bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

Bytes Content(TMemoryStream* stream) {
  return Bytes(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->GetSize()));
}

class ThumbnailStoredForm : public ::testing::Test {
 protected:
  void TearDown() override { ClearTestClock(); }

  // Loads the raw block into a fresh object; answers the load's result.
  bool Load(TPictureThumbnailHelper* thumb, const Bytes& block) {
    return ReadFirstChunk(Container([&](TOrvStream& s) { s.WriteBuffer(block.data(), std::int64_t(block.size())); }),
                          [&](TOrvStream& s) { return thumb->LoadFromStream(&s); });
  }
  Bytes Save(TPictureThumbnailHelper* thumb) {
    bool saved = false;
    Bytes bytes = FirstChunkContent(Container([&](TOrvStream& s) { saved = thumb->SaveToStream(&s); }));
    EXPECT_TRUE(saved);
    return bytes;
  }
};

TEST_F(ThumbnailStoredForm, CountZeroLoadsWithoutDataAndSavesBackTheSameEightBytes) {
  const Bytes block = Le32(0x12345678) + Le32(0);
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(Load(thumb.get(), block));
  EXPECT_FALSE(thumb->HasData());
  EXPECT_EQ(thumb->GetStamp(), 0x12345678);
  EXPECT_EQ(Save(thumb.get()), block);
}

TEST_F(ThumbnailStoredForm, BytesAndStampRoundTripAndMarkTheLastUse) {
  Bytes jpeg;
  for (int i = 0; i < 3000; ++i) jpeg += static_cast<char>(i * 7);
  TOwnedObject<TPictureThumbnailHelper> source(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(Load(source.get(), Le32(-5) + Le32(3000) + jpeg));
  const Bytes saved = Save(source.get());
  EXPECT_EQ(saved, Le32(-5) + Le32(3000) + jpeg);

  // The tick field holds the low 32 bits of the clock.
  SetTestClock((std::int64_t{1} << 32) + 77);
  TOwnedObject<TPictureThumbnailHelper> copy(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(Load(copy.get(), saved));
  EXPECT_EQ(copy->GetStamp(), -5);
  EXPECT_EQ(copy->GetLastUsed(), 77u);
  ASSERT_TRUE(copy->HasData());
  EXPECT_EQ(Content(copy->GetJPEGStream()), jpeg);
  EXPECT_EQ(copy->GetJPEGStream()->GetPosition(), 0);
}

TEST_F(ThumbnailStoredForm, BadBlocksFailAndLeaveTheObjectEmpty) {
  struct Case {
    const char* Name;
    Bytes Block;
  };
  const Case cases[] = {
      {"stamp only", Le32(7)},
      {"count beyond the block (the next block holds enough)", Le32(7) + Le32(100) + Bytes(50, 'j')},
      {"huge count", Le32(7) + Le32(0x7FFFFFFF) + Bytes(50, 'j')},
      {"negative count", Le32(7) + Le32(-1) + Bytes(50, 'j')},
  };
  for (const Case& c : cases) {
    TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
    thumb->GetJPEGStream()->WriteBuffer("old", 3);
    EXPECT_FALSE(Load(thumb.get(), c.Block)) << c.Name;
    EXPECT_FALSE(thumb->HasData()) << c.Name;
    EXPECT_EQ(thumb->GetStamp(), 0) << c.Name;
  }
}

TEST_F(ThumbnailStoredForm, AssignCopiesStampAndBytes) {
  SetTestClock(1234);
  TOwnedObject<TPictureThumbnailHelper> source(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(Load(source.get(), Le32(99) + Le32(4) + "JPEG"));
  TOwnedObject<TPictureThumbnailHelper> copy(NewObject<TPictureThumbnailHelper>());
  AdvanceTestClock(10);
  copy->Assign(source.get());
  EXPECT_EQ(copy->GetStamp(), 99);
  EXPECT_EQ(copy->GetLastUsed(), 1244u);
  ASSERT_TRUE(copy->HasData());
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG");
  EXPECT_EQ(copy->GetJPEGStream()->GetPosition(), 0);
  EXPECT_EQ(source->GetJPEGStream()->GetPosition(), 0);
  EXPECT_NE(copy->GetJPEGStream(), source->GetJPEGStream()) << "a copy of its own";

  copy->Assign(copy.get());
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG") << "assigned to itself";

  // Copies show the same bytes; each keeps them as long as it lives, and one
  // written to gets bytes of its own first.
  EXPECT_EQ(copy->GetJPEGStream()->Memory(), source->GetJPEGStream()->Memory()) << "shared, not copied";
  TOwnedObject<TPictureThumbnailHelper> third(NewObject<TPictureThumbnailHelper>());
  third->Assign(copy.get());
  source.reset();
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG") << "the source is gone";
  third->GetJPEGStream()->WriteBuffer("P", 1);
  third->GetJPEGStream()->Seek(0, soBeginning);
  EXPECT_EQ(Content(third->GetJPEGStream()), "PPEG");
  EXPECT_EQ(Content(copy->GetJPEGStream()), "JPEG") << "a write changes no other copy";
  TOwnedObject<TPictureThumbnailHelper> fourth(NewObject<TPictureThumbnailHelper>());
  fourth->Assign(third.get());
  third->GetJPEGStream()->SetSize(2);
  EXPECT_EQ(Content(fourth->GetJPEGStream()), "PPEG") << "a copy of bytes written through the stream";
  EXPECT_EQ(Content(third->GetJPEGStream()), "PP");

  TOwnedObject<TPictureThumbnailHelper> empty(NewObject<TPictureThumbnailHelper>());
  copy->Assign(empty.get());
  EXPECT_FALSE(copy->HasData());
  EXPECT_EQ(copy->GetStamp(), 0);
}

// --- JPEG ---

class ThumbnailJPEG : public ::testing::Test {
 protected:
  ThumbnailJPEG() { FPlugin->SetQuality(80); }

  // Saves the bitmap as a JPEG file and answers its path.
  std::string WriteJPEG(const std::string& name, TBitmap* bitmap) {
    TOwnedObject<TMemoryStream> bytes(NewObject<TMemoryStream>());
    EXPECT_TRUE(FPlugin->SaveBitmapToStream(bytes.get(), bitmap));
    return FFolder.Write(name, Content(bytes.get()));
  }

  std::unique_ptr<TPicFormatSaveJPEGPlugin> FPlugin{NewObject<TPicFormatSaveJPEGPlugin>()};
  TTempFolder FFolder;
};

int ThumbChannel(TColor32 colour, int shift) { return static_cast<int>(colour >> shift & 0xFF); }

TEST_F(ThumbnailJPEG, CreateThumbnailStoresAJPEGOfTheFittedSize) {
  auto source = NewBitmap(1000, 500, pf24bit, [](int x, int) { return x < 500 ? 0xFF2040C0u : 0xFFE0E020u; });
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(thumb->CreateThumbnail(source.get(), FPlugin.get(), 120, 90));
  ASSERT_TRUE(thumb->HasData());
  EXPECT_EQ(thumb->GetJPEGStream()->GetPosition(), 0);
  const Bytes jpeg = Content(thumb->GetJPEGStream());
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");

  TOwnedObject<TBitmap32Imp> bitmap = thumb->GetBitmap();
  ASSERT_NE(bitmap.get(), nullptr);
  EXPECT_EQ(bitmap->Width(), 120);
  EXPECT_EQ(bitmap->Height(), 60);
  EXPECT_NEAR(ThumbChannel(bitmap->Pixel(20, 30), 0), 0xC0, 8);
  EXPECT_NEAR(ThumbChannel(bitmap->Pixel(100, 30), 16), 0xE0, 8);
  EXPECT_EQ(thumb->GetJPEGStream()->GetPosition(), 0);
}

TEST_F(ThumbnailJPEG, CheckerboardSurvivesCompression) {
  auto source = NewBitmap(240, 180, pf32bit, [](int x, int y) { return RedLeftQuarter(x, y, 240); });
  TOwnedObject<TPictureThumbnailHelper> thumb(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(thumb->CreateThumbnail(source.get(), FPlugin.get(), 120, 90));
  TOwnedObject<TBitmap32Imp> bitmap = thumb->GetBitmap();
  ASSERT_NE(bitmap.get(), nullptr);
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
  EXPECT_EQ(Pixels(*copy), Pixels(*original));
}

TEST_F(ThumbnailJPEG, ACopyStillDrawsWhenTheThumbnailItCameFromIsGone) {
  auto source = NewBitmap(200, 100, pf24bit, Noise);
  TOwnedObject<TPictureThumbnailHelper> made(NewObject<TPictureThumbnailHelper>());
  ASSERT_TRUE(made->CreateThumbnail(source.get(), FPlugin.get(), 120, 90));
  TOwnedObject<TBitmap32Imp> original = made->GetBitmap();
  ASSERT_NE(original.get(), nullptr);
  const std::int64_t size = made->GetJPEGStream()->GetSize();
  // A copy of a copy, each source freed after it was copied.
  TOwnedObject<TPictureThumbnailHelper> copy(NewObject<TPictureThumbnailHelper>());
  copy->Assign(made.get());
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
  EXPECT_EQ(thumb->GetBitmap().get(), nullptr) << "undecodable bytes";
  EXPECT_EQ(thumb->GetJPEGStream()->GetPosition(), 0);

  EXPECT_FALSE(thumb->StoreJPEG(nullptr, FPlugin.get()));
  EXPECT_FALSE(thumb->HasData());
  EXPECT_EQ(thumb->GetBitmap().get(), nullptr) << "no data";
}

TEST_F(ThumbnailJPEG, LoadThumbnailJPEGTakesOnlyJPEGNames) {
  auto picture = NewBitmap(400, 300, pf24bit, Noise);
  const std::string jpe = WriteJPEG("a.Jpe", picture.get());
  const std::string jfif = WriteJPEG("b.JFIF", picture.get());
  const std::string png = WriteJPEG("a.png", picture.get());
  const std::string corrupt = FFolder.Write("c.jpg", "\xFF\xD8 damaged");

  struct Case {
    std::string Name;
    bool Result, Image;
  };
  for (const Case& c : {Case{jpe, true, true}, Case{jfif, true, true}, Case{png, false, false},
                        Case{corrupt, true, false}, Case{FFolder / "missing.jpeg", true, false}}) {
    std::unique_ptr<TExtJPEGImage> image(NewObject<TExtJPEGImage>());
    EXPECT_EQ(LoadThumbnailJPEG(c.Name, image, 100, 75), c.Result) << c.Name;
    EXPECT_EQ(image != nullptr, c.Image) << c.Name;
    if (image) {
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
  int& FFreed;
};

TEST(ThumbnailInfo, FreesTheObjectItHolds) {
  int freed = 0;
  {
    TOwnedObject<TThumbnailInfo> info(static_cast<TThumbnailInfo*>(ClassOf<TThumbnailInfo>()->Create()));
    EXPECT_EQ(info->GetObj(), nullptr);
    info->SetObj(NewObject<TCountedObject>(freed));
    info->SetObj(NewObject<TCountedObject>(freed));
    EXPECT_EQ(freed, 1);
  }
  EXPECT_EQ(freed, 2);
}

}  // namespace
