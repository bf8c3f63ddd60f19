// The video picture class against the ffmpeg tool: tiny movies made by the
// tool into a temporary folder, and their first frames as the tool decodes
// them. Skipped with a message where the tool is missing.
#include "PackTestTools.h"
#include "PlayerTestObjects.h"
#include "pictures/ToolRun.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Picture.h"
#include "pictures/Bitmap32.h"
#include "platform/StringConv.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/VideoImageUnit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fixture movies, all made by one run of the tool (starting it costs
// far more than encoding these): tiny clips of a test pattern that changes
// from frame to frame. Each output names its inputs and its codecs.
const std::vector<std::string> kSources = {
    "testsrc=size=64x48:rate=25:duration=1",
    "sine=frequency=440:duration=1",
    "testsrc=size=80x60:rate=25:duration=1",
    // Half transparent pixels.
    "color=c=0x3080C0@0.5:size=32x24:rate=25:duration=1,format=argb",
};

struct TMovieRecipe {
  const char* Name;
  std::vector<std::string> Options;  // the output's -map and codec options
};

const std::vector<TMovieRecipe>& Recipes() {
  static const std::vector<TMovieRecipe> recipes = {
      {"testsrc.avi", {"-map", "0:v", "-c:v", "msmpeg4v2"}},
      {"testsrc.mov", {"-map", "0:v", "-c:v", "mjpeg"}},
      {"testsrc.mpg", {"-map", "0:v", "-c:v", "mpeg1video", "-f", "mpeg"}},
      {"testsrc.wmv", {"-map", "0:v", "-c:v", "wmv2"}},
      // The colour matrix said in the container (BT.709).
      {"colour.mkv", {"-map", "0:v", "-c:v", "ffv1", "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-f", "matroska"}},
      // A transport stream, as playlists list them.
      {"segment.ts", {"-map", "0:v", "-c:v", "mpeg2video", "-f", "mpegts"}},
      // Frames stored out of their display order.
      {"bframes.mov", {"-map", "0:v", "-c:v", "mpeg4", "-bf", "2"}},
      // Audio in the first stream, the picture (of another size) in the second.
      {"audiofirst.avi", {"-map", "1:a", "-map", "2:v", "-c:a", "pcm_s16le", "-c:v", "mjpeg"}},
      // A bare MJPEG stream: no container, so no length.
      {"bare.mov", {"-map", "0:v", "-c:v", "mjpeg", "-f", "mjpeg"}},
      {"alpha.mov", {"-map", "3:v", "-c:v", "qtrle", "-pix_fmt", "argb"}},
      // Sound alone.
      {"soundonly.avi", {"-map", "1:a", "-c:a", "pcm_s16le"}},
  };
  return recipes;
}

const std::vector<std::string> kToolOptions = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};

std::string ReadVideoFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The fixture movies of one test run, made when first asked for, and the
// tool's frames of them.
class TMovies {
public:
  static TMovies& Get() {
    static TMovies movies;
    return movies;
  }
  ~TMovies() {
    std::error_code error;
    if (!FFolder.empty()) fs::remove_all(FFolder, error);
  }

  bool HaveTool() const { return !FFfmpeg.empty(); }

  // The movie of that recipe; empty (with a failure) when the tool failed.
  std::string Path(const std::string& name) {
    if (!FMadeAll) MakeAll();
    if (auto found = FMade.find(name); found != FMade.end()) return found->second;
    ADD_FAILURE() << "ffmpeg did not make " << name;
    return {};
  }

