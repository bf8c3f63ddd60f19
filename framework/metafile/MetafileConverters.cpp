/*
 * Converts WMF and EMF bytes held in memory to an SVG string, by two separate paths. The WMF path
 * hangs one session object on libwmf: its allocator, its time check, its output stream and its
 * wrapped drawing functions share that session, so the session has to outlive the libwmf handle.
 * The file is opened, scanned for its bounds, sized and only then played, and the SVG text
 * collects in the session while playing. The EMF path is one library call whose malloc'ed output
 * is copied. Both write to the result only after success, so a false return leaves it as it was.
 */
#include "framework/metafile/MetafileConverters.h"

#include "framework/vcl/PictureLimits.h"

#include <libwmf/api.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>
#include <libwmf/svg.h>

#include <emf2svg.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// libwmf allocates through these: a metafile whose records would make it
// take more (a bitmap record of a forged size) fails instead.
constexpr std::size_t kWmfMemoryBudget = std::size_t(256) << 20;
// Playing stops after this, checked after every record.
constexpr std::chrono::seconds kWmfTimeLimit{10};
// The SVG document is not let grow beyond this.
constexpr std::size_t kWmfMaxSvgBytes = std::size_t(128) << 20;

struct TWmfSession {
  // Sum of the sizes asked for in live blocks, headers not counted. It never passes
  // kWmfMemoryBudget, which is why the budget minus Used cannot wrap below zero.
  std::size_t Used = 0;
  std::chrono::steady_clock::time_point Deadline;
  // The document as the SVG layer writes it, and the layer's own drawing
  // functions, which ours wrap.
  std::string Svg;
  wmfFunctionReference Layer{};
};

// Each block carries its size in front of it.
constexpr std::size_t kWmfBlockHeader = 16;

// The returned pointer lies 16 bytes into the real block, which keeps the alignment malloc gave.
// Such a pointer may go back only through WmfSessionFree or WmfSessionRealloc, never to std::free
// directly.
void* WmfSessionMalloc(void* context, std::size_t size) {
  auto* session = static_cast<TWmfSession*>(context);
  // Comes before the header is added: a size that passes is at most the budget, so size +
  // kWmfBlockHeader cannot overflow.
  if (size > kWmfMemoryBudget - session->Used) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kWmfBlockHeader));
  if (block == nullptr) return nullptr;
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
  // Only the growth is charged: from 100 to 150 bytes, 50 must still be available. A refusal here,
  // or a failed realloc below, leaves the old block valid and Used unchanged.
  if (size > old && size - old > kWmfMemoryBudget - session->Used) return nullptr;
  auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kWmfBlockHeader));
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, &size, sizeof size);
  session->Used = session->Used - old + size;
  return grown + kWmfBlockHeader;
}

// A nonzero return asks libwmf to stop. The steady clock keeps a change of the system time from
// shortening or stretching the limit.
int WmfSessionStatus(void* context, float) {
  return std::chrono::steady_clock::now() > static_cast<TWmfSession*>(context)->Deadline ? 1 : 0;
}

// --- the document ---

int WmfSvgPut(char* text, void* context) {
  auto* session = static_cast<TWmfSession*>(context);
  const std::size_t length = std::strlen(text);
  // Svg never exceeds the limit, so the subtraction cannot wrap. A piece that does not fit is
  // dropped whole and reported as EOF, the way fputs reports failure.
  if (length > kWmfMaxSvgBytes - session->Svg.size()) return EOF;
  session->Svg.append(text, length);
  return 0;
}

int WmfSvgReset(void* context) {
  static_cast<TWmfSession*>(context)->Svg.clear();
  return 0;
}

