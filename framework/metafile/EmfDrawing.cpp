// EMF files turned into an SVG document by libemf2svg and drawn by librsvg,
// as emf2svg-conv and rsvg-convert draw them (librsvg draws clip paths and
// leaves out paths that do not begin with a move), but placed by the
// header: libemf2svg writes the records in the reference device's pixels
// from the top left of the header's bounds, with the bounds as the
// document's size; here the frame is the picture.

#include "framework/metafile/EmfStringMarkup.h"
#include "framework/metafile/EmfSvgBounds.h"
#include "framework/metafile/MetafileDrawing.h"
#include "framework/vcl/MetafileDrawingSize.h"
#include "platform/LittleEndian.h"

#include <cairo.h>
#include <dlfcn.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The header record's fixed part, up to the reference device's size in
// millimetres.
constexpr std::size_t kEmfHeaderSize = 88;

struct TEmfHeader {
  // Inclusive device pixels.
  std::int32_t BoundsLeft, BoundsTop, BoundsRight, BoundsBottom;
  // 0.01 mm.
  std::int32_t FrameLeft, FrameTop, FrameRight, FrameBottom;
  std::int32_t DevicePixelsX, DevicePixelsY, DeviceMillimetresX, DeviceMillimetresY;
};

bool ReadEmfHeader(const std::string& bytes, TEmfHeader& header) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (bytes.size() < kEmfHeaderSize || ReadLE<std::uint32_t>(data) != 1 || std::memcmp(data + 40, " EMF", 4) != 0)
    return false;
  const std::uint32_t headerSize = ReadLE<std::uint32_t>(data + 4);
  if (headerSize < kEmfHeaderSize || headerSize > bytes.size()) return false;
  const auto at = [&](std::size_t offset) { return ReadLE<std::int32_t>(data + offset); };
  header = {at(8),  at(12), at(16), at(20), at(24), at(28), at(32), at(36),
            at(72), at(76), at(80), at(84)};
  return header.DevicePixelsX > 0 && header.DevicePixelsY > 0 && header.DeviceMillimetresX > 0 &&
         header.DeviceMillimetresY > 0;
}

// A frame coordinate (0.01 mm) in device pixels.
double FramePixels(std::int32_t coordinate, std::int32_t devicePixels, std::int32_t deviceMillimetres) {
  return double(coordinate) * devicePixels / (double(deviceMillimetres) * 100.0);
}

// One side of the picture in pixels: the frame's extent (0.01 mm) at 96
// pixels per inch, the screen resolution a metafile's size is given in
// whatever device recorded it (a printer's EMF is not thousands of pixels).
// However large, it is drawn at the size asked for.
int OwnPixels(std::int32_t from, std::int32_t to) {
  const double pixels = std::round(std::abs(double(to) - double(from)) * 96.0 / 2540.0);
  if (!(pixels >= 1) || pixels > double(kMaxMetafileOwnSide)) return 0;
  return static_cast<int>(pixels);
}

// libemf2svg and librsvg with what they bring (cairo, GLib) are loaded when
// an EMF is drawn, by their library names: the helper links none of them,
// so that a WMF's drawing does not carry the 10 MB they take on loading.
class TEmfLibraries {
 public:
  void* Converter = nullptr;
  decltype(&::emf2svg) Emf2svg = nullptr;
  decltype(&::g_memory_input_stream_new_from_data) MemoryInputStream = nullptr;
  decltype(&::g_object_unref) ObjectUnref = nullptr;
  decltype(&::g_error_free) ErrorFree = nullptr;
  decltype(&::rsvg_handle_new_from_stream_sync) HandleFromStream = nullptr;
  decltype(&::rsvg_handle_get_intrinsic_dimensions) IntrinsicDimensions = nullptr;
  decltype(&::rsvg_handle_render_document) RenderDocument = nullptr;
  decltype(&::cairo_image_surface_create) SurfaceCreate = nullptr;
  decltype(&::cairo_surface_status) SurfaceStatus = nullptr;
  decltype(&::cairo_surface_flush) SurfaceFlush = nullptr;
  decltype(&::cairo_surface_destroy) SurfaceDestroy = nullptr;
  decltype(&::cairo_image_surface_get_data) SurfaceData = nullptr;
  decltype(&::cairo_image_surface_get_stride) SurfaceStride = nullptr;
  decltype(&::cairo_create) CairoCreate = nullptr;
  decltype(&::cairo_destroy) CairoDestroy = nullptr;
  decltype(&::cairo_status) CairoStatus = nullptr;
  decltype(&::cairo_scale) Scale = nullptr;
  decltype(&::cairo_translate) Translate = nullptr;

