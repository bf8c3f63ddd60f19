#pragma once
// The program's own byte-stream interface, by which streams cross module and
// interface boundaries, and its relatives.

#include "framework/ModuleInstance.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/Stream.h"

#include <cstdint>
#include <string>

struct IStream : IInterface {
  BV_GUID(IStream, "{732CCCF4-1682-4C92-A086-C925281EED4F}")
  // Answers the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Exactly count bytes, or EReadError / EWriteError.
  virtual void ReadBuffer(void* buffer, std::int64_t count) = 0;
  virtual void WriteBuffer(const void* buffer, std::int64_t count) = 0;
  // Copies count bytes from the source's position; 0 copies the source's
  // whole content from its start. Answers the count copied.
  virtual std::int64_t CopyFrom(IStream* source, std::int64_t count) = 0;
  virtual std::int64_t GetPosition() = 0;
  virtual void SetPosition(std::int64_t position) = 0;
  virtual void SetSize(std::int64_t newSize) = 0;
  virtual std::int64_t GetSize() = 0;
};

struct IMemoryStream : IStream {
  BV_GUID(IMemoryStream, "{A5168D8D-C87E-4374-8DF3-B24AA7F15C1F}")
  // The memory block; valid until the stream's size changes.
  virtual void* GetMemory() = 0;
};

// A read-only stream over a resource of a module.
struct IResourceStream : IStream {
  BV_GUID(IResourceStream, "{A178BDA1-E8C6-4271-9492-413B071F913D}")
  // Both answer True when the resource was found and loaded.
  virtual bool LoadFromResourceID(TModuleHandle module, std::int32_t id, const std::string& resourceType) = 0;
  virtual bool LoadFromResourceName(TModuleHandle module, const std::string& name,
                                    const std::string& resourceType) = 0;
};

// A window onto a part of another stream.
struct IPartialStream : IStream {
  BV_GUID(IPartialStream, "{F9AA7C47-6091-4CC5-B150-BB075781B239}")
};

// Reaches the class-library stream object behind an interface.
struct IStreamAccess : IInterface {
  BV_GUID(IStreamAccess, "{7211DA19-771F-422F-A7A1-B26112D84241}")
  // The stream underneath; nil when there is none.
  virtual TStream* GetStream() = 0;
};
