// The container form of a document: settings chunks, the object list,
// thumbnail chunks and the extra-data block.

#include "slideshow/ChunkReading.h"
#include "slideshow/SlideShow.h"

#include "framework/ObjectInterface.h"

namespace {

// A nested container of a block, closed and freed however the block ends.
class TNestedContainer {
public:
  // Throwing here leaves nothing to release: the destructor does not run for an object whose
  // constructor failed, and no nested container was opened. The parent has to outlive this object.
  TNestedContainer(TOrvStreamWinTypes* parent, std::int32_t kind)
      : FParent(parent), FNested(static_cast<TOrvStreamWinTypes*>(parent->OpenEmbedded(kind, true))) {
    if (FNested == nullptr) throw EOrvError(orvWrongFormat);
  }
  // Does the work when reading ends or an exception leaves the block. After Close the pointer is
  // nil and nothing is closed twice.
  ~TNestedContainer() {
    if (FNested) FParent->CloseEmbedded(FNested, true);
  }
  TNestedContainer(const TNestedContainer&) = delete;
  TNestedContainer& operator=(const TNestedContainer&) = delete;

  TOrvStreamWinTypes* Stream() const { return FNested; }
  // Finishes a nested container being written.
  void Close() {
    // The nested container is finished before the parent releases it. The pointer is cleared last,
    // so if finishing throws, the destructor still hands the container back to the parent.
    FNested->Close();
    FParent->CloseEmbedded(FNested, true);
    FNested = nullptr;
  }

private:
  TOrvStreamWinTypes* FParent;
  TOrvStreamWinTypes* FNested;
};

// Nil for objects without thumbnail support; callers test for it before use.
IPtr<IThumbnail> ThumbnailOf(TSlideShowObject* obj) {
  return Query<IThumbnail>(static_cast<ISlideShowObject*>(obj));
}

}  // namespace

// --- writing ---

bool TSlideShow::WriteSlideShow(TOrvStreamWinTypes* stream) {
  // The list has to come before the thumbnails, because reading looks up each thumbnail's object
  // by its path and finds it only once the objects exist. The first part that fails ends the
  // writing.
  try {
    if (!WriteSettings(stream)) return false;
    if (!FObjects->WriteList(stream)) return false;
    if (!WriteThumbnails(stream, FObjects.get())) return false;
    WriteExtraData(stream);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Each settings object gets a chunk of its own, led by its class name, by which ReadSettingsChunk
// finds the object to fill.
bool TSlideShow::WriteSettings(TOrvStreamWinTypes* stream) {
  for (int i = 0; i < FPropertiesList->GetCount(); ++i) {
    TProperties* properties = FPropertiesList->GetProperties(i);
    stream->BeginWriteChunk(SlideShowSettingsChunk);
    stream->WriteString(properties->ClassName());
    const bool written = properties->SaveToOrvStream(stream);
    // Ended even when saving failed, so that begin and end stay paired; the result is looked at
    // afterwards.
    stream->EndWriteChunk();
    if (!written) return false;
  }
  return true;
}

// Walks the tree depth first, each object before its children. A thumbnail that fails does not
// stop the others: the walk goes on and the failure shows only in the result.
bool TSlideShow::WriteThumbnails(TOrvStreamWinTypes* stream, TSlideShowObjectList* list) {
  bool result = true;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    if (IPtr<IThumbnail> thumbnail = ThumbnailOf(obj); thumbnail && thumbnail->CanHaveThumbnail()) {
      stream->BeginWriteChunk(SlideShowThumbnailChunk);
      // The path leads the chunk because the reader needs the object before it can pass on the
      // thumbnail data.
      WritePath(stream, obj->GetPath());
      if (!thumbnail->WriteThumbnail(stream)) result = false;
      stream->EndWriteChunk();
    }
    if (TSlideShowObjectList* children = obj->GetChildList())
      if (!WriteThumbnails(stream, children)) result = false;
  }
  return result;
}

// The extra data sits in a container of its own inside the chunk. Exceptions are not caught here;
// WriteSlideShow turns them into False.
void TSlideShow::WriteExtraData(TOrvStreamWinTypes* stream) {
  stream->BeginWriteChunk(SlideShowExtraDataChunk);
  TNestedContainer nested(stream, ekNewContainer);
  if (OnWriteExtraData) OnWriteExtraData(this, nested.Stream());
  // Written whether or not a handler is set, and after the handler's own data.
  FExtraData->SaveToOrvStream(*nested.Stream());
  // The nested container lies inside the chunk, so it has to be finished before the chunk is
  // ended.
  nested.Close();
  stream->EndWriteChunk();
}

bool TSlideShow::SaveToStream(TStream* stream) {
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omCreate));
    container->SetFileType(SlideShowFileType);
    container->SetFileVersion(SlideShowFileVersion);
    const bool written = WriteSlideShow(container.get());
    // Closed after a failed write as well. The target stream may then hold part of a document, so
    // callers have to go by the result.
    container->Close();
    return written;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSlideShow::SaveSlideShowToFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    file->SetFileType(SlideShowFileType);
    file->SetFileVersion(SlideShowFileVersion);
    const bool written = WriteSlideShow(file.get());
    // A document that could not be written whole leaves the old file alone.
    if (!written) file->Abandon();
    file->Close();
    return written;
  } catch (const std::exception&) {
    return false;
  }
}

