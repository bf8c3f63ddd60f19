/*
 * Records changes to a slideshow as undo steps in temporary files and plays them back into the
 * document. A step runs through Prepare, then RecordObject or RecordMove, then CloseFile;
 * WriteIsolated builds each record in memory before it reaches the file. Undo scans the file for
 * records first and then hands them one by one to the step's UndoRecord. Records name objects by
 * path, so deletions must be recorded before the objects leave the tree, insertions after they
 * have entered it, and moves with RememberPath before and RecordMove after. The list owns the
 * steps, and CurrentStep points at the one still open.
 */
#include "slideshow/SlideShowUndoList.h"

#include "framework/Localizer.h"
#include "framework/PartialStream.h"
#include "framework/WinAPITools.h"
#include "framework/vcl/MemoryStream.h"
#include "platform/PrivateTempFolder.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/UpdateList.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <unistd.h>

namespace {

// A step's constructor loads one of these captions; Prepare replaces it only when it is given a
// caption that is not empty.
constexpr TResourceString SUndoModify{"SlideShowUndoList.SUndoModify", "Objekt-Einstellungen ändern"};
constexpr TResourceString SUndoInsert{"SlideShowUndoList.SUndoInsert", "Objekt(e) einfügen"};
constexpr TResourceString SUndoDelete{"SlideShowUndoList.SUndoDelete", "Objekt(e) löschen"};
constexpr TResourceString SUndoMove{"SlideShowUndoList.SUndoMove", "Objekt(e) verschieben"};

// File numbers are drawn below this.
constexpr int UndoNumberRange = 268435455;

// Path order: level by level, a path before the paths below it.
bool PathLess(const TPath& a, const TPath& b) {
  // Items compare as numbers at the first level that differs, so {1,2} comes before {1,10}. When
  // one path is the beginning of the other the loop finds no difference and the count decides:
  // {1,2} comes before {1,2,0}.
  for (std::int32_t i = 0; i < a.Count() && i < b.Count(); ++i)
    if (a.GetItem(i) != b.GetItem(i)) return a.GetItem(i) < b.GetItem(i);
  return a.Count() < b.Count();
}

struct TPathed {
  TSlideShowObject* Obj;
  TPath Path;
};

// The objects of the list with their paths, sorted by path.
std::vector<TPathed> SortedByPath(TSlideShowObjectList* objects) {
  std::vector<TPathed> sorted;
  if (objects == nullptr) return sorted;
  for (int i = 0; i < objects->GetCount(); ++i)
    if (TSlideShowObject* obj = objects->Items(i)) sorted.push_back({obj, obj->GetPath()});
  // Paths are taken once, before sorting, so the order reflects the tree at this moment. An object
  // listed twice yields equal paths, which puts its entries next to each other.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TPathed& a, const TPathed& b) { return PathLess(a.Path, b.Path); });
  return sorted;
}

// Reads an object's data from the rest of its record through a container of
// its own, so that the object's reader cannot read past the record nor
// disturb the file's chunks.
bool ReadUndoObjectData(TOrvStreamWinTypes* file, TSlideShowObject* obj, std::int64_t recordEnd) {
  // The caller has already read the path (and, for a delete record, the class name), so the
  // object's data starts here. With a record ending at 160 and a position of 118 the window is 42
  // bytes long. A position past the end means the leading fields overran the record, and it is
  // refused.
  const std::int64_t position = file->GetPosition();
  if (recordEnd < position) return false;
  IPtr<IPartialStream> windowRef(NewObject<TPartialStream>(file->GetStream(), position, recordEnd - position, false));
  auto* window = static_cast<TPartialStream*>(windowRef.get());
  TOwnedObject<TOrvStreamWinTypes> data(NewObject<TOrvStreamWinTypes>(window, omEmbeddedRead));
  // The object's reader sees the type and version of the undo file, the same pair WriteIsolated
  // sets when the data is written.
  data->SetFileType(file->GetFileType());
  data->SetFileVersion(file->GetFileVersion());
  return obj->ReadData(data.get());
}

// Null for a missing document as well, so once a caller has checked the list it may also use the
// document.
TSlideShowObjectList* TopListOf(TSlideShowDocumentBase* document) {
  return document ? document->GetObjects() : nullptr;
}

}  // namespace

