/*
 * Turns BMP and DIB bytes into a TBmpImage and writes a TBmpImage back as a BMP file, all in
 * memory and without shared state. Both decoders meet in DecodeDibAt, which reads the header
 * first, because the layout, the palette size and the place of the pixels all follow from it. It
 * then allocates a zeroed image, fills the palette and passes the pixels to DecodeRle or
 * DecodeRows. Input is read through TByteCursor, and bad input ends in EInvalidGraphic by way of
 * Invalid. EncodeBmp works out sizes and offsets before it appends the first byte, so the appended
 * parts must add up to them.
 */
#include "framework/vcl/BmpCodec.h"

#include "framework/vcl/ByteCursor.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/PictureLimits.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;

[[noreturn]] void Invalid(const std::string& reason) { throw EInvalidGraphic("Ungültiges Bitmap: " + reason); }

const char* const kTruncated = "die Datei ist unvollständig";

// The codec's own message for bytes that end too early, in place of the
// cursor's general one.
[[noreturn]] void Truncated(std::string_view) { Invalid(kTruncated); }

TByteCursor BmpBytes(const std::uint8_t* data, std::size_t size) { return TByteCursor(data, size, "BMP", Truncated); }

// One colour channel of a bit-field layout, scaled to 8 bits.
struct TMaskChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  std::uint64_t Max = 0;

  // Scales with rounding: a 5-bit value of 16 (Max 31) gives (16 * 255 + 15) / 31 = 132, and 31
  // gives 255. The sum is done in 64 bits because a wide mask times 255 does not fit in 32. An
  // empty mask answers 0 before the division, as its Max is 0.
  std::uint8_t Extract(std::uint32_t value) const {
    if (Mask == 0) return 0;
    const std::uint64_t c = (value & Mask) >> Shift;
    return static_cast<std::uint8_t>((c * 255 + Max / 2) / Max);
  }
};

TMaskChannel ChannelOf(std::uint32_t mask) {
  TMaskChannel channel;
  // An empty mask leaves the channel at its defaults. Going on would shift by 32, which is
  // undefined for a 32-bit value.
  if (mask == 0) return channel;
  channel.Mask = mask;
  channel.Shift = std::countr_zero(mask);
  const std::uint32_t bits = mask >> channel.Shift;
  // A solid block of ones plus one shares no bit with itself: 0x07E0 becomes 0x3F, and 0x3F & 0x40
  // is 0. A mask with a gap, such as 0x05, gives 0x05 & 0x06 = 4 and is refused. A full 32-bit
  // mask wraps to 0 and passes.
  if ((bits & (bits + 1)) != 0) Invalid("die Farbmasken sind nicht zusammenhängend");
  channel.Max = bits;
  return channel;
}

struct TDibHeader {
  std::uint32_t HeaderSize = 0;
  std::int64_t Width = 0;
  // The row count without its sign; the direction is kept in TopDown.
  std::int64_t Height = 0;
  bool TopDown = false;
  int BitCount = 0;
  std::uint32_t Compression = BI_RGB;
  std::uint32_t SizeImage = 0;
  std::uint32_t ClrUsed = 0;
  // Stay 0 unless the compression is one of the two bit-field kinds.
  std::uint32_t Masks[4] = {};  // red, green, blue, alpha
  // Bytes per palette entry in the file: 4, or 3 after a core header.
  std::uint64_t PaletteEntrySize = 4;
  std::uint64_t PaletteOffset = 0;  // right after the header and the masks that follow it
};

