/*
 * Two adapters that translate between TStream and IStream in either direction by forwarding each
 * call to the wrapped stream. They keep no position or buffer of their own, so moving the wrapper
 * moves the stream beneath it. CopyFromInterface uses one of them to feed an interface source to a
 * class-library copy.
 */
#include "framework/StreamWrapper.h"

// The pointer is used unchecked by the forwarding calls, so it must not be null.
TTStreamWrapper::TTStreamWrapper(TStream* stream, TStreamOwnership ownership)
    : FStream(stream), FOwnership(ownership) {}

std::int64_t TTStreamWrapper::Seek(std::int64_t offset, TSeekOrigin origin) { return FStream->Seek(offset, origin); }
std::int64_t TTStreamWrapper::Read(void* buffer, std::int64_t count) { return FStream->Read(buffer, count); }
std::int64_t TTStreamWrapper::Write(const void* buffer, std::int64_t count) { return FStream->Write(buffer, count); }
void TTStreamWrapper::ReadBuffer(void* buffer, std::int64_t count) { FStream->ReadBuffer(buffer, count); }
void TTStreamWrapper::WriteBuffer(const void* buffer, std::int64_t count) { FStream->WriteBuffer(buffer, count); }
std::int64_t TTStreamWrapper::CopyFrom(IStream* source, std::int64_t count) {
  return CopyFromInterface(*FStream, source, count);
}
std::int64_t TTStreamWrapper::GetPosition() { return FStream->GetPosition(); }
void TTStreamWrapper::SetPosition(std::int64_t position) { FStream->SetPosition(position); }
void TTStreamWrapper::SetSize(std::int64_t newSize) { FStream->SetSize(newSize); }
std::int64_t TTStreamWrapper::GetSize() { return FStream->GetSize(); }

void TTStreamWrapper::BeforeDestruction() {
  // The base check runs first: if references remain it raises, and the owned stream is still there
  // for the surviving wrapper.
  TInterfaceImp::BeforeDestruction();
  if (FOwnership == soOwned) FreeAndNil(FStream);
}

std::int64_t TIStreamWrapper::Read(void* buffer, std::int64_t count) { return FStream->Read(buffer, count); }
std::int64_t TIStreamWrapper::Write(const void* buffer, std::int64_t count) { return FStream->Write(buffer, count); }
std::int64_t TIStreamWrapper::Seek(std::int64_t offset, TSeekOrigin origin) { return FStream->Seek(offset, origin); }
std::int64_t TIStreamWrapper::GetSize() { return FStream->GetSize(); }
void TIStreamWrapper::SetSize(std::int64_t newSize) { FStream->SetSize(newSize); }

std::int64_t CopyFromInterface(TStream& target, IStream* source, std::int64_t count) {
  if (source == nullptr) throw EReadError(SReadError);
  // The adapter lives on the stack and holds its reference to the source just for the copy, also
  // when the copy raises.
  TIStreamWrapper adapter(source);
  return target.CopyFrom(&adapter, count);
}
