#pragma once
// Settings classes and a registry folder shared by the settings tests.

#include "framework/OrvStream.h"
#include "framework/Properties.h"
#include "platform/Registry.h"
#include "TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Fields inside one sub-chunk, the usual form.
class TA : public TProperties {
  BV_CLASS(TA, TProperties)
public:
  std::int32_t Value = 0;
  std::string Name = "a";
  bool SaveToOrvStream(TOrvStream* stream) override {
    bool result = TProperties::SaveToOrvStream(stream);
    stream->BeginWriteSubChunk();
    stream->WriteInteger(Value);
    stream->WriteString(Name);
    stream->EndWriteSubChunk();
    return result;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    bool result = TProperties::LoadFromOrvStream(stream);
    stream->BeginReadSubChunk();
    Value = stream->GetInteger();
    Name = stream->GetString();
    stream->EndReadSubChunk();
    return result;
  }
};

class TB : public TProperties {
  BV_CLASS(TB, TProperties)
public:
  std::string Text = "b";
  bool SaveToOrvStream(TOrvStream* stream) override {
    bool result = TProperties::SaveToOrvStream(stream);
    stream->BeginWriteSubChunk();
    stream->WriteString(Text);
    stream->EndWriteSubChunk();
    return result;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    bool result = TProperties::LoadFromOrvStream(stream);
    stream->BeginReadSubChunk();
    Text = stream->GetString();
    stream->EndReadSubChunk();
    return result;
  }
};

class TBDerived : public TB {
  BV_CLASS(TBDerived, TB)
};

// Plain fields without a sub-chunk, so a cut value can be read partly; the
// second field exists only from file version 778 on.
class TGated : public TProperties {
  BV_CLASS(TGated, TProperties)
public:
  std::int32_t First = 0;
  std::int32_t Extra = 0;
  bool SaveToOrvStream(TOrvStream* stream) override {
    stream->WriteInteger(First);
    if (stream->GetFileVersion() >= 778) stream->WriteInteger(Extra);
    return true;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    First = stream->GetInteger();
    if (stream->GetFileVersion() >= 778) Extra = stream->GetInteger();
    return true;
  }
};

// Fails on demand: the load leaves a sub-chunk open before it raises.
class TFailing : public TProperties {
  BV_CLASS(TFailing, TProperties)
public:
  static inline bool FailSave = false;
  static inline bool FailLoad = false;
  std::int32_t Value = 0;
  bool SaveToOrvStream(TOrvStream* stream) override {
    stream->BeginWriteSubChunk();
    stream->WriteInteger(Value);
    if (FailSave) throw Exception("Schreiben misslungen");
    stream->EndWriteSubChunk();
    return true;
  }
  bool LoadFromOrvStream(TOrvStream* stream) override {
    stream->BeginReadSubChunk();
    Value = stream->GetInteger();
    if (FailLoad) throw Exception("Lesen misslungen");
    stream->EndReadSubChunk();
    return true;
  }
};

// Points the registry at a fresh folder for one test.
class TRegistryFolder {
public:
  TRegistryFolder() {
    setenv("BRISVUE_REGISTRY_DIR", FFolder.Path().c_str(), 1);
    ResetRegistryCache();
  }
  ~TRegistryFolder() {
    unsetenv("BRISVUE_REGISTRY_DIR");
    ResetRegistryCache();
  }
  TRegistryFolder(const TRegistryFolder&) = delete;
  TRegistryFolder& operator=(const TRegistryFolder&) = delete;

  // The program never writes the machine's hive: tests make it from the user's.
  void MoveUserHiveToMachine() {
    std::filesystem::rename(FFolder / "user.reg", FFolder / "machine.reg");
    ResetRegistryCache();
  }

private:
  TTempFolder FFolder;
};

}  // namespace