// Works with two cursors: header ends at the size the header declares, while after stands behind
// it and moves on only over masks stored there. Its final position is therefore where the palette
// begins.
TDibHeader ReadDibHeader(const TByteCursor& file, std::uint64_t dib) {
  TDibHeader h;
  h.HeaderSize = file.At(dib).ReadLE<std::uint32_t>();
  // The smallest longer header is 16 bytes: size, width, height, planes and bit count (4 + 4 + 4 +
  // 2 + 2). That is why those fields are read below without asking whether they are there.
  if (h.HeaderSize < kCoreHeaderSize || (h.HeaderSize > kCoreHeaderSize && h.HeaderSize < 16))
    Invalid("unbekannter Bitmap-Kopf");
  TByteCursor after = file.At(dib);
  TByteCursor header = after.Take(h.HeaderSize);  // the whole header is there, or the file is cut short
  header.Skip(4);

  if (h.HeaderSize == kCoreHeaderSize) {
    h.Width = header.ReadLE<std::uint16_t>();
    h.Height = header.ReadLE<std::uint16_t>();
    header.Skip(2);  // planes
    h.BitCount = header.ReadLE<std::uint16_t>();
    h.PaletteEntrySize = 3;
  } else {
    // Shorter headers (OS/2 2.x) end after any field; the fields they lack are 0.
    auto field = [&header]() -> std::uint32_t { return header.Has(4) ? header.ReadLE<std::uint32_t>() : 0; };
    h.Width = header.ReadLE<std::int32_t>();
    // Held in 64 bits so that the most negative 32-bit height can still be negated.
    const std::int64_t height = header.ReadLE<std::int32_t>();
    header.Skip(2);  // planes
    h.BitCount = header.ReadLE<std::uint16_t>();
    h.Compression = field();
    h.SizeImage = field();
    field();  // horizontal resolution
    field();  // vertical resolution
    h.ClrUsed = field();
    field();  // important colours
    // OS/2 2.x headers use compression 3 and 4 for Huffman and RLE24.
    const bool os2 = h.HeaderSize < kInfoHeaderSize || h.HeaderSize == 64;
    // Has to come before the masks are read: compression 3 would otherwise be taken for
    // BI_BITFIELDS.
    if (os2 && (h.Compression == 3 || h.Compression == 4)) Invalid("die Kompression wird nicht unterstützt");
    if (height < 0) {
      h.TopDown = true;
      h.Height = -height;
    } else {
      h.Height = height;
    }
    if (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) {
      // From the V2 header on the masks are part of the header; before, they follow it.
      const int wanted = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
      // A 40-byte header has nothing left at this point, so the masks are taken from behind it and
      // the palette start moves by 12 or 16 bytes. A 108-byte header still holds them, and after
      // stays put.
      for (int i = 0; i < wanted; ++i)
        h.Masks[i] = header.Has(4) ? header.ReadLE<std::uint32_t>() : after.ReadLE<std::uint32_t>();
      // With BI_BITFIELDS an alpha mask counts only if it lies inside the header. After a 40- or
      // 52-byte header it is 0, and the picture has no alpha.
      if (h.Compression == BI_BITFIELDS) h.Masks[3] = field();
    }
  }
  h.PaletteOffset = after.Position();

  if (h.Width < 0) Invalid("die Breite ist negativ");
  // Must pass before NewImage narrows both sizes to 32 bits and allocates the pixels.
  if (!PictureSizeAllowed(h.Width, h.Height))
    Invalid("Breite oder Höhe über 65535 oder mehr als 268435456 Bildpunkte (" + std::to_string(h.Width) + " × " +
            std::to_string(h.Height) + ")");

  switch (h.BitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Invalid("die Farbtiefe " + std::to_string(h.BitCount) + " wird nicht unterstützt");
  }
  switch (h.Compression) {
    case BI_RGB:
      break;
    case BI_RLE8:
      if (h.BitCount != 8) Invalid("RLE8 verlangt 8 Bit je Bildpunkt");
      break;
    case BI_RLE4:
      if (h.BitCount != 4) Invalid("RLE4 verlangt 4 Bit je Bildpunkt");
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (h.BitCount != 16 && h.BitCount != 32) Invalid("Farbmasken verlangen 16 oder 32 Bit je Bildpunkt");
      break;
    default:
      Invalid("die Kompression " + std::to_string(h.Compression) + " wird nicht unterstützt");
  }
  // DecodeRle counts its lines from the bottom and does not look at TopDown.
  if (h.TopDown && (h.Compression == BI_RLE8 || h.Compression == BI_RLE4))
    Invalid("ein RLE-Bitmap kann nicht von oben nach unten gespeichert sein");
  return h;
}

std::vector<TRGBQuad> ReadPalette(const TByteCursor& file, const TDibHeader& h, int indexBits) {
  const std::uint64_t full = std::uint64_t(1) << indexBits;
  // A count of 0 means the full table, and a larger count is cut to it. With 4 bits, 5 stated
  // colours read 5 entries and leave 11 black; with 8 bits, 300 stated colours read 256.
  const std::uint64_t count = h.ClrUsed == 0 ? full : std::min<std::uint64_t>(h.ClrUsed, full);
  TByteCursor entries = file.At(h.PaletteOffset);
  std::vector<TRGBQuad> palette(full);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t> e = entries.ReadBytes(h.PaletteEntrySize);
    palette[i] = TRGBQuad{e[0], e[1], e[2], 0};
  }
  return palette;
}

