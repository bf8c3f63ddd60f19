/*
 * Keeps an ordered list of settings objects, each with its registering class and a caption, and
 * moves them together to and from the registry, container streams and files. The objects read and
 * write their own fields; the list adds the class name, by which a load finds the entry again. A
 * load fills entries that are already present and creates none, so the objects have to be added
 * first. In container streams each object's data pass through a memory stream of their own, and
 * the file methods open a file and hand it to the stream methods.
 */
#include "framework/PropertiesList.h"

#include "framework/ModuleInstance.h"
#include "framework/ObjectPluginsImp.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/StringConv.h"

// Only the pointer is stored. An object passed with ownsProperties false has to outlive the entry,
// because lookups and saves call into it.
TPropertiesListItem::TPropertiesListItem(const TClass* owner, TProperties* properties, std::string caption,
                                         bool ownsProperties)
    : Owner(owner), Properties(properties), Caption(std::move(caption)), OwnsProperties(ownsProperties) {}

TPropertiesListItem::~TPropertiesListItem() {
  if (OwnsProperties && Properties) TFreeObject()(Properties);
}

TPropertiesList::~TPropertiesList() { Clear(); }

void TPropertiesList::Clear() {
  // The entries move to a local vector first, so the list is already empty while their destructors
  // run and a lookup made from there meets no freed entry.
  std::vector<TPropertiesListItem*> items;
  items.swap(FItems);
  for (TPropertiesListItem* item : items) TFreeObject()(item);
}

TPropertiesListItem* TPropertiesList::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return FItems[static_cast<std::size_t>(index)];
}

TProperties* TPropertiesList::GetProperties(int index) const {
  TPropertiesListItem* item = GetItem(index);
  return item ? item->Properties : nullptr;
}

TPropertiesListItem* TPropertiesList::FindItemByClass(const TClass* cls) {
  for (TPropertiesListItem* item : FItems)
    if (item->Properties && item->Properties->ClassType() == cls) return item;
  return nullptr;
}

TPropertiesListItem* TPropertiesList::FindItemByClassName(const std::string& name) {
  for (TPropertiesListItem* item : FItems)
    if (item->Properties && SameText(item->Properties->ClassName(), name)) return item;
  return nullptr;
}

TProperties* TPropertiesList::FindByClass(const TClass* cls) {
  TPropertiesListItem* item = FindItemByClass(cls);
  return item ? item->Properties : nullptr;
}

TProperties* TPropertiesList::FindByClassName(const std::string& name) {
  TPropertiesListItem* item = FindItemByClassName(name);
  return item ? item->Properties : nullptr;
}

TProperties* TPropertiesList::AddNew(const TClass* owner, const TPropertiesClass* propertiesClass,
                                     const std::string& caption, bool ownsProperties) {
  // The local owner frees the object if appending raises. After release the entry owns it when
  // ownsProperties is true; otherwise freeing it falls to the caller.
  TOwnedObject<TProperties> properties(CreateAs<TProperties>(propertiesClass));
  AddProperties(owner, properties.get(), caption, ownsProperties);
  return properties.release();
}

int TPropertiesList::AddProperties(const TClass* owner, TProperties* properties, const std::string& caption,
                                   bool ownsProperties) {
  // Reserve first, so that an entry that could not be stored owns nothing.
  FItems.reserve(FItems.size() + 1);
  FItems.push_back(NewObject<TPropertiesListItem>(owner, properties, caption, ownsProperties));
  // The new entry is last: with three entries before the call the count is now 4 and the answer 3.
  return GetCount() - 1;
}

void TPropertiesList::RemoveProperties(TProperties* properties) {
  if (properties) RemoveByClass(properties->ClassType());
}

void TPropertiesList::RemoveByClass(const TClass* cls) {
  TPropertiesListItem* item = FindItemByClass(cls);
  if (item == nullptr) return;
  // The pointer leaves the list before the entry is destroyed, so the list holds no dangling
  // pointer. Of several entries of one class just the first goes; a further call reaches the next.
  std::erase(FItems, item);
  TFreeObject()(item);
}

