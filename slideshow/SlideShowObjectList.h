#pragma once
// The ordered list of slideshow objects at one level of a document's tree:
// the document's top level, or the children of a collection.
//
// An owning list (the default) frees the objects it deletes and adopts the
// objects it takes in: their owner list becomes this list, their Index their
// position, and inside a document their changes go to the document. Every
// structural change renumbers the objects from the first position it
// touched, so an object's Index always equals its position, which paths,
// neighbours and undo steps rely on. A list that owns nothing (a selection, a
// flat copy of a tree) leaves its objects alone.
//
// The owner of a list is the document, the collection or the list that holds
// it, or nothing. Every list event of TObjectListEvent fires as there.

#include "framework/CustomTreeInt.h"
#include "framework/ImplementingObjectInt.h"
#include "framework/ObjectListEvent.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShowObject.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TSlideShowDocumentBase;

// Chunks of stored object lists. A list chunk holds the number of objects of
// one list; the object chunks (class name, then the object's data) follow it
// as chunks of their own, each collection's object chunk directly followed by
// the list chunk of its children.
inline constexpr std::int32_t SlideShowObjectChunk = 1025;
inline constexpr std::int32_t SlideShowListChunk = 1026;

// Flag of ReadList: objects were left out (unknown or unfitting class, beyond
// the maximum, or children of such an object).
inline constexpr std::int32_t rlObjectsLeftOut = 1;

// How deep lists may nest below the list being read or written. Real
// documents stay far below; deeper data are taken as damaged, never followed
// down to the end of the stack.
inline constexpr int MaxListNesting = 256;

// The object class stored under name: the plug-in registry's class of that
// name, else the class registry's; nil unless it derives from
// TSlideShowObject.
const TClass* FindObjectClass(std::string_view name);

// <0, 0 or >0 for two objects.
using TSlideShowObjectCompare = std::function<int(TSlideShowObject* a, TSlideShowObject* b)>;

