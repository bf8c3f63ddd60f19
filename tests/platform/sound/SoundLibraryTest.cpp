#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundLibrary.h"
#include "platform/sound/SoundSongs.h"
#include "platform/sound/SoundTags.h"
#include "platform/sound/LoopbackHttpServer.h"
#include "platform/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

std::vector<std::int16_t> DecodeAll(TSoundDecoder& decoder) {
  std::vector<std::int16_t> all;
  std::vector<std::int16_t> block(1000 * 2);
  while (true) {
    const int got = decoder.Read(block.data(), 1000);
    all.insert(all.end(), block.begin(), block.begin() + got * 2);
    if (got < 1000) return all;
  }
}

// A library object in pull mode at the rate, initialised.
std::unique_ptr<TSoundLibrary> PullLibrary(int rate) {
  auto library = std::make_unique<TSoundLibrary>();
  EXPECT_TRUE(library->FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME));
  EXPECT_TRUE(library->FSOUND_SetDriver(0));
  library->FSOUND_SetBufferSize(100);
  EXPECT_TRUE(library->FSOUND_Init(rate, 32, FSOUND_INIT_NONREALTIME));
  return library;
}

// Collects every mixed buffer a DSP unit sees.
struct TMixCapture {
  std::vector<std::int16_t> Frames;
  static void* Take(void*, void* buffer, int length, void* param) {
    auto* capture = static_cast<TMixCapture*>(param);
    const auto* samples = static_cast<const std::int16_t*>(buffer);
    capture->Frames.insert(capture->Frames.end(), samples, samples + std::size_t(length) * 2);
    return buffer;
  }
};

struct TDecodeCase {
  const char* Name;
  std::vector<std::string> FfmpegArgs;
  int Rate;        // the mix rate
  bool Mono;       // the file has one channel
  int Tolerance;   // largest sample difference allowed against ffmpeg
};

