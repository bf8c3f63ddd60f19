// WMF files drawn by libwmf's raster layer into a gd image of libwmf's own,
// as wmf2gd draws them: the layer draws pens (dashed and dotted ones too),
// hatched and pattern brushes, bitmaps, opaque text backgrounds and text.

#include "framework/metafile/MetafileDrawing.h"
#include "framework/metafile/WmfText.h"
#include "framework/vcl/MetafileDrawingSize.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// libwmf allocates through these: a metafile whose records would make it
// take more (a bitmap record of a forged size) is too costly.
constexpr std::size_t kWmfMemoryBudget = std::size_t(256) << 20;

using TWmfArcDrawer = void (*)(wmfAPI*, wmfDrawArc_t*);

struct TWmfSession {
  std::size_t Used = 0;
  bool OverBudget = false;
  bool TimedOut = false;
  // The raster layer's own text drawing and libwmf's text measure, which
  // ours wrap.
  TWmfTextDrawer LayerText = nullptr;
  wmfStringWidth LayerWidth = nullptr;
  // The records measured text (libwmf measures each text as it scans).
  bool HasText = false;
  // While the text's extent is taken, texts widen this instead of drawing.
  bool TakingTextExtent = false;
  wmfD_Rect TextExtent{};
  // The layer's own drawing of the records that draw an ellipse or a part of
  // one, which ours check first.
  TWmfArcDrawer LayerArc = nullptr;
  TWmfArcDrawer LayerPie = nullptr;
  TWmfArcDrawer LayerChord = nullptr;
  TWmfArcDrawer LayerEllipse = nullptr;
  // The drawing's bounds.
  wmfD_Rect Bounds{};
  // An ellipse reached too far beyond the bounds to be drawn.
  bool EllipseTooFar = false;
};

// Each block carries its size in front of it.
constexpr std::size_t kWmfBlockHeader = 16;

void* WmfSessionMalloc(void* context, std::size_t size) {
  auto* session = static_cast<TWmfSession*>(context);
  if (size > kWmfMemoryBudget - session->Used) {
    session->OverBudget = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kWmfBlockHeader));
  if (block == nullptr) {
    session->OverBudget = true;
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  session->Used += size;
  return block + kWmfBlockHeader;
}

void WmfSessionFree(void* context, void* memory) {
  if (memory == nullptr) return;
  auto* block = static_cast<unsigned char*>(memory) - kWmfBlockHeader;
  std::size_t size;
  std::memcpy(&size, block, sizeof size);
  static_cast<TWmfSession*>(context)->Used -= size;
  std::free(block);
}

void* WmfSessionRealloc(void* context, void* memory, std::size_t size) {
  if (memory == nullptr) return WmfSessionMalloc(context, size);
  auto* session = static_cast<TWmfSession*>(context);
  auto* block = static_cast<unsigned char*>(memory) - kWmfBlockHeader;
  std::size_t old;
  std::memcpy(&old, block, sizeof old);
  if (size > old && size - old > kWmfMemoryBudget - session->Used) {
    session->OverBudget = true;
    return nullptr;
  }
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kWmfBlockHeader));
  if (grown == nullptr) {
    session->OverBudget = true;
    return nullptr;
  }
  std::memcpy(grown, &size, sizeof size);
  session->Used = session->Used - old + size;
  return grown + kWmfBlockHeader;
}

