#pragma once
// The video picture class: a movie file shown as a still picture, its first
// frame. Registered with the picture-format list for AVI, MOV, MPG, MPEG
// and WMV, so the picture objects load movies exactly like pictures and the
// file kinds count them as pictures.
//
// FFmpeg (libavformat, libavcodec, libswscale) reads the movie piecewise
// through our own streams (never whole, never mapped), takes its first video
// stream (streams before it, e.g. audio, are skipped), decodes the first frame
// and converts it to 32-bit B,G,R,A at the video's own size. Each load has
// FFmpeg contexts of its own, and nothing process-wide of FFmpeg is set.
// A movie that cannot be opened, has no video stream or yields no frame
// raises EInvalidGraphic and leaves the picture as it was.
//
// Loads are not serialised here: the picture objects load under their
// program-wide picture-load lock.

#include "framework/vcl/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Descriptions of the movie formats in the picture-format list.
inline constexpr const char* SAVIVideo = "AVI-Video";
inline constexpr const char* SQuicktimeVideo = "Quicktime Video";
inline constexpr const char* SMPGVideo = "MPG-Video";
inline constexpr const char* SWindowsMediaVideo = "Windows Media Video";

class TVideoImage : public TBitmap {
  BV_CLASS(TVideoImage, TBitmap)
public:
  TVideoImage();

  // Another video picture is copied with its frame facts; any other bitmap
  // leaves Loaded cleared and StreamLength unknown.
  void Assign(TPersistent* source) override;

  // Set when the picture holds a frame grabbed by a load.
  bool GetLoaded() const { return FLoaded; }
  // The video stream's length in seconds; -1.0 when the movie does not tell.
  double GetStreamLength() const { return FStreamLength; }

  // The largest frame, in pixels, a load accepts (never more than the
  // picture limits allow, which is the default). Lowered by callers that
  // cannot afford large frames.
  std::int64_t GetMaxPixels() const { return FMaxPixels; }
  void SetMaxPixels(std::int64_t pixels);

  // The first frame of the movie file.
  void LoadFromFile(const std::string& fileName) override;
  // The first frame of a movie that fills the stream from its position to
  // its end (a movie inside a pack file); the stream is read piecewise and
  // must be able to seek.
  void LoadFromStream(TStream* stream) override;
  // The first frame of a movie held in memory.
  void LoadFromMemory(const void* data, std::size_t size);

private:
  bool FLoaded = false;
  double FStreamLength = -1.0;
  std::int64_t FMaxPixels;
};

// At most this many packets are read while looking for the first frame.
inline constexpr int kMaxVideoPacketsForFirstFrame = 4096;
// At most this many bytes of a movie are read for one first frame (seeks
// over the rest cost nothing): past it the movie counts as giving no frame.
inline constexpr std::int64_t kMaxVideoBytesForFirstFrame = std::int64_t(256) << 20;

// Registers the movie extensions with the picture-format list;
// FinalizeVideoImage takes them out again.
void InitializeVideoImage();
void FinalizeVideoImage();
