#pragma once
// Sound files for tests, made by outside tools (espeak-ng, sox, ffmpeg) in a
// test's folder, and the reference decodes that sound tests compare with.
// A missing tool skips the test with the package to install.

#include "framework/TempFolder.h"
#include "pictures/ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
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