  // A file of the given bytes in the fixture folder.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Folder() + name;
    WriteFile(path, bytes);
    return path;
  }

  // Frame number `frame` (0 or 1) of the movie as the tool decodes it, as
  // B,G,R,A bytes; empty when the tool gives none.
  std::string Frame(const std::string& path, int frame = 0) {
    Frames({{path, frame}});
    return FFrames[{path, frame}];
  }

  // Asks the tool for several frames in one run.
  void Frames(const std::vector<std::pair<std::string, int>>& wanted) {
    std::vector<std::pair<std::string, int>> missing;
    for (const auto& key : wanted)
      if (!FFrames.count(key) && std::find(missing.begin(), missing.end(), key) == missing.end())
        missing.push_back(key);
    if (missing.empty()) return;
    std::vector<std::string> args = kToolOptions;
    for (const auto& [path, frame] : missing) args.insert(args.end(), {"-i", path});
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < missing.size(); ++i) {
      args.insert(args.end(), {"-map", std::to_string(i) + ":v:0"});
      if (missing[i].second > 0)
        args.insert(args.end(), {"-vf", "select=eq(n\\," + std::to_string(missing[i].second) + ")"});
      outputs.push_back(Folder() + "frame" + std::to_string(FNextFrame++) + ".raw");
      args.insert(args.end(), {"-frames:v", "1", "-pix_fmt", "bgra", "-f", "rawvideo", outputs.back()});
    }
    const TRunResult run = RunProgram(FFfmpeg, args);
    for (std::size_t i = 0; i < missing.size(); ++i)
      FFrames[missing[i]] = run.ExitCode == 0 ? ReadVideoFile(outputs[i]) : std::string();
  }

private:
  TMovies() : FFfmpeg(FindInPath("ffmpeg")) {}

  const std::string& Folder() {
    if (FFolder.empty()) {
      std::string pattern = (fs::temp_directory_path() / "bvvideoXXXXXX").string();
      if (::mkdtemp(pattern.data()) != nullptr) FFolder = pattern + "/";
    }
    return FFolder;
  }

  void MakeAll() {
    FMadeAll = true;
    std::vector<std::string> args = kToolOptions;
    for (const std::string& source : kSources) args.insert(args.end(), {"-f", "lavfi", "-i", source});
    for (const TMovieRecipe& recipe : Recipes()) {
      args.insert(args.end(), recipe.Options.begin(), recipe.Options.end());
      args.push_back(Folder() + recipe.Name);
    }
    const TRunResult run = RunProgram(FFfmpeg, args);
    if (run.ExitCode != 0) return;
    for (const TMovieRecipe& recipe : Recipes())
      if (fs::exists(Folder() + recipe.Name)) FMade[recipe.Name] = Folder() + recipe.Name;
  }

  std::string FFfmpeg;
  std::string FFolder;
  bool FMadeAll = false;
  std::map<std::string, std::string> FMade;
  std::map<std::pair<std::string, int>, std::string> FFrames;
  int FNextFrame = 0;
};

#define REQUIRE_FFMPEG()                                                                     \
  do {                                                                                       \
    if (!TMovies::Get().HaveTool()) GTEST_SKIP() << "the ffmpeg tool is not installed";     \
  } while (false)

struct TFrameDifference {
  int Largest = 0;            // the largest difference of one channel
  double ShareOverThree = 0;  // the share of pixels with a channel more than 3 apart
};

// Our picture against the tool's B,G,R,A frame of the same size.
TFrameDifference CompareFrame(const TBitmap& picture, const std::string& reference) {
  TFrameDifference result;
  const int width = picture.Width(), height = picture.Height();
  if (picture.BitsPerPixel() != 32 || std::int64_t(reference.size()) != std::int64_t(width) * height * 4) {
    result.Largest = 256;
    result.ShareOverThree = 1;
    return result;
  }
  std::int64_t overThree = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* ours = picture.ScanLine(y);
    const auto* theirs = reinterpret_cast<const std::uint8_t*>(reference.data()) + std::int64_t(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      int largest = 0;
      for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(int(ours[x * 4 + c]) - int(theirs[x * 4 + c])));
      result.Largest = std::max(result.Largest, largest);
      if (largest > 3) ++overThree;
    }
  }
  result.ShareOverThree = double(overThree) / (double(width) * height);
  return result;
}

// Scaler differences stay within 3 for nearly every pixel.
void ExpectSameFrame(const TBitmap& picture, const std::string& reference, const std::string& what) {
  const TFrameDifference difference = CompareFrame(picture, reference);
  EXPECT_LE(difference.ShareOverThree, 0.01) << what;
  EXPECT_LE(difference.Largest, 24) << what;
}

