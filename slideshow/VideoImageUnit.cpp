#include "slideshow/VideoImageUnit.h"

#include "framework/vcl/FileStream.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/Stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// libavformat reads through a buffer of this size.
constexpr int kIoBufferSize = 64 * 1024;

bool initialized = false;

// --- where the movie's bytes come from ---

// A seekable run of bytes that libavformat reads piecewise; offsets count
// from the movie's first byte. Reads beyond the byte budget fail.
class TVideoSource {
public:
  virtual ~TVideoSource() = default;
  // Answers the bytes moved, 0 at the end, or a negative AVERROR code.
  int ReadPacket(std::uint8_t* buffer, int size) {
    if (size <= 0) return 0;
    if (FBytesRead >= kMaxVideoBytesForFirstFrame) return AVERROR(EFBIG);
    const std::int64_t allowed = std::min<std::int64_t>(size, kMaxVideoBytesForFirstFrame - FBytesRead);
    const std::int64_t got = DoRead(buffer, allowed);
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    FBytesRead += got;
    return static_cast<int>(got);
  }
  // libavformat's seek: whence is SEEK_SET, SEEK_CUR, SEEK_END or AVSEEK_SIZE
  // (possibly with AVSEEK_FORCE); answers the new position or a negative code.
  std::int64_t SeekTo(std::int64_t offset, int whence) {
    whence &= ~AVSEEK_FORCE;
    const std::int64_t size = Size();
    if (whence == AVSEEK_SIZE) return size >= 0 ? size : AVERROR(ENOSYS);
    std::int64_t target;
    switch (whence) {
      case SEEK_SET: target = offset; break;
      case SEEK_CUR: target = FPosition + offset; break;
      case SEEK_END:
        if (size < 0) return AVERROR(ENOSYS);
        target = size + offset;
        break;
      default: return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    if (!DoSeek(target)) return AVERROR(EIO);
    FPosition = target;
    return target;
  }

protected:
  // Moves at most count bytes from the current position on.
  virtual std::int64_t DoRead(std::uint8_t* buffer, std::int64_t count) = 0;
  virtual bool DoSeek(std::int64_t position) = 0;
  virtual std::int64_t Size() = 0;

  std::int64_t FPosition = 0;

private:
  std::int64_t FBytesRead = 0;
};

// The rest of a stream from the position it had when the load began.
class TStreamVideoSource final : public TVideoSource {
public:
  explicit TStreamVideoSource(TStream* stream) : FStream(stream), FBase(stream->GetPosition()) {}

protected:
  std::int64_t DoRead(std::uint8_t* buffer, std::int64_t count) override {
    const std::int64_t got = FStream->Read(buffer, count);
    if (got > 0) FPosition += got;
    return got;
  }
  bool DoSeek(std::int64_t position) override { return FStream->Seek(FBase + position, soBeginning) >= 0; }
  std::int64_t Size() override {
    if (FSize < 0) FSize = std::max<std::int64_t>(FStream->GetSize() - FBase, 0);
    return FSize;
  }

private:
  TStream* FStream;
  std::int64_t FBase;
  std::int64_t FSize = -1;
};

class TMemoryVideoSource final : public TVideoSource {
public:
  TMemoryVideoSource(const void* data, std::size_t size)
      : FData(static_cast<const std::uint8_t*>(data)), FSize(static_cast<std::int64_t>(size)) {}

protected:
  std::int64_t DoRead(std::uint8_t* buffer, std::int64_t count) override {
    if (FPosition >= FSize) return 0;
    const std::int64_t moved = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FData + FPosition, static_cast<std::size_t>(moved));
    FPosition += moved;
    return moved;
  }
  // Positions past the end are allowed: reading there answers the end.
  bool DoSeek(std::int64_t) override { return true; }
  std::int64_t Size() override { return FSize; }

private:
  const std::uint8_t* FData;
  std::int64_t FSize;
};

// The callbacks run inside FFmpeg's C code: nothing may be thrown through it.
int ReadPacketCallback(void* opaque, std::uint8_t* buffer, int size) {
  try {
    return static_cast<TVideoSource*>(opaque)->ReadPacket(buffer, size);
  } catch (...) {
    return AVERROR(EIO);
  }
}

std::int64_t SeekCallback(void* opaque, std::int64_t offset, int whence) {
  try {
    return static_cast<TVideoSource*>(opaque)->SeekTo(offset, whence);
  } catch (...) {
    return AVERROR(EIO);
  }
}

