#pragma once
// Text drawn as polygons: every character becomes the polygon of its glyph
// outline, the characters are laid out in lines with word wrapping and
// alignment, and the polygons are filled (antialiased or not), outlined,
// embossed or given a drop shadow, at any scale and under a 3 × 3 matrix.
// Text objects and captions draw their texts with it. Also the container of
// a text object's pluggable entry and exit effects and its effect file.
//
// Lengths are 16.16 fixed point (65,536 = one pixel) unless a name says
// otherwise.
//
// Glyphs come from the installed fonts: the font's family goes through
// fontconfig's best match (Windows families take their metric twins), a
// character the font lacks takes the glyph of Qt's fallback font, and
// outlines are read unhinted at the scaled pixel size. Their cubic curves
// are flattened by halving, until the three control legs of a piece are
// 8 pixels long together. Glyph metrics are the exact box of the flattened
// outline and the glyph's unhinted advance, so characters stand where Qt
// would draw them.
//
// Lines are wrapped over the characters in logical order; a line holding
// right-to-left text is then placed in visual order (the Unicode
// bidirectional algorithm) with the glyphs of Qt's shaping of that line
// (joined forms of Arabic). A character that shares its glyph with the one
// before it (a ligature, a combining mark) has no polygon and no advance.
// Runs of Latin and other unshaped scripts take one glyph per character.
//
// Drawing needs a running QGuiApplication; the renderer belongs to the main
// thread.

#include "framework/OrvStreamWinTypes.h"
#include "framework/InterfacedPlugin.h"
#include "framework/RectTools.h"
#include "framework/vcl/Font.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32.h"
#include "pictures/Gr32_SceneTypes.h"
#include "pictures/Polygon32.h"

#include <cstdint>
#include <string>
#include <vector>

class TStream;
class TVectorText;

// The file type and version of effect files and of the stored effects.
inline constexpr std::int32_t VectorTextEffectFileType = 1286;
inline constexpr std::int32_t VectorTextEffectFileVersion = 256;
inline constexpr std::int32_t VectorTextEffectChunk = 256;

// Styles and alignments of the renderer.
inline constexpr std::uint8_t vtsPlain = 0;
inline constexpr std::uint8_t vtsOutlined = 1;
inline constexpr std::uint8_t vtsEmbossed = 2;
inline constexpr std::uint8_t vtsShadow = 3;
inline constexpr std::uint8_t vtaLeft = 0;
inline constexpr std::uint8_t vtaRight = 1;
inline constexpr std::uint8_t vtaCenter = 2;

// Kinds of characters.
inline constexpr std::uint8_t ckCharacter = 0;
inline constexpr std::uint8_t ckLineBreak = 1;
inline constexpr std::uint8_t ckHyphen = 2;
inline constexpr std::uint8_t ckSpace = 3;

// A glyph's box and advance: BlackBoxX and BlackBoxY the size of its
// outline's box, OriginX the box's left edge right of the pen, OriginY its
// lowest edge below the baseline, CellIncX the advance.
struct TGlyphMetrics {
  TFixed BlackBoxX = 0;
  TFixed BlackBoxY = 0;
  TFixed OriginX = 0;
  TFixed OriginY = 0;
  TFixed CellIncX = 0;
  TFixed CellIncY = 0;
};

// Whole pixels as fixed values: the line height is ascent plus descent.
struct TTextMetrics {
  TFixed Height = 0;
  TFixed Ascent = 0;
  TFixed Descent = 0;
};

// A Graphics32 polygon; the renderer keeps its glyphs in these.
class TVectorTextPolygon32 : public TPolygon32 {
  BV_CLASS(TVectorTextPolygon32, TPolygon32)
public:
  TVectorTextPolygon32() = default;
};

class TCharVector : public TObject {
  BV_CLASS(TCharVector, TObject)
public:
  explicit TCharVector(std::uint8_t kind);

  // The box of the outline points (MinX ... HalfHeight); the polygon is
  // moved so that the box's centre lies at the origin.
  virtual void ComputeBounds();

  // The polygon's points and normals as built, restored before each
  // transformation.
  TArrayOfArrayOfFixedPoint SavedNormals;
  TArrayOfArrayOfFixedPoint SavedPoints;
  std::uint8_t Kind = ckCharacter;
  char32_t CharCode = 0;
  // The character cell's place in the laid-out text.
  TFixed X = 0;
  TFixed Y = 0;
  // False for line breaks and for a space at which a line was wrapped.
  bool Visible = false;
  // At the scaled font size, and at the font's own size.
  TGlyphMetrics ScaledGlyph;
  TGlyphMetrics Glyph;
  TFixed MinX = 0;
  TFixed MinY = 0;
  TFixed MaxX = 0;
  TFixed MaxY = 0;
  TFixed HalfWidth = 0;
  TFixed HalfHeight = 0;
  TOwnedObject<TVectorTextPolygon32> Polygon;
  // The glyph drawn: the font and glyph numbers. Characters of the same key
  // share one cached bitmap.
  std::string GlyphKey;
};