std::unique_ptr<TVideoImage> LoadVideo(const std::string& path) {
  TPicture picture;
  picture.LoadFromFile(path);
  auto* graphic = picture.GetGraphic();
  if (graphic == nullptr || !graphic->InheritsFrom(ClassOf<TVideoImage>())) return nullptr;
  auto copy = std::make_unique<TVideoImage>();
  copy->Assign(graphic);
  return copy;
}

}  // namespace

TEST(VideoImageTest, MovieExtensionsAreRegisteredPictureFormats) {
  struct TCase {
    const char* Extension;
    const char* Description;
  };
  const TCase cases[] = {{"AVI", "AVI-Video"},
                         {"mov", "Quicktime Video"},
                         {"MPG", "MPG-Video"},
                         {"mpeg", "MPG-Video"},
                         {"WMV", "Windows Media Video"}};
  const std::vector<TPictureFileFormat> formats = TPicture::FileFormats();
  for (const TCase& c : cases) {
    EXPECT_EQ(TPicture::FindGraphicClass(c.Extension), ClassOf<TVideoImage>()) << c.Extension;
    const auto entry = std::find_if(formats.rbegin(), formats.rend(), [&](const TPictureFileFormat& f) {
      return f.GraphicClass == ClassOf<TVideoImage>() && UpperCase(f.Extension) == UpperCase(c.Extension);
    });
    ASSERT_NE(entry, formats.rend()) << c.Extension;
    EXPECT_EQ(entry->Description, c.Description) << c.Extension;
  }

  // Leaving takes every movie extension out; coming back restores them.
  FinalizeVideoImage();
  for (const TCase& c : cases) EXPECT_EQ(TPicture::FindGraphicClass(c.Extension), nullptr) << c.Extension;
  InitializeVideoImage();
  for (const TCase& c : cases) EXPECT_EQ(TPicture::FindGraphicClass(c.Extension), ClassOf<TVideoImage>());
}

TEST(VideoImageTest, FirstFrameEqualsTheToolsFirstFrame) {
  REQUIRE_FFMPEG();
  struct TCase {
    const char* Movie;
    int Width, Height;
    double MinLength, MaxLength;  // -1, -1: no length known
  };
  const TCase cases[] = {
      {"testsrc.avi", 64, 48, 0.9, 1.1},
      {"testsrc.mov", 64, 48, 0.9, 1.1},
      // A program stream starts after 0 s; its length is estimated.
      {"testsrc.mpg", 64, 48, 0.3, 1.1},
      {"testsrc.wmv", 64, 48, 0.9, 1.1},
      {"bframes.mov", 64, 48, 0.9, 1.1},
      {"audiofirst.avi", 80, 60, 0.9, 1.1},
      {"bare.mov", 64, 48, -1, -1},
      {"alpha.mov", 32, 24, 0.9, 1.1},
  };
  TMovies& movies = TMovies::Get();
  std::vector<std::pair<std::string, int>> frames;
  for (const TCase& c : cases) frames.emplace_back(movies.Path(c.Movie), 0);
  movies.Frames(frames);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Movie);
    const std::string path = movies.Path(c.Movie);
    ASSERT_FALSE(path.empty());
    const std::unique_ptr<TVideoImage> video = LoadVideo(path);
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->GetLoaded());
    ASSERT_EQ(video->Width(), c.Width);
    ASSERT_EQ(video->Height(), c.Height);
    EXPECT_EQ(video->PixelFormat(), pf32bit);
    ExpectSameFrame(*video, movies.Frame(path), "first frame");
    if (c.MinLength < 0) {
      EXPECT_EQ(video->GetStreamLength(), -1.0);
    } else {
      EXPECT_GE(video->GetStreamLength(), c.MinLength);
      EXPECT_LE(video->GetStreamLength(), c.MaxLength);
    }
  }
}

