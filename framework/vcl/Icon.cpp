/*
 * Converts between ICO data and the 32-bit bitmap that the base class holds, with Qt as the codec.
 * Loading reads the rest of the stream into memory, decodes it and hands the finished pixels to
 * the base class as its last step, so an exception on the way leaves the old picture in place.
 * Saving goes the other way through a memory buffer, and the stream is touched only after the
 * encoding succeeded.
 */
#include "framework/vcl/Icon.h"

#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/Stream.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Far beyond any icon file; a stream is not read further.
constexpr std::int64_t kMaxIconStreamBytes = std::int64_t(1) << 26;
// Limits saving only; loading goes by PictureSizeAllowed, so a picture that loads may still be too
// large to save.
constexpr int kMaxIconDimension = 256;

const char* const SInvalidIcon = "Ungültiges Symbol";

}  // namespace

void TIcon::LoadFromStream(TStream* stream) {
  // A position past the end would give a negative count and is clamped to 0; the decoder then gets
  // no bytes and the load ends in EInvalidGraphic.
  const std::int64_t available =
      std::clamp<std::int64_t>(stream->GetSize() - stream->GetPosition(), 0, kMaxIconStreamBytes);
  QByteArray bytes(static_cast<qsizetype>(available), '\0');
  if (available > 0) stream->ReadBuffer(bytes.data(), available);

  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  const QSize size = reader.size();
  // The announced size is checked before read, so that an oversized picture is refused before its
  // pixels are decoded. A size the reader cannot tell passes here and is caught by the check on
  // the decoded image.
  if (size.isValid() && !PictureSizeAllowed(size.width(), size.height())) throw EInvalidGraphic(SInvalidIcon);
  QImage image = reader.read();  // the first picture of the file
  if (image.isNull() || !PictureSizeAllowed(image.width(), image.height())) throw EInvalidGraphic(SInvalidIcon);
  // Straight alpha, stored B, G, R, A on little-endian machines like our bitmaps.
  image.convertTo(QImage::Format_ARGB32);

  TBmpImage picture;
  picture.Width = image.width();
  picture.Height = image.height();
  picture.BitsPerPixel = 32;
  picture.HasAlpha = true;
  const std::size_t rowBytes = static_cast<std::size_t>(picture.Width) * 4;
  picture.Pixels.resize(static_cast<std::size_t>(picture.RowPitch() * picture.Height));
  // Copied row by row through ScanLine, because the two images need not order or pad their rows
  // alike.
  for (int y = 0; y < picture.Height; ++y) std::memcpy(picture.ScanLine(y), image.constScanLine(y), rowBytes);
  AssignBmpImage(std::move(picture));
}

void TIcon::SaveToStream(TStream* stream) {
  const int width = GetWidth();
  const int height = GetHeight();
  if (width == 0 || height == 0 || width > kMaxIconDimension || height > kMaxIconDimension)
    throw EInvalidGraphic(SInvalidIcon);
  // A local image: setting HasAlpha below changes what is written, not the icon itself.
  TBmpImage picture = ToBmpImage();
  // Fourth bytes that are all zero are no alpha (the icon would be invisible):
  // such a bitmap is saved opaque.
  if (picture.BitsPerPixel == 32)
    for (int y = 0; y < height && !picture.HasAlpha; ++y)
      for (int x = 0; x < width && !picture.HasAlpha; ++x) picture.HasAlpha = picture.ScanLine(y)[x * 4 + 3] != 0;
  const std::vector<std::uint8_t> bgra = BmpToBgra32(picture);
  QImage image(width, height, QImage::Format_ARGB32);
  // The source rows lie without gaps, so row 2 of a 16 pixel wide icon starts at byte 2 * 16 * 4 =
  // 128; the QImage is addressed by its own scan lines.
  for (int y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), bgra.data() + static_cast<std::size_t>(y) * width * 4,
                static_cast<std::size_t>(width) * 4);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "ico");
  if (!writer.write(image)) throw EInvalidGraphic(SInvalidIcon);
  stream->WriteBuffer(bytes.constData(), bytes.size());
}
