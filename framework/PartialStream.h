#pragma once
// A window onto a part of another stream.
//
// The window starts at an offset in the source and has a size of its own.
// Reads and writes move the source to the window's position and put it back
// afterwards, so the source's owner keeps using it independently. A growable
// window takes writes beyond its end and grows; a fixed one never writes
// beyond its end. Positions before the window's start read and write nothing.

#include "framework/StreamImp.h"

class TPartialStream : public TStreamImp, public IPartialStream {
  BV_CLASS(TPartialStream, TStreamImp)
  BV_INTERFACES(TStreamImp, IPartialStream)
  BV_ISTREAM_INHERITED(TStreamImp)
public:
  // The source is not owned and must outlive the window. With limitOffset an
  // offset beyond the source's end is moved to its end. A negative offset
  // counts as 0. Position 0, not growable.
  TPartialStream(TStream* source, std::int64_t offset, std::int64_t size, bool limitOffset);

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // Any position is allowed, also outside the window.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // The window's size. (SetSize is the base's and leaves the window alone.)
  std::int64_t GetSize() override { return FSize; }

  // Cut to what the source holds behind the offset.
  void SetWindowSize(std::int64_t size);

  bool Growable() const { return FGrowable; }
  void SetGrowable(bool growable) { FGrowable = growable; }
  TStream* Source() const { return FSource; }
  std::int64_t Offset() const { return FOffset; }

private:
  // Runs a transfer at the window's position with the source moved there,
  // and puts the source back also when the transfer raises.
  template <class Transfer>
  std::int64_t AtSource(std::int64_t count, Transfer transfer);

  std::int64_t FPosition = 0;
  bool FGrowable = false;
  TStream* FSource;
  std::int64_t FOffset;
  std::int64_t FSize = 0;
};
