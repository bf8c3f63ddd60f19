#include "framework/metafile/EmfSvgBounds.h"

#include "framework/metafile/EmfSvgVocabulary.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

// A number as SVG and CSS write one: [+-] digits [. digits] [e [+-] digits],
// no unit. librsvg takes no "inf" or "nan" either.
bool ReadNumber(std::string_view text, std::size_t& at, double& value) {
  std::size_t end = at;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  const auto digits = [&] {
    const std::size_t from = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end - from;
  };
  std::size_t count = digits();
  if (end < text.size() && text[end] == '.') {
    ++end;
    count += digits();
  }
  if (count == 0) return false;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent]))) {
      end = exponent;
      digits();
    }
  }
  // from_chars takes no leading '+' and reads no locale's decimal point.
  const bool negative = text[at] == '-';
  const char* from = text.data() + at + (text[at] == '+' || negative ? 1 : 0);
  const auto read = std::from_chars(from, text.data() + end, value);
  if (read.ec == std::errc::result_out_of_range) {
    // Beyond a double's range: nothing when its digits before the point are
    // noughts or its exponent is negative, else endless.
    const std::string_view written = text.substr(at, end - at);
    const std::size_t exponent = written.find_first_of("eE");
    const std::string_view whole = written.substr(0, std::min(written.find('.'), exponent));
    const bool small = (exponent != std::string_view::npos && exponent + 1 < written.size() &&
                        written[exponent + 1] == '-') ||
                       whole.find_first_of("123456789") == std::string_view::npos;
    value = small ? 0 : HUGE_VAL;
  } else if (read.ec != std::errc() || read.ptr != text.data() + end) {
    return false;
  }
  if (negative) value = -value;
  at = end;
  return true;
}

// What printf writes of a number that is none (libemf2svg's font size of a
// window of no extent), which librsvg passes over.
bool NonFinite(std::string_view value) {
  return value == "nan" || value == "-nan" || value == "inf" || value == "-inf";
}

// The most a transform list enlarges a length: the largest singular value of
// its linear part. 1 for a list librsvg does not take either (it then draws
// the element untransformed).
double TransformStretch(std::string_view list) {
  // The linear part, x' = a x + c y, y' = b x + d y.
  double a = 1, b = 0, c = 0, d = 1;
  std::size_t at = 0;
  while (true) {
    at = SkipSpaces(list, at);
    while (at < list.size() && list[at] == ',') at = SkipSpaces(list, at + 1);
    if (at == list.size()) break;
    const std::size_t nameFrom = at;
    while (at < list.size() && std::isalpha(static_cast<unsigned char>(list[at]))) ++at;
    const std::string_view name = list.substr(nameFrom, at - nameFrom);
    at = SkipSpaces(list, at);
    if (at == list.size() || list[at] != '(') return 1;
    std::vector<double> arguments;
    at = SkipSpaces(list, at + 1);
    while (at < list.size() && list[at] != ')') {
      double value = 0;
      if (!ReadNumber(list, at, value)) return 1;
      arguments.push_back(value);
      at = SkipSpaces(list, at);
      if (at < list.size() && list[at] == ',') at = SkipSpaces(list, at + 1);
    }
    if (at == list.size()) return 1;
    ++at;
    const std::size_t count = arguments.size();
    double fa = 1, fb = 0, fc = 0, fd = 1;
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
    if (name == "matrix" && count == 6) {
      fa = arguments[0], fb = arguments[1], fc = arguments[2], fd = arguments[3];
    } else if (name == "scale" && (count == 1 || count == 2)) {
      fa = arguments[0], fd = count == 2 ? arguments[1] : arguments[0];
    } else if (name == "rotate" && (count == 1 || count == 3)) {
      fa = fd = std::cos(arguments[0] * kRadiansPerDegree);
      fb = std::sin(arguments[0] * kRadiansPerDegree);
      fc = -fb;
    } else if (name == "skewX" && count == 1) {
      fc = std::tan(arguments[0] * kRadiansPerDegree);
    } else if (name == "skewY" && count == 1) {
      fb = std::tan(arguments[0] * kRadiansPerDegree);
    } else if (!(name == "translate" && (count == 1 || count == 2))) {
      return 1;
    }
    const double na = a * fa + c * fb, nb = b * fa + d * fb, nc = a * fc + c * fd, nd = b * fc + d * fd;
    a = na, b = nb, c = nc, d = nd;
  }
  const double sum = a * a + b * b + c * c + d * d;
  const double spread = std::hypot(a * a + b * b - c * c - d * d, 2 * (a * c + b * d));
  const double stretch = std::sqrt((sum + spread) / 2);
  // Beyond a double's range the enlargement is taken as endless.
  return std::isnan(stretch) ? HUGE_VAL : stretch;
}


// The font sizes brought down, by the ordinal of their element among the
// document's elements.
using TBoundedSizes = std::map<qint64, QString>;