TEST(VideoImageTest, TheSecondFrameIsNotTakenForTheFirst) {
  REQUIRE_FFMPEG();
  // The comparison tells neighbouring frames of the pattern apart.
  TMovies& movies = TMovies::Get();
  const char* const movieNames[] = {"testsrc.avi", "testsrc.mpg", "testsrc.wmv", "bframes.mov"};
  std::vector<std::pair<std::string, int>> frames;
  for (const char* movie : movieNames) frames.emplace_back(movies.Path(movie), 1);
  movies.Frames(frames);
  for (const char* movie : movieNames) {
    SCOPED_TRACE(movie);
    const std::string path = movies.Path(movie);
    ASSERT_FALSE(path.empty());
    const std::unique_ptr<TVideoImage> video = LoadVideo(path);
    ASSERT_NE(video, nullptr);
    const std::string second = movies.Frame(path, 1);
    ASSERT_FALSE(second.empty());
    EXPECT_GT(CompareFrame(*video, second).ShareOverThree, 0.01);
  }
}

TEST(VideoImageTest, StreamAndMemoryGiveTheFilesFrame) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  const char* const movieNames[] = {"testsrc.avi", "testsrc.mov", "testsrc.mpg"};
  std::vector<std::pair<std::string, int>> frames;
  for (const char* movie : movieNames) frames.emplace_back(movies.Path(movie), 0);
  movies.Frames(frames);
  for (const char* movie : movieNames) {
    SCOPED_TRACE(movie);
    const std::string path = movies.Path(movie);
    ASSERT_FALSE(path.empty());
    const std::string reference = movies.Frame(path);
    const std::string bytes = ReadVideoFile(path);

    TVideoImage fromMemory;
    fromMemory.LoadFromMemory(bytes.data(), bytes.size());
    ExpectSameFrame(fromMemory, reference, "memory");

    // A movie inside a larger stream (a pack file) starts at the stream's
    // position and ends with the stream.
    const std::string prefix(1000, '\x55');
    TMemoryStream stream;
    stream.WriteBuffer(prefix.data(), std::int64_t(prefix.size()));
    stream.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
    stream.SetPosition(std::int64_t(prefix.size()));
    TVideoImage fromStream;
    fromStream.LoadFromStream(&stream);
    ExpectSameFrame(fromStream, reference, "stream");
    EXPECT_NEAR(fromStream.GetStreamLength(), fromMemory.GetStreamLength(), 1e-9);
  }
}

TEST(VideoImageTest, CutMovieShowsTheFramesItStillHas) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  std::vector<std::string> cuts;
  for (const char* movie : {"testsrc.avi", "testsrc.mpg", "testsrc.wmv"}) {
    const std::string bytes = ReadVideoFile(movies.Path(movie));
    ASSERT_GT(bytes.size(), 4000u);
    cuts.push_back(movies.Write(std::string("half-") + movie, bytes.substr(0, bytes.size() / 2)));
  }
  std::vector<std::pair<std::string, int>> frames;
  for (const std::string& cut : cuts) frames.emplace_back(cut, 0);
  movies.Frames(frames);
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(cut);
    const std::unique_ptr<TVideoImage> video = LoadVideo(cut);
    ASSERT_NE(video, nullptr);
    ExpectSameFrame(*video, movies.Frame(cut), "cut in half");
  }
}

TEST(VideoImageTest, DamagedMoviesFailTheLoadAndKeepThePicture) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  const std::string avi = ReadVideoFile(movies.Path("testsrc.avi"));
  const std::string mov = ReadVideoFile(movies.Path("testsrc.mov"));
  ASSERT_GT(avi.size(), 1000u);
  ASSERT_GT(mov.size(), 1000u);
  std::string noise(20000, '\0');
  std::uint32_t state = 12345;
  for (char& c : noise) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  const TCase cases[] = {
      {"empty.avi", ""},
      {"text.avi", "Dies ist kein Film.\n"},
      {"noise.mpg", noise},
      {"header.avi", avi.substr(0, 200)},  // cut before any frame
      {"header.mov", mov.substr(0, 40)},
      {"soundonly.avi", ReadVideoFile(movies.Path("soundonly.avi"))},
  };
  TVideoImage video;
  video.LoadFromFile(movies.Path("testsrc.avi"));
  ASSERT_TRUE(video.GetLoaded());
  const std::string reference = movies.Frame(movies.Path("testsrc.avi"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(video.LoadFromFile(movies.Write(c.Name, c.Bytes)), EInvalidGraphic);
    EXPECT_THROW(video.LoadFromMemory(c.Bytes.data(), c.Bytes.size()), EInvalidGraphic);
    // The frame loaded before is still there.
    EXPECT_TRUE(video.GetLoaded());
    ASSERT_EQ(video.Width(), 64);
    ExpectSameFrame(video, reference, "kept");
  }
  // A file that is not there.
  const std::string missing = movies.Write("da.avi", "") + ".fehlt.avi";
  EXPECT_THROW(video.LoadFromFile(missing), Exception);
}

