#pragma once
// A sampled sound (WAV, AIFF, MP3, OGG, FLAC, WMA and the like) decoded by
// FFmpeg to 16-bit stereo at a given rate, from a local file or a web
// address.
//
// Local files are read through their checked descriptor only. Web addresses may
// use http, https, tcp and tls (TLS peers are verified), with connect and read
// timeouts. Only audio containers are accepted, and no container may open
// further files or addresses (play lists, references).
//
// Length and seeking: FFmpeg's header facts, except for MPEG audio opened
// "accurate": then the whole file is scanned once packet by packet, which
// gives the exact decoded length and an index of packet positions through
// which a seek lands on the exact sample. Every seek decodes from a point
// before the target and discards up to it.
//
// Not thread-safe: one thread at a time (the library object locks it).

#include "platform/sound/SoundSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TSoundDecoder final : public TSoundSource {
public:
  // Raises ESoundError when the name does not open as sampled sound (a local
  // name must be a regular file, see SoundFile.h). outputRate is the rate of
  // the delivered frames (the mix rate). While *abort is set, a waiting
  // network read gives up at once; *cancelOpen does the same during the
  // constructor only.
  TSoundDecoder(const std::string& name, int outputRate, bool accurate, const std::atomic<bool>* abort = nullptr,
                const std::atomic<bool>* cancelOpen = nullptr);
  ~TSoundDecoder() override;
  TSoundDecoder(const TSoundDecoder&) = delete;
  TSoundDecoder& operator=(const TSoundDecoder&) = delete;

  int Read(std::int16_t* frames, int count) override;

  // The decoded length in milliseconds (truncated); -1 when unknown.
  std::int64_t LengthMs() const;
  // Moves to a time; the next frame read is the one at that time. A time at or
  // past the end ends the sound. False when the source cannot seek.
  bool SeekMs(std::int64_t ms);
  // The time of the next frame read, in milliseconds.
  std::int64_t PositionMs() const;
  bool Ended() const;
  // The name as opened.
  const std::string& Name() const;
  // The file's own sample rate.
  int SourceRate() const;

private:
  struct TState;
  std::unique_ptr<TState> F;
};
