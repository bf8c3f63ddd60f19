// libFuzzer target: Windows metafiles. With BRISVUE_METAFILE_FORMAT=wmf (the
// default) every input goes to libwmf's path, with emf to libemf2svg's: the
// helper program brisvue-metafile converts it (a fault of the libraries ends
// the helper, which this target does not see, and is no finding), then the
// SVG is cleaned and drawn by Qt's SVG renderer here, as the class library's
// metafile does. Properties:
// (a) Every failure is EInvalidGraphic; never a crash, a read beside the
//     data or a hang in this process.
// (b) A drawing's size is within the picture limits and at least 1 × 1.
// (c) The drawing is made at the metafile's drawing size (MetafileDrawingSize,
//     at most kMaxMetafilePixels) whatever size the header claims.
// BRISVUE_METAFILE_HELPER names the helper (fuzz/run.sh sets it to the
// build's): the target does not lie beside it.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (small WMF and
// EMF files of every kind of record the tests draw) into that folder and
// exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/MetafileFuzzer build/fuzz/fuzz/MetafileFuzzer

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/Graphic.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/MetafileSvg.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/SvgRaster.h"
#include "tests/framework/vcl/MetafileWriter.h"

#include <QGuiApplication>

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
  write("empty.emf", TEmfWriter(10, 10).Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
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
  // The converters' documents hold text: Qt lays it out only with a
  // QGuiApplication.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication application(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMetafileSvg svg;
  try {
    svg = fuzzEnhanced ? EmfToSvg(data, size) : WmfToSvg(data, size);
  } catch (const EInvalidGraphic&) {
    return 0;
  } catch (const std::exception&) {
    FuzzFault(kTarget, "a conversion raised another error than EInvalidGraphic");
  }
  if (svg.Width < 1 || svg.Height < 1 || !PictureSizeAllowed(svg.Width, svg.Height))
    FuzzFault(kTarget, "a drawing's size is outside the picture limits");
  int width = 0, height = 0;
  MetafileDrawingSize(svg.Width, svg.Height, 0, 0, width, height);
  if (width < 1 || height < 1 || std::int64_t(width) * height > kMaxMetafilePixels)
    FuzzFault(kTarget, "a drawing is larger than a metafile is drawn");
  try {
    const TBmpImage picture = RenderMetafileSvg(svg.Svg, width, height, SMetafileNotDrawn);
    if (picture.Width != width || picture.Height != height ||
        picture.Pixels.size() != std::size_t(picture.RowPitch() * picture.Height))
      FuzzFault(kTarget, "the drawing is not of the size asked for");
  } catch (const EInvalidGraphic&) {
  } catch (const std::exception&) {
    FuzzFault(kTarget, "drawing raised another error than EInvalidGraphic");
  }
  return 0;
}
