/*
 * Keeps one level of a tree of slideshow objects, where a collection's children sit in a further
 * list of the same class. An owning list adopts an object in ItemSet and restores FIndex through
 * Renumber after positions shift; paths and neighbour lookups depend on those numbers. GetDocument
 * climbs the owners, and moves, insertions and reads leave undo steps and change records only when
 * it finds a document. Storing is recursive: WriteListLevel puts out a count chunk and then the
 * objects, and ReadObjects rebuilds the same nesting. The interface overloads at the end convert
 * their items and forward to the typed methods.
 */
#include "slideshow/SlideShowObjectList.h"

#include "framework/ObjectInterface.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/ChunkReading.h"
#include "slideshow/SlideShowDocumentBase.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

TSlideShowObject* ObjectOf(ITreeItem* item) {
  IPtr<ISlideShowObject> object = Query<ISlideShowObject>(item);
  return object ? object->GetObject() : nullptr;
}

// For callers that must have an object: a nil item and an item of a foreign kind both end in
// EListError. IndexOf and Remove use ObjectOf instead, because for them such an item is merely not
// in the list.
TSlideShowObject* CheckedObject(ITreeItem* item) {
  TSlideShowObject* object = ObjectOf(item);
  if (object == nullptr) throw EListError("Das Element ist kein Objekt einer Diashow");
  return object;
}

void CheckNotNil(TSlideShowObject* obj) {
  if (obj == nullptr) throw EListError("Eine Objektliste nimmt kein leeres Element auf");
}

// The smallest object chunk: its header and the length of the class name.
constexpr std::int64_t kMinObjectChunk = TOrvStream::ChunkHeaderSize + 4;

// The number of objects a list chunk announces. A count that the bytes
// behind the list chunk cannot hold is damage: refused before anything is
// read.
void CheckObjectCount(TOrvStream* stream, std::int32_t count) {
  if (count < 0) throw EOrvError(orvWrongFormat);
  // The product is formed in 64 bits, since a large 32-bit count times the chunk size would
  // overflow and could slip past the check.
  stream->CheckRemaining(std::int64_t(count) * kMinObjectChunk);
}

// Reads the count of a list chunk just opened, and closes it.
std::int32_t ReadListCount(TOrvStream* stream, TOpenChunk& chunk) {
  stream->CheckRemaining(4);
  const std::int32_t count = stream->GetInteger();
  // The objects follow the list chunk as chunks of their own, so it has to be closed before they
  // are read. Only then does the remaining length describe the bytes the count is checked against.
  chunk.Close();
  CheckObjectCount(stream, count);
  return count;
}

// True when no further chunk can follow in the block being read.
bool AtReadEnd(TOrvStream* stream) {
  return stream->EndOfStream() || stream->EndOfChunk() || stream->EndOfSubChunk();
}

// Reads an object's data from the rest of its chunk through a container of
// its own, so a reader that stops early or reads too far changes nothing for
// the chunks around it.
void ReadObjectData(TOrvStreamWinTypes* stream, TSlideShowObject* obj, std::int64_t chunkEnd) {
  TChunkRest rest(stream, chunkEnd);
  // As stored documents have always been read: an object that read badly is
  // kept all the same.
  obj->ReadData(rest.Stream());
}

}  // namespace

// Plug-in classes win over registered ones of the same name. A plug-in class that is no slideshow
// object does not end the search; the class registry is still asked.
const TClass* FindObjectClass(std::string_view name) {
  const TClass* base = ClassOf<TSlideShowObject>();
  if (PluginRegistry)
    if (const TClass* cls = PluginRegistry->FindPluginClass(name); cls && cls->InheritsFrom(base)) return cls;
  const TClass* cls = GetClass(name);
  return cls && cls->InheritsFrom(base) ? cls : nullptr;
}

TSlideShowObjectList::TSlideShowObjectList(TObject* owner) : TSlideShowObjectList(owner, true) {}

TSlideShowObjectList::TSlideShowObjectList(TObject* owner, bool ownsObjects) : TObjectListEvent(ownsObjects) {
  SetOwnerObject(owner);
}

// --- items ---

TSlideShowObject* TSlideShowObjectList::Items(int index) {
  // Answering nil here instead of raising lets First, Last, GetNextSibling and the path lookups
  // run off either end without checks of their own.
  if (index < 0 || index >= GetCount()) return nullptr;
  return static_cast<TSlideShowObject*>(Get(index));
}

