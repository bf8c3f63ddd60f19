// libFuzzer target: the bytes as a tool-box preset file.
//
// (a) A preset reads the bytes (LoadFromStream after the file-type and
// version test of LoadFromFile). Reading answers True or False and never
// raises.
// (b) What it read must write again as a preset (info, paths, objects) and
// the written preset must read back the same; its bytes read and written
// once more must stay the same, and the input read again into that preset
// must give the same once more.
// (b') The preset's own writer (SaveToStream) stores those same bytes, and
// a clone (made through that writer) describes the same as the preset.
// (c) The dropped file name reaches every object at a stored path that has
// a file name; paths reaching nothing are passed over. Taking the objects
// out leaves the preset without any.
//
// Small object classes of the target's own make reading reach object code:
// an object with a number and a text (offering IFilename, its text being
// the file name) and a collection of such objects.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seed presets into
// that folder and exits (fuzz/seeds/ToolBoxPresetFuzzer/ holds them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/ToolBoxPresetFuzzer build/hfuzzA/fuzz/ToolBoxPresetFuzzer

#include "fuzz/FuzzFault.h"

#include "framework/FrameworkUnits.h"
#include "framework/Plugins.h"
#include "framework/StringListImp.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ToolBoxPreset.h"
#include "slideshow/UpdateList.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "ToolBoxPresetFuzzer";
constexpr const char* kDroppedFile = "/dropped/file.jpg";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// A number and a text after the base data; the text is its file name. It
// names no sort file, so stored metadata never loads from a file.
class TPresetFuzzObject : public TSlideShowObject, public IFilename {
  BV_CLASS(TPresetFuzzObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IFilename)
public:
  TPresetFuzzObject() = default;

  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    stream->WriteInteger(Number);
    stream->WriteString(Text);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    try {
      Number = stream->GetInteger();
      Text = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }

  std::string GetFileName() override { return Text; }
  void SetFileName(const std::string& name) override { Text = name; }
  IPtr<IStringList> GetFileNames() override {
    IPtr<IStringList> names(NewObject<TInterfacedStringList>());
    names->Add(Text);
    return names;
  }
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (Text == oldName) Text = newName;
  }
  IPtr<IStringList> GetStoredFileNames() override { return GetFileNames(); }
  std::string GetSortFileName() override { return {}; }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return false; }

  std::int32_t Number = 0;
  std::string Text;
};

class TPresetFuzzCollection : public TPresetFuzzObject, public ICollection {
  BV_CLASS(TPresetFuzzCollection, TPresetFuzzObject)
  BV_INTERFACES(TPresetFuzzObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TPresetFuzzCollection() = default;

  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

// Written into a seed, never registered: the reader leaves it out.
class TPresetFuzzStranger : public TPresetFuzzCollection {
  BV_CLASS(TPresetFuzzStranger, TPresetFuzzCollection)
public:
  TPresetFuzzStranger() = default;
};

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out + "\"";
}

void DescribeList(TSlideShowObjectList* list, bool guids, std::string& out) {
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    out += i > 0 ? " " : "";
    out += obj->ClassName();
    if (guids) out += GUIDToString(obj->GetGuid());
    out += obj->GetActive() ? "+" : "-";
    if (obj->InheritsFrom(ClassOf<TPresetFuzzObject>())) {
      auto* fuzz = static_cast<TPresetFuzzObject*>(obj);
      out += "(" + std::to_string(fuzz->Number) + "," + Hex(fuzz->Text) + ")";
    }
    if (TSlideShowObjectList* children = obj->GetChildList()) {
      out += "[";
      DescribeList(children, guids, out);
      out += "]";
    }
  }
}

