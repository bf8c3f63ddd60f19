#pragma once
// The program's clipboard and drag formats of slideshow objects, object
// references, the sending instance, the source slideshow and tool-box
// presets: their payloads and the format classes that carry them.
//
// Every payload is a container of file type 1281, version 778, held in
// memory: the 32-byte header, then
//   object list      a list chunk 1026 with its count and the objects, as
//                    the object-list writer stores them (the clipboard copy
//                    and paste use this payload too);
//   references       int32 N, then N 4-byte object serials in list order;
//   instance         4 bytes: the sending instance's id (its process id,
//                    which also ends the names of the two per-instance
//                    formats);
//   source slideshow 4 bytes: the serial of the slideshow the objects
//                    belong to, 0 when none;
//   tool-box preset  the preset's chunks.
// References are serials, never addresses: a reader looks them up among the
// live objects of the slideshow it acts on and drops the others, so data
// from another process or a forged drop can name nothing else.
//
// Readers check the header (magic, sizes against the bytes there are) and
// every count against the bytes left before they allocate. An empty payload
// gives nil or 0; damaged data raise EOrvError (a wrong magic -4 "Keine
// Orv-Datei!") or give nil, never more. Main thread only.

#include "framework/StreamDragDrop.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/ToolBoxPreset.h"

#include <cstdint>
#include <functional>
#include <vector>

class TSlideShow;

// --- payloads (any memory stream; writers replace what it held) ---

// False when an object fails to write (the stream is then empty).
bool WriteObjectListPayload(TMemoryStream* stream, TSlideShowObjectList* list);
// The objects as new copies in a new owning list (empty when the payload
// holds none); nil for an empty stream or a damaged object list.
TOwnedObject<TSlideShowObjectList> ReadObjectListPayload(TMemoryStream* stream);

void WriteObjectRefPayload(TMemoryStream* stream, TSlideShowObjectList* list);
// The serials as stored; empty for an empty stream.
std::vector<TObjectSerial> ReadObjectRefSerials(TMemoryStream* stream);
// A new non-owning list of the referenced objects that live in slideShow, in
// the payload's order, each once; nil for an empty stream.
TOwnedObject<TSlideShowObjectList> ReadObjectRefPayload(TMemoryStream* stream, TSlideShow* slideShow);

void WriteApplicationHandlePayload(TMemoryStream* stream, std::uint32_t handle);
// 0 for an empty stream.
std::uint32_t ReadApplicationHandlePayload(TMemoryStream* stream);

// Stores slideShow's serial, 0 for nil.
void WriteSlideShowPointerPayload(TMemoryStream* stream, TSlideShow* slideShow);
// The stored serial; 0 for an empty stream.
TObjectSerial ReadSlideShowSerialPayload(TMemoryStream* stream);

// The preset as its own SaveToStream stores it (or as ToolBoxPresetWriter
// does, when set). A nil preset or a failed write leaves the stream empty
// and answers False.
bool WriteToolBoxPresetPayload(TMemoryStream* stream, TToolBoxPreset* preset);
// A new preset read from the payload; nil for an empty stream, a container
// of another file type or an older version, or a preset that fails to read.
TOwnedObject<TToolBoxPreset> ReadToolBoxPresetPayload(TMemoryStream* stream);

// Writes a preset's chunks into an open container; False when it failed.
// Empty (the default): the preset's own writer. Seed writers set one that
// writes a particular form.
using TToolBoxPresetWriter = std::function<bool(TToolBoxPreset* preset, TOrvStreamWinTypes* stream)>;
extern TToolBoxPresetWriter ToolBoxPresetWriter;

// This instance's id as the instance format carries it (the process id).
std::uint32_t CurrentApplicationHandle();

// --- format 1: the objects themselves ---

class TSlideShowObjectClipboardFormat : public TCustomStreamClipboardFormat {
  BV_CLASS(TSlideShowObjectClipboardFormat, TCustomStreamClipboardFormat)
public:
  TSlideShowObjectClipboardFormat() = default;
  std::uint16_t GetClipboardFormat() override;
  bool SetObjects(TSlideShowObjectList* list) { return WriteObjectListPayload(Stream(), list); }
  bool SetObject(TSlideShowObject* obj);
  TOwnedObject<TSlideShowObjectList> GetObjects() { return ReadObjectListPayload(Stream()); }
};

class TSlideShowObjectDataFormat : public TCustomStreamDataFormat {
  BV_CLASS(TSlideShowObjectDataFormat, TCustomStreamDataFormat)
public:
  TSlideShowObjectDataFormat() = default;
  bool SetObjects(TSlideShowObjectList* list) { return WriteObjectListPayload(Stream(), list); }
  bool SetObject(TSlideShowObject* obj);
  TOwnedObject<TSlideShowObjectList> GetObjects() { return ReadObjectListPayload(Stream()); }
};

