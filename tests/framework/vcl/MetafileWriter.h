#pragma once
// Writes small Windows metafiles (WMF with the placeable header, and EMF)
// record by record from the formats' published layouts, for the metafile
// tests and the fuzzers' seeds. Coordinates are logical units; the fixtures
// keep them equal to pixels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace metafile_writer {

inline void PutLE(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A colour as the records hold it: red, green, blue, 0.
inline std::uint32_t ColorRef(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;
}

// A bottom-up 24-bit DIB of width × height pixels whose pixel (x, y), y
// counted from the top, is colour(x, y) as a COLORREF.
template <typename ColorAt>
std::string Dib24(int width, int height, ColorAt color) {
  std::string dib;
  PutLE(dib, 40, 4);
  PutLE(dib, std::uint32_t(width), 4);
  PutLE(dib, std::uint32_t(height), 4);
  PutLE(dib, 1, 2);
  PutLE(dib, 24, 2);
  PutLE(dib, 0, 4);  // BI_RGB
  const int stride = (width * 3 + 3) / 4 * 4;
  PutLE(dib, std::uint32_t(stride * height), 4);
  PutLE(dib, 3780, 4);
  PutLE(dib, 3780, 4);
  PutLE(dib, 0, 4);
  PutLE(dib, 0, 4);
  for (int row = height - 1; row >= 0; --row) {
    std::string line;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = color(x, row);
      line.push_back(static_cast<char>((c >> 16) & 0xFF));
      line.push_back(static_cast<char>((c >> 8) & 0xFF));
      line.push_back(static_cast<char>(c & 0xFF));
    }
    line.resize(std::size_t(stride), '\0');
    dib += line;
  }
  return dib;
}

// --- WMF ---

class TWmfWriter {
public:
  // A placeable metafile whose frame is width × height logical units at
  // unitsPerInch (96 keeps units equal to pixels); with window, its first
  // records set the window to the frame.
  TWmfWriter(int width, int height, int unitsPerInch = 96, bool window = true)
      : FWidth(width), FHeight(height), FInch(unitsPerInch) {
    if (window) {
      Record(0x0103, {8});  // SETMAPMODE anisotropic
      Record(0x020B, {0, 0});  // SETWINDOWORG y, x
      Record(0x020C, {std::int16_t(height), std::int16_t(width)});  // SETWINDOWEXT y, x
    }
    Record(0x0102, {1});  // SETBKMODE transparent
  }

