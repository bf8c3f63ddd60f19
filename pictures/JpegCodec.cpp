#include "pictures/JpegCodec.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/Stream.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jpeglib.h>

// libjpeg reports fatal errors through error_exit, which must not return.
// Ours longjmps back to RunGuarded, the one place that calls setjmp; the C++
// caller then raises. Every step run under RunGuarded works on a plain job
// struct owned by the caller and holds no object with a destructor, so the
// jump skips nothing that needs cleaning up; buffers are owned by the caller
// and reach the steps as plain pointers.

namespace {

const char* const SInvalidJpeg = "Ungültiges JPEG-Bild: ";
const char* const SJpegWriteError = "JPEG-Bild kann nicht geschrieben werden: ";

struct TJpegErrorManager {
  jpeg_error_mgr Pub;  // first, so libjpeg's pointer is ours
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX + 64];
};

TJpegErrorManager* ErrorManagerOf(j_common_ptr info) { return reinterpret_cast<TJpegErrorManager*>(info->err); }

[[noreturn]] void Fail(j_common_ptr info, const char* message) {
  TJpegErrorManager* error = ErrorManagerOf(info);
  std::snprintf(error->Message, sizeof error->Message, "%s", message);
  std::longjmp(error->Jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr info) {
  TJpegErrorManager* error = ErrorManagerOf(info);
  (*info->err->format_message)(info, error->Message);
  std::longjmp(error->Jump, 1);
}

// Warnings (corrupt data, premature end) are neither shown nor fatal.
void OutputMessage(j_common_ptr) {}

void InitErrorManager(TJpegErrorManager& error) {
  jpeg_std_error(&error.Pub);
  error.Pub.error_exit = ErrorExit;
  error.Pub.output_message = OutputMessage;
  error.Message[0] = '\0';
}

// Answers false when libjpeg gave up inside step; the reason is in
// error->Message.
bool RunGuarded(TJpegErrorManager* error, void (*step)(void*), void* job) {
  if (setjmp(error->Jump) != 0) return false;
  step(job);
  return true;
}

// ---- decoding

struct TDecodeJob {
  jpeg_decompress_struct Info;
  TJpegErrorManager Error;
  jpeg_progress_mgr Progress;
  bool Created;
  const unsigned char* Data;
  unsigned long Size;
  int Denominator;
  bool Cmyk;
  // Set by the caller between the header and the pixels.
  std::uint8_t* Pixels;
  std::int64_t Pitch;
  std::uint8_t* CmykRow;
};

void CheckScanCount(j_common_ptr info) {
  if (!info->is_decompressor) return;
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  const std::int64_t scans = decompress->input_scan_number;
  if (scans > kMaxJpegScans ||
      scans * decompress->image_width * decompress->image_height > kMaxJpegScanPixels)
    Fail(info, "zu viele Scans");
}

void StartDecompress(TDecodeJob& job) {
  job.Info.err = &job.Error.Pub;
  jpeg_create_decompress(&job.Info);
  job.Created = true;
  job.Progress.progress_monitor = CheckScanCount;
  job.Info.progress = &job.Progress;
  // A progressive file keeps every coefficient of the picture; a forged
  // header of a few bytes could otherwise make libjpeg take gigabytes. This
  // is room for a 4:2:0 picture of the largest size allowed.
  job.Info.mem->max_memory_to_use = static_cast<long>(3 * kMaxPicturePixels);
  jpeg_mem_src(&job.Info, job.Data, job.Size);
}

void ReadHeaderStep(void* data) {
  TDecodeJob& job = *static_cast<TDecodeJob*>(data);
  StartDecompress(job);
  jpeg_read_header(&job.Info, TRUE);
}

void PrepareDecodeStep(void* data) {
  TDecodeJob& job = *static_cast<TDecodeJob*>(data);
  ReadHeaderStep(data);
  jpeg_decompress_struct& info = job.Info;
  job.Cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = job.Cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(job.Denominator);
  jpeg_calc_output_dimensions(&info);
  if (info.output_components != (job.Cmyk ? 4 : 3)) Fail(reinterpret_cast<j_common_ptr>(&info), "nicht unterstützter Farbraum");
}

// libjpeg takes its own memory here (a progressive file's coefficients),
// before the caller makes the output, so a refusal costs nothing.
void StartDecodeStep(void* data) {
  TDecodeJob& job = *static_cast<TDecodeJob*>(data);
  jpeg_start_decompress(&job.Info);
  if (job.Info.output_components != (job.Cmyk ? 4 : 3))
    Fail(reinterpret_cast<j_common_ptr>(&job.Info), "nicht unterstützter Farbraum");
}

// Adobe applications store CMYK inverted (0 = full ink); plain CMYK files
// store the ink.
void CmykRowToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    bgr[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
  }
}