// Where the pixels of a DIB start when nothing says otherwise: after the
// palette the header announces (also for direct colours, where it is a hint).
std::uint64_t DefaultPixelOffset(const TDibHeader& h) {
  // The stated count is used uncut here, unlike in ReadPalette, since it tells how much room the
  // table takes in the file. With 8 bits and a count of 0 the pixels start 256 * 4 = 1024 bytes
  // after the palette offset.
  std::uint64_t entries = h.ClrUsed;
  if (entries == 0 && h.BitCount <= 8) entries = std::uint64_t(1) << h.BitCount;
  return h.PaletteOffset + entries * h.PaletteEntrySize;
}

TBmpImage NewImage(const TDibHeader& h, int bitsPerPixel) {
  TBmpImage image;
  image.Width = static_cast<std::int32_t>(h.Width);
  image.Height = static_cast<std::int32_t>(h.Height);
  image.BitsPerPixel = bitsPerPixel;
  // RowPitch depends on the width and bit depth set above. The zero fill matters: it supplies
  // index 0 for pixels that run-length data skips, and the row padding that DecodeRows does not
  // write.
  image.Pixels.assign(static_cast<std::size_t>(image.RowPitch() * image.Height), 0);
  return image;
}

// Run-length encoded pixels (8 or 4 bits). Runs and literal groups that
// reach past the row are cut at its end, moves that leave the picture and
// data that ends early stop the decoding; pixels never reached keep index 0.
// Leaves the cursor after the last byte used.
void DecodeRle(TByteCursor& data, bool rle4, TBmpImage& image) {
  const std::int64_t width = image.Width;
  const std::int64_t height = image.Height;
  const int bits = rle4 ? 4 : 8;
  std::int64_t x = 0;
  std::int64_t line = 0;  // counted from the bottom
  // Writes count pixels from x on, cut at the end of the row.
  auto put = [&](std::int64_t count, auto indexOf) {
    std::uint8_t* row = image.ScanLine(static_cast<std::int32_t>(height - 1 - line));
    for (std::int64_t i = 0; i < count && x + i < width; ++i) SetPixelIndex(row, x + i, bits, indexOf(i));
    x += count;
  };
  // Checked again after each code, because an end of line or a move can push line past the top. A
  // picture of height 0 decodes nothing.
  while (data.Has(2) && line < height) {
    const std::uint8_t count = data.ReadByte();
    const std::uint8_t value = data.ReadByte();
    if (count > 0) {
      // In RLE4 the two halves of the byte alternate, high half first: the bytes 05 12 give the
      // indexes 1, 2, 1, 2, 1.
      put(count,
          [&](std::int64_t i) -> std::uint8_t { return rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value; });
    } else if (value == 0) {  // end of line
      x = 0;
      ++line;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // move right and up
      if (!data.Has(2)) break;
      x += data.ReadByte();
      line += data.ReadByte();
    } else {  // literal pixels, padded to a 16-bit boundary
      // Five RLE4 pixels take (5 + 1) / 2 = 3 bytes, followed by one padding byte. A group that is
      // not there in full is dropped whole.
      const std::uint64_t bytes = rle4 ? (value + 1) / 2 : value;
      if (!data.Has(bytes)) break;
      const std::span<const std::uint8_t> literal = data.ReadBytes(bytes);
      put(value, [&](std::int64_t i) -> std::uint8_t {
        return rle4 ? ((i & 1) ? (literal[i / 2] & 0x0F) : (literal[i / 2] >> 4)) : literal[i];
      });
      // The last group may lack its padding byte; skipping it at the end of the data would run
      // past it.
      if ((bytes & 1) != 0 && !data.AtEnd()) data.Skip(1);
    }
  }
}

