#pragma once
// JPEG 2000 fixtures made by OpenJPEG's own tools from small source pictures:
// opj_compress writes the files, opj_decompress is the reference decoder.
// Shared by the JPEG 2000 tests and the fuzzer's seed writer.

#include "ToolRun.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace Jpeg2000Fixture {

// The sources: a colour picture (PPM), a grey one (PGM), a 16-bit grey one
// and a picture of luma with chroma subsampled 2 x 2 (raw planes).
enum TSource { srColor, srGrey, srGrey16, srLumaChroma420 };

struct TKind {
  const char* Name;
  TSource Source;
  std::vector<std::string> Options;  // opj_compress's, besides input and output
  const char* Extension;             // ".jp2" or ".j2k"
  bool Lossless;
};

inline constexpr int kWidth = 67;
inline constexpr int kHeight = 45;

inline const std::vector<TKind>& Kinds() {
  static const std::vector<TKind> kinds = {
      {"colour", srColor, {}, ".jp2", true},
      {"grey", srGrey, {}, ".jp2", true},
      {"codestream", srColor, {}, ".j2k", true},
      {"lossy", srColor, {"-r", "20"}, ".jp2", false},
      {"tiled", srColor, {"-t", "16,16", "-n", "4"}, ".j2k", true},
      {"levels", srGrey, {"-n", "3", "-p", "RPCL"}, ".jp2", true},
      {"grey16", srGrey16, {}, ".jp2", true},
      {"subsampled", srLumaChroma420, {"-F", "67,45,3,8,u@1x1:2x2:2x2"}, ".jp2", false},
  };
  return kinds;
}

// The source's samples: bytes of 8 bits, or pairs (big-endian) of 16.
inline std::string SourceSamples(TSource source) {
  std::mt19937 random(static_cast<unsigned>(source) + 5);
  const std::size_t pixels = std::size_t(kWidth) * kHeight;
  std::size_t count = pixels;
  if (source == srColor) count = pixels * 3;
  if (source == srGrey16) count = pixels * 2;
  if (source == srLumaChroma420) count = pixels + 2 * std::size_t((kWidth + 1) / 2) * ((kHeight + 1) / 2);
  std::string samples(count, '\0');
  // Smooth runs with noise, so that the lossy coder has something to keep.
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = static_cast<char>((i / 7 * 13 + random() % 24) & 0xFF);
  return samples;
}

// The source file opj_compress reads.
inline std::string SourceFile(TSource source) {
  const std::string samples = SourceSamples(source);
  const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
  switch (source) {
    case srColor: return "P6\n" + size + "255\n" + samples;
    case srGrey: return "P5\n" + size + "255\n" + samples;
    case srGrey16: return "P5\n" + size + "65535\n" + samples;
    case srLumaChroma420: return samples;
  }
  return {};
}

inline const char* SourceExtension(TSource source) {
  switch (source) {
    case srColor: return ".ppm";
    case srGrey:
    case srGrey16: return ".pgm";
    case srLumaChroma420: return ".raw";
  }
  return "";
}

inline std::string ReadFixtureFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the fixture in folder (ending in "/") and answers its bytes; empty
// when opj_compress is missing or fails.
inline std::string Make(const TKind& kind, const std::string& folder) {
  const std::string tool = FindInPath("opj_compress");
  if (tool.empty()) return {};
  const std::string input = folder + kind.Name + SourceExtension(kind.Source);
  const std::string output = folder + kind.Name + kind.Extension;
  {
    const std::string source = SourceFile(kind.Source);
    std::ofstream(input, std::ios::binary).write(source.data(), static_cast<std::streamsize>(source.size()));
  }
  std::vector<std::string> args = {"-i", input, "-o", output};
  args.insert(args.end(), kind.Options.begin(), kind.Options.end());
  const TRunResult run = RunProgram(tool, args);
  if (!run.Started || run.ExitCode != 0) return {};
  return ReadFixtureFile(output);
}

}  // namespace Jpeg2000Fixture
