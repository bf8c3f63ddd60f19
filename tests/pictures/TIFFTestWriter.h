/*
 * Packs sample values into rows of bytes, hands them to libtiff page by page and collects the
 * encoded file in a string. WriteTIFF opens a TIFF handle over a TMemoryFile on its own stack, and
 * libtiff reaches that object through static callbacks. For each page WritePage sets the tags, has
 * PackPlanes turn the values into bytes, writes them as scan lines or tiles and ends with the
 * directory. Tags must precede pixel data, and the bytes are taken only after TIFFClose. Failures
 * surface as exceptions.
 */
#pragma once
// TIFF files written by libtiff into memory, for the TIFF reader's tests,
// its fuzz seeds and its benchmark: any depth, sample count, photometric
// interpretation, planar configuration, compression, strips or tiles, with
// several pages.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

// The defaults describe a 1 x 1 uncompressed 8-bit RGB page in strips, so a caller sets only what
// differs.
struct TTIFFPageLayout {
  std::uint32_t Width = 1;
  std::uint32_t Height = 1;
  std::uint16_t SamplesPerPixel = 3;
  std::uint16_t BitsPerSample = 8;
  std::uint16_t Photometric = PHOTOMETRIC_RGB;
  std::uint16_t PlanarConfig = PLANARCONFIG_CONTIG;
  std::uint16_t Compression = COMPRESSION_NONE;
  int ExtraSample = -1;            // the last sample's kind (EXTRASAMPLE_...); -1: no extra-samples tag
  std::uint32_t TileSize = 0;      // tile width and height (a multiple of 16); 0: strips
  std::uint32_t RowsPerStrip = 0;  // 0: libtiff's default
  std::uint16_t Orientation = 0;   // 0: no orientation tag
  std::uint16_t FillOrder = 0;     // 0: no fill-order tag; FILLORDER_LSB2MSB stores each byte's bits reversed
  std::vector<std::uint16_t> ColorMap;  // red, green and blue planes of 2^bits entries each
  int JpegQuality = 90;            // JPEG: YCbCr photometric takes RGB samples and subsamples them
};

// One page: its layout and its samples as values, pixel after pixel, the
// samples of a pixel one after the other (whatever the planar configuration).
struct TTIFFPage {
  TTIFFPageLayout Layout;
  // Holds exactly Width * Height * SamplesPerPixel values, any extra sample included. Below 16
  // bits, only the low BitsPerSample bits of a value are stored.
  std::vector<std::uint16_t> Samples;
};

namespace tiff_test_writer {

// A growing file in memory as libtiff's client.
struct TMemoryFile {
  std::string Bytes;
  // Shared by reads and writes. It may lie past the end of Bytes after a seek.
  std::uint64_t Position = 0;

  static TMemoryFile* Of(thandle_t h) { return static_cast<TMemoryFile*>(h); }
  static tmsize_t Read(thandle_t h, void* buffer, tmsize_t size) {
    TMemoryFile* f = Of(h);
    // At or past the end this returns 0, which also keeps the subtraction below from wrapping
    // around.
    if (size <= 0 || f->Position >= f->Bytes.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), f->Bytes.size() - f->Position);
    std::memcpy(buffer, f->Bytes.data() + f->Position, n);
    f->Position += n;
    return static_cast<tmsize_t>(n);
  }
  static tmsize_t Write(thandle_t h, void* buffer, tmsize_t size) {
    TMemoryFile* f = Of(h);
    if (size <= 0) return 0;
    // Writing past the end grows the string, and resize fills a gap left by an earlier seek with
    // zeros. Writing inside it overwrites in place, which lets libtiff go back and patch offsets.
    if (f->Bytes.size() < f->Position + size) f->Bytes.resize(f->Position + size);
    std::memcpy(f->Bytes.data() + f->Position, buffer, static_cast<std::size_t>(size));
    f->Position += size;
    return size;
  }
  static toff_t Seek(thandle_t h, toff_t offset, int whence) {
    TMemoryFile* f = Of(h);
    const std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(f->Position)
                              : whence == SEEK_END ? static_cast<std::int64_t>(f->Bytes.size())
                                                   : 0;
    // The unsigned offset is read as signed so that a backward seek works: from position 10, an
    // offset of -4 gives 6. A target before the start leaves Position unchanged.
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (target < 0) return static_cast<toff_t>(-1);
    f->Position = static_cast<std::uint64_t>(target);
    return f->Position;
  }
  // Nothing to release, since the caller owns the object and still needs its bytes after the
  // close.
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return Of(h)->Bytes.size(); }
  // Returning 0 tells libtiff that the file cannot be mapped, so it has to use the Read callback.
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}
};