void TSlideShowObjectList::SetItem(int index, TSlideShowObject* obj) {
  CheckNotNil(obj);
  // An index outside the list is ignored without an error. Setting the object already in place
  // must do nothing, because an owning list frees the object it replaces, which here would be the
  // new one too.
  if (!IsValidIndex(index) || Items(index) == obj) return;
  TObjectListEvent::SetItem(index, obj);
}

int TSlideShowObjectList::Add(TSlideShowObject* obj) {
  CheckNotNil(obj);
  return TObjectListEvent::Add(obj);
}

void TSlideShowObjectList::Insert(int index, TSlideShowObject* obj) {
  CheckNotNil(obj);
  TObjectListEvent::Insert(index, obj);
}

// Adoption and numbering come before the inherited call, so whoever is told there already finds
// the owner list and Index right. Objects behind index are renumbered as well, since an insertion
// has pushed them back by one.
void TSlideShowObjectList::ItemSet(int index) {
  if (GetOwnsObjects()) {
    if (TSlideShowObject* obj = Items(index)) {
      AdoptObject(obj);
      obj->FIndex = index;
    }
    Renumber(index + 1);
  }
  TObjectListEvent::ItemSet(index);
}

TSlideShowObject* TSlideShowObjectList::LastDeep() {
  TSlideShowObject* obj = Last();
  while (obj && obj->HasChildren()) obj = obj->GetChildList()->Last();
  return obj;
}

int TSlideShowObjectList::Remove(TSlideShowObject* obj) {
  const int index = IndexOf(obj);
  if (index >= 0) Delete(index);
  return index;
}

int TSlideShowObjectList::Extract(TSlideShowObject* obj, bool freeIt) {
  if (freeIt) return Remove(obj);
  const int index = IndexOf(obj);
  if (index < 0) return -1;
  // Deleting still gets a valid index here, as the object leaves the list only with the next call.
  // The numbers are put right after that, once the later objects have moved up.
  Deleting(index);
  TObjectListEvent::Extract(obj);
  Renumber(index);
  return index;
}

void TSlideShowObjectList::Delete(int index) {
  try {
    TObjectListEvent::Delete(index);
  } catch (...) {
    // An object that refused to be freed has left the list all the same.
    Renumber(index);
    throw;
  }
  Renumber(index);
}

void TSlideShowObjectList::DeleteOwned(int index, bool freeIt) {
  if (freeIt) {
    Delete(index);
    return;
  }
  // Without this check a bad index would pass silently: Items would give nil, and Extract would
  // just answer -1.
  CheckIndex(index, GetCount());
  Extract(Items(index), false);
}

void TSlideShowObjectList::Move(int curIndex, int newIndex) {
  TObjectListEvent::Move(curIndex, newIndex);
  // Only positions between the two indexes change, and the lower one is where that range begins.
  // Moving 5 to 2 alters positions 2 to 5, so numbering starts again at 2.
  Renumber(std::min(curIndex, newIndex));
}

void TSlideShowObjectList::ReplaceObject(TSlideShowObject* oldObj, TSlideShowObject* newObj) {
  // The position in this list: Index is only kept by the list that owns the object.
  const int index = IndexOf(oldObj);
  if (index >= 0) SetItem(index, newObj);
}

// --- copies ---

void TSlideShowObjectList::Assign(TSlideShowObjectList* source) {
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  // The flag is taken over after Clear, so the old objects are released under the rule they were
  // held by.
  SetOwnsObjects(source->GetOwnsObjects());
  for (int i = 0; i < source->GetCount(); ++i) {
    TSlideShowObject* item = source->Items(i);
    if (GetOwnsObjects()) {
      TOwnedObject<TSlideShowObject> copy(CreateAs<TSlideShowObject>(item->ClassType()));
      // The copy is filled before it is added, while this list has not yet tied its OnChange to a
      // document. The handle frees the copy if Assign throws, and gives it up once the list holds
      // it.
      copy->Assign(item);
      Add(copy.get());
      copy.release();
    } else {
      Add(item);
    }
  }
}

TOwnedObject<TSlideShowObjectList> TSlideShowObjectList::CloneList() {
  // Created from the actual class, so a derived list clones into its own kind.
  TOwnedObject<TSlideShowObjectList> copy(CreateAs<TSlideShowObjectList>(ClassType()));
  copy->Assign(this);
  return copy;
}