std::string UndoFolder() { return PrivateTempFolder(GetTempFolder(), "QeltUndo"); }

// --- TSlideShowUndoStep ---

TSlideShowUndoStep::~TSlideShowUndoStep() {
  // The stream is given up before the unlink. Finishing it would rename the written file over the
  // claimed name and leave a file behind.
  if (File) {
    File->Abandon();
    File.reset();
  }
  if (!FileName.empty()) ::unlink(FileName.c_str());
}

std::string TSlideShowUndoStep::MakeUndoFileName() {
  const std::string folder = UndoFolder();
  if (folder.empty()) return {};
  return ClaimRandomFile(folder, "Undo", UndoNumberRange, ".qelu");
}

// The move step keeps this version, because its record needs an old path that WriteRecord is not
// given. Its records come from RecordMove, and RecordObject on such a step succeeds without adding
// a chunk.
bool TSlideShowUndoStep::WriteRecord(TOrvStreamWinTypes*, TSlideShowObject*) { return true; }

bool TSlideShowUndoStep::UndoRecord(TOrvStreamWinTypes*, TSlideShowDocumentBase*, std::int32_t, std::int64_t) {
  return true;
}

bool TSlideShowUndoStep::Undo(TSlideShowDocumentBase* document) {
  // While File is open the data has not yet been renamed over the claimed name, so there is
  // nothing complete to read.
  if (FileName.empty() || File) return false;
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(FileName, omRead));
    if (file->GetFileType() != UndoFileType) return false;
    // A file cut short (or grown) is damaged; and every chunk is found
    // before the first is undone, so a damaged file changes nothing. The
    // records are the top-level chunks: an object's data may hold chunks of
    // its own, which the header counts too.
    if (file->Header().Size64 != file->GetSize()) return false;
    struct TRecordChunk {
      std::int64_t Start;
      std::int32_t Id;
    };
    std::vector<TRecordChunk> records;
    // First pass: BeginReadChunk directly followed by EndReadChunk steps over a record with
    // everything nested in it. Chunks with ids outside 256 to 259 are passed over. An exception
    // here ends in the outer handler with the document still unchanged.
    while (!file->EndOfStream()) {
      const std::int64_t start = file->GetPosition();
      TChunkHeader header;
      file->BeginReadChunk(header);
      file->EndReadChunk();
      if (header.Id >= UndoInsertChunk && header.Id <= UndoChildListChunk) records.push_back({start, header.Id});
    }
    if (UndoesBottomUp()) std::reverse(records.begin(), records.end());
    // Second pass: each record is reached by its stored start, so it does not matter where the
    // reader of the previous one left the stream.
    for (const TRecordChunk& record : records) {
      file->Seek(record.Start);
      TChunkHeader header;
      file->BeginReadChunk(header);
      bool restored = false;
      try {
        // Length counts from the start of the chunk: a record starting at 100 with length 60 ends
        // at 160. An exception from a record counts as a failed record.
        restored = UndoRecord(file.get(), document, header.Id, record.Start + header.Length);
      } catch (...) {
        restored = false;
      }
      file->EndReadChunk();
      // Records restored before this one stay restored; there is no rollback.
      if (!restored) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

// A null or empty list still succeeds when the file could be made, and gives a step without
// records.
bool TSlideShowUndoStep::Record(TSlideShowObjectList* objects, const std::string& caption) {
  Prepare(caption);
  bool result = File != nullptr;
  if (objects)
    for (int i = 0; result && i < objects->GetCount(); ++i)
      if (TSlideShowObject* obj = objects->Items(i)) result = RecordObject(obj, false);
  CloseFile();
  // FFailed is asked as well because CloseFile returns true even when closing threw; only the flag
  // tells of that failure.
  return result && !FFailed;
}

void TSlideShowUndoStep::Prepare(const std::string& caption) {
  if (!caption.empty()) Caption = caption;
  // Prepared again: what was recorded before is dropped.
  if (File) {
    File->Abandon();
    File.reset();
  }
  if (!FileName.empty()) ::unlink(FileName.c_str());
  // A step that failed earlier may record again from here.
  FFailed = false;
  FileName = MakeUndoFileName();
  if (FileName.empty()) {
    FFailed = true;
    return;
  }
  try {
    // The safe writer writes beside the claimed file and renames over it at
    // the end: the file keeps its owner-only rights and is either empty or
    // complete.
    File.reset(NewObject<TOrvFileWinTypes>(FileName, omCreate));
    File->SetFileType(UndoFileType);
    File->SetFileVersion(UndoFileVersion);
  } catch (...) {
    // FileName is kept although the stream could not be opened, so that the claimed file is still
    // deleted by the destructor or the next Prepare.
    File.reset();
    FFailed = true;
  }
}

bool TSlideShowUndoStep::CloseFile() {
  if (!File) return false;
  try {
    File->Close();
  } catch (...) {
    FFailed = true;
  }
  File.reset();
  return true;
}

bool TSlideShowUndoStep::RecordObject(TSlideShowObject* obj, bool withChildren) {
  if (obj == nullptr || !File || FFailed) return false;
  // Children go first and in reverse, so that undoing from the last record restores the parent
  // before them. For children A and B the records are B, A, parent, and they come back as parent,
  // A, B. The recursive call is virtual, so an override takes part at every depth.
  if (withChildren)
    if (TSlideShowObjectList* children = obj->GetChildList())
      for (int i = children->GetCount() - 1; i >= 0; --i)
        if (!RecordObject(children->Items(i), true)) return false;
  return WriteIsolated([this, obj](TOrvStreamWinTypes* file) { return WriteRecord(file, obj); });
}

bool TSlideShowUndoStep::WriteIsolated(const std::function<bool(TOrvStreamWinTypes*)>& write) {
  if (!File || FFailed) return false;
  try {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    TOwnedObject<TOrvStreamWinTypes> record(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    record->SetFileType(UndoFileType);
    record->SetFileVersion(UndoFileVersion);
    bool written = write(record.get());
    // Closed before the memory is copied, so that the bytes and the chunk count are final.
    record->Close();
    if (written) {
      if (memory->GetSize() > 0) File->WriteBuffer(memory->Memory(), memory->GetSize());
      // WriteBuffer copies plain bytes and the file does not see the chunks in them, so the count
      // is carried over by hand, nested chunks included.
      for (std::int32_t i = 0; i < record->ChunkCount(); ++i) File->IncChunkCount();
      return true;
    }
  } catch (...) {
  }
  // Reached when write returned false or anything threw. The flag stays set until the next
  // Prepare, so later records of this step are refused too.
  FFailed = true;
  return false;
}

// --- TSlideShowUndoModify ---

TSlideShowUndoModify::TSlideShowUndoModify() { Caption = LoadResString(SUndoModify); }

bool TSlideShowUndoModify::WriteRecord(TOrvStreamWinTypes* file, TSlideShowObject* obj) {
  try {
    file->BeginWriteChunk(UndoModifyChunk);
    WritePath(file, obj->GetPath());
    const bool written = obj->WriteData(file);
    // The chunk is closed even when WriteData reported failure; WriteIsolated then discards the
    // whole record.
    file->EndWriteChunk();
    return written;
  } catch (...) {
    return false;
  }
}

bool TSlideShowUndoModify::UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t,
                                      std::int64_t recordEnd) {
  TSlideShowObjectList* top = TopListOf(document);
  if (top == nullptr) return false;
  TPath path;
  ReadPath(file, path);
  TSlideShowObject* obj = top->FindByPath(path);
  if (obj == nullptr) return false;
  return ReadUndoObjectData(file, obj, recordEnd);
}

// --- TSlideShowUndoInsert ---

TSlideShowUndoInsert::TSlideShowUndoInsert() { Caption = LoadResString(SUndoInsert); }

bool TSlideShowUndoInsert::RecordObject(TSlideShowObject* obj, bool) {
  return TSlideShowUndoBottomUp::RecordObject(obj, false);
}

bool TSlideShowUndoInsert::Record(TSlideShowObjectList* objects, const std::string& caption) {
  Prepare(caption);
  bool result = File != nullptr;
  // Objects inserted at {1} and {2} are recorded in that order and removed as {2}, then {1}. The
  // other way round, removing {1} would shift the second object to {1} and its recorded path would
  // miss it.
  for (const TPathed& item : SortedByPath(objects)) {
    if (!result) break;
    result = RecordObject(item.Obj, false);
  }
  CloseFile();
  return result && !FFailed;
}

bool TSlideShowUndoInsert::WriteRecord(TOrvStreamWinTypes* file, TSlideShowObject* obj) {
  try {
    file->BeginWriteChunk(UndoInsertChunk);
    WritePath(file, obj->GetPath());
    file->EndWriteChunk();
    return true;
  } catch (...) {
    return false;
  }
}

bool TSlideShowUndoInsert::UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t,
                                      std::int64_t) {
  TSlideShowObjectList* top = TopListOf(document);
  if (top == nullptr) return false;
  TPath path;
  ReadPath(file, path);
  TSlideShowObject* obj = top->FindByPath(path);
  if (obj == nullptr) return false;
  TSlideShowObjectList* list = obj->GetOwnerList();
  if (list == nullptr) return false;
  // Reported before the removal, while the object is still in the tree and its path still holds.
  document->AddChange(nullptr, obj, &path, ccStructure, ckRemoved);
  list->Remove(obj);
  return true;
}

