// The sound library's decoding and mixing in pull mode against the ffmpeg
// tool decoding the same files (`ffmpeg -i file -f null -`): a five-minute
// MP3 and FLAC made here by ffmpeg, one stream, then four at once (per-stream
// cost), and the wave-data analysis path (an offline library at 4000 Hz with
// a DSP tap) against ffmpeg decoding to 4000 Hz. Our side is timed in this
// process, ffmpeg's as the CPU time of its process.
//
// Usage: SoundMixBench [runs] [folder]   (files are written to the folder, by
// default a temporary one, and kept there)

#include "BenchTiming.h"
#include "RunProgram.h"
#include "platform/sound/SoundLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool MakeBenchFile(const std::string& file, const std::vector<std::string>& codec) {
  if (fs::exists(file)) return true;
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                   "aevalsrc=0.3*sin(440*2*PI*t)*sin(0.5*PI*t)+0.05*random(0)|"
                                   "0.3*sin(660*2*PI*t)+0.05*random(1):d=300:s=44100"};
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(file);
  return RunProgram(args).ExitCode == 0;
}

// Peaks of each buffer, as a wave-data tap does.
struct TPeakTap {
  std::vector<std::int16_t> Peaks;
  static void* Take(void*, void* buffer, int length, void* param) {
    auto* tap = static_cast<TPeakTap*>(param);
    const auto* samples = static_cast<const std::int16_t*>(buffer);
    int peak = 0;
    for (int i = 0; i < length * 2; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    tap->Peaks.push_back(static_cast<std::int16_t>(std::min(peak, 32767)));
    return buffer;
  }
};

// Decodes and mixes `count` streams of the file to their end in pull mode.
bool MixStreams(const std::string& file, int count, int rate, bool tap) {
  TSoundLibrary library;
  library.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
  library.FSOUND_SetDriver(0);
  library.FSOUND_SetBufferSize(200);
  if (!library.FSOUND_Init(rate, 32, FSOUND_INIT_NONREALTIME)) return false;
  TPeakTap peaks;
  if (tap) library.FSOUND_DSP_SetActive(library.FSOUND_DSP_Create(&TPeakTap::Take, 300, &peaks), true);
  std::vector<int> channels;
  for (int i = 0; i < count; ++i) {
    const TSoundHandle stream = library.FSOUND_Stream_Open(file, FSOUND_MPEGACCURATE | FSOUND_LOOP_OFF, 0, 0);
    if (stream == 0) return false;
    channels.push_back(library.FSOUND_Stream_Play(FSOUND_FREE, stream));
  }
  auto playing = [&] {
    for (int channel : channels)
      if (library.FSOUND_IsPlaying(channel)) return true;
    return false;
  };
  while (playing()) library.FSOUND_Update();
  return true;
}

// The CPU time of ffmpeg decoding the file (to the rate when given).
double FfmpegDecodeMs(const std::string& file, int rate, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-threads", "1", "-i", file};
    if (rate != 0) args.insert(args.end(), {"-ar", std::to_string(rate)});
    args.insert(args.end(), {"-f", "null", "-"});
    const TProgramRun run = RunProgram(args);
    if (run.ExitCode != 0) return -1;
    times.push_back(double(run.Usage.ru_utime.tv_sec + run.Usage.ru_stime.tv_sec) * 1e3 +
                    double(run.Usage.ru_utime.tv_usec + run.Usage.ru_stime.tv_usec) * 1e-3);
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string folder = argc > 2 ? argv[2] : "";
  if (folder.empty()) {
    std::string pattern = (fs::temp_directory_path() / "brisvue-sound-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    folder = pattern;
  }
  const std::string mp3 = folder + "/five-minutes.mp3";
  const std::string flac = folder + "/five-minutes.flac";
  if (!MakeBenchFile(mp3, {"-c:a", "libmp3lame", "-b:a", "192k"}) || !MakeBenchFile(flac, {"-c:a", "flac"})) {
    std::fprintf(stderr, "ffmpeg could not make the files in %s\n", folder.c_str());
    return 1;
  }
  std::printf("five-minute stereo files at 44100 Hz in %s; medians of %d runs, CPU ms\n", folder.c_str(), runs);
  std::printf("%-6s %12s %12s %8s %14s %10s %12s %12s %8s\n", "file", "ffmpeg", "one stream", "ratio", "four streams",
              "per stream", "ffmpeg 4kHz", "tap 4kHz", "ratio");
  for (const std::string& file : {mp3, flac}) {
    const double ffmpeg = FfmpegDecodeMs(file, 0, runs);
    const TTiming one = MedianTiming(runs, [&] { return MixStreams(file, 1, 44100, false); });
    const TTiming four = MedianTiming(runs, [&] { return MixStreams(file, 4, 44100, false); });
    const double ffmpeg4k = FfmpegDecodeMs(file, 4000, runs);
    const TTiming tap = MedianTiming(runs, [&] { return MixStreams(file, 1, 4000, true); });
    if (ffmpeg < 0 || one.Failed() || four.Failed() || ffmpeg4k < 0 || tap.Failed()) {
      std::fprintf(stderr, "%s: a run failed\n", file.c_str());
      return 1;
    }
    std::printf("%-6s %12.0f %12.0f %8.2f %14.0f %10.0f %12.0f %12.0f %8.2f\n", fs::path(file).extension().c_str() + 1,
                ffmpeg, one.Cpu, one.Cpu / ffmpeg, four.Cpu, four.Cpu / 4, ffmpeg4k, tap.Cpu, tap.Cpu / ffmpeg4k);
  }
  std::printf("aim: one stream within 1.5 x ffmpeg's decode\n");
  return 0;
}