// Every format the slideshow plays, decoded at the mix rate, against ffmpeg's
// decode of the same file: equal where no resampling happens, within a few
// steps where our resampler's run differs from ffmpeg's filter graph.
TEST(SoundDecoderTest, DecodesEveryFormatLikeFfmpeg) {
  SKIP_WITHOUT_SOUND_TOOLS("espeak-ng", "ffmpeg");
  TTempFolder folder;
  const std::vector<TDecodeCase> cases = {
      {"s16-stereo.wav", {"-ac", "2", "-ar", "44100"}, 44100, false, 0},
      {"u8-mono.wav", {"-c:a", "pcm_u8"}, 22050, true, 0},
      {"s24-stereo-48k.wav", {"-ac", "2", "-ar", "48000", "-c:a", "pcm_s24le"}, 48000, false, 0},
      {"mono-resampled.wav", {}, 44100, true, 2},
      {"stereo.aiff", {"-ac", "2", "-ar", "44100"}, 44100, false, 0},
      {"mono.flac", {}, 22050, true, 0},
      {"stereo.ogg", {"-ac", "2", "-ar", "44100", "-c:a", "libvorbis"}, 44100, false, 0},
      {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0"}, 22050, true, 0},
      {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 22050, true, 0},
      {"vbr-no-xing.mp3", {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"}, 22050, true, 0},
      {"stereo.wma", {"-ac", "2", "-ar", "44100", "-c:a", "wmav2"}, 44100, false, 0},
  };
  for (const TDecodeCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const std::string file = MakeSpeechFile(folder, test.Name, test.FfmpegArgs);
    const std::vector<std::int16_t> reference = ReferenceDecode(file, test.Rate, test.Mono);
    TSoundDecoder decoder(file, test.Rate, true);
    const std::vector<std::int16_t> ours = DecodeAll(decoder);
    ASSERT_GT(reference.size(), 40000u);
    EXPECT_EQ(ours.size(), reference.size());
    EXPECT_LE(LargestSampleDifference(ours, reference), test.Tolerance);
    EXPECT_TRUE(decoder.Ended());
  }
}

// Accurate mode's packet scan gives the decoded length exactly, where the
// header facts of an MP3 without a Xing header are an estimate; a seek lands
// on the sample the reference decode has at that time.
TEST(SoundDecoderTest, AccurateLengthAndSeekHitTheReferenceSample) {
  SKIP_WITHOUT_SOUND_TOOLS("espeak-ng", "ffmpeg", "sox");
  TTempFolder folder;
  const std::string text = "Exact lengths and exact seeks, sample for sample, in every file format we play";
  struct TSeekCase {
    const char* Name;
    std::vector<std::string> Args;
  };
  const std::vector<TSeekCase> cases = {
      {"cbr.mp3", {"-ar", "44100", "-c:a", "libmp3lame", "-b:a", "96k", "-write_xing", "0"}},
      {"vbr.mp3", {"-ar", "44100", "-c:a", "libmp3lame", "-q:a", "2"}},
      {"vbr-no-xing.mp3", {"-ar", "44100", "-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"}},
      {"speech.wav", {"-ar", "44100"}},
      {"speech.flac", {"-ar", "44100"}},
      {"speech.ogg", {"-ar", "44100", "-c:a", "libvorbis"}},
  };
  for (const TSeekCase& test : cases) {
    SCOPED_TRACE(test.Name);
    const std::string file = MakeSpeechFile(folder, test.Name, test.Args, text);
    const std::vector<std::int16_t> reference = ReferenceDecode(file, 44100, true);
    const std::int64_t frames = static_cast<std::int64_t>(reference.size() / 2);
    TSoundDecoder decoder(file, 44100, true);
    EXPECT_EQ(decoder.LengthMs(), frames * 1000 / 44100);
    for (const int ms : {1234, 3001, 250, 0}) {
      SCOPED_TRACE(ms);
      ASSERT_TRUE(decoder.SeekMs(ms));
      EXPECT_EQ(decoder.PositionMs(), ms);
      std::vector<std::int16_t> got(4410 * 2);
      ASSERT_EQ(decoder.Read(got.data(), 4410), 4410);
      const std::size_t at = std::size_t(std::int64_t(ms) * 44100 / 1000) * 2;
      EXPECT_EQ(LargestSampleDifference(got, std::vector<std::int16_t>(reference.begin() + at, reference.end())), 0);
    }
    // Past the end the sound has ended.
    ASSERT_TRUE(decoder.SeekMs(frames * 1000 / 44100 + 500));
    std::int16_t frame[2];
    EXPECT_EQ(decoder.Read(frame, 1), 0);
  }
}

TEST(SoundDecoderTest, ForeignAndTruncatedFilesFailOrEndCleanly) {
  SKIP_WITHOUT_SOUND_TOOLS("espeak-ng", "ffmpeg");
  TTempFolder folder;
  EXPECT_THROW(TSoundDecoder(folder.Write("text.mp3", "Das ist kein Klang, nur Text.\n"), 44100, true), ESoundError);
  EXPECT_THROW(TSoundDecoder(folder.Write("empty.wav", ""), 44100, false), ESoundError);
  EXPECT_THROW(TSoundDecoder(folder / "missing.wav", 44100, false), ESoundError);
  // A play list is no sound, and nothing it names is opened.
  folder.Write("inner.wav", "RIFF");
  EXPECT_THROW(TSoundDecoder(folder.Write("list.wav", "#EXTM3U\n#EXT-X-VERSION:3\n" + (folder / "inner.wav") + "\n"),
                             44100, false),
               ESoundError);
  for (const char* name : {"cut.mp3", "cut.wav", "cut.ogg", "cut.flac"}) {
    SCOPED_TRACE(name);
    const std::string file = MakeSpeechFile(folder, name, {"-ar", "44100"});
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cut = folder.Write(std::string("short-") + name, bytes.substr(0, bytes.size() / 2));
    const std::vector<std::int16_t> full = ReferenceDecode(file, 44100, true);
    TSoundDecoder decoder(cut, 44100, true);
    const std::vector<std::int16_t> ours = DecodeAll(decoder);
    EXPECT_GT(ours.size(), full.size() / 4);
    EXPECT_LT(ours.size(), full.size());
  }
}

// Two streams at channel volumes mixed in pull mode, against sox mixing the
// same files with the same gains.
TEST(SoundLibraryTest, MixesStreamsAtTheirVolumesLikeSox) {
  SKIP_WITHOUT_SOUND_TOOLS("sox");
  TTempFolder folder;
  const std::string a = MakeToneFile(folder, "a.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"1", "sine", "440", "vol", "0.6"});
  const std::string b = MakeToneFile(folder, "b.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"1", "square", "300", "vol", "0.5"});
  const std::string mixed = folder / "mixed.raw";
  RunSoundTool("sox", {"-m", "-v", std::to_string(200.0 / 255.0), a, "-v", std::to_string(64.0 / 255.0), b, "-t", "raw",
                       "-e", "signed", "-b", "16", "-r", "44100", "-c", "2", mixed, "-D"});
  std::ifstream in(mixed, std::ios::binary);
  const std::vector<std::int16_t> reference = SamplesOf(std::string((std::istreambuf_iterator<char>(in)), {}));

  auto library = PullLibrary(44100);
  TMixCapture capture;
  const TSoundHandle unit = library->FSOUND_DSP_Create(&TMixCapture::Take, 300, &capture);
  library->FSOUND_DSP_SetActive(unit, true);
  const TSoundHandle first = library->FSOUND_Stream_Open(a, 0x131, 0, 0);
  const TSoundHandle second = library->FSOUND_Stream_Open(b, 0x131, 0, 0);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  const int channelA = library->FSOUND_Stream_Play(FSOUND_FREE, first);
  const int channelB = library->FSOUND_Stream_Play(FSOUND_FREE, second);
  ASSERT_GE(channelA, 0);
  ASSERT_GE(channelB, 0);
  EXPECT_NE(channelA, channelB);
  library->FSOUND_SetVolume(channelA, 200);
  library->FSOUND_SetVolume(channelB, 64);
  int updates = 0;
  while (library->FSOUND_IsPlaying(channelA) || library->FSOUND_IsPlaying(channelB)) {
    library->FSOUND_Update();
    ASSERT_LT(++updates, 100);
  }
  EXPECT_EQ(library->FSOUND_Stream_GetTime(first), 1000);
  ASSERT_GE(capture.Frames.size(), reference.size());
  EXPECT_LE(LargestSampleDifference(capture.Frames, reference), 1);
  // After the end the mixer gives silence.
  for (std::size_t i = reference.size(); i < capture.Frames.size(); ++i) ASSERT_EQ(capture.Frames[i], 0);
}

// Channels: pause, stop all, stale channel numbers; DSP units in priority
// order, inactive ones skipped, a freed one never called again.
TEST(SoundLibraryTest, ChannelsAndDSPUnitsFollowTheirState) {
  SKIP_WITHOUT_SOUND_TOOLS("sox");
  TTempFolder folder;
  const std::string tone = MakeToneFile(folder, "tone.wav", {"-r", "8000", "-c", "2", "-b", "16"}, {"3", "sine", "100"});
  auto library = PullLibrary(8000);
  EXPECT_EQ(library->FSOUND_GetMixer(), 7);
  library->FSOUND_SetMixer(6);
  EXPECT_EQ(library->FSOUND_GetMixer(), 6);

  std::vector<int> calls;
  struct TOrder {
    std::vector<int>* Calls;
    int Id;
    static void* Note(void*, void* buffer, int, void* param) {
      auto* order = static_cast<TOrder*>(param);
      order->Calls->push_back(order->Id);
      return buffer;
    }
  };
  TOrder late{&calls, 3}, early{&calls, 1}, middle{&calls, 2}, idle{&calls, 9};
  const TSoundHandle lateUnit = library->FSOUND_DSP_Create(&TOrder::Note, 500, &late);
  const TSoundHandle earlyUnit = library->FSOUND_DSP_Create(&TOrder::Note, 10, &early);
  const TSoundHandle middleUnit = library->FSOUND_DSP_Create(&TOrder::Note, 300, &middle);
  library->FSOUND_DSP_Create(&TOrder::Note, 300, &idle);
  for (TSoundHandle unit : {lateUnit, earlyUnit, middleUnit}) library->FSOUND_DSP_SetActive(unit, true);
  library->FSOUND_Update();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
  library->FSOUND_DSP_Free(middleUnit);
  EXPECT_FALSE(library->FSOUND_DSP_GetActive(middleUnit));
  calls.clear();
  library->FSOUND_Update();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));

  const TSoundHandle stream = library->FSOUND_Stream_Open(tone, 0x131, 0, 0);
  const int channel = library->FSOUND_Stream_Play(FSOUND_FREE, stream);
  library->FSOUND_Update();
  const int played = library->FSOUND_Stream_GetTime(stream);
  EXPECT_EQ(played, 100);
  library->FSOUND_SetPaused(channel, true);
  EXPECT_TRUE(library->FSOUND_GetPaused(channel));
  library->FSOUND_Update();
  EXPECT_EQ(library->FSOUND_Stream_GetTime(stream), played);
  library->FSOUND_SetPaused(channel, false);
  EXPECT_TRUE(library->FSOUND_StopSound(FSOUND_ALL));
  EXPECT_FALSE(library->FSOUND_IsPlaying(channel));
  // A new play takes a channel number the old one does not reach.
  const int again = library->FSOUND_Stream_Play(FSOUND_FREE, stream);
  EXPECT_NE(again, channel);
  EXPECT_FALSE(library->FSOUND_SetVolume(channel, 10));
  EXPECT_TRUE(library->FSOUND_SetVolume(again, 10));
  // Stop puts the stream back to its start; a closed stream is gone.
  EXPECT_TRUE(library->FSOUND_Stream_Stop(stream));
  EXPECT_EQ(library->FSOUND_Stream_GetTime(stream), 0);
  EXPECT_TRUE(library->FSOUND_Stream_Close(stream));
  EXPECT_EQ(library->FSOUND_Stream_GetLengthMs(stream), -1);
  EXPECT_EQ(library->FSOUND_Stream_Play(FSOUND_FREE, stream), -1);
  // A looping stream plays on past its end.
  const TSoundHandle looping = library->FSOUND_Stream_Open(tone, FSOUND_LOOP_NORMAL, 0, 0);
  EXPECT_EQ(library->FSOUND_Stream_GetLengthMs(looping), 3000);
  const int loopChannel = library->FSOUND_Stream_Play(FSOUND_FREE, looping);
  for (int i = 0; i < 40; ++i) library->FSOUND_Update();
  EXPECT_TRUE(library->FSOUND_IsPlaying(loopChannel));
  EXPECT_EQ(library->FSOUND_Stream_GetTime(looping), 1000);
  library->FSOUND_Sample_SetMode(looping, FSOUND_LOOP_OFF);
  for (int i = 0; i < 40; ++i) library->FSOUND_Update();
  EXPECT_FALSE(library->FSOUND_IsPlaying(loopChannel));
  // Nothing opens before Init or after Close.
  library->FSOUND_Close();
  EXPECT_EQ(library->FSOUND_Stream_Open(tone, 0, 0, 0), 0u);
  EXPECT_EQ(TSoundLibrary().FSOUND_Stream_Open(tone, 0, 0, 0), 0u);
}

TEST(SoundLibraryTest, BufferSizeIsClampedToWhatSDLTakes) {
  EXPECT_EQ(ClampSoundBufferMs(1, 44100), SoundMinBufferMs);
  EXPECT_EQ(ClampSoundBufferMs(200, 44100), 200);
  EXPECT_EQ(ClampSoundBufferMs(100000, 44100), 1486);
  EXPECT_EQ(ClampSoundBufferMs(100000, 4000), 16383);
  EXPECT_EQ(ClampSoundBufferMs(-5, 48000), SoundMinBufferMs);
}

std::vector<std::int16_t> RenderSong(TSoundLibrary& library, TSoundHandle song) {
  TMixCapture capture;
  const TSoundHandle unit = library.FSOUND_DSP_Create(&TMixCapture::Take, 300, &capture);
  library.FSOUND_DSP_SetActive(unit, true);
  EXPECT_TRUE(library.FMUSIC_PlaySong(song));
  int updates = 0;
  while (library.FMUSIC_IsPlaying(song) && ++updates < 1000) library.FSOUND_Update();
  library.FSOUND_DSP_Free(unit);
  return capture.Frames;
}

// Modules render as openmpt123 renders them, MIDI files as the fluidsynth
// tool does with the same sound font.
TEST(SoundLibraryTest, SongsRenderLikeTheirReferenceTools) {
  SKIP_WITHOUT_SOUND_TOOLS("openmpt123", "fluidsynth", "sox");
  TTempFolder folder;
  const std::string module = folder.Write("tiny.mod", TinyModule());
  RunSoundTool("openmpt123", {"--quiet", "--render", "--samplerate", "44100", "--channels", "2", "--no-float",
                              "--output-type", "raw", module});
  std::ifstream moduleIn(module + ".raw", std::ios::binary);
  const std::vector<std::int16_t> moduleReference = SamplesOf(std::string((std::istreambuf_iterator<char>(moduleIn)), {}));
  auto library = PullLibrary(44100);
  const TSoundHandle song = library->FMUSIC_LoadSong(module);
  ASSERT_NE(song, 0u);
  EXPECT_EQ(library->FSOUND_Stream_Open(module, 0x131, 0, 0), 0u);  // no stream: modules are songs
  const std::vector<std::int16_t> moduleOurs = RenderSong(*library, song);
  ASSERT_GT(moduleReference.size(), 20000u);
  ASSERT_GE(moduleOurs.size(), moduleReference.size());
  // openmpt123 renders through its own output layer: a step or two apart.
  EXPECT_LE(LargestSampleDifference(moduleOurs, moduleReference), 2);
  EXPECT_GT(library->FMUSIC_GetTime(song), 0);

  if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "fluid-soundfont-gm is missing";
  const std::string midi = folder.Write("tiny.mid", TinyMidi());
  const std::string rendered = folder / "tiny-midi.wav";
  RunSoundTool("fluidsynth", {"-q", "-n", "-i", "-r", "44100", "-F", rendered, "-O", "s16", GeneralMidiSoundFont(), midi});
  const std::string raw = folder / "tiny-midi.raw";
  RunSoundTool("sox", {rendered, "-t", "raw", raw});
  std::ifstream midiIn(raw, std::ios::binary);
  const std::vector<std::int16_t> midiReference = SamplesOf(std::string((std::istreambuf_iterator<char>(midiIn)), {}));
  const TSoundHandle midiSong = library->FMUSIC_LoadSong(midi);
  ASSERT_NE(midiSong, 0u);
  const std::vector<std::int16_t> midiOurs = RenderSong(*library, midiSong);
  ASSERT_GT(midiReference.size(), 44100u);
  ASSERT_GE(midiOurs.size(), midiReference.size());
  EXPECT_LE(LargestSampleDifference(midiOurs, midiReference), 2);
  EXPECT_EQ(library->FMUSIC_LoadSong(folder.Write("noise.mid", "MThd garbage")), 0u);
}

// The output without sound takes a sound's own time, by the clock: a
// 2-second stream ends 2 seconds after it started (within a buffer, and a
// little slack for a busy machine), its time then its length.
TEST(SoundLibraryTest, NoSoundOutputPlaysInRealTime) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "two-seconds.wav", 44100, 2, 2000);
  TSoundLibrary library;
  ASSERT_TRUE(library.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  EXPECT_EQ(library.FSOUND_GetNumDrivers(), 1);
  ASSERT_TRUE(library.FSOUND_SetDriver(0));
  library.FSOUND_SetBufferSize(50);
  ASSERT_TRUE(library.FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS));
  const TSoundHandle stream = library.FSOUND_Stream_Open(tone, 0x131, 0, 0);
  const auto started = std::chrono::steady_clock::now();
  const int channel = library.FSOUND_Stream_Play(FSOUND_FREE, stream);
  ASSERT_GE(channel, 0);
  const auto giveUp = started + std::chrono::seconds(30);
  while (library.FSOUND_IsPlaying(channel) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  EXPECT_FALSE(library.FSOUND_IsPlaying(channel));
  EXPECT_GE(took, 2000 - 50);
  EXPECT_LE(took, 2000 + 50 + 250);
  EXPECT_EQ(library.FSOUND_Stream_GetTime(stream), 2000);
  library.FSOUND_Close();
}

namespace {

// Sets an environment variable for a scope, then puts back what was there.
class TScopedSoundEnvironment {
public:
  TScopedSoundEnvironment(const char* name, const std::string& value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    FHadOld = std::getenv(name) != nullptr;
    ::setenv(name, value.c_str(), 1);
  }
  ~TScopedSoundEnvironment() {
    if (FHadOld)
      ::setenv(FName, FOld.c_str(), 1);
    else
      ::unsetenv(FName);
  }
  TScopedSoundEnvironment(const TScopedSoundEnvironment&) = delete;
  TScopedSoundEnvironment& operator=(const TScopedSoundEnvironment&) = delete;

private:
  const char* FName;
  std::string FOld;
  bool FHadOld = false;
};

}  // namespace

// A driver the user names in SDL_AUDIODRIVER is a device like any other:
// "disk" writes the mix to SDL_DISKAUDIOFILE (the whole tone, at full
// level); "dummy", which plays nowhere, offers no device.
TEST(SoundLibraryTest, AnSdlDriverTheUserNamesIsARealOutput) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 44100, 2, 300);
  const std::string recording = folder / "recording.raw";
  {
    TScopedSoundEnvironment driver("SDL_AUDIODRIVER", "disk");
    TScopedSoundEnvironment file("SDL_DISKAUDIOFILE", recording);
    TSoundLibrary library;
    ASSERT_TRUE(library.FSOUND_SetOutput(FSOUND_OUTPUT_AUTODETECT));
    // Debian's SDL2 has the disk driver (tools/install-deps.sh).
    ASSERT_GT(library.FSOUND_GetNumDrivers(), 0) << "the disk driver counts as no device";
    ASSERT_TRUE(library.FSOUND_SetDriver(0));
    library.FSOUND_SetBufferSize(50);
    ASSERT_TRUE(library.FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS));
    const int channel = library.FSOUND_Stream_Play(FSOUND_FREE, library.FSOUND_Stream_Open(tone, 0x131, 0, 0));
    ASSERT_GE(channel, 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (library.FSOUND_IsPlaying(channel) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    library.FSOUND_Close();
  }
  std::ifstream in(recording, std::ios::binary);
  const std::vector<std::int16_t> samples = SamplesOf(std::string((std::istreambuf_iterator<char>(in)), {}));
  std::size_t first = samples.size(), last = 0;
  int loudest = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0) {
      first = std::min(first, i / 2);
      last = i / 2;
      loudest = std::max(loudest, std::abs(int(samples[i])));
    }
  ASSERT_LT(first, samples.size()) << "the recording is silent";
  EXPECT_NEAR(double(last - first + 1), 44100 * 0.3, 4.0);
  EXPECT_NEAR(loudest, 16383, 2);

  TScopedSoundEnvironment driver("SDL_AUDIODRIVER", "dummy");
  TSoundLibrary nowhere;
  ASSERT_TRUE(nowhere.FSOUND_SetOutput(FSOUND_OUTPUT_AUTODETECT));
  EXPECT_EQ(nowhere.FSOUND_GetNumDrivers(), 0);
}

