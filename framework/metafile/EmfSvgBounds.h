#pragma once
// Bounds on the SVG document libemf2svg makes of an EMF, before librsvg
// draws it. librsvg measures a text in Pango's integer units (1/1024 of a
// pixel) of its font size in the document's units: a font of about two
// million units (an EMF's font height of 2^31 - 1, or an ordinary one its
// mapping mode enlarges) overflows them, and librsvg panics, which aborts
// the helper. A font millions of pixels high on the picture (a huge world
// transform or reference device) costs Pango seconds a text. libemf2svg
// copies a font's face name and a text into the document unescaped, so an
// EMF can also bring markup of its own that sets a font's size there.

#include <string>
#include <string_view>

// The largest font size a text is drawn at, both in the document's units and
// in pixels of the picture: four times the longest side a drawing has, and a
// sixteenth of what overflows Pango for a font whose lines are one em high.
inline constexpr double kMaxEmfSvgFontSize = 131072;

enum class TEmfSvgBounds {
  // Every font within the bound: the document is drawn as it is.
  Within,
  // A font size was brought down to the bound: the bounded document is
  // drawn.
  Bounded,
  // Markup libemf2svg does not write through which a font's size escapes
  // the bound (a style sheet, a font in a style attribute, a size relative to
  // another, a document type's entities, a processing instruction), or
  // markup that is not well formed: not drawn.
  Refused,
};

// The document's font sizes brought within kMaxEmfSvgFontSize, the size in
// pixels with every transform on the way and deviceScale (the picture's
// pixels a unit of the document takes at most) applied. bounded is set for
// Bounded only.
TEmfSvgBounds BoundEmfSvg(std::string_view svg, double deviceScale, std::string& bounded);
