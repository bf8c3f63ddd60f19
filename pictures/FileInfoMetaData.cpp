#include "pictures/FileInfoMetaData.h"

#include "framework/FilenameTools.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/MetaDataTexts.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct TFoundFile {
  TDateTime Created = 0;
  std::uint8_t Attributes = 0;
  std::int64_t Size = 0;
};

// The facts of a file that is no folder; False when there is none.
bool FindFile(const std::string& fileName, TFoundFile& found) {
  if (fileName.empty()) return false;
  struct statx sx {};
  if (statx(AT_FDCWD, fileName.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  if (S_ISDIR(sx.stx_mode)) return false;
  const statx_timestamp& moment = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  found.Created = UnixTimeToLocalDateTime(moment.tv_sec, static_cast<std::int32_t>(moment.tv_nsec));
  found.Attributes = 0;
  if ((sx.stx_mode & S_IWUSR) == 0) found.Attributes |= faReadOnly;
  const std::string name = ExtractFileName(fileName);
  if (!name.empty() && name[0] == '.') found.Attributes |= faHidden;
  found.Size = static_cast<std::int64_t>(sx.stx_size);
  return true;
}

std::string AttributeText(std::uint8_t attributes) {
  std::string text;
  auto append = [&](const char* name) {
    if (!text.empty()) text += ", ";
    text += name;
  };
  if (attributes & faReadOnly) append(SMetaReadOnly);
  if (attributes & faHidden) append(SMetaHidden);
  if (attributes & faArchive) append(SMetaArchive);
  return text;
}

}  // namespace

// TFileInfo

TFileInfo::TFileInfo() : CreationDate(Today()) {}

bool TFileInfo::ReadFile(const std::string& fileName) {
  try {
    TFoundFile found;
    if (!FindFile(fileName, found)) return false;
    FileName = fileName;
    CreationDate = found.Created;
    Attributes = found.Attributes;
    Size = static_cast<double>(found.Size);
    return true;
  } catch (...) {
    return false;
  }
}

bool TFileInfo::SaveToStream(IOrvStream* stream) {
  WriteInSubChunk(stream, [&] {
    stream->WriteDouble(CreationDate);
    stream->WriteByte(Attributes);
    stream->WriteDouble(Size);
  });
  return true;
}

bool TFileInfo::LoadFromStream(IOrvStream* stream) {
  ReadInSubChunk(stream, [&](std::int64_t) {
    CreationDate = stream->GetDouble();
    Attributes = stream->GetByte();
    Size = stream->GetDouble();
  });
  return true;
}

// TFileInfoMetaDataContainer

TFileInfoMetaDataContainer::TFileInfoMetaDataContainer() : FFileInfo(NewObject<TFileInfo>()) {}

bool TFileInfoMetaDataContainer::LoadFromFile(const std::string& fileName) {
  TMetaDataContainer::LoadFromFile(fileName);
  const bool found = FFileInfo->ReadFile(fileName);
  FState = found ? msHasData : msNothingFound;
  return found;
}

void TFileInfoMetaDataContainer::SetLoaded() {
  FTagLists->Clear();
  FState = msHasData;
}

bool TFileInfoMetaDataContainer::SaveToStream(IOrvStream* stream) {
  try {
    stream->WriteByte(FState);
    if (FState != msHasData) return true;
    bool saved = false;
    WriteInSubChunk(stream, [&] { saved = FFileInfo->SaveToStream(stream); });
    return saved;
  } catch (...) {
    return false;
  }
}

bool TFileInfoMetaDataContainer::LoadFromStream(IOrvStream* stream) {
  FTagLists->Clear();
  FState = msNothingFound;
  try {
    if (stream->GetByte() != msHasData) return true;
    bool loaded = false;
    ReadInSubChunk(stream, [&](std::int64_t) { loaded = FFileInfo->LoadFromStream(stream); });
    if (loaded) FState = msHasData;
    return loaded;
  } catch (...) {
    return false;
  }
}

void TFileInfoMetaDataContainer::Parse() {
  if (FState != msHasData) return;
  IPtr<IMetaDataTagList> list = NewMetaDataTagList(SMetaFileInfo);
  list->AddTag(SMetaCreationDate, DateToStr(FFileInfo->CreationDate));
  list->AddTag(SMetaCreationTime, TimeToStr(FFileInfo->CreationDate));
  list->AddTag(SMetaFileAttributes, AttributeText(FFileInfo->Attributes));
  list->AddTag(SMetaFileSize, FormatThousands(FFileInfo->Size) + " Byte");
  FTagLists->Clear();
  FTagLists->Add(list.get());
}

// TFileInfoMetaDataCreator

void TFileInfoMetaDataCreator::AddContainers(const std::string& fileName, IInterfaceList* containers) {
  IPtr<IMetaDataContainer> container = CreateContainer();
  container->LoadFromFile(fileName);
  containers->Add(container.get());
}

IPtr<IMetaDataContainer> TFileInfoMetaDataCreator::CreateContainer() {
  return Query<IMetaDataContainer>(NewObject<TFileInfoMetaDataContainer>());
}