void TSlideShowObjectList::AddFlat(TSlideShowObjectList* source) {
  // Adding a list to itself would never end, because each Add raises the count the loop runs to.
  if (source == nullptr || source == this) return;
  for (int i = 0; i < source->GetCount(); ++i) {
    TSlideShowObject* obj = source->Items(i);
    // Add on an owning list adopts the object, which would take it away from its list in the tree.
    // The target should therefore be a list that owns nothing.
    Add(obj);
    if (TSlideShowObjectList* children = obj->GetChildList()) AddFlat(children);
  }
}

// --- owner and adoption ---

void TSlideShowObjectList::SetOwnerObject(TObject* owner) {
  FOwner = owner;
  FOwnerObject = nullptr;
  FOwnerList = nullptr;
  FOwnerDocument = nullptr;
  if (owner != nullptr) {
    if (owner->InheritsFrom(ClassOf<TSlideShowObject>()))
      FOwnerObject = static_cast<TSlideShowObject*>(owner);
    else if (owner->InheritsFrom(ClassOf<TSlideShowObjectList>()))
      FOwnerList = static_cast<TSlideShowObjectList*>(owner);
    else
      FOwnerDocument = dynamic_cast<TSlideShowDocumentBase*>(owner);
  }
  if (!GetOwnsObjects()) return;
  for (int i = 0; i < GetCount(); ++i) AdoptObject(Items(i));
  Renumber(0);
}

// Climbs one owner at a time and stores nothing, so a subtree hung elsewhere finds its new
// document at the next call.
TSlideShowDocumentBase* TSlideShowObjectList::GetDocument() {
  if (FOwnerDocument) return FOwnerDocument;
  if (FOwnerObject) return FOwnerObject->GetDocument();
  if (FOwnerList) return FOwnerList->GetDocument();
  return nullptr;
}

TSlideShow* TSlideShowObjectList::GetSlideShow() {
  TSlideShowDocumentBase* document = GetDocument();
  return document ? document->GetSlideShow() : nullptr;
}

void TSlideShowObjectList::AdoptObject(TSlideShowObject* obj) {
  if (obj == nullptr) return;
  obj->SetOwnerList(this);
  // The document is looked up once and captured, so the handler does not follow later changes of
  // owner by itself; adopting again is what binds it anew. Outside a document OnChange stays as it
  // was.
  if (TSlideShowDocumentBase* document = GetDocument()) {
    obj->OnChange = [document](TObject* sender, std::uint16_t code, TObject* extra) {
      document->ObjectChanged(sender, code, extra);
    };
  }
  // Goes down the whole subtree, each nested list looking up the document for its own objects.
  if (TSlideShowObjectList* children = obj->GetChildList()) children->AdoptChildren();
}

void TSlideShowObjectList::AdoptChildren() {
  // Only the list that owns the objects is their owner list.
  if (!GetOwnsObjects()) return;
  for (int i = 0; i < GetCount(); ++i) AdoptObject(Items(i));
}

void TSlideShowObjectList::Renumber(int from) {
  // In a list that owns nothing, FIndex belongs to the owning list and must not be overwritten.
  // With RenumberIndexes off, the numbers stay stale until Renumber runs with it on again.
  if (!GetOwnsObjects() || !RenumberIndexes) return;
  // After a deletion at 3, the object that was fourth from zero now stands at 3 and gets that
  // number; those before it keep theirs.
  for (int i = std::max(from, 0); i < GetCount(); ++i) Items(i)->FIndex = i;
}

// --- order and walks ---

void TSlideShowObjectList::Sort(const TSlideShowObjectCompare& compare) {
  if (!compare) return;
  TList::Sort([&compare](void* a, void* b) {
    // A void pointer may only be cast back to the type it was stored as, here TObject, before
    // going down to the object class.
    return compare(static_cast<TSlideShowObject*>(static_cast<TObject*>(a)),
                   static_cast<TSlideShowObject*>(static_cast<TObject*>(b)));
  });
  Renumber(0);
  Changed();
}

void TSlideShowObjectList::SortDeep(const TSlideShowObjectCompare& compare, bool recursive) {
  Sort(compare);
  if (!recursive) return;
  for (int i = 0; i < GetCount(); ++i)
    if (TSlideShowObjectList* children = Items(i)->GetChildList()) children->SortDeep(compare, true);
}