// A device's buffer is mixed in blocks of at most 50 ms, also with the
// settings' 200 ms: a volume set (a fade's step, a pause) is heard from the
// next block on. What a DSP unit is given is one block.
TEST(SoundLibraryTest, ADevicesBufferIsMixedInBlocksOfAtMost50Ms) {
  EXPECT_EQ(SoundBlockFrames(8820, 44100), 2205);  // 200 ms: four blocks
  EXPECT_EQ(SoundBlockFrames(2205, 44100), 2205);  // 50 ms: one
  EXPECT_EQ(SoundBlockFrames(1102, 44100), 1102);  // 25 ms: one
  EXPECT_EQ(SoundBlockFrames(0, 44100), 1);
  TTempFolder folder;
  struct TBlocks {
    std::mutex Lock;
    int Largest = 0, Count = 0;
    static void* Note(void*, void* buffer, int length, void* param) {
      auto* self = static_cast<TBlocks*>(param);
      std::lock_guard<std::mutex> hold(self->Lock);
      self->Largest = std::max(self->Largest, length);
      ++self->Count;
      return buffer;
    }
  } blocks;
  TScopedSoundEnvironment driver("SDL_AUDIODRIVER", "disk");
  TScopedSoundEnvironment file("SDL_DISKAUDIOFILE", folder / "recording.raw");
  TSoundLibrary library;
  ASSERT_TRUE(library.FSOUND_SetOutput(FSOUND_OUTPUT_AUTODETECT));
  ASSERT_TRUE(library.FSOUND_SetDriver(0));
  library.FSOUND_SetBufferSize(200);
  ASSERT_TRUE(library.FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS));
  EXPECT_EQ(library.MixBlockMs(), 50);
  const TSoundHandle unit = library.FSOUND_DSP_Create(&TBlocks::Note, 100, &blocks);
  library.FSOUND_DSP_SetActive(unit, true);
  // Three blocks mixed after this point, whatever the machine's load.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(library.WaitForNextMix(60000));
  library.FSOUND_DSP_Free(unit);
  library.FSOUND_Close();
  EXPECT_GE(blocks.Count, 3);
  EXPECT_GT(blocks.Largest, 0);
  EXPECT_LE(blocks.Largest, 2205);
  // Nothing mixes by itself once closed: no wait.
  EXPECT_FALSE(library.WaitForNextMix(60000));
}

