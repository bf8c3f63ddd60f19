// libFuzzer target: the bytes as the payload of each of the program's
// clipboard and drag formats (objects, references, sending instance, source
// slideshow, expanded state of dragged nodes, tool-box preset), read against
// a small live slideshow.
//
// (a) Every reader answers nil, 0 or what it read, or raises the container
//     error; nothing else escapes.
// (b) References resolve only to live objects of the slideshow read against,
//     each once and never more than the payload names; read against another
//     slideshow they resolve to nothing.
// (c) The source slideshow resolves to the slideshow read against or to
//     nil, and to it only when the payload holds its serial.
// (d) Objects read write again as a payload that reads back the same.
// (e) The live slideshow is unchanged by all of it.
// (f) Node infos are no more than the bytes hold; their objects are live
//     objects of the slideshow read against or nil, all nil against another
//     slideshow; written again they read back the same.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seed payloads into
// that folder and exits (fuzz/seeds/ClipboardFormatsFuzzer/ holds them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/ClipboardFormatsFuzzer build/ffmt/fuzz/ClipboardFormatsFuzzer

#include "fuzz/FuzzFault.h"

#include "framework/FrameworkUnits.h"
#include "framework/OrvStream.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideshowUnits.h"
#include "views/info/SlideShowTreeControlNodeInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

constexpr const char* kTarget = "ClipboardFormatsFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// A number after the base data.
class TClipFuzzObject : public TSlideShowObject {
  BV_CLASS(TClipFuzzObject, TSlideShowObject)
public:
  TClipFuzzObject() = default;

  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    stream->WriteInteger(Number);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    try {
      Number = stream->GetInteger();
      return true;
    } catch (...) {
      return false;
    }
  }

  std::int32_t Number = 0;
};

class TClipFuzzCollection : public TClipFuzzObject, public ICollection {
  BV_CLASS(TClipFuzzCollection, TClipFuzzObject)
  BV_INTERFACES(TClipFuzzObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TClipFuzzCollection() = default;

  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

TClipFuzzObject* Obj(std::int32_t number) {
  auto* obj = NewObject<TClipFuzzObject>();
  obj->Number = number;
  return obj;
}

void Describe(TSlideShowObjectList* list, std::string& out) {
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    out += i > 0 ? " " : "";
    out += obj->ClassName();
    out += obj->GetActive() ? "+" : "-";
    if (obj->InheritsFrom(ClassOf<TClipFuzzObject>()))
      out += std::to_string(static_cast<TClipFuzzObject*>(obj)->Number);
    if (TSlideShowObjectList* children = obj->GetChildList()) {
      out += "[";
      Describe(children, out);
      out += "]";
    }
  }
}

std::string Describe(TSlideShowObjectList* list) {
  std::string out;
  Describe(list, out);
  return out;
}

// The flag and the object's number of every node info, "?" for nil.
std::string Describe(TSlideShowTreeControlNodeInfoList* infos) {
  std::string out;
  for (int i = 0; i < infos->GetCount(); ++i) {
    TSlideShowTreeControlNodeInfo* info = infos->Items(i);
    out += i > 0 ? " " : "";
    out += info->Expanded ? "+" : "-";
    out += info->Object ? std::to_string(static_cast<TClipFuzzObject*>(info->Object)->Number) : "?";
  }
  return out;
}

// The live slideshow every payload is read against: 1, group[2, 3, group[]], 4;
// and a second, empty one.
TSlideShow* Show = nullptr;
TSlideShow* OtherShow = nullptr;
std::string ShowDescription;

void MakeShows() {
  Show = NewObject<TSlideShow>();
  TSlideShowObjectList* objects = Show->Objects();
  objects->Add(Obj(1));
  auto* group = NewObject<TClipFuzzCollection>();
  group->Number = 10;
  objects->Add(group);
  group->CreateChildList()->Add(Obj(2));
  group->GetChildList()->Add(Obj(3));
  auto* empty = NewObject<TClipFuzzCollection>();
  empty->CreateChildList();
  group->GetChildList()->Add(empty);
  objects->Add(Obj(4));
  OtherShow = NewObject<TSlideShow>();
  ShowDescription = Describe(Show->Objects());
}

bool InShow(TSlideShowObject* wanted, TSlideShowObjectList* list) {
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    if (obj == wanted) return true;
    if (TSlideShowObjectList* children = obj->GetChildList(); children && InShow(wanted, children)) return true;
  }
  return false;
}