TSlideShowObject* TSlideShowObjectList::GetNextObject(TSlideShowObject* obj, bool deep) {
  if (obj == nullptr) return First();
  // Children are entered whether deep is set or not; deep only decides about climbing back.
  // Without it, a walk that has gone into a collection ends with the last object there.
  if (TSlideShowObjectList* children = obj->GetChildList())
    if (TSlideShowObject* first = children->First()) return first;
  if (TSlideShowObject* next = obj->GetNext()) return next;
  if (!deep) return nullptr;
  for (TSlideShowObject* parent = obj->GetParentObject(); parent; parent = parent->GetParentObject())
    if (TSlideShowObject* next = parent->GetNext()) return next;
  return nullptr;
}

TSlideShowObject* TSlideShowObjectList::GetPreviousObject(TSlideShowObject* obj) {
  if (obj == nullptr) obj = LastDeep();
  if (obj == nullptr) return nullptr;
  // A first child has no sibling before it, and its parent is what precedes it in the order
  // GetNextObject follows. At the top level the parent is nil, which ends the walk.
  if (obj->GetIndex() == 0) return obj->GetParentObject();
  TSlideShowObject* previous = obj->GetPrevious();
  while (previous && previous->HasChildren()) previous = previous->GetChildList()->Last();
  return previous;
}

TSlideShowObject* TSlideShowObjectList::GetNextSibling(TSlideShowObject* obj) {
  // Uses the object's own Index in this list, so the answer only makes sense for objects this list
  // has numbered.
  return obj ? Items(obj->GetIndex() + 1) : nullptr;
}

// The indexes {2, 0} give the third object of this list, then its first child. No index at all
// gives nil, not the list's owner.
TSlideShowObject* TSlideShowObjectList::FindByIndexList(const TIntegerList& indexes) {
  TSlideShowObjectList* list = this;
  TSlideShowObject* obj = nullptr;
  for (std::int32_t level = 0; level < indexes.Count(); ++level) {
    if (list == nullptr) return nullptr;
    obj = list->Items(indexes.GetItem(level));
    if (obj == nullptr) return nullptr;
    list = obj->GetChildList();
  }
  return obj;
}

TSlideShowObject* TSlideShowObjectList::FindByPath(const TPath& path) { return FindByIndexList(path); }

// The last index is a position in the final list, the earlier ones name the parents on the way.
// With {1, 9} and three children under object 1, obj is appended as the fourth. On 0 obj was put
// into no list and stays with the caller.
int TSlideShowObjectList::PutAtPath(TSlideShowObject* obj, const TPath& path) {
  if (obj == nullptr || path.Count() == 0) return 0;
  TSlideShowObjectList* list = this;
  for (std::int32_t level = 0; level + 1 < path.Count(); ++level) {
    TSlideShowObject* parent = list->Items(path.GetItem(level));
    if (parent == nullptr) return 0;
    IPtr<ICollection> collection = Query<ICollection>(static_cast<ISlideShowObject*>(parent));
    if (!collection) return 0;
    list = collection->CreateChildList();
  }
  const std::int32_t last = path.GetItem(path.Count() - 1);
  if (last < 0) return 0;
  // Insert is used only for a position that is already taken; the end goes through Add.
  if (last >= list->GetCount())
    list->Add(obj);
  else
    list->Insert(last, obj);
  return 1;
}

int TSlideShowObjectList::CountAll() {
  int count = GetCount();
  for (int i = 0; i < GetCount(); ++i)
    if (TSlideShowObjectList* children = Items(i)->GetChildList()) count += children->CountAll();
  return count;
}

std::int64_t TSlideShowObjectList::TotalDuration() {
  std::int64_t total = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (TSlideShowObject* obj = Items(i); obj->GetActive()) total += obj->GetDuration();
  return total;
}

// --- edits a document records ---

