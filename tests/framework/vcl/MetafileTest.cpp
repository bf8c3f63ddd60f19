// The metafile's refusals, the helper program's limits and what a picture
// keeps to be drawn again. The drawings themselves are compared with the
// reference tools' with the pictures (tests/pictures/MetafileDrawingTest.cpp).
#include "framework/vcl/Metafile.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/WholeFile.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/vcl/WorkStop.h"
#include "framework/TempFolder.h"

#include "HeldMetafileHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using metafile_writer::ColorRef;
using metafile_writer::PutLE;
using metafile_writer::TEmfWriter;
using metafile_writer::TWmfWriter;

std::unique_ptr<TMemoryStream> MetafileStreamOf(const std::string& bytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

std::string MetafileLoadError(TMetafile* metafile, const std::string& bytes) {
  auto stream = MetafileStreamOf(bytes);
  try {
    metafile->LoadFromStream(stream.get());
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "no exception";
}

// A small EMF whose header fields at the offset are overwritten.
std::string EmfWithHeaderField(std::size_t offset, std::int32_t value) {
  TEmfWriter writer(40, 30);
  writer.Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 20, 20);
  std::string bytes = writer.Bytes();
  std::string field;
  PutLE(field, std::uint32_t(value), 4);
  bytes.replace(offset, 4, field);
  return bytes;
}

TEST(Metafile, BytesThatCannotBeDrawnRaiseAndLeaveThePictureAsItWas) {
  std::string cutHeader(60, '\0');
  cutHeader[0] = 1;
  std::memcpy(cutHeader.data() + 40, " EMF", 4);
  const std::string emf = TEmfWriter(40, 30).Bytes();
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"nothing", ""},
      {"text", "no metafile at all, just some words"},
      {"an EMF header shorter than its fixed part", cutHeader},
      {"an EMF header that claims more bytes than the file", EmfWithHeaderField(4, 5000)},
      {"an EMF whose device has no millimetres", EmfWithHeaderField(80, 0)},
      {"an EMF with an empty frame", EmfWithHeaderField(32, 0)},
      // 70000 mm at 96 pixels per inch: 264567 pixels wide.
      {"an EMF wider than any picture may be", EmfWithHeaderField(32, 7000000)},
      {"an EMF cut in its records", emf.substr(0, emf.size() - 6)},
      {"a WMF cut in its header", TWmfWriter(40, 30).Bytes().substr(0, 30)},
      {"a WMF of a frame beyond the picture limits", TWmfWriter(30000, 30000, 10).Bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    metafile->SetPixelFormat(pf24bit);
    metafile->SetSize(3, 2);
    EXPECT_EQ(MetafileLoadError(metafile.get(), c.Bytes), SMetafileNotDrawn);
    EXPECT_EQ(metafile->Width(), 3);
    EXPECT_EQ(metafile->Height(), 2);
  }
}

// The helper draws the text too: no QGuiApplication is needed (this test
// binary has none).
TEST(Metafile, AMetafileWithTextIsDrawnWithoutAGuiApplication) {
  TEmfWriter writer(40, 30);
  writer.Text(2, 2, "Text", 12, ColorRef(0, 0, 0));
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  EXPECT_EQ(MetafileLoadError(metafile.get(), writer.Bytes()), "no exception");
  EXPECT_EQ(metafile->Width(), 40);
  EXPECT_EQ(metafile->Height(), 30);
}

// The helper's answer, whole, or how it failed.
struct THelperAnswer {
  TMetafileHelperOutcome Outcome;
  std::string Bytes;
};

THelperAnswer AskHelper(const std::vector<std::string>& arguments, const std::string& bytes,
                        const TMetafileHelperLimits& limits = {}) {
  THelperAnswer answer{TMetafileHelperOutcome::Failed, {}};
  answer.Outcome = RunMetafileHelper(arguments, bytes, [&](const char* data, std::size_t size) {
    answer.Bytes.append(data, size);
    return true;
  }, limits);
  return answer;
}

