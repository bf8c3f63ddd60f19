#pragma once
// The document's change list: what changed since the views last looked.
// After each edit the application hands the records to every view and then
// clears the list. Also the stored form of tree paths, which change records,
// undo steps and documents share.

#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShowDocumentBase.h"
#include "slideshow/SlideShowObject.h"

#include <cstdint>
#include <optional>
#include <vector>

class TOrvStream;

// One change. Obj is a key, not a reference to follow blindly: a record of
// kind 3 (removed) may outlive its object. Whoever must use the object asks
// LiveObject, which goes through the object's serial.
struct TUpdateRecord {
  TSlideShowObject* Obj = nullptr;
  // Obj's serial when the record was made; NoObjectSerial without object.
  TObjectSerial ObjSerial = NoObjectSerial;
  // Any byte is kept: the document uses 0 to 3, views add 5 and 6.
  std::uint8_t Kind = ckChanged;
  // Who caused the change, or nil. Not followed by the list.
  TObject* Sender = nullptr;
  std::uint16_t Code = 0;
  // The object's tree path when the record was made; none when not given.
  std::optional<TPath> Path;

  // True while the recorded object lives.
  bool ObjectAlive() const { return ObjSerial != NoObjectSerial && ObjectSerialAlive(ObjSerial); }
  // The recorded object while it lives, else nil. Main thread only.
  TSlideShowObject* LiveObject() const;
};

class TUpdateList {
public:
  TUpdateList() = default;
  TUpdateList(const TUpdateList&) = delete;
  TUpdateList& operator=(const TUpdateList&) = delete;

  // Appends a record and answers its index. obj must be alive (or nil): its
  // serial is taken now. The path is copied; nil records none.
  std::int32_t AddChange(TObject* sender, TSlideShowObject* obj, const TPath* path, std::uint16_t code,
                         std::uint8_t kind);
  // A copy of the record at index, path included, that stays valid after
  // the list is cleared. An index out of range raises EListError.
  TUpdateRecord GetChange(std::int32_t index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(FRecords.size()); }
  // Takes out the record at index; out of range raises EListError.
  void Delete(std::int32_t index);
  void Clear() { FRecords.clear(); }

private:
  std::vector<TUpdateRecord> FRecords;
};

// A path as stored: an int32 count, then one int32 index per level, top level
// first.
void WritePath(TOrvStream* stream, const TPath& path);
// Clears path, then reads one back. A count that is negative or larger than
// the indexes the enclosing chunk can still hold raises EOrvError (read error)
// before anything is read or allocated, and leaves the path empty.
void ReadPath(TOrvStream* stream, TPath& path);
// A new path holding the integers of list in their order.
TPath PathFromList(const TIntegerList& list);