  // Load the converter, then the renderer (only for a document to draw);
  // false when a library or a function is missing. They stay loaded for the
  // process's one drawing.
  bool LoadConverter() {
    Converter = ::dlopen("libemf2svg.so.1", RTLD_NOW | RTLD_LOCAL);
    return Converter != nullptr && Take(Converter, Emf2svg, "emf2svg");
  }
  bool LoadRenderer() {
    void* rsvg = ::dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
    // librsvg's handle finds GLib's and cairo's functions among what it
    // brought.
    return rsvg != nullptr && Take(rsvg, MemoryInputStream, "g_memory_input_stream_new_from_data") &&
           Take(rsvg, ObjectUnref, "g_object_unref") && Take(rsvg, ErrorFree, "g_error_free") &&
           Take(rsvg, HandleFromStream, "rsvg_handle_new_from_stream_sync") &&
           Take(rsvg, IntrinsicDimensions, "rsvg_handle_get_intrinsic_dimensions") &&
           Take(rsvg, RenderDocument, "rsvg_handle_render_document") &&
           Take(rsvg, SurfaceCreate, "cairo_image_surface_create") &&
           Take(rsvg, SurfaceStatus, "cairo_surface_status") && Take(rsvg, SurfaceFlush, "cairo_surface_flush") &&
           Take(rsvg, SurfaceDestroy, "cairo_surface_destroy") &&
           Take(rsvg, SurfaceData, "cairo_image_surface_get_data") &&
           Take(rsvg, SurfaceStride, "cairo_image_surface_get_stride") && Take(rsvg, CairoCreate, "cairo_create") &&
           Take(rsvg, CairoDestroy, "cairo_destroy") && Take(rsvg, CairoStatus, "cairo_status") &&
           Take(rsvg, Scale, "cairo_scale") && Take(rsvg, Translate, "cairo_translate");
  }

 private:
  template <typename Function>
  static bool Take(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
  }
};

const TEmfLibraries* Libraries = nullptr;

struct TFreeDeleter {
  void operator()(char* memory) const { std::free(memory); }
};
struct TObjectDeleter {
  void operator()(gpointer object) const { Libraries->ObjectUnref(object); }
};
struct TSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { Libraries->SurfaceDestroy(surface); }
};
struct TCairoDeleter {
  void operator()(cairo_t* cairo) const { Libraries->CairoDestroy(cairo); }
};
struct TErrorDeleter {
  void operator()(GError* error) const { Libraries->ErrorFree(error); }
};

// Cairo's premultiplied native-endian ARGB as B, G, R, A with straight
// alpha (out may be where it lay).
void StoreCairoPixel(std::uint32_t pixel, std::uint8_t* out) {
  const std::uint32_t alpha = pixel >> 24;
  const auto straight = [&](int shift) {
    const std::uint32_t value = (pixel >> shift) & 0xFF;
    return static_cast<std::uint8_t>(alpha == 0 ? 0 : std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
  };
  out[0] = straight(0);
  out[1] = straight(8);
  out[2] = straight(16);
  out[3] = static_cast<std::uint8_t>(alpha);
}

}  // namespace

