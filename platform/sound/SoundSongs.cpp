/*
 * Turns a song file into a source of 16-bit stereo frames. OpenSong reads the file whole, sorts it
 * by its first bytes and builds a song on FluidSynth or on libopenmpt; the constructors raise
 * ESoundError, so a caller gets a song that is ready to read or an exception. Both kinds count the
 * frames they hand out and derive their time from that count, so the time follows the rendered
 * sound and not the clock. Restart sets the count back together with the renderer.
 */
#include "platform/sound/SoundSongs.h"

#include "platform/sound/SoundFile.h"

#include <fluidsynth.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Songs are read into memory whole; larger files are no songs.
constexpr std::uintmax_t kMaxSongBytes = 64u << 20;

std::vector<char> ReadSongFile(const std::string& fileName) {
  TSoundFile file(fileName);
  return file.ReadAll(kMaxSongBytes);
}

// Only picks the renderer. The size is tested before the bytes, so empty or short data answers
// false and goes on to the module loader. "RMID" stands at byte 8, behind the RIFF length; without
// that test a WAV file would pass as MIDI.
bool IsMidiData(const std::vector<char>& data) {
  if (data.size() >= 4 && std::memcmp(data.data(), "MThd", 4) == 0) return true;
  return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "RMID", 4) == 0;
}

// The bytes 00 00 00 06 give 6. Each byte goes through uint8_t first, because a signed char of
// 0x80 or more would otherwise fill the higher bits with ones. The caller must have made sure of
// four readable bytes.
std::uint32_t ReadBigEndian32(const char* bytes) {
  return std::uint32_t(std::uint8_t(bytes[0])) << 24 | std::uint32_t(std::uint8_t(bytes[1])) << 16 |
         std::uint32_t(std::uint8_t(bytes[2])) << 8 | std::uint32_t(std::uint8_t(bytes[3]));
}

// FluidSynth takes any bytes and finds out only while playing: a standard
// MIDI file (bare or inside RIFF "RMID") must show its header and a whole
// first track header.
bool HasMidiTracks(const std::vector<char>& data) {
  std::size_t at = 0;
  // Needs at least four bytes, which IsMidiData has already made sure of in OpenSong.
  if (std::memcmp(data.data(), "RIFF", 4) == 0) {
    // Past "RIFF", the length and "RMID" to the first chunk; the walk ends at the "data" chunk,
    // which holds the MIDI file.
    at = 12;
    while (true) {
      if (at + 8 > data.size()) return false;
      // RIFF lengths are little-endian, unlike the MIDI lengths read further down.
      const std::uint32_t length = std::uint32_t(std::uint8_t(data[at + 4])) | std::uint32_t(std::uint8_t(data[at + 5])) << 8 |
                                   std::uint32_t(std::uint8_t(data[at + 6])) << 16 | std::uint32_t(std::uint8_t(data[at + 7])) << 24;
      if (std::memcmp(&data[at], "data", 4) == 0) {
        at += 8;
        break;
      }
      // RIFF pads a chunk to an even size: a length of 5 moves on by 8 + 5 + 1 = 14 bytes.
      at += 8 + std::size_t(length) + (length & 1);
    }
  }
  // 14 bytes are the tag, the length and three 16-bit fields; the second of these, at byte 10, is
  // the number of tracks.
  if (at + 14 > data.size() || std::memcmp(&data[at], "MThd", 4) != 0) return false;
  const std::uint32_t headerLength = ReadBigEndian32(&data[at + 4]);
  if (headerLength < 6 || headerLength > data.size()) return false;
  const int tracks = std::uint8_t(data[at + 10]) << 8 | std::uint8_t(data[at + 11]);
  // The stated length finds the track, so a header longer than the usual 6 bytes is skipped
  // properly; with 6 the track starts at at + 14.
  const std::size_t track = at + 8 + headerLength;
  // The order matters: track + 8 <= size must hold before the tag is compared and before the
  // subtraction, which would wrap around otherwise.
  return tracks > 0 && track + 8 <= data.size() && std::memcmp(&data[track], "MTrk", 4) == 0 &&
         ReadBigEndian32(&data[track + 4]) <= data.size() - track - 8;
}

