/*
 * Loads and saves movement paths and enters their settings object in the program-wide list. A
 * preset passes from the file through TCombinedMovementPath, which deals with the chunks, to
 * TMovementPath, which deals with the two sub-chunks inside each, and on to the curve. Stream
 * errors are turned into a false result at each of these levels. InitializeMovementPath adds the
 * settings object and queues RefreshCaption; the two share captionRefreshQueued, so that one
 * refresh at most is waiting.
 */
#include "slideshow/MovementPath.h"

#include "framework/AfterInitializationInt.h"
#include "framework/Localizer.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/ProgramPropertiesUnit.h"

const char* const MovementPathPropertyEditorFrameName = "TMovementPathPropertyEditorFrame";

namespace {

bool captionRefreshQueued = false;

void RefreshCaption() {
  // Cleared before anything else, so that a later InitializeMovementPath can queue a refresh again
  // even when there is no list now.
  captionRefreshQueued = false;
  if (TProgramProperties* list = ModuleProgramProperties())
    list->SetCaptionByClass(ClassOf<TMovementPathProperties>(), LoadResString(SGrundeinstellungen));
}

// Reads one path chunk's path into a new path; failed is set when the read
// fails, and a path read after a failure stays empty.
TOwnedObject<TMovementPath> ReadPath(TOrvStream* container, bool& failed) {
  // The answer is never nil, so a chunk that fails still leaves its owner with a usable, if empty
  // or partly read, path.
  TOwnedObject<TMovementPath> path(NewObject<TMovementPath>());
  if (!failed && !path->LoadFromStream(container)) failed = true;
  return path;
}
}  // namespace

// --- TMovementPath ---

TMovementPath::TMovementPath() : Curve(NewObject<TTimeToRectValue>()) {}

void TMovementPath::Assign(const TMovementPath* source) {
  if (source != nullptr && source != this) Curve->Assign(source->Curve.get());
}

bool TMovementPath::LoadFromStream(TOrvStream* stream) {
  Curve->ClearKeys();
  // Tells the handler whether the curve's block still has to be closed.
  int open = 0;
  try {
    // Opening and closing at once passes over the reference rectangle whatever its length.
    stream->BeginReadSubChunk();
    stream->EndReadSubChunk();
    stream->BeginReadSubChunk();
    open = 1;
    const bool result = Curve->LoadFromStream(stream);
    // Reset before closing: if EndReadSubChunk itself raises, the handler must not close the block
    // a second time.
    open = 0;
    stream->EndReadSubChunk();
    return result;
  } catch (...) {
    if (open) {
      try {
        stream->EndReadSubChunk();
      } catch (...) {
      }
    }
    return false;
  }
}

bool TMovementPath::SaveToStream(TOrvStream* stream) {
  try {
    stream->BeginWriteSubChunk();
    // Never read back, but the block has to be there: without it the reader would pass over the
    // curve's block instead.
    for (double value : {0.0, 0.0, 1.0, 1.0}) stream->WriteDouble(value);
    stream->EndWriteSubChunk();
    stream->BeginWriteSubChunk();
    // The result is kept rather than returned at once, so the block is closed even when the curve
    // fails.
    const bool result = Curve->SaveToStream(stream);
    stream->EndWriteSubChunk();
    return result;
  } catch (...) {
    return false;
  }
}

// Pointers to the old curve are dead after this, whereas LoadFromStream empties the curve in
// place.
void TMovementPath::Clear() { Curve.reset(NewObject<TTimeToRectValue>()); }

// --- TCombinedMovementPath ---

TCombinedMovementPath::TCombinedMovementPath()
    : MovementPath(NewObject<TMovementPath>()), PanZoomPath(NewObject<TMovementPath>()) {}

bool TCombinedMovementPath::SaveToFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    file->SetFileType(MovementPathFileType);
    file->SetFileVersion(MovementPathFileVersion);
    const bool result = SaveToStream(file.get());
    // A preset that did not write whole must not replace the old file.
    if (!result) file->Abandon();
    file->Close();
    return result;
  } catch (...) {
    return false;
  }
}

bool TCombinedMovementPath::SaveToStream(TOrvStream* container) {
  try {
    // With one path missing the other is still written, but the answer is false, and SaveToFile
    // then abandons the file.
    bool result = MovementPath && PanZoomPath;
    if (MovementPath) {
      container->BeginWriteChunk(MovementPathChunk);
      if (!MovementPath->SaveToStream(container)) result = false;
      container->EndWriteChunk();
    }
    if (PanZoomPath) {
      container->BeginWriteChunk(PanZoomPathChunk);
      if (!PanZoomPath->SaveToStream(container)) result = false;
      container->EndWriteChunk();
    }
    return result;
  } catch (...) {
    return false;
  }
}

bool TCombinedMovementPath::LoadFromFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    return LoadFromStream(file.get());
  } catch (...) {
    return false;
  }
}

bool TCombinedMovementPath::LoadFromStream(TOrvStream* container) {
  if (container->GetFileType() != MovementPathFileType) return false;
  bool failed = false;
  try {
    // Each chunk read takes at least its header's bytes, so a count from
    // the header that the data do not hold ends in an error, not a long loop.
    for (std::int32_t i = 0; i < container->ChunkCount(); ++i) {
      TChunkHeader header;
      container->BeginReadChunk(header);
      try {
        // Of several chunks with the same id the last one stays.
        if (header.Id == MovementPathChunk)
          MovementPath = ReadPath(container, failed);
        else if (header.Id == PanZoomPathChunk)
          PanZoomPath = ReadPath(container, failed);
      } catch (...) {
        // The chunk is closed before the error goes on to the outer handler, which turns it into
        // false.
        container->EndReadChunk();
        throw;
      }
      container->EndReadChunk();
    }
  } catch (...) {
    return false;
  }
  return !failed;
}

// --- TMovementPathProperties ---

void TMovementPathProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  // The names form one text with a line each; the break is left out when the base gave none, so no
  // blank line leads.
  if (!names.empty()) names += "\r\n";
  names += MovementPathPropertyEditorFrameName;
}

void InitializeMovementPath() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr) return;
  // Makes a repeated call harmless: the list gets one entry for the class.
  if (list->FindByClass(ClassOf<TMovementPathProperties>()) == nullptr)
    list->AddNew(ClassOf<TMovementPathProperties>(), ClassOf<TMovementPathProperties>(),
                 LoadResString(SGrundeinstellungen), true);
  // The after-initialization list runs after the language set-up: the
  // caption then reads in the chosen language.
  if (!captionRefreshQueued) {
    captionRefreshQueued = true;
    GetAfterInitialization()->Add(&RefreshCaption);
  }
}

void FinalizeMovementPath() {}
