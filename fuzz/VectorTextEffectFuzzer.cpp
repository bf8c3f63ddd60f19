// libFuzzer target: the bytes as a vector-text effect file (a container of
// type 1286, version 256, whose chunk 256 holds the effects).
//
// (a) The effect container reads the bytes (LoadFromContainer, as
// LoadFromFile does after opening the file). Reading answers True or False
// and never raises.
// (b) What it read must write again (SaveToStream), the written data must
// read back the same, and writing that again must give the same bytes; a
// copy (Assign through the stored data) must describe the same.
// (c) The name read is laid out and drawn by the vector text renderer (any
// text reaches the renderer through documents): wrapped at a width taken
// from the name's length, in each style, into a small bitmap, and then with
// its character bitmaps.
//
// Two effect classes of the target's own are known by name: one with a
// number and a text, one that also offers the entry and exit interfaces.
// A class known by name that is no effect must leave its slot empty.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seed files into
// that folder and exits (fuzz/seeds/VectorTextEffectFuzzer/ holds them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/VectorTextEffectFuzzer build/fuzz/fuzz/VectorTextEffectFuzzer

#include "fuzz/FuzzFault.h"
#include "fuzz/SlideshowFuzzSetUp.h"

#include "framework/FrameworkUnits.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/Bitmap32.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/VectorText.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "VectorTextEffectFuzzer";
// Longer names are drawn cut to this many bytes: the renderer's cost grows
// with the text, not its correctness.
constexpr std::size_t kMaxDrawnName = 48;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

class TFuzzTextEffect : public TVectorTextEffect {
  BV_CLASS(TFuzzTextEffect, TVectorTextEffect)
public:
  TFuzzTextEffect() = default;
  std::int32_t GetDuration() override { return Number; }
  bool WriteData(TOrvStreamWinTypes* stream) override {
    stream->WriteInteger(Number);
    stream->WriteString(Text);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    try {
      Number = stream->GetInteger();
      Text = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }
  std::int32_t Number = 0;
  std::string Text;
};

class TFuzzEntryExitEffect : public TFuzzTextEffect, public IVectorTextEntryEffect, public IVectorTextExitEffect {
  BV_CLASS(TFuzzEntryExitEffect, TFuzzTextEffect)
  BV_INTERFACES(TFuzzTextEffect, IVectorTextEntryEffect, IVectorTextExitEffect)
public:
  TFuzzEntryExitEffect() = default;
  void Begin() override { ++Begun; }
  int Begun = 0;
};

// Known by name, but no effect.
class TFuzzNotAnEffect : public TObject {
  BV_CLASS(TFuzzNotAnEffect, TObject)
public:
  TFuzzNotAnEffect() = default;
};

std::string Hex(const void* data, std::int64_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::int64_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

std::string DescribeEffect(const TOwnedObject<TVectorTextEffect>& effect) {
  if (!effect) return "none";
  Check(effect->InheritsFrom(ClassOf<TVectorTextEffect>()), "a slot holds no effect");
  auto* fuzz = static_cast<TFuzzTextEffect*>(effect.get());
  return std::string(effect->ClassName()) + "(" + std::to_string(fuzz->Number) + "," +
         Hex(fuzz->Text.data(), std::int64_t(fuzz->Text.size())) + ")";
}

std::string Describe(const TComplexVectorTextEffect& effects) {
  return Hex(effects.Name.data(), std::int64_t(effects.Name.size())) + " A " + DescribeEffect(effects.EffectA) +
         " B " + DescribeEffect(effects.EffectB);
}

std::vector<std::uint8_t> Stored(TComplexVectorTextEffect& effects, const char* failure) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  Check(effects.SaveToStream(memory.get()), failure);
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

bool LoadStored(TComplexVectorTextEffect& effects, const std::vector<std::uint8_t>& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  return effects.LoadFromStream(memory.get());
}

void DrawName(const std::string& name) {
  const std::string text = name.substr(0, kMaxDrawnName);
  TVectorText renderer;
  renderer.SetFontName(name.size() % 2 == 0 ? "DejaVu Sans" : "Liberation Serif");
  renderer.GetFont().SetHeight(-12);
  renderer.SetText(text);
  TBitmap32 target;
  target.SetSize(64, 40);
  target.Clear(clBlack32);
  for (std::uint8_t style = 0; style < 4; ++style) {
    renderer.SetStyle(style);
    renderer.SetAlignment(static_cast<std::uint8_t>(name.size() % 3));
    renderer.InvalidateLayout();
    renderer.Draw(FixedOne, FixedOne, false, Fixed(std::int32_t(name.size() % 70)), &target);
  }
  renderer.BuildCharBitmaps();
  renderer.Draw(-Fixed(3), Fixed(2), false, 0, &target);
  renderer.UseMatrix = true;
  renderer.Matrix = {{{0.5f, 0.25f, 0}, {-0.25f, 0.5f, 0}, {7, -3, 1}}};
  renderer.Draw(0, 0, false, 0, &target);
}

void CheckEffectFile(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, std::int64_t(size));
  memory->SetPosition(0);
  TComplexVectorTextEffect effects;
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
    effects.LoadFromContainer(container.get());
  } catch (...) {
    // The header does not read: LoadFromFile answers False here.
    return;
  }
  const std::string read = Describe(effects);
  const std::vector<std::uint8_t> written = Stored(effects, "what was read does not write");
  TComplexVectorTextEffect again;
  Check(LoadStored(again, written), "the written effects do not read back");
  const std::string readBack = Describe(again);
  if (read != readBack) FuzzMismatch(kTarget, "the written effects read back differently", read, readBack);
  Check(Stored(again, "the effects read back do not write") == written, "the effects read back write other bytes");
  TOwnedObject<TComplexVectorTextEffect> copy = effects.Clone();
  const std::string copied = Describe(*copy);
  if (copied != read) FuzzMismatch(kTarget, "a copy describes other effects", read, copied);
  DrawName(effects.Name);
}

