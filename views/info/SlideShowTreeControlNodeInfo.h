#pragma once
// The expanded state of dragged tree nodes: which of the dragged objects
// had their node expanded, so a tree that takes the drop can show them the
// same way. It travels beside the object references of the same drag.
//
// Payload: a container of file type 1281, version 778, held in memory, with
// no chunks: the 32-byte header, then int32 N and N records of
//   expanded   1 byte, 0 or 1;
//   reference  4 bytes, the object's serial (0 for none).
// References are serials, never addresses: a reader resolves them among the
// live objects of the slideshow it acts on (see SlideShowObjectClipboardFormat.h).
// A record whose serial names no live object there is kept, with Object nil,
// so the list still has as many entries as the writer stored.
//
// Main thread only.

#include "framework/StreamDragDrop.h"
#include "framework/vcl/Object.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <vector>

class TOrvStreamWinTypes;
class TSlideShow;
class TSlideShowObject;

class TSlideShowTreeControlNodeInfo : public TObject {
  BV_CLASS(TSlideShowTreeControlNodeInfo, TObject)
public:
  TSlideShowTreeControlNodeInfo() = default;
  TSlideShowTreeControlNodeInfo(bool expanded, TSlideShowObject* object) : Expanded(expanded), Object(object) {}

  bool Expanded = false;
  // Not owned.
  TSlideShowObject* Object = nullptr;

  // The flag and the object's serial; False when the stream fails.
  bool SaveToStream(TOrvStreamWinTypes* stream);
  // Reads a record and resolves its serial among the live objects of
  // slideShow (nil: among all live slideshow objects of this process).
  // False when the stream fails; the fields are then unchanged.
  bool LoadFromStream(TOrvStreamWinTypes* stream, TSlideShow* slideShow);
};

// Owns its node infos.
class TSlideShowTreeControlNodeInfoList : public TObject {
  BV_CLASS(TSlideShowTreeControlNodeInfoList, TObject)
public:
  TSlideShowTreeControlNodeInfoList() = default;

  // Takes ownership; answers the index.
  int Add(TSlideShowTreeControlNodeInfo* info);
  int Add(bool expanded, TSlideShowObject* object);
  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Out of range raises EListError.
  TSlideShowTreeControlNodeInfo* Items(int index) const;
  // The first node info of object; nil when there is none.
  TSlideShowTreeControlNodeInfo* Find(TSlideShowObject* object) const;
  void Clear() { FItems.clear(); }

  // N, then every node info; False when the stream fails.
  bool SaveToStream(TOrvStreamWinTypes* stream);
  // Empties the list, then reads N and N node infos. False for a negative N
  // or when the stream fails; the node infos read until then stay.
  bool LoadFromStream(TOrvStreamWinTypes* stream, TSlideShow* slideShow);

private:
  std::vector<TOwnedObject<TSlideShowTreeControlNodeInfo>> FItems;
};

// --- the payload (any memory stream; the writer replaces what it held) ---

// A nil list is written as an empty one. False (and an empty stream) when
// writing fails.
bool WriteNodeInfoPayload(TMemoryStream* stream, TSlideShowTreeControlNodeInfoList* list);
// A new list read from the payload, its references resolved in slideShow
// (see LoadFromStream); nil for an empty stream or a list that fails to
// read. A damaged header raises EOrvError.
TOwnedObject<TSlideShowTreeControlNodeInfoList> ReadNodeInfoPayload(TMemoryStream* stream, TSlideShow* slideShow);

// --- the formats ---

class TSlideShowTreeControlNodeInfoClipboardFormat : public TCustomStreamClipboardFormat {
  BV_CLASS(TSlideShowTreeControlNodeInfoClipboardFormat, TCustomStreamClipboardFormat)
public:
  TSlideShowTreeControlNodeInfoClipboardFormat() = default;
  std::uint16_t GetClipboardFormat() override;
  bool SetNodeInfoList(TSlideShowTreeControlNodeInfoList* list) { return WriteNodeInfoPayload(Stream(), list); }
  TOwnedObject<TSlideShowTreeControlNodeInfoList> GetNodeInfoList(TSlideShow* slideShow) {
    return ReadNodeInfoPayload(Stream(), slideShow);
  }
};

class TSlideShowTreeControlNodeInfoDataFormat : public TCustomStreamDataFormat {
  BV_CLASS(TSlideShowTreeControlNodeInfoDataFormat, TCustomStreamDataFormat)
public:
  TSlideShowTreeControlNodeInfoDataFormat() = default;
  bool SetNodeInfoList(TSlideShowTreeControlNodeInfoList* list) { return WriteNodeInfoPayload(Stream(), list); }
  TOwnedObject<TSlideShowTreeControlNodeInfoList> GetNodeInfoList(TSlideShow* slideShow) {
    return ReadNodeInfoPayload(Stream(), slideShow);
  }
};

// Pairs the data format with its clipboard format in the format map, and
// takes the pair out again.
void InitializeSlideShowTreeControlNodeInfo();
void FinalizeSlideShowTreeControlNodeInfo();
