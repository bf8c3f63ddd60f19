// libFuzzer target: stored sound tags (nested sub-chunks of categories and
// tags) read from a container stream; the first byte picks how the rest
// reaches the reader (OrvFraming.h).
//
// Whatever was read, also from a damaged block, writes back and reads back
// the same, without a failure.

#include "fuzz/OrvFraming.h"
#include "fuzz/PicturesFuzzSetUp.h"

#include "pictures/SoundTagData.h"

#include <tuple>
#include <vector>

namespace {

constexpr const char* kTarget = "SoundTagDataFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

using TTagRows = std::vector<std::tuple<std::string, std::string, std::string, std::int32_t>>;

// Each category's name and then its tags; an empty category shows as its name alone.
TTagRows RowsOf(TSoundTagData& data) {
  TTagRows rows;
  for (int i = 0; i < data.Categories->GetCount(); ++i) {
    TFMODSoundTagCategory* category = data.Categories->GetSoundTagCategory(i);
    rows.emplace_back(category->Name, "", "", -1);
    for (int j = 0; j < category->Tags->GetCount(); ++j) {
      const TFMODSoundTag* tag = category->Tags->GetTag(j);
      rows.emplace_back(category->Name, tag->Name, tag->Value, tag->Kind);
    }
  }
  return rows;
}

void Load(TOrvStream& stream) {
  TOwnedObject<TSoundTagData> tags(NewObject<TSoundTagData>());
  tags->LoadFromStream(&stream);
  const std::string saved =
      SavedFuzzBytes([&](TOrvStream& writer) { Check(tags->SaveToStream(&writer), "tags read cannot be written"); });
  TOwnedObject<TSoundTagData> again(NewObject<TSoundTagData>());
  Check(LoadFuzzBytes(saved, [&](TOrvStream& reader) { return again->LoadFromStream(&reader); }),
        "tags written do not read back");
  Check(RowsOf(*again) == RowsOf(*tags), "tags written read back differently");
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
