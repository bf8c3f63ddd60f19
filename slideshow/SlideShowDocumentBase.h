#pragma once
// The document as its tree of objects sees it. The slideshow document
// derives from this class and is the owner of its top-level object list;
// every list and object below finds it through its owners. Changes of the
// objects, the change records of list edits and the undo steps of moves and
// insertions go to the document through these operations.

#include <cstdint>
#include <string>

class TObject;
class TPath;
class TSlideShow;
class TSlideShowObject;
class TSlideShowObjectList;

// Kinds of change records.
enum TSlideShowChangeKind : std::uint8_t {
  ckChanged = 0,
  ckNew = 1,
  ckInserted = 2,
  ckRemoved = 3,
  ckExpand = 5,
  ckCollapse = 6,
};

// Change codes, bits that combine.
inline constexpr std::uint16_t ccStructure = 1;
inline constexpr std::uint16_t ccActive = 16;
inline constexpr std::uint16_t ccChildList = 512;

// Kinds of undo steps.
enum TSlideShowUndoKind : std::int32_t {
  ukModify = 0,
  ukInsert = 2,
  ukDelete = 3,
  ukMove = 4,
};

class TSlideShowDocumentBase {
public:
  // The document itself.
  virtual TSlideShow* GetSlideShow() = 0;
  // The top level of the object tree.
  virtual TSlideShowObjectList* GetObjects() = 0;
  // Receives every change an object of the tree reports (its OnChange).
  virtual void ObjectChanged(TObject* obj, std::uint16_t code, TObject* extra) = 0;
  // The duration of every object that has none of its own.
  virtual std::int32_t GetDefaultDuration() = 0;
  // The full name of a file reference, relative to the document's file.
  virtual std::string ResolveFileName(const std::string& name) = 0;

  // The change list: appends a record and answers its index (path may be
  // nil); DeleteChange takes a record out again.
  virtual int AddChange(TObject* sender, TSlideShowObject* obj, const TPath* path, std::uint16_t code,
                        std::uint8_t kind) = 0;
  virtual void DeleteChange(int index) = 0;

  // The undo list's step being recorded: opened, filled, then ended or
  // cancelled. A move remembers an object's path before it moves and records
  // old and new path after it moved, or forgets the path when it did not.
  virtual void BeginUndoStep(const std::string& caption, std::int32_t kind) = 0;
  virtual void RecordInUndoStep(TSlideShowObject* obj, bool withChildren) = 0;
  virtual void RememberUndoPath(TSlideShowObject* obj) = 0;
  virtual void ForgetUndoPath() = 0;
  virtual void RecordUndoMove(TSlideShowObject* obj) = 0;
  virtual void EndUndoStep() = 0;
  virtual void CancelUndoStep() = 0;

protected:
  ~TSlideShowDocumentBase() = default;
};