// Demuxers of playlists and references open further files or addresses the
// movie names; a movie here is only its own bytes. Some open through the
// context's I/O hook, others (concat) through a context of their own that
// inherits only the protocol list: both are closed.
constexpr const char* kNoProtocol = "none";
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// --- FFmpeg's objects, freed with their owners ---

struct TIoContextDeleter {
  void operator()(AVIOContext* io) const {
    // The buffer may have been replaced by libavformat: free the current one.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct TFormatContextDeleter {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct TCodecContextDeleter {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct TPacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TFrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TScaleContextDeleter {
  void operator()(SwsContext* scale) const { sws_freeContext(scale); }
};
struct TDictionaryDeleter {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

using TIoContext = std::unique_ptr<AVIOContext, TIoContextDeleter>;
using TFormatContext = std::unique_ptr<AVFormatContext, TFormatContextDeleter>;
using TCodecContext = std::unique_ptr<AVCodecContext, TCodecContextDeleter>;
using TPacket = std::unique_ptr<AVPacket, TPacketDeleter>;
using TFrame = std::unique_ptr<AVFrame, TFrameDeleter>;
using TScaleContext = std::unique_ptr<SwsContext, TScaleContextDeleter>;
using TDictionary = std::unique_ptr<AVDictionary, TDictionaryDeleter>;

[[noreturn]] void Fail(const std::string& reason) { throw EInvalidGraphic("Ungültiges Video: " + reason); }

void CheckFrameSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
  if (!PictureSizeAllowed(width, height) || width * height > maxPixels) Fail("das Bild ist zu groß");
}

// Options for every decoder FFmpeg opens for us: no worker threads, and no
// buffers far beyond the size limit. The decoders apply their limit to
// scratch buffers too, which are larger than the frame (many times so for
// tiny frames): the frame itself is held to the exact limit by our checks.
TDictionary DecoderOptions(std::int64_t maxPixels) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "threads", "1", 0);
  const std::int64_t bufferPixels = std::min<std::int64_t>(std::max<std::int64_t>(4 * maxPixels, 1 << 20), INT32_MAX);
  av_dict_set_int(&options, "max_pixels", bufferPixels, 0);
  return TDictionary(options);
}

struct TFirstFrame {
  TBmpImage Image;
  double StreamLength = -1.0;
};

// The first video stream that is a moving picture; a cover picture only
// when the movie has nothing else. -1 when there is no video stream.
int FindVideoStream(const AVFormatContext* format) {
  int cover = -1;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) return static_cast<int>(i);
    if (cover < 0) cover = static_cast<int>(i);
  }
  return cover;
}

double StreamLengthOf(const AVFormatContext* format, const AVStream* stream) {
  double seconds = -1.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.num > 0 &&
      stream->time_base.den > 0)
    seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  return std::isfinite(seconds) && seconds >= 0.0 ? seconds : -1.0;
}

// Feeds the stream's packets to the decoder until it gives a frame; after
// the last packet (or the packet budget) the decoder gives what it holds.
bool DecodeFirstFrame(AVFormatContext* format, AVCodecContext* codec, int streamIndex, AVFrame* frame) {
  TPacket packet(av_packet_alloc());
  if (!packet) Fail("kein Speicher");
  int packets = 0;
  while (packets < kMaxVideoPacketsForFirstFrame) {
    if (av_read_frame(format, packet.get()) < 0) break;
    ++packets;
    if (packet->stream_index == streamIndex) {
      // A damaged packet is skipped: a later one may still decode.
      avcodec_send_packet(codec, packet.get());
      av_packet_unref(packet.get());
      // One packet in, everything out, so sending never meets a full decoder.
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) return true;
    } else {
      av_packet_unref(packet.get());
    }
  }
  if (avcodec_send_packet(codec, nullptr) < 0) return false;
  // A flushed decoder ends with AVERROR_EOF; errors on the way are bounded too.
  for (int attempt = 0; attempt < 64; ++attempt) {
    const int received = avcodec_receive_frame(codec, frame);
    if (received == 0) return true;
    if (received == AVERROR_EOF) return false;
  }
  return false;
}

// The scaler wants the full-range ("JPEG") YUV formats as their plain
// formats with the range said separately.
AVPixelFormat WithoutJpegRange(AVPixelFormat format, bool& fullRange) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: fullRange = true; return AV_PIX_FMT_YUV411P;
    default: return format;
  }
}

