#include "framework/vcl/SvgRaster.h"

#include "framework/vcl/Graphic.h"
#include "framework/vcl/PictureLimits.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstring>
#include <new>

namespace {

// Qt's renderer walks the element tree recursively; converters nest a group
// per saved drawing state, which a metafile can repeat without end.
constexpr int kMaxSvgDepth = 200;

// The converters write an element per drawing record, and a few bytes of
// records make one. Reading and drawing an element here takes about 30 µs
// and 1.2 KB, so a document of this many takes some 4 seconds and 120 MB;
// the helper's answer may hold six times as many.
constexpr int kMaxSvgElements = 100000;

bool IsEmbeddedPicture(const QXmlStreamAttributes& attributes) {
  for (const QXmlStreamAttribute& attribute : attributes) {
    const QStringView name = attribute.qualifiedName();
    if (name == u"href" || name.endsWith(u":href"))
      return attribute.value().trimmed().startsWith(u"data:image/", Qt::CaseInsensitive);
  }
  return false;
}

}  // namespace

std::string CleanMetafileSvg(const std::string& svg, const SvgElementFix& fix, const char* failure) {
  // Without namespace processing a prefix the converter forgot to declare
  // (libwmf writes xlink:href without xmlns:xlink) is no error; the root
  // gets the declarations the renderer needs.
  QXmlStreamReader reader(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
  reader.setNamespaceProcessing(false);
  QByteArray cleaned;
  QXmlStreamWriter writer(&cleaned);
  writer.writeStartDocument();
  int depth = 0;
  int elements = 0;
  int skipping = 0;  // depth of the dropped element's subtree, 0 when writing
  bool root = true;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        if (++depth > kMaxSvgDepth || ++elements > kMaxSvgElements) throw EInvalidGraphic(failure);
        if (skipping) break;
        const QString name = reader.qualifiedName().toString();
        QXmlStreamAttributes attributes = reader.attributes();
        if ((name == u"image" || name.endsWith(u":image")) && !IsEmbeddedPicture(attributes)) {
          skipping = depth;
          break;
        }
        if (fix) fix(name, attributes);
        writer.writeStartElement(name);
        // Each attribute once: declarations may come as attributes too.
        QSet<QString> written;
        const auto write = [&](const QString& attributeName, const QString& value) {
          if (written.contains(attributeName)) return;
          written.insert(attributeName);
          writer.writeAttribute(attributeName, value);
        };
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
          const QString prefix = declaration.prefix().toString();
          write(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                declaration.namespaceUri().toString());
        }
        for (const QXmlStreamAttribute& attribute : attributes)
          write(attribute.qualifiedName().toString(), attribute.value().toString());
        if (root) {
          root = false;
          write(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2000/svg"));
          write(QStringLiteral("xmlns:xlink"), QStringLiteral("http://www.w3.org/1999/xlink"));
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        if (skipping == 0) writer.writeEndElement();
        if (skipping == depth) skipping = 0;
        --depth;
        break;
      case QXmlStreamReader::Characters:
        if (skipping == 0) writer.writeCharacters(reader.text().toString());
        break;
      default:
        // The declaration, a DOCTYPE, comments and processing instructions
        // are not carried over.
        break;
    }
  }
  if (reader.hasError() || root) throw EInvalidGraphic(failure);
  writer.writeEndDocument();
  return std::string(cleaned.constData(), static_cast<std::size_t>(cleaned.size()));
}

TBmpImage RenderMetafileSvg(const std::string& svg, int width, int height, const char* failure) {
  if (width < 1 || height < 1 || !PictureSizeAllowed(width, height)) throw EInvalidGraphic(failure);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) throw EInvalidGraphic(failure);
  QSvgRenderer renderer(QByteArray::fromRawData(svg.data(), static_cast<qsizetype>(svg.size())));
  if (!renderer.isValid()) throw EInvalidGraphic(failure);

  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, width, height));
  }

  TBmpImage picture;
  picture.Width = width;
  picture.Height = height;
  picture.BitsPerPixel = 24;
  picture.Pixels.resize(static_cast<std::size_t>(picture.RowPitch() * height));
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::uint8_t* out = picture.ScanLine(y);
    for (int x = 0; x < width; ++x, out += 3) {
      out[0] = static_cast<std::uint8_t>(qBlue(in[x]));
      out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
      out[2] = static_cast<std::uint8_t>(qRed(in[x]));
    }
  }
  return picture;
}