  // A solid brush and pen (pen width 1, or null when penNone) of the colours,
  // made and selected as objects 0 and 1 and deleted again after the shape.
  TWmfWriter& Brush(std::uint32_t fill) {
    std::vector<std::int16_t> p = {0};
    AppendColor(p, fill);
    p.push_back(0);
    Record(0x02FC, p);  // CREATEBRUSHINDIRECT
    Record(0x012D, {std::int16_t(FObjects++)});
    return *this;
  }
  // A brush of the hatch style (0 horizontal, 1 vertical, 2 forward and 3
  // backward diagonal, 4 cross, 5 diagonal cross).
  TWmfWriter& HatchBrush(std::uint32_t color, int hatch) {
    std::vector<std::int16_t> p = {2};  // BS_HATCHED
    AppendColor(p, color);
    p.push_back(std::int16_t(hatch));
    Record(0x02FC, p);
    Record(0x012D, {std::int16_t(FObjects++)});
    return *this;
  }
  TWmfWriter& Pen(std::uint32_t color, int width = 1, bool none = false) { return StyledPen(color, none ? 5 : 0, width); }
  // A pen of the style (1 dashed, 2 dotted, 3 dash-dot, 5 none).
  TWmfWriter& StyledPen(std::uint32_t color, int style, int width = 1) {
    std::vector<std::int16_t> p = {std::int16_t(style), std::int16_t(width), 0};
    AppendColor(p, color);
    Record(0x02FA, p);  // CREATEPENINDIRECT
    Record(0x012D, {std::int16_t(FObjects++)});
    return *this;
  }
  // Text backgrounds and the gaps of hatches and styled lines in colour from
  // here on (SETBKMODE opaque, SETBKCOLOR).
  TWmfWriter& OpaqueBackground(std::uint32_t color) {
    Record(0x0102, {2});
    std::vector<std::int16_t> p;
    AppendColor(p, color);
    return Record(0x0201, p);
  }
  TWmfWriter& DeleteObjects() {
    for (int i = FObjects - 1; i >= 0; --i) Record(0x01F0, {std::int16_t(i)});
    FObjects = 0;
    return *this;
  }
  TWmfWriter& Rectangle(int left, int top, int right, int bottom) {
    Record(0x041B, {std::int16_t(bottom), std::int16_t(right), std::int16_t(top), std::int16_t(left)});
    return *this;
  }
  TWmfWriter& Ellipse(int left, int top, int right, int bottom) {
    Record(0x0418, {std::int16_t(bottom), std::int16_t(right), std::int16_t(top), std::int16_t(left)});
    return *this;
  }
  TWmfWriter& Polygon(const std::vector<std::pair<int, int>>& points) { return Points(0x0324, points); }
  TWmfWriter& Polyline(const std::vector<std::pair<int, int>>& points) { return Points(0x0325, points); }
  // A font of the face, the height in logical units and the character set
  // (0 ANSI, 2 symbol), then TEXTOUT of the bytes.
  TWmfWriter& Text(int x, int y, const std::string& text, int height, std::uint32_t color,
                   const std::string& face = "Arial", int charset = 0) {
    std::vector<std::int16_t> p;
    AppendColor(p, color);
    Record(0x0209, p);  // SETTEXTCOLOR
    Record(0x012E, {0x18});  // SETTEXTALIGN top, left, no update
    std::string font;
    PutLE(font, std::uint16_t(-height), 2);
    PutLE(font, 0, 2);
    PutLE(font, 0, 2);
    PutLE(font, 0, 2);
    PutLE(font, 700, 2);
    font += std::string(8, '\0');
    font[13] = static_cast<char>(charset);
    font[16] = 4;  // quality: antialiased
    std::string name = face;
    name.resize(32, '\0');
    font += name;
    RecordBytes(0x02FB, font);  // CREATEFONTINDIRECT
    Record(0x012D, {std::int16_t(FObjects++)});
    std::string out;
    PutLE(out, text.size(), 2);
    std::string padded = text;
    if (padded.size() % 2) padded.push_back('\0');
    out += padded;
    PutLE(out, std::uint16_t(y), 2);
    PutLE(out, std::uint16_t(x), 2);
    RecordBytes(0x0521, out);  // TEXTOUT
    return *this;
  }
  // STRETCHDIB of a DIB into the destination rectangle (SRCCOPY).
  TWmfWriter& StretchDib(int x, int y, int width, int height, int dibWidth, int dibHeight, const std::string& dib) {
    std::string out;
    PutLE(out, 0x00CC0020, 4);
    PutLE(out, 0, 2);  // DIB_RGB_COLORS
    PutLE(out, std::uint16_t(dibHeight), 2);
    PutLE(out, std::uint16_t(dibWidth), 2);
    PutLE(out, 0, 2);
    PutLE(out, 0, 2);
    PutLE(out, std::uint16_t(height), 2);
    PutLE(out, std::uint16_t(width), 2);
    PutLE(out, std::uint16_t(y), 2);
    PutLE(out, std::uint16_t(x), 2);
    out += dib;
    RecordBytes(0x0F43, out);
    return *this;
  }
  // Any record: the function and its parameter bytes (padded to words).
  TWmfWriter& RecordBytes(std::uint16_t function, std::string params) {
    if (params.size() % 2) params.push_back('\0');
    const std::uint32_t words = 3 + std::uint32_t(params.size() / 2);
    PutLE(FRecords, words, 4);
    PutLE(FRecords, function, 2);
    FRecords += params;
    FMaxRecord = std::max(FMaxRecord, words);
    return *this;
  }
  TWmfWriter& Record(std::uint16_t function, const std::vector<std::int16_t>& params) {
    std::string bytes;
    for (std::int16_t p : params) PutLE(bytes, std::uint16_t(p), 2);
    return RecordBytes(function, bytes);
  }