// A frame's enumerated colour facts are copied from the bitstream as they
// stand, also values no enumerator names; read as the plain int they are
// stored as, so such a value is never held in the enumeration type.
template <class TEnum>
int RawEnumValue(const TEnum& field) {
  static_assert(sizeof(TEnum) == sizeof(int));
  int value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

// The frame as 32-bit B,G,R,A rows at its own size, converted as the ffmpeg
// tool's scaler does by default (bicubic, the frame's colour matrix and range).
TBmpImage ConvertFrame(const AVFrame* frame, std::int64_t maxPixels) {
  CheckFrameSize(frame->width, frame->height, maxPixels);
  if (frame->width <= 0 || frame->height <= 0) Fail("das Bild ist leer");
  if (frame->format < 0 || frame->format >= AV_PIX_FMT_NB) Fail("unbekanntes Bildpunktformat");
  const int range = RawEnumValue(frame->color_range);
  bool fullRange = range == AVCOL_RANGE_JPEG;
  const AVPixelFormat pixelFormat = WithoutJpegRange(static_cast<AVPixelFormat>(frame->format), fullRange);
  if (sws_isSupportedInput(pixelFormat) <= 0) Fail("unbekanntes Bildpunktformat");
  TScaleContext scale(sws_getContext(frame->width, frame->height, pixelFormat, frame->width, frame->height,
                                     AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scale) Fail("das Bild kann nicht umgewandelt werden");

  int* inverseTable = nullptr;
  int* table = nullptr;
  int sourceRange = 0, destinationRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(scale.get(), &inverseTable, &sourceRange, &table, &destinationRange, &brightness,
                               &contrast, &saturation) >= 0) {
    int space = RawEnumValue(frame->colorspace);
    if (space < AVCOL_SPC_BT709 || space > AVCOL_SPC_BT2020_CL || space == AVCOL_SPC_YCGCO) space = AVCOL_SPC_BT470BG;
    const int* coefficients = sws_getCoefficients(space);
    if (fullRange || range != AVCOL_RANGE_UNSPECIFIED) sourceRange = fullRange;
    sws_setColorspaceDetails(scale.get(), coefficients, sourceRange, table, destinationRange, brightness, contrast,
                             saturation);
  }

  // The scaler may write past a row's last pixel: it fills a padded frame
  // of its own, and the rows are copied out of it.
  TFrame converted(av_frame_alloc());
  if (!converted) Fail("kein Speicher");
  converted->format = AV_PIX_FMT_BGRA;
  converted->width = frame->width;
  converted->height = frame->height;
  if (av_frame_get_buffer(converted.get(), 0) < 0) Fail("kein Speicher");
  const int rows = sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, converted->data,
                             converted->linesize);
  if (rows != frame->height) Fail("das Bild kann nicht umgewandelt werden");

  TBmpImage image;
  image.Width = frame->width;
  image.Height = frame->height;
  image.BitsPerPixel = 32;
  image.HasAlpha = true;
  const std::int64_t pitch = image.RowPitch();
  image.Pixels.resize(static_cast<std::size_t>(pitch * image.Height));
  const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 4;
  for (int y = 0; y < image.Height; ++y)
    std::memcpy(image.ScanLine(y), converted->data[0] + std::int64_t(y) * converted->linesize[0], rowBytes);
  return image;
}