// guids False leaves the objects' GUIDs out: an object stored without one
// gets a fresh one at every read.
std::string Describe(TToolBoxPreset& preset, bool guids = true) {
  std::string out = Hex(preset.StoredName) + " " + Hex(preset.Title) + " " + Hex(preset.Description) + " " +
                    Hex(preset.Author) + "\npaths";
  for (const TPath& path : preset.FileObjectPaths) {
    out += " {";
    for (std::int32_t i = 0; i < path.Count(); ++i) out += (i > 0 ? "," : "") + std::to_string(path.GetItem(i));
    out += "}";
  }
  out += "\n";
  if (TSlideShowObjectList* objects = preset.GetObjects()) {
    out += "objects ";
    DescribeList(objects, guids, out);
  } else {
    out += "no objects";
  }
  return out;
}

struct TPresetParts {
  std::vector<std::string> Texts;  // stored name, title, description, author, reserved
  std::vector<TPath> Paths;
  TSlideShowObjectList* Objects = nullptr;
};

// A preset as its writer stores it: info, paths when there are any, the
// objects when there are any.
std::string WriteParts(const TPresetParts& parts) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    stream->SetFileType(SlideShowFileType);
    stream->SetFileVersion(SlideShowFileVersion);
    stream->BeginWriteChunk(ToolBoxPresetInfoChunk);
    stream->BeginWriteSubChunk();
    for (const std::string& text : parts.Texts) stream->WriteString(text);
    stream->EndWriteSubChunk();
    stream->EndWriteChunk();
    if (!parts.Paths.empty()) {
      stream->BeginWriteChunk(ToolBoxPresetPathsChunk);
      stream->WriteInteger(std::int32_t(parts.Paths.size()));
      for (const TPath& path : parts.Paths) WritePath(stream.get(), path);
      stream->EndWriteChunk();
    }
    if (parts.Objects != nullptr) Check(parts.Objects->WriteList(stream.get()), "the objects do not write");
    stream->Close();
  }
  return std::string(static_cast<const char*>(memory->Memory()), std::size_t(memory->GetSize()));
}

std::string Write(TToolBoxPreset& preset) {
  return WriteParts({{preset.StoredName, preset.Title, preset.Description, preset.Author, std::string()},
                     preset.FileObjectPaths,
                     preset.GetObjects()});
}

// The preset as its own writer stores it.
std::string SaveOwn(TToolBoxPreset& preset) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    stream->SetFileType(SlideShowFileType);
    stream->SetFileVersion(SlideShowFileVersion);
    bool saved = false;
    try {
      saved = preset.SaveToStream(stream.get());
    } catch (...) {
      FuzzFault(kTarget, "SaveToStream raised");
    }
    Check(saved, "a preset that read does not save");
    stream->Close();
  }
  return std::string(static_cast<const char*>(memory->Memory()), std::size_t(memory->GetSize()));
}