// --- TSlideShowUndoDelete ---

TSlideShowUndoDelete::TSlideShowUndoDelete() { Caption = LoadResString(SUndoDelete); }

bool TSlideShowUndoDelete::Record(TSlideShowObjectList* objects, const std::string& caption) {
  std::vector<TPathed> sorted = SortedByPath(objects);
  // An object below another of the list comes back with that one.
  std::unordered_set<TSlideShowObject*> listed;
  for (const TPathed& item : sorted) listed.insert(item.Obj);
  std::vector<TSlideShowObject*> recorded;
  // For listed objects at {0}, {0,1} and {2}, the walk keeps {2}, skips {0,1} because its parent
  // is listed, and keeps {0}. Undoing then restores {0} with its children first and {2} after it,
  // so each index exists when it is needed.
  for (auto item = sorted.rbegin(); item != sorted.rend(); ++item) {
    bool below = false;
    // The whole chain of parents is searched, since the listed ancestor may be several levels up.
    for (TSlideShowObject* parent = item->Obj->GetParentObject(); parent && !below;
         parent = parent->GetParentObject())
      below = listed.count(parent) > 0;
    // Comparing with the last entry is enough to drop an object listed twice, because sorting put
    // its entries side by side.
    if (!below && (recorded.empty() || recorded.back() != item->Obj)) recorded.push_back(item->Obj);
  }
  Prepare(caption);
  bool result = File != nullptr;
  for (TSlideShowObject* obj : recorded) {
    if (!result) break;
    result = RecordObject(obj, true);
  }
  CloseFile();
  return result && !FFailed;
}

