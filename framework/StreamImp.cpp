/*
 * Gives class-library streams a reference count and COM-style interface lookup, with variants for
 * general, memory and resource streams. Construction starts at count 1 and AfterConstruction
 * lowers it to 0; from there Release frees the object when the count returns to 0, unless a holder
 * owns it. BeforeDestruction checks the count, so an object still in use refuses to die. The
 * creators at the end hand out fresh streams as interface pointers.
 */
#include "framework/StreamImp.h"

#include "platform/ModuleResources.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cstring>

const char* const SCantWriteResourceStreamError =
    "In einen zum Lesen geöffneten Ressourcen-Stream kann nicht geschrieben werden";

// IStreamAccess and IStream each bring their own IInterface base, so Via names the path to take; a
// request for IInterface thus gets the same pointer each time.
HRESULT TStreamImp::QueryInterface(const TGUID& iid, void** obj) {
  if (interface_table::Find<TStreamImp, IStream, IStreamAccess, Via<IInterface, IStream>>(this, iid, obj))
    return S_OK;
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TStreamImp::AddRef() { return AtomicIncrement(FRefCount); }

std::int32_t TStreamImp::Release() {
  std::int32_t count = AtomicDecrement(FRefCount);
  // An owned object keeps its holder's reference; the holder frees it.
  if (count == 0 && !FOwned) Free();
  // The answer comes from the local copy, because Free may already have destroyed the object and
  // its counter.
  return count;
}

std::int32_t TStreamImp::GetRefCount() const {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

std::int64_t TStreamImp::CopyFrom(IStream* source, std::int64_t count) {
  return CopyFromInterface(*this, source, count);
}

TStreamImp* TStreamImp::MakeOwned() {
  // The flag makes repeated calls harmless: the holder's reference is added once, so the count at
  // rest stays 1.
  if (!FOwned) {
    FOwned = true;
    AtomicIncrement(FRefCount);
  }
  return this;
}

// The counter is lowered directly; going through Release would reach 0 and free the object just
// built.
void TStreamImp::AfterConstruction() { AtomicDecrement(FRefCount); }

void TStreamImp::BeforeDestruction() {
  std::int32_t count = GetRefCount();
  // An owned stream with one interface pointer still out has count 2, not 1, and raises.
  if (count != (FOwned ? 1 : 0)) throw Exception(StillReferencedMessage(count, ClassName()));
}

HRESULT TMemoryStreamImp::QueryInterface(const TGUID& iid, void** obj) {
  if (interface_table::Find<TMemoryStreamImp, IMemoryStream, Via<IStream, IMemoryStream>, IStreamAccess,
                            Via<IInterface, IMemoryStream>>(this, iid, obj))
    return S_OK;
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TMemoryStreamImp::AddRef() { return AtomicIncrement(FRefCount); }

std::int32_t TMemoryStreamImp::Release() {
  std::int32_t count = AtomicDecrement(FRefCount);
  if (count == 0) Free();
  return count;
}

std::int32_t TMemoryStreamImp::GetRefCount() const {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

std::int64_t TMemoryStreamImp::CopyFrom(IStream* source, std::int64_t count) {
  return CopyFromInterface(*this, source, count);
}

void TMemoryStreamImp::AfterConstruction() { AtomicDecrement(FRefCount); }

void TMemoryStreamImp::BeforeDestruction() {
  std::int32_t count = GetRefCount();
  if (count != 0) throw Exception(StillReferencedMessage(count, ClassName()));
}

std::int64_t TResourceStreamImp::Write(const void*, std::int64_t) {
  throw EStreamError(SCantWriteResourceStreamError);
}

bool TResourceStreamImp::LoadFromResourceID(TModuleHandle module, std::int32_t id, const std::string& resourceType) {
  return LoadFromResourceName(module, std::to_string(id), resourceType);
}

bool TResourceStreamImp::LoadFromResourceName(TModuleHandle module, const std::string& name,
                                              const std::string& resourceType) {
  std::string path = ModuleResourcePath(module, resourceType, name);
  if (path.empty()) return false;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  // Old content is dropped only after the file has been read without error, which keeps it intact
  // on each failure path above.
  Clear();
  SetSize(bytes.size());
  // The bytes go straight into the block because Write raises for this class. The empty case is
  // skipped since memcpy must not be given a null pointer, even for zero bytes.
  if (!bytes.isEmpty()) std::memcpy(Memory(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

IPtr<IInterface> TIMemoryStreamCreator::CreateInterface() {
  // The cast picks one of several IInterface bases; a direct conversion would be ambiguous.
  return IPtr<IInterface>(static_cast<IMemoryStream*>(NewObject<TMemoryStreamImp>()));
}

IPtr<IInterface> TIResourceStreamCreator::CreateInterface() {
  return IPtr<IInterface>(static_cast<IMemoryStream*>(NewObject<TResourceStreamImp>()));
}