// A volume set between two blocks is reached along the next block, frame by
// frame, not at its first frame: a fade falls without steps, and the block's
// end is at the volume set.
TEST(SoundLibraryTest, AChangedVolumeIsReachedAlongTheNextBlock) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 44100, 2, 2000);
  TSoundLibrary library;
  ASSERT_TRUE(library.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME));
  ASSERT_TRUE(library.FSOUND_Init(44100, 4, FSOUND_INIT_NONREALTIME));
  const int channel = library.FSOUND_Stream_Play(FSOUND_FREE, library.FSOUND_Stream_Open(tone, 0x131, 0, 0));
  ASSERT_GE(channel, 0);
  constexpr int count = 1000;
  std::vector<std::int16_t> block(count * 2);
  // A new sound starts at its volume: no ramp from silence.
  library.Mix(block.data(), count);
  int firstPeak = 0;
  for (int frame = 0; frame < 100; ++frame) firstPeak = std::max(firstPeak, std::abs(int(block[frame * 2])));
  EXPECT_GT(firstPeak, 16000);

  ASSERT_TRUE(library.FSOUND_SetVolume(channel, 0));
  library.Mix(block.data(), count);
  int startPeak = 0, endPeak = 0, aboveTheRamp = 0;
  for (int frame = 0; frame < count; ++frame) {
    const int level = std::abs(int(block[frame * 2]));
    if (frame < 100) startPeak = std::max(startPeak, level);
    if (frame >= count - 100) endPeak = std::max(endPeak, level);
    if (level > 16384.0 * (count - frame - 1) / count + 2) ++aboveTheRamp;
  }
  EXPECT_GT(startPeak, 14000) << "the new volume came at the block's first frame";
  EXPECT_LE(endPeak, 16384 * 100 / count + 2);
  EXPECT_EQ(aboveTheRamp, 0);
  EXPECT_EQ(block[(count - 1) * 2], 0);
  // At the volume now: silence.
  library.Mix(block.data(), count);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](std::int16_t v) { return v == 0; }));
}

