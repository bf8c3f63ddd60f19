// An object's stored data as bytes at a document version, and such bytes
// read back into an object, for tests of the objects' stored forms.
#pragma once

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "slideshow/SlideShowObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

inline std::string StoredObjectData(TSlideShowObject* object, std::int32_t version) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
  stream->SetFileType(SlideShowFileType);
  stream->SetFileVersion(version);
  EXPECT_TRUE(object->WriteData(stream.get()));
  stream.reset();
  return std::string(static_cast<const char*>(memory->Memory()), std::size_t(memory->GetSize()));
}

inline bool ReadObjectDataAs(TSlideShowObject* object, const std::string& bytes, std::int32_t version) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  stream->SetFileType(SlideShowFileType);
  stream->SetFileVersion(version);
  return object->ReadData(stream.get());
}