void TPropertiesList::SetCaptionByClass(const TClass* cls, const std::string& caption) {
  if (TPropertiesListItem* item = FindItemByClass(cls)) item->Caption = caption;
}

void TPropertiesList::SetCaptionByClassName(const std::string& name, const std::string& caption) {
  if (TPropertiesListItem* item = FindItemByClassName(name)) item->Caption = caption;
}

void TPropertiesList::ResetToDefaults() {
  for (TPropertiesListItem* item : FItems)
    if (item->Properties) item->Properties->ResetToDefaults();
}

void TPropertiesList::AssignList(TPropertiesList* source, bool clearFirst, bool confirm) {
  if (source == this) return;  // clearing first would lose the source
  // Emptying comes before the null test, so a null source with both flags set still clears the
  // list.
  if (clearFirst && confirm) Clear();
  if (source == nullptr) return;
  for (int i = 0; i < source->GetCount(); ++i) {
    TPropertiesListItem* from = source->GetItem(i);
    if (from->Properties == nullptr) continue;
    try {
      // The search runs anew for each source entry and also finds objects added by earlier passes.
      // Two source entries of one class therefore end in one object here, which keeps the values
      // of the second. An entry found here keeps its own owner and caption.
      TProperties* target = FindByClass(from->Properties->ClassType());
      if (target == nullptr)
        target = AddNew(from->Owner, from->Properties->PropertiesClassType(), from->Caption, true);
      target->Assign(from->Properties);
    } catch (...) {
      // One entry that cannot be copied leaves the others to be copied.
    }
  }
}

bool TPropertiesList::SaveToRegistry(const std::string& key, std::int32_t fileType, std::int32_t fileVersion,
                                     HKEY rootKey) {
  try {
    TRegistry registry;
    // The key is opened below the root, so the root has to be set before OpenKey.
    registry.SetRootKey(rootKey);
    if (!registry.OpenKey(key, true)) return false;
    bool result = true;
    for (TPropertiesListItem* item : FItems)
      if (item->Properties &&
          !item->Properties->SaveToRegistry(registry, item->Properties->ClassName(), fileType, fileVersion))
        result = false;
    return result;
  } catch (...) {
    return false;
  }
}

bool TPropertiesList::LoadFromRegistry(const std::string& key, std::int32_t fileType, std::int32_t fileVersion,
                                       HKEY rootKey) {
  try {
    TRegistry registry;
    registry.SetRootKey(rootKey);
    if (!registry.OpenKeyReadOnly(key)) return false;
    // The loop follows the stored values, not the entries, so an entry without a stored value
    // keeps its current fields. Reading under the object's own class name hits the same value even
    // if the letter case differs, because registry value names ignore case.
    for (const std::string& name : registry.GetValueNames())
      if (TProperties* properties = FindByClassName(name))
        properties->LoadFromRegistry(registry, properties->ClassName(), fileType, fileVersion);
    return true;
  } catch (...) {
    return false;
  }
}

// The object's data are written into memory first, so an object that fails
// halfway leaves no open block behind in the stream: its entry is left out.
bool TPropertiesList::SaveItem(TOrvStream* stream, TPropertiesListItem* item) {
  try {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    // The object sees the type and version of the surrounding stream, so it chooses its fields as
    // it will when LoadChunk passes the same two on.
    if (!item->Properties->SaveToStream(memory.get(), stream->GetFileType(), stream->GetFileVersion())) return false;
    stream->BeginWriteChunk(PropertiesListChunkId);
    stream->WriteString(item->Properties->ClassName());
    // The sub-chunk records the length of the data, which LoadChunk needs to size its buffer. Name
    // first, then sub-chunk: LoadChunk relies on this order.
    stream->BeginWriteSubChunk();
    stream->WriteBuffer(memory->Memory(), memory->GetSize());
    stream->EndWriteSubChunk();
    stream->EndWriteChunk();
    return true;
  } catch (...) {
    return false;
  }
}