// Uncompressed rows: copied when the file's layout is one of ours, else
// converted. Answers the offset after the pixel data.
std::uint64_t DecodeRows(const TByteCursor& file, std::uint64_t offset, const TDibHeader& h, TBmpImage& image) {
  const std::int64_t width = h.Width;
  const std::int64_t height = h.Height;
  // The pitch of the file's rows, which differs from the image's when 2-bit or masked 16-bit
  // pixels are widened. For 5 pixels of 24 bits, rowBytes is 15 and the pitch 16, so 3 rows need 2
  // * 16 + 15 = 47 bytes.
  const std::int64_t srcPitch = BytesPerScanline(width, h.BitCount);
  const std::int64_t rowBytes = (width * h.BitCount + 7) / 8;
  // The last row may lack its padding.
  const std::uint64_t needed = (width == 0 || height == 0) ? 0 : std::uint64_t(srcPitch * (height - 1) + rowBytes);
  // This one read checks the whole block, so the row pointers below need no checks of their own.
  const std::uint8_t* base = file.At(offset).ReadBytes(needed).data();
  if (width == 0) return offset;  // no columns: nothing to copy, and no row buffer to copy to

  const std::uint32_t* m = h.Masks;
  // These masks describe bytes that already lie in B, G, R, A order, so such rows can be copied.
  const bool standard32 = h.BitCount == 32 && m[0] == 0x00FF0000 && m[1] == 0x0000FF00 && m[2] == 0x000000FF &&
                          (m[3] == 0 || m[3] == 0xFF000000u);
  const bool convertMasks = image.BitsPerPixel == 32 && h.Compression != BI_RGB && !standard32;
  TMaskChannel channels[4];
  if (convertMasks)
    for (int i = 0; i < 4; ++i) channels[i] = ChannelOf(m[i]);

  for (std::int64_t y = 0; y < height; ++y) {
    // In a bottom-up file of 3 rows, the top row (y = 0) is the file's row 2.
    const std::uint8_t* src = base + (h.TopDown ? y : height - 1 - y) * srcPitch;
    std::uint8_t* dst = image.ScanLine(static_cast<std::int32_t>(y));
    if (h.BitCount == 2) {
      // Four pixels per byte, leftmost in the highest bits: pixel 5 is in byte 1, shifted right by
      // 6 - 2 * 1 = 4.
      for (std::int64_t x = 0; x < width; ++x) SetPixelIndex(dst, x, 4, (src[x >> 2] >> (6 - 2 * (x & 3))) & 3);
    } else if (convertMasks) {
      const int bytesPerPixel = h.BitCount / 8;
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint8_t* s = src + x * bytesPerPixel;
        const std::uint32_t v = bytesPerPixel == 2 ? ReadLE<std::uint16_t>(s) : ReadLE<std::uint32_t>(s);
        std::uint8_t* d = dst + 4 * x;
        // The masks are ordered red, green, blue, alpha, but the row wants blue first.
        d[0] = channels[2].Extract(v);
        d[1] = channels[1].Extract(v);
        d[2] = channels[0].Extract(v);
        d[3] = channels[3].Extract(v);
      }
    } else {
      // Copies rowBytes and not the pitch, since the last row's padding may lie beyond the data.
      std::memcpy(dst, src, static_cast<std::size_t>(rowBytes));
    }
  }
  // Counts the last row's padding too, so the result is held to the file's size in case that
  // padding is absent.
  return std::min<std::uint64_t>(offset + std::uint64_t(srcPitch * height), file.Size());
}

// The layout a file's pixels get in memory.
int TargetBits(const TDibHeader& h) {
  if (h.BitCount == 2) return 4;
  if (h.BitCount != 16 && h.BitCount != 32) return h.BitCount;
  // Without masks, 16-bit pixels are 5-5-5.
  if (h.Compression == BI_RGB) return h.BitCount == 16 ? 15 : 32;
  const std::uint32_t* m = h.Masks;
  // The 15- and 16-bit layouts have no room for a separate alpha channel, so an alpha mask sends
  // the pixels to 32 bits.
  if (h.BitCount == 16 && m[3] == 0) {
    if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) return 15;
    if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return 16;
  }
  return 32;
}