void DecodePixelsStep(void* data) {
  TDecodeJob& job = *static_cast<TDecodeJob*>(data);
  jpeg_decompress_struct& info = job.Info;
  constexpr int kRowsAtOnce = 16;
  JSAMPROW rows[kRowsAtOnce];
  while (info.output_scanline < info.output_height) {
    const JDIMENSION y = info.output_scanline;
    if (job.Cmyk) {
      rows[0] = job.CmykRow;
      if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
      CmykRowToBgr(job.CmykRow, job.Pixels + y * job.Pitch, info.output_width, info.saw_Adobe_marker);
    } else {
      const JDIMENSION count = std::min<JDIMENSION>(kRowsAtOnce, info.output_height - y);
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = job.Pixels + (y + i) * job.Pitch;
      if (jpeg_read_scanlines(&info, rows, count) == 0) break;
    }
  }
  // No jpeg_finish_decompress: the picture is complete, and whatever follows
  // the last row (a damaged end, trailing garbage) must not undo it.
}

// Frees libjpeg's state when the caller leaves, also by an exception.
class TDecompressOwner {
public:
  explicit TDecompressOwner(TDecodeJob& job) : FJob(job) {}
  ~TDecompressOwner() {
    if (FJob.Created) jpeg_destroy_decompress(&FJob.Info);
  }
  TDecompressOwner(const TDecompressOwner&) = delete;
  TDecompressOwner& operator=(const TDecompressOwner&) = delete;

private:
  TDecodeJob& FJob;
};

void InitDecodeJob(TDecodeJob& job, std::string_view data, int denominator) {
  InitErrorManager(job.Error);
  job.Data = reinterpret_cast<const unsigned char*>(data.data());
  job.Size = static_cast<unsigned long>(data.size());
  job.Denominator = denominator;
}

[[noreturn]] void RaiseInvalid(const char* reason) { throw EInvalidGraphic(std::string(SInvalidJpeg) + reason); }

void RunDecodeStep(TDecodeJob& job, void (*step)(void*)) {
  if (!RunGuarded(&job.Error, step, &job)) RaiseInvalid(job.Error.Message);
}

// ---- encoding

struct TEncodeJob {
  jpeg_compress_struct Info;
  TJpegErrorManager Error;
  jpeg_destination_mgr Destination;
  bool Created;
  // The output, grown with realloc; freed by the caller.
  unsigned char* Buffer;
  std::size_t Capacity;
  std::size_t Used;
  const std::uint8_t* Pixels;
  std::int64_t Pitch;
  JDIMENSION Width;
  JDIMENSION Height;
  TJpegEncodeSettings Settings;
};

TEncodeJob& EncodeJobOf(j_compress_ptr info) {
  // The destination manager is a member of the job.
  return *reinterpret_cast<TEncodeJob*>(reinterpret_cast<char*>(info->dest) - offsetof(TEncodeJob, Destination));
}

