/*
 * Gathers a file's creation time, attributes and size through statx, shows them as tags and stores
 * them in streams. The creator makes one container per file; its LoadFromFile fills a TFileInfo
 * and sets FState, which then decides whether Parse shows and SaveToStream writes anything. The
 * stored form is nested: a state byte, the container's sub-chunk, and inside it the sub-chunk of
 * TFileInfo. Saving and loading must keep the same order.
 */
#include "pictures/FileInfoMetaData.h"

#include "framework/FilenameTools.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/MetaDataTexts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

namespace {

// The file's facts as statx gives them; False when there is no such file.
bool StatFile(const std::string& fileName, struct statx& sx) {
  if (fileName.empty()) return false;
  // Symbolic links are followed, so the facts are those of the target; relative names count from
  // the current directory.
  return statx(AT_FDCWD, fileName.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
}

bool IsFileNotFolder(const std::string& fileName) {
  struct statx sx {};
  // Anything that exists and is not a folder passes, devices and pipes included.
  return StatFile(fileName, sx) && !S_ISDIR(sx.stx_mode);
}

// Joins the names with ", " and gives an empty text when no flag matches. The folder flag has no
// name here.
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

std::uint8_t GetFileAttributeFlags(const std::string& fileName) {
  struct statx sx {};
  if (!StatFile(fileName, sx)) return 0;
  std::uint8_t flags = 0;
  // Only the owner's write bit counts, whoever runs the program: mode 0444 is read-only, 0644 is
  // not.
  if ((sx.stx_mode & S_IWUSR) == 0) flags |= faReadOnly;
  std::string_view path = fileName;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);  // a folder named with its "/"
  // For a folder "/home/u/.cache/" with mode 0755 the name is ".cache", and the flags become 0x02
  // + 0x10 = 0x12.
  const std::string name = ExtractFileName(path);
  if (!name.empty() && name[0] == '.') flags |= faHidden;
  if (S_ISDIR(sx.stx_mode)) flags |= faDirectory;
  return flags;
}

TDateTime GetFileCreationDate(const std::string& fileName) {
  struct statx sx {};
  if (!StatFile(fileName, sx)) return 0;
  // The returned mask tells whether the birth time was really filled in; without that bit the
  // field holds no usable time.
  const statx_timestamp& moment = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  return UnixTimeToLocalDateTime(moment.tv_sec, static_cast<std::int32_t>(moment.tv_nsec));
}

// TFileInfo

TFileInfo::TFileInfo() : CreationDate(Today()) {}

bool TFileInfo::ReadFile(const std::string& fileName) {
  try {
    const bool found = IsFileNotFolder(fileName);
    // A miss leaves the earlier FileName in place, although the other fields are reset.
    if (found) FileName = fileName;
    // A missing file or a folder reads as none: creation 0, no attributes, size -1.
    CreationDate = found ? GetFileCreationDate(fileName) : 0;
    Attributes = found ? GetFileAttributeFlags(fileName) : 0;
    Size = static_cast<double>(GetFileSizeByFind(fileName));
    return found;
  } catch (...) {
    return false;
  }
}

bool TFileInfo::SaveToStream(IOrvStream* stream) {
  // Writes 8 + 1 + 8 = 17 bytes of content. FileName is not stored, so loading leaves it
  // unchanged.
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
  // Set after the base class's LoadFromFile, so the outcome of ReadFile is the state that remains.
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
    // Without data the state byte is the whole record, and LoadFromStream likewise stops after it.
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
  // Assumed until everything has been read, so a failure or another state byte leaves a container
  // that Parse ignores, even if some fields were already overwritten.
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
  // The list is completed before the old ones are cleared, so an exception while building it
  // leaves them intact.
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
  // Added whatever LoadFromFile returned; for a missing file the container stays without tags.
  containers->Add(container.get());
}

IPtr<IMetaDataContainer> TFileInfoMetaDataCreator::CreateContainer() {
  return Query<IMetaDataContainer>(NewObject<TFileInfoMetaDataContainer>());
}