// libwmf's SVG layer writes each colour as the nearest of SVG's named
// colours (rgb(0, 200, 0) becomes limegreen, (50, 205, 50)). Each drawing
// call is wrapped: the colour names in the "fill:" and "stroke:" of what the
// call wrote are replaced by the drawing state's exact colours, the brush's
// and the pen's for shapes, the text colour for text.
std::string WmfHexColor(const wmfRGB& color) {
  // Exactly '#', six hexadecimal digits and the closing NUL; (0, 200, 0) gives #00c800.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}

void ReplaceWmfColorNames(std::string& svg, std::size_t from, const char* property, const std::string& exact) {
  const std::string key = property;
  // The search goes on from at + 1, so it stays right although a replacement changes the length:
  // "fill:limegreen" becomes "fill:#00c800", two characters shorter.
  for (std::size_t at = svg.find(key, from); at != std::string::npos; at = svg.find(key, at + 1)) {
    const std::size_t name = at + key.size();
    std::size_t end = name;
    while (end < svg.size() && std::isalpha(static_cast<unsigned char>(svg[end]))) ++end;
    // A value that does not start with a letter, such as one already written as #00c800, is left
    // alone. "none" has to stay, or an unfilled or unstroked shape would gain a colour.
    if (end == name || svg.compare(name, end - name, "none") == 0) continue;
    svg.replace(name, end - name, exact);
  }
}

TWmfSession* WmfSessionOf(wmfAPI* API) { return static_cast<TWmfSession*>(API->user_data); }

// Layer picks the saved function to call, so one body serves every wrapped entry. Calling through
// the API's own table instead would enter this wrapper again without end.
template <typename Draw, void (*wmfFunctionReference::*Layer)(wmfAPI*, Draw*), bool Text>
void DrawWithExactColors(wmfAPI* API, Draw* draw) {
  TWmfSession* session = WmfSessionOf(API);
  // What was written before this call belongs to other drawing states, so replacement starts here.
  const std::size_t from = session->Svg.size();
  (session->Layer.*Layer)(API, draw);
  wmfDC* dc = draw->dc;
  if (dc == nullptr || session->Svg.size() <= from) return;
  if (Text) {
    ReplaceWmfColorNames(session->Svg, from, "fill:", WmfHexColor(*WMF_DC_TEXTCOLOR(dc)));
    return;
  }
  if (WMF_DC_BRUSH(dc) != nullptr)
    ReplaceWmfColorNames(session->Svg, from, "fill:", WmfHexColor(*WMF_BRUSH_COLOR(WMF_DC_BRUSH(dc))));
  if (WMF_DC_PEN(dc) != nullptr)
    ReplaceWmfColorNames(session->Svg, from, "stroke:", WmfHexColor(*WMF_PEN_COLOR(WMF_DC_PEN(dc))));
}

void WrapWmfDrawing(wmfAPI* API, TWmfSession& session) {
  auto* layer = static_cast<wmfFunctionReference*>(API->function_reference);
  // The copy has to be taken before the entries below are overwritten, and only once a session: a
  // second call would save the wrappers as the originals, and they would call themselves. Entries
  // that are null stay null.
  session.Layer = *layer;
  using R = wmfFunctionReference;
  if (layer->draw_pie) layer->draw_pie = &DrawWithExactColors<wmfDrawArc_t, &R::draw_pie, false>;
  if (layer->draw_chord) layer->draw_chord = &DrawWithExactColors<wmfDrawArc_t, &R::draw_chord, false>;
  if (layer->draw_arc) layer->draw_arc = &DrawWithExactColors<wmfDrawArc_t, &R::draw_arc, false>;
  if (layer->draw_ellipse) layer->draw_ellipse = &DrawWithExactColors<wmfDrawArc_t, &R::draw_ellipse, false>;
  if (layer->draw_line) layer->draw_line = &DrawWithExactColors<wmfDrawLine_t, &R::draw_line, false>;
  if (layer->poly_line) layer->poly_line = &DrawWithExactColors<wmfPolyLine_t, &R::poly_line, false>;
  if (layer->draw_polygon) layer->draw_polygon = &DrawWithExactColors<wmfPolyLine_t, &R::draw_polygon, false>;
  if (layer->draw_polypolygon)
    layer->draw_polypolygon = &DrawWithExactColors<wmfPolyPoly_t, &R::draw_polypolygon, false>;
  if (layer->draw_rectangle)
    layer->draw_rectangle = &DrawWithExactColors<wmfDrawRectangle_t, &R::draw_rectangle, false>;
  if (layer->draw_text) layer->draw_text = &DrawWithExactColors<wmfDrawText_t, &R::draw_text, true>;
}

struct TWmfApi {
  wmfAPI* API = nullptr;
  bool Opened = false;
  // The input is closed before the handle is destroyed, and only if opening it succeeded, so each
  // early return of the conversion cleans up correctly.
  ~TWmfApi() {
    if (API == nullptr) return;
    if (Opened) wmf_mem_close(API);
    wmf_api_destroy(API);
  }
};

}  // namespace