// The document's bytes for the XML reader, not copied.
QByteArray RawBytes(std::string_view svg) {
  return QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size()));
}

// The names an element binds: the outermost one the SVG namespace as its
// default and xlink for the links, the others none.
bool NamespacesAllowed(const QXmlStreamNamespaceDeclarations& declarations, bool outermost) {
  if (!outermost) return declarations.isEmpty();
  bool svg = false;
  for (const QXmlStreamNamespaceDeclaration& declaration : declarations) {
    if (declaration.prefix().isEmpty() && declaration.namespaceUri() == kSvgNamespace)
      svg = true;
    else if (declaration.prefix() != u"xlink" || declaration.namespaceUri() != kXlinkNamespace)
      return false;
  }
  return svg;
}

// An attribute value's text for the number readers: a number is ASCII, and
// anything else fails to read as one.
std::string Ascii(QStringView value) { return value.toLatin1().toStdString(); }

// The bound on an element's font size, the picture's pixels a unit of its
// content takes at most being stretch: nothing when it keeps to the bound,
// the bound as the shortest text that reads back as it (one rounded up would
// lie beyond it); false for a size that is no plain number (one relative to
// the enclosing size, "em", "%", "larger", grows with every element it is
// nested in).
bool BoundFontSize(QStringView fontSize, double stretch, std::optional<QString>& bounded) {
  const std::string size = Ascii(fontSize);
  if (NonFinite(size)) return true;
  std::size_t at = SkipSpaces(size, 0);
  double value = 0;
  if (!ReadNumber(size, at, value) || SkipSpaces(size, at) != size.size()) return false;
  const double most = stretch > 1 ? kMaxEmfSvgFontSize / stretch : kMaxEmfSvgFontSize;
  if (value > most) bounded = QString::number(most, 'g', QLocale::FloatingPointShortest);
  return true;
}

// The ids an attribute value references: each url(#id) in it, or for a
// link a value "#id"; false for a url() of any other form (another file).
bool ReferencesOf(QStringView value, bool link, std::vector<QStringView>& ids) {
  if (link) {
    if (value.startsWith(u'#')) ids.push_back(value.mid(1));
    return true;
  }
  for (qsizetype at = value.indexOf(u"url("); at >= 0; at = value.indexOf(u"url(", at + 4)) {
    const qsizetype from = at + 4, to = value.indexOf(u')', from);
    if (to < 0 || from == to || value[from] != u'#') return false;
    ids.push_back(value.mid(from + 1, to - from - 1));
  }
  return true;
}

// One pass over the document: whether it holds what libemf2svg writes alone,
// and the font sizes to bring down.
class TDocumentCheck {
 public:
  TDocumentCheck(double deviceScale, std::uint64_t texts, TBoundedSizes& sizes)
      : FDeviceScale(deviceScale), FTextsWritten(texts), FSizes(sizes) {}

  bool Start(const QXmlStreamReader& reader) {
    const TEmfSvgElement* element = reader.namespaceUri() == kSvgNamespace ? EmfSvgElement(reader.name()) : nullptr;
    const bool outermost = FOpen.empty();
    if (element == nullptr || IsEmfSvgRoot(*element) != outermost || (outermost && FRootRead) ||
        (!outermost && !EmfSvgElementHoldsElements(*FOpen.back().Element)) ||
        !NamespacesAllowed(reader.namespaceDeclarations(), outermost))
      return false;
    FRootRead = true;
    if (EmfSvgElementHoldsText(*element) && ++FTexts > FTextsWritten) return false;
    double stretch = outermost ? FDeviceScale : FOpen.back().Stretch;
    const QXmlStreamAttributes attributes = reader.attributes();
    QStringView fontSize;
    FReferences.clear();
    std::optional<QString> id;
    for (const QXmlStreamAttribute& attribute : attributes) {
      if (!EmfSvgAttributeAllowed(*element, attribute.namespaceUri(), attribute.name(), attribute.value()))
        return false;
      if (!ReferencesOf(attribute.value(), !attribute.namespaceUri().isEmpty(), FReferences))
        return false;
      if (!attribute.namespaceUri().isEmpty()) continue;
      if (attribute.name() == u"transform") stretch *= TransformStretch(Ascii(attribute.value()));
      if (attribute.name() == u"font-size") fontSize = attribute.value();
      if (attribute.name() == u"id") id = attribute.value().toString();
    }
    std::optional<QString> bounded;
    if (!fontSize.isNull() && !BoundFontSize(fontSize, stretch, bounded)) return false;
    if (bounded) FSizes[FOrdinal] = *bounded;
    if (id) {
      ++FOpenWithIds;
      FIds.emplace(*id, false);
    }
    FOpen.push_back({element, stretch, 0, std::move(id), false});
    if (!FReferences.empty()) Reference();
    ++FOrdinal;
    return true;
  }

  void End() {
    if (FOpen.back().Id) --FOpenWithIds;
    FOpen.pop_back();
  }

