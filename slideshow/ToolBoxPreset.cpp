/*
 * Stores a preset's texts, object paths and object list as chunks of one container and rebuilds
 * them from it. Files and in-memory copies take the same route: SaveToFile and Assign write
 * through SaveToStream, LoadFromFile and Assign read through LoadFromStream. FileObjectPaths are
 * positions in the object list, so they have to be collected again after the list changes and
 * before it is saved. AssignFileName later puts a dropped file into the objects at those paths.
 */
#include "slideshow/ToolBoxPreset.h"

#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/SimpleTranslation.h"
#include "framework/StringListInt.h"
#include "framework/vcl/MemoryStream.h"
#include "slideshow/ChunkReading.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/UpdateList.h"

#include <QDir>
#include <QString>

namespace {

// name made absolute against folder; empty names, references into packed
// containers ("?...") and absolute names stay as they are.
std::string AbsoluteAgainst(const std::string& name, const std::string& folder) {
  if (name.empty() || name[0] == '?' || folder.empty()) return name;
  const QString qname = QString::fromStdString(name);
  if (QDir::isAbsolutePath(qname)) return name;
  // cleanPath folds the doubled slash and any "..": "../a.png" against "/sets/box/" becomes
  // "/sets/a.png".
  return QDir::cleanPath(QString::fromStdString(folder) + QLatin1Char('/') + qname).toStdString();
}

void MakeFileNamesAbsolute(TSlideShowObjectList* list, const std::string& folder, int depth) {
  // Ends the recursion on deeply nested collections: the first call has depth 0, lists at depth
  // MaxListNesting are still handled, deeper ones keep their names as stored.
  if (depth > MaxListNesting) return;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    if (IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(obj))) {
      IPtr<IStringList> names = file->GetStoredFileNames();
      for (int n = 0; names && n < names->GetCount(); ++n) {
        const std::string name = names->Get(n);
        const std::string absolute = AbsoluteAgainst(name, folder);
        if (absolute != name) file->ReplaceFileName(name, absolute);
      }
    }
    // Children are visited whether or not the object itself has file names, since a plain
    // collection can hold objects that do.
    if (TSlideShowObjectList* children = obj->GetChildList())
      MakeFileNamesAbsolute(children, folder, depth + 1);
  }
}

}  // namespace

TToolBoxPreset::TToolBoxPreset() = default;

TToolBoxPreset::~TToolBoxPreset() = default;

// The order of the strings is the format: ReadInfo takes the five back in just this order, so a
// new text cannot be put between them.
void TToolBoxPreset::WriteInfo(TOrvStreamWinTypes* stream) {
  stream->BeginWriteChunk(ToolBoxPresetInfoChunk);
  stream->BeginWriteSubChunk();
  // A preset that came from no file (a dropped or copied one) passes on the
  // name it was saved under: its objects' relative file names resolve
  // against that file's folder.
  stream->WriteString(FileName.empty() ? StoredName : FileName);
  stream->WriteString(Title);
  stream->WriteString(Description);
  stream->WriteString(Author);
  stream->WriteString(std::string());  // reserved
  stream->EndWriteSubChunk();
  stream->EndWriteChunk();
}

void TToolBoxPreset::WritePaths(TOrvStreamWinTypes* stream) {
  stream->BeginWriteChunk(ToolBoxPresetPathsChunk);
  stream->WriteInteger(std::int32_t(FileObjectPaths.size()));
  for (const TPath& path : FileObjectPaths) WritePath(stream, path);
  stream->EndWriteChunk();
}

bool TToolBoxPreset::SaveToStream(TOrvStreamWinTypes* stream) {
  try {
    WriteInfo(stream);
    if (!FileObjectPaths.empty()) WritePaths(stream);
    // A preset without objects reads back without objects.
    return FObjects == nullptr || FObjects->WriteList(stream);
  } catch (const std::exception&) {
    return false;
  }
}

bool TToolBoxPreset::SaveToFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    file->SetFileType(SlideShowFileType);
    file->SetFileVersion(SlideShowFileVersion);
    if (!SaveToStream(file.get())) {
      // Abandon has to come before Close, or the half-written container would take the place of
      // the old file.
      file->Abandon();
      file->Close();
      return false;
    }
    file->Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TToolBoxPreset::ReadInfo(TOrvStreamWinTypes* stream) {
  stream->BeginReadSubChunk();
  std::string storedName = stream->GetString();
  std::string title = stream->GetString();
  std::string description = stream->GetString();
  std::string author = stream->GetString();
  stream->GetString();  // reserved
  stream->EndReadSubChunk();
  // Assigned once everything has been read, so an info chunk that breaks off leaves the former
  // texts whole.
  StoredName = std::move(storedName);
  Title = std::move(title);
  Description = std::move(description);
  Author = std::move(author);
}

void TToolBoxPreset::ReadPaths(TOrvStreamWinTypes* stream) {
  const std::int32_t count = stream->GetInteger();
  // A negative count would become a huge size_t in reserve. The product below is taken in 64 bits
  // and cannot wrap round: a count of 3 needs at least 12 bytes.
  if (count < 0) throw EOrvError(orvReadError);
  // Every path holds at least its own count: the number must fit in the
  // chunk before anything is reserved or read.
  stream->CheckRemaining(std::int64_t(count) * 4);
  std::vector<TPath> paths;
  paths.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    TPath path;
    ReadPath(stream, path);
    paths.push_back(std::move(path));
  }
  FileObjectPaths = std::move(paths);
}

