#pragma once
// What libemf2svg (1.1) writes into the SVG document it makes of an EMF
// without a namespace prefix: its elements, each with the attributes it
// gives them, and the forms of the attribute values that could point
// elsewhere (a style sheet's declarations, a link). Collected from every
// format string of the library's writer (its drawing of each record kind);
// anything else in a document came from somewhere other than the records.

#include <QStringView>

inline constexpr QStringView kSvgNamespace = u"http://www.w3.org/2000/svg";
inline constexpr QStringView kXlinkNamespace = u"http://www.w3.org/1999/xlink";

struct TEmfSvgElement;

// The element of that name (in the SVG namespace), or nullptr.
const TEmfSvgElement* EmfSvgElement(QStringView name);

// The document's outermost element, which only it is.
bool IsEmfSvgRoot(const TEmfSvgElement& element);
// libemf2svg writes elements into it (else it is empty or holds text).
bool EmfSvgElementHoldsElements(const TEmfSvgElement& element);
// It holds a text, as one CDATA section.
bool EmfSvgElementHoldsText(const TEmfSvgElement& element);

// The attribute, of the namespace (empty for none), with the value, as
// libemf2svg writes it on the element.
bool EmfSvgAttributeAllowed(const TEmfSvgElement& element, QStringView namespaceUri, QStringView name,
                            QStringView value);