TEST(VideoImageTest, ColourMatrixOfTheContainerIsApplied) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  const std::string path = movies.Path("colour.mkv");
  ASSERT_FALSE(path.empty());
  // The same movie with a matrix number no standard names (64), which FFmpeg
  // passes on as it stands; it converts as the default matrix, as the tool does.
  std::string bytes = ReadVideoFile(path);
  const std::string element("\x55\xB1\x81\x01", 4);
  const std::size_t at = bytes.find(element);
  ASSERT_NE(at, std::string::npos);
  bytes[at + 3] = '\x40';
  const std::string unnamed = movies.Write("unnamed-colour.mkv", bytes);
  movies.Frames({{path, 0}, {unnamed, 0}});

  TVideoImage video;
  video.LoadFromFile(path);
  ExpectSameFrame(video, movies.Frame(path), "BT.709");
  // The matrices differ enough to tell apart.
  EXPECT_GT(CompareFrame(video, movies.Frame(unnamed)).ShareOverThree, 0.01);
  video.LoadFromFile(unnamed);
  ExpectSameFrame(video, movies.Frame(unnamed), "unnamed matrix");
}

TEST(VideoImageTest, MovieNeverOpensTheFilesItNames) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  const std::string movie = movies.Path("testsrc.avi");
  const std::string segment = movies.Path("segment.ts");
  ASSERT_FALSE(movie.empty());
  ASSERT_FALSE(segment.empty());
  // Lists of other files, in formats that FFmpeg recognises by their bytes;
  // FFmpeg alone would open the files they name.
  const std::string lists[][2] = {
      {"concat.avi", "ffconcat version 1.0\nfile " + fs::path(movie).filename().string() + "\n"},
      {"playlist.mpg", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + segment + "\n#EXT-X-ENDLIST\n"},
  };
  for (const auto& [file, text] : lists) {
    SCOPED_TRACE(file);
    TVideoImage video;
    EXPECT_THROW(video.LoadFromFile(movies.Write(file, text)), EInvalidGraphic);
    EXPECT_THROW(video.LoadFromMemory(text.data(), text.size()), EInvalidGraphic);
    EXPECT_TRUE(video.Empty());
  }
}

TEST(VideoImageTest, FrameSizeBeyondThePictureLimitsIsRefused) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  std::string avi = ReadVideoFile(movies.Path("testsrc.avi"));
  // The stream format's bitmap header: its width follows its own size field.
  const std::size_t format = avi.find("strf");
  ASSERT_NE(format, std::string::npos);
  const std::uint32_t width = 70000;
  for (int i = 0; i < 4; ++i) avi[format + 12 + i] = static_cast<char>((width >> (8 * i)) & 0xFF);
  TVideoImage video;
  try {
    video.LoadFromMemory(avi.data(), avi.size());
    ADD_FAILURE() << "a 70000 pixels wide frame was accepted";
  } catch (const EInvalidGraphic& error) {
    EXPECT_NE(std::string(error.what()).find("zu groß"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(video.GetLoaded());
  EXPECT_TRUE(video.Empty());

  // A caller's own lower limit holds to the pixel.
  const std::string path = movies.Path("testsrc.avi");
  video.SetMaxPixels(64 * 48 - 1);
  EXPECT_THROW(video.LoadFromFile(path), EInvalidGraphic);
  EXPECT_TRUE(video.Empty());
  video.SetMaxPixels(64 * 48);
  video.LoadFromFile(path);
  EXPECT_EQ(video.Width(), 64);
}

TEST(VideoImageTest, LoadsSideBySideGiveTheSameFrames) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  const std::string paths[] = {movies.Path("testsrc.avi"), movies.Path("testsrc.mov"), movies.Path("testsrc.wmv"),
                               movies.Path("audiofirst.avi")};
  std::vector<std::pair<std::string, int>> frames;
  for (const std::string& path : paths) frames.emplace_back(path, 0);
  movies.Frames(frames);
  std::vector<std::string> references;
  for (const std::string& path : paths) references.push_back(movies.Frame(path));
  // Each thread loads every movie a few times; every result must be the tool's.
  std::vector<std::vector<double>> shares(3);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < shares.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < std::size(paths); ++i) {
          TVideoImage video;
          try {
            video.LoadFromFile(paths[(i + t) % std::size(paths)]);
            shares[t].push_back(CompareFrame(video, references[(i + t) % std::size(paths)]).ShareOverThree);
          } catch (...) {
            shares[t].push_back(1.0);
          }
        }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& list : shares) {
    ASSERT_EQ(list.size(), 3 * std::size(paths));
    for (double share : list) EXPECT_LE(share, 0.01);
  }
}