bool ConvertWmfToSvg(const std::string& data, TConvertedMetafile& result) {
  // libwmf reads from a buffer of its own type; it does not write to it.
  std::vector<unsigned char> bytes(data.begin(), data.end());
  // The size is passed on as a long, which has 32 bits on some platforms.
  if (bytes.empty() || bytes.size() > std::size_t(0x7FFFFFFF)) return false;

  TWmfSession session;
  session.Deadline = std::chrono::steady_clock::now() + kWmfTimeLimit;
  wmfAPI_Options options;
  std::memset(&options, 0, sizeof options);
  options.context = &session;
  options.malloc = &WmfSessionMalloc;
  options.realloc = &WmfSessionRealloc;
  options.free = &WmfSessionFree;
  options.function = &wmf_svg_function;
  const unsigned long flags =
      WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;

  // Declared after bytes and session, so it is destroyed before them: libwmf's last frees still go
  // through the session.
  TWmfApi api;
  if (wmf_api_create(&api.API, flags, &options) != wmf_E_None) return false;
  // The drawing wrappers find the session through this pointer, while the allocator gets it from
  // options.context; both must be set before playing.
  api.API->user_data = &session;
  WrapWmfDrawing(api.API, session);
  wmf_status_function(api.API, &session, &WmfSessionStatus);
  if (wmf_mem_open(api.API, bytes.data(), static_cast<long>(bytes.size())) != wmf_E_None) return false;
  api.Opened = true;

  wmfD_Rect bounds;
  if (wmf_scan(api.API, 0, &bounds) != wmf_E_None) return false;
  // The size in pixels at 96 dots per inch. It is checked before playing, so a picture of a
  // refused size costs no drawing.
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api.API, &width, &height, 96, 96) != wmf_E_None || width < 1 || height < 1 ||
      !PictureSizeAllowed(width, height))
    return false;

  wmf_svg_t* device = WMF_SVG_GetData(api.API);
  wmfStream output{&session, &WmfSvgPut, &WmfSvgReset};
  device->out = &output;
  device->Description = nullptr;
  device->bbox = bounds;
  device->width = width;
  device->height = height;
  device->flags |= WMF_SVG_INLINE_IMAGES;
  const wmf_error_t played = wmf_play(api.API, 0, &bounds);
  // output is a local that dies before api's destructor runs, so the device must not keep its
  // address.
  device->out = nullptr;
  if (played != wmf_E_None) return false;

  result.Svg = std::move(session.Svg);
  result.Width = static_cast<int>(width);
  result.Height = static_cast<int>(height);
  return true;
}

namespace {

struct TEmfOutputDeleter {
  void operator()(char* memory) const { std::free(memory); }
};

}  // namespace

// Sets only Svg; Width and Height keep whatever the caller had in them.
bool ConvertEmfToSvg(const std::string& data, TConvertedMetafile& result) {
  // The library takes a writable buffer; it gets a copy.
  std::string bytes = data;
  generatorOptions options{};
  options.nameSpace = nullptr;
  options.verbose = false;
  options.emfplus = false;
  options.svgDelimiter = true;
  options.imgWidth = 0;  // the drawing's own extent
  options.imgHeight = 0;
  char* svg = nullptr;
  std::size_t length = 0;
  const int converted = emf2svg(bytes.data(), bytes.size(), &svg, &length, &options);
  // The output is allocated on failure too.
  std::unique_ptr<char, TEmfOutputDeleter> owned(svg);
  if (!converted || svg == nullptr) return false;
  result.Svg.assign(svg, length);
  return true;
}
