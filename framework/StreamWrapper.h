#pragma once
// Adapters between class-library streams and the IStream interface.

#include "framework/InterfaceImp.h"
#include "framework/StreamInt.h"
#include "framework/vcl/Stream.h"

// Offers a class-library stream as IStream. An owned stream is freed with the
// wrapper; a referenced one must outlive it.
class TTStreamWrapper : public TInterfaceImp, public IStream {
  BV_CLASS(TTStreamWrapper, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IStream)
public:
  TTStreamWrapper(TStream* stream, TStreamOwnership ownership);

  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  void ReadBuffer(void* buffer, std::int64_t count) override;
  void WriteBuffer(const void* buffer, std::int64_t count) override;
  std::int64_t CopyFrom(IStream* source, std::int64_t count) override;
  std::int64_t GetPosition() override;
  void SetPosition(std::int64_t position) override;
  void SetSize(std::int64_t newSize) override;
  std::int64_t GetSize() override;

  TStream* Stream() const { return FStream; }
  TStreamOwnership Ownership() const { return FOwnership; }

  // Frees an owned stream once the wrapper may die.
  void BeforeDestruction() override;

private:
  TStream* FStream;
  TStreamOwnership FOwnership;
};

// Offers an IStream as a class-library stream; holds a reference to it.
class TIStreamWrapper : public TStream {
  BV_CLASS(TIStreamWrapper, TStream)
public:
  explicit TIStreamWrapper(IStream* stream) : FStream(stream) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t GetSize() override;
  void SetSize(std::int64_t newSize) override;

  IStream* Stream() const { return FStream.get(); }

private:
  IPtr<IStream> FStream;
};

// IStream::CopyFrom for a class-library stream: copies from the interface as
// TStream::CopyFrom does from a stream. Raises EReadError for a nil source.
std::int64_t CopyFromInterface(TStream& target, IStream* source, std::int64_t count);