int TSlideShowObjectList::MoveObjects(TSlideShowObjectList* objects, int index, bool recordUndo, bool recordChanges) {
  if (objects == nullptr) return 1;
  // An object cannot move into itself or its own subtree.
  for (int i = objects->GetCount() - 1; i >= 0; --i) {
    TSlideShowObject* obj = objects->Items(i);
    if (FOwnerObject && (FOwnerObject == obj || FOwnerObject->IsChildOf(obj))) objects->Extract(obj, false);
  }
  TSlideShowDocumentBase* document = GetDocument();
  const bool undo = recordUndo && document;
  const bool changes = recordChanges && document;
  if (undo) document->BeginUndoStep(std::string(), ukMove);
  // Where objects from other lists go when no index is given: the end as it
  // was when the first of them arrived, so they keep their order.
  int appendAt = -1;
  try {
    for (int i = objects->GetCount() - 1; i >= 0; --i) {
      TSlideShowObject* obj = objects->Items(i);
      if (obj == nullptr) continue;
      int changeIndex = -1;
      if (changes) {
        // The old path and the undo position must be recorded before the move, since afterwards
        // the object only knows its new place.
        const TPath oldPath = obj->GetPath();
        changeIndex = document->AddChange(nullptr, obj, &oldPath, ccStructure, ckRemoved);
      }
      if (undo) document->RememberUndoPath(obj);
      bool moved = false;
      if (obj->GetOwnerList() == this && IndexOf(obj) >= 0) {
        // Without an index inside the list the object goes to the end; the
        // objects are handled from the last, so several keep their order.
        if (!IsValidIndex(index)) index = GetCount();
        const int current = obj->GetIndex();
        // Taking an object from before the target shifts the target down by one. Moving A and B of
        // A B C D E to 3: B goes from 1 to 2, then A from 0 to 1, giving C A B D E, both still in
        // front of D.
        if (current < index) --index;
        if (current != index) {
          Move(current, index);
          moved = true;
        }
      } else {
        // The object leaves its old list unfreed before it enters this one, so two lists never own
        // it at once. If the old list is the one passed in, it shrinks, which the backward loop
        // allows for.
        if (TSlideShowObjectList* from = obj->GetOwnerList(); from && from->IndexOf(obj) >= 0)
          from->Extract(obj, false);
        int target;
        if (index >= 0) {
          // The index does not advance: each earlier object goes in at the same place and pushes
          // the later ones back, which keeps their order.
          target = std::min(index, GetCount());
        } else {
          if (appendAt < 0) appendAt = GetCount();
          target = std::min(appendAt, GetCount());
        }
        Insert(target, obj);
        moved = true;
      }
      if (moved) {
        if (undo) document->RecordUndoMove(obj);
        if (changes) {
          const TPath newPath = obj->GetPath();
          document->AddChange(nullptr, obj, &newPath, ccStructure, ckInserted);
        }
      } else {
        // An object already in place must leave no trace, so the path and change record taken in
        // advance are withdrawn.
        if (undo) document->ForgetUndoPath();
        if (changes && changeIndex >= 0) document->DeleteChange(changeIndex);
      }
    }
  } catch (...) {
    // The step is closed, not cancelled, on an error, so the moves already made can still be
    // undone.
    if (undo) document->EndUndoStep();
    throw;
  }
  if (undo) document->EndUndoStep();
  return 1;
}

int TSlideShowObjectList::InsertObjects(TSlideShowObjectList* objects, int index, bool recordUndo,
                                        bool recordChanges, bool cloneThem) {
  if (objects == nullptr) return 1;
  TSlideShowDocumentBase* document = GetDocument();
  const bool undo = recordUndo && document;
  const bool changes = recordChanges && document;
  if (undo) document->BeginUndoStep(std::string(), ukInsert);
  try {
    for (int i = 0; i < objects->GetCount(); ++i) {
      TSlideShowObject* obj = objects->Items(i);
      TOwnedObject<TSlideShowObject> clone;
      if (cloneThem) {
        clone = obj->Clone();
        obj = clone.get();
      }
      if (index == -1) {
        Add(obj);
      } else {
        Insert(index, obj);
        // Walks forward and advances the index, so inserting X and Y at 2 puts them at 2 and 3.
        ++index;
      }
      // Until here the handle would free the clone if inserting threw; from here the list is in
      // charge. Without cloning the handle is empty.
      clone.release();
      if (changes) {
        const TPath path = obj->GetPath();
        document->AddChange(nullptr, obj, &path, ccStructure, ckInserted);
      }
      // Recorded after the insertion, when the object has its place in the tree.
      if (undo) document->RecordInUndoStep(obj, false);
    }
  } catch (...) {
    if (undo) document->EndUndoStep();
    throw;
  }
  if (undo) document->EndUndoStep();
  return 1;
}

