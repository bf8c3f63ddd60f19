// libFuzzer target: the bytes as a slideshow file of the older generation,
// imported into a new document (ReadOldSlideShow, the import's reader behind
// ImportOldSlideShow). The answer must be 0, 3 or 4. An imported document
// must save as today's version, that file must read back complete with the
// same number of objects, and the document read back must write the same
// bytes again when read once more.
//
// No sound system is set up, so a stored sound name never opens a file.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seed files (the
// golden files of the tests, one per old version, and a few damaged ones)
// into that folder and exits (fuzz/seeds/OldSlideShowImportFuzzer/ holds
// them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/OldSlideShowImportFuzzer build/fuzz/fuzz/OldSlideShowImportFuzzer

#include "fuzz/FuzzFault.h"
#include "fuzz/SlideshowFuzzSetUp.h"

#include "framework/vcl/MemoryStream.h"
#include "slideshow/ImportOldSlideShow.h"
#include "slideshow/SlideShow.h"
#include "tests/slideshow/OldSlideShowWriter.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kTarget = "OldSlideShowImportFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

std::string SavedBytes(TSlideShow* show) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  Check(show->SaveToStream(memory.get()), "an imported document does not save");
  return std::string(static_cast<const char*>(memory->Memory()), std::size_t(memory->GetSize()));
}

TOwnedObject<TSlideShow> ReadBack(const std::string& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  Check(show->LoadFromStream(memory.get()) & rsComplete, "the saved import does not read back complete");
  return show;
}

void WriteSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << bytes;
}

void WriteSeeds(const std::string& folder) {
  std::filesystem::create_directories(folder);
  using namespace oldshow;
  for (std::int32_t version : {511, 512, 513, 514, 600, 700, 767}) {
    TOldSlideShowWriter writer(version);
    WriteSeed(folder, "golden-" + std::to_string(version) + ".qel", WriteGoldenOldSlideShow(writer).Bytes());
    TOldSlideShowWriter shortForm(version);
    WriteSeed(folder, "golden-short-" + std::to_string(version) + ".qel",
              WriteGoldenOldSlideShow(shortForm, false).Bytes());
  }
  {
    TOldSlideShowWriter writer(512);
    TOldDetails moved;
    moved.AutoPosition = 2;
    moved.PictureAlignment = 5;
    moved.SoundMode = 1;
    moved.Font.reset();
    writer.Pictures({TOldPicture{}, TOldPicture{}})
        .Details({moved, TOldDetails{}})
        .Transition(1, "TTPBoxMODEffektTransition");
    WriteSeed(folder, "details-512.qel", writer.Bytes());
  }
  {
    TOldSlideShowWriter writer(513);
    writer.Pictures({TOldPicture{}}).Details({TOldDetails{}, TOldDetails{}});
    WriteSeed(folder, "more-details-than-pictures.qel", writer.Bytes());
  }
  {
    TOldSlideShowWriter writer(514);
    writer.Info("eins", "zwei", 1000, "kurz").Info3("drei");
    WriteSeed(folder, "info-size-beyond-chunk.qel", writer.Bytes());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpSlideshowForFuzzing(kTarget);
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, std::int64_t(size));
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> stream;
  try {
    stream.reset(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
  } catch (const std::exception&) {
    return 0;  // no container: the import answers 4 before reading
  }
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  const std::int32_t result = ReadOldSlideShow(stream.get(), show.get());
  Check(result == OldSlideShowImported || result == OldSlideShowWrongFileType || result == OldSlideShowDamaged,
        "the import answers a value it does not know");
  if (result == OldSlideShowWrongFileType) Check(show->Objects()->GetCount() == 0, "another file type made objects");
  if (result != OldSlideShowImported) return 0;

  const std::string saved = SavedBytes(show.get());
  TOwnedObject<TSlideShow> readBack = ReadBack(saved);
  Check(readBack->Objects()->GetCount() == show->Objects()->GetCount(), "the saved import lost objects");
  const std::string again = SavedBytes(readBack.get());
  TOwnedObject<TSlideShow> second = ReadBack(again);
  Check(SavedBytes(second.get()) == again, "a document read from the saved import writes other bytes");
  return 0;
}
