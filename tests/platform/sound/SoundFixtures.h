#pragma once
// Sound files for tests, made by outside tools (espeak-ng, sox, ffmpeg) in a
// test's folder, and the reference decodes that sound tests compare with.
// A missing tool skips the test with the package to install.

#include "framework/TempFolder.h"
#include "pictures/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Runs an outside tool; false (after a failure message) when it did not
// run or failed. Callers check SoundToolsPresent first.
inline bool RunSoundTool(const std::string& tool, const std::vector<std::string>& args, std::string* output = nullptr) {
  const std::string path = FindInPath(tool);
  if (path.empty()) {
    ADD_FAILURE() << tool << " is missing";
    return false;
  }
  const TRunResult run = RunProgram(path, args);
  if (!run.Started || run.ExitCode != 0) {
    ADD_FAILURE() << tool << " failed (" << run.ExitCode << ")";
    return false;
  }
  if (output != nullptr) *output = run.Output;
  return true;
}

// The first missing tool of the list; empty when all are there.
inline std::string MissingSoundTool(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools)
    if (FindInPath(tool).empty()) return tool;
  return {};
}

#define SKIP_WITHOUT_SOUND_TOOLS(...)                                                                   \
  do {                                                                                                \
    const std::string missingTool = MissingSoundTool({__VA_ARGS__});                                  \
    if (!missingTool.empty())                                                                         \
      GTEST_SKIP() << missingTool << " is missing: sound fixtures need it (tools/install-deps.sh)";   \
  } while (false)

// A spoken sentence (espeak-ng: 22050 Hz mono) converted by ffmpeg with the
// given output arguments ("-ar", "44100", "-ac", "2", "-c:a", "flac" ...).
inline std::string MakeSpeechFile(const TTempFolder& folder, const std::string& name,
                                  const std::vector<std::string>& ffmpegArgs,
                                  const std::string& text = "Brisvue plays this sentence for the sound test") {
  const std::string speech = folder / "speech-source.wav";
  if (!folder.Exists("speech-source.wav")) RunSoundTool("espeak-ng", {"-w", speech, text});
  std::vector<std::string> args = {"-v", "error", "-y", "-i", speech};
  args.insert(args.end(), ffmpegArgs.begin(), ffmpegArgs.end());
  args.push_back(folder / name);
  RunSoundTool("ffmpeg", args);
  return folder / name;
}

// A sox "synth" file: for example {"-r", "44100", "-c", "2"} and {"2", "sine", "440"}.
inline std::string MakeToneFile(const TTempFolder& folder, const std::string& name,
                                const std::vector<std::string>& format, const std::vector<std::string>& synth) {
  std::vector<std::string> args = {"-n"};
  args.insert(args.end(), format.begin(), format.end());
  args.push_back(folder / name);
  args.push_back("synth");
  args.insert(args.end(), synth.begin(), synth.end());
  RunSoundTool("sox", args);
  return folder / name;
}

