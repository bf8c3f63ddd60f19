// libFuzzer target: Windows metafiles. With BRISVUE_METAFILE_FORMAT=wmf (the
// default) inputs go to libwmf's path, with emf to libemf2svg's and
// librsvg's (inputs of the other kind are passed over): the class library's
// metafile has the helper program brisvue-metafile draw them and takes its
// answer, as a load does (a fault of the libraries ends the helper, which
// this target does not see, and is no finding). Properties:
// (a) Every failure is EInvalidGraphic saying the metafile cannot be drawn
//     or is too costly to show; never a crash, a read beside the data or a
//     hang in this process.
// (b) A drawing is made at the metafile's own size within kMaxMetafilePixels
//     (at least 1 × 1) whatever size the header claims, keeps its source,
//     and drawn again from it at a size asked for (as a picture object
//     prepares it for the screen) has exactly that size.
// BRISVUE_METAFILE_HELPER names the helper (fuzz/run.sh sets it to the
// build's): the target does not lie beside it.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (small WMF and
// EMF files of every kind of record the tests draw) into that folder and
// exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/MetafileFuzzer build/fuzz/fuzz/MetafileFuzzer

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/Graphic.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/OwnedObject.h"
#include "tests/framework/vcl/MetafileWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr const char* kTarget = "MetafileFuzzer";

bool fuzzEnhanced = false;

void WriteMetafileSeeds(const std::string& folder) {
  using namespace metafile_writer;
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  };
  const std::string dib = Dib24(3, 2, [](int x, int y) { return (x + y) % 2 ? ColorRef(255, 0, 0) : ColorRef(0, 0, 255); });
  {
    TWmfWriter w(64, 48);
    w.Pen(ColorRef(0, 0, 255), 2).Brush(ColorRef(0, 200, 0)).Rectangle(2, 2, 30, 20).DeleteObjects();
    w.Pen(ColorRef(0, 0, 0)).Brush(ColorRef(255, 255, 0)).Polygon({{40, 2}, {60, 20}, {35, 30}}).DeleteObjects();
    w.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(0, 0, 0)).Ellipse(5, 25, 25, 45).DeleteObjects();
    w.StretchDib(30, 30, 30, 15, 3, 2, dib);
    w.Text(2, 20, "Wmf", 10, ColorRef(0, 0, 0)).DeleteObjects();
    write("drawing.wmf", w.Bytes());
  }
  {
    TWmfWriter w(64, 48);
    w.StyledPen(ColorRef(0, 0, 0), 1).Polyline({{2, 2}, {60, 2}}).DeleteObjects();
    w.OpaqueBackground(ColorRef(255, 255, 0)).HatchBrush(ColorRef(0, 0, 255), 5).Rectangle(2, 5, 60, 30);
    w.DeleteObjects();
    w.Text(2, 32, "Gr\xF6\xDF" "e", 10, ColorRef(0, 0, 0)).DeleteObjects();
    w.Text(30, 32, "abg", 10, ColorRef(0, 0, 0), "Symbol", 2).DeleteObjects();
    write("styles.wmf", w.Bytes());
  }
  write("twips.wmf", TWmfWriter(1440, 960, 1440).Rectangle(0, 0, 1440, 960).Bytes());
  write("nowindow.wmf", TWmfWriter(50, 50, 96, false).Rectangle(5, 5, 40, 40).Bytes());
  {
    TEmfWriter e(64, 48);
    e.Pen(ColorRef(0, 0, 255), 2).Brush(ColorRef(0, 200, 0)).Rectangle(2, 2, 30, 20);
    e.Pen(ColorRef(0, 0, 0)).Brush(ColorRef(255, 255, 0)).Polygon({{40, 2}, {60, 20}, {35, 30}});
    e.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(0, 0, 0)).Ellipse(5, 25, 25, 45);
    e.StretchDib(30, 30, 30, 15, 3, 2, dib);
    e.Text(2, 20, "Emf", 10, ColorRef(0, 0, 0));
    write("drawing.emf", e.Bytes());
  }
  {
    TEmfWriter e(64, 48);
    e.BeginPath().MoveTo(30, 2).LineTo(60, 40).LineTo(5, 40).CloseFigure().EndPath().SelectClipPath();
    e.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 64, 48);
    e.MoveTo(60, 2).BeginPath().LineTo(60, 40).EndPath().StrokePath();
    e.Bounds(5, 5, 50, 40);
    write("clipped.emf", e.Bytes());
  }
  write("empty.emf", TEmfWriter(10, 10).Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteMetafileSeeds(folder);
    std::exit(0);
  }
  if (const char* helper = std::getenv("BRISVUE_METAFILE_HELPER")) NameMetafileHelper(helper);
  // Without the helper every input would only be refused.
  if (MetafileHelperPath().empty()) {
    std::fprintf(stderr, "%s: BRISVUE_METAFILE_HELPER names no brisvue-metafile program\n", kTarget);
    std::exit(2);
  }
  const char* format = std::getenv("BRISVUE_METAFILE_FORMAT");
  fuzzEnhanced = format != nullptr && std::strcmp(format, "emf") == 0;
  SetUpPicturesForFuzzing();
  return 0;
}

namespace {

void CheckDrawing(const TMetafile& metafile, int width, int height, const char* what) {
  if (metafile.Width() != width || metafile.Height() != height ||
      std::int64_t(metafile.Width()) * metafile.Height() > kMaxMetafilePixels || metafile.Width() < 1 ||
      metafile.Height() < 1)
    FuzzFault(kTarget, what);
}

bool IsMetafileFailure(const EInvalidGraphic& error) {
  return error.Message() == SMetafileNotDrawn || error.Message() == SMetafileTooCostly;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (IsEnhancedMetafile(data, size) != fuzzEnhanced) return 0;
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(data, static_cast<std::int64_t>(size));
  stream->SetPosition(0);
  TOwnedObject<TMetafile> metafile(NewObject<TMetafile>());
  try {
    metafile->LoadFromStream(stream.get());
  } catch (const EInvalidGraphic& error) {
    if (!IsMetafileFailure(error)) FuzzFault(kTarget, "a load raised another message than the metafile's own");
    return 0;
  } catch (const std::exception&) {
    FuzzFault(kTarget, "a load raised another error than EInvalidGraphic");
  }
  if (!metafile->Source()) FuzzFault(kTarget, "a drawing keeps no source");
  CheckDrawing(*metafile, metafile->Width(), metafile->Height(), "a drawing is larger than a metafile is drawn");
  TOwnedObject<TMetafile> again(NewObject<TMetafile>());
  try {
    again->LoadFromSource(metafile->Source(), 50, 30);
    CheckDrawing(*again, 50, 30, "a drawing made again is not of the size asked for");
  } catch (const EInvalidGraphic& error) {
    if (!IsMetafileFailure(error)) FuzzFault(kTarget, "drawing again raised another message than the metafile's own");
  } catch (const std::exception&) {
    FuzzFault(kTarget, "drawing again raised another error than EInvalidGraphic");
  }
  return 0;
}