bool TSlideShowUndoDelete::WriteRecord(TOrvStreamWinTypes* file, TSlideShowObject* obj) {
  try {
    file->BeginWriteChunk(UndoDeleteChunk);
    WritePath(file, obj->GetPath());
    file->WriteString(obj->ClassName());
    const bool written = obj->WriteData(file);
    file->EndWriteChunk();
    return written;
  } catch (...) {
    return false;
  }
}

bool TSlideShowUndoDelete::RecordObject(TSlideShowObject* obj, bool withChildren) {
  if (obj && withChildren)
    if (TSlideShowObjectList* children = obj->GetChildList(); children && children->GetCount() == 0) {
      // Written before the object's own record and therefore undone after it, when the collection
      // can be found at its path again. Only an existing list with no entries gets this record; a
      // list with children comes back through their records.
      const bool written = WriteIsolated([obj](TOrvStreamWinTypes* file) {
        file->BeginWriteChunk(UndoChildListChunk);
        WritePath(file, obj->GetPath());
        file->EndWriteChunk();
        return true;
      });
      if (!written) return false;
    }
  return Inherited::RecordObject(obj, withChildren);
}

bool TSlideShowUndoDelete::UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t id,
                                      std::int64_t recordEnd) {
  TSlideShowObjectList* top = TopListOf(document);
  if (top == nullptr) return false;
  TPath path;
  ReadPath(file, path);
  if (id == UndoChildListChunk) {
    // The collection is back by now (its record was written after this one).
    TSlideShowObject* obj = top->FindByPath(path);
    if (obj == nullptr) return false;
    IPtr<ICollection> collection = Query<ICollection>(static_cast<ISlideShowObject*>(obj));
    if (!collection) return false;
    collection->CreateChildList();
    return true;
  }
  // The fields are read in the order WriteRecord wrote them: path, class name, data. An unknown
  // class name fails the record before anything is created.
  const std::string className = file->GetString();
  const TClass* cls = FindObjectClass(className);
  if (cls == nullptr) return false;
  TOwnedObject<TSlideShowObject> obj(CreateAs<TSlideShowObject>(cls));
  if (!ReadUndoObjectData(file, obj.get(), recordEnd)) return false;
  // Until this succeeds the local owner holds the object and frees it on each early return.
  // Afterwards the tree has it, and release gives up the local ownership.
  if (top->PutAtPath(obj.get(), path) == 0) return false;
  TSlideShowObject* restored = obj.release();
  const TPath restoredPath = restored->GetPath();
  document->AddChange(nullptr, restored, &restoredPath, ccStructure, ckInserted);
  return true;
}

