#pragma once
// Bounds on the SVG document libemf2svg makes of an EMF, before librsvg
// draws it. The document is read with an XML reader, and only what
// libemf2svg writes goes on (EmfSvgVocabulary.h): librsvg draws far more than
// that, some of it to a panic that aborts the helper (a filter over an empty
// region). Within that, its fonts are bounded: librsvg measures a text in
// Pango's integer units (1/1024 of a pixel) of its font size in the
// document's units, and a font of about two million units (an EMF's font
// height of 2^31 - 1, or an ordinary one its mapping mode enlarges)
// overflows them, and librsvg panics; a font millions of pixels high on the
// picture (a huge world transform or reference device) costs Pango seconds a
// text and draws garbage.

#include <cstdint>
#include <string>
#include <string_view>

// The largest font size a text is drawn at, both in the document's units and
// in pixels of the picture: four times the longest side a drawing has, and a
// sixteenth of what overflows Pango for a font whose lines are one em high.
inline constexpr double kMaxEmfSvgFontSize = 131072;

enum class TEmfSvgBounds {
  // What libemf2svg writes, every font within the bound: the document is
  // drawn as it is, byte for byte.
  Within,
  // What libemf2svg writes, a font size brought down to the bound: the
  // document written again with that size is drawn.
  Bounded,
  // Not well formed, or markup libemf2svg does not write (a document type, a
  // processing instruction, a comment, an entity of its own, an element or
  // attribute of another kind, a style or link of another form, character
  // data outside a text's one CDATA section, a font size relative to another
  // one, more text elements than it wrote texts, references deeper than its
  // own): not drawn.
  Refused,
};

// The document checked, and its font sizes brought within kMaxEmfSvgFontSize,
// the size in pixels with every transform on the way and deviceScale (the
// picture's pixels a unit of the document takes at most) applied. bounded
// is set for Bounded only.
//
// texts is the number of text records libemf2svg wrote (EmfStringMarkup.h):
// a text that ends its CDATA section and leaves the document well formed
// has to open a text element of its own to take the rest of its record
// ("]]></text>"), so a document holding more text elements than that holds
// markup a text brought.
//
// References (url(#id), an xlink:href of "#id") reach as far as libemf2svg's
// own: from what is drawn to a clip path, or to a pattern whose picture it
// takes from an image. An element a reference from inside another element
// with an id reaches references nothing itself: librsvg follows a chain of
// patterns or <use> elements, or a circle of them, until its stack
// overflows.
TEmfSvgBounds BoundEmfSvg(std::string_view svg, double deviceScale, std::uint64_t texts, std::string& bounded);