template <class TRead>
void Guarded(TRead read) {
  try {
    read();
  } catch (const EOrvError&) {
    // The container error: the drop or paste is abandoned.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kTarget, e.what());
    FuzzFault(kTarget, "a reader raised something other than the container error");
  }
}

void CheckPayload(const std::uint8_t* data, std::size_t size) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (size > 0) memory->WriteBuffer(data, std::int64_t(size));

  // (d) objects
  Guarded([&] {
    TOwnedObject<TSlideShowObjectList> read = ReadObjectListPayload(memory.get());
    if (!read) return;
    Check(read->GetOwnsObjects(), "read objects are not owned by their list");
    const std::string description = Describe(read.get());
    TOwnedObject<TMemoryStream> again(NewObject<TMemoryStream>());
    Check(WriteObjectListPayload(again.get(), read.get()), "read objects do not write");
    TOwnedObject<TSlideShowObjectList> reread = ReadObjectListPayload(again.get());
    Check(reread != nullptr, "written objects do not read back");
    Check(Describe(reread.get()) == description, "written objects read back differently");
  });

  // (b) references
  Guarded([&] {
    const std::vector<TObjectSerial> serials = ReadObjectRefSerials(memory.get());
    TOwnedObject<TSlideShowObjectList> refs = ReadObjectRefPayload(memory.get(), Show);
    if (!refs) {
      Check(size == 0, "references of a payload are nil");
      return;
    }
    Check(!refs->GetOwnsObjects(), "a reference list owns its objects");
    Check(refs->GetCount() <= int(serials.size()), "more objects than references");
    std::set<TSlideShowObject*> seen;
    for (int i = 0; i < refs->GetCount(); ++i) {
      TSlideShowObject* obj = refs->Items(i);
      Check(InShow(obj, Show->Objects()), "a reference resolved outside the slideshow");
      Check(seen.insert(obj).second, "an object resolved twice");
    }
    TOwnedObject<TSlideShowObjectList> elsewhere = ReadObjectRefPayload(memory.get(), OtherShow);
    Check(elsewhere && elsewhere->GetCount() == 0, "a reference resolved in another slideshow");
  });

  // the sending instance
  Guarded([&] { ReadApplicationHandlePayload(memory.get()); });

  // (c) source slideshow
  Guarded([&] {
    TOwnedObject<TSlideShowPointerDataFormat> format(NewObject<TSlideShowPointerDataFormat>());
    if (size > 0) format->Stream()->WriteBuffer(data, std::int64_t(size));
    TSlideShow* found = format->GetSlideShowPointer(Show);
    const TObjectSerial serial = format->GetSlideShowSerial();
    Check(found == nullptr || found == Show, "the source slideshow is another object");
    Check((found == Show) == (serial != NoObjectSerial && serial == Show->GetSerial()),
          "the source slideshow does not follow the serial");
  });

  // (f) node infos
  Guarded([&] {
    TOwnedObject<TSlideShowTreeControlNodeInfoList> infos = ReadNodeInfoPayload(memory.get(), Show);
    if (!infos) return;
    Check(size >= 36 && std::size_t(infos->GetCount()) <= (size - 36) / 5, "more node infos than the bytes hold");
    for (int i = 0; i < infos->GetCount(); ++i) {
      TSlideShowObject* obj = infos->Items(i)->Object;
      Check(obj == nullptr || InShow(obj, Show->Objects()), "a node info resolved outside the slideshow");
    }
    const std::string description = Describe(infos.get());
    TOwnedObject<TSlideShowTreeControlNodeInfoList> elsewhere = ReadNodeInfoPayload(memory.get(), OtherShow);
    Check(elsewhere && elsewhere->GetCount() == infos->GetCount(), "node infos read differently in another slideshow");
    for (int i = 0; i < elsewhere->GetCount(); ++i)
      Check(elsewhere->Items(i)->Object == nullptr, "a node info resolved in another slideshow");
    TOwnedObject<TMemoryStream> again(NewObject<TMemoryStream>());
    Check(WriteNodeInfoPayload(again.get(), infos.get()), "read node infos do not write");
    TOwnedObject<TSlideShowTreeControlNodeInfoList> reread = ReadNodeInfoPayload(again.get(), Show);
    Check(reread != nullptr, "written node infos do not read back");
    Check(Describe(reread.get()) == description, "written node infos read back differently");
  });

  // tool-box preset
  Guarded([&] { ReadToolBoxPresetPayload(memory.get()); });

  // (e)
  Check(Describe(Show->Objects()) == ShowDescription, "the live slideshow changed");
}

