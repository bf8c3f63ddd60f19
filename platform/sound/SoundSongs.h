#pragma once
// Songs: tracker modules (MOD, S3M, XM, IT and the other formats of
// libopenmpt) and MIDI files (standard MIDI and RIFF "RMID", played by
// FluidSynth with the General MIDI sound font of fluid-soundfont-gm), each
// rendered to 16-bit stereo at the mix rate. A song plays once; it has a
// time but no length and no seeking.
//
// Not thread-safe: one thread at a time (the library object locks it).

#include "platform/sound/SoundSource.h"

#include <cstdint>
#include <memory>
#include <string>

class TSongSource : public TSoundSource {
public:
  // Back to the song's start.
  virtual void Restart() = 0;
  // Milliseconds rendered since the start.
  virtual std::int64_t PositionMs() const = 0;
};

// Raises ESoundError when the file is neither a MIDI file nor a module.
std::unique_ptr<TSongSource> OpenSong(const std::string& fileName, int rate);

// The General MIDI sound font MIDI songs play with: the file
// BRISVUE_SOUND_FONT names, else the one of fluid-soundfont-gm; empty when
// there is none (MIDI files then do not open).
std::string GeneralMidiSoundFont();
