#pragma once
// Opening a sound file in a sound library object the one way every sound of
// the program opens one: the slideshow's sounds (TFMODSound) and the offline
// readers of tags and wave data (TOfflineSound) share these steps, so a file
// is a stream or a song alike in both.

#include "platform/sound/SoundLibrary.h"

#include <atomic>
#include <string>

// What came about: a stream, a song, or neither (both 0).
struct TOpenedSoundFile {
  TSoundHandle Stream = 0;
  TSoundHandle Song = 0;
};

// ".mid" (in exactly that case) as a song; anything else as a stream (loop
// off, 16 bits, stereo; MPEG audio measured exactly when accurate), else as
// a song (tracker modules, MIDI files of other spellings). Once *cancel is
// set, a web address still opening as a stream gives up.
TOpenedSoundFile OpenSoundFile(TSoundLibrary& library, const std::string& fileName, bool accurate,
                               const std::atomic<bool>* cancel = nullptr);
