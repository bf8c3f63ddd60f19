#include "framework/metafile/EmfSvgBounds.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

bool StartsAt(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// The name after a namespace prefix.
std::string_view LocalName(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         }) != text.end();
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

struct TAttribute {
  std::string_view Name;
  std::size_t ValueFrom;
  std::string_view Value;
};

// A start tag from its '<': its name, its attributes and where it ends;
// false when it is not well formed.
bool ReadStartTag(std::string_view svg, std::size_t at, std::string_view& name, std::vector<TAttribute>& attributes,
                  std::size_t& end, bool& empty) {
  std::size_t p = at + 1;
  while (p < svg.size() && !IsSpace(svg[p]) && svg[p] != '/' && svg[p] != '>') ++p;
  name = svg.substr(at + 1, p - at - 1);
  if (name.empty()) return false;
  attributes.clear();
  while (true) {
    p = SkipSpaces(svg, p);
    if (p == svg.size()) return false;
    if (svg[p] == '>' || (svg[p] == '/' && p + 1 < svg.size() && svg[p + 1] == '>')) {
      empty = svg[p] == '/';
      end = p + (empty ? 2 : 1);
      return true;
    }
    const std::size_t nameFrom = p;
    while (p < svg.size() && !IsSpace(svg[p]) && svg[p] != '=' && svg[p] != '/' && svg[p] != '>') ++p;
    if (p == nameFrom) return false;
    const std::string_view attributeName = svg.substr(nameFrom, p - nameFrom);
    p = SkipSpaces(svg, p);
    if (p == svg.size() || svg[p] != '=') return false;
    p = SkipSpaces(svg, p + 1);
    if (p == svg.size() || (svg[p] != '"' && svg[p] != '\'')) return false;
    const std::size_t close = svg.find(svg[p], p + 1);
    if (close == std::string_view::npos) return false;
    attributes.push_back({attributeName, p + 1, svg.substr(p + 1, close - p - 1)});
    p = close + 1;
  }
}

struct TReplacement {
  std::size_t From, Length;
  std::string Text;
};

}  // namespace

TEmfSvgBounds BoundEmfSvg(std::string_view svg, double deviceScale, std::string& bounded) {
  // The stretch of each open element, the picture's pixels a unit of its
  // content takes at most.
  std::vector<double> stretches;
  std::vector<TReplacement> replacements;
  std::vector<TAttribute> attributes;
  const std::size_t documentFrom = SkipSpaces(svg, 0);
  std::size_t at = 0;
  while ((at = svg.find('<', at)) != std::string_view::npos) {
    const auto skipTo = [&](std::size_t from, std::string_view end) {
      const std::size_t found = svg.find(end, from);
      at = found == std::string_view::npos ? found : found + end.size();
      return found != std::string_view::npos;
    };
    if (StartsAt(svg, at, "<![CDATA[")) {
      if (!skipTo(at + 9, "]]>")) return TEmfSvgBounds::Refused;
      continue;
    }
    if (StartsAt(svg, at, "<!--")) {
      if (!skipTo(at + 4, "-->")) return TEmfSvgBounds::Refused;
      continue;
    }
    // The XML declaration at the start; any other processing instruction (a
    // style sheet) or a document type (whose entities expand into markup) is
    // none of libemf2svg's.
    if (StartsAt(svg, at, "<?")) {
      if (at != documentFrom || !StartsAt(svg, at, "<?xml") || at + 5 >= svg.size() || !IsSpace(svg[at + 5]) ||
          !skipTo(at + 5, "?>"))
        return TEmfSvgBounds::Refused;
      continue;
    }
    if (StartsAt(svg, at, "<!")) return TEmfSvgBounds::Refused;
    if (StartsAt(svg, at, "</")) {
      if (stretches.empty() || !skipTo(at + 2, ">")) return TEmfSvgBounds::Refused;
      stretches.pop_back();
      continue;
    }

    std::string_view name;
    std::size_t end = 0;
    bool empty = false;
    if (!ReadStartTag(svg, at, name, attributes, end, empty) || LocalName(name) == "style")
      return TEmfSvgBounds::Refused;
    double stretch = stretches.empty() ? deviceScale : stretches.back();
    const TAttribute* fontSize = nullptr;
    for (const TAttribute& attribute : attributes) {
      const std::string_view attributeName = LocalName(attribute.Name);
      if (attributeName == "transform") stretch *= TransformStretch(attribute.Value);
      if (attributeName == "font-size") fontSize = &attribute;
      // A style attribute's font, or one spelt with escapes or entities.
      const std::string_view value = attribute.Value;
      if (attributeName == "style" &&
          (ContainsIgnoringCase(value, "font") || value.find_first_of("\\&") != std::string_view::npos))
        return TEmfSvgBounds::Refused;
    }
    if (fontSize != nullptr && !NonFinite(fontSize->Value)) {
      // A plain number: a size relative to the enclosing one ("em", "%",
      // "larger") grows with every element it is nested in.
      const std::string_view value = fontSize->Value;
      std::size_t p = SkipSpaces(value, 0);
      double size = 0;
      if (!ReadNumber(value, p, size) || SkipSpaces(value, p) != value.size()) return TEmfSvgBounds::Refused;
      const double most = stretch > 1 ? kMaxEmfSvgFontSize / stretch : kMaxEmfSvgFontSize;
      if (size > most) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", most);
        replacements.push_back({fontSize->ValueFrom, value.size(), text});
      }
    }
    if (!empty) stretches.push_back(stretch);
    at = end;
  }
  if (replacements.empty()) return TEmfSvgBounds::Within;
  bounded.clear();
  bounded.reserve(svg.size());
  std::size_t copied = 0;
  for (const TReplacement& replacement : replacements) {
    bounded.append(svg.substr(copied, replacement.From - copied));
    bounded.append(replacement.Text);
    copied = replacement.From + replacement.Length;
  }
  bounded.append(svg.substr(copied));
  return TEmfSvgBounds::Bounded;
}
