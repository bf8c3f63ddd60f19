/*
 * Turns a sound file into a row of signed 8-bit peaks and stores, reloads and copies that row.
 * Compute plays the file in an offline sound object with a DSP unit attached; library updates pass
 * mixed buffers to WaveAnalysisCallback, which hands them to TWaveAnalysis::Buffer, and that
 * writes the peaks back through SetPeak. The total length and the peak count must be set before
 * playing starts, because the analysis places a buffer by both.
 */
#include "pictures/SoundWaveData.h"

#include "framework/FilenameTools.h"
#include "framework/OrvStream.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/OfflineSound.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rounding of the analysis: to the nearest integer, halves to even.
double RoundHalfEven(double value) { return std::nearbyint(value); }

// The peak of one run of 16-bit samples: the smallest (at most 0) or the
// largest (at least 0), whichever has the greater magnitude, the largest on
// a tie; scaled to -128..127.
std::int8_t RunPeak(const std::uint8_t* bytes, std::int64_t count) {
  std::int32_t smallest = 0;
  std::int32_t largest = 0;
  // count is in bytes, and a lone last byte is ignored. Left and right samples alternate in the
  // buffer, so both channels feed the same peak; an empty run gives 0.
  for (std::int64_t i = 0; i + 1 < count; i += 2) {
    std::int16_t sample;
    // Copied rather than read through a cast pointer, which would break the language's aliasing
    // rules and might be misaligned.
    std::memcpy(&sample, bytes + i, 2);
    smallest = std::min<std::int32_t>(smallest, sample);
    largest = std::max<std::int32_t>(largest, sample);
  }
  const std::int32_t value = -smallest > largest ? smallest : largest;
  // -16384 becomes -64 and -32768 becomes -128, which still fits. 32767 gives 127.996, which
  // rounds to 128 and is therefore capped at 127 below.
  const double scaled = RoundHalfEven(value / 32768.0 * 128.0);
  return static_cast<std::int8_t>(std::min(scaled, 127.0));
}

// The analysis runs after every other DSP unit of its library.
constexpr int kAnalysisPriority = 300;

// The analysis's DSP callback: the buffer goes on unchanged.
void* WaveAnalysisCallback(void* /*originalBuffer*/, void* newBuffer, int length, void* param) {
  static_cast<TWaveAnalysis*>(param)->Buffer(static_cast<const std::int16_t*>(newBuffer), length);
  return newBuffer;
}

}  // namespace

// --- TSoundWaveData ---

TSoundWaveData::~TSoundWaveData() { Clear(); }

void TSoundWaveData::Clear() {
  // FTotalMs is left alone on purpose of order: Compute sets it before SetSize, which comes
  // through here.
  FData.reset();
  FCount = 0;
}

bool TSoundWaveData::SetSize(std::int32_t N) {
  Clear();
  const std::int32_t count = std::max<std::int32_t>(N, 0);
  // The zeros double as the result for any stretch the analysis does not reach, such as after an
  // early end of the sound.
  FData.emplace(static_cast<std::size_t>(count), std::int8_t{0});
  FCount = count;
  return true;
}

std::int8_t TSoundWaveData::GetPeak(std::int32_t Index) const {
  if (!FData || Index < 0 || Index >= FCount) return 0;
  return (*FData)[static_cast<std::size_t>(Index)];
}

void TSoundWaveData::SetPeak(std::int32_t Index, std::int8_t Value) {
  if (!FData || Index < 0 || Index >= FCount) return;
  (*FData)[static_cast<std::size_t>(Index)] = Value;
}

bool TSoundWaveData::CanAnalyse(const std::string& FileName) {
  const std::string extension = UpperCase(ExtractFileExt(FileName));
  return extension != ".MID" && extension != ".RMI";
}

bool TSoundWaveData::SaveToStream(TOrvStream* S) {
  try {
    WriteInSubChunk(S, [&] {
      S->WriteInteger(FTotalMs);
      S->WriteInteger(FCount);
    });
    // This block is written even without peaks, because loading expects two blocks in a row.
    WriteInSubChunk(S, [&] {
      if (FData && !FData->empty()) S->WriteBuffer(FData->data(), static_cast<std::int64_t>(FData->size()));
    });
    return true;
  } catch (...) {
    return false;
  }
}

bool TSoundWaveData::LoadFromStream(TOrvStream* S) {
  try {
    std::int32_t totalMs = 0;
    std::int32_t count = 0;
    ReadInSubChunk(S, [&](std::int64_t) {
      S->CheckRemaining(8);
      totalMs = S->GetInteger();
      count = S->GetInteger();
    });
    std::vector<std::int8_t> peaks;
    ReadInSubChunk(S, [&](std::int64_t end) {
      // The number of bytes read follows from the block's length, not from the stored count, so a
      // wrong count cannot cause a huge allocation.
      const std::int64_t length = end - S->GetPosition();
      if (length <= 0) return;
      peaks.resize(static_cast<std::size_t>(length));
      S->ReadBuffer(peaks.data(), length);
    });
    // The members change only after both blocks have been read, so a failed load leaves the
    // previous peaks in place.
    FTotalMs = totalMs;
    // Keeps the count within the peaks present: a stored 500 with 300 bytes becomes 300, and a
    // stored -1 becomes 0.
    FCount = std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(peaks.size()));
    FData = std::move(peaks);
    return true;
  } catch (...) {
    return false;
  }
}