bool TToolBoxPreset::LoadFromStream(TOrvStreamWinTypes* stream) {
  // What an earlier read left must not mix with this one: stale paths would
  // name objects of the new list.
  Clear();
  try {
    // The lambda returns how many further chunks it has consumed itself, so that the walk does not
    // meet them again. No case depends on an earlier one, so the chunks may come in any order.
    WalkTopLevelChunks(stream, [&](const TChunkHeader& header, std::int64_t end) -> std::int32_t {
      switch (header.Id) {
        case SlideShowListChunk: {
          if (header.Length < TOrvStream::ChunkHeaderSize + 4) throw EOrvError(orvWrongFormat);
          FObjects.reset(NewObject<TSlideShowObjectList>(nullptr, true));
          std::int32_t listFlags = 0;
          std::int32_t chunks = 0;
          const int read = FObjects->ReadList(stream, header.Length - TOrvStream::ChunkHeaderSize, -1, listFlags,
                                              chunks, false, false, false, -1);
          // Objects of unknown classes are left out quietly; damaged data
          // fail the preset.
          if (read < 0) throw EOrvError(orvWrongFormat);
          // The list's chunks follow it and were read with it.
          return chunks;
        }
        case ToolBoxPresetPathsChunk: {
          FileObjectPaths.clear();
          TChunkRest rest(stream, end);
          ReadPaths(rest.Stream());
          break;
        }
        case ToolBoxPresetInfoChunk: {
          TChunkRest rest(stream, end);
          ReadInfo(rest.Stream());
          break;
        }
        default:
          break;
      }
      return 0;
    });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TToolBoxPreset::LoadFromFile(const std::string& fileName, bool translate) {
  // Declared outside the try block so that the file object is gone before Translate runs. Type and
  // version are tested before LoadFromStream, which begins with Clear: a file of the wrong kind
  // leaves the present objects and paths in place.
  bool loaded = false;
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    if (file->GetFileType() != SlideShowFileType) return false;
    if (file->GetFileVersion() < OldestToolBoxPresetVersion) return false;
    loaded = LoadFromStream(file.get());
  } catch (const std::exception&) {
    return false;
  }
  if (!loaded) return false;
  FileName = fileName;
  if (translate) Translate(fileName);
  return true;
}

// Paths mean nothing without their list, so both go together. The texts stay, which LoadFromStream
// relies on when a container has no info chunk.
void TToolBoxPreset::Clear() {
  FObjects.reset();
  FileObjectPaths.clear();
}

bool TToolBoxPreset::Translate(const std::string& fileName) {
  try {
    TSimpleTranslation* translation = GetSimpleTranslation();
    if (translation == nullptr) return false;
    // The language variant beside the file, else the file's section of the
    // program's translation source.
    if (!translation->LoadSection(fileName, true, true, true)) return false;
    // Collected in locals first, so that an error in the third lookup does not leave the preset
    // half translated.
    std::string title, description, author;
    translation->Translate("Title", Title, title);
    translation->Translate("Description", Description, description);
    translation->Translate("Author", Author, author);
    Title = std::move(title);
    Description = std::move(description);
    Author = std::move(author);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TToolBoxPreset::CollectFileObjectPaths() {
  FileObjectPaths.clear();
  if (FObjects == nullptr) return;
  for (int i = 0; i < FObjects->GetCount(); ++i) {
    TSlideShowObject* obj = FObjects->Items(i);
    // A path of one step is the index in the top-level list: with file-name objects at 0 and 2 the
    // result is {0} and {2}. Objects inside collections are not looked at.
    if (Query<IFilename>(static_cast<ISlideShowObject*>(obj))) FileObjectPaths.push_back(TPath{i});
  }
}

TOwnedObject<TToolBoxPreset> TToolBoxPreset::Clone() {
  TOwnedObject<TToolBoxPreset> copy(NewObject<TToolBoxPreset>());
  // Assign reports no failure, so a source that cannot be written comes back as an empty preset
  // and not as null.
  copy->Assign(this);
  return copy;
}

void TToolBoxPreset::Assign(TToolBoxPreset* source) {
  if (source == nullptr) return;
  try {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    {
      TOwnedObject<TOrvStreamWinTypes> writer(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
      writer->SetFileType(SlideShowFileType);
      writer->SetFileVersion(SlideShowFileVersion);
      if (!source->SaveToStream(writer.get())) return;
      writer->Close();
    }
    memory->SetPosition(0);
    TOwnedObject<TOrvStreamWinTypes> reader(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
    LoadFromStream(reader.get());
  } catch (const std::exception&) {
    // A preset that cannot be copied leaves this one as far as it was read.
  }
}

void TToolBoxPreset::AssignFileName(const std::string& fileName, TSlideShowObjectList* list) {
  if (list == nullptr) list = FObjects.get();
  if (list == nullptr) return;
  try {
    const std::string presetFile = FileName.empty() ? StoredName : FileName;
    // Done before fileName is handed out; in the other order a relative fileName would be resolved
    // against the preset's folder as well. With neither FileName nor StoredName the folder is
    // empty and the names stay relative.
    MakeFileNamesAbsolute(list, ExtractFilePath(presetFile), 0);
    for (const TPath& path : FileObjectPaths) {
      // The paths are applied to whichever list was passed, so it has to have the structure of the
      // preset's own, as the one from ExtractObjects has.
      TSlideShowObject* obj = list->FindByPath(path);
      if (obj == nullptr) continue;
      if (IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(obj))) file->SetFileName(fileName);
    }
  } catch (const std::exception&) {
    // An object that refuses a name keeps its old one.
  }
}

// FileObjectPaths stays filled, so the extracted list can still be passed to AssignFileName.
TOwnedObject<TSlideShowObjectList> TToolBoxPreset::ExtractObjects() { return std::move(FObjects); }