// --- reading ---

std::int32_t TSlideShow::ReadSlideShow(TOrvStreamWinTypes* stream) {
  // A foreign file type gives 0, without rsComplete, and leaves the document untouched.
  if (stream->GetFileType() != SlideShowFileType) return 0;
  const std::int32_t version = stream->GetFileVersion();
  if (version < OldestSlideShowFileVersion) return rsOlderFormat;
  // A newer version is only flagged and still read as far as its chunks are known.
  std::int32_t flags = version > SlideShowFileVersion ? rsNewerVersion : 0;
  try {
    // The callback returns how many of the following chunks it has already consumed, so that the
    // walk does not visit them again; this is 0 except for the list.
    WalkTopLevelChunks(stream, [&](const TChunkHeader& header, std::int64_t end) -> std::int32_t {
      switch (header.Id) {
        case SlideShowListChunk: {
          // A list chunk holds at least its count.
          if (header.Length < TOrvStream::ChunkHeaderSize + 4) throw EOrvError(orvWrongFormat);
          std::int32_t listFlags = 0;
          std::int32_t chunks = 0;
          const int read = FObjects->ReadList(stream, header.Length - TOrvStream::ChunkHeaderSize, -1, listFlags,
                                              chunks, false, false, false, -1);
          // Set before the failure test, so the hint about unknown classes survives even when the
          // list turns out damaged.
          if (listFlags & rlObjectsLeftOut) flags |= rsUnknownClasses;
          if (read < 0) throw EOrvError(orvWrongFormat);
          // The list's chunks follow it and were read with it.
          return chunks;
        }
        case SlideShowThumbnailChunk:
          ReadThumbnailChunk(stream, end);
          break;
        case SlideShowSettingsChunk:
          ReadSettingsChunk(stream, end);
          break;
        case SlideShowExtraDataChunk:
          ReadExtraData(stream, end);
          break;
        // Chunks with unknown ids are passed over and do not count as damage.
        default:
          break;
      }
      return 0;
    });
    // Reached only when the walk ends without an exception, so a missing rsComplete tells the
    // caller that the document may be partial.
    flags |= rsComplete;
  } catch (const std::exception&) {
    // Damage ends the walk; what was read so far stays.
  }
  return flags;
}

void TSlideShow::ReadSettingsChunk(TOrvStreamWinTypes* stream, std::int64_t chunkEnd) {
  TChunkRest rest(stream, chunkEnd);
  const std::string className = rest.Stream()->GetString();
  // Settings whose class the document does not hold are skipped. The result of loading is not
  // looked at, so settings that report failure do not end the walk.
  if (TProperties* properties = FPropertiesList->FindByClassName(className))
    properties->LoadFromOrvStream(rest.Stream());
}

void TSlideShow::ReadThumbnailChunk(TOrvStreamWinTypes* stream, std::int64_t chunkEnd) {
  TChunkRest rest(stream, chunkEnd);
  TPath path;
  ReadPath(rest.Stream(), path);
  TSlideShowObject* obj = FObjects->FindByPath(path);
  // A path can lead nowhere, for instance when its object was left out for an unknown class; the
  // thumbnail is then dropped without an error.
  if (obj == nullptr) return;
  if (IPtr<IThumbnail> thumbnail = ThumbnailOf(obj); thumbnail && thumbnail->CanHaveThumbnail())
    thumbnail->ReadThumbnail(rest.Stream());
}

void TSlideShow::ReadExtraData(TOrvStreamWinTypes* stream, std::int64_t chunkEnd) {
  // Without a handler the whole block is passed over, and none of its chunks reach AddExtraData.
  if (!OnReadExtraData) return;
  TChunkRest rest(stream, chunkEnd);
  TNestedContainer nested(rest.Stream(), ekReadContainer);
  // Has to be set before the handler starts reading, so that the chunks reported as unknown
  // meanwhile are handed to AddExtraData.
  nested.Stream()->OnUnknownChunk = [this](const TChunkHeader& header, TOrvStream* data) {
    AddExtraData(header, data);
  };
  OnReadExtraData(this, nested.Stream());
}

// A container that cannot be opened gives 0, the same result as a foreign file type.
std::int32_t TSlideShow::LoadFromStream(TStream* stream) {
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omRead));
    return ReadSlideShow(container.get());
  } catch (const std::exception&) {
    return 0;
  }
}

std::int32_t TSlideShow::LoadFromFile(const std::string& fileName) {
  std::int32_t flags = 0;
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    flags = ReadSlideShow(file.get());
  } catch (const std::exception&) {
    return 0;
  }
  // The document takes the name only after a complete read, so one read in part is not tied to the
  // damaged file.
  if (flags & rsComplete) SetFileName(fileName);
  return flags;
}