  std::string Bytes() {
    std::string records = FRecords;
    PutLE(records, 3, 4);  // EOF
    PutLE(records, 0, 2);
    std::string out;
    PutLE(out, 0x9AC6CDD7, 4);
    PutLE(out, 0, 2);
    PutLE(out, 0, 2);
    PutLE(out, 0, 2);
    PutLE(out, std::uint16_t(FWidth), 2);
    PutLE(out, std::uint16_t(FHeight), 2);
    PutLE(out, std::uint16_t(FInch), 2);
    PutLE(out, 0, 4);
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
      sum ^= std::uint16_t(std::uint8_t(out[2 * i]) | std::uint8_t(out[2 * i + 1]) << 8);
    PutLE(out, sum, 2);
    PutLE(out, 1, 2);  // memory metafile
    PutLE(out, 9, 2);
    PutLE(out, 0x0300, 2);
    PutLE(out, 9 + records.size() / 2, 4);
    PutLE(out, 8, 2);  // objects
    PutLE(out, std::max<std::uint32_t>(FMaxRecord, 3), 4);
    PutLE(out, 0, 2);
    return out + records;
  }

private:
  TWmfWriter& Points(std::uint16_t function, const std::vector<std::pair<int, int>>& points) {
    std::vector<std::int16_t> p = {std::int16_t(points.size())};
    for (const auto& [x, y] : points) {
      p.push_back(std::int16_t(x));
      p.push_back(std::int16_t(y));
    }
    return Record(function, p);
  }
  static void AppendColor(std::vector<std::int16_t>& p, std::uint32_t color) {
    p.push_back(std::int16_t(color & 0xFFFF));
    p.push_back(std::int16_t(color >> 16));
  }

  int FWidth, FHeight, FInch;
  int FObjects = 0;
  std::uint32_t FMaxRecord = 0;
  std::string FRecords;
};

// --- EMF ---

class TEmfWriter {
public:
  // A picture of width × height pixels on a reference device of 96 pixels
  // per inch (its frame is width × height pixels at 96 pixels per inch, in
  // 0.01 mm); logical units are the device's pixels.
  TEmfWriter(int width, int height) : FWidth(width), FHeight(height), FBounds{0, 0, width - 1, height - 1} {
    Record(18, {1});  // SETBKMODE transparent
  }

