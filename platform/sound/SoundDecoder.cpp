#include "platform/sound/SoundDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/sound/SoundFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

bool IsWebAddress(const std::string& name) {
  auto startsWith = [&name](const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    if (name.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

namespace {

// The audio containers a sound may come in. Others (play lists, video
// containers, images) are refused even when FFmpeg would take them.
constexpr const char* kSoundFormats =
    "wav,w64,aiff,mp3,ogg,flac,asf,mov,mp4,m4a,3gp,3g2,mj2,aac,au,caf,matroska,webm,wv,ape,mpc,mpc8,tta,voc";
constexpr const char* kWebProtocols = "http,https,tcp,tls";
// Connect and read timeouts of web addresses (microseconds).
constexpr const char* kWebTimeout = "10000000";
// Output frames decoded ahead per refill.
constexpr int kRefillFrames = 4096;
// Packets decoded before a seek target when seeking through the packet
// index: MPEG audio needs earlier frames for its bit reservoir and overlap.
constexpr std::size_t kIndexPreroll = 10;

// FFmpeg opens the sound itself through the context's I/O hook, and so would
// a container opening further files; the hook lets the first open through.
struct TSoundOpenGate {
  std::string Url;
  bool Used = false;
  int (*DefaultOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
};

int OpenOnlyTheSound(AVFormatContext* format, AVIOContext** io, const char* url, int flags, AVDictionary** options) {
  auto* gate = static_cast<TSoundOpenGate*>(format->opaque);
  if (gate == nullptr || gate->Used || gate->DefaultOpen == nullptr || url == nullptr || gate->Url != url)
    return AVERROR(EPERM);
  gate->Used = true;
  return gate->DefaultOpen(format, io, url, flags, options);
}

// A local file is read through its checked descriptor (see SoundFile.h).
constexpr int kSoundFileBuffer = 64 * 1024;

int ReadSoundFileBytes(void* opaque, std::uint8_t* buffer, int size) {
  const int descriptor = static_cast<TSoundFile*>(opaque)->Descriptor();
  while (true) {
    const ssize_t got = ::read(descriptor, buffer, std::size_t(size));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

std::int64_t SeekSoundFileBytes(void* opaque, std::int64_t offset, int whence) {
  const int descriptor = static_cast<TSoundFile*>(opaque)->Descriptor();
  if ((whence & AVSEEK_SIZE) != 0) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 ? std::int64_t(status.st_size) : AVERROR(errno);
  }
  const off_t moved = ::lseek(descriptor, offset, whence & ~AVSEEK_FORCE);
  return moved < 0 ? AVERROR(errno) : std::int64_t(moved);
}

struct TSoundFormatDeleter {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct TSoundCodecDeleter {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct TSoundPacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct TSoundFrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct TSoundResamplerDeleter {
  void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct TSoundIoDeleter {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

[[noreturn]] void FailSound(const std::string& name, const std::string& reason) {
  throw ESoundError("Der Klang \"" + name + "\" kann nicht geöffnet werden: " + reason);
}

// One packet of an accurately scanned MPEG audio file.
struct TPacketIndexEntry {
  std::int64_t Position;  // byte position in the file
  std::int64_t RawStart;  // decoder output samples before it, padding included
};

}  // namespace

struct TSoundDecoder::TState {
  std::string Name;
  int OutputRate = 44100;
  const std::atomic<bool>* Abort = nullptr;
  // Only while opening: the caller's flag may not outlive the open.
  const std::atomic<bool>* CancelOpen = nullptr;
  TSoundOpenGate OpenGate;
  // A local file and FFmpeg's reader over it; they outlive the format.
  std::unique_ptr<TSoundFile> File;
  std::unique_ptr<AVIOContext, TSoundIoDeleter> Io;
  std::unique_ptr<AVFormatContext, TSoundFormatDeleter> Format;
  std::unique_ptr<AVCodecContext, TSoundCodecDeleter> Codec;
  std::unique_ptr<AVPacket, TSoundPacketDeleter> Packet;
  std::unique_ptr<AVFrame, TSoundFrameDeleter> Frame;
  std::unique_ptr<SwrContext, TSoundResamplerDeleter> Resampler;
  AVStream* Stream = nullptr;
  int SourceRate = 0;
  int SourceChannels = 0;
  // The format the resampler was set up for.
  int ResamplerFormat = -1;
  int ResamplerRate = 0;
  int ResamplerChannels = 0;
  int OutChannels = 2;  // 1: mono sources are converted once and doubled

  // The accurate scan of MPEG audio.
  std::vector<TPacketIndexEntry> Index;
  std::int64_t StartSkip = 0;     // samples the decoder drops at the start
  std::int64_t TotalSamples = -1;  // decoded samples of the whole file, when known

  // Samples (in the file's rate, counted from the first decoded sample) are
  // dropped below this.
  std::int64_t DiscardUntil = 0;
  // The timestamp of the first decoded sample (source samples): frame
  // timestamps minus this count decoded samples.
  std::int64_t PtsOrigin = AV_NOPTS_VALUE;
  // Decoded-sample counter for frames without timestamps.
  std::int64_t NextSample = 0;
  // The packet index entry to use for the next packet read.
  std::int64_t NextRawStart = 0;

  std::vector<std::int16_t> Fifo;  // converted frames, interleaved stereo
  std::size_t FifoStart = 0;       // frames already taken
  std::int64_t OutputPosition = 0;  // frames delivered since the last seek, at OutputRate
  std::int64_t SeekBaseMs = 0;      // the time of the last seek

  // Set while a seek decodes its first frame, which records where it landed.
  bool WatchLanding = false;
  std::int64_t LandedAt = AV_NOPTS_VALUE;

  bool DemuxEnded = false;
  bool DecoderDrained = false;
  bool ResamplerDrained = false;
  bool Ended = false;

  std::int64_t FifoFrames() const {
    return static_cast<std::int64_t>(Fifo.size() / 2) - static_cast<std::int64_t>(FifoStart);
  }

  void Open(const std::string& name, bool accurate);
  // FFmpeg's interrupt callback: a waiting network read gives up.
  static int Interrupted(void* opaque) {
    const auto* state = static_cast<const TState*>(opaque);
    return (state->Abort != nullptr && state->Abort->load()) ||
                   (state->CancelOpen != nullptr && state->CancelOpen->load())
               ? 1
               : 0;
  }
  void ScanPackets();
  bool RewindToStart();
  bool ReadPacket();
  void SetPacketStamp();
  bool Refill();
  void TakeFrame(AVFrame* frame);
  void Convert(const std::uint8_t** data, int samples);
  void EnsureResampler(const AVFrame* frame);
  void DrainResampler();
  void ResetPipeline();
  std::int64_t FrameStart(const AVFrame* frame);
  bool Seek(std::int64_t ms);
};

void TSoundDecoder::TState::Open(const std::string& name, bool accurate) {
  Name = name;
  const bool web = IsWebAddress(name);
  if (!web) {
    File = std::make_unique<TSoundFile>(name);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kSoundFileBuffer));
    if (buffer == nullptr) FailSound(name, "kein Speicher");
    Io.reset(avio_alloc_context(buffer, kSoundFileBuffer, 0, File.get(), &ReadSoundFileBytes, nullptr,
                                &SeekSoundFileBytes));
    if (!Io) {
      av_free(buffer);
      FailSound(name, "kein Speicher");
    }
  }
  AVFormatContext* opened = avformat_alloc_context();
  if (opened == nullptr) FailSound(name, "kein Speicher");
  // A local file comes through our reader: the gate lets nothing open, so a
  // container cannot reach further files. A web address opens once.
  OpenGate.Url = name;
  OpenGate.Used = !web;
  OpenGate.DefaultOpen = opened->io_open;
  opened->opaque = &OpenGate;
  opened->io_open = &OpenOnlyTheSound;
  if (Io) {
    opened->pb = Io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  opened->interrupt_callback.callback = &TState::Interrupted;
  opened->interrupt_callback.opaque = this;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", web ? kWebProtocols : "", 0);
  av_dict_set(&options, "format_whitelist", kSoundFormats, 0);
  if (web) {
    av_dict_set(&options, "timeout", kWebTimeout, 0);
    av_dict_set(&options, "rw_timeout", kWebTimeout, 0);
    av_dict_set(&options, "tls_verify", "1", 0);
    av_dict_set(&options, "reconnect", "0", 0);
  }
  const int result = avformat_open_input(&opened, OpenGate.Url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) FailSound(name, "kein lesbares Klangformat");
  Format.reset(opened);

  if (avformat_find_stream_info(Format.get(), nullptr) < 0) FailSound(name, "keine Stromdaten");
  const int index = av_find_best_stream(Format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) FailSound(name, "kein Tonstrom");
  Stream = Format->streams[index];
  for (unsigned i = 0; i < Format->nb_streams; ++i)
    if (static_cast<int>(i) != index) Format->streams[i]->discard = AVDISCARD_ALL;

  const AVCodec* decoder = avcodec_find_decoder(Stream->codecpar->codec_id);
  if (decoder == nullptr) FailSound(name, "kein Decoder");
  Codec.reset(avcodec_alloc_context3(decoder));
  if (!Codec || avcodec_parameters_to_context(Codec.get(), Stream->codecpar) < 0) FailSound(name, "kein Decoder");
  Codec->pkt_timebase = Stream->time_base;
  AVDictionary* codecOptions = nullptr;
  av_dict_set(&codecOptions, "threads", "1", 0);
  const int opening = avcodec_open2(Codec.get(), decoder, &codecOptions);
  av_dict_free(&codecOptions);
  if (opening < 0) FailSound(name, "der Decoder startet nicht");
  SourceRate = Codec->sample_rate;
  SourceChannels = Codec->ch_layout.nb_channels;
  if (SourceRate <= 0 || SourceRate > 1'000'000 || SourceChannels <= 0) FailSound(name, "ungültiges Tonformat");
  OutChannels = SourceChannels == 1 ? 1 : 2;

  Packet.reset(av_packet_alloc());
  Frame.reset(av_frame_alloc());
  if (!Packet || !Frame) FailSound(name, "kein Speicher");

  const bool mpegAudio = std::strcmp(Format->iformat->name, "mp3") == 0;
  if (accurate && mpegAudio && !web) ScanPackets();
  if (TotalSamples < 0 && Stream->duration != AV_NOPTS_VALUE && Stream->duration > 0) {
    TotalSamples = av_rescale_q(Stream->duration, Stream->time_base, AVRational{1, SourceRate});
  } else if (TotalSamples < 0 && Format->duration != AV_NOPTS_VALUE && Format->duration > 0) {
    TotalSamples = av_rescale_q(Format->duration, AV_TIME_BASE_Q, AVRational{1, SourceRate});
  }
  // Decode the first frames now: a file that opens but does not decode is
  // refused here, and the first frame's timestamp anchors later seeks.
  if (!Refill() && FifoFrames() == 0 && !Ended) FailSound(name, "keine Tondaten");
}

// Reads every packet once: their durations less the samples the decoder is
// told to drop give the exact length, and their positions the seek index.
void TSoundDecoder::TState::ScanPackets() {
  std::int64_t raw = 0;
  std::int64_t total = 0;
  bool first = true;
  while (av_read_frame(Format.get(), Packet.get()) >= 0) {
    if (Packet->stream_index == Stream->index) {
      std::int64_t duration = Packet->duration;
      if (duration > 0)
        duration = av_rescale_q(duration, Stream->time_base, AVRational{1, SourceRate});
      else
        duration = 0;
      std::int64_t skip = 0;
      std::int64_t discard = 0;
      std::size_t size = 0;
      if (const std::uint8_t* side = av_packet_get_side_data(Packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
          side != nullptr && size >= 10) {
        skip = side[0] | (side[1] << 8) | (side[2] << 16) | (std::int64_t(side[3]) << 24);
        discard = side[4] | (side[5] << 8) | (side[6] << 16) | (std::int64_t(side[7]) << 24);
      }
      if (first) StartSkip = std::min(skip, duration);
      first = false;
      if (Packet->pos >= 0) Index.push_back({Packet->pos, raw});
      raw += duration;
      total += std::max<std::int64_t>(0, duration - skip - discard);
    }
    av_packet_unref(Packet.get());
  }
  if (Index.empty()) return;
  // The positions must rise for the lookup; a file whose do not gets no index.
  for (std::size_t i = 1; i < Index.size(); ++i)
    if (Index[i].Position <= Index[i - 1].Position) {
      Index.clear();
      break;
    }
  TotalSamples = total;
  RewindToStart();
}

bool TSoundDecoder::TState::RewindToStart() {
  NextRawStart = 0;
  NextSample = 0;
  if (!Index.empty()) return av_seek_frame(Format.get(), Stream->index, Index.front().Position, AVSEEK_FLAG_BYTE) >= 0;
  if (av_seek_frame(Format.get(), Stream->index, Stream->start_time != AV_NOPTS_VALUE ? Stream->start_time : 0,
                    AVSEEK_FLAG_BACKWARD) >= 0)
    return true;
  return av_seek_frame(Format.get(), Stream->index, 0, AVSEEK_FLAG_BYTE) >= 0;
}

bool TSoundDecoder::TState::ReadPacket() {
  while (true) {
    const int result = av_read_frame(Format.get(), Packet.get());
    if (result < 0) return false;
    if (Packet->stream_index == Stream->index) {
      SetPacketStamp();
      return true;
    }
    av_packet_unref(Packet.get());
  }
}

// With a packet index, each packet is stamped with its place in the scan, so
// the frames' timestamps count samples exactly after any seek.
void TSoundDecoder::TState::SetPacketStamp() {
  if (Index.empty()) return;
  std::int64_t raw = NextRawStart;
  if (Packet->pos >= 0) {
    const auto found = std::lower_bound(Index.begin(), Index.end(), Packet->pos,
                                        [](const TPacketIndexEntry& entry, std::int64_t pos) { return entry.Position < pos; });
    if (found != Index.end() && found->Position == Packet->pos) raw = found->RawStart;
  }
  const std::int64_t duration =
      Packet->duration > 0 ? av_rescale_q(Packet->duration, Stream->time_base, AVRational{1, SourceRate}) : 0;
  NextRawStart = raw + duration;
  Packet->pts = Packet->dts = av_rescale_q(raw, AVRational{1, SourceRate}, Stream->time_base);
}

// The decoded-sample index of a frame's first sample.
std::int64_t TSoundDecoder::TState::FrameStart(const AVFrame* frame) {
  std::int64_t pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) return NextSample;
  pts = av_rescale_q(pts, Stream->time_base, AVRational{1, frame->sample_rate > 0 ? frame->sample_rate : SourceRate});
  if (!Index.empty()) return pts - StartSkip;
  if (PtsOrigin == AV_NOPTS_VALUE) PtsOrigin = pts;
  return pts - PtsOrigin;
}

void TSoundDecoder::TState::EnsureResampler(const AVFrame* frame) {
  const int channels = frame->ch_layout.nb_channels;
  if (Resampler && frame->format == ResamplerFormat && frame->sample_rate == ResamplerRate &&
      channels == ResamplerChannels)
    return;
  if (channels <= 0 || frame->sample_rate <= 0) throw ESoundError("ungültiger Tonrahmen");
  SwrContext* resampler = nullptr;
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, OutChannels);
  AVChannelLayout inLayout;
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&inLayout, channels);
  else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
    throw ESoundError("kein Speicher");
  const int made = swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, OutputRate, &inLayout,
                                       static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (made < 0 || resampler == nullptr) throw ESoundError("der Umsetzer startet nicht");
  std::unique_ptr<SwrContext, TSoundResamplerDeleter> owned(resampler);
  if (swr_init(resampler) < 0) throw ESoundError("der Umsetzer startet nicht");
  // A format change mid-stream: what the old one still holds comes first.
  if (Resampler) DrainResampler();
  Resampler = std::move(owned);
  ResamplerDrained = false;
  ResamplerFormat = frame->format;
  ResamplerRate = frame->sample_rate;
  ResamplerChannels = channels;
}

void TSoundDecoder::TState::Convert(const std::uint8_t** data, int samples) {
  const int room = swr_get_out_samples(Resampler.get(), samples);
  if (room < 0) throw ESoundError("Umsetzungsfehler");
  std::vector<std::int16_t> converted(static_cast<std::size_t>(room) * OutChannels + OutChannels);
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(converted.data());
  const int got = swr_convert(Resampler.get(), &out, room + 1, data, samples);
  if (got < 0) throw ESoundError("Umsetzungsfehler");
  // Frames delivered so far were taken; compact before growing.
  if (FifoStart > 0 && FifoStart * 2 >= Fifo.size() / 2) {
    Fifo.erase(Fifo.begin(), Fifo.begin() + static_cast<std::ptrdiff_t>(FifoStart * 2));
    FifoStart = 0;
  }
  if (OutChannels == 2) {
    Fifo.insert(Fifo.end(), converted.begin(), converted.begin() + got * 2);
  } else {
    Fifo.reserve(Fifo.size() + static_cast<std::size_t>(got) * 2);
    for (int i = 0; i < got; ++i) {
      Fifo.push_back(converted[static_cast<std::size_t>(i)]);
      Fifo.push_back(converted[static_cast<std::size_t>(i)]);
    }
  }
}

void TSoundDecoder::TState::DrainResampler() {
  if (!Resampler || ResamplerDrained) return;
  ResamplerDrained = true;
  while (true) {
    const std::int64_t before = FifoFrames();
    Convert(nullptr, 0);
    if (FifoFrames() == before) break;
  }
}

// Drops what lies before the discard point or past the known end, and
// converts the rest.
void TSoundDecoder::TState::TakeFrame(AVFrame* frame) {
  const std::int64_t start = FrameStart(frame);
  if (WatchLanding && LandedAt == AV_NOPTS_VALUE) LandedAt = start;
  std::int64_t first = 0;
  std::int64_t last = frame->nb_samples;
  NextSample = start + frame->nb_samples;
  if (start < DiscardUntil) first = std::min<std::int64_t>(last, DiscardUntil - start);
  if (!Index.empty() && TotalSamples >= 0 && start + last > TotalSamples)
    last = std::max<std::int64_t>(first, TotalSamples - start);
  if (first >= last) return;
  EnsureResampler(frame);
  const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
  const int channels = frame->ch_layout.nb_channels;
  const std::uint8_t* planes[AV_NUM_DATA_POINTERS] = {};
  if (av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format))) {
    if (channels > AV_NUM_DATA_POINTERS && frame->extended_data == nullptr) throw ESoundError("ungültiger Tonrahmen");
    std::vector<const std::uint8_t*> many(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c) many[static_cast<std::size_t>(c)] = frame->extended_data[c] + first * bytesPerSample;
    Convert(many.data(), static_cast<int>(last - first));
    return;
  }
  planes[0] = frame->extended_data[0] + first * bytesPerSample * channels;
  Convert(planes, static_cast<int>(last - first));
}

// Decodes until some frames are in the queue or the sound has ended. False
// at the end.
bool TSoundDecoder::TState::Refill() {
  const std::int64_t wanted = FifoFrames() + kRefillFrames;
  while (FifoFrames() < wanted) {
    const int received = avcodec_receive_frame(Codec.get(), Frame.get());
    if (received == 0) {
      TakeFrame(Frame.get());
      av_frame_unref(Frame.get());
      continue;
    }
    if (received == AVERROR_EOF) {
      DecoderDrained = true;
      DrainResampler();
      Ended = FifoFrames() == 0;
      return FifoFrames() > 0;
    }
    if (received != AVERROR(EAGAIN)) throw ESoundError("Decodierfehler");
    if (DemuxEnded) {
      // The decoder wants input it will not get: flush it.
      avcodec_send_packet(Codec.get(), nullptr);
      continue;
    }
    if (!ReadPacket()) {
      DemuxEnded = true;
      avcodec_send_packet(Codec.get(), nullptr);
      continue;
    }
    const int sent = avcodec_send_packet(Codec.get(), Packet.get());
    av_packet_unref(Packet.get());
    // A damaged packet is skipped, as players do.
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) throw ESoundError("Decodierfehler");
  }
  return true;
}

void TSoundDecoder::TState::ResetPipeline() {
  avcodec_flush_buffers(Codec.get());
  Resampler.reset();
  ResamplerFormat = -1;
  ResamplerDrained = false;
  Fifo.clear();
  FifoStart = 0;
  DemuxEnded = DecoderDrained = Ended = false;
}

bool TSoundDecoder::TState::Seek(std::int64_t ms) {
  if (ms < 0) ms = 0;
  const std::int64_t target = av_rescale(ms, SourceRate, 1000);
  ResetPipeline();
  OutputPosition = 0;
  SeekBaseMs = ms;
  DiscardUntil = target;
  if (TotalSamples >= 0 && target >= TotalSamples && !Index.empty()) {
    Ended = true;
    return true;
  }
  bool moved = false;
  if (!Index.empty()) {
    // The packet whose samples hold the target, some packets earlier.
    const std::int64_t raw = target + StartSkip;
    auto found = std::upper_bound(Index.begin(), Index.end(), raw,
                                  [](std::int64_t value, const TPacketIndexEntry& entry) { return value < entry.RawStart; });
    std::size_t at = found == Index.begin() ? 0 : static_cast<std::size_t>(found - Index.begin()) - 1;
    at = at > kIndexPreroll ? at - kIndexPreroll : 0;
    moved = av_seek_frame(Format.get(), Stream->index, Index[at].Position, AVSEEK_FLAG_BYTE) >= 0;
    NextRawStart = Index[at].RawStart;
    if (!moved) return false;
  } else {
    // A little before the target, so decoders that need a run-up have it.
    const std::int64_t runUp = std::max<std::int64_t>(0, target - SourceRate / 5);
    const std::int64_t origin = PtsOrigin == AV_NOPTS_VALUE ? 0 : PtsOrigin;
    const std::int64_t stamp = av_rescale_q(runUp + origin, AVRational{1, SourceRate}, Stream->time_base);
    moved = av_seek_frame(Format.get(), Stream->index, stamp, AVSEEK_FLAG_BACKWARD) >= 0;
    if (!moved) {
      // Decode from the start and discard up to the target.
      if (!RewindToStart()) return false;
    }
  }
  WatchLanding = true;
  LandedAt = AV_NOPTS_VALUE;
  Refill();
  WatchLanding = false;
  // A seek that landed past its target (an imprecise index) starts again
  // from the beginning, decoding and discarding up to the target.
  if (Index.empty() && LandedAt != AV_NOPTS_VALUE && LandedAt > target) {
    ResetPipeline();
    if (!RewindToStart()) return false;
    DiscardUntil = target;
    Refill();
  }
  return true;
}

TSoundDecoder::TSoundDecoder(const std::string& name, int outputRate, bool accurate, const std::atomic<bool>* abort,
                             const std::atomic<bool>* cancelOpen)
    : F(std::make_unique<TState>()) {
  if (outputRate < 1000 || outputRate > 192000) throw ESoundError("ungültige Mischrate");
  F->OutputRate = outputRate;
  F->Abort = abort;
  F->CancelOpen = cancelOpen;
  F->Open(name, accurate);
  F->CancelOpen = nullptr;
}

TSoundDecoder::~TSoundDecoder() = default;

int TSoundDecoder::Read(std::int16_t* frames, int count) {
  int done = 0;
  while (done < count) {
    if (F->FifoFrames() == 0) {
      if (F->Ended) break;
      try {
        if (!F->Refill() && F->FifoFrames() == 0) {
          F->Ended = true;
          break;
        }
      } catch (const ESoundError&) {
        // A decoding error mid-way ends the sound where it broke.
        F->Ended = true;
        break;
      }
      continue;
    }
    const int take = static_cast<int>(std::min<std::int64_t>(count - done, F->FifoFrames()));
    std::memcpy(frames + std::size_t(done) * 2, F->Fifo.data() + F->FifoStart * 2,
                std::size_t(take) * 2 * sizeof(std::int16_t));
    F->FifoStart += static_cast<std::size_t>(take);
    done += take;
  }
  F->OutputPosition += done;
  return done;
}

std::int64_t TSoundDecoder::LengthMs() const {
  if (F->TotalSamples < 0) return -1;
  return F->TotalSamples * 1000 / F->SourceRate;
}

bool TSoundDecoder::SeekMs(std::int64_t ms) {
  try {
    return F->Seek(ms);
  } catch (const ESoundError&) {
    F->Ended = true;
    return false;
  }
}

std::int64_t TSoundDecoder::PositionMs() const {
  return F->SeekBaseMs + F->OutputPosition * 1000 / F->OutputRate;
}
bool TSoundDecoder::Ended() const { return F->Ended && F->FifoFrames() == 0; }
const std::string& TSoundDecoder::Name() const { return F->Name; }
int TSoundDecoder::SourceRate() const { return F->SourceRate; }
