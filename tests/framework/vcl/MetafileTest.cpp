// The metafile's refusals, the helper program's limits and what a picture
// keeps to be drawn again. The drawings themselves are compared with the
// reference tools' with the pictures (tests/pictures/MetafileDrawingTest.cpp).
#include "framework/vcl/Metafile.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/SharedMetafileDrawing.h"
#include "framework/vcl/WholeFile.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/vcl/WorkStop.h"
#include "framework/TempFolder.h"

#include "HeldMetafileHelper.h"
#include "MetafileHelperProcesses.h"
#include "ProgramTestProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
      {"an EMF cut in its records", emf.substr(0, emf.size() - 6)},
      {"a WMF cut in its header", TWmfWriter(40, 30).Bytes().substr(0, 30)},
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

// A frame beyond the pictures a reader takes is only a size: the drawing is
// made smaller, within kMaxMetafilePixels and kMaxMetafileSide, keeping its
// proportions.
TEST(Metafile, AFrameBeyondThePictureLimitsIsDrawnSmaller) {
  const struct {
    const char* Name;
    std::string Bytes;
    int Width, Height;
  } cases[] = {
      // 70000 mm at 96 pixels per inch: 264567 pixels wide, 30 high.
      {"an EMF wider than any picture may be", EmfWithHeaderField(32, 7000000), 32767, 3},
      // 30000 units at 10 units per inch: 288000 pixels a side.
      {"a WMF of a frame beyond the picture limits", TWmfWriter(30000, 30000, 10).Bytes(), 4096, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    ASSERT_EQ(MetafileLoadError(metafile.get(), c.Bytes), "no exception");
    EXPECT_EQ(metafile->Width(), c.Width);
    EXPECT_EQ(metafile->Height(), c.Height);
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

namespace {

// 2,000 large overlapping stars on 800 × 600, drawn at 1600 × 1200: about
// 4 s of processor time for libwmf.
std::string CostlyStarsWmf() {
  TWmfWriter writer(800, 600);
  writer.Pen(ColorRef(0, 0, 0)).Brush(ColorRef(0, 128, 255));
  for (int i = 0; i < 2000; ++i) {
    const int x = 250 + (i * 37) % 300, y = 200 + (i * 53) % 200;
    std::vector<std::pair<int, int>> star;
    for (int point = 0; point < 10; ++point) {
      const double angle = point * 3.14159265358979 / 5;
      const int radius = point % 2 ? 80 : 280;
      star.push_back({x + int(radius * std::cos(angle)), y + int(radius * std::sin(angle))});
    }
    writer.Polygon(star);
  }
  writer.DeleteObjects();
  return writer.Bytes();
}

// Pins the calling thread, and the processes it starts, to one core while
// it lives; the thread's own cores again at its end.
class TPinnedToCore {
public:
  explicit TPinnedToCore(int core) {
    FValid = ::sched_getaffinity(0, sizeof FOwn, &FOwn) == 0;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    FValid = FValid && ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~TPinnedToCore() { ::sched_setaffinity(0, sizeof FOwn, &FOwn); }
  bool IsValid() const { return FValid; }

private:
  cpu_set_t FOwn{};
  bool FValid = false;
};

}  // namespace

// The helper's drawing costs what its processor time says, not the clock:
// a WMF that takes a few seconds of processor time is drawn though busy
// processes on its core stretch it to more than the cap on the clock. The
// helper runs on one core beside three threads that spin there (a quarter
// of the core: 3 to 4 s of processor time take more than 12 s).
TEST(Metafile, AWmfOnABusyCoreIsCappedByItsProcessorTimeNotTheClock) {
  ASSERT_FALSE(MetafileHelperPath().empty()) << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  cpu_set_t own;
  ASSERT_EQ(::sched_getaffinity(0, sizeof own, &own), 0);
  int core = 0;
  while (core < CPU_SETSIZE && !CPU_ISSET(core, &own)) ++core;
  ASSERT_LT(core, CPU_SETSIZE);
  const std::string stars = CostlyStarsWmf();
  std::atomic<bool> spinning{true};
  std::vector<std::thread> hogs;
  for (int i = 0; i < 3; ++i)
    hogs.emplace_back([&] {
      const TPinnedToCore pinned(core);
      while (spinning.load(std::memory_order_relaxed)) {
      }
    });
  THelperAnswer answer{TMetafileHelperOutcome::Failed, {}};
  const auto start = std::chrono::steady_clock::now();
  bool pinnedHere = false;
  {
    const TPinnedToCore pinned(core);
    pinnedHere = pinned.IsValid();
    if (pinnedHere) answer = AskHelper({"wmf", "1600", "1200", "exact"}, stars);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  spinning = false;
  for (std::thread& hog : hogs) hog.join();
  ASSERT_TRUE(pinnedHere);
  EXPECT_EQ(answer.Outcome, TMetafileHelperOutcome::Answered)
      << "after " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_EQ(answer.Bytes.substr(0, answer.Bytes.find('\n')), "800 600 1600 1200");
}

// What draws a metafile may be missing: the helper itself (or a library it
// links, which keeps it from starting: exit code 127), or the library an
// EMF needs (libemf2svg: 4, librsvg: 5). Each says what is missing, unlike
// damaged bytes (exit code 1). Stand-ins answer with the exit codes.
TEST(Metafile, WhatIsMissingToDrawAMetafileIsNamed) {
  TTempFolder folder;
  const std::string realHelper = MetafileHelperPath();
  const struct {
    const char* Name;
    int ExitCode;  // -1: no helper at all
    std::string Message;
  } cases[] = {
      {"no helper", -1, MetafileHelperMissingText()},
      {"the helper cannot start", 127, MetafileHelperMissingText()},
      {"no libemf2svg", 4, MetafileLibraryMissingText("libemf2svg")},
      {"no librsvg", 5, MetafileLibraryMissingText("librsvg")},
      {"damaged bytes", 1, SMetafileNotDrawn},
      {"too costly", 3, SMetafileTooCostly},
  };
  EXPECT_NE(MetafileLibraryMissingText("libemf2svg").find("libemf2svg"), std::string::npos);
  EXPECT_NE(MetafileHelperMissingText().find("brisvue-metafile"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string standIn = folder.Path() + "/exit-" + std::to_string(c.ExitCode);
    if (c.ExitCode >= 0) {
      std::ofstream(standIn) << "#!/bin/sh\ncat > /dev/null\nexit " << c.ExitCode << "\n";
      ::chmod(standIn.c_str(), 0700);
    }
    NameMetafileHelper(standIn);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    EXPECT_EQ(MetafileLoadError(metafile.get(), TEmfWriter(10, 10).Bytes()), c.Message);
  }
  NameMetafileHelper(realHelper);
}

#ifdef BRISVUE_REFUSE_LIBRARY
namespace {

// An environment variable set while it lives, the old value again at its end.
class TEnvironmentVariable {
public:
  TEnvironmentVariable(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    FHad = std::getenv(name) != nullptr;
    ::setenv(name, value.c_str(), 1);
  }
  ~TEnvironmentVariable() {
    if (FHad)
      ::setenv(FName, FOld.c_str(), 1);
    else
      ::unsetenv(FName);
  }

private:
  const char* FName;
  std::string FOld;
  bool FHad = false;
};

}  // namespace

// The helper itself says which library an EMF needs is missing (exit codes
// 4 and 5), and the metafile names it; a WMF needs neither. A library loaded
// ahead of the helper makes the one named look missing.
TEST(Metafile, TheHelperSaysWhichLibraryAnEmfLacks) {
  ASSERT_FALSE(MetafileHelperPath().empty()) << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  TEmfWriter red(10, 10);
  red.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 10, 10);
  TWmfWriter wmf(10, 10);
  wmf.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 10, 10).DeleteObjects();
  const std::string sanitizerOptions = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
  // The sanitizers' run-time library need not come first in a sanitized
  // build's helper.
  const TEnvironmentVariable asan("ASAN_OPTIONS", sanitizerOptions + ":verify_asan_link_order=0");
  const TEnvironmentVariable preload("LD_PRELOAD", BRISVUE_REFUSE_LIBRARY);
  const struct {
    const char* Library;
    TMetafileHelperOutcome Outcome;
    std::string Message;
  } cases[] = {
      {"libemf2svg", TMetafileHelperOutcome::ConverterMissing, MetafileLibraryMissingText("libemf2svg")},
      {"librsvg", TMetafileHelperOutcome::RendererMissing, MetafileLibraryMissingText("librsvg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Library);
    const TEnvironmentVariable refused("BRISVUE_TEST_REFUSED_LIBRARY", c.Library);
    EXPECT_EQ(AskHelper({"emf", "0", "0", "fit"}, red.Bytes()).Outcome, c.Outcome);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    EXPECT_EQ(MetafileLoadError(metafile.get(), red.Bytes()), c.Message);
    EXPECT_EQ(AskHelper({"wmf", "0", "0", "fit"}, wmf.Bytes()).Outcome, TMetafileHelperOutcome::Answered);
  }
  // Nothing refused: drawn.
  EXPECT_EQ(AskHelper({"emf", "0", "0", "fit"}, red.Bytes()).Outcome, TMetafileHelperOutcome::Answered);
}
#endif

namespace {

// A red EMF of 10 × 10 pixels.
std::string RedEmf() {
  TEmfWriter red(10, 10);
  red.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 10, 10);
  return red.Bytes();
}

// Names a helper for its lifetime, the one named before again at its end.
class TNamedMetafileHelper {
public:
  explicit TNamedMetafileHelper(const std::string& path) : FBefore(MetafileHelperPath()) { NameMetafileHelper(path); }
  ~TNamedMetafileHelper() { NameMetafileHelper(FBefore); }
  TNamedMetafileHelper(const TNamedMetafileHelper&) = delete;
  TNamedMetafileHelper& operator=(const TNamedMetafileHelper&) = delete;

private:
  std::string FBefore;
};

bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A metafile load on a thread of its own under a stop of its own.
class TLoadAside {
public:
  TLoadAside(const std::string& bytes, int box) : FThread([this, bytes, box] {
    const TCurrentWorkStop current(&FStop);
    FMetafile.reset(NewObject<TMetafile>());
    auto stream = MetafileStreamOf(bytes);
    try {
      FMetafile->LoadFromStreamScaled(stream.get(), box, box);
      FError = "no exception";
    } catch (const EInvalidGraphic& e) {
      FError = e.Message();
    }
  }) {}
  ~TLoadAside() { Join(); }
  void Drop() { FStop.Stop(); }
  // How the load ended, once it did.
  const std::string& Error() {
    Join();
    return FError;
  }
  TMetafile& Metafile() {
    Join();
    return *FMetafile;
  }

private:
  void Join() {
    if (FThread.joinable()) FThread.join();
  }
  TWorkStop FStop;
  std::unique_ptr<TMetafile> FMetafile;
  std::string FError;
  std::thread FThread;
};

}  // namespace

// A drawing can take the helper gigabytes, and one file is often asked for
// twice at once (its thumbnail and the "Vorschau" view). The same bytes at
// the same size asked for while they are drawn start no second helper and
// get the first one's drawing; a drop of one who asked leaves the drawing to
// the other; a drop of both kills the helper. The same bytes at another
// size wait until the running drawing ended. The stand-in holds the
// drawings until the test lets them go.
TEST(Metafile, OneMetafileHasOneHelperAtATime) {
  TTempFolder folder;
  THeldMetafileHelper helper(folder.Path(), 120);
  if (!helper.IsValid()) GTEST_SKIP() << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  const std::string red = RedEmf();
  // Both loads asked, and the stand-in holds the one drawing they wait for.
  const auto heldForBoth = [&] {
    return WaitUntil([] { return MetafileDrawingsAskedFor() == 2; }) && WaitUntil([&] { return helper.Waiting() == 1; });
  };
  {
    SCOPED_TRACE("the same size, the first one dropped");
    helper.Hold();
    TLoadAside first(red, 0), second(red, 0);
    ASSERT_TRUE(heldForBoth());
    first.Drop();
    EXPECT_EQ(first.Error(), SMetafileNotDrawn);
    EXPECT_EQ(MetafileDrawingsAskedFor(), 1);
    EXPECT_EQ(helper.Waiting(), 1);
    helper.Release();
    ASSERT_EQ(second.Error(), "no exception");
    EXPECT_EQ(second.Metafile().Width(), 10);
    EXPECT_EQ(second.Metafile().GetPixel(5, 5), clRed);
    EXPECT_EQ(helper.Killed(), 0) << "the drawing the second one waited for was killed";
  }
  {
    SCOPED_TRACE("the same size, both dropped");
    helper.Hold();
    TLoadAside first(red, 0), second(red, 0);
    ASSERT_TRUE(heldForBoth());
    second.Drop();
    EXPECT_EQ(second.Error(), SMetafileNotDrawn);
    EXPECT_EQ(helper.Killed(), 0);
    first.Drop();
    EXPECT_EQ(first.Error(), SMetafileNotDrawn);
    // Gone by the time the last one returned.
    EXPECT_EQ(helper.Killed(), 1);
    EXPECT_EQ(helper.Waiting(), 0);
  }
  {
    SCOPED_TRACE("another size");
    helper.Hold();
    TLoadAside whole(red, 0), thumbnail(red, 5);
    ASSERT_TRUE(heldForBoth());
    helper.Release();
    ASSERT_EQ(whole.Error(), "no exception");
    ASSERT_EQ(thumbnail.Error(), "no exception");
    EXPECT_EQ(whole.Metafile().Width(), 10);
    EXPECT_EQ(thumbnail.Metafile().Width(), 5);
    EXPECT_EQ(thumbnail.Metafile().GetPixel(2, 2), clRed);
  }
  EXPECT_EQ(helper.Killed(), 1);
  EXPECT_EQ(MetafileDrawingsAskedFor(), 0);
}

// A drawing that reaches the helper's memory cap is too costly to show, not
// damaged, however the library that asked for the memory then ends (librsvg
// aborts, GLib breaks when it cannot start a thread). The cap here is
// 128 MB of address space, which the helper keeps (it never raises a limit
// it was started with); an EMF of 50,000 rectangles needs more. The
// helper's own build without the sanitizers, which have no memory cap.
TEST(Metafile, ADrawingThatReachesTheHelpersMemoryCapIsTooCostly) {
  const std::string unsanitized = BRISVUE_UNSANITIZED_METAFILE_HELPER;
  if (::access(unsanitized.c_str(), X_OK) != 0) GTEST_SKIP() << unsanitized << " is missing";
  TTempFolder folder;
  const std::string capped = folder.Path() + "/capped-helper";
  std::ofstream(capped) << "#!/bin/sh\nulimit -v 131072\nexec '" << unsanitized << "' \"$@\"\n";
  ::chmod(capped.c_str(), 0700);
  const TNamedMetafileHelper named(capped);
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Error;
  } cases[] = {
      {"a small EMF", RedEmf(), "no exception"},
      {"an EMF of 50,000 rectangles", metafile_writer::BusyDrawing<TEmfWriter>(50000), SMetafileTooCostly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    EXPECT_EQ(MetafileLoadError(metafile.get(), c.Bytes), c.Error);
  }
}

// A helper that ends by a signal writes no core file, which would land in the
// working folder of the program that started it (the user's), however large
// a core file the user's limits allow. Here a WMF that libwmf draws for
// minutes meets a processor-time limit of 1 s, whose signal (SIGXCPU) dumps
// core by default; the helper starts in a folder of its own with the largest
// core file the hard limit allows. The helper's build without the sanitizers,
// which turn core files off by themselves.
TEST(Metafile, AHelperEndedByASignalWritesNoCoreFile) {
  const std::string unsanitized = BRISVUE_UNSANITIZED_METAFILE_HELPER;
  if (::access(unsanitized.c_str(), X_OK) != 0) GTEST_SKIP() << unsanitized << " is missing";
  std::string pattern;
  std::getline(std::ifstream("/proc/sys/kernel/core_pattern"), pattern);
  if (pattern.empty() || pattern[0] == '|' || pattern.find('/') != std::string::npos)
    GTEST_SKIP() << "core files go elsewhere than the working folder (core_pattern \"" << pattern << "\")";
  rlimit core{};
  // The kernel writes none smaller than a page.
  if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_max < 4096)
    GTEST_SKIP() << "the hard limit on core files (RLIMIT_CORE) allows none";
  TTempFolder folder;
  const std::string working = folder.Path() + "/working";
  std::filesystem::create_directory(working);
  const std::string limited = folder.Path() + "/limited-helper";
  std::ofstream(limited) << "#!/bin/sh\ncd '" << working << "' || exit 2\nulimit -Sc \"$(ulimit -Hc)\"\nulimit -St 1\nexec '"
                         << unsanitized << "' \"$@\"\n";
  ::chmod(limited.c_str(), 0700);
  const TNamedMetafileHelper named(limited);
  const std::string hang = ReadWholeFile(std::string(BRISVUE_SOURCE_DIR) + "/tests/framework/vcl/MetafileHelperHang.wmf");
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  EXPECT_EQ(MetafileLoadError(metafile.get(), hang), SMetafileTooCostly);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(working)) left.push_back(entry.path().filename());
  EXPECT_TRUE(left.empty()) << "the helper left " << left.front() << " in its working folder";
}

// A helper whose program has gone draws for nobody and ends at once: one
// whose program is killed (SIGKILL: it cleans nothing up) while the helper
// draws an EMF that takes it seconds, and one whose program had already
// ended when the helper looked (the process it is told is its program is
// not its parent then). A shell stands in for the program. The limits only
// bound the wait for a helper that draws on.
TEST(Metafile, AHelperEndsWithTheProgramThatStartedIt) {
  const std::string helper = MetafileHelperPath();
  ASSERT_FALSE(helper.empty()) << "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
  TTempFolder folder;
  const std::string costly = folder.Write("costly.emf", metafile_writer::CostlyStarsEmf(16, ColorRef(0, 0, 0)));
  const std::string errors = folder.Path() + "/errors";
  {
    SCOPED_TRACE("the program killed");
    const std::string startsAndWaits = "BRISVUE_METAFILE_PARENT=$$ \"$0\" emf 400 300 fit < \"$1\" > /dev/null & wait";
    TProgramTestProcess program({"/bin/sh", "-c", startsAndWaits, helper, costly}, folder.Path(),
                                OwnProcessEnvironment(), errors);
    ASSERT_TRUE(program.Started());
    // Past its start (it has taken processor time), drawing.
    TMetafileHelperWatch helpers(program.Pid());
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!helpers.OneHasTaken(0.5) && std::chrono::steady_clock::now() < due)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(helpers.Seen().size(), 1u) << "the helper did not start";
    ASSERT_TRUE(helpers.OneHasTaken(0.5)) << "the helper does not draw";
    program.Signal(SIGKILL);
    program.Wait(std::chrono::seconds(60));
    const auto ends = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!helpers.StillRunning().empty() && std::chrono::steady_clock::now() < ends)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(helpers.StillRunning(), "") << "the helper outlived its program";
  }
  {
    SCOPED_TRACE("the program ended before the helper looked");
    const std::string namesAnother = "BRISVUE_METAFILE_PARENT=1 exec \"$0\" emf 400 300 fit < \"$1\" > /dev/null";
    TProgramTestProcess orphan({"/bin/sh", "-c", namesAnother, helper, costly}, folder.Path(), OwnProcessEnvironment(),
                               errors);
    ASSERT_TRUE(orphan.Started());
    EXPECT_NE(orphan.Wait(std::chrono::seconds(5)), -1) << "the helper drew on";
    EXPECT_EQ(orphan.EndingSignal(), 0);
  }
}

// A file larger than the program reads (64 MB) may well be a metafile: it
// is too large, not damaged. Its size alone decides (the file here is
// sparse), and the picture stays as it was.
TEST(Metafile, AFileLargerThanTheProgramReadsIsTooLarge) {
  TTempFolder folder;
  const std::string file = folder.Write("large.wmf", TWmfWriter(40, 30).Rectangle(0, 0, 40, 30).Bytes());
  ASSERT_EQ(::truncate(file.c_str(), (off_t(64) << 20) + 1), 0);
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  metafile->SetPixelFormat(pf24bit);
  metafile->SetSize(3, 2);
  try {
    metafile->LoadFromFileScaled(file, 0, 0);
    FAIL() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), MetafileTooLargeText());
  }
  EXPECT_NE(MetafileTooLargeText().find("64 MB"), std::string::npos) << MetafileTooLargeText();
  EXPECT_EQ(metafile->Width(), 3);
}
