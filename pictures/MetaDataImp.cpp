/*
 * Finds, holds and stores the metadata of a file, from single tags up to the set of containers an
 * object carries. TMetaData::Load has the plug-in creators add containers; a container turns its
 * raw data into tag lists when these are asked for, and lookups go down from container to list to
 * tag. Lists are copied by Snapshot before they are walked, so its lock is not held while items
 * are queried or called. Value and tag list requests on TMetaData use the containers present, so
 * Load or HasMetaData has to come first.
 */
#include "pictures/MetaDataImp.h"

#include "framework/FileNameInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/MetaDataStreamTools.h"
#include "platform/StringConv.h"

namespace {

// Tag names match without regard to blanks and letter case.
std::string TagNameKey(const std::string& name) {
  // Only the blank character goes, tabs stay: "Focal Length" and "focallength" both give
  // "focallength".
  std::string compact;
  compact.reserve(name.size());
  for (char c : name)
    if (c != ' ') compact += c;
  return AnsiLowerCase(compact);
}

// The items of a list, taken under its lock, so callers work on them without it.
std::vector<IPtr<IInterface>> Snapshot(IInterfaceList* list) {
  std::vector<IPtr<IInterface>> items;
  if (list == nullptr) return items;
  // Lock stands before the try, so a failed Lock is not followed by an Unlock; once it is held, a
  // throw from reserve or Get still gives it back.
  list->Lock();
  try {
    const int count = list->GetCount();
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) items.push_back(list->Get(i));
  } catch (...) {
    list->Unlock();
    throw;
  }
  list->Unlock();
  return items;
}

std::vector<IPtr<IMetaDataContainer>> ContainersOf(IInterfaceList* list) {
  std::vector<IPtr<IMetaDataContainer>> containers;
  for (const IPtr<IInterface>& item : Snapshot(list))
    if (IPtr<IMetaDataContainer> container = Query<IMetaDataContainer>(item)) containers.push_back(container);
  return containers;
}

}  // namespace

// TMetaDataTagList

int TMetaDataTagList::AddTag(const std::string& name, const std::string& value) {
  return Add(Query<IInterface>(NewObject<TMetaDataTag>(name, value)).get());
}

std::string TMetaDataTagList::GetValue(const std::string& name) {
  const std::string key = TagNameKey(name);
  for (const IPtr<IInterface>& item : Snapshot(this)) {
    IPtr<IMetaDataTag> tag = Query<IMetaDataTag>(item);
    if (tag && TagNameKey(tag->GetName()) == key) return tag->GetValue();
  }
  return std::string();
}

bool TMetaDataTagList::SaveToStream(IOrvStream* stream) {
  // The tags are collected before writing so that the stored count matches the pairs that follow:
  // a list of three items with two tags among them writes 2 and then four strings.
  std::vector<IPtr<IMetaDataTag>> tags;
  for (const IPtr<IInterface>& item : Snapshot(this))
    if (IPtr<IMetaDataTag> tag = Query<IMetaDataTag>(item)) tags.push_back(tag);
  WriteInSubChunk(stream, [&] {
    stream->WriteString(FName);
    stream->WriteInteger(static_cast<std::int32_t>(tags.size()));
    for (const IPtr<IMetaDataTag>& tag : tags) {
      stream->WriteString(tag->GetName());
      stream->WriteString(tag->GetValue());
    }
  });
  return true;
}

bool TMetaDataTagList::LoadFromStream(IOrvStream* stream) {
  ReadInSubChunk(stream, [&](std::int64_t) {
    FName = stream->GetString();
    const std::int32_t count = stream->GetInteger();
    // A count beyond the data ends with the stream's read error.
    for (std::int32_t i = 0; i < count; ++i) {
      // Name and value are read in separate statements because C++ leaves the order of evaluating
      // arguments open, and the stream holds the name first. After a read error the tags added so
      // far stay in the list.
      std::string name = stream->GetString();
      std::string value = stream->GetString();
      AddTag(name, value);
    }
  });
  return true;
}

IPtr<IMetaDataTagList> NewMetaDataTagList(const std::string& name) {
  return Query<IMetaDataTagList>(NewObject<TMetaDataTagList>(name));
}

