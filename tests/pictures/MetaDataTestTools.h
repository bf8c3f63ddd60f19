#pragma once
// What the metadata tests share: an owner object that names a file, and a
// header-less container stream over memory.

#include "framework/FileNameInt.h"
#include "framework/InterfaceImp.h"
#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/MetaDataInt.h"

#include <string>
#include <vector>

// A slideshow object as far as the metadata sees one.
class TTestFileOwner : public TInterfaceImp, public IFilename {
  BV_CLASS(TTestFileOwner, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IFilename)
public:
  explicit TTestFileOwner(std::string name = std::string()) : Name(std::move(name)) {}
  std::string GetFileName() override { return Name; }
  void SetFileName(const std::string& name) override { Name = name; }
  IPtr<IStringList> GetFileNames() override { return nullptr; }
  void ReplaceFileName(const std::string&, const std::string&) override {}
  IPtr<IStringList> GetStoredFileNames() override { return nullptr; }
  std::string GetSortFileName() override { return Name; }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return false; }

  std::string Name;
};

// A memory stream with a header-less container stream over it.
struct TMemoryOrvStream {
  TMemoryOrvStream() : Memory(NewObject<TMemoryStream>()), Orv(NewObject<TOrvStream>(Memory.get(), omEmbedded)) {}
  // Starts reading from the beginning.
  IOrvStream* Rewind() {
    Orv->Seek(0);
    return Orv.get();
  }
  IOrvStream* operator->() { return Orv.get(); }
  IOrvStream* get() { return Orv.get(); }
  std::string Bytes() {
    std::string bytes(static_cast<std::size_t>(Memory->GetSize()), '\0');
    std::int64_t position = Memory->GetPosition();
    Memory->Seek(0, soBeginning);
    Memory->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Memory->Seek(position, soBeginning);
    return bytes;
  }
  // Replaces the content and starts reading it.
  IOrvStream* Load(const std::string& bytes) {
    Memory->Clear();
    Memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return Rewind();
  }

  TOwnedObject<TMemoryStream> Memory;
  TOwnedObject<TOrvStream> Orv;
};

// (list name, tag name, tag value) of every tag, in order.
struct TTagRow {
  std::string List, Name, Value;
  bool operator==(const TTagRow&) const = default;
};

inline std::vector<TTagRow> TagRows(IInterfaceList* tagLists) {
  std::vector<TTagRow> rows;
  if (tagLists == nullptr) return rows;
  for (int i = 0; i < tagLists->GetCount(); ++i) {
    IPtr<IMetaDataTagList> list = tagLists->GetAs<IMetaDataTagList>(i);
    IPtr<IInterfaceList> tags = Query<IInterfaceList>(list);
    for (int j = 0; j < tags->GetCount(); ++j) {
      IPtr<IMetaDataTag> tag = tags->GetAs<IMetaDataTag>(j);
      rows.push_back({list->GetName(), tag->GetName(), tag->GetValue()});
    }
  }
  return rows;
}

inline std::ostream& operator<<(std::ostream& out, const TTagRow& row) {
  return out << "{" << row.List << " | " << row.Name << " = " << row.Value << "}";
}