  // A text's string in one CDATA section (which "]]>" in it would end),
  // white space between elements.
  bool Characters(const QXmlStreamReader& reader) {
    if (FOpen.empty() || !EmfSvgElementHoldsText(*FOpen.back().Element)) return reader.isWhitespace();
    return reader.isCDATA() && ++FOpen.back().Sections == 1;
  }

  bool RootRead() const { return FRootRead; }

  // Whether every reference from inside an element with an id reaches only
  // elements that reference nothing.
  bool ReferencesWithinDepth() const {
    for (const QString& target : FInnerTargets) {
      const auto found = FIds.find(target);
      if (found != FIds.end() && found->second) return false;
    }
    return true;
  }

 private:
  struct TOpen {
    const TEmfSvgElement* Element;
    // The picture's pixels a unit of its content takes at most.
    double Stretch;
    int Sections;
    std::optional<QString> Id;
    // It or an element in it references an id.
    bool References;
  };

  // The current element's references: from inside an element with an id
  // (its own included) they are followed when that one is, and each element
  // with an id around them references. An element marked has every one
  // around it marked already.
  void Reference() {
    if (FOpenWithIds > 0)
      for (const QStringView target : FReferences) FInnerTargets.insert(target.toString());
    for (auto open = FOpen.rbegin(); open != FOpen.rend() && !open->References; ++open) {
      open->References = true;
      if (open->Id) FIds[*open->Id] = true;
    }
  }

  double FDeviceScale;
  std::uint64_t FTextsWritten;
  std::uint64_t FTexts = 0;
  TBoundedSizes& FSizes;
  std::vector<TOpen> FOpen;
  qint64 FOrdinal = 0;
  bool FRootRead = false;
  int FOpenWithIds = 0;
  std::vector<QStringView> FReferences;
  // Each id, and whether an element of it references.
  std::map<QString, bool> FIds;
  std::set<QString> FInnerTargets;
};

TEmfSvgBounds CheckDocument(std::string_view svg, double deviceScale, std::uint64_t texts, TBoundedSizes& sizes) {
  TDocumentCheck check(deviceScale, texts, sizes);
  QXmlStreamReader reader(RawBytes(svg));
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartDocument:
      case QXmlStreamReader::EndDocument:
        break;
      case QXmlStreamReader::StartElement:
        if (!check.Start(reader)) return TEmfSvgBounds::Refused;
        break;
      case QXmlStreamReader::EndElement:
        check.End();
        break;
      case QXmlStreamReader::Characters:
        if (!check.Characters(reader)) return TEmfSvgBounds::Refused;
        break;
      default:
        // A document type (whose entities expand into markup), a processing
        // instruction (a style sheet), a comment, an entity reference, or
        // what is not well formed.
        return TEmfSvgBounds::Refused;
    }
  }
  if (reader.hasError() || !check.RootRead() || !check.ReferencesWithinDepth()) return TEmfSvgBounds::Refused;
  return sizes.empty() ? TEmfSvgBounds::Within : TEmfSvgBounds::Bounded;
}

// The checked document written again, the bounded sizes in place of their
// elements' own.
std::string WithSizes(std::string_view svg, const TBoundedSizes& sizes) {
  QByteArray written;
  QXmlStreamWriter writer(&written);
  QXmlStreamReader reader(RawBytes(svg));
  qint64 ordinal = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartDocument:
        writer.writeStartDocument(reader.documentVersion().toString(), reader.isStandaloneDocument());
        break;
      case QXmlStreamReader::EndDocument:
        writer.writeEndDocument();
        break;
      case QXmlStreamReader::StartElement: {
        // By the names as they stand, their namespaces bound as the document
        // binds them.
        writer.writeStartElement(reader.qualifiedName().toString());
        const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
        for (const QXmlStreamNamespaceDeclaration& declaration : declarations) {
          const QString prefix = declaration.prefix().toString();
          writer.writeAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                                declaration.namespaceUri().toString());
        }
        const auto bounded = sizes.find(ordinal++);
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute& attribute : attributes) {
          const bool size = bounded != sizes.end() && attribute.namespaceUri().isEmpty() &&
                            attribute.name() == u"font-size";
          writer.writeAttribute(attribute.qualifiedName().toString(),
                                size ? bounded->second : attribute.value().toString());
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        writer.writeEndElement();
        break;
      case QXmlStreamReader::Characters:
        if (reader.isCDATA())
          writer.writeCDATA(reader.text().toString());
        else
          writer.writeCharacters(reader.text().toString());
        break;
      default:
        break;
    }
  }
  return written.toStdString();
}

}  // namespace

TEmfSvgBounds BoundEmfSvg(std::string_view svg, double deviceScale, std::uint64_t texts, std::string& bounded) {
  TBoundedSizes sizes;
  const TEmfSvgBounds bounds = CheckDocument(svg, deviceScale, texts, sizes);
  if (bounds == TEmfSvgBounds::Bounded) bounded = WithSizes(svg, sizes);
  return bounds;
}
