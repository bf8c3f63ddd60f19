/*
 * Keeps change records in the order they were added and stores tree paths in a stream. AddChange
 * notes an object's serial beside its pointer; LiveObject later looks that serial up and hands out
 * the pointer only when both still agree. Readers get copies, so the list can be changed or
 * cleared while a record is in use.
 */
#include "slideshow/UpdateList.h"

#include "framework/OrvStream.h"
#include "framework/vcl/InterfaceList.h"

#include <string>
#include <utility>

namespace {

void CheckRecordIndex(std::int32_t index, std::size_t count) {
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

}  // namespace

TSlideShowObject* TUpdateRecord::LiveObject() const {
  // The serial alone decides: the address may meanwhile belong to another
  // object, the serial never does.
  if (Obj == nullptr || ObjSerial == NoObjectSerial) return nullptr;
  TObject* found = FindObjectBySerial(ObjSerial);
  return found == static_cast<TObject*>(Obj) ? Obj : nullptr;
}

std::int32_t TUpdateList::AddChange(TObject* sender, TSlideShowObject* obj, const TPath* path,
                                    std::uint16_t code, std::uint8_t kind) {
  TUpdateRecord record;
  record.Obj = obj;
  record.ObjSerial = obj != nullptr ? obj->GetSerial() : NoObjectSerial;
  record.Kind = kind;
  record.Sender = sender;
  record.Code = code;
  if (path != nullptr) record.Path = *path;
  FRecords.push_back(std::move(record));
  return Count() - 1;
}

TUpdateRecord TUpdateList::GetChange(std::int32_t index) const {
  CheckRecordIndex(index, FRecords.size());
  return FRecords[static_cast<std::size_t>(index)];
}

// Later records move down by one, so an index from AddChange holds only until an earlier record is
// deleted or the list is cleared.
void TUpdateList::Delete(std::int32_t index) {
  CheckRecordIndex(index, FRecords.size());
  FRecords.erase(FRecords.begin() + index);
}

void WritePath(TOrvStream* stream, const TPath& path) {
  stream->WriteInteger(path.Count());
  for (std::int32_t i = 0; i < path.Count(); ++i) stream->WriteInteger(path.GetItem(i));
}

void ReadPath(TOrvStream* stream, TPath& path) {
  path.Clear();
  const std::int32_t count = stream->GetInteger();
  if (count < 0) throw EOrvError(orvReadError);
  // The count comes from outside: it must fit in what the chunk still holds
  // before a single index is read.
  stream->CheckRemaining(std::int64_t(count) * 4);
  // The indexes gather in a local path first, so a read that throws halfway leaves the caller's
  // path empty and not half filled.
  TPath read;
  for (std::int32_t i = 0; i < count; ++i) read.Add(stream->GetInteger());
  path.CopyFrom(read);
}

TPath PathFromList(const TIntegerList& list) {
  TPath path;
  path.CopyFrom(list);
  return path;
}