// --- TSlideShowUndoMove ---

TSlideShowUndoMove::TSlideShowUndoMove() { Caption = LoadResString(SUndoMove); }

bool TSlideShowUndoMove::WriteMoveRecord(TOrvStreamWinTypes* file, const TPath& oldPath, TSlideShowObject* obj) {
  try {
    file->BeginWriteChunk(UndoModifyChunk);
    WritePath(file, oldPath);
    WritePath(file, obj->GetPath());
    file->EndWriteChunk();
    return true;
  } catch (...) {
    return false;
  }
}

// Call this after the move, as the present path is read from the object. When one step holds
// several moves, each pair of paths fits the tree right after its own move, which is why they are
// undone in reverse.
bool TSlideShowUndoMove::RecordMove(TSlideShowObject* obj, const TPath& oldPath) {
  if (obj == nullptr) return false;
  return WriteIsolated([this, obj, &oldPath](TOrvStreamWinTypes* file) { return WriteMoveRecord(file, oldPath, obj); });
}

bool TSlideShowUndoMove::UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t,
                                    std::int64_t) {
  TSlideShowObjectList* top = TopListOf(document);
  if (top == nullptr) return false;
  TPath oldPath;
  TPath newPath;
  ReadPath(file, oldPath);
  ReadPath(file, newPath);
  TSlideShowObject* obj = top->FindByPath(newPath);
  if (obj == nullptr || oldPath.Count() == 0) return false;
  TSlideShowObjectList* from = obj->GetOwnerList();
  if (from == nullptr) return false;
  // The change is reported in two halves: removal while the object is still at its new path,
  // insertion once it has a place again.
  document->AddChange(nullptr, obj, &newPath, ccStructure, ckRemoved);
  const int index = obj->GetIndex();
  // Taking the object out first makes the old index fit. Moving A from {0} to {2} turns A B C into
  // B C A; extracting A leaves B C, and placing it at {0} gives A B C again.
  from->Extract(obj, false);
  bool restored = true;
  try {
    restored = top->PutAtPath(obj, oldPath) != 0;
  } catch (...) {
    restored = false;
  }
  if (!restored) {
    // The old place is gone: the object stays where it was, never lost.
    from->Insert(std::min(index, from->GetCount()), obj);
  }
  // The path is asked anew because the object may be at its old place or back where it was; the
  // insertion is reported in both cases.
  const TPath path = obj->GetPath();
  document->AddChange(nullptr, obj, &path, ccStructure, ckInserted);
  return restored;
}

// --- TSlideShowUndoList ---

TSlideShowUndoList::TSlideShowUndoList(TSlideShowDocumentBase* document) : Document(document) {}

TSlideShowUndoList::~TSlideShowUndoList() {
  // CurrentStep points into Steps, so it is cleared before they are freed.
  CurrentStep = nullptr;
  Steps.clear();
}

bool TSlideShowUndoList::Undo() {
  // The step being recorded is not finished: it cannot be undone yet.
  if (Steps.empty() || CurrentStep) return false;
  // Newest first: the paths of an older step fit the tree only after the later changes have been
  // undone. The step leaves the list before it runs, so the list no longer counts it even if
  // undoing fails.
  TOwnedObject<TSlideShowUndoStep> step = std::move(Steps.back());
  Steps.pop_back();
  const bool result = step->Undo(Document);
  // Freed before OnChange fires, so its file is already deleted when the listener runs.
  step.reset();
  DoChange();
  return result;
}