// The libraries run in the helper program: a fault of theirs ends the helper,
// never this process. libemf2svg reads the header's description (here 120
// characters from offset 0 of a 96-byte file) without checking its bounds;
// libwmf decodes the bitmap of a forged record for minutes, which the
// helper's limits end as too costly.
TEST(Metafile, TheLibrariesFaultsEndTheHelperNotTheProgram) {
  ASSERT_FALSE(MetafileHelperPath().empty()) << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  std::string emf = TEmfWriter(10, 10).Bytes();
  std::string description;
  PutLE(description, 120, 4);
  PutLE(description, 0, 4);
  emf.replace(64, 8, description);
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  const std::string error = MetafileLoadError(metafile.get(), emf);
  EXPECT_TRUE(error == SMetafileNotDrawn || error == "no exception") << error;

  const std::string hang = ReadWholeFile(std::string(BRISVUE_SOURCE_DIR) + "/tests/framework/vcl/MetafileHelperHang.wmf");
  const auto start = std::chrono::steady_clock::now();
  TMetafileHelperLimits limits;
  limits.Time = std::chrono::milliseconds(500);
  EXPECT_EQ(AskHelper({"wmf", "0", "0", "fit"}, hang, limits).Outcome, TMetafileHelperOutcome::TooCostly);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // With the usual limits the helper's own processor time ends it, not the
  // clock, which a busy machine runs down for drawings that cost little.
  EXPECT_EQ(AskHelper({"wmf", "0", "0", "fit"}, hang).Outcome, TMetafileHelperOutcome::TooCostly);

  // A good one answers with its size and its pixels, B, G, R, A.
  TEmfWriter red(10, 10);
  red.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 10, 10);
  const THelperAnswer answer = AskHelper({"emf", "0", "0", "fit"}, red.Bytes());
  ASSERT_EQ(answer.Outcome, TMetafileHelperOutcome::Answered);
  ASSERT_EQ(answer.Bytes.size(), std::string("10 10 10 10\n").size() + 10 * 10 * 4);
  EXPECT_EQ(answer.Bytes.substr(0, 12), "10 10 10 10\n");
  EXPECT_EQ(answer.Bytes.substr(12 + (5 * 10 + 5) * 4, 4), std::string("\x00\x00\xFF\xFF", 4));
  const struct {
    std::vector<std::string> Arguments;
    std::string Bytes;
  } refused[] = {
      {{"emf", "0", "0", "fit"}, ""},
      {{"bmp", "0", "0", "fit"}, red.Bytes()},
      {{"emf", "-1", "0", "fit"}, red.Bytes()},
      {{"emf", "10", "10"}, red.Bytes()},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1] + " with " + std::to_string(c.Bytes.size()) + " bytes");
    EXPECT_EQ(AskHelper(c.Arguments, c.Bytes).Outcome, TMetafileHelperOutcome::Failed);
  }
}

// Work whose stop comes while its helper draws (a stand-in that holds the
// drawing for seconds) has the helper killed at once; work stopped before
// starts none.
TEST(Metafile, AStopKillsTheHelperOfTheWorkAtOnce) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path());
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  helper.Hold();
  TEmfWriter red(10, 10);
  red.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 10, 10);
  for (const bool stoppedBefore : {true, false}) {
    SCOPED_TRACE(stoppedBefore ? "stopped before" : "stopped while it draws");
    TWorkStop stop;
    if (stoppedBefore) stop.Stop();
    TMetafileHelperOutcome outcome = TMetafileHelperOutcome::Answered;
    std::thread work([&] {
      const TCurrentWorkStop current(&stop);
      outcome = AskHelper({"emf", "0", "0", "fit"}, red.Bytes()).Outcome;
    });
    if (!stoppedBefore) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (helper.Waiting() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      stop.Stop();
    }
    work.join();
    EXPECT_EQ(outcome, TMetafileHelperOutcome::Stopped);
  }
  EXPECT_EQ(helper.Killed(), 1);
  EXPECT_EQ(helper.Waiting(), 0);
}