class TModuleSong final : public TSongSource {
public:
  TModuleSong(const std::vector<char>& data, const std::string& fileName, int rate) : FRate(rate) {
    int error = 0;
    FModule = openmpt_module_create_from_memory2(data.data(), data.size(), &openmpt_log_func_silent, nullptr,
                                                 &openmpt_error_func_ignore, nullptr, &error, nullptr, nullptr);
    if (FModule == nullptr) throw ESoundError("Der Klang \"" + fileName + "\" ist kein Modul");
    // 0 plays the module once, so that Read comes to an end; -1 would repeat it forever.
    openmpt_module_set_repeat_count(FModule, 0);
  }
  ~TModuleSong() override { openmpt_module_destroy(FModule); }
  TModuleSong(const TModuleSong&) = delete;
  TModuleSong& operator=(const TModuleSong&) = delete;

  int Read(std::int16_t* frames, int count) override {
    int done = 0;
    while (done < count) {
      // Asks again until count is reached, as one call may give fewer frames; only 0 means the
      // end. A frame is two samples, so with 1000 frames done the next go to sample 2000.
      const std::size_t got = openmpt_module_read_interleaved_stereo(FModule, FRate, std::size_t(count - done),
                                                                     frames + std::size_t(done) * 2);
      if (got == 0) break;
      done += static_cast<int>(got);
    }
    FRendered += done;
    return done;
  }
  void Restart() override {
    openmpt_module_set_position_seconds(FModule, 0.0);
    FRendered = 0;
  }
  // Multiplies before it divides to keep the part below a second: 66150 frames at 44100 give 1500
  // ms.
  std::int64_t PositionMs() const override { return FRendered * 1000 / FRate; }

private:
  openmpt_module* FModule = nullptr;
  int FRate;
  std::int64_t FRendered = 0;
};

// FluidSynth renders in blocks of this many frames and looks at the player
// between blocks, as its own file renderer does, so a song ends where the
// fluidsynth tool's rendering of it ends.
constexpr int kMidiBlock = 64;

// Settings, synthesizer and player build on each other in that order. The player steers the
// synthesizer, and Read pulls the sound from the synthesizer in whole blocks, keeping what the
// caller did not take for the next call.
class TMidiSong final : public TSongSource {
public:
  TMidiSong(std::vector<char> data, const std::string& fileName, int rate) : FData(std::move(data)), FRate(rate) {
    const std::string soundFont = GeneralMidiSoundFont();
    if (soundFont.empty()) throw ESoundError("Keine General-MIDI-Klangbank für \"" + fileName + "\"");
    FSettings = new_fluid_settings();
    if (FSettings == nullptr) throw ESoundError("kein Speicher");
    fluid_settings_setnum(FSettings, "synth.sample-rate", rate);
    // The song advances with the frames rendered, not with a system timer, so its notes fall in
    // the right place however fast or unevenly Read is called.
    fluid_settings_setstr(FSettings, "player.timing-source", "sample");
    fluid_settings_setint(FSettings, "synth.cpu-cores", 1);
    fluid_settings_setint(FSettings, "synth.lock-memory", 0);
    // Samples are loaded when a preset is first chosen: the General MIDI
    // font is 140 MB, of which a song uses a few instruments.
    fluid_settings_setint(FSettings, "synth.dynamic-sample-loading", 1);
    FSynth = new_fluid_synth(FSettings);
    if (FSynth == nullptr || fluid_synth_sfload(FSynth, soundFont.c_str(), 1) == FLUID_FAILED) {
      // No destructor runs for an object whose constructor throws, so what exists so far is
      // released here.
      Free();
      throw ESoundError("Die Klangbank für \"" + fileName + "\" lädt nicht");
    }
    if (!StartPlayer()) {
      Free();
      throw ESoundError("Der Klang \"" + fileName + "\" ist keine MIDI-Datei");
    }
  }
  ~TMidiSong() override { Free(); }
  TMidiSong(const TMidiSong&) = delete;
  TMidiSong& operator=(const TMidiSong&) = delete;