std::int64_t TSlideShowObjectList::ScaleToDuration(std::int32_t targetMs, TSlideShowObjectList* reference,
                                                   double tolerance, std::int64_t threshold,
                                                   std::int32_t maxPasses) {
  TSlideShowObjectList* measured = reference ? reference : this;
  std::int64_t total = measured->TotalDuration();
  // Also keeps the factor below from dividing by zero.
  if (total <= 0) return total;
  // Each pass after the first starts again from the durations as they were;
  // the objects are restored in place, so references to them stay valid.
  TOwnedObject<TSlideShowObjectList> backup = CloneList();
  // A target below 1 means no scaling: the objects get one pass with factor 1 and the total is
  // answered.
  double factor = targetMs < 1 ? 1.0 : double(targetMs) / double(total);
  std::int64_t previous = total;
  for (std::int32_t pass = 1;; ++pass) {
    if (pass > 1) {
      for (int i = 0; i < GetCount() && i < backup->GetCount(); ++i) Items(i)->Assign(backup->Items(i));
    }
    for (int i = 0; i < GetCount(); ++i) Items(i)->ScaleDuration(factor);
    // With a reference, its total steers the factor while this list's objects are the ones scaled.
    total = measured->TotalDuration();
    // maxPasses counts the corrections after the first scaling, so 3 allows four scalings in all.
    if (targetMs < 1 || total == targetMs || pass > maxPasses) break;
    const std::int64_t change = std::llabs(total - previous);
    if (change <= threshold) break;
    // A total of 0 gives no relative change to compare; there is nothing
    // left to scale either.
    if (previous == 0 || total == 0) break;
    if (double(change) / double(previous) < tolerance) break;
    // Corrects the factor by the share still missing. For 10000 from 8000 it starts at 1.25; if
    // that only reaches 9500, it becomes 1.25 * 1.05 = 1.3125 and is applied to the original
    // durations. Should the next total be 9550, the change of 50 is about 0.5 percent of 9500, and
    // a tolerance of 0.01 stops there.
    factor *= 1.0 + double(targetMs - total) / double(targetMs);
    previous = total;
  }
  return total;
}

// --- storing ---

bool TSlideShowObjectList::WriteList(TOrvStreamWinTypes* stream) {
  try {
    return WriteListLevel(stream, 0);
  } catch (...) {
    return false;
  }
}

bool TSlideShowObjectList::WriteListLevel(TOrvStreamWinTypes* stream, int depth) {
  // What no reader would take is not written.
  if (depth > MaxListNesting) return false;
  stream->BeginWriteChunk(SlideShowListChunk);
  stream->WriteInteger(GetCount());
  stream->EndWriteChunk();
  for (int i = 0; i < GetCount(); ++i) {
    TSlideShowObject* obj = Items(i);
    stream->BeginWriteChunk(SlideShowObjectChunk);
    stream->WriteString(obj->ClassName());
    const bool written = obj->WriteData(stream);
    // The chunk is closed before a failed object ends the writing, so begin and end stay paired.
    stream->EndWriteChunk();
    if (!written) return false;
    // Children follow the object's chunk instead of lying inside it. An empty child list is
    // written too, with count 0, so the collection gets a child list again on reading.
    if (TSlideShowObjectList* children = obj->GetChildList())
      if (!children->WriteListLevel(stream, depth + 1)) return false;
  }
  return true;
}

// The state all nesting levels of one ReadList share. It lives outside the recursion, so the
// counts survive an exception and tell ReadList how far it came.
struct TSlideShowObjectList::TListReading {
  TOrvStreamWinTypes* Stream;
  std::int32_t& Flags;
  // Belongs to the caller and is only added to, so it can run on over several lists, while Handled
  // starts at 0 for each ReadList.
  std::int32_t& ChunkCounter;
  bool RecordUndo;
  bool RecordChanges;
  // Object and list chunks consumed so far.
  int Handled = 0;
  // Objects put into lists so far.
  int Inserted = 0;

  void CountChunk() {
    ++ChunkCounter;
    ++Handled;
  }
};

