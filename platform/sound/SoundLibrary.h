#pragma once
// Our sound library: one object is one loaded copy of the library the
// slideshow's sound system was written against, with one output, one mixer
// and its own streams, songs, channels and DSP units. Its operations carry
// the names of that library's calls and keep their results (handles are 0 on
// failure, True/False as Boolean answers, -1 for unknown), so the sound
// system's code reads as its design says. Several objects may live in one
// process at once (the shared system, an offline analysis).
//
// Output types:
//   -1, 1, 2  an SDL2 playback device of the driver SDL2 picks or the user
//             names in SDL_AUDIODRIVER (any driver that plays somewhere, such
//             as "disk", which writes the mix to SDL_DISKAUDIOFILE); with no
//             device, or only SDL2's "dummy" driver, the type offers no driver
//   0         no sound: a thread of our own mixes one buffer per buffer length
//             on the steady clock and drops it, so sounds take their real time
//             and nothing is heard
//   13        pull mode: nothing plays by itself, FSOUND_Update mixes one buffer
// SDL2 has one audio driver per process, shared by the library objects that
// play on a device.
//
// The mixer sums every playing stream (at its channel's volume, 0..255) and
// every playing song (at its master volume), clips to 16 bits and hands each
// mixed buffer (interleaved stereo frames, 4 bytes each) to the active DSP
// units in order of priority, lowest first, before it goes out.
//
// Threads: every operation may be called from any thread. The mixer's own
// lock guards the tables; decoding happens under a lock of each stream or
// song, and DSP and stream callbacks run with no library lock held, so a
// callback may call back into the library (FSOUND_GetMixer, as an analysis
// does). FSOUND_DSP_Free waits for a running callback of its unit to return.
// In pull mode everything, callbacks included, runs in the thread that calls
// FSOUND_Update. A web address is opened in the calling thread (which must
// hold no lock a player thread needs) and then decoded ahead in a thread of
// its own, so a slow server never stalls the output: the stream is silent
// while it waits for data. In pull mode, which is not real time, the mixer
// waits for the data instead (up to the read timeout), so what it mixes is
// the whole sound.
//
// Tags (FSOUND_Stream_FindTagField) are read by SoundTags.h over the name
// GetStreamFileName gives.

#include "platform/sound/SoundSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Handles of streams, songs and DSP units: 0 is none. Never reused within one
// library object, so a stale handle is refused, never confused with a newer one.
using TSoundHandle = std::uint32_t;

// The library's DSP callback: the buffer as the mixer wrote it, the buffer to
// work on (the same here), the length in frames, the unit's parameter. It
// answers the buffer the next unit gets.
using TSoundDSPCallback = void* (*)(void* originalBuffer, void* newBuffer, int length, void* param);
// A stream-create callback fills length bytes of 16-bit stereo at the stream's
// rate; False ends the stream.
using TSoundStreamCallback = bool (*)(TSoundHandle stream, void* buffer, int length, void* param);

// Output types, mode flags and special channels of the library.
inline constexpr int FSOUND_OUTPUT_NOSOUND = 0;
inline constexpr int FSOUND_OUTPUT_WINMM = 1;
inline constexpr int FSOUND_OUTPUT_DSOUND = 2;
inline constexpr int FSOUND_OUTPUT_NOSOUND_NONREALTIME = 13;
inline constexpr int FSOUND_OUTPUT_AUTODETECT = -1;
inline constexpr unsigned FSOUND_LOOP_OFF = 0x1;
inline constexpr unsigned FSOUND_LOOP_NORMAL = 0x2;
inline constexpr unsigned FSOUND_MPEGACCURATE = 0x20000;
inline constexpr int FSOUND_FREE = -1;
inline constexpr int FSOUND_ALL = -3;
inline constexpr unsigned FSOUND_INIT_GLOBALFOCUS = 0x2;
inline constexpr unsigned FSOUND_INIT_NONREALTIME = 0x80;

// The range a buffer length is clamped to: what SDL2 takes (at most 65535
// frames a buffer) and no shorter than this.
inline constexpr int SoundMinBufferMs = 25;
inline constexpr int SoundMaxBufferFrames = 65535;
// The buffer length in milliseconds that FSOUND_SetBufferSize makes of ms at
// the given mix rate.
int ClampSoundBufferMs(int ms, int mixRate);
// A device's buffer is mixed in equal blocks of at most this long: a volume
// the program changes (a fade's step) is heard from the next block on, not
// a whole buffer later.
inline constexpr int SoundMaxBlockMs = 50;
// The frames of one block of a buffer of frames frames at the mix rate.
int SoundBlockFrames(int frames, int mixRate);

class TSoundLibrary {
public:
  TSoundLibrary();
  // Closes the output (waiting for the output thread) and frees everything.
  ~TSoundLibrary();
  TSoundLibrary(const TSoundLibrary&) = delete;
  TSoundLibrary& operator=(const TSoundLibrary&) = delete;