  int Read(std::int16_t* frames, int count) override {
    int done = 0;
    while (done < count) {
      // A new block is rendered only when the last is used up. A count of 100 takes 64 frames from
      // the first block and 36 from the second; the other 28 wait for the next call.
      if (FBlockStart == FBlockEnd) {
        if (fluid_player_get_status(FPlayer) != FLUID_PLAYER_PLAYING) break;
        float left[kMidiBlock];
        float right[kMidiBlock];
        if (fluid_synth_write_float(FSynth, kMidiBlock, left, 0, 1, right, 0, 1) != FLUID_OK) break;
        for (int i = 0; i < kMidiBlock; ++i) {
          FBlock[i * 2] = ToSample(left[i]);
          FBlock[i * 2 + 1] = ToSample(right[i]);
        }
        FBlockStart = 0;
        FBlockEnd = kMidiBlock;
      }
      const int take = std::min(count - done, FBlockEnd - FBlockStart);
      std::memcpy(frames + std::size_t(done) * 2, FBlock + FBlockStart * 2, std::size_t(take) * 2 * sizeof(std::int16_t));
      FBlockStart += take;
      done += take;
    }
    FRendered += done;
    return done;
  }
  // Starts over with a new player on the same synthesizer. The old player goes first, the reset
  // silences notes still sounding, and the rest of the block is dropped so that no old sound leads
  // the new start.
  void Restart() override {
    if (FPlayer != nullptr) {
      fluid_player_stop(FPlayer);
      delete_fluid_player(FPlayer);
      FPlayer = nullptr;
    }
    fluid_synth_system_reset(FSynth);
    FBlockStart = FBlockEnd = 0;
    FRendered = 0;
    StartPlayer();
  }
  std::int64_t PositionMs() const override { return FRendered * 1000 / FRate; }

private:
  // 1.0 becomes 32767. Loud passages can exceed that: 1.2 gives about 39320 and is held at 32767,
  // as a cast out of range would be undefined.
  static std::int16_t ToSample(float value) {
    const float scaled = std::nearbyint(value * 32767.0f);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
  // A player that fails to load or start stays in FPlayer, where Free finds it.
  bool StartPlayer() {
    FPlayer = new_fluid_player(FSynth);
    if (FPlayer == nullptr) return false;
    if (fluid_player_add_mem(FPlayer, FData.data(), FData.size()) != FLUID_OK) return false;
    return fluid_player_play(FPlayer) == FLUID_OK;
  }
  // Deletes in reverse order of creation, since each object uses the one before it. It copes with
  // a half-built song.
  void Free() {
    if (FPlayer != nullptr) {
      fluid_player_stop(FPlayer);
      delete_fluid_player(FPlayer);
    }
    if (FSynth != nullptr) delete_fluid_synth(FSynth);
    if (FSettings != nullptr) delete_fluid_settings(FSettings);
    FPlayer = nullptr;
    FSynth = nullptr;
    FSettings = nullptr;
  }

  // Kept for the song's whole life, because every Restart loads it into a new player.
  std::vector<char> FData;
  int FRate;
  fluid_settings_t* FSettings = nullptr;
  fluid_synth_t* FSynth = nullptr;
  fluid_player_t* FPlayer = nullptr;
  std::int16_t FBlock[kMidiBlock * 2] = {};
  // The frames of FBlock not yet handed out run from FBlockStart up to FBlockEnd; equal values
  // mean none.
  int FBlockStart = 0;
  int FBlockEnd = 0;
  std::int64_t FRendered = 0;
};

}  // namespace

std::string GeneralMidiSoundFont() {
  // An empty variable counts as unset. The path is not tested here; a wrong one shows when the
  // font is loaded.
  if (const char* chosen = std::getenv("BRISVUE_SOUND_FONT"); chosen != nullptr && *chosen != '\0') return chosen;
  for (const char* candidate : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"}) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}

std::unique_ptr<TSongSource> OpenSong(const std::string& fileName, int rate) {
  std::vector<char> data = ReadSongFile(fileName);
  if (IsMidiData(data)) {
    if (!HasMidiTracks(data)) throw ESoundError("Der Klang \"" + fileName + "\" ist keine MIDI-Datei");
    return std::make_unique<TMidiSong>(std::move(data), fileName, rate);
  }
  return std::make_unique<TModuleSong>(data, fileName, rate);
}
