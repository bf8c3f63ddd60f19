#pragma once
// A sound file opened in a sound library object of its own in pull mode
// (output type 13): nothing is heard, and mixing happens only when the
// caller asks for a buffer with FSOUND_Update, in the caller's thread. It
// neither takes nor disturbs the shared sound system. The sound tags and the
// wave data read files through it.
//
// Only local files: a web address is refused, so reading a document's
// metadata or waveform never goes out to the network.

#include "pictures/SoundFileOpening.h"
#include "platform/sound/SoundLibrary.h"

#include <string>

class TOfflineSound {
public:
  TOfflineSound() = default;
  // Stops and frees the sound, then the library object.
  ~TOfflineSound() {
    if (DSPUnit != 0) Library.FSOUND_DSP_Free(DSPUnit);
    if (Stream != 0) Library.FSOUND_Stream_Close(Stream);
    if (Song != 0) Library.FMUSIC_FreeSong(Song);
  }
  TOfflineSound(const TOfflineSound&) = delete;
  TOfflineSound& operator=(const TOfflineSound&) = delete;

  // The library in pull mode at the rate, with its shortest buffer and 32
  // channels, as an offline sound system starts it.
  bool Init(int mixRate) {
    constexpr int kOfflineMixer = 6;
    constexpr int kChannels = 32;
    if (!Library.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME)) return false;
    Library.FSOUND_SetBufferSize(1);
    Library.FSOUND_SetMixer(kOfflineMixer);
    return Library.FSOUND_Init(mixRate, kChannels, FSOUND_INIT_NONREALTIME);
  }

  // Opens the file the way a sound does (OpenSoundFile). True when a stream
  // or a song came about.
  bool Open(const std::string& fileName, bool accurate) {
    if (IsWebAddress(fileName)) return false;
    const TOpenedSoundFile opened = OpenSoundFile(Library, fileName, accurate);
    Stream = opened.Stream;
    Song = opened.Song;
    return Stream != 0 || Song != 0;
  }

  // The stream's length in ms; -1 without a stream or when it is unknown.
  int GetLength() const { return Stream != 0 ? Library.FSOUND_Stream_GetLengthMs(Stream) : -1; }

  // Starts the song, the stream and the DSP unit, each at full volume.
  void Play() {
    constexpr int kFullVolume = 255;
    if (Song != 0 && Library.FMUSIC_PlaySong(Song)) Library.FMUSIC_SetMasterVolume(Song, kFullVolume);
    if (Stream != 0) {
      Channel = Library.FSOUND_Stream_Play(FSOUND_FREE, Stream);
      if (Channel >= 0) Library.FSOUND_SetVolume(Channel, kFullVolume);
    }
    if (DSPUnit != 0) Library.FSOUND_DSP_SetActive(DSPUnit, true);
  }

  // Whether the song or the stream still plays.
  bool IsPlaying() const {
    return (Song != 0 && Library.FMUSIC_IsPlaying(Song)) || (Channel >= 0 && Library.FSOUND_IsPlaying(Channel));
  }

  TSoundLibrary Library;
  TSoundHandle Stream = 0;
  TSoundHandle Song = 0;
  TSoundHandle DSPUnit = 0;
  int Channel = -1;
};