// Only regular files open as sounds, on every path a local name takes
// (streams, songs, tags): a FIFO, which would keep the opener waiting for a
// writer for ever, a device and a folder are refused at once.
TEST(SoundLibraryTest, OnlyRegularFilesOpen) {
  TTempFolder folder;
  std::vector<std::string> names = {"/dev/zero", folder / "folder.wav"};
  std::filesystem::create_directory(folder / "folder.wav");
  for (const char* fifo : {"pipe.wav", "pipe.mid", "pipe.mp3"}) {
    ASSERT_EQ(::mkfifo((folder / fifo).c_str(), 0600), 0);
    names.push_back(folder / fifo);
  }
  std::shared_ptr<TSoundLibrary> library = PullLibrary(8000);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    struct TAttempt {
      std::mutex Lock;
      std::condition_variable Done;
      bool Finished = false;
      bool Refused = false;
    };
    auto attempt = std::make_shared<TAttempt>();
    std::thread opener([attempt, library, name] {
      TSoundTagFields tags;
      bool decoderRefused = false;
      try {
        TSoundDecoder decoder(name, 8000, true);
      } catch (const ESoundError&) {
        decoderRefused = true;
      }
      const bool refused = library->FSOUND_Stream_Open(name, 0x131, 0, 0) == 0 &&
                           library->FMUSIC_LoadSong(name) == 0 && !tags.Read(name) && decoderRefused;
      std::lock_guard<std::mutex> lock(attempt->Lock);
      attempt->Refused = refused;
      attempt->Finished = true;
      attempt->Done.notify_all();
    });
    std::unique_lock<std::mutex> lock(attempt->Lock);
    // A reader left waiting for a writer is released, so the suite goes on;
    // one that reads a device without end is left behind.
    for (int round = 0; !attempt->Done.wait_for(lock, std::chrono::seconds(2), [&] { return attempt->Finished; });
         ++round) {
      if (round == 0) ADD_FAILURE() << "the open does not return";
      if (round == 5) break;
      lock.unlock();
      const int writer = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      lock.lock();
    }
    if (!attempt->Finished) {
      lock.unlock();
      opener.detach();
      continue;
    }
    lock.unlock();
    opener.join();
    EXPECT_TRUE(attempt->Refused);
  }
}

