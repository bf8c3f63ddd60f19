// libFuzzer target: a sound's stored wave data (a sub-chunk with TotalMs and
// Count, a sub-chunk with the peak bytes) read from a container stream; the
// first byte picks how the rest reaches the reader (OrvFraming.h).
//
// A failed read changes nothing. A successful one has every peak below Count
// (the sanitizers see each read), writes back what reads the same, and its
// TotalMs and Count, as odd as they come, go through the analysis of one
// buffer made of the peak bytes.

#include "fuzz/OrvFraming.h"
#include "fuzz/PicturesFuzzSetUp.h"

#include "pictures/SoundWaveData.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kTarget = "SoundWaveDataFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

std::vector<std::int8_t> PeaksOf(const TSoundWaveData& wave) {
  std::vector<std::int8_t> peaks;
  for (std::int32_t i = 0; i < wave.GetCount(); ++i) peaks.push_back(wave.GetPeak(i));
  return peaks;
}

void Load(TOrvStream& stream) {
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  wave->SetTotalMs(42);
  wave->SetSize(1);
  wave->SetPeak(0, 9);
  if (!wave->LoadFromStream(&stream)) {
    Check(wave->GetTotalMs() == 42 && PeaksOf(*wave) == std::vector<std::int8_t>{9}, "a failed read changed the data");
    return;
  }
  Check(wave->HasData() && wave->GetCount() >= 0, "a read left no data or a negative count");
  const std::vector<std::int8_t> peaks = PeaksOf(*wave);
  Check(wave->GetPeak(wave->GetCount()) == 0, "a peak beyond the count");

  const std::string saved =
      SavedFuzzBytes([&](TOrvStream& writer) { Check(wave->SaveToStream(&writer), "read data cannot be written"); });
  TOwnedObject<TSoundWaveData> again(NewObject<TSoundWaveData>());
  Check(LoadFuzzBytes(saved, [&](TOrvStream& reader) { return again->LoadFromStream(&reader); }),
        "written data does not read back");
  Check(again->GetTotalMs() == wave->GetTotalMs() && PeaksOf(*again) == peaks, "written data reads back differently");

  // The peaks as the frames of one mixed buffer (at most a second of them).
  const std::int32_t frames = std::min<std::int32_t>(static_cast<std::int32_t>(peaks.size()) / 4, 4000);
  std::vector<std::int16_t> buffer(2 * static_cast<std::size_t>(frames));
  if (frames > 0) std::memcpy(buffer.data(), peaks.data(), buffer.size() * 2);
  TWaveAnalysis analysis(*again, TSoundWaveData::AnalysisMixRate);
  analysis.Buffer(buffer.data(), frames);
  analysis.Buffer(buffer.data(), frames);
  Check(again->GetCount() == wave->GetCount(), "the analysis changed the count");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunFramed(data, size, [](TOrvStream& stream) { Load(stream); });
  return 0;
}