// Plane p (or the one interleaved plane) as rows of packed samples.
inline std::vector<std::string> PackPlanes(const TTIFFPage& page) {
  const TTIFFPageLayout& s = page.Layout;
  const bool separate = s.PlanarConfig == PLANARCONFIG_SEPARATE;
  const int planes = separate ? s.SamplesPerPixel : 1;
  const int perPixel = separate ? 1 : s.SamplesPerPixel;
  // Each row is rounded up to whole bytes, so the next one starts on a byte boundary: 5 samples of
  // 4 bits are 20 bits and take 3 bytes.
  const std::size_t rowBytes = (std::size_t(s.Width) * perPixel * s.BitsPerSample + 7) / 8;
  std::vector<std::string> result(static_cast<std::size_t>(planes), std::string(rowBytes * s.Height, '\0'));
  // The loops below index Samples without further checks and rely on this count.
  if (page.Samples.size() != std::size_t(s.Width) * s.Height * s.SamplesPerPixel)
    throw std::logic_error("TIFF test page: wrong number of samples");
  for (int p = 0; p < planes; ++p) {
    auto* out = reinterpret_cast<std::uint8_t*>(result[static_cast<std::size_t>(p)].data());
    for (std::uint32_t y = 0; y < s.Height; ++y) {
      std::uint8_t* row = out + y * rowBytes;
      for (std::uint64_t i = 0; i < std::uint64_t(s.Width) * perPixel; ++i) {
        // Interleaved with 3 samples per pixel, i = 7 is sample 1 of pixel 2 in the row. With
        // separate planes perPixel is 1, so i counts pixels and the plane number picks the sample.
        const std::uint64_t pixel = std::uint64_t(y) * s.Width + i / perPixel;
        const int sample = separate ? p : static_cast<int>(i % perPixel);
        const std::uint16_t v = page.Samples[pixel * s.SamplesPerPixel + sample];
        if (s.BitsPerSample == 16) {
          std::memcpy(row + i * 2, &v, 2);  // libtiff takes samples in the machine's order
        } else if (s.BitsPerSample == 8) {
          row[i] = static_cast<std::uint8_t>(v);
        } else {
          const std::uint64_t bit = i * s.BitsPerSample;
          // Packs from the high bit down: with 4 bits, sample 0 is shifted by 4 and sample 1 by 0.
          // This suits depths of 1, 2 and 4, where no sample crosses a byte, and the OR relies on
          // the rows starting as zeros.
          row[bit / 8] |= static_cast<std::uint8_t>((v & ((1u << s.BitsPerSample) - 1))
                                                    << (8 - s.BitsPerSample - bit % 8));
        }
      }
    }
  }
  return result;
}