  TEmfWriter& Brush(std::uint32_t fill) {
    Record(39, {std::uint32_t(++FHandles), 0, fill, 0});  // CREATEBRUSHINDIRECT
    Record(37, {std::uint32_t(FHandles)});
    return *this;
  }
  TEmfWriter& Pen(std::uint32_t color, int width = 1, bool none = false) {
    Record(38, {std::uint32_t(++FHandles), std::uint32_t(none ? 5 : 0), std::uint32_t(width), 0, color});
    Record(37, {std::uint32_t(FHandles)});
    return *this;
  }
  // A geometric pen (PS_GEOMETRIC), whose width libemf2svg draws (a
  // cosmetic pen's it draws a pixel wide).
  TEmfWriter& GeometricPen(std::uint32_t color, std::uint32_t width) {
    Record(38, {std::uint32_t(++FHandles), 0x00010000, width, 0, color});
    Record(37, {std::uint32_t(FHandles)});
    return *this;
  }
  TEmfWriter& Rectangle(int left, int top, int right, int bottom) {
    Record(43, {std::uint32_t(left), std::uint32_t(top), std::uint32_t(right), std::uint32_t(bottom)});
    return *this;
  }
  TEmfWriter& Ellipse(int left, int top, int right, int bottom) {
    Record(42, {std::uint32_t(left), std::uint32_t(top), std::uint32_t(right), std::uint32_t(bottom)});
    return *this;
  }
  TEmfWriter& MoveTo(int x, int y) { return Record(27, {std::uint32_t(x), std::uint32_t(y)}); }
  TEmfWriter& LineTo(int x, int y) { return Record(54, {std::uint32_t(x), std::uint32_t(y)}); }
  // The lines between BeginPath and EndPath make a path instead of drawing
  // (libemf2svg takes lines and curves there, no shapes); StrokePath draws
  // it with the pen, SelectClipPath clips what follows to it (mode 1 and, 5
  // copy).
  TEmfWriter& BeginPath() { return Record(59, {}); }
  TEmfWriter& CloseFigure() { return Record(61, {}); }
  TEmfWriter& EndPath() { return Record(60, {}); }
  TEmfWriter& StrokePath() { return Record(64, {0, 0, std::uint32_t(FWidth), std::uint32_t(FHeight)}); }
  TEmfWriter& SelectClipPath(int mode = 5) { return Record(67, {std::uint32_t(mode)}); }
  // The header's bounds (inclusive device pixels) in place of the whole
  // frame.
  TEmfWriter& Bounds(int left, int top, int right, int bottom) {
    FBounds = {left, top, right, bottom};
    return *this;
  }
  TEmfWriter& Polygon(const std::vector<std::pair<int, int>>& points) {
    std::string out;
    int l = 1 << 30, t = 1 << 30, r = -(1 << 30), b = -(1 << 30);
    for (const auto& [x, y] : points) {
      l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    }
    for (int v : {l, t, r, b}) PutLE(out, std::uint32_t(v), 4);
    PutLE(out, points.size(), 4);
    for (const auto& [x, y] : points) {
      PutLE(out, std::uint16_t(x), 2);
      PutLE(out, std::uint16_t(y), 2);
    }
    return RecordBytes(86, out);  // POLYGON16
  }
  // A font of the face (its characters as UTF-16), the height in logical
  // units, the weight and the character set (177 Hebrew), made and
  // selected.
  TEmfWriter& Font(const std::u16string& face, int height, int weight = 700, int charset = 0) {
    std::string font;
    PutLE(font, std::uint32_t(++FHandles), 4);
    PutLE(font, std::uint32_t(-height), 4);
    PutLE(font, 0, 4);
    PutLE(font, 0, 4);
    PutLE(font, 0, 4);
    PutLE(font, std::uint32_t(weight), 4);
    font += std::string(8, '\0');
    font[4 + 20 + 3] = static_cast<char>(charset);
    font[4 + 20 + 6] = 4;  // quality: antialiased
    std::string name;
    for (char16_t c : face) PutLE(name, c, 2);
    name.resize(64, '\0');
    font += name;
    RecordBytes(82, font);  // EXTCREATEFONTINDIRECTW
    return Record(37, {std::uint32_t(FHandles)});
  }
  // EXTTEXTOUTW (or EXTTEXTOUTA) of 16-bit units, glyph numbers where the
  // options hold ETO_GLYPH_INDEX (0x10); the count given or the units'.
  TEmfWriter& TextUnits(int x, int y, const std::vector<std::uint16_t>& units, std::uint32_t options,
                        bool wide = true, std::int64_t count = -1) {
    std::string out;
    for (int v : {x, y, x + 10 * int(units.size()), y + 20}) PutLE(out, std::uint32_t(v), 4);
    PutLE(out, 1, 4);  // GM_COMPATIBLE
    PutLE(out, 0x3F800000, 4);
    PutLE(out, 0x3F800000, 4);
    PutLE(out, std::uint32_t(x), 4);
    PutLE(out, std::uint32_t(y), 4);
    PutLE(out, count < 0 ? units.size() : std::uint64_t(count), 4);
    const std::uint32_t stringOffset = 76;
    PutLE(out, stringOffset, 4);
    PutLE(out, options, 4);
    for (int v : {0, 0, -1, -1}) PutLE(out, std::uint32_t(v), 4);
    PutLE(out, stringOffset + std::uint32_t((units.size() * 2 + 3) / 4 * 4), 4);  // offDx
    std::string chars;
    for (std::uint16_t unit : units) PutLE(chars, unit, 2);
    chars.resize((chars.size() + 3) / 4 * 4, '\0');
    out += chars;
    for (std::size_t i = 0; i < units.size(); ++i) PutLE(out, 10, 4);
    return RecordBytes(wide ? 84 : 83, out);
  }
  // SMALLTEXTOUT of the bytes (8-bit characters with ETO_SMALL_CHARS, 0x200,
  // in the options, else UTF-16), with its bounds unless ETO_NO_RECT
  // (0x100); the count given or the bytes' characters.
  TEmfWriter& SmallText(int x, int y, const std::string& bytes, std::uint32_t options, std::int64_t count = -1) {
    std::string out;
    PutLE(out, std::uint32_t(x), 4);
    PutLE(out, std::uint32_t(y), 4);
    const std::size_t characters = (options & 0x200) != 0 ? bytes.size() : bytes.size() / 2;
    PutLE(out, count < 0 ? characters : std::uint64_t(count), 4);
    PutLE(out, options, 4);
    PutLE(out, 1, 4);  // GM_COMPATIBLE
    PutLE(out, 0x3F800000, 4);
    PutLE(out, 0x3F800000, 4);
    if ((options & 0x100) == 0)
      for (int v : {x, y, x + 10 * int(characters), y + 20}) PutLE(out, std::uint32_t(v), 4);
    return RecordBytes(108, out + bytes);
  }
  TEmfWriter& Text(int x, int y, const std::string& text, int height, std::uint32_t color,
                   const std::string& face = "Arial") {
    Record(24, {color});  // SETTEXTCOLOR
    Record(22, {0});  // SETTEXTALIGN top, left
    std::u16string wideFace;
    for (char c : face) wideFace += char16_t(std::uint8_t(c));
    Font(wideFace, height);
    std::string out;
    for (int v : {x, y, x + 10 * int(text.size()) * height / 16, y + height}) PutLE(out, std::uint32_t(v), 4);
    PutLE(out, 1, 4);  // GM_COMPATIBLE
    PutLE(out, 0x3F800000, 4);  // 1.0f
    PutLE(out, 0x3F800000, 4);
    PutLE(out, std::uint32_t(x), 4);
    PutLE(out, std::uint32_t(y), 4);
    PutLE(out, text.size(), 4);
    const std::uint32_t stringOffset = 8 + 16 + 12 + 8 + 4 + 4 + 4 + 16 + 4;
    PutLE(out, stringOffset, 4);
    PutLE(out, 0, 4);  // options
    for (int v : {0, 0, -1, -1}) PutLE(out, std::uint32_t(v), 4);
    const std::uint32_t dxOffset = stringOffset + std::uint32_t((text.size() * 2 + 3) / 4 * 4);
    PutLE(out, dxOffset, 4);
    std::string chars;
    for (char c : text) PutLE(chars, std::uint8_t(c), 2);
    chars.resize((chars.size() + 3) / 4 * 4, '\0');
    out += chars;
    for (std::size_t i = 0; i < text.size(); ++i) PutLE(out, std::uint32_t(height * 10 / 16), 4);
    return RecordBytes(84, out);  // EXTTEXTOUTW
  }
  TEmfWriter& StretchDib(int x, int y, int width, int height, int dibWidth, int dibHeight, const std::string& dib) {
    std::string out;
    for (int v : {x, y, x + width - 1, y + height - 1}) PutLE(out, std::uint32_t(v), 4);
    for (int v : {x, y, 0, 0, dibWidth, dibHeight}) PutLE(out, std::uint32_t(v), 4);
    const std::uint32_t headerSize = 80;
    PutLE(out, headerSize, 4);
    PutLE(out, 40, 4);
    PutLE(out, headerSize + 40, 4);
    PutLE(out, dib.size() - 40, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0x00CC0020, 4);
    PutLE(out, std::uint32_t(width), 4);
    PutLE(out, std::uint32_t(height), 4);
    out += dib;
    return RecordBytes(81, out);  // STRETCHDIBITS
  }
  // ALPHABLEND of a 24-bit DIB into the destination rectangle at the
  // constant opacity (0 to 255) of the whole bitmap.
  TEmfWriter& AlphaBlend(int x, int y, int width, int height, int dibWidth, int dibHeight, const std::string& dib,
                         int opacity) {
    std::string out;
    for (int v : {x, y, x + width - 1, y + height - 1, x, y, width, height}) PutLE(out, std::uint32_t(v), 4);
    PutLE(out, std::uint32_t(opacity) << 16, 4);  // AC_SRC_OVER, its flags, the opacity, no alpha of its own
    for (int v : {0, 0}) PutLE(out, std::uint32_t(v), 4);
    for (std::uint32_t v : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u}) PutLE(out, v, 4);  // identity
    PutLE(out, 0, 4);  // background colour
    PutLE(out, 0, 4);  // DIB_RGB_COLORS
    const std::uint32_t headerSize = 108;
    PutLE(out, headerSize, 4);
    PutLE(out, 40, 4);
    PutLE(out, headerSize + 40, 4);
    PutLE(out, dib.size() - 40, 4);
    PutLE(out, std::uint32_t(dibWidth), 4);
    PutLE(out, std::uint32_t(dibHeight), 4);
    out += dib;
    return RecordBytes(114, out);
  }
  TEmfWriter& RecordBytes(std::uint32_t type, std::string params) {
    params.resize((params.size() + 3) / 4 * 4, '\0');
    PutLE(FRecords, type, 4);
    PutLE(FRecords, 8 + params.size(), 4);
    FRecords += params;
    ++FCount;
    return *this;
  }
  TEmfWriter& Record(std::uint32_t type, const std::vector<std::uint32_t>& params) {
    std::string bytes;
    for (std::uint32_t p : params) PutLE(bytes, p, 4);
    return RecordBytes(type, bytes);
  }

  std::string Bytes() {
    std::string records = FRecords;
    PutLE(records, 14, 4);  // EOF
    PutLE(records, 20, 4);
    PutLE(records, 0, 4);
    PutLE(records, 16, 4);
    PutLE(records, 20, 4);
    std::string out;
    PutLE(out, 1, 4);
    PutLE(out, 88, 4);
    for (int v : FBounds) PutLE(out, std::uint32_t(v), 4);
    const auto hundredthsOfMillimetre = [](int pixels) { return (pixels * 2540 + 48) / 96; };
    for (int v : {0, 0, hundredthsOfMillimetre(FWidth) - 1, hundredthsOfMillimetre(FHeight) - 1})
      PutLE(out, std::uint32_t(v), 4);  // frame, 0.01 mm
    PutLE(out, 0x464D4520, 4);
    PutLE(out, 0x00010000, 4);
    PutLE(out, 88 + records.size(), 4);
    PutLE(out, FCount + 2, 4);
    PutLE(out, FHandles + 1, 2);
    PutLE(out, 0, 2);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    PutLE(out, 9600, 4);  // device pixels
    PutLE(out, 9600, 4);
    PutLE(out, 2540, 4);  // device millimetres
    PutLE(out, 2540, 4);
    return out + records;
  }

