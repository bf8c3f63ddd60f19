// libFuzzer target: a sound thumbnail's stored form (stamp, then a sub-chunk
// holding the wave data) read from a container stream; the first byte picks
// how the rest reaches the reader (OrvFraming.h).
//
// A failed read leaves no wave data and no stamp; a successful one writes
// back what reads the same.

#include "fuzz/OrvFraming.h"
#include "fuzz/PicturesFuzzSetUp.h"

#include "pictures/Bitmap32Imp.h"
#include "pictures/SoundWaveData.h"
#include "pictures/ThumbnailHelper.h"

#include <vector>

namespace {

constexpr const char* kTarget = "SoundThumbnailBlockFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// TotalMs, then the peaks; empty without wave data.
std::vector<std::int32_t> ContentOf(TSoundThumbnailHelper& thumb) {
  std::vector<std::int32_t> content;
  if (TSoundWaveData* wave = thumb.GetWaveData()) {
    content.push_back(wave->GetTotalMs());
    for (std::int32_t i = 0; i < wave->GetCount(); ++i) content.push_back(wave->GetPeak(i));
  }
  return content;
}

void Load(TOrvStream& stream) {
  TOwnedObject<TSoundThumbnailHelper> thumb(NewObject<TSoundThumbnailHelper>());
  if (!thumb->LoadFromStream(&stream)) {
    Check(!thumb->HasData() && thumb->GetStamp() == 0, "a failed read left data or a stamp");
    return;
  }
  Check(thumb->GetBitmap() == nullptr, "a sound thumbnail with a picture");
  const std::string saved = SavedFuzzBytes(
      [&](TOrvStream& writer) { Check(thumb->SaveToStream(&writer), "a thumbnail read cannot be written"); });
  TOwnedObject<TSoundThumbnailHelper> again(NewObject<TSoundThumbnailHelper>());
  Check(LoadFuzzBytes(saved, [&](TOrvStream& reader) { return again->LoadFromStream(&reader); }),
        "a thumbnail written does not read back");
  Check(again->GetStamp() == thumb->GetStamp() && again->HasData() == thumb->HasData() &&
            ContentOf(*again) == ContentOf(*thumb),
        "a thumbnail written reads back differently");

  TOwnedObject<TSoundThumbnailHelper> copy(NewObject<TSoundThumbnailHelper>());
  copy->Assign(thumb.get());
  Check(copy->GetStamp() == thumb->GetStamp() && ContentOf(*copy) == ContentOf(*thumb), "a copy differs");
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