int TSlideShowObjectList::ReadList(TOrvStreamWinTypes* stream, std::int32_t dataLength, std::int32_t maxCount,
                                   std::int32_t& flags, std::int32_t& chunkCounter, bool openUndoStep,
                                   bool recordUndo, bool recordChanges, std::int32_t index) {
  flags = 0;
  TSlideShowDocumentBase* document = GetDocument();
  const bool ownStep = openUndoStep && recordUndo && document;
  if (ownStep) document->BeginUndoStep(std::string(), ukInsert);
  TListReading reading{stream, flags, chunkCounter, recordUndo, recordChanges};
  int result = 0;
  try {
    std::int32_t count = 0;
    bool isList = true;
    if (dataLength == 0) {
      const std::int64_t start = stream->GetPosition();
      TOpenChunk chunk(stream);
      if (chunk.Header.Id == SlideShowListChunk) {
        count = ReadListCount(stream, chunk);
      } else {
        chunk.Close();
        stream->Seek(start);
        isList = false;
      }
    } else {
      // The given length must at least hold the count. Anything behind it in the chunk is passed
      // over by the Seek to end.
      if (dataLength < 4) throw EOrvError(orvWrongFormat);
      stream->CheckRemaining(dataLength);
      const std::int64_t end = stream->GetPosition() + dataLength;
      count = stream->GetInteger();
      stream->Seek(end);
      CheckObjectCount(stream, count);
    }
    if (isList) ReadObjects(reading, this, count, maxCount, index, 0);
    // The outer list chunk is not counted, so an empty list gives 0, as does a foreign chunk. One
    // collection with two children gives 4: its object chunk, the nested list chunk and two more
    // objects.
    result = reading.Handled;
  } catch (...) {
    // A chunk counts as soon as it is opened, so damage inside the third gives -3. Damage before
    // the first gives -1, as 0 would read as success.
    result = reading.Handled > 0 ? -reading.Handled : -1;
  }
  if (ownStep) {
    // A step without objects (nothing read, or damage before the first
    // object) would undo nothing.
    if (result != 0 && reading.Inserted > 0)
      document->EndUndoStep();
    else
      document->CancelUndoStep();
  }
  return result;
}

// A nil target reads the same structure without making objects, which keeps the stream in step
// past children nobody can take. maxCount and index hold for this level only; nested lists are
// read without a limit and appended.
void TSlideShowObjectList::ReadObjects(TListReading& reading, TSlideShowObjectList* target, std::int32_t count,
                                       std::int32_t maxCount, std::int32_t index, int depth) {
  if (depth > MaxListNesting) throw EOrvError(orvWrongFormat);
  TOrvStreamWinTypes* stream = reading.Stream;
  TSlideShowDocumentBase* document = target ? target->GetDocument() : nullptr;
  // The object chunk just consumed, and the object made from it (nil when it
  // was left out): a list chunk right after it holds its children.
  bool afterObject = false;
  TSlideShowObject* previous = nullptr;
  // After the last object one more chunk is looked at, because it may hold that object's children.
  // Data that end before count is reached simply end the loop and are not treated as damage.
  while ((count > 0 || afterObject) && !AtReadEnd(stream)) {
    const std::int64_t start = stream->GetPosition();
    TOpenChunk chunk(stream);
    const std::int32_t id = chunk.Header.Id;
    const std::int64_t chunkEnd = start + chunk.Header.Length;
    if (id == SlideShowObjectChunk && count > 0) {
      reading.CountChunk();
      --count;
      previous = nullptr;
      afterObject = true;
      const std::string className = stream->GetString();
      const TClass* cls = target ? FindObjectClass(className) : nullptr;
      if (cls == nullptr) {
        reading.Flags |= rlObjectsLeftOut;
      } else {
        TOwnedObject<TSlideShowObject> obj(CreateAs<TSlideShowObject>(cls));
        // Read before the object enters the list, so loading its data is not reported through the
        // handler that adoption installs. An object over the maximum is read as well and then
        // freed.
        ReadObjectData(stream, obj.get(), chunkEnd);
        if (maxCount == 0) {
          reading.Flags |= rlObjectsLeftOut;
        } else {
          if (maxCount > 0) --maxCount;
          // With index 3 in a list of three the first object is appended and index becomes 4. Left
          // at 3, it would put the second object in front of the first.
          if (index < 0 || index >= target->GetCount()) {
            target->Add(obj.get());
            // An index at the end stays at the end, so the objects keep
            // their order.
            if (index >= 0) index = target->GetCount();
          } else {
            target->Insert(index, obj.get());
            ++index;
          }
          // Ownership passes to the list, and previous marks the object as the parent for a list
          // chunk that may follow.
          previous = obj.release();
          ++reading.Inserted;
          if (reading.RecordUndo && document) document->RecordInUndoStep(previous, false);
          if (reading.RecordChanges && document) {
            const TPath path = previous->GetPath();
            document->AddChange(nullptr, previous, &path, ccStructure, ckInserted);
          }
        }
      }
      chunk.Close();
    } else if (id == SlideShowListChunk && (count > 0 || afterObject)) {
      reading.CountChunk();
      const std::int32_t childCount = ReadListCount(stream, chunk);
      // Children go to a collection; those of an object left out, of an
      // object that holds none, or of no object at all are skipped with
      // their own children, so they never pass for siblings.
      TSlideShowObjectList* children = nullptr;
      if (previous) {
        if (IPtr<ICollection> collection = Query<ICollection>(static_cast<ISlideShowObject*>(previous))) {
          children = collection->GetChildList();
          if (children == nullptr) {
            children = collection->CreateChildList();
            if (reading.RecordChanges && document) {
              const TPath path = previous->GetPath();
              document->AddChange(nullptr, previous, &path, ccChildList, ckChanged);
            }
          }
        }
      }
      if (children == nullptr && childCount > 0) reading.Flags |= rlObjectsLeftOut;
      ReadObjects(reading, children, childCount, -1, -1, depth + 1);
      // One child list per object: a second list chunk in a row finds no parent and is skipped.
      previous = nullptr;
      afterObject = false;
    } else {
      // Not part of this list: it ends here.
      chunk.Close();
      // The foreign chunk is given back unread, so an outer level or the caller can take it from
      // its start.
      stream->Seek(start);
      break;
    }
  }
}