// TMetaDataContainer

TMetaDataContainer::TMetaDataContainer() : FTagLists(NewInterfaceList()) {}

std::string TMetaDataContainer::GetValue(const std::string& listName, const std::string& tagName) {
  for (const IPtr<IInterface>& item : Snapshot(FTagLists.get())) {
    IPtr<IMetaDataTagList> list = Query<IMetaDataTagList>(item);
    // The first list of that name decides, even when it lacks the tag; a later list with the same
    // name is not searched.
    if (list && list->GetName() == listName) return list->GetValue(tagName);
  }
  return std::string();
}

std::string TMetaDataContainer::GetDisplayValue(const std::string& listName, const std::string& tagName) {
  return GetValue(listName, tagName);
}

bool TMetaDataContainer::LoadFromFile(const std::string& fileName) {
  FFileName = fileName;
  // Emptied in place, so whoever still holds this list from an earlier GetTagLists sees it empty
  // too.
  FTagLists->Clear();
  return true;
}

IPtr<IInterfaceList> TMetaDataContainer::GetTagLists() {
  // The answer is not turned into a state here, so an override of LoadFromFile has to set FState
  // itself, or the next request loads again.
  if (FState == msNotLoaded) LoadFromFile(FFileName);
  return FTagLists;
}

bool TMetaDataContainer::HasData() {
  // A failed load is remembered as msNothingFound, so it is not tried again at the next call.
  if (FState == msNotLoaded) FState = LoadFromFile(FFileName) ? msHasData : msNothingFound;
  return FState == msHasData;
}

// TParseMetaDataContainer

bool TParseMetaDataContainer::IsParsed() { return FTagLists->GetCount() > 0 || FState == msNotLoaded; }

void TParseMetaDataContainer::EnsureParsed() {
  if (IsParsed()) return;
  // Lists that Parse had put in place before a throw are dropped too, so a half-built result is
  // not shown.
  try {
    Parse();
  } catch (...) {
    // Bad raw data shows as no tags.
    ReplaceTagLists(NewInterfaceList());
  }
}

std::string TParseMetaDataContainer::GetValue(const std::string& listName, const std::string& tagName) {
  // Does not load the file: in state msNotLoaded this returns at once and the search runs over the
  // lists present.
  EnsureParsed();
  return TMetaDataContainer::GetValue(listName, tagName);
}

std::string TParseMetaDataContainer::GetDisplayValue(const std::string& listName, const std::string& tagName) {
  EnsureParsed();
  return TMetaDataContainer::GetDisplayValue(listName, tagName);
}

IPtr<IInterfaceList> TParseMetaDataContainer::GetTagLists() {
  // Called for its loading only, and before EnsureParsed, which does nothing while the state is
  // msNotLoaded.
  TMetaDataContainer::GetTagLists();
  EnsureParsed();
  return FTagLists;
}

// TMetaData

TMetaData::TMetaData() : FContainers(NewInterfaceList()) {}

void TMetaData::Load(bool force) {
  if (!force && FContainers->GetCount() > 0) return;
  // Without a file name from the owner the old containers stay, even with force; they are cleared
  // only after these checks.
  IPtr<IFilename> file = Query<IFilename>(FOwner);
  if (!file) return;
  const std::string sortName = file->GetSortFileName();
  if (sortName.empty()) return;
  FContainers->Clear();
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  if (!plugins) return;
  std::vector<IPtr<IMetaDataCreator>> creators;
  for (const IPtr<IInterface>& item : Snapshot(plugins->CreateAll(IIDOf<IMetaDataCreator>()).get()))
    if (IPtr<IMetaDataCreator> creator = Query<IMetaDataCreator>(item))
      if (creator->CanHandle(sortName)) creators.push_back(creator);
  // The sort name only chooses the creators; they get the name from GetFileName to read.
  const std::string fileName = file->GetFileName();
  for (const IPtr<IMetaDataCreator>& creator : creators) {
    try {
      creator->AddContainers(fileName, FContainers.get());
    } catch (...) {
      // A kind that fails leaves the others their say.
    }
  }
}