// --- seeds ---

std::string BytesOf(TMemoryStream* memory) {
  return std::string(static_cast<const char*>(memory->Memory()), std::size_t(memory->GetSize()));
}

void WriteFile(const std::string& folder, const std::string& name, TMemoryStream* memory) {
  const std::string bytes = BytesOf(memory);
  std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

bool WritePresetForSeed(TToolBoxPreset* preset, TOrvStreamWinTypes* stream) {
  stream->BeginWriteChunk(ToolBoxPresetInfoChunk);
  stream->BeginWriteSubChunk();
  for (const std::string& text : {std::string("/vorlagen/rahmen.preset"), preset->Title, preset->Description,
                                  preset->Author, std::string()})
    stream->WriteString(text);
  stream->EndWriteSubChunk();
  stream->EndWriteChunk();
  stream->BeginWriteChunk(ToolBoxPresetPathsChunk);
  stream->WriteInteger(1);
  stream->WriteInteger(2);  // the path (1, 0)
  stream->WriteInteger(1);
  stream->WriteInteger(0);
  stream->EndWriteChunk();
  return Show->Objects()->WriteList(stream);
}

void WriteSeeds(const std::string& folder) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TSlideShowObjectList> empty(NewObject<TSlideShowObjectList>(nullptr, false));
  Check(WriteObjectListPayload(memory.get(), empty.get()), "no empty list");
  WriteFile(folder, "objects-empty", memory.get());
  Check(WriteObjectListPayload(memory.get(), Show->Objects()), "no objects");
  WriteFile(folder, "objects", memory.get());

  TOwnedObject<TSlideShowObjectList> refs(NewObject<TSlideShowObjectList>(nullptr, false));
  refs->Add(Show->Objects()->Items(2));
  refs->Add(Show->Objects()->Items(1)->GetChildList()->Items(1));
  refs->Add(Show->Objects()->Items(0));
  WriteObjectRefPayload(memory.get(), refs.get());
  WriteFile(folder, "references", memory.get());

  TOwnedObject<TSlideShowTreeControlNodeInfoList> infos(NewObject<TSlideShowTreeControlNodeInfoList>());
  infos->Add(true, Show->Objects()->Items(1));
  infos->Add(false, Show->Objects()->Items(1)->GetChildList()->Items(2));
  infos->Add(false, Show->Objects()->Items(2));
  Check(WriteNodeInfoPayload(memory.get(), infos.get()), "no node infos");
  WriteFile(folder, "node-infos", memory.get());

  WriteApplicationHandlePayload(memory.get(), 4711);
  WriteFile(folder, "instance", memory.get());
  WriteSlideShowPointerPayload(memory.get(), Show);
  WriteFile(folder, "slideshow", memory.get());

  TToolBoxPreset preset;
  preset.Title = "Rahmen";
  preset.Author = "Jörg";
  ToolBoxPresetWriter = WritePresetForSeed;
  Check(WriteToolBoxPresetPayload(memory.get(), &preset), "no preset");
  ToolBoxPresetWriter = nullptr;
  WriteFile(folder, "preset", memory.get());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  PluginRegistry->RegisterPlugin(ClassOf<TClipFuzzObject>());
  // Known only to the class registry.
  RegisterClass(ClassOf<TClipFuzzCollection>());
  MakeShows();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckPayload(data, size);
  return 0;
}