class TSlideShowObjectList : public TObjectListEvent,
                             public ITreeItemList,
                             public IHasOwner,
                             public IImplementingObject {
  BV_CLASS(TSlideShowObjectList, TObjectListEvent)
  BV_INTERFACES(TObjectListEvent, ITreeItemList, IHasOwner, IImplementingObject)
public:
  // An owning list of owner.
  explicit TSlideShowObjectList(TObject* owner = nullptr);
  TSlideShowObjectList(TObject* owner, bool ownsObjects);

  // --- items ---
  // The object at index; nil outside the list.
  virtual TSlideShowObject* Items(int index);
  // Replaces the object at index (an owning list frees the old one).
  virtual void SetItem(int index, TSlideShowObject* obj);
  // Appends; answers the index.
  virtual int Add(TSlideShowObject* obj);
  virtual void Insert(int index, TSlideShowObject* obj);
  // Nil for an empty list.
  TSlideShowObject* First() { return Items(0); }
  TSlideShowObject* Last() { return Items(GetCount() - 1); }
  // The last object, descending into the last child of collections.
  virtual TSlideShowObject* LastDeep();
  // Answers the former index, -1 when the object is not here.
  virtual int Remove(TSlideShowObject* obj);
  // Remove, without freeing unless freeIt.
  virtual int Extract(TSlideShowObject* obj, bool freeIt);
  void Delete(int index) override;
  // Delete, without freeing unless freeIt.
  virtual void DeleteOwned(int index, bool freeIt);
  virtual void Move(int curIndex, int newIndex);
  // Puts newObj at oldObj's place; an owning list frees oldObj.
  virtual void ReplaceObject(TSlideShowObject* oldObj, TSlideShowObject* newObj);
  int IndexOf(TSlideShowObject* obj) { return TObjectListEvent::IndexOf(obj); }
  bool IsValidIndex(int index) { return index >= 0 && index < GetCount(); }

  // --- copies ---
  // Clears, takes the source's owns-objects flag; an owning list then holds
  // a copy (Assign) of each of the source's objects, one that owns nothing
  // the same objects.
  virtual void Assign(TSlideShowObjectList* source);
  // A new list without owner, filled by Assign.
  virtual TOwnedObject<TSlideShowObjectList> CloneList();
  // Appends every object of source and after each collection its children,
  // recursively.
  virtual void AddFlat(TSlideShowObjectList* source);

  // --- owner and adoption ---
  TObject* GetOwnerObject() const { return FOwner; }
  // An owning list adopts and renumbers all its objects again.
  void SetOwnerObject(TObject* owner);
  // The collection that holds this list; nil for other owners.
  TSlideShowObject* GetOwnerSlideShowObject() const { return FOwnerObject; }
  // The document the list lies in, through its owners; nil when none.
  TSlideShowDocumentBase* GetDocument();
  TSlideShow* GetSlideShow();
  // Makes obj an object of this list (see above); children of a collection
  // are adopted again when the list lies in a document.
  virtual void AdoptObject(TSlideShowObject* obj);
  // AdoptObject for every object, through the whole subtree.
  virtual void AdoptChildren();
  // Index of the objects from from on, when the list owns its objects and
  // RenumberIndexes is set.
  virtual void Renumber(int from);
  bool RenumberIndexes = true;

  // --- order and walks ---
  // Stable; renumbers all.
  virtual void Sort(const TSlideShowObjectCompare& compare);
  virtual void SortDeep(const TSlideShowObjectCompare& compare, bool recursive);
  // Nil gives the first object. Then: the first child of a collection, the
  // next sibling, and with deep the next sibling of the nearest ancestor
  // that has one; nil at the end.
  virtual TSlideShowObject* GetNextObject(TSlideShowObject* obj, bool deep);
  // The parent of a first child; else the deepest last descendant of the
  // previous sibling, or that sibling. Nil starts from LastDeep.
  virtual TSlideShowObject* GetPreviousObject(TSlideShowObject* obj);
  virtual TSlideShowObject* GetNextSibling(TSlideShowObject* obj);
  // The object at one index per level; nil when an index is out of range or
  // a step has no child list.
  TSlideShowObject* FindByPath(const TPath& path);
  TSlideShowObject* FindByIndexList(const TIntegerList& indexes);
  // Inserts obj at the path, making missing child lists on the way; at the
  // last level an index past the end appends. 0 when a step fails.
  int PutAtPath(TSlideShowObject* obj, const TPath& path);
  // All objects, children of collections included.
  int CountAll();
  // The durations of the active objects of this level.
  std::int64_t TotalDuration();

  // --- edits a document records ---
  // Moves objects to index (-1: the end) from this or other lists; objects
  // that are ancestors of this list stay where they are. Answers 1.
  virtual int MoveObjects(TSlideShowObjectList* objects, int index, bool recordUndo, bool recordChanges);
  // Inserts the objects (or clones of them) at index, -1 appending. Answers 1.
  virtual int InsertObjects(TSlideShowObjectList* objects, int index, bool recordUndo, bool recordChanges,
                            bool cloneThem);
  // Scales the durations until reference (or this list) lasts targetMs; see
  // the definition. Answers the total reached.
  virtual std::int64_t ScaleToDuration(std::int32_t targetMs, TSlideShowObjectList* reference, double tolerance,
                                       std::int64_t threshold, std::int32_t maxPasses);

  // --- storing ---
  // The list chunk and the object chunks of this list, each collection's
  // children after it by the same rule. False as soon as one object or
  // nested list fails, or lists nest deeper than MaxListNesting.
  virtual bool WriteList(TOrvStreamWinTypes* stream);
  // Reads one stored list into this one and answers the number of object and
  // nested list chunks consumed (those of nested lists included), negative
  // when reading stopped at damaged data; the objects read up to there stay.
  //
  // dataLength 0 reads the list chunk here; when the next chunk is another
  // one the stream is put back and 0 answered. Otherwise the caller has just
  // read the header of a list chunk (ReadChunkHeader; not opened as a chunk,
  // whose end would confine what follows) and dataLength is the length of its
  // data. Every object chunk and nested list chunk consumed adds one to
  // chunkCounter. flags gets rlObjectsLeftOut when objects were left out.
  // maxCount -1 takes every object, else at most that many (the others are
  // left out). index -1 appends, else the objects are inserted from there.
  // In a document: recordUndo records each insertion in the open undo step
  // (openUndoStep opens one of its own, cancelled when nothing was read);
  // recordChanges adds change records.
  virtual int ReadList(TOrvStreamWinTypes* stream, std::int32_t dataLength, std::int32_t maxCount,
                       std::int32_t& flags, std::int32_t& chunkCounter, bool openUndoStep, bool recordUndo,
                       bool recordChanges, std::int32_t index);
  // WriteList inside a plain stream (a header-less container); False on any
  // error.
  virtual bool SaveToStream(TStream* stream);
  // ReadList (dataLength 0) from a plain stream; answers as ReadList.
  virtual int LoadFromStream(TStream* stream, std::int32_t& flags, std::int32_t maxCount = -1,
                             bool openUndoStep = false, bool recordUndo = false, bool recordChanges = false,
                             std::int32_t index = -1);
  // WriteList into a new container file. The old file is replaced only when
  // everything was written; otherwise it stays as it was and False comes back.
  virtual bool SaveToFile(const std::string& fileName);

  // --- the clipboard (main thread, with a QGuiApplication) ---
  // Puts the list on the clipboard as stored-list data (a container of file
  // type 1281 under the object-list MIME type). False when that failed.
  virtual bool CopyToClipboard();
  // Reads the objects on the clipboard into the list at index (-1 appends);
  // in a document as one undo step, with change records when asked. True
  // also when the clipboard holds no object list; False when its data are
  // no stored list or damaged (the objects read up to there stay).
  virtual bool PasteFromClipboard(std::int32_t index, bool recordChanges);
  bool PasteAppend(bool recordChanges) { return PasteFromClipboard(-1, recordChanges); }

  // The player's play-order cursor: 0 when made, never stored or copied.
  std::int32_t PlayPosition = 0;

  // --- ITreeItemList and IHasOwner (items given as ISlideShowObject) ---
  IPtr<IInterface> GetOwner() override;
  void SetOwner(IInterface* owner) override;
  int GetCount() override { return TObjectListEvent::GetCount(); }
  IPtr<ITreeItem> GetItem(int index) override;
  void SetItem(int index, ITreeItem* item) override;
  int Add(ITreeItem* item) override;
  void Insert(int index, ITreeItem* item) override;
  int IndexOf(ITreeItem* item) override;
  int Remove(ITreeItem* item) override;
  void Clear() override { TObjectListEvent::Clear(); }
  bool GetOwnsObjects() override { return TObjectListEvent::GetOwnsObjects(); }
  void SetOwnsObjects(bool value) override { TObjectListEvent::SetOwnsObjects(value); }
  void Reserved() override {}

  TObject* GetImplementingObject() override { return this; }

  // Adopts the object set at index before the list's events hear of it.
  void ItemSet(int index) override;

private:
  struct TListReading;
  bool WriteListLevel(TOrvStreamWinTypes* stream, int depth);
  // Reads count objects (and the nested lists after them) into target, or
  // reads over them when target is nil.
  static void ReadObjects(TListReading& reading, TSlideShowObjectList* target, std::int32_t count,
                          std::int32_t maxCount, std::int32_t index, int depth);

  TObject* FOwner = nullptr;
  TSlideShowObject* FOwnerObject = nullptr;
  TSlideShowObjectList* FOwnerList = nullptr;
  TSlideShowDocumentBase* FOwnerDocument = nullptr;
};
