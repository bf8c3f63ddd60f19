// libFuzzer target: a transition as a picture object stores it, its class
// name (TOrvStream::WriteString) and its data, read for any registered
// transition class, then set up and drawn at a few times on small bitmaps.
//
// The first four bytes set the scene: flags (bit 0: the data comes from a
// file of version 773, before the random transition's own list; bit 1: the
// quality flag; bit 2: the picture is stretched to twice its width in the
// frame), the picture's width and height (1..40), and the offset of the
// target rectangle in the 48 × 40 frame (signed). The rest is the stored
// transition.
//
// A transition that reads completely must write, the written bytes must
// read back into the same settings, and writing those again must give the
// same bytes. Drawing must stay inside the bitmaps and leave the picture's
// master alpha as the alpha blend or the object would set it.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (every
// registered transition with its defaults and with random settings, written
// by the transitions' own writers) into that folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/TransitionFuzzer build/htransfuzz/fuzz/TransitionFuzzer

#include "fuzz/FuzzFault.h"

#include "framework/FrameworkUnits.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/Bitmap32.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/TransitionPlugin.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "TransitionFuzzer";
constexpr std::size_t kSceneBytes = 4;
constexpr std::int32_t kFrameWidth = 48;
constexpr std::int32_t kFrameHeight = 40;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

using TBytes = std::vector<std::uint8_t>;

struct TFree {
  void operator()(TObject* object) const { object->Free(); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

TBytes BytesOf(TMemoryStream* memory) {
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return TBytes(data, data + memory->GetSize());
}

// The transition as a picture object writes it: class name, then data.
TBytes Stored(TTransitionPlugin* transition, bool& ok) {
  TOwned<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwned<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    stream->SetFileVersion(778);
    stream->WriteClass(transition->ClassType());
    ok = transition->WriteData(stream.get());
  }
  return BytesOf(memory.get());
}

// Reads a stored transition; nil when the name is no transition class.
TOwned<TTransitionPlugin> Read(const std::uint8_t* data, std::size_t size, std::int32_t version, bool& complete) {
  TOwned<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, std::int64_t(size));
  memory->SetPosition(0);
  TOwned<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  stream->SetFileVersion(version);
  const TClass* cls = nullptr;
  try {
    cls = stream->GetClassRef();
  } catch (const Exception&) {
    return nullptr;
  }
  if (cls == nullptr || !cls->InheritsFrom(ClassOf<TTransitionPlugin>())) return nullptr;
  TOwned<TTransitionPlugin> transition(CreateAs<TTransitionPlugin>(cls));
  complete = transition->ReadData(stream.get());
  return transition;
}

void Draw(TTransitionPlugin* transition, const std::uint8_t* scene, bool quality) {
  const std::int32_t pw = 1 + scene[1] % 40;
  const std::int32_t ph = 1 + scene[2] % 40;
  const std::int32_t offset = static_cast<std::int8_t>(scene[3]);
  const bool stretched = (scene[0] & 4) != 0;
  TBitmap32 picture;
  picture.SetSize(pw, ph);
  picture.Clear(Color32(10, 200, 30, 255));
  TBitmap32 frame;
  frame.SetSize(kFrameWidth, kFrameHeight);
  frame.Clear(Color32(0, 0, 0, 255));
  const TRect target = Rect(offset, offset / 2, offset + (stretched ? 2 * pw : pw), offset / 2 + ph);

  static const TClassList excluded{ClassOf<TAlphablendingTransitionPlugin>()};
  if (auto* random = dynamic_cast<TRandomTransitionPlugin*>(transition)) random->ShowList = &excluded;

  transition->Setup(target, &picture, quality);
  const std::int32_t d = transition->Duration;
  const std::int64_t times[] = {-5, 0, 1, std::int64_t(d) / 3, std::int64_t(d) / 2, d, std::int64_t(d) + 1};
  for (std::int64_t t64 : times) {
    const auto t = static_cast<std::int32_t>(t64);
    picture.SetMasterAlpha(200);
    picture.SetDrawMode(dmBlend);
    transition->SetRect(target);
    transition->SetSourceRect(picture.BoundsRect());
    transition->SetAlpha(200);
    transition->PrepareFrame(t, &frame);
    Check(transition->Draw(t, &frame), "Draw answered False");
    const bool fades = dynamic_cast<TAlphablendingTransitionPlugin*>(transition) != nullptr ||
                       (dynamic_cast<TRandomTransitionPlugin*>(transition) &&
                        dynamic_cast<TAlphablendingTransitionPlugin*>(
                            static_cast<TRandomTransitionPlugin*>(transition)->Chosen()));
    if (!fades) Check(picture.MasterAlpha() == 200, "the picture's master alpha was not restored");
  }
  transition->Finish();
}