bool TMetaData::HasMetaData() {
  Load(false);
  for (const IPtr<IMetaDataContainer>& container : ContainersOf(FContainers.get()))
    if (container->HasData()) return true;
  return false;
}

std::string TMetaData::GetValue(const std::string& listName, const std::string& tagName) {
  for (const IPtr<IMetaDataContainer>& container : ContainersOf(FContainers.get())) {
    std::string value = container->GetValue(listName, tagName);
    if (!value.empty()) return value;
  }
  return std::string();
}

std::string TMetaData::GetDisplayValue(const std::string& listName, const std::string& tagName) {
  for (const IPtr<IMetaDataContainer>& container : ContainersOf(FContainers.get())) {
    std::string value = container->GetDisplayValue(listName, tagName);
    if (!value.empty()) return value;
  }
  return std::string();
}

IPtr<IInterfaceList> TMetaData::GetTagLists() {
  IPtr<IInterfaceList> result;
  for (const IPtr<IMetaDataContainer>& container : ContainersOf(FContainers.get())) {
    // Asked before IsLoaded, because this call may itself load the container; in the other order
    // one not loaded yet would be left out.
    IPtr<IInterfaceList> lists = container->GetTagLists();
    if (!lists || !container->IsLoaded()) continue;
    for (const IPtr<IInterface>& list : Snapshot(lists.get())) {
      if (!result) result = NewInterfaceList();
      result->Add(list.get());
    }
  }
  return result;
}

bool TMetaData::GetContainer(const TGUID& iid, IPtr<IInterface>& container) {
  container = nullptr;
  Load(false);
  for (const IPtr<IInterface>& item : Snapshot(FContainers.get())) {
    IPtr<IInterface> found;
    if (item && item->QueryInterface(iid, found.put()) == S_OK && found) {
      container = found;
      return true;
    }
  }
  return false;
}

bool TMetaData::SaveToStream(IOrvStream* stream) {
  bool result = true;
  try {
    // Comes before the snapshot because it may create the containers, which would otherwise be
    // missing from the stored count.
    const bool hasMetaData = HasMetaData();
    const std::vector<IPtr<IInterface>> containers = Snapshot(FContainers.get());
    WriteInSubChunk(stream, [&] {
      stream->WriteBoolean(hasMetaData);
      stream->WriteInteger(static_cast<std::int32_t>(containers.size()));
      for (const IPtr<IInterface>& container : containers) result = WriteInterface(stream, container.get());
    });
  } catch (...) {
    return false;
  }
  return result;
}

bool TMetaData::LoadFromStream(IOrvStream* stream) {
  FContainers->Clear();
  try {
    ReadInSubChunk(stream, [&](std::int64_t) {
      const bool stored = stream->GetBoolean();
      // This return leaves only the lambda: ReadInSubChunk still closes the block, and the
      // function answers True with no containers.
      if (!stored || !Query<IFilename>(FOwner)) return;
      const std::int32_t count = stream->GetInteger();
      // A count beyond the data ends with the stream's read error.
      for (std::int32_t i = 0; i < count; ++i) {
        IPtr<IInterface> object;
        ReadInterface(stream, object);
        if (IPtr<IMetaDataContainer> container = Query<IMetaDataContainer>(object))
          FContainers->Add(container.get());
      }
    });
  } catch (...) {
    FContainers->Clear();
    return false;
  }
  return true;
}

TMetaData* TMetaData::Clone(IInterface* newOwner) {
  TOwnedObject<TMetaData> copy(NewObject<TMetaData>());
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TOrvStream> stream(NewObject<TOrvStream>(memory.get(), omEmbedded));
  // Saving goes through HasMetaData, so a source without containers first tries to load them from
  // its file.
  SaveToStream(stream.get());
  stream->Seek(0);
  // Has to precede the loading, since LoadFromStream takes containers only while the owner answers
  // IFilename; with any other newOwner the copy stays empty.
  copy->SetOwner(newOwner);
  copy->LoadFromStream(stream.get());
  copy->SetOwner(nullptr);
  return copy.release();
}