TEST(VideoImageTest, PictureObjectShowsTheMoviesFirstFrame) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  const std::string path = movies.Path("testsrc.avi");
  ASSERT_FALSE(path.empty());
  const std::string reference = movies.Frame(path);
  ASSERT_EQ(reference.size(), 64u * 48u * 4u);

  TOwnedObject<TPicSlideShowObject> object(NewObject<TPicSlideShowObject>());
  object->SetFileName(path);
  object->SetDuration(1000);
  object->SetStartTime(0);
  TRecordingPlayer player;
  player.OutputRect = Rect(0, 0, 64, 48);
  player.BackBuffer.SetSize(64, 48);
  player.BackBuffer.Clear(0xFF0000FF);
  player.ShowTime = 0;
  TBitmap32 output;
  output.SetSize(64, 48);
  ASSERT_TRUE(object->Initialize(&output, &player));
  object->PlayFrame(&player, false);
  EXPECT_FALSE(object->GetLoadFailed());

  // The movie fills the output at its own size: pixel for pixel the frame.
  int overThree = 0, largest = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const TColor32 pixel = player.BackBuffer.Pixel(x, y);
      const auto* expected = reinterpret_cast<const std::uint8_t*>(reference.data()) + (y * 64 + x) * 4;
      int difference = 0;
      for (int c = 0; c < 3; ++c)
        difference = std::max(difference, std::abs(int((pixel >> (8 * c)) & 0xFF) - int(expected[c])));
      largest = std::max(largest, difference);
      if (difference > 3) ++overThree;
    }
  EXPECT_LE(overThree, 64 * 48 / 100);
  EXPECT_LE(largest, 24);
}

// A movie packed for the CD output loads through its pack reference like any
// picture there: by its stored extension.
TEST(VideoImageTest, PackedMovieLoadsThroughItsReference) {
  REQUIRE_FFMPEG();
  TMovies& movies = TMovies::Get();
  const std::string path = movies.Path("testsrc.avi");
  ASSERT_FALSE(path.empty());
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string pack = (fs::temp_directory_path() / ("bvvideopack" + std::to_string(::getpid()) + ".dat")).string();
  const std::vector<std::int64_t> offsets = WritePackFile(pack, {{"png", "vorher"}, {"avi", bytes}});

  TOwnedObject<TPicSlideShowObject> object(NewObject<TPicSlideShowObject>());
  object->SetFileName(MakePackReference(pack, offsets[1]));
  object->SetDuration(1000);
  object->SetStartTime(0);
  TRecordingPlayer player;
  player.OutputRect = Rect(0, 0, 64, 48);
  player.BackBuffer.SetSize(64, 48);
  TBitmap32 output;
  output.SetSize(64, 48);
  EXPECT_TRUE(object->Initialize(&output, &player));
  EXPECT_FALSE(object->GetLoadFailed());
  ASSERT_NE(object->GetBitmap(), nullptr);
  EXPECT_EQ(object->GetBitmap()->Width(), 64);
  std::error_code ignored;
  fs::remove(pack, ignored);
}
