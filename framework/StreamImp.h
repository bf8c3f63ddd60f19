#pragma once
// Class-library streams with a reference count and the IStream interface.
//
// TStreamImp lives like a switchable reference: reference-counted by default
// (count 0 at rest, freed by its last Release), or owned after MakeOwned
// (count 1 at rest, freed by its holder). TMemoryStreamImp is always
// reference-counted. As with TInterfaceImp the count is 1 while the
// constructors run, and Free at the wrong count raises and keeps the object.

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "framework/StreamInt.h"
#include "framework/StreamWrapper.h"
#include "framework/vcl/MemoryStream.h"

// A stream class that adds an interface derived from IStream gets a second set
// of IStream slots; these forward the operations it does not implement itself
// to its base.
#define BV_ISTREAM_INHERITED(Base)                                                                        \
public:                                                                                                   \
  void ReadBuffer(void* buffer, std::int64_t count) override { Base::ReadBuffer(buffer, count); }         \
  void WriteBuffer(const void* buffer, std::int64_t count) override { Base::WriteBuffer(buffer, count); } \
  using Base::CopyFrom;                                                                                   \
  std::int64_t CopyFrom(IStream* source, std::int64_t count) override {                                   \
    return Base::CopyFrom(source, count);                                                                 \
  }                                                                                                       \
  std::int64_t GetPosition() override { return Base::GetPosition(); }                                     \
  void SetPosition(std::int64_t position) override { Base::SetPosition(position); }                       \
  void SetSize(std::int64_t newSize) override { Base::SetSize(newSize); }                                 \
                                                                                                          \
private:

class TStreamImp : public TStream, public IStreamAccess, public IStream {
  BV_CLASS(TStreamImp, TStream)
public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;

  TStream* GetStream() override { return this; }

  // One implementation for the stream and its interface.
  void ReadBuffer(void* buffer, std::int64_t count) override { TStream::ReadBuffer(buffer, count); }
  void WriteBuffer(const void* buffer, std::int64_t count) override { TStream::WriteBuffer(buffer, count); }
  using TStream::CopyFrom;
  std::int64_t CopyFrom(IStream* source, std::int64_t count) override;
  std::int64_t GetPosition() override { return TStream::GetPosition(); }
  void SetPosition(std::int64_t position) override { TStream::SetPosition(position); }
  void SetSize(std::int64_t newSize) override { TStream::SetSize(newSize); }
  std::int64_t GetSize() override { return TStream::GetSize(); }

  std::int32_t GetRefCount() const;
  bool IsOwned() const { return FOwned; }
  // Takes the object into ownership (adds the holder's reference); the holder
  // frees it. Answers the object.
  TStreamImp* MakeOwned();

  void AfterConstruction() override;
  void BeforeDestruction() override;

private:
  std::int32_t FRefCount = 1;
  bool FOwned = false;
};

class TMemoryStreamImp : public TMemoryStream, public IStreamAccess, public IMemoryStream {
  BV_CLASS(TMemoryStreamImp, TMemoryStream)
public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;

  TStream* GetStream() override { return this; }

  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return TMemoryStream::Seek(offset, origin); }
  std::int64_t Read(void* buffer, std::int64_t count) override { return TMemoryStream::Read(buffer, count); }
  std::int64_t Write(const void* buffer, std::int64_t count) override { return TMemoryStream::Write(buffer, count); }
  void ReadBuffer(void* buffer, std::int64_t count) override { TMemoryStream::ReadBuffer(buffer, count); }
  void WriteBuffer(const void* buffer, std::int64_t count) override { TMemoryStream::WriteBuffer(buffer, count); }
  using TMemoryStream::CopyFrom;
  std::int64_t CopyFrom(IStream* source, std::int64_t count) override;
  std::int64_t GetPosition() override { return TMemoryStream::GetPosition(); }
  void SetPosition(std::int64_t position) override { TMemoryStream::SetPosition(position); }
  void SetSize(std::int64_t newSize) override { TMemoryStream::SetSize(newSize); }
  std::int64_t GetSize() override { return TMemoryStream::GetSize(); }
  void* GetMemory() override { return Memory(); }

  std::int32_t GetRefCount() const;

  void AfterConstruction() override;
  void BeforeDestruction() override;

private:
  std::int32_t FRefCount = 1;
};

// A read-only memory stream holding a copy of a module's resource (see
// ModuleResources.h). Writing raises EStreamError.
class TResourceStreamImp : public TMemoryStreamImp, public IResourceStream {
  BV_CLASS(TResourceStreamImp, TMemoryStreamImp)
  BV_INTERFACES(TMemoryStreamImp, IResourceStream)
  BV_ISTREAM_INHERITED(TMemoryStreamImp)
public:
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return TMemoryStreamImp::Seek(offset, origin); }
  std::int64_t Read(void* buffer, std::int64_t count) override { return TMemoryStreamImp::Read(buffer, count); }
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t GetSize() override { return TMemoryStreamImp::GetSize(); }

  // The name is the decimal text of the number.
  bool LoadFromResourceID(TModuleHandle module, std::int32_t id, const std::string& resourceType) override;
  // Replaces the content with the resource's bytes and moves to its start;
  // False, with the content unchanged, when the resource is not found or
  // cannot be read.
  bool LoadFromResourceName(TModuleHandle module, const std::string& name,
                            const std::string& resourceType) override;
};

extern const char* const SCantWriteResourceStreamError;

class TIMemoryStreamCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIMemoryStreamCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};

class TIResourceStreamCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIResourceStreamCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};