// --- format 2: references to objects of this instance ---

class TSlideShowObjectRefClipboardFormat : public TCustomStreamClipboardFormat {
  BV_CLASS(TSlideShowObjectRefClipboardFormat, TCustomStreamClipboardFormat)
public:
  TSlideShowObjectRefClipboardFormat() = default;
  std::uint16_t GetClipboardFormat() override;
  void SetObjectRefs(TSlideShowObjectList* list) { WriteObjectRefPayload(Stream(), list); }
  TOwnedObject<TSlideShowObjectList> GetObjectRefs(TSlideShow* slideShow) {
    return ReadObjectRefPayload(Stream(), slideShow);
  }
};

class TSlideShowObjectRefDataFormat : public TCustomStreamDataFormat {
  BV_CLASS(TSlideShowObjectRefDataFormat, TCustomStreamDataFormat)
public:
  TSlideShowObjectRefDataFormat() = default;
  void SetObjectRefs(TSlideShowObjectList* list) { WriteObjectRefPayload(Stream(), list); }
  TOwnedObject<TSlideShowObjectList> GetObjectRefs(TSlideShow* slideShow) {
    return ReadObjectRefPayload(Stream(), slideShow);
  }
};

// --- format 3: the sending instance ---

class TApplicationHandleClipboardFormat : public TCustomStreamClipboardFormat {
  BV_CLASS(TApplicationHandleClipboardFormat, TCustomStreamClipboardFormat)
public:
  TApplicationHandleClipboardFormat() = default;
  std::uint16_t GetClipboardFormat() override;
  void SetApplicationHandle(std::uint32_t handle) { WriteApplicationHandlePayload(Stream(), handle); }
  std::uint32_t GetApplicationHandle() { return ReadApplicationHandlePayload(Stream()); }
};

class TApplicationHandleDataFormat : public TCustomStreamDataFormat {
  BV_CLASS(TApplicationHandleDataFormat, TCustomStreamDataFormat)
public:
  TApplicationHandleDataFormat() = default;
  void SetApplicationHandle(std::uint32_t handle) { WriteApplicationHandlePayload(Stream(), handle); }
  std::uint32_t GetApplicationHandle() { return ReadApplicationHandlePayload(Stream()); }
};

// --- format 4: the source slideshow ---

// GetSlideShowPointer answers slideShow when the payload names it, else
// nil: a reader can only learn whether the drag came from its own document.
class TSlideShowPointerClipboardFormat : public TCustomStreamClipboardFormat {
  BV_CLASS(TSlideShowPointerClipboardFormat, TCustomStreamClipboardFormat)
public:
  TSlideShowPointerClipboardFormat() = default;
  std::uint16_t GetClipboardFormat() override;
  void SetSlideShowPointer(TSlideShow* slideShow) { WriteSlideShowPointerPayload(Stream(), slideShow); }
  TObjectSerial GetSlideShowSerial() { return ReadSlideShowSerialPayload(Stream()); }
  TSlideShow* GetSlideShowPointer(TSlideShow* slideShow);
};

class TSlideShowPointerDataFormat : public TCustomStreamDataFormat {
  BV_CLASS(TSlideShowPointerDataFormat, TCustomStreamDataFormat)
public:
  TSlideShowPointerDataFormat() = default;
  void SetSlideShowPointer(TSlideShow* slideShow) { WriteSlideShowPointerPayload(Stream(), slideShow); }
  TObjectSerial GetSlideShowSerial() { return ReadSlideShowSerialPayload(Stream()); }
  TSlideShow* GetSlideShowPointer(TSlideShow* slideShow);
};

// --- format 6: a tool-box preset ---

class TToolBoxPresetClipboardFormat : public TCustomStreamClipboardFormat {
  BV_CLASS(TToolBoxPresetClipboardFormat, TCustomStreamClipboardFormat)
public:
  TToolBoxPresetClipboardFormat() = default;
  std::uint16_t GetClipboardFormat() override;
  bool SetPreset(TToolBoxPreset* preset) { return WriteToolBoxPresetPayload(Stream(), preset); }
  TOwnedObject<TToolBoxPreset> GetPreset() { return ReadToolBoxPresetPayload(Stream()); }
};

class TToolBoxPresetDataFormat : public TCustomStreamDataFormat {
  BV_CLASS(TToolBoxPresetDataFormat, TCustomStreamDataFormat)
public:
  TToolBoxPresetDataFormat() = default;
  bool SetPreset(TToolBoxPreset* preset) { return WriteToolBoxPresetPayload(Stream(), preset); }
  TOwnedObject<TToolBoxPreset> GetPreset() { return ReadToolBoxPresetPayload(Stream()); }
};

// Pairs each data format with its clipboard format in the format map;
// finalizing takes them out in reverse.
void InitializeSlideShowObjectClipboardFormat();
void FinalizeSlideShowObjectClipboardFormat();
