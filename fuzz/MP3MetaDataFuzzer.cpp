// libFuzzer target: a stored MP3 metadata container (a state byte, then for
// state 1 a sub-chunk holding the sound tags) read from a container stream
// and shown as tag lists; the first byte picks how the rest reaches the
// reader (OrvFraming.h).
//
// Whatever was read writes back and reads back with the same state and tag
// lists.

#include "fuzz/OrvFraming.h"
#include "fuzz/PicturesFuzzSetUp.h"

#include "pictures/MetaDataContainers.h"

#include <utility>
#include <vector>

namespace {

constexpr const char* kTarget = "MP3MetaDataFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// (list name, then each tag's name and value) of every tag list.
std::vector<std::pair<std::string, std::string>> TagListsOf(TMP3MetaDataContainer& container) {
  std::vector<std::pair<std::string, std::string>> rows;
  IPtr<IInterfaceList> lists = container.GetTagLists();
  for (int i = 0; lists && i < lists->GetCount(); ++i) {
    IPtr<IMetaDataTagList> list = lists->GetAs<IMetaDataTagList>(i);
    rows.emplace_back("list", list->GetName());
    IPtr<IInterfaceList> tags = Query<IInterfaceList>(list);
    for (int j = 0; j < tags->GetCount(); ++j) {
      IPtr<IMetaDataTag> tag = tags->GetAs<IMetaDataTag>(j);
      rows.emplace_back(tag->GetName(), tag->GetValue());
    }
  }
  return rows;
}

void Load(TOrvStream& stream) {
  IPtr<TMP3MetaDataContainer> container = MakeRef<TMP3MetaDataContainer>();
  container->LoadFromStream(&stream);
  Check(container->IsLoaded(), "a container read is not loaded");
  const auto lists = TagListsOf(*container);
  const std::string saved = SavedFuzzBytes(
      [&](TOrvStream& writer) { Check(container->SaveToStream(&writer), "a container read cannot be written"); });
  IPtr<TMP3MetaDataContainer> again = MakeRef<TMP3MetaDataContainer>();
  Check(LoadFuzzBytes(saved, [&](TOrvStream& reader) { return again->LoadFromStream(&reader); }),
        "a container written does not read back");
  Check(again->GetState() == container->GetState() && TagListsOf(*again) == lists,
        "a container written reads back differently");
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
