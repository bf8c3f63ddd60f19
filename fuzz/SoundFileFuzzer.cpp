// libFuzzer target: bytes as a sound file, opened by the sound library and
// pulled for a bounded time on each of its decoder paths.
//
// Input: a selector byte, then the file's bytes. The selector picks the path:
//   0  a stream in accurate mode (FFmpeg; MPEG audio scanned packet by packet)
//   1  a stream in plain mode, with a seek into its middle
//   2  a song (libopenmpt, or FluidSynth when the bytes are a MIDI file)
//   3  a MIDI song: the bytes behind a "MThd" header of six bytes
// The file lies in memory (memfd) and is opened by its /proc path.
//
// (a) Nothing crashes, hangs or leaks; an open either gives a handle or 0.
// (b) A stream's length is -1 or at least 0, its time never negative, and a
//     closed stream's handle is refused afterwards.
// (c) At most 40 buffers of 50 ms are mixed (two seconds at 8000 Hz).
//
// FluidSynth plays with a tiny sound font this target writes (one preset,
// one instrument, one sample), so a MIDI input costs no 140 MB font load.
// FFmpeg itself is not instrumented; its messages go to stderr, which
// fuzz/run.sh closes for this target.
//
// Seeds: fuzz/SoundFileSeeds.sh <folder>

#include "fuzz/FuzzFault.h"
#include "platform/sound/SoundLibrary.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTarget = "SoundFileFuzzer";
constexpr int kRate = 8000;
constexpr int kMaxBuffers = 40;

void Check(bool condition, const char* what) {
  if (!condition) FuzzFault(kTarget, what);
}

void PutLE(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

std::string Chunk(const char* id, const std::string& data) {
  std::string chunk(id, 4);
  PutLE(chunk, static_cast<std::uint32_t>(data.size()), 4);
  chunk += data;
  if (data.size() % 2) chunk.push_back('\0');
  return chunk;
}

std::string Name(const char* name, std::size_t size) {
  std::string out(name);
  out.resize(size, '\0');
  return out;
}

// The smallest SoundFont 2 FluidSynth takes: preset 0 of bank 0 plays one
// instrument whose only zone plays a 32-point square wave.
std::string TinySoundFont() {
  std::string info = "INFO" + Chunk("ifil", std::string("\2\0\1\0", 4)) + Chunk("isng", Name("EMU8000", 8)) +
                     Chunk("INAM", Name("fuzz", 6));
  std::string samples;
  for (int i = 0; i < 32; ++i) PutLE(samples, static_cast<std::uint16_t>(i < 16 ? 8000 : -8000), 2);
  samples.append(46 * 2, '\0');
  const std::string sdta = "sdta" + Chunk("smpl", samples);

  std::string phdr = Name("square", 20);
  PutLE(phdr, 0, 2);  // preset
  PutLE(phdr, 0, 2);  // bank
  PutLE(phdr, 0, 2);  // first bag
  PutLE(phdr, 0, 4);
  PutLE(phdr, 0, 4);
  PutLE(phdr, 0, 4);
  phdr += Name("EOP", 20);
  PutLE(phdr, 0, 2);
  PutLE(phdr, 0, 2);
  PutLE(phdr, 1, 2);  // terminal: bags end at 1
  phdr.append(12, '\0');
  std::string pbag;
  PutLE(pbag, 0, 2);
  PutLE(pbag, 0, 2);
  PutLE(pbag, 1, 2);
  PutLE(pbag, 0, 2);
  const std::string pmod(10, '\0');
  std::string pgen;
  PutLE(pgen, 41, 2);  // instrument
  PutLE(pgen, 0, 2);
  PutLE(pgen, 0, 4);
  std::string inst = Name("square", 20);
  PutLE(inst, 0, 2);
  inst += Name("EOI", 20);
  PutLE(inst, 1, 2);
  std::string ibag;
  PutLE(ibag, 0, 2);
  PutLE(ibag, 0, 2);
  PutLE(ibag, 1, 2);
  PutLE(ibag, 0, 2);
  const std::string imod(10, '\0');
  std::string igen;
  PutLE(igen, 53, 2);  // sample
  PutLE(igen, 0, 2);
  PutLE(igen, 0, 4);
  std::string shdr = Name("square", 20);
  PutLE(shdr, 0, 4);   // start
  PutLE(shdr, 32, 4);  // end
  PutLE(shdr, 0, 4);   // loop start
  PutLE(shdr, 32, 4);  // loop end
  PutLE(shdr, 8000, 4);
  shdr.push_back(60);
  shdr.push_back(0);
  PutLE(shdr, 0, 2);
  PutLE(shdr, 1, 2);  // mono
  shdr += Name("EOS", 20);
  shdr.append(26, '\0');
  const std::string pdta = "pdta" + Chunk("phdr", phdr) + Chunk("pbag", pbag) + Chunk("pmod", pmod) +
                           Chunk("pgen", pgen) + Chunk("inst", inst) + Chunk("ibag", ibag) + Chunk("imod", imod) +
                           Chunk("igen", igen) + Chunk("shdr", shdr);
  return Chunk("RIFF", "sfbk" + Chunk("LIST", info) + Chunk("LIST", sdta) + Chunk("LIST", pdta));
}

// A file in memory, reachable by path.
class TMemoryFile {
public:
  explicit TMemoryFile(const std::string& bytes) {
    FFd = memfd_create("sound", MFD_CLOEXEC);
    if (FFd < 0) return;
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(FFd, bytes.data() + written, bytes.size() - written);
      if (n <= 0) break;
      written += std::size_t(n);
    }
  }
  ~TMemoryFile() {
    if (FFd >= 0) ::close(FFd);
  }
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;
  std::string Path() const { return "/proc/self/fd/" + std::to_string(FFd); }
  bool Valid() const { return FFd >= 0; }

private:
  int FFd = -1;
};