void GrowOutput(j_compress_ptr info, std::size_t capacity) {
  TEncodeJob& job = EncodeJobOf(info);
  auto* grown = static_cast<unsigned char*>(std::realloc(job.Buffer, capacity));
  if (grown == nullptr) Fail(reinterpret_cast<j_common_ptr>(info), "zu wenig Speicher");
  const std::size_t used = job.Capacity - job.Destination.free_in_buffer;
  job.Buffer = grown;
  job.Capacity = capacity;
  job.Destination.next_output_byte = grown + used;
  job.Destination.free_in_buffer = capacity - used;
}

void InitDestination(j_compress_ptr info) {
  TEncodeJob& job = EncodeJobOf(info);
  job.Destination.free_in_buffer = 0;
  GrowOutput(info, 65536);
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  TEncodeJob& job = EncodeJobOf(info);
  // libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
  job.Destination.free_in_buffer = 0;
  GrowOutput(info, job.Capacity * 2);
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  TEncodeJob& job = EncodeJobOf(info);
  job.Used = job.Capacity - job.Destination.free_in_buffer;
}

J_COLOR_SPACE JpegColorSpace(std::uint8_t setting) {
  switch (setting) {
    case 0:
      return JCS_RGB;
    case 1:
      return JCS_GRAYSCALE;
    default:
      return JCS_YCbCr;
  }
}

J_DCT_METHOD JpegDctMethod(std::uint8_t setting) {
  switch (setting) {
    case 0:
      return JDCT_ISLOW;
    case 1:
      return JDCT_IFAST;
    default:
      return JDCT_FLOAT;
  }
}

void EncodeStep(void* data) {
  TEncodeJob& job = *static_cast<TEncodeJob*>(data);
  jpeg_compress_struct& info = job.Info;
  info.err = &job.Error.Pub;
  jpeg_create_compress(&info);
  job.Created = true;
  job.Destination.init_destination = InitDestination;
  job.Destination.empty_output_buffer = EmptyOutputBuffer;
  job.Destination.term_destination = TermDestination;
  info.dest = &job.Destination;

  info.image_width = job.Width;
  info.image_height = job.Height;
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  const TJpegEncodeSettings& settings = job.Settings;
  jpeg_set_colorspace(&info, JpegColorSpace(settings.ColorSpace));
  jpeg_set_quality(&info, std::clamp(settings.Quality, 1, 100), TRUE);
  info.dct_method = JpegDctMethod(settings.DctMethod);
  info.optimize_coding = settings.OptimalHuffman ? TRUE : FALSE;
  info.smoothing_factor = std::clamp(settings.Smoothing, 0, 100);
  // After the colour space: the scan script depends on it.
  if (settings.Progressive) jpeg_simple_progression(&info);

  jpeg_start_compress(&info, TRUE);
  constexpr int kRowsAtOnce = 16;
  JSAMPROW rows[kRowsAtOnce];
  while (info.next_scanline < info.image_height) {
    const JDIMENSION y = info.next_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(kRowsAtOnce, info.image_height - y);
    // libjpeg's row type is not const; it only reads the rows.
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = const_cast<std::uint8_t*>(job.Pixels + (y + i) * job.Pitch);
    jpeg_write_scanlines(&info, rows, count);
  }
  jpeg_finish_compress(&info);
}

class TCompressOwner {
public:
  explicit TCompressOwner(TEncodeJob& job) : FJob(job) {}
  ~TCompressOwner() {
    if (FJob.Created) jpeg_destroy_compress(&FJob.Info);
    std::free(FJob.Buffer);
  }
  TCompressOwner(const TCompressOwner&) = delete;
  TCompressOwner& operator=(const TCompressOwner&) = delete;

private:
  TEncodeJob& FJob;
};