TBmpImage DecodeDibAt(const TByteCursor& file, std::uint64_t dib, std::optional<std::uint32_t> fileOffBits,
                      std::uint64_t& end) {
  const TDibHeader h = ReadDibHeader(file, dib);
  TBmpImage image = NewImage(h, TargetBits(h));
  if (h.BitCount <= 8) {
    image.Palette = ReadPalette(file, h, h.BitCount);
    image.Palette.resize(std::size_t(1) << image.BitsPerPixel);  // 2-bit files become 4-bit
  }
  if (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS) {
    // Called only for its check. DecodeRows builds channels just for rows it converts, so bad
    // masks would otherwise go unnoticed in rows it copies.
    for (int i = 0; i < 4; ++i) ChannelOf(h.Masks[i]);  // refuses scattered masks
    image.HasAlpha = image.BitsPerPixel == 32 && h.Masks[3] != 0;
  }

  std::uint64_t offset = DefaultPixelOffset(h);
  // An offset of 0 counts as not stated, and the computed one stands. A stated offset runs from
  // the start of the file, so with a 40-byte header it must be at least 14 + 40 = 54.
  if (fileOffBits && *fileOffBits != 0) {
    offset = *fileOffBits;
    if (offset < dib + h.HeaderSize) Invalid("die Bilddaten liegen im Kopf");
  }
  if (offset > file.Size()) Invalid("die Bilddaten liegen außerhalb der Datei");

  if (h.Compression == BI_RLE8 || h.Compression == BI_RLE4) {
    TByteCursor rest = file.At(offset);
    // The stated size limits the data only if that many bytes are there; otherwise decoding may
    // use all that is left.
    TByteCursor data = rest.Take(h.SizeImage != 0 && rest.Has(h.SizeImage) ? h.SizeImage : rest.Remaining());
    DecodeRle(data, h.Compression == BI_RLE4, image);
    // The position counts from the start of the pixel data, so the end is where decoding stopped,
    // not where the stated size would put it.
    end = offset + data.Position();
  } else {
    end = DecodeRows(file, offset, h, image);
  }
  return image;
}

void AppendBytes(std::string& out, const std::uint8_t* bytes, std::size_t count) {
  out.append(reinterpret_cast<const char*>(bytes), count);
}

}  // namespace

bool IsBmpSignature(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 'B' && data[1] == 'M';
}

TBmpImage DecodeBmp(const std::uint8_t* data, std::size_t size, std::size_t* consumed) {
  TByteCursor file = BmpBytes(data, size);
  TByteCursor header = file.Take(kFileHeaderSize);
  if (!IsBmpSignature(data, size)) Invalid("keine BMP-Datei");
  header.Skip(2);
  const std::uint32_t fileSize = header.ReadLE<std::uint32_t>();
  header.Skip(4);  // reserved
  const std::uint32_t offBits = header.ReadLE<std::uint32_t>();
  std::uint64_t end = 0;
  TBmpImage image = DecodeDibAt(file, kFileHeaderSize, offBits, end);
  // With 1000 bytes given and pixels ending at 700, a stated size of 800 answers 800, one of 5000
  // answers 1000, and one of 0 answers 700.
  if (consumed)
    *consumed = static_cast<std::size_t>(std::max<std::uint64_t>(end, std::min<std::uint64_t>(fileSize, size)));
  return image;
}

TBmpImage DecodeDib(const std::uint8_t* data, std::size_t size) {
  std::uint64_t end = 0;
  // With no file header, offsets count from the DIB itself and the pixels are taken to follow the
  // palette.
  return DecodeDibAt(BmpBytes(data, size), 0, std::nullopt, end);
}