// --- seeds ---

TFuzzTextEffect* Effect(std::int32_t number, const std::string& text, bool entryExit = false) {
  TFuzzTextEffect* effect = entryExit ? NewObject<TFuzzEntryExitEffect>() : NewObject<TFuzzTextEffect>();
  effect->Number = number;
  effect->Text = text;
  return effect;
}

void WriteSeed(const std::string& folder, const std::string& name, TComplexVectorTextEffect& effects) {
  Check(effects.SaveToFile(folder + "/" + name), "a seed cannot be written");
}

void WriteSeeds(const std::string& folder) {
  {
    TComplexVectorTextEffect effects;
    effects.Name = "Leer";
    WriteSeed(folder, "empty.vte", effects);
  }
  {
    TComplexVectorTextEffect effects;
    effects.Name = "Einflug und Ausflug";
    effects.EffectA.reset(Effect(1500, "links"));
    effects.EffectB.reset(Effect(800, "rechts", true));
    WriteSeed(folder, "both.vte", effects);
  }
  {
    TComplexVectorTextEffect effects;
    effects.Name = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d and \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7-Text\r\nZeile";
    effects.EffectB.reset(Effect(2000, "aus", true));
    WriteSeed(folder, "exit-only-bidi-name.vte", effects);
  }
  {
    // A class known by name that is no effect, and one not known at all:
    // written by hand, the way a foreign file would hold them.
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(folder + "/foreign-classes.vte", omCreate));
    file->SetFileType(VectorTextEffectFileType);
    file->SetFileVersion(VectorTextEffectFileVersion);
    file->BeginWriteChunk(999);
    file->WriteString("anderes");
    file->EndWriteChunk();
    file->BeginWriteChunk(VectorTextEffectChunk);
    file->WriteString("Fremd e\xcc\x81 fi");
    file->BeginWriteSubChunk();
    file->WriteString("TFuzzNotAnEffect");
    file->WriteInteger(7);
    file->EndWriteSubChunk();
    file->BeginWriteSubChunk();
    file->WriteString("TUnbekannterEffekt");
    file->WriteInteger(9);
    file->EndWriteSubChunk();
    file->EndWriteChunk();
    file->Close();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpSlideshowForFuzzing("VectorTextEffectFuzzer");
  RegisterClass(ClassOf<TFuzzTextEffect>());
  RegisterClass(ClassOf<TFuzzEntryExitEffect>());
  RegisterClass(ClassOf<TFuzzNotAnEffect>());
  // The fonts load with the first text drawn: here, not inside a run, where
  // they would count as leaked.
  DrawName("Anlauf \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7");
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckEffectFile(data, size);
  return 0;
}