// The processor time this process has used, in seconds.
double ProcessorSeconds() {
  timespec used{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
  return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// Checked after every record: playing stops once the drawing has used the
// helper's processor time, which other processes on a busy machine do not
// use up as they do the clock (the program's clock guards only against a
// hang).
int WmfSessionStatus(void* context, float) {
  auto* session = static_cast<TWmfSession*>(context);
  if (ProcessorSeconds() >= kMetafileProcessorSeconds) session->TimedOut = true;
  return session->TimedOut || session->EllipseTooFar ? 1 : 0;
}

// libwmf places an arc, a pie or a chord whose rectangle begins at the end
// of the 16-bit coordinates (-32768) by its end points only: its ellipse
// reaches thousands of times the drawing's bounds beyond them, millions of
// pixels at the scale they are drawn at, and the raster layer walks all of
// it (for minutes; at a thumbnail's size for seconds). An ellipse that
// reaches farther beyond the bounds than this many times their width or
// height is not drawn, at any size: the drawing is too costly. libwmf's
// bounds of a short arc of a large ellipse hold the arc's ends only, a few
// dozen times narrower than the ellipse.
constexpr double kMaxWmfEllipseReach = 256;

bool EllipseWithinReach(const wmfD_Rect& bounds, const wmfDrawArc_t& arc) {
  const auto within = [](double from, double to, double boundsFrom, double boundsTo) {
    const double reach = (boundsTo - boundsFrom) * kMaxWmfEllipseReach;
    return std::min(from, to) >= boundsFrom - reach && std::max(from, to) <= boundsTo + reach;
  };
  return within(arc.TL.x, arc.BR.x, bounds.TL.x, bounds.BR.x) && within(arc.TL.y, arc.BR.y, bounds.TL.y, bounds.BR.y);
}

template <TWmfArcDrawer TWmfSession::*Layer>
void DrawWmfEllipsePart(wmfAPI* API, wmfDrawArc_t* arc) {
  auto* session = static_cast<TWmfSession*>(API->user_data);
  if (!EllipseWithinReach(session->Bounds, *arc)) {
    session->EllipseTooFar = true;
    return;
  }
  (session->*Layer)(API, arc);
}

// Has the layer's drawing of an ellipse or a part of one go through ours.
void CheckWmfEllipses(wmfFunctionReference& layer, TWmfSession& session) {
  const auto wrap = [&](TWmfArcDrawer& function, TWmfArcDrawer& own, TWmfArcDrawer checked) {
    own = function;
    if (function != nullptr) function = checked;
  };
  wrap(layer.draw_arc, session.LayerArc, &DrawWmfEllipsePart<&TWmfSession::LayerArc>);
  wrap(layer.draw_pie, session.LayerPie, &DrawWmfEllipsePart<&TWmfSession::LayerPie>);
  wrap(layer.draw_chord, session.LayerChord, &DrawWmfEllipsePart<&TWmfSession::LayerChord>);
  wrap(layer.draw_ellipse, session.LayerEllipse, &DrawWmfEllipsePart<&TWmfSession::LayerEllipse>);
}

void DrawWmfText(wmfAPI* API, wmfDrawText_t* text) {
  auto* session = static_cast<TWmfSession*>(API->user_data);
  if (session->TakingTextExtent)
    ExtendByWmfText(API, text, session->TextExtent);
  else
    DrawWmfTextInCharset(API, text, session->LayerText);
}

float MeasureWmfText(wmfAPI* API, wmfFont* font, char* text) {
  auto* session = static_cast<TWmfSession*>(API->user_data);
  session->HasText = true;
  return WmfTextWidth(API, font, text, session->LayerWidth);
}

// Plays the records once more without drawing, to widen bounds to what
// their texts draw (the ink of their glyphs, which may stand above libwmf's
// extent): the drawing's extent is fixed before it is drawn. false when the
// play failed.
bool WidenByTextExtent(wmfAPI* API, TWmfSession& session, wmfD_Rect& bounds) {
  auto* layer = static_cast<wmfFunctionReference*>(API->function_reference);
  const wmfFunctionReference drawing = *layer;
  // Everything that draws does nothing; the device's set-up, the bitmaps'
  // reading and the clip keep their own, so that the records play as ever.
  layer->flood_interior = [](wmfAPI*, wmfFlood_t*) {};
  layer->flood_exterior = [](wmfAPI*, wmfFlood_t*) {};
  layer->draw_pixel = [](wmfAPI*, wmfDrawPixel_t*) {};
  layer->draw_pie = [](wmfAPI*, wmfDrawArc_t*) {};
  layer->draw_chord = [](wmfAPI*, wmfDrawArc_t*) {};
  layer->draw_arc = [](wmfAPI*, wmfDrawArc_t*) {};
  layer->draw_ellipse = [](wmfAPI*, wmfDrawArc_t*) {};
  layer->draw_line = [](wmfAPI*, wmfDrawLine_t*) {};
  layer->poly_line = [](wmfAPI*, wmfPolyLine_t*) {};
  layer->draw_polygon = [](wmfAPI*, wmfPolyLine_t*) {};
  layer->draw_polypolygon = [](wmfAPI*, wmfPolyPoly_t*) {};
  layer->draw_rectangle = [](wmfAPI*, wmfDrawRectangle_t*) {};
  layer->rop_draw = [](wmfAPI*, wmfROP_Draw_t*) {};
  layer->bmp_draw = [](wmfAPI*, wmfBMP_Draw_t*) {};
  layer->region_frame = [](wmfAPI*, wmfPolyRectangle_t*) {};
  layer->region_paint = [](wmfAPI*, wmfPolyRectangle_t*) {};
  wmf_gd_t* device = WMF_GD_GetData(API);
  device->type = wmf_gd_image;
  device->bbox = bounds;
  device->width = 1;
  device->height = 1;
  session.TextExtent = bounds;
  session.TakingTextExtent = true;
  const bool played = wmf_play(API, 0, &bounds) == wmf_E_None;
  session.TakingTextExtent = false;
  *layer = drawing;
  device->gd_image = nullptr;
  if (played) bounds = session.TextExtent;
  return played;
}

struct TWmfApi {
  wmfAPI* API = nullptr;
  bool Opened = false;
  ~TWmfApi() {
    if (API == nullptr) return;
    if (Opened) wmf_mem_close(API);
    wmf_api_destroy(API);
  }
};

// A gd true-colour pixel (alpha 0 opaque to 127 transparent, then red,
// green, blue) as B, G, R, A (out may be where it lay).
void StoreGdPixel(int pixel, std::uint8_t* out) {
  const auto value = static_cast<std::uint32_t>(pixel);
  const std::uint32_t transparency = (value >> 24) & 0x7F;
  out[0] = static_cast<std::uint8_t>(value & 0xFF);
  out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  out[2] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
  out[3] = static_cast<std::uint8_t>(255 - (transparency * 255 + 63) / 127);
}

}  // namespace

TMetafileOutcome DrawWmf(const std::string& data, const TMetafileRequest& request, const TMetafilePixels& answer) {
  // libwmf reads from a buffer of its own type; it does not write to it.
  std::vector<unsigned char> input(data.begin(), data.end());
  if (input.empty() || input.size() > std::size_t(0x7FFFFFFF)) return TMetafileOutcome::Refused;

  TWmfSession session;
  wmfAPI_Options options;
  std::memset(&options, 0, sizeof options);
  options.context = &session;
  options.malloc = &WmfSessionMalloc;
  options.realloc = &WmfSessionRealloc;
  options.free = &WmfSessionFree;
  options.function = &wmf_gd_function;
  const unsigned long flags =
      WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;

  const auto failed = [&] {
    return session.OverBudget || session.TimedOut || session.EllipseTooFar ? TMetafileOutcome::TooCostly
                                                                          : TMetafileOutcome::Refused;
  };
  TWmfApi api;
  if (wmf_api_create(&api.API, flags, &options) != wmf_E_None) return failed();
  api.API->user_data = &session;
  auto* layer = static_cast<wmfFunctionReference*>(api.API->function_reference);
  session.LayerText = layer->draw_text;
  if (layer->draw_text != nullptr) layer->draw_text = &DrawWmfText;
  CheckWmfEllipses(*layer, session);
  auto* fonts = static_cast<wmfFontData*>(api.API->font_data);
  if (fonts != nullptr && fonts->stringwidth != nullptr) {
    session.LayerWidth = fonts->stringwidth;
    fonts->stringwidth = &MeasureWmfText;
  }
  wmf_status_function(api.API, &session, &WmfSessionStatus);
  if (wmf_mem_open(api.API, input.data(), static_cast<long>(input.size())) != wmf_E_None) return failed();
  api.Opened = true;

  wmfD_Rect bounds;
  if (wmf_scan(api.API, 0, &bounds) != wmf_E_None) return failed();
  unsigned int width = 0, height = 0;
  // However large its own size, it is drawn at the size asked for.
  if (wmf_display_size(api.API, &width, &height, 96, 96) != wmf_E_None || !MetafileOwnSizeAllowed(width, height))
    return failed();
  if (session.HasText && (!WidenByTextExtent(api.API, session, bounds) || session.OverBudget)) return failed();
  TMetafileDrawing drawing;
  drawing.OwnWidth = static_cast<int>(width);
  drawing.OwnHeight = static_cast<int>(height);
  SizeForRequest(request, drawing);

  wmf_gd_t* device = WMF_GD_GetData(api.API);
  device->type = wmf_gd_image;
  device->bbox = bounds;
  device->width = static_cast<unsigned int>(drawing.Width);
  device->height = static_cast<unsigned int>(drawing.Height);
  session.Bounds = bounds;
  // A record libwmf left out for want of memory, or one left out as too
  // costly, leaves the drawing incomplete: too costly, however the play
  // ended.
  if (wmf_play(api.API, 0, &bounds) != wmf_E_None || device->gd_image == nullptr || session.OverBudget ||
      session.EllipseTooFar)
    return failed();
  int* pixels = wmf_gd_image_pixels(device->gd_image);
  if (pixels == nullptr) return failed();
  // Turned into B, G, R, A where they lie: the image is not held twice.
  const std::size_t count = std::size_t(drawing.Width) * std::size_t(drawing.Height);
  auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
  for (std::size_t i = 0; i < count; ++i) StoreGdPixel(pixels[i], bytes + i * 4);
  if (!answer(drawing, bytes, std::size_t(drawing.Width) * 4)) return TMetafileOutcome::Refused;
  return TMetafileOutcome::Drawn;
}