// A character drawn in advance: the bitmap and where it lies relative to
// the glyph's box.
class TCharBitmap : public TObject {
  BV_CLASS(TCharBitmap, TObject)
public:
  TCharBitmap() = default;

  TFixed OffsetX = 0;
  TFixed OffsetY = 0;
  TOwnedObject<TBitmap32> Bitmap;
  char32_t CharCode = 0;
  std::string GlyphKey;
};

class TCharBitmapList : public TObject {
  BV_CLASS(TCharBitmapList, TObject)
public:
  TCharBitmapList() = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  TCharBitmap* Items(int index) const { return FItems[static_cast<std::size_t>(index)].get(); }
  // Takes ownership.
  void Add(TCharBitmap* item) { FItems.emplace_back(item); }
  void Clear() { FItems.clear(); }
  // The bitmap of the glyph drawn under key; nil when there is none.
  TCharBitmap* Find(const std::string& glyphKey) const;

private:
  std::vector<TOwnedObject<TCharBitmap>> FItems;
};

class TVectorText : public TObject {
  BV_CLASS(TVectorText, TObject)
public:
  // "Arial" at 16 points, style 3, white text with a black effect colour.
  TVectorText();
  ~TVectorText() override;

  // --- settings ---
  TFont& GetFont() { return FFont; }
  void SetAlignment(std::uint8_t value) { Alignment = value; }
  void SetStyle(std::uint8_t value) { Style = value; }
  void SetFontName(const std::string& name) { FFont.Name = name; }
  void SetFontSize(std::int32_t size) { FFont.Size = size; }
  // Scale and FixedScale; the layout stays as it is.
  void SetScale(float scale);
  // Nothing when text equals Text and characters exist (and were made for
  // the current font and scale); else Text takes it, the layout is cleared
  // and the characters are rebuilt.
  void SetText(const std::string& text);
  const std::string& GetText() const { return FText; }

  // --- building and drawing ---
  // One character per character of Text except line feeds.
  virtual void BuildCharacters();
  // Draws the text with its cell's top-left at (X, Y), wrapped at Width (0:
  // never), and answers the rectangles drawn (the caller owns the list).
  // When the layout is not valid it is made first and the rounded-out
  // bounds at (X, Y) become the list's first entry. MeasureOnly draws
  // nothing and answers the bounds alone; so does a FixedScale of 0 or
  // below, which lays out nothing.
  virtual TOwnedObject<TRectList> Draw(TFixed X, TFixed Y, bool MeasureOnly, TFixed Width, TBitmap32* Target);
  // Draw at the rectangle's left and top with its width plus 1.0.
  virtual TOwnedObject<TRectList> DrawInRect(const TFixedRect& R, TBitmap32* Target, bool MeasureOnly);
  // Empties Characters and CharBitmaps.
  virtual void Clear();
  // Draws every character whose glyph has none yet into a bitmap of its own;
  // glyphs larger than a megapixel keep drawing from their polygons.
  virtual void BuildCharBitmaps();
  virtual void InvalidateLayout() { LayoutValid = false; }

  // The layout for Width (see Draw); answers the extent.
  TFixedRect Layout(TFixed Width);

  // --- fields ---
  bool UseMatrix = false;
  TFloatMatrix Matrix = IdentityMatrix;
  std::vector<TOwnedObject<TCharVector>> Characters;
  std::uint8_t Style = vtsShadow;
  std::uint8_t Alignment = vtaLeft;
  std::int32_t LineBreakCount = 0;
  bool LayoutValid = false;
  TFixedRect Bounds;
  TColor32 TextColor = 0xFFFFFFFF;
  TColor32 EffectColor = 0xFF000000;
  bool Antialiased = true;
  std::uint8_t Opacity = 255;
  float Scale = 1.0f;
  std::int32_t FixedScale = FixedOne;
  TCharBitmapList CharBitmaps;
  // The wrap width that replaces the given one while Scale is not 1 (0: none).
  TFixed LayoutWidth = 0;
  TTextMetrics Metrics;
  TTextMetrics ScaledMetrics;

private:
  struct TParagraph;
  struct TBuild;

