/*
 * Reads the tags of MP3 files, stores them in streams and turns them into tag lists, and registers
 * the metadata creators and container kinds with the plugin factory. In the MP3 container, loading
 * from a file or a stream fills FSoundTagData and sets FState; Parse then builds the tag lists
 * from that data, so it has to come after a load. SaveToStream relies on the same two fields.
 * Registration may run later than InitializeMetaDataContainers, and two flags keep it in step with
 * FinalizeMetaDataContainers.
 */
#include "pictures/MetaDataContainers.h"

#include "framework/AfterInitializationInt.h"
#include "framework/CreateableObject.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceIdentImp.h"
#include "framework/FilenameTools.h"
#include "framework/ModuleInstance.h"
#include "pictures/ExifMetaData.h"
#include "pictures/FileInfoMetaData.h"
#include "pictures/IPTCMetaData.h"
#include "pictures/JPEGCommentMetaData.h"
#include "pictures/JPEGMetaDataCreator.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/SoundTagData.h"
#include "platform/StringConv.h"

// --- TMP3MetaDataContainer ---

TMP3MetaDataContainer::TMP3MetaDataContainer() : FSoundTagData(NewObject<TSoundTagData>()) {}

TMP3MetaDataContainer::~TMP3MetaDataContainer() = default;

bool TMP3MetaDataContainer::LoadFromFile(const std::string& fileName) {
  TMetaDataContainer::LoadFromFile(fileName);
  // The ID3v1 fields only. There is no library file: the reader's library
  // path stays empty.
  const bool read = FSoundTagData->Read(fileName, std::string(), {0});
  FState = read ? msHasData : msNothingFound;
  return read;
}

// The record is one state byte, followed by a sub-chunk with the tags only when the state is
// msHasData. Without data the byte alone is a complete record and counts as success. An exception
// becomes false, by which time part of the record may have been written.
bool TMP3MetaDataContainer::SaveToStream(IOrvStream* stream) {
  try {
    stream->WriteByte(FState);
    if (FState != msHasData) return true;
    bool saved = false;
    WriteInSubChunk(stream, [&] { saved = FSoundTagData->SaveToStream(stream); });
    return saved;
  } catch (...) {
    return false;
  }
}

bool TMP3MetaDataContainer::LoadFromStream(IOrvStream* stream) {
  // Lists and state are reset before the first read, so a failed load doesn't leave the previous
  // file's lists behind.
  FTagLists->Clear();
  FState = msNothingFound;
  try {
    const std::uint8_t state = stream->GetByte();
    if (state != msHasData) return true;
    bool loaded = false;
    ReadInSubChunk(stream, [&](std::int64_t) { loaded = FSoundTagData->LoadFromStream(stream); });
    // Reached when the sub-chunk was read without an exception, even if the tag data's own loader
    // answered false; the return value carries that answer.
    FState = msHasData;
    return loaded;
  } catch (...) {
    return false;
  }
}

// Makes one list per category that has tags: categories with 2, 0 and 4 tags give two lists. With
// no categories at all it returns early and the existing lists stay.
void TMP3MetaDataContainer::Parse() {
  TFModSoundTagCategories& categories = *FSoundTagData->Categories;
  if (categories.GetCount() == 0) return;
  IPtr<IInterfaceList> lists = NewInterfaceList();
  for (int i = 0; i < categories.GetCount(); ++i) {
    TFMODSoundTagCategory* category = categories.GetSoundTagCategory(i);
    if (category->Tags->GetCount() == 0) continue;
    IPtr<IMetaDataTagList> list = NewMetaDataTagList(category->Name);
    for (int j = 0; j < category->Tags->GetCount(); ++j) {
      const TFMODSoundTag* tag = category->Tags->GetTag(j);
      list->AddTag(tag->Name, tag->Value);
    }
    lists->Add(list.get());
  }
  ReplaceTagLists(lists);
}

// --- TMP3MetaDataCreator ---

bool TMP3MetaDataCreator::CanHandle(const std::string& fileName) {
  return LowerCase(ExtractFileExt(fileName)) == ".mp3";
}

// The result of LoadFromFile is not used: a file without tags still adds a container, with its
// state at msNothingFound.
void TMP3MetaDataCreator::AddContainers(const std::string& fileName, IInterfaceList* containers) {
  IPtr<IMetaDataContainer> container = CreateContainer();
  container->LoadFromFile(fileName);
  containers->Add(container.get());
}

IPtr<IMetaDataContainer> TMP3MetaDataCreator::CreateContainer() {
  return Query<IMetaDataContainer>(NewObject<TMP3MetaDataContainer>());
}

// --- registration ---

namespace {

// The first flag says registration is wanted, the second that it has begun. They differ while it
// is deferred or when there is no plugin factory.
bool initialized = false;
bool registered = false;

void RegisterCreator(IPluginInterfaceFactory* plugins, IPtr<IInterface> creator) {
  plugins->RegisterCreator(IIDOf<IMetaDataCreator>(), Query<ICreator>(creator).get(), nullptr, HInstance());
}

// Ties an identifier to a creator for the container class. The module handle passed along is the
// one by which FinalizeMetaDataContainers later removes the entries together.
void RegisterKind(IPluginInterfaceFactory* plugins, const TGUID& ident, const TClass* containerClass) {
  IPtr<ICreator> creator = NewCreatorImplement(containerClass);
  IPtr<IInterface> kind = Query<IInterface>(NewObject<TInterfaceIdent>(ident, creator.get()));
  plugins->RegisterSingleton(IIDOf<IInterfaceIdent>(), kind.get(), HInstance());
}

void RegisterMetaDataKinds() {
  // A deferred call can arrive after finalization; the first test then makes it do nothing.
  if (!initialized || registered) return;
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  if (!plugins) return;
  // Set only once a factory exists, and before the first entry, so that finalization also cleans
  // up if a registration raises halfway.
  registered = true;
  RegisterCreator(plugins.get(), Query<IInterface>(NewObject<TJPEGMetaDataCreator>()));
  RegisterCreator(plugins.get(), Query<IInterface>(NewObject<TMP3MetaDataCreator>()));
  RegisterCreator(plugins.get(), Query<IInterface>(NewObject<TFileInfoMetaDataCreator>()));
  RegisterKind(plugins.get(), ExifMetaDataIdent, ClassOf<TExifMetaDataContainer>());
  RegisterKind(plugins.get(), IPTCMetaDataIdent, ClassOf<TIPTCMetaDataContainer>());
  RegisterKind(plugins.get(), JPEGCommentMetaDataIdent, ClassOf<TJPEGCommentMetaDataContainer>());
  RegisterKind(plugins.get(), MP3MetaDataIdent, ClassOf<TMP3MetaDataContainer>());
  RegisterKind(plugins.get(), FileInfoMetaDataIdent, ClassOf<TFileInfoMetaDataContainer>());
}

}  // namespace

void InitializeMetaDataContainers() {
  if (initialized) return;
  initialized = true;
  RegisterNowOrAfterInitialization(&RegisterMetaDataKinds);
}

void FinalizeMetaDataContainers() {
  // Cleared before the early return, so a registration still pending is cancelled too.
  initialized = false;
  if (!registered) return;
  registered = false;
  if (IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory()) plugins->UnregisterModule(HInstance());
}
