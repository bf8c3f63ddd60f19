#include "platform/sound/SoundDecoder.h"
#include "platform/sound/SoundLibrary.h"
#include "platform/sound/SoundSongs.h"
#include "platform/sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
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

// SDL2's dummy driver plays in real time: a short stream's time advances
// and it ends by itself.
TEST(SoundLibraryTest, DummyOutputPlaysInRealTime) {
  SKIP_WITHOUT_SOUND_TOOLS("sox");
  TTempFolder folder;
  const std::string tone = MakeToneFile(folder, "short.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"0.3", "sine", "440"});
  TSoundLibrary library;
  ASSERT_TRUE(library.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  EXPECT_EQ(library.FSOUND_GetNumDrivers(), 1);
  ASSERT_TRUE(library.FSOUND_SetDriver(0));
  library.FSOUND_SetBufferSize(50);
  ASSERT_TRUE(library.FSOUND_Init(44100, 32, FSOUND_INIT_GLOBALFOCUS));
  const TSoundHandle stream = library.FSOUND_Stream_Open(tone, 0x131, 0, 0);
  const int channel = library.FSOUND_Stream_Play(FSOUND_FREE, stream);
  ASSERT_GE(channel, 0);
  // Waits for events of the output thread, not for a time: the bound only
  // keeps a broken output from hanging the suite.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (library.FSOUND_Stream_GetTime(stream) == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(library.FSOUND_Stream_GetTime(stream), 0);
  while (library.FSOUND_IsPlaying(channel) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(library.FSOUND_IsPlaying(channel));
  EXPECT_EQ(library.FSOUND_Stream_GetTime(stream), 300);
  library.FSOUND_Close();
}

// Serves one file over HTTP on the loopback address, once per connection.
class TLoopbackHttpServer {
public:
  explicit TLoopbackHttpServer(std::string body) : FBody(std::move(body)) {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    ::listen(FSocket, 4);
    FThread = std::thread([this] { Serve(); });
  }
  ~TLoopbackHttpServer() {
    FStop = true;
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FThread.join();
  }
  std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(FPort) + path; }

private:
  void Serve() {
    while (!FStop) {
      const int client = ::accept(FSocket, nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      ::recv(client, request, sizeof request, 0);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(FBody.size()) + "\r\n\r\n";
      const std::string reply = head + FBody;
      std::size_t sent = 0;
      while (sent < reply.size()) {
        const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += std::size_t(n);
      }
      ::close(client);
    }
  }
  std::string FBody;
  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop = false;
  std::thread FThread;
};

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
  ASSERT_NE(stream, 0u);
  EXPECT_EQ(library->GetStreamFileName(stream), server.Address("/web.wav"));
  const int channel = library->FSOUND_Stream_Play(FSOUND_FREE, stream);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (library->FSOUND_IsPlaying(channel) && std::chrono::steady_clock::now() < giveUp) {
    library->FSOUND_Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(library->FSOUND_IsPlaying(channel));
  // Silence while the first data came, then the file as it is.
  std::size_t start = 0;
  while (start < capture.Frames.size() && capture.Frames[start] == 0) ++start;
  start -= start % 2;
  std::size_t referenceStart = 0;
  while (referenceStart < reference.size() && reference[referenceStart] == 0) ++referenceStart;
  referenceStart -= referenceStart % 2;
  ASSERT_GE(capture.Frames.size() - start, reference.size() - referenceStart);
  EXPECT_EQ(LargestSampleDifference(std::vector<std::int16_t>(capture.Frames.begin() + std::ptrdiff_t(start), capture.Frames.end()),
                                    std::vector<std::int16_t>(reference.begin() + std::ptrdiff_t(referenceStart), reference.end())),
            0);
  EXPECT_EQ(library->FSOUND_Stream_Open("ftp://127.0.0.1/web.wav", 0, 0, 0), 0u);
  EXPECT_EQ(library->FSOUND_Stream_Open(server.Address("/web.wav").replace(0, 4, "file"), 0, 0, 0), 0u);
}

}  // namespace