  void ClearCharacters();
  void RefreshMetrics();
  // The pixel sizes of the font at its own size and scaled (0 when the
  // scale lays out nothing).
  std::int32_t PixelSize(double factor) const;
  void PlaceLine(std::size_t lineStart, std::size_t lineEnd);
  void DrawCharacter(TCharVector& c, TFixed X, TFixed Y, TBitmap32* Target, TColor32 fill, TColor32 effect,
                     TRectList& list);
  void DrawStyled(TVectorTextPolygon32& polygon, TBitmap32& target, TColor32 fill, TColor32 effect,
                  std::int32_t embossStrength);

  TFont FFont;
  std::string FText;
  // What the characters were built for.
  TFont FBuiltFont;
  std::int32_t FBuiltScale = 0;
  bool FBuilt = false;
  // Per paragraph (text between line breaks) and per character: what the
  // bidirectional placement needs.
  std::vector<TParagraph> FParagraphs;
  std::vector<std::int32_t> FParagraphOf;
  std::u16string FUtf16;
  std::vector<std::int32_t> FUtf16Start;
};

// The base class of the entry and exit effects of text objects. Effects are
// plug-in classes known to the class registry by name; none ships with the
// program.
class TVectorTextEffect : public TInterfacedPlugin {
  BV_CLASS(TVectorTextEffect, TInterfacedPlugin)
public:
  TVectorTextEffect() = default;

  // Milliseconds.
  virtual std::int32_t GetDuration() { return 0; }
  // Before playing: the output's bounds and the text's renderer.
  virtual void Prepare(const TRect& bounds, TVectorText* renderer) { (void)bounds, (void)renderer; }
  // Draws the effect at time (ms since the object started) with the text
  // box's top-left at (left, top); answers the rectangles changed (nil:
  // none).
  virtual TOwnedObject<TRectList> DrawEffect(TBitmap32* target, TFixed left, TFixed top, std::int32_t time) {
    (void)target, (void)left, (void)top, (void)time;
    return nullptr;
  }
  // The object stopped playing.
  virtual void Stop() {}
  // The effect's own settings; False on a stream error.
  virtual bool WriteData(TOrvStreamWinTypes* stream) { return stream != nullptr; }
  virtual bool ReadData(TOrvStreamWinTypes* stream) { return stream != nullptr; }
};

// Offered by an entry effect and by an exit effect that take part in the
// preparation: Begin runs before the effect is prepared.
struct IVectorTextEntryEffect : IInterface {
  BV_GUID(IVectorTextEntryEffect, "{82715B8F-3BE1-4E73-A42E-000000000201}")
  virtual void Begin() = 0;
};
struct IVectorTextExitEffect : IInterface {
  BV_GUID(IVectorTextExitEffect, "{82715B8F-3BE1-4E73-A42E-000000000202}")
  virtual void Begin() = 0;
};

// A text object's effects: EffectA enters, EffectB leaves.
//
// Stored data: Name (string), then one sub-chunk per effect holding its
// class name (string) and its own data, or nothing. An effect file is a
// container of file type 1286, version 256, whose chunk 256 holds the data.
class TComplexVectorTextEffect : public TObject {
  BV_CLASS(TComplexVectorTextEffect, TObject)
public:
  TComplexVectorTextEffect() = default;

  // A copy made through the stored data.
  virtual void Assign(TComplexVectorTextEffect* source);
  virtual TOwnedObject<TComplexVectorTextEffect> Clone();
  // False on a stream error or an effect that did not write.
  virtual bool WriteData(TOrvStreamWinTypes* stream);
  // Frees both effects and reads them again; an effect class that is not
  // registered or does not derive from TVectorTextEffect leaves its slot
  // empty. False on a stream error (the slots read so far stay) or an effect
  // whose data did not read (its slot stays empty).
  virtual bool ReadData(TOrvStreamWinTypes* stream);
  // The data in a header-less container on a plain stream; False on any error.
  virtual bool SaveToStream(TStream* stream);
  virtual bool LoadFromStream(TStream* stream);
  // Writes the effect file safely (the old file stays unless all of it was
  // written); False on any error.
  virtual bool SaveToFile(const std::string& fileName);
  // False for a file that cannot be read, of another type or version, or
  // whose effect data did not read. Name becomes name, or without one the
  // file's name without folder and extension.
  virtual bool LoadFromFile(const std::string& fileName, const std::string& name = {});
  // The file form on an open container: the type and version test, then
  // every top-level chunk (chunk 256 read with ReadData).
  bool LoadFromContainer(TOrvStreamWinTypes* container);

  TOwnedObject<TVectorTextEffect> EffectA;
  TOwnedObject<TVectorTextEffect> EffectB;
  std::string Name;
};
