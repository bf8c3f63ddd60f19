// The metafile helper's check of the SVG document libemf2svg makes of an EMF,
// on documents written the way libemf2svg writes them: what it writes goes
// on to librsvg byte for byte, a font beyond the bound goes on brought down
// to it, and anything else is refused.
#include "framework/metafile/EmfSvgBounds.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A document of each element and attribute libemf2svg writes (an
// AlphaBlend's picture with its opacity among them), in its own layout; "%SIZE%" stands for the text's font size, "%MORE%" for what a
// case adds after the text.
const std::string kDocument =
    "<?xml version=\"1.0\"  encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "width=\"800.0000\" height=\"600.0000\">\n"
    "<g transform=\"translate(-0.0000, -0.0000)\">\n"
    "<defs><clipPath id=\"clip-1\">\n"
    "<path d=\"M 0.0000,0.0000 L 800.0000,0.0000 L 800.0000,600.0000 Z\" />\n"
    "</clipPath></defs>\n"
    "<defs><image id=\"img-1\" x=\"0\" y=\"0\" width=\"2\" height=\"2\" "
    "xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"  preserveAspectRatio=\"none\" />\n"
    "<pattern id=\"img-1-ref\" x=\"0\" y=\"0\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\" >\n"
    "<use id=\"img-1-ign\" xlink:href=\"#img-1\" />\n"
    "</pattern></defs>\n"
    "<rect x=\"0.0000\" y=\"0.0000\" width=\"800.0000\" height=\"600.0000\"  fill=\"#008080\" stroke=\"#008080\" "
    "stroke-width=\"1.0000\"  stroke-linecap=\"round\"  stroke-linejoin=\"round\" clip-path=\"url(#clip-1)\" />\n"
    "<path style=\"fill:#a9a9a9\" d=\"M 1.0000,1.0000 L 9.0000,9.0000 Z\" />\n"
    "<path style=\"fill:url(#img-1-ref);\" d=\"M 1.0000,1.0000 L 9.0000,9.0000 Z\" />\n"
    "<ellipse cx=\"50.0000\" cy=\"50.0000\" rx=\"10.0000\" ry=\"10.0000\"  fill=\"none\" fill-opacity=\"0.5000\" "
    "stroke=\"#FF0000\" stroke-width=\"1.0000\" stroke-dasharray=\"3.0000,1.0000\" />\n"
    "<image width=\"10.0000\" height=\"10.0000\" x=\"0.0000\" y=\"0.0000\" "
    "xlink:href=\"data:image/jpg;base64,/9j/4AAQ\"  preserveAspectRatio=\"none\" />\n"
    "<image width=\"10.0000\" height=\"10.0000\" x=\"0.0000\" y=\"0.0000\"  fill-opacity=\"0.5020\"  "
    "clip-path=\"url(#clip-1)\" xlink:href=\"data:image/png;base64,iVBORw0KGgo=\"  preserveAspectRatio=\"none\" />\n"
    "<g transform=\"matrix(1.0000 0.0000 0.0000 1.0000 0.0000 0.0000)\">\n"
    "<text font-family=\"Arial\" fill=\"#000000\" style =\"white-space:pre;\" font-weight=\"700\" "
    "font-style=\"italic\" text-decoration=\"underline\" text-anchor=\"start\" x=\"20.0000\" y=\"41.6000\" "
    "font-size=\"%SIZE%\" ><![CDATA[Text & <more>]]></text>\n"
    "%MORE%</g>\n"
    "</g>\n"
    "</svg>\n";

// The document with each stand-in replaced, and then from replaced by to.
std::string Document(const std::string& size = "24.0000", const std::string& more = "", const std::string& from = "",
                     const std::string& to = "") {
  std::string document = kDocument;
  document.replace(document.find("%SIZE%"), 6, size);
  document.replace(document.find("%MORE%"), 6, more);
  if (!from.empty()) {
    const std::size_t at = document.find(from);
    if (at == std::string::npos) ADD_FAILURE() << from << " is not in the document";
    else document.replace(at, from.size(), to);
  }
  return document;
}

// The document from its outermost element on, after what is put before it.
std::string Preceded(const std::string& before, const std::string& document) {
  return before + document.substr(document.find("<svg"));
}

// What a document holds as XML, one line a part.
std::vector<std::string> Parts(const std::string& document) {
  std::vector<std::string> parts;
  QXmlStreamReader reader(QByteArray::fromStdString(document));
  while (!reader.atEnd()) {
    reader.readNext();
    std::string part = reader.tokenString().toStdString() + " " + reader.qualifiedName().toString().toStdString();
    for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
      part += " xmlns:" + declaration.prefix().toString().toStdString() + "=" +
              declaration.namespaceUri().toString().toStdString();
    for (const QXmlStreamAttribute& attribute : reader.attributes())
      part += " " + attribute.qualifiedName().toString().toStdString() + "=" + attribute.value().toString().toStdString();
    if (reader.isCharacters()) part += (reader.isCDATA() ? " cdata " : " ") + reader.text().toString().toStdString();
    parts.push_back(part);
  }
  if (reader.hasError()) parts.push_back("error " + reader.errorString().toStdString());
  return parts;
}

