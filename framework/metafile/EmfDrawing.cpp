// EMF files turned into an SVG document by libemf2svg and drawn by librsvg,
// as emf2svg-conv and rsvg-convert draw them (librsvg draws clip paths and
// leaves out paths that do not begin with a move), but placed by the
// header: libemf2svg writes the records in the reference device's pixels
// from the top left of the header's bounds, with the bounds as the
// document's size; here the frame is the picture.

#include "framework/metafile/MetafileDrawing.h"
#include "framework/vcl/PictureLimits.h"
#include "platform/LittleEndian.h"

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// One side of the picture in pixels: the frame's extent at the device's
// resolution.
int OwnPixels(std::int32_t from, std::int32_t to, std::int32_t devicePixels, std::int32_t deviceMillimetres) {
  const double pixels = std::round(std::abs(FramePixels(to, devicePixels, deviceMillimetres) -
                                            FramePixels(from, devicePixels, deviceMillimetres)));
  if (!(pixels >= 1) || pixels > double(kMaxPictureDimension)) return 0;
  return static_cast<int>(pixels);
}

struct TFreeDeleter {
  void operator()(char* memory) const { std::free(memory); }
};
struct TObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct TSurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct TCairoDeleter {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct TErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};

// Cairo's premultiplied native-endian ARGB as B, G, R, A with straight alpha.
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

TMetafileOutcome DrawEmf(const std::string& data, const TMetafileRequest& request, TMetafileDrawing& drawing) {
  TEmfHeader header{};
  if (!ReadEmfHeader(data, header)) return TMetafileOutcome::Refused;
  drawing.OwnWidth = OwnPixels(header.FrameLeft, header.FrameRight, header.DevicePixelsX, header.DeviceMillimetresX);
  drawing.OwnHeight =
      OwnPixels(header.FrameTop, header.FrameBottom, header.DevicePixelsY, header.DeviceMillimetresY);
  if (drawing.OwnWidth < 1 || drawing.OwnHeight < 1 || !PictureSizeAllowed(drawing.OwnWidth, drawing.OwnHeight))
    return TMetafileOutcome::Refused;
  SizeForRequest(request, drawing);

  // The library takes a writable buffer; it gets a copy.
  std::string bytes = data;
  generatorOptions options{};
  options.nameSpace = nullptr;
  options.verbose = false;
  options.emfplus = false;
  options.svgDelimiter = true;
  options.imgWidth = 0;  // the device's pixels
  options.imgHeight = 0;
  char* svg = nullptr;
  std::size_t length = 0;
  const int converted = emf2svg(bytes.data(), bytes.size(), &svg, &length, &options);
  // The output is allocated on failure too.
  const std::unique_ptr<char, TFreeDeleter> document(svg);
  bytes = std::string();
  if (!converted || svg == nullptr) return TMetafileOutcome::Refused;

  // Without a base file librsvg loads nothing from outside the document.
  const std::unique_ptr<GInputStream, TObjectDeleter> input(
      g_memory_input_stream_new_from_data(document.get(), static_cast<gssize>(length), nullptr));
  GError* error = nullptr;
  const std::unique_ptr<RsvgHandle, TObjectDeleter> handle(
      rsvg_handle_new_from_stream_sync(input.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
  const std::unique_ptr<GError, TErrorDeleter> loadError(error);
  if (!handle) return TMetafileOutcome::Refused;
  gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
  RsvgLength documentWidth{}, documentHeight{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &documentWidth, &hasHeight, &documentHeight,
                                       &hasViewBox, &viewBox);
  if (!hasWidth || !hasHeight || documentWidth.unit != RSVG_UNIT_PX || documentHeight.unit != RSVG_UNIT_PX ||
      !(documentWidth.length > 0) || !(documentHeight.length > 0))
    return TMetafileOutcome::Refused;

  const std::unique_ptr<cairo_surface_t, TSurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, drawing.Width, drawing.Height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return TMetafileOutcome::TooCostly;
  const std::unique_ptr<cairo_t, TCairoDeleter> cairo(cairo_create(surface.get()));
  // The frame in device pixels onto the picture: one scale for both axes
  // where the picture keeps the frame's proportions (to within its rounding
  // to whole pixels), so that a circle stays round; the document (the
  // bounds) at its place in the frame, clipped to itself.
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
  cairo_scale(cairo.get(), scaleX, scaleY);
  cairo_translate(cairo.get(), header.BoundsLeft - frameLeft, header.BoundsTop - frameTop);
  const RsvgRectangle viewport{0, 0, documentWidth.length, documentHeight.length};
  GError* renderError = nullptr;
  const bool rendered = rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &renderError);
  const std::unique_ptr<GError, TErrorDeleter> renderFailure(renderError);
  const cairo_status_t status = cairo_status(cairo.get());
  if (status == CAIRO_STATUS_NO_MEMORY) return TMetafileOutcome::TooCostly;
  if (!rendered || status != CAIRO_STATUS_SUCCESS) return TMetafileOutcome::Refused;

  cairo_surface_flush(surface.get());
  const unsigned char* rows = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  drawing.Pixels.resize(std::size_t(drawing.Width) * std::size_t(drawing.Height) * 4);
  std::uint8_t* out = drawing.Pixels.data();
  for (int y = 0; y < drawing.Height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(rows + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < drawing.Width; ++x, out += 4) StoreCairoPixel(row[x], out);
  }
  return TMetafileOutcome::Drawn;
}
