#include "framework/metafile/EmfSvgVocabulary.h"

#include <QStringTokenizer>

#include <algorithm>

namespace {

enum TContent { kHoldsNothing, kHoldsElements, kHoldsText };

// The paint, line and clip attributes libemf2svg writes on what it draws.
constexpr QStringView kDrawnAttributes =
    u"fill fill-opacity stroke stroke-width stroke-linecap stroke-linejoin stroke-dasharray clip-path style";

}  // namespace

struct TEmfSvgElement {
  QStringView Name;
  TContent Content;
  // Its attributes, separated by spaces; and kDrawnAttributes where Drawn.
  QStringView Attributes;
  bool Drawn;
};

namespace {

constexpr TEmfSvgElement kSvgElements[] = {
    {u"svg", kHoldsElements, u"version width height", false},
    {u"g", kHoldsElements, u"transform", false},
    {u"defs", kHoldsElements, u"", false},
    {u"clipPath", kHoldsElements, u"id", false},
    {u"pattern", kHoldsElements, u"id x y width height patternUnits", false},
    // Its picture in a data link, xlink:href; an AlphaBlend's drawn with
    // its opacity.
    {u"image", kHoldsNothing, u"id x y width height preserveAspectRatio clip-path fill-opacity", false},
    // A pattern's picture, linked by xlink:href.
    {u"use", kHoldsNothing, u"id", false},
    {u"path", kHoldsNothing, u"d", true},
    {u"rect", kHoldsNothing, u"x y width height rx ry", true},
    {u"ellipse", kHoldsNothing, u"cx cy rx ry", true},
    {u"text", kHoldsText,
     u"x y transform font-family font-size font-weight font-style text-anchor text-decoration writing-mode", true},
};

bool Listed(QStringView list, QStringView name) {
  for (const QStringView listed : list.tokenize(u' ', Qt::SkipEmptyParts))
    if (listed == name) return true;
  return false;
}

// One or more decimal digits, or exactly six lower-case hexadecimal ones.
bool Digits(QStringView text, bool hex) {
  if (text.isEmpty() || (hex && text.size() != 6)) return false;
  return std::all_of(text.begin(), text.end(),
                     [&](QChar c) { return (c >= u'0' && c <= u'9') || (hex && c >= u'a' && c <= u'f'); });
}

// prefix, digits, suffix.
bool Framed(QStringView value, QStringView prefix, bool hex, QStringView suffix) {
  return value.size() > prefix.size() + suffix.size() && value.startsWith(prefix) && value.endsWith(suffix) &&
         Digits(value.mid(prefix.size(), value.size() - prefix.size() - suffix.size()), hex);
}

// A style attribute's declarations reach every property (a filter, a mask, a
// font): only the ones libemf2svg writes, a text's white space kept and a
// region filled with a colour or a pattern.
bool StyleAllowed(QStringView element, QStringView value) {
  if (element == u"text") return value == u"white-space:pre;";
  return element == u"path" &&
         (Framed(value, u"fill:#", true, u"") || Framed(value, u"fill:url(#img-", false, u"-ref);"));
}

// A picture's own pixels in a data link, or a pattern's picture in the
// document.
bool LinkAllowed(QStringView element, QStringView value) {
  if (element == u"image")
    return value.startsWith(u"data:image/png;base64,") || value.startsWith(u"data:image/jpg;base64,");
  return element == u"use" && Framed(value, u"#img-", false, u"");
}

}  // namespace

const TEmfSvgElement* EmfSvgElement(QStringView name) {
  for (const TEmfSvgElement& element : kSvgElements)
    if (element.Name == name) return &element;
  return nullptr;
}

bool IsEmfSvgRoot(const TEmfSvgElement& element) { return &element == &kSvgElements[0]; }

bool EmfSvgElementHoldsElements(const TEmfSvgElement& element) { return element.Content == kHoldsElements; }

bool EmfSvgElementHoldsText(const TEmfSvgElement& element) { return element.Content == kHoldsText; }

bool EmfSvgAttributeAllowed(const TEmfSvgElement& element, QStringView namespaceUri, QStringView name,
                            QStringView value) {
  if (namespaceUri == kXlinkNamespace) return name == u"href" && LinkAllowed(element.Name, value);
  if (!namespaceUri.isEmpty()) return false;
  if (element.Drawn && name == u"style") return StyleAllowed(element.Name, value);
  return Listed(element.Attributes, name) || (element.Drawn && Listed(kDrawnAttributes, name));
}