std::string EncodeBmp(const TBmpImage& image) {
  const int bpp = image.BitsPerPixel;
  if (!IsKnownLayout(bpp)) throw EInvalidGraphic("Ungültiges Bitmap: unbekanntes Pixelformat");
  if (image.Width < 0 || image.Height < 0) throw EInvalidGraphic("Ungültiges Bitmap: negative Größe");
  const std::int64_t pitch = image.RowPitch();
  const std::int64_t imageSize = pitch * image.Height;
  // The row loop at the end reads Height full rows from Pixels and relies on this check.
  if (std::int64_t(image.Pixels.size()) < imageSize) throw EInvalidGraphic("Ungültiges Bitmap: zu wenige Bildpunkte");
  const bool indexed = IsIndexedLayout(bpp);
  if (indexed && (image.Palette.empty() || image.Palette.size() > (std::size_t(1) << bpp)))
    throw EInvalidGraphic("Ungültiges Bitmap: die Palette passt nicht zur Farbtiefe");

  const bool v4 = bpp == 32 && image.HasAlpha;
  const std::uint32_t headerSize = v4 ? kV4HeaderSize : kInfoHeaderSize;
  // Only 5-6-5 needs masks behind the header, as plain 16-bit pixels are read as 5-5-5. Its pixels
  // start at 14 + 40 + 12 = 66; those of an 8-bit image with 256 colours at 14 + 40 + 1024 = 1078.
  const std::uint64_t masksAfter = bpp == 16 ? 12 : 0;
  const std::uint64_t paletteBytes = indexed ? image.Palette.size() * 4 : 0;
  const std::uint64_t offBits = kFileHeaderSize + headerSize + masksAfter + paletteBytes;
  const std::uint64_t fileSize = offBits + std::uint64_t(imageSize);
  // The size and offset fields of the file header hold 32 bits.
  if (fileSize > 0xFFFFFFFFu) throw EInvalidGraphic("Ungültiges Bitmap: zu groß für eine BMP-Datei");

  std::string out;
  out.reserve(static_cast<std::size_t>(fileSize));
  out += "BM";
  AppendLE<std::uint32_t>(out, static_cast<std::uint32_t>(fileSize));
  AppendLE<std::uint32_t>(out, 0);
  AppendLE<std::uint32_t>(out, static_cast<std::uint32_t>(offBits));

  AppendLE<std::uint32_t>(out, headerSize);
  AppendLE<std::int32_t>(out, image.Width);
  AppendLE<std::int32_t>(out, image.Height);
  AppendLE<std::uint16_t>(out, 1);
  AppendLE<std::uint16_t>(out, static_cast<std::uint16_t>(bpp == 15 ? 16 : bpp));
  AppendLE<std::uint32_t>(out, (v4 || bpp == 16) ? BI_BITFIELDS : BI_RGB);
  AppendLE<std::uint32_t>(out, static_cast<std::uint32_t>(imageSize));
  AppendLE<std::int32_t>(out, 0);
  AppendLE<std::int32_t>(out, 0);
  // States the real number of entries, so a palette shorter than the full table is read back
  // correctly.
  AppendLE<std::uint32_t>(out, indexed ? static_cast<std::uint32_t>(image.Palette.size()) : 0);
  AppendLE<std::uint32_t>(out, 0);
  if (v4) {
    for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) AppendLE<std::uint32_t>(out, mask);
    AppendLE<std::uint32_t>(out, 0x73524742);  // 'sRGB'
    // Fills the V4 header up to its 108 bytes: 40 + 16 for the masks + 4 + 48.
    out.append(36 + 12, '\0');                 // end points and gammas, unused with sRGB
  }
  if (bpp == 16)
    for (std::uint32_t mask : {0xF800u, 0x07E0u, 0x001Fu}) AppendLE<std::uint32_t>(out, mask);
  if (indexed)
    for (const TRGBQuad& entry : image.Palette) {
      const std::uint8_t bytes[4] = {entry.rgbBlue, entry.rgbGreen, entry.rgbRed, 0};
      AppendBytes(out, bytes, 4);
    }
  // The height was written as a positive number, so the rows must go out from the bottom up. They
  // already carry their padding.
  for (std::int32_t y = image.Height - 1; y >= 0; --y)
    AppendBytes(out, image.ScanLine(y), static_cast<std::size_t>(pitch));
  return out;
}

std::vector<std::uint8_t> BmpToBgra32(const TBmpImage& image) {
  const std::int64_t width = image.Width;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width * 4 * image.Height));
  std::vector<TRGBQuad> palette = image.Palette;
  // A 4-bit pixel can hold index 15 even if the palette has only 5 entries, so the copy is filled
  // up with black to full size before the rows look colours up.
  if (IsIndexedLayout(image.BitsPerPixel)) palette.resize(std::size_t(1) << image.BitsPerPixel);
  const bool keepAlpha = image.BitsPerPixel == 32 && image.HasAlpha;
  for (std::int32_t y = 0; y < image.Height; ++y) {
    std::uint8_t* row = out.data() + std::int64_t(y) * width * 4;
    RowToBgra32(image.ScanLine(y), width, image.BitsPerPixel, palette.data(), row);
    if (!keepAlpha)
      for (std::int64_t x = 0; x < width; ++x) row[4 * x + 3] = 255;
  }
  return out;
}