void WriteSeed(const std::string& folder, const std::string& name, const std::uint8_t (&scene)[kSceneBytes],
               const TBytes& bytes) {
  std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(scene), kSceneBytes);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  Check(bool(file), "a seed cannot be written");
}

void WriteSeeds(const std::string& folder) {
  SetRandSeed(20261213);
  int index = 0;
  for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
    const TPluginClass* cls = PluginRegistry->GetItem(i)->PluginClass();
    if (!cls->InheritsFrom(ClassOf<TTransitionPlugin>())) continue;
    for (int variant = 0; variant < 2; ++variant) {
      TOwned<TTransitionPlugin> transition(CreateAs<TTransitionPlugin>(cls));
      if (variant == 1) {
        transition->Duration = 600 + Random(2000);
        transition->Randomize();
      }
      if (auto* random = dynamic_cast<TRandomTransitionPlugin*>(transition.get()); random && variant == 1) {
        random->UseOwnList = true;
        random->OwnList = {ClassOf<TBlindTransitionPlugin>(), ClassOf<TBoxRadarTransitionPlugin>()};
      }
      bool ok = false;
      const TBytes bytes = Stored(transition.get(), ok);
      Check(ok, "a seed transition does not write");
      const std::uint8_t scene[kSceneBytes] = {static_cast<std::uint8_t>(variant == 1 ? 4 : 0),
                                               static_cast<std::uint8_t>(20 + index % 17),
                                               static_cast<std::uint8_t>(15 + index % 11),
                                               static_cast<std::uint8_t>(index % 5)};
      WriteSeed(folder, std::string(cls->ClassName()) + (variant ? "-random" : "") + ".bin", scene, bytes);
      ++index;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  // Registered here while the library's start-up does not yet do it.
  if (!PluginRegistry->ContainsPlugin(ClassOf<TRandomTransitionPlugin>())) RegisterTransitionPlugins();
  if (!PluginRegistry->ContainsPlugin(ClassOf<TAlphablendingTransitionPlugin>())) RegisterPicTransitions();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kSceneBytes) return 0;
  const std::uint8_t* scene = data;
  data += kSceneBytes;
  size -= kSceneBytes;
  const std::int32_t version = (scene[0] & 1) ? 773 : 778;
  const bool quality = (scene[0] & 2) != 0;
  SetRandSeed(size * 2654435761u);

  bool complete = false;
  TOwned<TTransitionPlugin> transition = Read(data, size, version, complete);
  if (!transition) return 0;

  if (complete && version == 778) {
    bool ok = false;
    const TBytes written = Stored(transition.get(), ok);
    Check(ok, "a transition that read does not write");
    bool again = false;
    TOwned<TTransitionPlugin> reread = Read(written.data(), written.size(), 778, again);
    Check(reread != nullptr && again, "written bytes do not read back");
    Check(reread->ClassType() == transition->ClassType(), "written bytes read back as another class");
    bool okAgain = false;
    Check(Stored(reread.get(), okAgain) == written && okAgain, "written bytes do not write the same again");
  }

  Draw(transition.get(), scene, quality);
  // A copy draws as well, and a second run of the same transition too.
  TOwned<TTransitionPlugin> copy(transition->Clone());
  Draw(copy.get(), scene, quality);
  Draw(transition.get(), scene, quality);
  return 0;
}
