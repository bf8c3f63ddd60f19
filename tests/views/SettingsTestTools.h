#pragma once
// Stored bytes of settings written out by hand, the stored form of a
// settings object, a scoped environment variable and a registry folder of
// its own for one test.

#include "framework/ProgramPropertiesUnit.h"
#include "framework/Properties.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace viewstest {

using Bytes = std::vector<std::uint8_t>;

// Little-endian builder of stored values.
struct TStored {
  Bytes Data;

  TStored& Bool(bool value) { return Byte(value ? 1 : 0); }
  TStored& Byte(std::uint8_t value) {
    Data.push_back(value);
    return *this;
  }
  TStored& I32(std::int32_t value) {
    for (int i = 0; i < 4; ++i) Data.push_back(std::uint8_t(std::uint32_t(value) >> (8 * i)));
    return *this;
  }
  TStored& F64(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i) Data.push_back(std::uint8_t(bits >> (8 * i)));
    return *this;
  }
  TStored& Str(const std::string& text) {
    I32(std::int32_t(text.size()));
    Data.insert(Data.end(), text.begin(), text.end());
    return *this;
  }
  TStored& Add(const TStored& other) {
    Data.insert(Data.end(), other.Data.begin(), other.Data.end());
    return *this;
  }
  // A sub-chunk: its length (counting the 4 length bytes), then the content.
  TStored& Sub(const TStored& content) {
    I32(std::int32_t(4 + content.Data.size()));
    return Add(content);
  }
};

// What the settings write through a container without a header, as the
// program-wide list stores them in the registry.
inline Bytes StoredForm(TProperties* properties) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  EXPECT_TRUE(properties->SaveToStream(memory.get(), ProgramPropertiesFileType, ProgramPropertiesFileVersion));
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return Bytes(data, data + memory->GetSize());
}

// Reads the bytes into the settings; answers what the settings answered.
inline bool LoadStored(TProperties* properties, const Bytes& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  memory->SetPosition(0);
  return properties->LoadFromStream(memory.get(), ProgramPropertiesFileType, ProgramPropertiesFileVersion);
}

// Sets (or, with nullptr, removes) an environment variable until the end of the scope.
class TScopedEnvironment {
public:
  TScopedEnvironment(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TScopedEnvironment() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

private:
  const char* FName;
  std::optional<std::string> FOld;
};

// Points the registry at a fresh folder until the end of the scope.
class TScopedRegistryFolder {
public:
  TScopedRegistryFolder() {
    char pattern[] = "/tmp/bvviewsregXXXXXX";
    FFolder = mkdtemp(pattern);
    setenv("BRISVUE_REGISTRY_DIR", FFolder.c_str(), 1);
    ResetRegistryCache();
  }
  ~TScopedRegistryFolder() {
    unsetenv("BRISVUE_REGISTRY_DIR");
    ResetRegistryCache();
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  TScopedRegistryFolder(const TScopedRegistryFolder&) = delete;
  TScopedRegistryFolder& operator=(const TScopedRegistryFolder&) = delete;

private:
  std::string FFolder;
};

}  // namespace viewstest