bool TPropertiesList::SaveToOrvStream(TOrvStream* stream) {
  // An entry without an object is passed over and does not count as a failure.
  bool result = true;
  for (TPropertiesListItem* item : FItems)
    if (item->Properties && !SaveItem(stream, item)) result = false;
  return result;
}

// Reads one chunk; the stream then stands at the chunk's end. The object
// reads a copy of its sub-chunk, so whatever it leaves open or unread cannot
// disturb the chunks after it.
bool TPropertiesList::LoadChunk(TOrvStream* stream) {
  TChunkHeader header;
  stream->BeginReadChunk(header);  // a chunk that cannot be found ends the load (caller)
  bool result = true;
  // Once the chunk is open, a failure inside it must not skip EndReadChunk, or the next chunk
  // would be looked for in the middle of this one.
  try {
    if (header.Id == PropertiesListChunkId) {
      std::string className = stream->GetString();
      if (TProperties* properties = FindByClassName(className)) {
        std::int32_t length = stream->BeginReadSubChunk();
        TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
        // ReadBuffer fills the memory directly, so the stream needs its full size beforehand.
        memory->SetSize(length);
        stream->ReadBuffer(memory->Memory(), length);
        stream->EndReadSubChunk();
        memory->Seek(0, soBeginning);
        result = properties->LoadFromStream(memory.get(), stream->GetFileType(), stream->GetFileVersion());
      }
    }
  } catch (...) {
    result = false;
  }
  // Also steps over the sub-chunk of an unknown class. An exception raised here is not caught in
  // this method and ends the whole load.
  stream->EndReadChunk();
  return result;
}

bool TPropertiesList::LoadFromOrvStream(TOrvStream* stream) {
  bool result = true;
  const std::int32_t count = stream->ChunkCount();
  // With three chunks, a failure inside the second still lets the third be read and the answer is
  // false; if the second cannot be opened, the third is never tried.
  for (std::int32_t i = 0; i < count; ++i) {
    try {
      if (!LoadChunk(stream)) result = false;
    } catch (...) {
      // No chunk where one should be: nothing after it can be found.
      return false;
    }
  }
  return result;
}

bool TPropertiesList::LoadFromFile(const std::string& fileName, std::int32_t fileType, std::int32_t fileVersion) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    // Type and version are overridden independently: 0 and 778 keep the file's type and replace
    // just its version.
    if (fileType != 0) file->SetFileType(fileType);
    if (fileVersion != 0) file->SetFileVersion(fileVersion);
    // LoadFromOrvStream expects to stand at the first chunk, so the header has to be passed first.
    file->SkipHeader();
    return LoadFromOrvStream(file.get());
  } catch (...) {
    return false;
  }
}

bool TPropertiesList::SaveToFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    // Both must be set before the entries are written, because SaveItem reads them back from the
    // stream for each object.
    file->SetFileType(PropertiesListFileType);
    file->SetFileVersion(PropertiesListFileVersion);
    bool result = SaveToOrvStream(file.get());
    // The file is closed even when result is false, so the entries that could be written are kept.
    // An exception from Close gives false through the handler below.
    file->Close();
    return result;
  } catch (...) {
    return false;
  }
}

void TPropertiesList::RegisterProgramProperties() {
  IPtr<IHandleObjectList> objects = GetObjectPluginList();
  if (!objects) return;
  const TModuleHandle module = HInstance();
  // The whole object list is searched before adding, so a repeated call for the same class and
  // module changes nothing. Places that give no object for this module are passed over.
  for (int i = 0; i < objects->GetCount(); ++i) {
    TObject* registered = objects->GetValue(i, module);
    if (registered && SameText(registered->ClassName(), ClassName())) return;
  }
  objects->Add(this, module);
}