bool TSlideShowObjectList::SaveToStream(TStream* stream) {
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omEmbedded));
    container->SetFileType(SlideShowFileType);
    container->SetFileVersion(SlideShowFileVersion);
    const bool result = WriteList(container.get());
    // Closing is part of the attempt: an error raised here also gives False.
    container->Close();
    return result;
  } catch (...) {
    return false;
  }
}

int TSlideShowObjectList::LoadFromStream(TStream* stream, std::int32_t& flags, std::int32_t maxCount,
                                         bool openUndoStep, bool recordUndo, bool recordChanges,
                                         std::int32_t index) {
  // Cleared here as well, because opening the container can throw before ReadList gets to do it.
  flags = 0;
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omEmbeddedRead));
    container->SetFileType(SlideShowFileType);
    container->SetFileVersion(SlideShowFileVersion);
    std::int32_t chunkCounter = 0;
    return ReadList(container.get(), 0, maxCount, flags, chunkCounter, openUndoStep, recordUndo, recordChanges,
                    index);
  } catch (...) {
    return -1;
  }
}

bool TSlideShowObjectList::SaveToFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    file->SetFileType(SlideShowFileType);
    file->SetFileVersion(SlideShowFileVersion);
    if (!WriteList(file.get())) {
      // Abandon has to come before Close, so that closing does not put the incomplete file in the
      // old one's place.
      file->Abandon();
      file->Close();
      return false;
    }
    file->Close();
    return true;
  } catch (...) {
    return false;
  }
}

// --- ITreeItemList and IHasOwner ---

IPtr<IInterface> TSlideShowObjectList::GetOwner() {
  if (FOwnerObject) return IPtr<IInterface>(static_cast<ITreeItem*>(FOwnerObject));
  if (FOwnerList) return IPtr<IInterface>(static_cast<ITreeItemList*>(FOwnerList));
  return IPtr<IInterface>(GetObjectIInterface(FOwner));
}

// An owner that offers neither interface, or nil, leaves the list without an owner.
void TSlideShowObjectList::SetOwner(IInterface* owner) {
  TObject* object = nullptr;
  if (IPtr<IImplementingObject> implementing = Query<IImplementingObject>(owner))
    object = implementing->GetImplementingObject();
  else if (IPtr<ITreeItem> item = Query<ITreeItem>(owner))
    object = item->GetImplementingObject();
  SetOwnerObject(object);
}

IPtr<ITreeItem> TSlideShowObjectList::GetItem(int index) {
  // The cast keeps nil as nil, so an index outside the list gives an empty reference.
  return IPtr<ITreeItem>(static_cast<ITreeItem*>(Items(index)));
}

void TSlideShowObjectList::SetItem(int index, ITreeItem* item) { SetItem(index, CheckedObject(item)); }

int TSlideShowObjectList::Add(ITreeItem* item) { return Add(CheckedObject(item)); }

void TSlideShowObjectList::Insert(int index, ITreeItem* item) { Insert(index, CheckedObject(item)); }

int TSlideShowObjectList::IndexOf(ITreeItem* item) {
  TSlideShowObject* object = ObjectOf(item);
  return object ? IndexOf(object) : -1;
}

int TSlideShowObjectList::Remove(ITreeItem* item) {
  TSlideShowObject* object = ObjectOf(item);
  return object ? Remove(object) : -1;
}