// A web address plays as its file does (decoded ahead in a thread of its
// own); a file:// address or another protocol is refused.
TEST(SoundLibraryTest, WebAddressesPlayFromALocalServer) {
  SKIP_WITHOUT_SOUND_TOOLS("sox");
  TTempFolder folder;
  const std::string tone = MakeToneFile(folder, "web.wav", {"-r", "22050", "-c", "2", "-b", "16"}, {"0.5", "sine", "330"});
  std::ifstream in(tone, std::ios::binary);
  TLoopbackHttpServer server(std::string((std::istreambuf_iterator<char>(in)), {}));
  const std::vector<std::int16_t> reference = DecodeAll(*std::make_unique<TSoundDecoder>(tone, 22050, false));

  auto library = PullLibrary(22050);
  TMixCapture capture;
  library->FSOUND_DSP_SetActive(library->FSOUND_DSP_Create(&TMixCapture::Take, 300, &capture), true);
  const TSoundHandle stream = library->FSOUND_Stream_Open(server.Address("/web.wav"), 0x131, 0, 0);
  // The length the header gives is known once it opened.
  EXPECT_EQ(library->FSOUND_Stream_GetLengthMs(stream), 500);
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(library->GetStreamFileName(stream), server.Address("/web.wav"));
  const int channel = library->FSOUND_Stream_Play(FSOUND_FREE, stream);
  // Pull mode waits for the data: however far the mixer runs ahead of the
  // decoding thread, the sound comes whole, with no silence in it.
  for (int updates = 0; library->FSOUND_IsPlaying(channel) && updates < 100; ++updates) library->FSOUND_Update();
  EXPECT_FALSE(library->FSOUND_IsPlaying(channel));
  ASSERT_GE(capture.Frames.size(), reference.size());
  EXPECT_EQ(LargestSampleDifference(capture.Frames, reference), 0);
  EXPECT_EQ(library->FSOUND_Stream_GetTime(stream), 500);
  EXPECT_EQ(library->FSOUND_Stream_Open("ftp://127.0.0.1/web.wav", 0, 0, 0), 0u);
  EXPECT_EQ(library->FSOUND_Stream_Open(server.Address("/web.wav").replace(0, 4, "file"), 0, 0, 0), 0u);

  // A server that keeps the opening thread waiting holds no lock of the
  // library: meanwhile the mixer mixes and other streams open, play and close.
  TLoopbackHttpServer slow(server.Body(), {.Held = true});
  std::atomic<bool> openReturned = false;
  TSoundHandle slowStream = 0;
  std::thread opener([&] {
    slowStream = library->FSOUND_Stream_Open(slow.Address("/slow.wav"), 0x131, 0, 0);
    openReturned = true;
  });
  while (!slow.RequestSeen() && !openReturned) std::this_thread::yield();
  EXPECT_FALSE(openReturned);
  library->FSOUND_Update();
  const TSoundHandle local = library->FSOUND_Stream_Open(tone, 0x131, 0, 0);
  EXPECT_GE(library->FSOUND_Stream_Play(FSOUND_FREE, local), 0);
  library->FSOUND_Update();
  EXPECT_GT(library->FSOUND_Stream_GetTime(local), 0);
  EXPECT_TRUE(library->FSOUND_Stream_Close(local));
  slow.Release();
  opener.join();
  EXPECT_NE(slowStream, 0u);
  EXPECT_TRUE(library->FSOUND_Stream_Close(slowStream));
}

