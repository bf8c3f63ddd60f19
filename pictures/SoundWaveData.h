#pragma once
// The coarse waveform of a sound: one signed peak byte (-128..127) for each
// slice of the sound, in time order. A sound object keeps it as its
// thumbnail and the sound-wave viewer draws it. Peak i stands for the slice
// from i * TotalMs / Count to (i + 1) * TotalMs / Count milliseconds.
//
// Compute plays the file through an offline sound library object of its own
// at 4000 Hz and takes the peaks from every mixed buffer (TWaveAnalysis).
//
// Stored form (two sub-chunks of the container format):
//   sub-chunk 1: Integer TotalMs; Integer Count
//   sub-chunk 2: the peak bytes as raw bytes; empty when there are none
//
// Not locked: its owner serialises the threads that use it.

#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TOrvStream;

class TSoundWaveData : public TObject {
  BV_CLASS(TSoundWaveData, TObject)
public:
  // The rate at which Compute mixes the sound.
  static constexpr std::int32_t AnalysisMixRate = 4000;

  TSoundWaveData() = default;
  ~TSoundWaveData() override;

  // Drops the peaks: no data, Count 0; TotalMs stays.
  virtual void Clear();
  // N peaks, all 0; True.
  virtual bool SetSize(std::int32_t N);
  // Analyses the first LengthMs milliseconds of the file, or the whole sound
  // when LengthMs is negative, in WavePeakCount(TotalMs) peaks; where the
  // sound ends before LengthMs, the remaining peaks are 0. False for a
  // MIDI file (CanAnalyse), a file that cannot be opened, a sound without a
  // length (TotalMs is then -1) or an error. DllPath is kept for the callers'
  // sake; there is no library file to load.
  virtual bool Compute(const std::string& FileName, const std::string& DllPath, bool Accurate, std::int32_t LengthMs);
  // The stored form; False after a stream error. Sub-chunks are closed in
  // every case.
  virtual bool SaveToStream(TOrvStream* S);
  // Reads the stored form. Count becomes the smaller of the stored count and
  // the peak bytes read (never below 0), so that every peak below Count is
  // there. False after a stream error or a damaged block; the object then
  // stays as it was.
  virtual bool LoadFromStream(TOrvStream* S);
  // A new object of this one's class with the same content.
  virtual TOwnedObject<TSoundWaveData> Clone();
  // Copies peaks, Count and TotalMs; a source without data (or nil) only
  // clears this one, whose TotalMs stays.
  virtual void Assign(TSoundWaveData* Source);

  // Peak Index as a signed byte; 0 for an index outside 0..Count-1.
  std::int8_t GetPeak(std::int32_t Index) const;
  // Sets peak Index; an index outside 0..Count-1 is ignored.
  void SetPeak(std::int32_t Index, std::int8_t Value);
  // False for MIDI files (".MID", ".RMI" in any case), which have no samples
  // to analyse.
  static bool CanAnalyse(const std::string& FileName);

  bool HasData() const { return FData.has_value(); }
  std::int32_t GetCount() const { return FCount; }
  std::int32_t GetTotalMs() const { return FTotalMs; }
  void SetTotalMs(std::int32_t Value) { FTotalMs = Value; }

private:
  std::optional<std::vector<std::int8_t>> FData;
  std::int32_t FCount = 0;
  std::int32_t FTotalMs = 0;
};

// Compute's analysis of the mixed buffers: the DSP unit's record and its
// callback. Each buffer writes the peaks of the slices it ends, each peak
// from its own run of the buffer's frames: the sample of greater magnitude,
// the positive one on a tie, scaled to -128..127.
class TWaveAnalysis {
public:
  // Peaks of Target, whose TotalMs and Count are set; MixRate frames a second.
  TWaveAnalysis(TSoundWaveData& Target, std::int32_t MixRate) : FTarget(Target), FMixRate(MixRate) {}

  // One mixed buffer of Length frames, each two signed 16-bit samples.
  void Buffer(const std::int16_t* Frames, std::int32_t Length);

  // Milliseconds of sound the buffers have covered.
  double ElapsedMs() const { return FElapsedMs; }
  // Whether every peak has been written.
  bool Done() const;

private:
  TSoundWaveData& FTarget;
  std::int32_t FMixRate;
  std::int64_t FBytes = 0;
  double FElapsedMs = 0;
};

// Number of peaks Compute takes for a sound of TotalMs milliseconds: 100 a
// second, at least 1000, but at most one per frame at the analysis rate.
std::int32_t WavePeakCount(std::int32_t TotalMs);
