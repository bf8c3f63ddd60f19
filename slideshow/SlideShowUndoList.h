#pragma once
// The undo list of a slideshow document: one step per user action, no redo.
//
// Each step writes what it needs to restore the document into a temporary
// container file of its own while the action is recorded, and reads it back
// when it is undone. Objects are addressed by their tree paths, so the
// records of one step assume the tree as it was when they were written:
// insert, delete and move steps are undone from their last record to the
// first ("bottom-up"), a modify step in the order written.
//
// The files lie in a folder of this user below the temporary folder that is
// closed to everybody else, each claimed exclusively under a random number.
// Deleting a step deletes its file; freeing the list frees every step.
//
// Main thread only, like the document.

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShowDocumentBase.h"
#include "slideshow/SlideShowObject.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TSlideShowObjectList;

// The container type and version of undo files.
inline constexpr std::int32_t UndoFileType = 1284;
inline constexpr std::int32_t UndoFileVersion = 778;

// Record chunks of the steps (a move step writes its records as 257 too).
// Steps take the ids from 256 to 259 and give them their meaning.
inline constexpr std::int32_t UndoInsertChunk = 256;
inline constexpr std::int32_t UndoModifyChunk = 257;
inline constexpr std::int32_t UndoDeleteChunk = 258;
// Of a delete step: the collection at the path had an empty child list.
inline constexpr std::int32_t UndoChildListChunk = 259;

// "QeltUndo-<uid>" below the temporary folder, with a trailing "/"; made
// owner-only when missing, a fresh one when the existing one is not this
// user's own. "" when none can be had.
std::string UndoFolder();

class TSlideShowUndoStep : public TObject {
  BV_CLASS(TSlideShowUndoStep, TObject)
public:
  TSlideShowUndoStep() = default;
  // Frees the file stream and deletes the file.
  ~TSlideShowUndoStep() override;

  // Claims a new file "Undo<n>.qelu" in the undo folder and answers its name;
  // "" when no file could be made.
  virtual std::string MakeUndoFileName();
  // Writes the record of one object into file; False when anything failed.
  // Nothing, and True, in the base.
  virtual bool WriteRecord(TOrvStreamWinTypes* file, TSlideShowObject* obj);
  // Restores one record of chunk id, read from file up to recordEnd (where
  // its chunk ends); False when it could not be restored. True in the base.
  virtual bool UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t id,
                          std::int64_t recordEnd);
  // Reads the file back into document; False when there is no file (or it
  // is still being written), it is not an undo file, it is damaged (then
  // nothing is restored) or a record failed (later records are then not
  // restored).
  virtual bool Undo(TSlideShowDocumentBase* document);
  // Prepare, the record of each object, CloseFile. False when a record or
  // the file failed; recording stops at the first failure.
  virtual bool Record(TSlideShowObjectList* objects, const std::string& caption);
  // Sets the caption when one is given, claims the file and opens the
  // container on it. Without a file the step records nothing.
  virtual void Prepare(const std::string& caption);
  // Finishes the container; True when one was open.
  virtual bool CloseFile();
  // Records obj (withChildren: first the children of a collection, from the
  // last to the first, each with its own children); False and no further
  // record at the first failure.
  virtual bool RecordObject(TSlideShowObject* obj, bool withChildren);

  const std::string& GetCaption() const { return Caption; }
  const std::string& GetFileName() const { return FileName; }
  TOrvFileWinTypes* GetFile() const { return File.get(); }
  // False once a record could not be written or the file not made.
  bool Succeeded() const { return !FFailed; }

  std::string Caption;
  std::string FileName;
  // Open while the step is being recorded.
  TOwnedObject<TOrvFileWinTypes> File;

protected:
  // Whether Undo handles the records from the last to the first.
  virtual bool UndoesBottomUp() const { return false; }
  // Runs write against a container of its own and copies what it wrote into
  // the file as a whole: a record that fails halfway leaves no trace. False
  // (and no further records) when the step has no file or write failed.
  bool WriteIsolated(const std::function<bool(TOrvStreamWinTypes*)>& write);

  bool FFailed = false;
};

// Reads the object's data back.
class TSlideShowUndoModify : public TSlideShowUndoStep {
  BV_CLASS(TSlideShowUndoModify, TSlideShowUndoStep)
public:
  TSlideShowUndoModify();
  // Chunk 257: the path, then the object's data.
  bool WriteRecord(TOrvStreamWinTypes* file, TSlideShowObject* obj) override;
  bool UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t id,
                  std::int64_t recordEnd) override;
};

// Steps whose records are undone from the last to the first.
class TSlideShowUndoBottomUp : public TSlideShowUndoStep {
  BV_CLASS(TSlideShowUndoBottomUp, TSlideShowUndoStep)
public:
  TSlideShowUndoBottomUp() = default;

protected:
  bool UndoesBottomUp() const override { return true; }
};