TFirstFrame GrabFirstFrame(TVideoSource& source, const char* name, std::int64_t maxPixels) {
  // The I/O buffer belongs to the I/O context once that exists.
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) Fail("kein Speicher");
  TIoContext io(avio_alloc_context(buffer, kIoBufferSize, 0, &source, &ReadPacketCallback, nullptr, &SeekCallback));
  if (!io) {
    av_free(buffer);
    Fail("kein Speicher");
  }

  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) Fail("kein Speicher");
  opened->pb = io.get();
  opened->io_open = &RefuseNestedOpen;
  AVDictionary* openOptions = nullptr;
  av_dict_set(&openOptions, "protocol_whitelist", kNoProtocol, 0);
  // On failure avformat_open_input frees the context (not our I/O context).
  const int opening = avformat_open_input(&opened, name, nullptr, &openOptions);
  av_dict_free(&openOptions);
  if (opening < 0) Fail("die Datei kann nicht geöffnet werden");
  TFormatContext format(opened);

  // The stream's own facts first: its frame size is checked before any
  // decoder is opened on it.
  int streamIndex = FindVideoStream(format.get());
  if (streamIndex >= 0)
    CheckFrameSize(format->streams[streamIndex]->codecpar->width, format->streams[streamIndex]->codecpar->height,
                   maxPixels);

  // Some containers (MPEG program streams) tell their streams' formats only
  // through their packets. A failure here leaves the facts the header gave.
  {
    std::vector<AVDictionary*> options(format->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options) streamOptions = DecoderOptions(maxPixels).release();
    avformat_find_stream_info(format.get(), options.empty() ? nullptr : options.data());
    for (AVDictionary*& streamOptions : options) av_dict_free(&streamOptions);
  }

  streamIndex = FindVideoStream(format.get());
  if (streamIndex < 0) Fail("die Datei enthält keinen Videostrom");
  AVStream* stream = format->streams[streamIndex];
  CheckFrameSize(stream->codecpar->width, stream->codecpar->height, maxPixels);
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;

  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) Fail("kein Decoder für den Videostrom");
  TCodecContext codec(avcodec_alloc_context3(decoder));
  if (!codec) Fail("kein Speicher");
  if (avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) Fail("ungültige Stromparameter");
  codec->pkt_timebase = stream->time_base;
  AVDictionary* codecOptions = DecoderOptions(maxPixels).release();
  const int openResult = avcodec_open2(codec.get(), decoder, &codecOptions);
  av_dict_free(&codecOptions);
  if (openResult < 0) Fail("der Videostrom kann nicht dekodiert werden");

  TFrame frame(av_frame_alloc());
  if (!frame) Fail("kein Speicher");
  if (!DecodeFirstFrame(format.get(), codec.get(), streamIndex, frame.get())) Fail("kein Bild gefunden");

  TFirstFrame result;
  result.Image = ConvertFrame(frame.get(), maxPixels);
  result.StreamLength = StreamLengthOf(format.get(), stream);
  return result;
}

}  // namespace

TVideoImage::TVideoImage() : FMaxPixels(kMaxPicturePixels) { SetPixelFormat(pf32bit); }

void TVideoImage::SetMaxPixels(std::int64_t pixels) {
  FMaxPixels = std::clamp<std::int64_t>(pixels, 0, kMaxPicturePixels);
}

void TVideoImage::Assign(TPersistent* source) {
  Inherited::Assign(source);
  if (source != nullptr && source->InheritsFrom(ClassOf<TVideoImage>())) {
    const auto* other = static_cast<const TVideoImage*>(source);
    FLoaded = other->FLoaded;
    FStreamLength = other->FStreamLength;
  } else {
    FLoaded = false;
    FStreamLength = -1.0;
  }
}

void TVideoImage::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite | fmRegularFileOnly));
  TStreamVideoSource source(file.get());
  TFirstFrame first = GrabFirstFrame(source, fileName.c_str(), FMaxPixels);
  AssignBmpImage(std::move(first.Image));
  FLoaded = true;
  FStreamLength = first.StreamLength;
}

void TVideoImage::LoadFromStream(TStream* stream) {
  TStreamVideoSource source(stream);
  TFirstFrame first = GrabFirstFrame(source, "", FMaxPixels);
  AssignBmpImage(std::move(first.Image));
  FLoaded = true;
  FStreamLength = first.StreamLength;
}

void TVideoImage::LoadFromMemory(const void* data, std::size_t size) {
  TMemoryVideoSource source(data, size);
  TFirstFrame first = GrabFirstFrame(source, "", FMaxPixels);
  AssignBmpImage(std::move(first.Image));
  FLoaded = true;
  FStreamLength = first.StreamLength;
}

void InitializeVideoImage() {
  if (initialized) return;
  initialized = true;
  const TGraphicClass videoClass = ClassOf<TVideoImage>();
  TPicture::RegisterFileFormat("AVI", SAVIVideo, videoClass);
  TPicture::RegisterFileFormat("MOV", SQuicktimeVideo, videoClass);
  TPicture::RegisterFileFormat("MPG", SMPGVideo, videoClass);
  TPicture::RegisterFileFormat("MPEG", SMPGVideo, videoClass);
  TPicture::RegisterFileFormat("WMV", SWindowsMediaVideo, videoClass);
}

void FinalizeVideoImage() {
  if (!initialized) return;
  initialized = false;
  TPicture::UnregisterGraphicClass(ClassOf<TVideoImage>());
}