TMetafileOutcome DrawEmf(const std::string& data, const TMetafileRequest& request, const TMetafilePixels& answer) {
  TEmfHeader header{};
  if (!ReadEmfHeader(data, header)) return TMetafileOutcome::Refused;
  TMetafileDrawing drawing;
  drawing.OwnWidth = OwnPixels(header.FrameLeft, header.FrameRight);
  drawing.OwnHeight = OwnPixels(header.FrameTop, header.FrameBottom);
  if (!MetafileOwnSizeAllowed(drawing.OwnWidth, drawing.OwnHeight)) return TMetafileOutcome::Refused;
  SizeForRequest(request, drawing);
  // The frame in device pixels onto the picture: one scale for both axes
  // where the picture keeps the frame's proportions (to within its rounding
  // to whole pixels), so that a circle stays round; the document (the
  // bounds) at its place in the frame. librsvg does not clip to the
  // document's viewport: what lies outside the bounds is drawn too.
  const double frameLeft = FramePixels(std::min(header.FrameLeft, header.FrameRight), header.DevicePixelsX,
                                       header.DeviceMillimetresX);
  const double frameTop = FramePixels(std::min(header.FrameTop, header.FrameBottom), header.DevicePixelsY,
                                      header.DeviceMillimetresY);
  const double frameWidth = FramePixels(std::max(header.FrameLeft, header.FrameRight), header.DevicePixelsX,
                                        header.DeviceMillimetresX) - frameLeft;
  const double frameHeight = FramePixels(std::max(header.FrameTop, header.FrameBottom), header.DevicePixelsY,
                                         header.DeviceMillimetresY) - frameTop;
  double scaleX = drawing.Width / frameWidth, scaleY = drawing.Height / frameHeight;
  if (std::abs(scaleX - scaleY) * std::max(frameWidth, frameHeight) < 1.0)
    scaleX = scaleY = frameWidth >= frameHeight ? scaleX : scaleY;
  static TEmfLibraries libraries;
  const TEmfLibraries& lib = libraries;
  if (lib.Emf2svg == nullptr && !libraries.LoadConverter()) return TMetafileOutcome::ConverterMissing;
  // A text or a face name that would bring markup of its own into the
  // document (EmfStringMarkup.h), read through the fonts libemf2svg finds.
  TEmfSystemGlyphFonts fonts(lib.Converter);
  const TEmfStrings strings = ReadEmfStrings(data, fonts);
  if (strings.Refused) return TMetafileOutcome::Refused;

  // The library takes a writable buffer; it gets a copy, followed by the
  // zero bytes it may read past the end.
  std::string bytes = data;
  bytes.append(kEmfReadPastEnd, '\0');
  generatorOptions options{};
  options.nameSpace = nullptr;
  options.verbose = false;
  options.emfplus = false;
  options.svgDelimiter = true;
  options.imgWidth = 0;  // the device's pixels
  options.imgHeight = 0;
  char* svg = nullptr;
  std::size_t length = 0;
  const int converted = lib.Emf2svg(bytes.data(), data.size(), &svg, &length, &options);
  // The output is allocated on failure too.
  const std::unique_ptr<char, TFreeDeleter> document(svg);
  bytes = std::string();
  if (!converted || svg == nullptr) return TMetafileOutcome::Refused;
  // What libemf2svg writes alone, its fonts within what librsvg measures
  // (EmfSvgBounds.h).
  std::string_view drawn(document.get(), length);
  std::string bounded;
  switch (BoundEmfSvg(drawn, std::max(std::abs(scaleX), std::abs(scaleY)), strings.Texts, bounded)) {
    case TEmfSvgBounds::Within:
      break;
    case TEmfSvgBounds::Bounded:
      drawn = bounded;
      break;
    case TEmfSvgBounds::Refused:
      return TMetafileOutcome::Refused;
  }
  if (Libraries == nullptr) {
    if (!libraries.LoadRenderer()) return TMetafileOutcome::RendererMissing;
    Libraries = &libraries;
  }

  // Without a base file librsvg loads nothing from outside the document.
  const std::unique_ptr<GInputStream, TObjectDeleter> input(
      lib.MemoryInputStream(drawn.data(), static_cast<gssize>(drawn.size()), nullptr));
  GError* error = nullptr;
  const std::unique_ptr<RsvgHandle, TObjectDeleter> handle(
      lib.HandleFromStream(input.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
  const std::unique_ptr<GError, TErrorDeleter> loadError(error);
  if (!handle) return TMetafileOutcome::Refused;
  gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
  RsvgLength documentWidth{}, documentHeight{};
  RsvgRectangle viewBox{};
  lib.IntrinsicDimensions(handle.get(), &hasWidth, &documentWidth, &hasHeight, &documentHeight, &hasViewBox,
                          &viewBox);
  if (!hasWidth || !hasHeight || documentWidth.unit != RSVG_UNIT_PX || documentHeight.unit != RSVG_UNIT_PX ||
      !(documentWidth.length > 0) || !(documentHeight.length > 0))
    return TMetafileOutcome::Refused;

  const std::unique_ptr<cairo_surface_t, TSurfaceDeleter> surface(
      lib.SurfaceCreate(CAIRO_FORMAT_ARGB32, drawing.Width, drawing.Height));
  if (lib.SurfaceStatus(surface.get()) != CAIRO_STATUS_SUCCESS) return TMetafileOutcome::TooCostly;
  const std::unique_ptr<cairo_t, TCairoDeleter> cairo(lib.CairoCreate(surface.get()));
  lib.Scale(cairo.get(), scaleX, scaleY);
  lib.Translate(cairo.get(), header.BoundsLeft - frameLeft, header.BoundsTop - frameTop);
  const RsvgRectangle viewport{0, 0, documentWidth.length, documentHeight.length};
  GError* renderError = nullptr;
  const bool rendered = lib.RenderDocument(handle.get(), cairo.get(), &viewport, &renderError);
  const std::unique_ptr<GError, TErrorDeleter> renderFailure(renderError);
  const cairo_status_t status = lib.CairoStatus(cairo.get());
  if (status == CAIRO_STATUS_NO_MEMORY) return TMetafileOutcome::TooCostly;
  if (!rendered || status != CAIRO_STATUS_SUCCESS) return TMetafileOutcome::Refused;

  // Turned into B, G, R, A where they lie: the image is not held twice.
  lib.SurfaceFlush(surface.get());
  std::uint8_t* rows = lib.SurfaceData(surface.get());
  const auto stride = static_cast<std::size_t>(lib.SurfaceStride(surface.get()));
  for (int y = 0; y < drawing.Height; ++y) {
    std::uint8_t* row = rows + std::size_t(y) * stride;
    for (int x = 0; x < drawing.Width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, row + std::size_t(x) * 4, 4);
      StoreCairoPixel(pixel, row + std::size_t(x) * 4);
    }
  }
  return answer(drawing, rows, stride) ? TMetafileOutcome::Drawn : TMetafileOutcome::Refused;
}
