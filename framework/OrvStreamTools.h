#pragma once
// GUIDs and interface objects in a container stream.
//
// An interface object is stored as a sub-chunk holding its kind's GUID as
// braced text, then its own data. It is read back through the kinds
// registered in the plug-in factory as singletons under IInterfaceIdent.

#include "framework/OrvStreamInt.h"

// The kind of a stored interface object.
struct IInterfaceIdent : IInterface {
  BV_GUID(IInterfaceIdent, "{E29ED39E-B3FA-480C-AB79-FBC230464A19}")
  virtual TGUID GetIdent() = 0;
};

struct IOrvStreamPersistent : IInterface {
  BV_GUID(IOrvStreamPersistent, "{1D3D7117-10A3-4503-A4FE-3804D394F37E}")
  virtual bool SaveToStream(IOrvStream* stream) = 0;
  virtual bool LoadFromStream(IOrvStream* stream) = 0;
};

void WriteGUID(IOrvStream* stream, const TGUID& guid);
void ReadGUID(IOrvStream* stream, TGUID& guid);

// Writes the object's kind and data in a sub-chunk, closed also when saving
// fails; answers what the object's SaveToStream answered. An object without
// a kind or without IOrvStreamPersistent answers False and writes an empty block.
bool WriteInterface(IOrvStream* stream, IInterface* object);
// Reads one stored interface object; nil when its kind is unknown (its data
// are skipped). The sub-chunk is closed in every case.
void ReadInterface(IOrvStream* stream, IPtr<IInterface>& object);