TEST(EmfSvgBounds, WhatLibemf2svgWritesGoesOnAsItIs) {
  for (const std::string size : {"24.0000", "131072.0000", "nan", "-nan", "inf"}) {
    SCOPED_TRACE("a font size of " + size);
    std::string bounded = "untouched";
    EXPECT_EQ(BoundEmfSvg(Document(size), 1, 1, bounded), TEmfSvgBounds::Within);
    EXPECT_EQ(bounded, "untouched");
  }
}

// A font beyond the bound, in the document's units or, with the transforms
// on the way and the device's scale, on the picture: the document is written
// again with the bound in its place, and nothing else of it changes.
TEST(EmfSvgBounds, AFontBeyondTheBoundIsBroughtDownToIt) {
  const struct {
    const char* Name;
    std::string Size;
    double DeviceScale;
    std::string From, To;
    std::string Bounded;
  } cases[] = {
      {"a font 3,000,000 units high", "3000000.0000", 1, "", "", "131072"},
      {"a font 2^31 - 1 units high", "2147483647.0000", 0.01, "", "", "131072"},
      {"a font on a device 10,000 pixels a unit", "24.0000", 10000, "", "", "13.1072"},
      {"a font a transform enlarges 1,000 times", "240.0000", 1, "matrix(1.0000 0.0000 0.0000 1.0000",
       "matrix(1000.0000 0.0000 0.0000 1000.0000", "131.072"},
      {"a font a transform enlarges 10^30 times", "24.0000", 1, "matrix(1.0000 0.0000 0.0000 1.0000",
       "matrix(1000000015047466219876688855040.0000 0.0000 0.0000 1000000015047466219876688855040.0000",
       "1.3107199802769854e-25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bounded;
    ASSERT_EQ(BoundEmfSvg(Document(c.Size, "", c.From, c.To), c.DeviceScale, 1, bounded), TEmfSvgBounds::Bounded);
    EXPECT_EQ(Parts(bounded), Parts(Document(c.Bounded, "", c.From, c.To)));
    std::string again;
    EXPECT_EQ(BoundEmfSvg(bounded, c.DeviceScale, 1, again), TEmfSvgBounds::Within);
  }
}

// Markup libemf2svg does not write, as a text that ends its CDATA section
// or a face name that ends its attribute would bring it.
TEST(EmfSvgBounds, WhatLibemf2svgDoesNotWriteIsRefused) {
  const struct {
    const char* Name;
    std::string Document;
  } cases[] = {
      {"a filter over an empty region",
       Document("24.0000", "<defs><filter id=\"f\"><feFlood width=\"0\" height=\"0\"/><feTile/></filter></defs>"
                           "<rect width=\"8\" height=\"6\" filter=\"url(#f)\"/>")},
      {"an element of another kind", Document("24.0000", "<circle r=\"9\"/>")},
      {"an element inside a text", Document("24.0000", "", "<![CDATA[Text & <more>]]>", "<tspan>T</tspan>")},
      {"an element inside a shape", Document("24.0000", "<rect width=\"8\" height=\"6\"><rect/></rect>")},
      {"a second outermost element", Document("24.0000", "<svg/>")},
      {"a style sheet", Document("24.0000", "<style>text{font-size:3000000px}</style>")},
      {"an attribute of another kind", Document("24.0000", "<rect width=\"8\" height=\"6\" filter=\"url(#f)\"/>")},
      {"an attribute of another element's kind", Document("24.0000", "<path d=\"M 1,1\" font-size=\"9\"/>")},
      {"an attribute of the XML namespace", Document("24.0000", "", "style =", "xml:space=\"preserve\" style =")},
      {"a font in a style", Document("24.0000", "", "white-space:pre;", "white-space:pre;font-size:3000000px")},
      {"a filter in a region's style", Document("24.0000", "", "fill:#a9a9a9", "fill:#a9a9a9;filter:url(#f)")},
      {"a style on a rectangle", Document("24.0000", "<rect width=\"8\" height=\"6\" style=\"fill:#a9a9a9\"/>")},
      {"a picture linked from a file", Document("24.0000", "", "data:image/jpg;base64,/9j/4AAQ", "file:///etc/passwd")},
      {"a pattern's picture linked from another document", Document("24.0000", "", "\"#img-1\"", "\"other.svg#img-1\"")},
      {"a text outside a CDATA section", Document("24.0000", "", "<![CDATA[Text & <more>]]>", "Text")},
      {"a text of two CDATA sections",
       Document("24.0000", "", "<![CDATA[Text & <more>]]>", "<![CDATA[Text]]><![CDATA[more]]>")},
      {"characters between elements", Document("24.0000", "Text")},
      {"a comment", Document("24.0000", "<!-- a comment -->")},
      {"a processing instruction", Preceded("<?xml-stylesheet href=\"a.css\"?>\n", Document())},
      {"a document type's entity",
       Preceded("<!DOCTYPE svg [<!ENTITY e \"<rect width='8' height='6'/>\">]>\n", Document("24.0000", "&e;"))},
      {"an entity of its own", Document("24.0000", "&e;")},
      {"an element of another namespace",
       Document("24.0000", "<svg:circle xmlns:svg=\"http://www.w3.org/1999/xlink\" r=\"9\"/>")},
      {"a namespace of its own", Document("24.0000", "", "xmlns:xlink=", "xmlns:x=\"urn:x\" xmlns:xlink=")},
      {"a font size relative to the enclosing one", Document("100000em")},
      {"a font size in per cent", Document("100%")},
      {"a document cut short", Document().substr(0, Document().size() / 2)},
      {"an attribute twice", Document("24.0000", "", "font-weight=\"700\"", "font-weight=\"700\" font-weight=\"400\"")},
      {"no document", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bounded = "untouched";
    EXPECT_EQ(BoundEmfSvg(c.Document, 1, 1, bounded), TEmfSvgBounds::Refused);
    EXPECT_EQ(bounded, "untouched");
    // Refused also where a font must be brought down.
    EXPECT_EQ(BoundEmfSvg(c.Document, 1e6, 1, bounded), TEmfSvgBounds::Refused);
  }
}

// A text that ends its CDATA section and keeps the document well formed
// opens a text element of its own: a document may hold no more text
// elements than libemf2svg wrote texts.
TEST(EmfSvgBounds, MoreTextElementsThanTextsWrittenAreRefused) {
  const std::string second = "<text x=\"1\" y=\"1\" font-size=\"9\" ><![CDATA[B]]></text>\n";
  std::string bounded;
  EXPECT_EQ(BoundEmfSvg(Document("24.0000", second), 1, 2, bounded), TEmfSvgBounds::Within);
  EXPECT_EQ(BoundEmfSvg(Document("24.0000", second), 1, 1, bounded), TEmfSvgBounds::Refused);
  EXPECT_EQ(BoundEmfSvg(Document(), 1, 0, bounded), TEmfSvgBounds::Refused);
}

// A document of libemf2svg's elements alone whose references chain deeper
// than libemf2svg's own (drawing, pattern, picture) or run in a circle:
// librsvg follows them until its stack overflows.
TEST(EmfSvgBounds, AReferenceChainOfAllowedElementsIsRefused) {
  const auto pattern = [](int n, const std::string& content) {
    return "<pattern id=\"img-" + std::to_string(n) +
           "-ref\" x=\"0\" y=\"0\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\" >\n" + content +
           "</pattern>";
  };
  const auto filled = [](int n) {
    return "<path style=\"fill:url(#img-" + std::to_string(n) + "-ref);\" d=\"M 0,0 L 2,0 L 2,2 Z\" />";
  };
  const auto use = [](const std::string& id, int to) {
    return "<use id=\"" + id + "\" xlink:href=\"#img-" + std::to_string(to) + "\" />";
  };
  std::string patterns = "<defs>";
  for (int n = 1; n <= 1000; ++n) patterns += pattern(n, filled(n + 1));
  patterns += "</defs>" + filled(1);
  std::string uses = "<defs>" + pattern(0, use("img-0-ign", 1));
  for (int n = 1; n <= 2000; ++n) uses += use("img-" + std::to_string(n), n + 1);
  uses += "</defs>" + filled(0);
  const struct {
    const char* Name;
    std::string More;
  } cases[] = {
      {"1,000 patterns, each filled with the next", patterns},
      {"2,000 <use>, each of the next", uses},
      {"a pattern filled with itself", "<defs>" + pattern(7, filled(7)) + "</defs>" + filled(7)},
      {"a pattern's picture that is a <use> of itself",
       "<defs>" + pattern(6, use("img-7", 7)) + "</defs>" + filled(6)},
      {"a pattern filled with a pattern of a picture",
       "<defs>" + pattern(7, filled(8)) + pattern(8, use("img-8-ign", 1)) + "</defs>" + filled(7)},
      {"a clip path clipped by another",
       "<defs><clipPath id=\"clip-7\"><path d=\"M 0,0 L 2,2 Z\" clip-path=\"url(#clip-8)\" /></clipPath>"
       "<clipPath id=\"clip-8\"><path d=\"M 0,0 L 2,2 Z\" clip-path=\"url(#clip-1)\" /></clipPath></defs>"
       "<path d=\"M 0,0 L 2,2 Z\" clip-path=\"url(#clip-7)\" />"},
      {"a reference to another file", "<path d=\"M 0,0 L 2,2 Z\" clip-path=\"url(other.svg#clip-1)\" />"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bounded = "untouched";
    EXPECT_EQ(BoundEmfSvg(Document("24.0000", c.More), 1, 1, bounded), TEmfSvgBounds::Refused);
    EXPECT_EQ(bounded, "untouched");
  }
  // As deep as libemf2svg's own: what is drawn, a pattern, its picture.
  std::string bounded;
  EXPECT_EQ(BoundEmfSvg(Document("24.0000", "<defs>" + pattern(7, use("img-7-ign", 1)) + "</defs>" + filled(7)), 1,
                        1, bounded),
            TEmfSvgBounds::Within);
}

}  // namespace