TOwnedObject<TSoundWaveData> TSoundWaveData::Clone() {
  TOwnedObject<TSoundWaveData> copy(static_cast<TSoundWaveData*>(ClassType()->Create()));
  copy->Assign(this);
  return copy;
}

void TSoundWaveData::Assign(TSoundWaveData* Source) {
  if (Source == this) return;
  if (Source == nullptr || !Source->FData) {
    Clear();
    return;
  }
  FData = Source->FData;
  FCount = Source->FCount;
  FTotalMs = Source->FTotalMs;
}

bool TSoundWaveData::Compute(const std::string& FileName, const std::string& /*DllPath*/, bool Accurate,
                             std::int32_t LengthMs) {
  if (!CanAnalyse(FileName)) return false;
  try {
    TOfflineSound sound;
    if (!sound.Init(AnalysisMixRate) || !sound.Open(FileName, Accurate)) return false;
    TWaveAnalysis analysis(*this, AnalysisMixRate);
    sound.DSPUnit = sound.Library.FSOUND_DSP_Create(&WaveAnalysisCallback, kAnalysisPriority, &analysis);
    if (sound.DSPUnit == 0) return false;
    // A negative LengthMs means that the caller does not know the length, so the sound is asked;
    // -1 from it ends the computation.
    FTotalMs = LengthMs >= 0 ? LengthMs : sound.GetLength();
    if (FTotalMs == -1) return false;
    SetSize(WavePeakCount(FTotalMs));
    sound.Play();
    // Each update mixes one buffer and hands it to the analysis. Once the
    // sound has ended, the buffers after it would be silent: the peaks they
    // would write are the 0 that SetSize gave them.
    while (!analysis.Done() && sound.IsPlaying()) sound.Library.FSOUND_Update();
    return true;
  } catch (...) {
    return false;
  }
}

// --- the analysis ---

std::int32_t WavePeakCount(std::int32_t TotalMs) {
  if (TotalMs <= 0) return 0;
  // Widened before the multiplication, since milliseconds times the mix rate can exceed 32 bits.
  const std::int64_t frames = std::int64_t{TotalMs} * TSoundWaveData::AnalysisMixRate / 1000;
  // One peak per 10 ms, but at least 1000: 5000 ms give 1000 peaks and 180000 ms give 18000. The
  // frame count then caps this for very short sounds.
  const std::int64_t perSecond = std::max<std::int64_t>(1000, static_cast<std::int64_t>(RoundHalfEven(TotalMs / 10.0)));
  return static_cast<std::int32_t>(std::min(frames, perSecond));
}

bool TWaveAnalysis::Done() const { return !(FTarget.GetTotalMs() > FElapsedMs); }

void TWaveAnalysis::Buffer(const std::int16_t* Frames, std::int32_t Length) {
  constexpr std::int64_t frameSize = 4;
  if (Length <= 0) return;
  const std::int32_t count = FTarget.GetCount();
  const std::int32_t totalMs = FTarget.GetTotalMs();
  // The first and the end peak of the buffer; the slices are computed in
  // doubles and kept within 0..count before they become integers.
  auto peakAt = [&](double elapsed) {
    // Avoids dividing by zero; first and end both land on count, so the buffer writes nothing.
    if (totalMs <= 0) return std::int64_t{count};
    return static_cast<std::int64_t>(std::clamp(std::trunc(elapsed / totalMs * count), 0.0, double(count)));
  };
  // Must be taken before FBytes advances, as it marks where this buffer begins.
  const std::int64_t first = peakAt(FElapsedMs);
  FBytes += Length * frameSize;
  // Derived from the total of bytes instead of adding up buffer durations, so that rounding errors
  // do not accumulate.
  FElapsedMs = static_cast<double>(FBytes / frameSize) / FMixRate * 1000.0;
  // Gives a short buffer at least one peak. With 1000 peaks over 5000 ms, a buffer from 1 to 2 ms
  // has both positions at 0, and end becomes 1.
  std::int64_t end = std::max(peakAt(FElapsedMs), first + 1);
  end = std::min<std::int64_t>(end, count);
  if (end <= first) return;

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(Frames);
  const std::int64_t bufferBytes = Length * frameSize;
  const std::int64_t peaks = end - first;
  // For 1024 frames and 10 peaks a run is 102 frames, or 408 bytes. Run 3 starts at frame 307,
  // byte 1228, and stops at byte 1636; the limits below keep runs inside the buffer.
  const std::int64_t runBytes = frameSize * static_cast<std::int64_t>(RoundHalfEven(double(Length) / peaks));
  for (std::int64_t u = first; u < end; ++u) {
    const auto frame = static_cast<std::int64_t>(RoundHalfEven(double(Length) * (u - first) / peaks));
    const std::int64_t start = std::min(frame * frameSize, bufferBytes);
    const std::int64_t stop = std::min(start + runBytes, bufferBytes);
    FTarget.SetPeak(static_cast<std::int32_t>(u), RunPeak(bytes + start, stop - start));
  }
}
