/*
 * Stores GUIDs and whole objects in a container stream. An object takes one sub-chunk: its kind as
 * GUID text, then whatever it saves itself. Reading finds that kind among the plugin factory's
 * singletons, has the match create a new object and lets that object load the rest.
 */
#include "framework/OrvStreamTools.h"

#include "framework/InterfaceFactoryTools.h"

void WriteGUID(IOrvStream* stream, const TGUID& guid) {
  auto bytes = guid.ToBytes();
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void ReadGUID(IOrvStream* stream, TGUID& guid) {
  std::uint8_t bytes[16];
  stream->ReadBuffer(bytes, sizeof bytes);
  guid = TGUID::FromBytes(bytes);
}

// The sub-chunk is written even when the object has no ident or cannot save itself; the result is
// then false.
bool WriteInterface(IOrvStream* stream, IInterface* object) {
  IPtr<IInterfaceIdent> ident = Query<IInterfaceIdent>(object);
  IPtr<IOrvStreamPersistent> persistent = Query<IOrvStreamPersistent>(object);
  stream->BeginWriteSubChunk();
  bool saved = false;
  try {
    stream->WriteString(ident ? GUIDToString(ident->GetIdent()) : std::string());
    if (persistent) saved = persistent->SaveToStream(stream);
  } catch (...) {
    // Closes the block before passing the error on, so begin and end calls stay paired.
    stream->EndWriteSubChunk();
    throw;
  }
  stream->EndWriteSubChunk();
  return saved && ident;
}

namespace {
IPtr<IInterface> CreateOfKind(const TGUID& kind) {
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  if (!plugins) return nullptr;
  IPtr<IInterfaceList> idents = plugins->GetSingletons(IIDOf<IInterfaceIdent>());
  for (int i = 0; i < idents->GetCount(); ++i) {
    IPtr<IInterfaceIdent> ident = idents->GetAs<IInterfaceIdent>(i);
    // The first singleton of this kind decides: if it is no ICreator, the answer is nil.
    if (!ident || ident->GetIdent() != kind) continue;
    IPtr<ICreator> creator = Query<ICreator>(ident);
    return creator ? creator->CreateInterface() : nullptr;
  }
  return nullptr;
}
}  // namespace

void ReadInterface(IOrvStream* stream, IPtr<IInterface>& object) {
  object = nullptr;
  stream->BeginReadSubChunk();
  try {
    TGUID kind;
    if (TGUID::TryParse(stream->GetString(), kind)) {
      IPtr<IInterface> created = CreateOfKind(kind);
      IPtr<IOrvStreamPersistent> persistent = Query<IOrvStreamPersistent>(created);
      if (persistent) {
        persistent->LoadFromStream(stream);
        // Set only after loading succeeds, so a failed load leaves nil.
        object = created;
      }
    }
  } catch (...) {
    stream->EndReadSubChunk();
    throw;
  }
  stream->EndReadSubChunk();
}