// Removes inserted objects again.
class TSlideShowUndoInsert : public TSlideShowUndoBottomUp {
  BV_CLASS(TSlideShowUndoInsert, TSlideShowUndoBottomUp)
public:
  TSlideShowUndoInsert();
  // The object alone: removing it removes its children, and records of the
  // children undone after it would address whatever took their places.
  bool RecordObject(TSlideShowObject* obj, bool withChildren) override;
  // The objects in the order of their paths, so that removing them from the
  // last to the first never shifts one still to come.
  bool Record(TSlideShowObjectList* objects, const std::string& caption) override;
  // Chunk 256: the path.
  bool WriteRecord(TOrvStreamWinTypes* file, TSlideShowObject* obj) override;
  bool UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t id,
                  std::int64_t recordEnd) override;
};

// Brings deleted objects back, children included.
class TSlideShowUndoDelete : public TSlideShowUndoBottomUp {
  BV_CLASS(TSlideShowUndoDelete, TSlideShowUndoBottomUp)
public:
  TSlideShowUndoDelete();
  // Also notes an empty child list (chunk 259, before the object's record),
  // which the object's data cannot tell from none.
  bool RecordObject(TSlideShowObject* obj, bool withChildren) override;
  // Each object with its children; an object whose ancestor is among the
  // objects comes with that ancestor only. Recorded from the last path to
  // the first, so that undoing puts them back from the first to the last,
  // each at its old index.
  bool Record(TSlideShowObjectList* objects, const std::string& caption) override;
  // Chunk 258: the path, the class name, the object's data.
  bool WriteRecord(TOrvStreamWinTypes* file, TSlideShowObject* obj) override;
  bool UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t id,
                  std::int64_t recordEnd) override;
};

// Moves objects back to where they came from.
class TSlideShowUndoMove : public TSlideShowUndoBottomUp {
  BV_CLASS(TSlideShowUndoMove, TSlideShowUndoBottomUp)
public:
  TSlideShowUndoMove();
  // Chunk 257: the old path, then the object's present path.
  virtual bool WriteMoveRecord(TOrvStreamWinTypes* file, const TPath& oldPath, TSlideShowObject* obj);
  // Writes the record of a move of obj from oldPath (isolated, see
  // WriteIsolated); False when it failed or the step has no file.
  virtual bool RecordMove(TSlideShowObject* obj, const TPath& oldPath);
  bool UndoRecord(TOrvStreamWinTypes* file, TSlideShowDocumentBase* document, std::int32_t id,
                  std::int64_t recordEnd) override;
};

class TSlideShowUndoList : public TObject {
  BV_CLASS(TSlideShowUndoList, TObject)
public:
  explicit TSlideShowUndoList(TSlideShowDocumentBase* document = nullptr);
  // Frees every step, deleting every undo file.
  ~TSlideShowUndoList() override;

  virtual bool CanUndo() { return !Steps.empty(); }
  // Undoes the last step and deletes it (with its file) also when it failed,
  // then fires OnChange. False when there was nothing to undo, a step is
  // being recorded, or the step could not be undone in full.
  virtual bool Undo();
  // The last step's caption; empty when there is none.
  virtual std::string GetUndoCaption();
  // A step of kind (0 modify, 1 and 2 insert, 3 delete, 4 move) that records
  // the objects at once; fires OnChange. False when recording failed or the
  // kind is unknown (then nothing is added).
  virtual bool RecordObjects(TSlideShowObjectList* objects, const std::string& caption, std::int32_t kind);
  virtual bool RecordObjectOnce(TSlideShowObject* obj, const std::string& caption, std::int32_t kind);
  // Adds a step of kind and makes it the current one, its file open. A step
  // still current is ended first. An unknown kind opens nothing.
  virtual void BeginStep(const std::string& caption, std::int32_t kind);
  // RecordObject of the current step; nothing without one.
  virtual void RecordInStep(TSlideShowObject* obj, bool withChildren);
  // Keeps obj's present path for RecordMove.
  virtual void RememberPath(TSlideShowObject* obj);
  virtual void ForgetPath();
  // The current move step records the kept path and obj's new one; the kept
  // path is dropped. Nothing without a current move step or kept path.
  virtual void RecordMove(TSlideShowObject* obj);
  // Removes the current step, deleting its file; fires nothing.
  virtual void CancelStep();
  // Closes the current step's file and fires OnChange.
  virtual void EndStep();

  int GetStepCount() const { return static_cast<int>(Steps.size()); }
  TSlideShowUndoStep* GetStep(int index) const { return Steps.at(static_cast<std::size_t>(index)).get(); }
  TSlideShowUndoStep* GetCurrentStep() const { return CurrentStep; }
  TSlideShowDocumentBase* GetDocument() const { return Document; }

  std::function<void(TObject* sender)> OnChange;

  // Oldest first.
  std::vector<TOwnedObject<TSlideShowUndoStep>> Steps;
  TSlideShowDocumentBase* Document = nullptr;
  TSlideShowUndoStep* CurrentStep = nullptr;
  std::optional<TPath> PendingPath;

protected:
  // A new step of kind; nil for an unknown kind.
  virtual TOwnedObject<TSlideShowUndoStep> CreateStep(std::int32_t kind);
  void DoChange();
};