// Encodes into job.Buffer (job.Used bytes); the owner frees it.
void RunEncode(TEncodeJob& job, const TBitmap& bitmap, const TJpegEncodeSettings& settings) {
  if (bitmap.PixelFormat() != pf24bit)
    throw EInvalidGraphicOperation("JPEG-Bilder werden aus 24-Bit-Bitmaps geschrieben");
  InitErrorManager(job.Error);
  job.Settings = settings;
  job.Width = static_cast<JDIMENSION>(bitmap.Width());
  job.Height = static_cast<JDIMENSION>(bitmap.Height());
  if (!bitmap.Empty()) {
    job.Pixels = bitmap.ScanLine(0);
    job.Pitch = bitmap.RowPitch();
  }
  if (!RunGuarded(&job.Error, EncodeStep, &job)) throw EInvalidGraphic(std::string(SJpegWriteError) + job.Error.Message);
}

}  // namespace

TJpegHeader ReadJpegHeader(std::string_view data) {
  TDecodeJob job{};
  InitDecodeJob(job, data, 1);
  TDecompressOwner owner(job);
  RunDecodeStep(job, ReadHeaderStep);
  TJpegHeader header;
  header.Width = static_cast<std::int32_t>(std::min<JDIMENSION>(job.Info.image_width, INT32_MAX));
  header.Height = static_cast<std::int32_t>(std::min<JDIMENSION>(job.Info.image_height, INT32_MAX));
  header.Components = job.Info.num_components;
  header.Progressive = job.Info.progressive_mode != FALSE;
  return header;
}

std::int32_t JpegScaledSide(std::int32_t side, int denominator) {
  if (denominator <= 1 || side <= 0) return side;
  return static_cast<std::int32_t>((std::int64_t(side) + denominator - 1) / denominator);
}

TBmpImage DecodeJpeg(std::string_view data, int denominator) {
  if (std::find(std::begin(kJpegScaleDenominators), std::end(kJpegScaleDenominators), denominator) ==
      std::end(kJpegScaleDenominators))
    throw EInvalidGraphicOperation("JPEG-Bilder werden nur auf 1/1, 1/2, 1/4 oder 1/8 verkleinert");
  if (data.size() > std::numeric_limits<unsigned long>::max()) RaiseInvalid("zu groß");

  TDecodeJob job{};
  InitDecodeJob(job, data, denominator);
  TDecompressOwner owner(job);
  RunDecodeStep(job, PrepareDecodeStep);
  // libjpeg sizes its buffers (for progressive files: the whole picture's
  // coefficients) by the full size, so that is what the limits apply to.
  if (!PictureSizeAllowed(job.Info.image_width, job.Info.image_height)) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "zu groß (%u x %u)", job.Info.image_width, job.Info.image_height);
    RaiseInvalid(reason);
  }
  RunDecodeStep(job, StartDecodeStep);

  TBmpImage image;
  image.Width = static_cast<std::int32_t>(job.Info.output_width);
  image.Height = static_cast<std::int32_t>(job.Info.output_height);
  image.BitsPerPixel = 24;
  image.Pixels.assign(static_cast<std::size_t>(image.RowPitch() * image.Height), 0);
  std::vector<std::uint8_t> cmykRow(job.Cmyk ? std::size_t(job.Info.output_width) * 4 : 0);
  job.Pixels = image.Pixels.data();
  job.Pitch = image.RowPitch();
  job.CmykRow = cmykRow.data();
  RunDecodeStep(job, DecodePixelsStep);
  return image;
}

std::string EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings) {
  TEncodeJob job{};
  TCompressOwner owner(job);
  RunEncode(job, bitmap, settings);
  return std::string(reinterpret_cast<const char*>(job.Buffer), job.Used);
}

void EncodeJpeg(const TBitmap& bitmap, const TJpegEncodeSettings& settings, TStream& stream) {
  TEncodeJob job{};
  TCompressOwner owner(job);
  RunEncode(job, bitmap, settings);
  stream.WriteBuffer(job.Buffer, static_cast<std::int64_t>(job.Used));
}
