#pragma once
// Object classes that store data of their own, hand-assembled container
// bytes, and a tree of such objects, for the tests of stored lists,
// documents and undo steps.
#include "SlideShowTestObjects.h"

#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An object that stores a duration and a name after the base data.
class TListStoreObject : public TSlideShowObject {
  BV_CLASS(TListStoreObject, TSlideShowObject)
public:
  TListStoreObject() = default;

  std::int32_t GetDuration() override { return Duration; }
  void SetDuration(std::int32_t value) override { Duration = value; }
  bool HasOwnDuration() override { return true; }

  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    stream->WriteInteger(Duration);
    stream->WriteString(Name);
    if (FailWrite == 1) return false;
    if (FailWrite == 2) throw Exception("Schreibfehler");
    return true;
  }
  void AssignBase(TSlideShowObject* source) override {
    Inherited::AssignBase(source);
    if (!source->InheritsFrom(ClassOf<TListStoreObject>())) return;
    Duration = static_cast<TListStoreObject*>(source)->Duration;
    Name = static_cast<TListStoreObject*>(source)->Name;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    try {
      Duration = stream->GetInteger();
      Name = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }

  std::int32_t Duration = 0;
  std::string Name;
  // 1: WriteData answers False; 2: it raises.
  int FailWrite = 0;
};

class TListStoreCollection : public TListStoreObject, public ICollection {
  BV_CLASS(TListStoreCollection, TListStoreObject)
  BV_INTERFACES(TListStoreObject, ICollection)
  BV_SLIDESHOW_OBJECT_METHODS
public:
  TListStoreCollection() = default;

  TSlideShowObjectList* GetChildList() override { return FChildren.get(); }
  TSlideShowObjectList* CreateChildList() override {
    if (!FChildren) FChildren.reset(NewObject<TSlideShowObjectList>(this));
    return FChildren.get();
  }

private:
  TOwnedObject<TSlideShowObjectList> FChildren;
};

// A reader that gives up inside a block of its own and leaves it open.
class TListStoreSloppy : public TListStoreObject {
  BV_CLASS(TListStoreSloppy, TListStoreObject)
public:
  TListStoreSloppy() = default;
  bool ReadData(TOrvStreamWinTypes* stream) override {
    stream->BeginReadSubChunk();
    return false;
  }
};

// Written by the tests, never registered: the reader does not know it.
class TListStoreStranger : public TListStoreCollection {
  BV_CLASS(TListStoreStranger, TListStoreCollection)
public:
  TListStoreStranger() = default;
};

// Registered by name, but no slideshow object.
class TListStoreNotAnObject : public TPersistent {
  BV_CLASS(TListStoreNotAnObject, TPersistent)
public:
  TListStoreNotAnObject() = default;
};

// Little-endian bytes assembled by hand.
struct TBytes {
  std::vector<std::uint8_t> Data;

  TBytes& I32(std::int32_t value) {
    for (int i = 0; i < 4; ++i) Data.push_back(std::uint8_t(std::uint32_t(value) >> (8 * i)));
    return *this;
  }
  TBytes& Byte(std::uint8_t value) {
    Data.push_back(value);
    return *this;
  }
  TBytes& Raw(std::initializer_list<std::uint8_t> bytes) {
    Data.insert(Data.end(), bytes);
    return *this;
  }
  TBytes& Str(const std::string& text) {
    I32(std::int32_t(text.size()));
    Data.insert(Data.end(), text.begin(), text.end());
    return *this;
  }
  TBytes& Add(const TBytes& other) {
    Data.insert(Data.end(), other.Data.begin(), other.Data.end());
    return *this;
  }
  // "CHNK", id, length with the 12 header bytes, content.
  TBytes& Chunk(std::int32_t id, const TBytes& content) {
    Raw({'C', 'H', 'N', 'K'}).I32(id).I32(std::int32_t(12 + content.Data.size()));
    return Add(content);
  }
  TBytes& List(std::int32_t count) { return Chunk(SlideShowListChunk, TBytes().I32(count)); }
  // An object chunk whose data the object's reader will find too short (it
  // is kept all the same).
  TBytes& BareObject(const std::string& className) { return Chunk(SlideShowObjectChunk, TBytes().Str(className)); }
};

// The base data of an object without metadata: empty metadata, the GUID
// {00112233-4455-6677-8899-AABBCCDDEEFF}, Active.
inline TBytes BaseData(bool active) {
  TBytes bytes;
  bytes.I32(9).Byte(0).I32(0);
  bytes.I32(20).Raw({0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF});
  bytes.Byte(active ? 1 : 0);
  return bytes;
}