// A record whose bitmap would take more memory than libwmf is given makes
// the drawing fail with a reason the user can read, not as a broken file.
TEST(Metafile, ADrawingBeyondTheHelpersLimitsIsTooCostlyToShow) {
  TWmfWriter writer(100, 100);
  // A DIB header of 30000 × 30000 pixels at 24 bits (2.7 GB) before a few
  // bytes of pixels.
  std::string dib = metafile_writer::Dib24(2, 2, [](int, int) { return ColorRef(0, 0, 255); });
  std::string huge;
  PutLE(huge, 30000, 4);
  PutLE(huge, 30000, 4);
  dib.replace(4, 8, huge);
  writer.StretchDib(0, 0, 100, 100, 30000, 30000, dib);
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  EXPECT_EQ(MetafileLoadError(metafile.get(), writer.Bytes()), SMetafileTooCostly);
  EXPECT_TRUE(metafile->Empty());
}

TEST(Metafile, IsNotWrittenAndCopiesAsABitmap) {
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  std::unique_ptr<TMemoryStream> target(NewObject<TMemoryStream>());
  try {
    metafile->SaveToStream(target.get());
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Das Format WMF wird nicht unterstützt.");
  }
  EXPECT_EQ(target->GetSize(), 0);

  metafile->SetPixelFormat(pf24bit);
  metafile->SetSize(4, 3);
  metafile->SetPixel(1, 2, clRed);
  TPicture picture;
  picture.SetGraphic(metafile.get());
  ASSERT_NE(picture.GetGraphic(), nullptr);
  EXPECT_STREQ(picture.GetGraphic()->ClassName(), "TMetafile");
  EXPECT_EQ(picture.GetBitmap()->GetPixel(1, 2), clRed);
}

// A loaded metafile keeps what it was drawn from, and its copies share it:
// drawn again from it at another size, it is the same drawing at that size.
TEST(Metafile, KeepsItsSourceToBeDrawnAgainAtAnotherSize) {
  TWmfWriter writer(40, 30);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 20, 30).DeleteObjects();
  writer.Pen(ColorRef(0, 0, 255)).Brush(ColorRef(0, 0, 255)).Rectangle(20, 0, 40, 30).DeleteObjects();
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  ASSERT_EQ(MetafileLoadError(metafile.get(), writer.Bytes()), "no exception");
  ASSERT_TRUE(metafile->Source());
  EXPECT_EQ(metafile->Source()->Bytes, writer.Bytes());
  EXPECT_FALSE(metafile->Source()->Enhanced);

  TPicture picture;
  picture.SetGraphic(metafile.get());
  auto* copy = static_cast<TMetafile*>(picture.GetGraphic());
  EXPECT_EQ(copy->Source(), metafile->Source());

  std::unique_ptr<TMetafile> again(NewObject<TMetafile>());
  again->LoadFromSource(copy->Source(), 400, 100);
  EXPECT_EQ(again->Width(), 400);
  EXPECT_EQ(again->Height(), 100);
  EXPECT_EQ(again->GetPixel(100, 50), clRed);
  EXPECT_EQ(again->GetPixel(300, 50), clBlue);
  EXPECT_THROW(again->LoadFromSource(nullptr, 10, 10), EInvalidGraphic);
  EXPECT_EQ(again->Width(), 400);

  // Pixels of a plain bitmap are no drawing of it.
  std::unique_ptr<TBitmap> plain(NewObject<TBitmap>());
  plain->SetPixelFormat(pf24bit);
  plain->SetSize(2, 2);
  again->Assign(plain.get());
  EXPECT_FALSE(again->Source());
}

}  // namespace