private:
  int FWidth, FHeight;
  std::array<int, 4> FBounds;
  int FHandles = 0;
  std::uint32_t FCount = 0;
  std::string FRecords;
};

// An EMF whose first record of the type (the header too) has the 32-bit
// field at the offset into its parameters overwritten (a font's height:
// type 82, offset 4).
inline std::string EmfWithRecordField(std::string emf, std::uint32_t type, std::size_t offset, std::uint32_t value) {
  const auto at = [&](std::size_t position) {
    return std::uint32_t(std::uint8_t(emf[position])) | std::uint32_t(std::uint8_t(emf[position + 1])) << 8 |
           std::uint32_t(std::uint8_t(emf[position + 2])) << 16 | std::uint32_t(std::uint8_t(emf[position + 3])) << 24;
  };
  for (std::size_t record = 0; record + 8 <= emf.size() && at(record + 4) >= 8; record += at(record + 4)) {
    if (at(record) != type) continue;
    std::string field;
    PutLE(field, value, 4);
    emf.replace(record + 8 + offset, 4, field);
    break;
  }
  return emf;
}

// The drawing the metafile tests and the benchmark share, the same in both
// formats: a red rectangle, a green triangle with a blue outline, a yellow
// ellipse, a 4 × 2 checkerboard bitmap stretched to 80 × 40, and a word. The
// rectangle and the bitmap touch the frame's corners, so that libwmf's
// placement (the extent of what is drawn) is the frame.
inline constexpr int kDrawingWidth = 200;
inline constexpr int kDrawingHeight = 150;