inline constexpr TGUID kGuid = TGUID::Literal("{00112233-4455-6677-8899-AABBCCDDEEFF}");

inline TOwnedObject<TMemoryStream> StreamOf(const TBytes& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.Data.empty()) memory->WriteBuffer(bytes.Data.data(), std::int64_t(bytes.Data.size()));
  memory->SetPosition(0);
  return memory;
}

inline std::vector<std::uint8_t> BytesOf(TMemoryStream* memory) {
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(data, data + memory->GetSize());
}

inline TListStoreObject* Stored(const std::string& name, std::int32_t duration = 0) {
  auto* obj = NewObject<TListStoreObject>();
  obj->Name = name;
  obj->Duration = duration;
  return obj;
}

inline TListStoreCollection* StoredCollection(const std::string& name) {
  auto* obj = NewObject<TListStoreCollection>();
  obj->Name = name;
  return obj;
}

// The tree as text: names, children in brackets ("[]" for an empty child
// list), "-" before an inactive object.
inline std::string TreeOf(TSlideShowObjectList* list) {
  std::string text;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    if (i > 0) text += ' ';
    if (!obj->GetActive()) text += '-';
    text += obj->InheritsFrom(ClassOf<TListStoreObject>()) ? static_cast<TListStoreObject*>(obj)->Name : "?";
    if (TSlideShowObjectList* children = obj->GetChildList()) text += "[" + TreeOf(children) + "]";
  }
  return text;
}

inline void CollectGuids(TSlideShowObjectList* list, std::vector<TGUID>& guids) {
  for (int i = 0; i < list->GetCount(); ++i) {
    guids.push_back(list->Items(i)->GetGuid());
    if (TSlideShowObjectList* children = list->Items(i)->GetChildList()) CollectGuids(children, guids);
  }
}

// A list reader over the bytes, for calls of ReadList itself.
struct TListReader {
  explicit TListReader(const TBytes& bytes, std::int32_t version = SlideShowFileVersion)
      : Memory(StreamOf(bytes)), Stream(NewObject<TOrvStreamWinTypes>(Memory.get(), omEmbeddedRead)) {
    Stream->SetFileType(SlideShowFileType);
    Stream->SetFileVersion(version);
  }
  int Read(TSlideShowObjectList* list, std::int32_t maxCount = -1, std::int32_t index = -1) {
    return list->ReadList(Stream.get(), 0, maxCount, Flags, ChunkCounter, false, false, false, index);
  }
  TOwnedObject<TMemoryStream> Memory;
  TOwnedObject<TOrvStreamWinTypes> Stream;
  std::int32_t Flags = -1;
  std::int32_t ChunkCounter = 0;
};

// Registers the classes: TListStoreObject as a plug-in, the others only by
// name; TListStoreStranger stays unknown.
class StoredObjectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    PluginRegistry->RegisterPlugin(ClassOf<TListStoreObject>());
    // Known only to the class registry.
    RegisterClass(ClassOf<TListStoreCollection>());
    RegisterClass(ClassOf<TListStoreNotAnObject>());
    RegisterClass(ClassOf<TListStoreSloppy>());
  }
  void TearDown() override {
    PluginRegistry->UnregisterPlugin(ClassOf<TListStoreObject>());
    UnRegisterClass(ClassOf<TListStoreObject>());
    UnRegisterClass(ClassOf<TListStoreCollection>());
    UnRegisterClass(ClassOf<TListStoreNotAnObject>());
    UnRegisterClass(ClassOf<TListStoreSloppy>());
  }

  // a, c[ c1, e[], d[ d1 ] ], -b, f (no child list)
  TOwnedObject<TSlideShowObjectList> MakeTree() {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    list->Add(Stored("a", 1000));
    TListStoreCollection* c = StoredCollection("c");
    list->Add(c);
    c->CreateChildList()->Add(Stored("c1", 2500));
    c->GetChildList()->Add(StoredCollection("e"));
    static_cast<TListStoreCollection*>(c->GetChildList()->Items(1))->CreateChildList();
    TListStoreCollection* d = StoredCollection("d");
    c->GetChildList()->Add(d);
    d->CreateChildList()->Add(Stored("d1"));
    TListStoreObject* b = Stored("b", 7);
    b->SetActive(false);
    list->Add(b);
    list->Add(StoredCollection("f"));
    return list;
  }
};
