#pragma once
// Draws the SVG document a metafile converter wrote into pixels, through Qt's
// SVG renderer.
//
// The document is read and written again before Qt sees it: a DOCTYPE is
// dropped, an image whose reference is not an embedded picture ("data:image/")
// is dropped (the renderer would load it from a local file), and a document
// that is not well-formed XML, nests elements deeper than 200 or holds more
// than 100000 elements (what it costs to read and draw them grows with their
// number) is refused. A converter may mend its own attributes on the way
// through (SvgElementFix).

#include "framework/vcl/BmpCodec.h"

#include <QString>
#include <QXmlStreamAttributes>

#include <cstdint>
#include <functional>
#include <string>

// Called with each element's qualified name and its attributes, which it may
// change, before the element is written.
using SvgElementFix = std::function<void(const QString& name, QXmlStreamAttributes& attributes)>;

// The SVG document cleaned as above; raises EInvalidGraphic with failure when
// it is refused.
std::string CleanMetafileSvg(const std::string& svg, const SvgElementFix& fix, const char* failure);

// The document drawn over white into a 24-bit picture of width × height
// pixels, its own width and height stretched to fill it. The size must be
// within the picture limits. Raises EInvalidGraphic with failure when the
// renderer refuses the document, and when no QGuiApplication runs (Qt
// cannot lay out text without one).
TBmpImage RenderMetafileSvg(const std::string& svg, int width, int height, const char* failure);