inline std::uint32_t CheckerColor(int x, int y) {
  return (x + y) % 2 ? ColorRef(255, 0, 255) : ColorRef(0, 255, 255);
}

template <typename Writer>
void DrawTheDrawing(Writer& writer) {
  const auto shape = [&] {
    if constexpr (std::is_same_v<Writer, TWmfWriter>) writer.DeleteObjects();
  };
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 90, 70);
  shape();
  writer.Pen(ColorRef(0, 0, 255), 3).Brush(ColorRef(0, 200, 0)).Polygon({{120, 10}, {190, 50}, {130, 90}});
  shape();
  writer.Pen(ColorRef(255, 255, 0)).Brush(ColorRef(255, 255, 0)).Ellipse(20, 90, 80, 140);
  shape();
  writer.StretchDib(120, 110, 80, 40, 4, 2, Dib24(4, 2, &CheckerColor));
  writer.Text(10, 74, "Hallo", 14, ColorRef(0, 0, 0));
  shape();
}

inline std::string DrawingWmf() {
  TWmfWriter writer(kDrawingWidth, kDrawingHeight);
  DrawTheDrawing(writer);
  return writer.Bytes();
}

inline std::string DrawingEmf() {
  TEmfWriter writer(kDrawingWidth, kDrawingHeight);
  DrawTheDrawing(writer);
  return writer.Bytes();
}