inline std::vector<std::int16_t> SamplesOf(const std::string& bytes) {
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// ffmpeg's decode of a file as 16-bit interleaved stereo at the rate. A
// mono file is decoded as mono and each sample doubled, as our decoder
// plays mono (ffmpeg's own upmix lowers it by 3 dB).
inline std::vector<std::int16_t> ReferenceDecode(const std::string& file, int rate, bool mono) {
  std::string output;
  RunSoundTool("ffmpeg", {"-v", "error", "-i", file, "-f", "s16le", "-ac", mono ? "1" : "2", "-ar",
                          std::to_string(rate), "-"},
               &output);
  std::vector<std::int16_t> samples = SamplesOf(output);
  if (!mono) return samples;
  std::vector<std::int16_t> stereo;
  stereo.reserve(samples.size() * 2);
  for (std::int16_t sample : samples) {
    stereo.push_back(sample);
    stereo.push_back(sample);
  }
  return stereo;
}

// The largest difference between two sample runs over the first count
// samples (both must have them).
inline int LargestSampleDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b,
                                   std::size_t from = 0, std::size_t count = SIZE_MAX) {
  int largest = 0;
  const std::size_t end = std::min({a.size(), b.size(), count == SIZE_MAX ? SIZE_MAX : from + count});
  for (std::size_t i = from; i < end; ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
  return largest;
}

// Builds a four-channel ProTracker module playing one square-wave sample for
// one row on each of a few notes.
inline std::string TinyModule() {
  std::string mod(1084, '\0');
  std::memcpy(&mod[0], "brisvue test", 12);
  // Sample 1: 64 bytes (32 words), volume 64, looping over all of it.
  char* sample = &mod[20];
  std::memcpy(sample, "square", 6);
  sample[22] = 0;
  sample[23] = 32;  // length in words, big-endian
  sample[24] = 0;   // finetune
  sample[25] = 64;  // volume
  sample[26] = 0;
  sample[27] = 0;  // loop start
  sample[28] = 0;
  sample[29] = 32;  // loop length
  mod[950] = 1;     // song length: one pattern
  mod[951] = 127;
  mod[952] = 0;  // the order list: pattern 0
  std::memcpy(&mod[1080], "M.K.", 4);
  std::string pattern(64 * 4 * 4, '\0');
  const int periods[] = {428, 381, 339, 320};
  for (int row = 0; row < 16; ++row) {
    char* note = &pattern[std::size_t(row) * 16];
    const int period = periods[row % 4];
    note[0] = static_cast<char>(((1 & 0xF0)) | ((period >> 8) & 0x0F));
    note[1] = static_cast<char>(period & 0xFF);
    note[2] = static_cast<char>((1 & 0x0F) << 4);
    note[3] = 0;
  }
  // Row 16 breaks off the pattern: the song ends there.
  pattern[16 * 16 + 2] = 0x0D;
  mod += pattern;
  for (int i = 0; i < 64; ++i) mod.push_back(static_cast<char>(i < 32 ? 100 : -100));
  return mod;
}

// A format-0 MIDI file: a piano playing four notes.
inline std::string TinyMidi() {
  std::string track;
  auto event = [&track](int delta, std::initializer_list<int> bytes) {
    track.push_back(static_cast<char>(delta));
    for (int byte : bytes) track.push_back(static_cast<char>(byte));
  };
  event(0, {0xC0, 0});
  for (int note : {60, 64, 67, 72}) {
    event(0, {0x90, note, 100});
    event(96, {0x80, note, 0});
  }
  event(0, {0xFF, 0x2F, 0});
  std::string midi = "MThd";
  midi += std::string("\0\0\0\x06\0\0\0\x01\0\x60", 10);
  midi += "MTrk";
  const std::uint32_t length = static_cast<std::uint32_t>(track.size());
  midi.push_back(static_cast<char>(length >> 24));
  midi.push_back(static_cast<char>(length >> 16));
  midi.push_back(static_cast<char>(length >> 8));
  midi.push_back(static_cast<char>(length));
  return midi + track;
}

// A 16-bit PCM WAV file of a sine at the rate and channel count (written
// directly: no tool needed).
inline std::string WriteToneWav(const TTempFolder& folder, const std::string& name, int rate, int channels, int ms,
                                double frequency = 440.0, double level = 0.5) {
  const std::uint32_t frames = static_cast<std::uint32_t>(std::int64_t(rate) * ms / 1000);
  const std::uint32_t dataBytes = frames * std::uint32_t(channels) * 2;
  std::string wav;
  auto put32 = [&wav](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>(value >> (8 * i)));
  };
  auto put16 = [&wav](std::uint32_t value) {
    wav.push_back(static_cast<char>(value));
    wav.push_back(static_cast<char>(value >> 8));
  };
  wav += "RIFF";
  put32(36 + dataBytes);
  wav += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(std::uint32_t(channels));
  put32(std::uint32_t(rate));
  put32(std::uint32_t(rate * channels * 2));
  put16(std::uint32_t(channels * 2));
  put16(16);
  wav += "data";
  put32(dataBytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const double value = std::sin(2 * 3.14159265358979 * frequency * i / rate) * level * 32767;
    for (int c = 0; c < channels; ++c) put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
  }
  return folder.Write(name, wav);
}