// Serves the files of a folder over HTTPS on the loopback address (openssl
// s_server) with a certificate of its own, which no system trusts.
class TSelfSignedHttpsServer {
public:
  explicit TSelfSignedHttpsServer(const TTempFolder& folder) {
    const std::string key = folder / "server-key.pem";
    FCertificate = folder / "server-cert.pem";
    if (!RunSoundTool("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                  "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2",
                                  "-keyout", key, "-out", FCertificate}))
      return;
    // A free port: the kernel's pick for a socket closed again at once.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    ::close(probe);
    const std::string program = FindInPath("openssl");
    const std::string accept = "127.0.0.1:" + std::to_string(FPort);
    std::vector<std::string> args = {program, "s_server", "-quiet", "-WWW", "-accept", accept, "-cert", FCertificate,
                                     "-key", key};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    if (::posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) FPid = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TSelfSignedHttpsServer() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    int status = 0;
    while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  TSelfSignedHttpsServer(const TSelfSignedHttpsServer&) = delete;
  TSelfSignedHttpsServer& operator=(const TSelfSignedHttpsServer&) = delete;

  // Waits until the server takes connections; the bound only keeps a server
  // that never starts from hanging the suite.
  bool Listening() const {
    for (int attempt = 0; FPid > 0 && attempt < 3000; ++attempt) {
      const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(FPort));
      const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(probe);
      if (connected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string Address(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(FPort) + path; }
  const std::string& Certificate() const { return FCertificate; }

private:
  std::string FCertificate;
  int FPort = 0;
  pid_t FPid = 0;
};

// An https address whose server shows a certificate no one vouches for is
// refused; the ffmpeg tool, told to trust that certificate, reads the same
// address (so the refusal is the peer check, not the server).
TEST(SoundLibraryTest, HttpsPeersAreVerified) {
  SKIP_WITHOUT_SOUND_TOOLS("sox", "openssl", "ffmpeg");
  TTempFolder folder;
  MakeToneFile(folder, "tls.wav", {"-r", "22050", "-c", "2", "-b", "16"}, {"0.5", "sine", "330"});
  TSelfSignedHttpsServer server(folder);
  ASSERT_TRUE(server.Listening());
  RunSoundTool("ffmpeg", {"-v", "error", "-tls_verify", "1", "-ca_file", server.Certificate(), "-i",
                          server.Address("/tls.wav"), "-f", "null", "-"});
  auto library = PullLibrary(22050);
  EXPECT_EQ(library->FSOUND_Stream_Open(server.Address("/tls.wav"), 0x131, 0, 0), 0u);
}

}  // namespace