// An 800 × 600 drawing of as many outlined rectangles, overlapping.
template <typename Writer>
std::string BusyDrawing(int rectangles) {
  Writer writer(800, 600);
  writer.Pen(ColorRef(0, 0, 0)).Brush(ColorRef(0, 128, 255));
  for (int i = 0; i < rectangles; ++i) {
    const int x = (i * 37) % 760, y = (i * 53) % 560;
    writer.Rectangle(x, y, x + 40, y + 40);
  }
  if constexpr (std::is_same_v<Writer, TWmfWriter>) writer.DeleteObjects();
  return writer.Bytes();
}

// Headers that claim the largest pictures the picture limits allow, in a
// few hundred bytes: a WMF of 32767 × 8192 and an EMF of 16384 × 16384
// pixels, each drawn red in its left half and blue in its right half.
inline std::string LargestClaimWmf() {
  TWmfWriter writer(32767, 8192);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 16384, 8192).DeleteObjects();
  writer.Pen(ColorRef(0, 0, 255)).Brush(ColorRef(0, 0, 255)).Rectangle(16384, 0, 32767, 8192).DeleteObjects();
  return writer.Bytes();
}

inline std::string LargestClaimEmf() {
  TEmfWriter writer(16384, 16384);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 8192, 16384);
  writer.Pen(ColorRef(0, 0, 255)).Brush(ColorRef(0, 0, 255)).Rectangle(8192, 0, 16384, 16384);
  return writer.Bytes();
}
// An 800 × 600 EMF of star polygons (8,001 points each) whose edges cross
// one another millions of times: librsvg (cairo) takes seconds of
// processor time for each star at any size (five in a sanitized helper),
// while the file has 32 KB a star. Files of other colours have other
// bytes.
inline std::string CostlyStarsEmf(int stars, std::uint32_t color) {
  constexpr int points = 8001;
  constexpr double pi = 3.14159265358979;
  TEmfWriter writer(800, 600);
  writer.Pen(color).Brush(color);
  for (int i = 0; i < stars; ++i) {
    const int x = 250 + (i * 37) % 300, y = 200 + (i * 53) % 200;
    std::vector<std::pair<int, int>> star;
    // Each point joined to the one almost opposite it.
    for (int point = 0; point < points; ++point) {
      const double angle = 2 * pi * point * (points / 2 - 1) / points;
      star.push_back({x + int(280 * std::cos(angle)), y + int(280 * std::sin(angle))});
    }
    writer.Polygon(star);
  }
  return writer.Bytes();
}

}  // namespace metafile_writer