// Reads bytes as LoadFromFile does a file: False for another file type or
// an older version.
bool Read(TToolBoxPreset& preset, const std::string& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> stream;
  try {
    stream.reset(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
  } catch (const std::exception&) {
    return false;
  }
  if (stream->GetFileType() != SlideShowFileType || stream->GetFileVersion() < OldestToolBoxPresetVersion)
    return false;
  bool read = false;
  try {
    read = preset.LoadFromStream(stream.get());
  } catch (...) {
    FuzzFault(kTarget, "LoadFromStream raised");
  }
  return read;
}

void CheckPreset(const std::string& bytes) {
  TToolBoxPreset preset;
  if (!Read(preset, bytes)) return;

  // (b) Written and read back, the preset stays the same.
  const std::string description = Describe(preset);
  const std::string written = Write(preset);
  TToolBoxPreset again;
  if (!Read(again, written)) FuzzMismatch(kTarget, "a written preset does not read back", description, "");
  const std::string againDescription = Describe(again);
  if (againDescription != description)
    FuzzMismatch(kTarget, "a written preset reads back differently", description, againDescription);
  if (Write(again) != written)
    FuzzMismatch(kTarget, "a preset read from written bytes writes other bytes", description, "");
  // Read once more into the preset that holds the same already: nothing of
  // the earlier read may stay or double.
  if (!Read(again, bytes)) FuzzMismatch(kTarget, "bytes read once do not read again", description, "");
  const std::string reread = Describe(again, false);
  if (reread != Describe(preset, false))
    FuzzMismatch(kTarget, "a preset read twice differs", Describe(preset, false), reread);

  // (b') The preset's own writer and its copies.
  if (SaveOwn(preset) != written) FuzzMismatch(kTarget, "the preset's own writer writes other bytes", description, "");
  TOwnedObject<TToolBoxPreset> clone = preset.Clone();
  const std::string cloneDescription = Describe(*clone);
  if (cloneDescription != description) FuzzMismatch(kTarget, "a clone differs", description, cloneDescription);
  TToolBoxPreset assigned;
  assigned.Assign(clone.get());
  if (Describe(assigned) != description)
    FuzzMismatch(kTarget, "an assigned preset differs", description, Describe(assigned));

  // (c) The dropped file reaches the objects at the stored paths.
  preset.AssignFileName(kDroppedFile);
  if (TSlideShowObjectList* objects = preset.GetObjects()) {
    for (const TPath& path : preset.FileObjectPaths) {
      TSlideShowObject* obj = objects->FindByPath(path);
      if (obj != nullptr && obj->InheritsFrom(ClassOf<TPresetFuzzObject>()))
        Check(static_cast<TPresetFuzzObject*>(obj)->Text == kDroppedFile, "an object at a stored path kept its name");
    }
  }
  TOwnedObject<TSlideShowObjectList> taken = preset.ExtractObjects();
  Check(preset.GetObjects() == nullptr, "objects taken out stay in the preset");
  // A list of the caller's own gets the name the same way.
  if (taken) preset.AssignFileName(kDroppedFile, taken.get());
  preset.Clear();
  Check(preset.FileObjectPaths.empty(), "Clear keeps paths");
}

// --- seeds ---

TPresetFuzzObject* Obj(const std::string& text, std::int32_t number) {
  auto* obj = NewObject<TPresetFuzzObject>();
  obj->Text = text;
  obj->Number = number;
  return obj;
}

// Every seed is a preset that reads.
void WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  TToolBoxPreset preset;
  Check(Read(preset, bytes), "a seed does not read");
  std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteSeeds(const std::string& folder) {
  const std::vector<std::string> texts = {"/vorlagen/Bild mit Rahmen.preset", "Bild mit Rahmen",
                                          "Ein Bild, darüber ein Rahmen", "Jörg", ""};
  WriteFile(folder, "info-only", WriteParts({{"/vorlagen/leer.preset", "Leer", "", "", "reserviert"}, {}, nullptr}));

  // picture, group [ frame, sound, empty group [] ], title
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
  list->Add(Obj("bilder/a.jpg", 1));
  auto* group = NewObject<TPresetFuzzCollection>();
  group->Text = "gruppe";
  list->Add(group);
  group->CreateChildList()->Add(Obj("/rahmen/r.png", 2));
  group->GetChildList()->Add(Obj("ton.wav", 3));
  auto* empty = NewObject<TPresetFuzzCollection>();
  empty->CreateChildList();
  group->GetChildList()->Add(empty);
  list->Add(Obj("?packed?1", 4));

  WriteFile(folder, "objects-and-paths",
            WriteParts({texts, {TPath{0}, TPath{1, 0}, TPath{1, 2}, TPath{9}}, list.get()}));
  WriteFile(folder, "objects-only", WriteParts({texts, {}, list.get()}));
  // An object of a class the reader does not know, with children.
  auto* stranger = NewObject<TPresetFuzzStranger>();
  stranger->CreateChildList()->Add(Obj("kind.jpg", 5));
  list->Insert(1, stranger);
  WriteFile(folder, "unknown-class", WriteParts({texts, {TPath{2, 1}}, list.get()}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  PluginRegistry->RegisterPlugin(ClassOf<TPresetFuzzObject>());
  // Known only to the class registry.
  RegisterClass(ClassOf<TPresetFuzzCollection>());
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckPreset(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