std::string TSlideShowUndoList::GetUndoCaption() { return Steps.empty() ? std::string() : Steps.back()->Caption; }

TOwnedObject<TSlideShowUndoStep> TSlideShowUndoList::CreateStep(std::int32_t kind) {
  switch (kind) {
    case ukModify:
      return TOwnedObject<TSlideShowUndoStep>(NewObject<TSlideShowUndoModify>());
    // Kind 1 has no class of its own and shares the insert step.
    case 1:
    case ukInsert:
      return TOwnedObject<TSlideShowUndoStep>(NewObject<TSlideShowUndoInsert>());
    case ukDelete:
      return TOwnedObject<TSlideShowUndoStep>(NewObject<TSlideShowUndoDelete>());
    case ukMove:
      return TOwnedObject<TSlideShowUndoStep>(NewObject<TSlideShowUndoMove>());
    default:
      return {};
  }
}

bool TSlideShowUndoList::RecordObjects(TSlideShowObjectList* objects, const std::string& caption,
                                       std::int32_t kind) {
  TOwnedObject<TSlideShowUndoStep> created = CreateStep(kind);
  if (!created) return false;
  TSlideShowUndoStep* step = created.get();
  // The step is added before recording and stays in the list when recording fails. The raw pointer
  // remains valid because the vector holds owners, not the steps themselves.
  Steps.push_back(std::move(created));
  const bool result = step->Record(objects, caption);
  DoChange();
  return result;
}

bool TSlideShowUndoList::RecordObjectOnce(TSlideShowObject* obj, const std::string& caption, std::int32_t kind) {
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>(nullptr, false));
  // A null object leaves the list empty, and a step without records is still added.
  if (obj) objects->Add(obj);
  return RecordObjects(objects.get(), caption, kind);
}

void TSlideShowUndoList::BeginStep(const std::string& caption, std::int32_t kind) {
  // One step at a time.
  if (CurrentStep) EndStep();
  TOwnedObject<TSlideShowUndoStep> created = CreateStep(kind);
  // With an unknown kind the previous step has already been ended, and no step is current
  // afterwards.
  if (!created) return;
  CurrentStep = created.get();
  Steps.push_back(std::move(created));
  PendingPath.reset();
  CurrentStep->Prepare(caption);
}

void TSlideShowUndoList::RecordInStep(TSlideShowObject* obj, bool withChildren) {
  if (CurrentStep && obj) CurrentStep->RecordObject(obj, withChildren);
}

void TSlideShowUndoList::RememberPath(TSlideShowObject* obj) {
  if (obj)
    PendingPath = obj->GetPath();
  else
    PendingPath.reset();
}

void TSlideShowUndoList::ForgetPath() { PendingPath.reset(); }

void TSlideShowUndoList::RecordMove(TSlideShowObject* obj) {
  // The class check guards the cast, as the current step may be of another kind. The kept path is
  // dropped below in either case, so every move needs its own RememberPath.
  if (CurrentStep && obj && PendingPath && CurrentStep->InheritsFrom(ClassOf<TSlideShowUndoMove>()))
    static_cast<TSlideShowUndoMove*>(CurrentStep)->RecordMove(obj, *PendingPath);
  PendingPath.reset();
}

void TSlideShowUndoList::CancelStep() {
  if (CurrentStep == nullptr) return;
  TSlideShowUndoStep* step = CurrentStep;
  CurrentStep = nullptr;
  PendingPath.reset();
  // Searched for rather than taken from the end, because RecordObjects may have added steps behind
  // the current one.
  auto found = std::find_if(Steps.begin(), Steps.end(), [step](const auto& item) { return item.get() == step; });
  if (found != Steps.end()) Steps.erase(found);
}

void TSlideShowUndoList::EndStep() {
  if (CurrentStep == nullptr) return;
  // Closing puts the finished file in place; only then is CurrentStep cleared, which lets Undo
  // accept the step.
  CurrentStep->CloseFile();
  CurrentStep = nullptr;
  PendingPath.reset();
  DoChange();
}

void TSlideShowUndoList::DoChange() {
  if (OnChange) OnChange(this);
}
