// Loads a 4000 × 3000 JP2 file through TJPEG2000Image and decodes the same
// bytes with OpenJPEG alone into its own image, in the same process, with
// one thread and with OpenJPEG's worker threads, and prints the median times
// and their ratio.
//
// The file is written by opj_compress (lossless, its defaults, and lossy at
// 1:20) from a photograph-to-be (gradients, a zone plate and some noise).
// Both sides decode from memory; ours also reads the stream into memory,
// checks the header against the picture limits and turns the components
// into the 24-bit bitmap. Each figure is the median of the runs after one
// untimed run, on the wall clock and in CPU time.
//
// Usage: JPEG2000Bench [runs [threads...]]   (default: 5 runs; 1 and 4 threads)

#include "bench/BenchTiming.h"
#include "framework/FrameworkUnits.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/JPEG2000.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "tests/pictures/ToolRun.h"

#include <openjpeg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::string SourcePpm() {
  std::string file = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  file.reserve(file.size() + std::size_t(kWidth) * kHeight * 3);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0, k = std::numbers::pi / (4.0 * kWidth);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x - cx, dy = y - cy;
      const int zone = static_cast<int>(127.5 + 127.5 * std::cos(k * (dx * dx + dy * dy)));
      std::uint32_t hash = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
      hash ^= hash >> 15;
      const int noise = static_cast<int>(hash & 7);
      file += static_cast<char>(std::min(x * 255 / kWidth + noise, 255));
      file += static_cast<char>(std::min(zone + noise, 255));
      file += static_cast<char>(std::min(y * 255 / kHeight + noise, 255));
    }
  return file;
}

std::string ReadBenchFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- OpenJPEG alone, over the same bytes ---

struct TBareSource {
  const std::string* Bytes;
  std::uint64_t Position = 0;
};

OPJ_SIZE_T ReadBare(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* s = static_cast<TBareSource*>(user);
  if (s->Position >= s->Bytes->size()) return static_cast<OPJ_SIZE_T>(-1);
  const std::uint64_t n = std::min<std::uint64_t>(count, s->Bytes->size() - s->Position);
  std::memcpy(buffer, s->Bytes->data() + s->Position, n);
  s->Position += n;
  return n;
}
OPJ_OFF_T SkipBare(OPJ_OFF_T count, void* user) {
  auto* s = static_cast<TBareSource*>(user);
  const std::int64_t target = static_cast<std::int64_t>(s->Position) + count;
  if (target < 0 || static_cast<std::uint64_t>(target) > s->Bytes->size()) return -1;
  s->Position = static_cast<std::uint64_t>(target);
  return count;
}
OPJ_BOOL SeekBare(OPJ_OFF_T position, void* user) {
  auto* s = static_cast<TBareSource*>(user);
  if (position < 0 || static_cast<std::uint64_t>(position) > s->Bytes->size()) return OPJ_FALSE;
  s->Position = static_cast<std::uint64_t>(position);
  return OPJ_TRUE;
}
void QuietBare(const char*, void*) {}

bool DecodeBare(const std::string& bytes, int threads) {
  TBareSource source{&bytes};
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  opj_stream_set_read_function(stream, &ReadBare);
  opj_stream_set_skip_function(stream, &SkipBare);
  opj_stream_set_seek_function(stream, &SeekBare);
  opj_stream_set_user_data(stream, &source, nullptr);
  opj_stream_set_user_data_length(stream, bytes.size());
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
  opj_set_error_handler(codec, &QuietBare, nullptr);
  opj_set_warning_handler(codec, &QuietBare, nullptr);
  opj_set_info_handler(codec, &QuietBare, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  opj_image_t* image = nullptr;
  const bool ok = opj_setup_decoder(codec, &parameters) && opj_codec_set_threads(codec, threads) &&
                  opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
                  opj_end_decompress(codec, stream);
  opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<int> threadCounts;
  for (int i = 2; i < argc; ++i) threadCounts.push_back(std::max(1, std::atoi(argv[i])));
  if (threadCounts.empty()) threadCounts = {1, 4};

  const std::string tool = FindInPath("opj_compress");
  if (tool.empty()) {
    std::fprintf(stderr, "opj_compress is not installed (libopenjp2-tools)\n");
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "brisvue-jpeg2000-bench";
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "source.ppm").string();
  {
    const std::string ppm = SourcePpm();
    std::ofstream(source, std::ios::binary).write(ppm.data(), static_cast<std::streamsize>(ppm.size()));
  }

  std::printf("%d x %d, median of %d runs (wall / CPU ms); OpenJPEG %s, threads %s\n", kWidth, kHeight, runs,
              opj_version(), opj_has_thread_support() ? "supported" : "not supported");
  std::printf("%-10s %8s %8s %21s %21s %7s\n", "file", "MB", "threads", "TJPEG2000Image", "OpenJPEG alone", "ratio");
  for (const auto& [name, options] :
       {std::pair<const char*, std::vector<std::string>>{"lossless", {}}, {"lossy 1:20", {"-r", "20"}}}) {
    const std::string path = (folder / (std::string(name) == "lossless" ? "lossless.jp2" : "lossy.jp2")).string();
    std::vector<std::string> args = {"-i", source, "-o", path};
    args.insert(args.end(), options.begin(), options.end());
    const TRunResult made = RunProgram(tool, args);
    if (!made.Started || made.ExitCode != 0) {
      std::fprintf(stderr, "opj_compress failed\n");
      return 1;
    }
    const std::string bytes = ReadBenchFile(path);
    std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    for (int threads : threadCounts) {
      std::unique_ptr<TJPEG2000Image> image(NewObject<TJPEG2000Image>());
      image->SetDecodeThreads(threads);
      const TTiming ours = MedianTiming(runs, [&] {
        try {
          stream->SetPosition(0);
          image->LoadFromStream(stream.get());
          return image->GetWidth() == kWidth && image->GetHeight() == kHeight;
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
          return false;
        }
      });
      const TTiming bare = MedianTiming(runs, [&] { return DecodeBare(bytes, threads); });
      std::printf("%-10s %8.1f %8d %10.1f / %8.1f %10.1f / %8.1f %7.2f\n", name, bytes.size() / 1e6, threads, ours.Wall,
                  ours.Cpu, bare.Wall, bare.Cpu, bare.Wall > 0 ? ours.Wall / bare.Wall : 0.0);
    }
  }
  std::filesystem::remove_all(folder);
  FinalizePictures();
  FinalizeFramework();
  return 0;
}