// Order matters among the tags: libtiff checks or sizes some of them by those set before. The
// sample count comes before the extra samples, the depth before the colour map, and the
// compression before the tags its codec adds.
inline void WritePage(TIFF* tif, const TTIFFPage& page) {
  const TTIFFPageLayout& s = page.Layout;
  // Throws, so the page is abandoned at once; WriteTIFF closes the handle.
  auto fail = [](const char* what) { throw std::runtime_error(std::string("TIFF test writer: ") + what); };
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.Height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.SamplesPerPixel);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.BitsPerSample);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.Photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.PlanarConfig);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, s.Compression);
  if (s.Orientation != 0) TIFFSetField(tif, TIFFTAG_ORIENTATION, s.Orientation);
  if (s.FillOrder != 0) TIFFSetField(tif, TIFFTAG_FILLORDER, s.FillOrder);
  if (s.ExtraSample >= 0) {
    const std::uint16_t extra = static_cast<std::uint16_t>(s.ExtraSample);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  if (!s.ColorMap.empty()) {
    // The map holds three equal planes end to end, and libtiff takes a pointer to each.
    const std::size_t n = s.ColorMap.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, s.ColorMap.data(), s.ColorMap.data() + n, s.ColorMap.data() + 2 * n);
  }
  if (s.Compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, s.JpegQuality);
    // Makes libtiff's JPEG codec accept RGB rows and convert them to YCbCr itself.
    if (s.Photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  // Horizontal differencing works on whole-byte samples, so smaller depths go without it. libtiff
  // applies it, and the samples passed in stay plain values.
  if ((s.Compression == COMPRESSION_LZW || s.Compression == COMPRESSION_ADOBE_DEFLATE) && s.BitsPerSample >= 8)
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (s.TileSize != 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.TileSize);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, s.TileSize);
  } else {
    // The default is computed from the size, depth and layout already set on the handle.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.RowsPerStrip != 0 ? s.RowsPerStrip : TIFFDefaultStripSize(tif, 0));
  }

  const std::vector<std::string> planes = PackPlanes(page);
  const bool separate = s.PlanarConfig == PLANARCONFIG_SEPARATE;
  // All planes have the same size, so the first gives the row length. Height must not be 0.
  const std::size_t rowBytes = planes[0].size() / s.Height;
  for (std::size_t p = 0; p < planes.size(); ++p) {
    const auto* plane = reinterpret_cast<const std::uint8_t*>(planes[p].data());
    if (s.TileSize == 0) {
      std::vector<std::uint8_t> row(rowBytes);
      for (std::uint32_t y = 0; y < s.Height; ++y) {
        // libtiff may change the buffer it is given, for example when swapping bytes, so it gets a
        // copy and the packed plane stays intact.
        std::memcpy(row.data(), plane + y * rowBytes, rowBytes);
        if (TIFFWriteScanline(tif, row.data(), y, static_cast<std::uint16_t>(p)) < 0) fail("scan line not written");
      }
      continue;
    }
    const std::size_t pixelBits = std::size_t(separate ? 1 : s.SamplesPerPixel) * s.BitsPerSample;
    // Divides exactly because TileSize is a multiple of 16: even 16 one-bit pixels fill 2 whole
    // bytes. The same holds for the left offset of each tile.
    const std::size_t tileRow = s.TileSize * pixelBits / 8;
    std::vector<std::uint8_t> tile(tileRow * s.TileSize);
    for (std::uint32_t top = 0; top < s.Height; top += s.TileSize)
      for (std::uint32_t left = 0; left < s.Width; left += s.TileSize) {
        // Clears the previous tile's data, so the part of an edge tile outside the image is zero.
        std::fill(tile.begin(), tile.end(), 0);
        const std::size_t from = left * pixelBits / 8;
        // Cuts the copy at the right edge: for 20 RGB pixels of 8 bits and tiles of 16, the second
        // tile starts at byte 48 of 60 and takes 12 bytes, not 48.
        const std::size_t bytes = std::min(tileRow, rowBytes - from);
        for (std::uint32_t r = 0; r < s.TileSize && top + r < s.Height; ++r)
          std::memcpy(tile.data() + r * tileRow, plane + (top + r) * rowBytes + from, bytes);
        if (TIFFWriteTile(tif, tile.data(), left, top, 0, static_cast<std::uint16_t>(p)) < 0) fail("tile not written");
      }
  }
  // Ends this page and leaves the handle ready for the tags of the next.
  if (!TIFFWriteDirectory(tif)) fail("directory not written");
}

}  // namespace tiff_test_writer

// The pages as one TIFF file, little-endian ("II") or big-endian ("MM").
inline std::string WriteTIFF(const std::vector<TTIFFPage>& pages, bool bigEndian = false) {
  tiff_test_writer::TMemoryFile file;
  using F = tiff_test_writer::TMemoryFile;
  // In libtiff's mode string "b" after "w" means big-endian, not binary, and "l" means
  // little-endian. libtiff swaps samples where the file's order differs from the machine's.
  TIFF* tif = TIFFClientOpen("", bigEndian ? "wb" : "wl", &file, &F::Read, &F::Write, &F::Seek, &F::Close, &F::Size, &F::Map, &F::Unmap);
  if (tif == nullptr) throw std::runtime_error("TIFF test writer: libtiff did not open");
  try {
    for (const TTIFFPage& page : pages) tiff_test_writer::WritePage(tif, page);
  } catch (...) {
    // The handle is released before the exception goes on, while the file object it points to
    // still exists.
    TIFFClose(tif);
    throw;
  }
  // Closing flushes what libtiff still holds through the callbacks, so it must come before Bytes
  // is read.
  TIFFClose(tif);
  return file.Bytes;
}

// Wraps a single page in a list for the overload above, with the default little-endian order.
inline std::string WriteTIFF(const TTIFFPageLayout& layout, std::vector<std::uint16_t> samples) {
  return WriteTIFF(std::vector<TTIFFPage>{{layout, std::move(samples)}});
}