  // --- system ---
  // Before FSOUND_Init. False for an unknown type.
  bool FSOUND_SetOutput(int outputType);
  int FSOUND_GetOutput() const;
  // Playback devices of the output type (1 for types 0 and 13).
  int FSOUND_GetNumDrivers();
  // A device index below FSOUND_GetNumDrivers, or -1 for the default; False
  // for another index or when the type has no device.
  bool FSOUND_SetDriver(int driver);
  // Our buffers always hold 16-bit frames: every mixer type reads back as
  // one with 4-byte frames (the auto-detecting types as the ones they pick).
  bool FSOUND_SetMixer(int mixer);
  int FSOUND_GetMixer() const;
  // Milliseconds of one mixed buffer, clamped by ClampSoundBufferMs at Init.
  bool FSOUND_SetBufferSize(int lengthMs);
  // No windows here: accepted and ignored.
  bool FSOUND_SetHWND(void* window);
  // Starts the output at the rate with at most maxChannels playing streams.
  bool FSOUND_Init(int mixRate, int maxChannels, unsigned flags);
  // Stops the output and frees every stream, song and DSP unit.
  void FSOUND_Close();
  // Pull mode: mixes one buffer now (callbacks run in this thread). Other
  // types: nothing.
  void FSOUND_Update();
  int FSOUND_GetOutputRate() const;

  // --- channels (a stream plays on one) ---
  // FSOUND_ALL stops every channel.
  bool FSOUND_StopSound(int channel);
  bool FSOUND_SetVolume(int channel, int volume);
  int FSOUND_GetVolume(int channel) const;
  bool FSOUND_SetPaused(int channel, bool paused);
  bool FSOUND_GetPaused(int channel) const;
  bool FSOUND_IsPlaying(int channel) const;

  // --- streams ---
  // A sound file (a regular file only) or a web address (http://, https://);
  // mode FSOUND_MPEGACCURATE scans MPEG audio for its exact length and seek
  // points, FSOUND_LOOP_NORMAL loops. offset and length are not used. 0 when
  // it does not open. Once *cancel is set, a web address still opening gives
  // up at once.
  TSoundHandle FSOUND_Stream_Open(const std::string& name, unsigned mode, int offset, int length,
                                  const std::atomic<bool>* cancel = nullptr);
  // A stream the callback fills; lengthBytes is the size of one fill.
  TSoundHandle FSOUND_Stream_Create(TSoundStreamCallback callback, int lengthBytes, unsigned mode, int sampleRate,
                                    void* param);
  // Loop mode: FSOUND_LOOP_OFF or FSOUND_LOOP_NORMAL (other bits ignored).
  bool FSOUND_Sample_SetMode(TSoundHandle stream, unsigned mode);
  // Starts the stream on the channel (FSOUND_FREE: any free one) from where it
  // stands, or from its start when it had ended; the channel, -1 on failure.
  int FSOUND_Stream_Play(int channel, TSoundHandle stream);
  // Stops the stream and puts it back to its start.
  bool FSOUND_Stream_Stop(TSoundHandle stream);
  bool FSOUND_Stream_SetTime(TSoundHandle stream, int ms);
  // The time mixed so far, in ms; 0 for an unknown stream.
  int FSOUND_Stream_GetTime(TSoundHandle stream) const;
  // -1 when the length is unknown or the stream is.
  int FSOUND_Stream_GetLengthMs(TSoundHandle stream) const;
  bool FSOUND_Stream_Close(TSoundHandle stream);
  // The file name or address a stream was opened from; empty for others.
  std::string GetStreamFileName(TSoundHandle stream) const;

  // --- DSP units ---
  TSoundHandle FSOUND_DSP_Create(TSoundDSPCallback callback, int priority, void* param);
  void FSOUND_DSP_Free(TSoundHandle unit);
  void FSOUND_DSP_SetActive(TSoundHandle unit, bool active);
  bool FSOUND_DSP_GetActive(TSoundHandle unit) const;

  // --- songs ---
  // A tracker module or MIDI file; 0 when it is neither.
  TSoundHandle FMUSIC_LoadSong(const std::string& name);
  bool FMUSIC_FreeSong(TSoundHandle song);
  // Plays from the start.
  bool FMUSIC_PlaySong(TSoundHandle song);
  bool FMUSIC_StopSong(TSoundHandle song);
  bool FMUSIC_StopAllSongs();
  bool FMUSIC_SetPaused(TSoundHandle song, bool paused);
  bool FMUSIC_GetPaused(TSoundHandle song) const;
  // 0..256.
  bool FMUSIC_SetMasterVolume(TSoundHandle song, int volume);
  bool FMUSIC_IsPlaying(TSoundHandle song) const;
  // Milliseconds played; 0 for an unknown song.
  int FMUSIC_GetTime(TSoundHandle song) const;

  // Mixes count frames into frames (interleaved stereo) as the output would,
  // callbacks included. For the output thread and for tests.
  void Mix(std::int16_t* frames, int count);
  // Waits until a mix that began after the call has ended, so the volumes
  // set before it have been mixed; false at once when nothing mixes by
  // itself (no output running), or when none ended within timeoutMs.
  bool WaitForNextMix(int timeoutMs);
  // How long one block of the output's mix lasts.
  int MixBlockMs() const;

private:
  struct TState;
  // The output thread's entry into the mixer.
  static void MixIntoDevice(void* state, std::uint8_t* stream, int length);
  std::shared_ptr<TState> F;
};