TMemoryFile* soundFont = nullptr;

void PullStream(TSoundLibrary& library, const std::string& path, bool accurate, bool seek) {
  const TSoundHandle stream = library.FSOUND_Stream_Open(path, accurate ? FSOUND_MPEGACCURATE : 0, 0, 0);
  if (stream == 0) return;
  const int length = library.FSOUND_Stream_GetLengthMs(stream);
  Check(length >= -1, "a length below -1");
  if (seek && length > 0) library.FSOUND_Stream_SetTime(stream, length / 2);
  const int channel = library.FSOUND_Stream_Play(FSOUND_FREE, stream);
  Check(channel >= 0, "a stream did not play");
  for (int i = 0; i < kMaxBuffers && library.FSOUND_IsPlaying(channel); ++i) {
    library.FSOUND_Update();
    Check(library.FSOUND_Stream_GetTime(stream) >= 0, "a negative time");
  }
  Check(library.FSOUND_Stream_Close(stream), "an open stream did not close");
  Check(library.FSOUND_Stream_GetLengthMs(stream) == -1 && !library.FSOUND_Stream_Close(stream),
        "a closed stream answered");
}

void PullSong(TSoundLibrary& library, const std::string& path) {
  const TSoundHandle song = library.FMUSIC_LoadSong(path);
  if (song == 0) return;
  Check(library.FMUSIC_PlaySong(song), "a song did not play");
  for (int i = 0; i < kMaxBuffers && library.FMUSIC_IsPlaying(song); ++i) library.FSOUND_Update();
  Check(library.FMUSIC_GetTime(song) >= 0, "a negative song time");
  Check(library.FMUSIC_FreeSong(song), "a song did not free");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  soundFont = new TMemoryFile(TinySoundFont());
  if (soundFont->Valid()) setenv("BRISVUE_SOUND_FONT", soundFont->Path().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int path = data[0] % 4;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (path == 3) bytes = std::string("MThd\0\0\0\6", 8) + bytes;
  TMemoryFile file(bytes);
  if (!file.Valid()) return 0;
  TSoundLibrary library;
  library.FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND_NONREALTIME);
  library.FSOUND_SetBufferSize(50);
  if (!library.FSOUND_Init(kRate, 4, FSOUND_INIT_NONREALTIME)) FuzzFault(kTarget, "pull mode did not start");
  if (path <= 1)
    PullStream(library, file.Path(), path == 0, path == 1);
  else
    PullSong(library, file.Path());
  library.FSOUND_Close();
  return 0;
}
