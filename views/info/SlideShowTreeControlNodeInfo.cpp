/*
 * Stores which dragged tree nodes were expanded and turns that into a byte stream and back.
 * Writing goes from the payload function through the list to each record, and reading takes the
 * same path in reverse. Objects cross the stream as serials and are looked up again on arrival.
 * Stream exceptions inside records and lists become a False result, which the payload functions
 * turn into an emptied stream or a nil list.
 */
#include "views/info/SlideShowTreeControlNodeInfo.h"

#include "framework/ClipboardFormats.h"
#include "framework/OrvStream.h"
#include "framework/vcl/InterfaceList.h"
#include "slideshow/ObjectSerials.h"
#include "slideshow/SlideShowObject.h"

#include <string>

namespace {

// One byte for the flag plus four for the serial; it must follow any change to what a record
// writes.
constexpr std::int64_t kRecordSize = 5;

// The cast turns away a serial that now names some other kind of object, and an object of another
// slideshow counts as not found. A nil slideShow skips that last test.
TSlideShowObject* LiveObjectOf(TObjectSerial serial, TSlideShow* slideShow) {
  if (serial == NoObjectSerial) return nullptr;
  auto* obj = dynamic_cast<TSlideShowObject*>(FindObjectBySerial(serial));
  if (obj == nullptr || (slideShow != nullptr && obj->GetSlideShow() != slideShow)) return nullptr;
  return obj;
}

}  // namespace

// --- node info ---

bool TSlideShowTreeControlNodeInfo::SaveToStream(TOrvStreamWinTypes* stream) {
  try {
    stream->WriteBoolean(Expanded);
    stream->WriteCardinal(Object ? Object->GetSerial() : NoObjectSerial);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TSlideShowTreeControlNodeInfo::LoadFromStream(TOrvStreamWinTypes* stream, TSlideShow* slideShow) {
  try {
    // Both values are read into locals first, so a stream that ends after the flag leaves the
    // fields as they were.
    const bool expanded = stream->GetBoolean();
    const TObjectSerial serial = stream->GetCardinal();
    Expanded = expanded;
    Object = LiveObjectOf(serial, slideShow);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// --- list ---

int TSlideShowTreeControlNodeInfoList::Add(TSlideShowTreeControlNodeInfo* info) {
  FItems.emplace_back(info);
  return GetCount() - 1;
}

int TSlideShowTreeControlNodeInfoList::Add(bool expanded, TSlideShowObject* object) {
  return Add(NewObject<TSlideShowTreeControlNodeInfo>(expanded, object));
}

TSlideShowTreeControlNodeInfo* TSlideShowTreeControlNodeInfoList::Items(int index) const {
  if (index < 0 || index >= GetCount())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  return FItems[static_cast<std::size_t>(index)].get();
}

TSlideShowTreeControlNodeInfo* TSlideShowTreeControlNodeInfoList::Find(TSlideShowObject* object) const {
  // Records whose object could not be resolved hold nil, so a search for nil would otherwise match
  // the first of them.
  if (object == nullptr) return nullptr;
  for (const auto& info : FItems)
    if (info->Object == object) return info.get();
  return nullptr;
}

bool TSlideShowTreeControlNodeInfoList::SaveToStream(TOrvStreamWinTypes* stream) {
  try {
    stream->WriteInteger(GetCount());
  } catch (const Exception&) {
    return false;
  }
  for (const auto& info : FItems)
    if (!info->SaveToStream(stream)) return false;
  return true;
}

bool TSlideShowTreeControlNodeInfoList::LoadFromStream(TOrvStreamWinTypes* stream, TSlideShow* slideShow) {
  // Clearing comes before the first read, so even a failure on the count leaves no old entries
  // behind.
  Clear();
  std::int32_t count = 0;
  try {
    count = stream->GetInteger();
  } catch (const Exception&) {
    return false;
  }
  if (count < 0) return false;
  // Room only for what the stream can hold: a forged count must not
  // allocate. A short stream still gives the records it has.
  try {
    // The product is taken in 64 bits: a count of 500000000 gives 2500000000 bytes, too many for
    // an int32. A failed check only skips the reserve, and the loop then stops at the first record
    // it cannot read.
    stream->CheckRemaining(std::int64_t(count) * kRecordSize);
    FItems.reserve(static_cast<std::size_t>(count));
  } catch (const Exception&) {
  }
  for (std::int32_t i = 0; i < count; ++i) {
    TOwnedObject<TSlideShowTreeControlNodeInfo> info(NewObject<TSlideShowTreeControlNodeInfo>());
    if (!info->LoadFromStream(stream, slideShow)) return false;
    FItems.push_back(std::move(info));
  }
  return true;
}

// --- payload ---

bool WriteNodeInfoPayload(TMemoryStream* stream, TSlideShowTreeControlNodeInfoList* list) {
  stream->SetSize(0);
  try {
    TOwnedObject<TOrvStreamWinTypes> writer(NewObject<TOrvStreamWinTypes>(stream, omCreate));
    writer->SetFileType(SlideShowFileType);
    writer->SetFileVersion(SlideShowFileVersion);
    bool written = true;
    if (list != nullptr) {
      written = list->SaveToStream(writer.get());
    } else {
      writer->WriteInteger(0);
    }
    if (!written) {
      // The writer is destroyed before the stream is emptied, so it no longer works on the stream
      // when the size changes.
      writer.reset();
      stream->SetSize(0);
      return false;
    }
    // Closing stays inside the try, so a failure here also empties the stream and answers False.
    writer->Close();
    return true;
  } catch (const Exception&) {
    stream->SetSize(0);
    return false;
  }
}

TOwnedObject<TSlideShowTreeControlNodeInfoList> ReadNodeInfoPayload(TMemoryStream* stream, TSlideShow* slideShow) {
  // This call stands outside any try, so an exception for a bad header reaches the caller.
  TOwnedObject<TOrvStreamWinTypes> reader = CreatePayloadReader(stream);
  if (!reader) return nullptr;
  TOwnedObject<TSlideShowTreeControlNodeInfoList> list(NewObject<TSlideShowTreeControlNodeInfoList>());
  // A damaged payload gives nothing rather than part of a list.
  if (!list->LoadFromStream(reader.get(), slideShow)) return nullptr;
  return list;
}

// --- formats ---

std::uint16_t TSlideShowTreeControlNodeInfoClipboardFormat::GetClipboardFormat() {
  return ClipboardFormatIds[pcfTreeControlNodeInfo];
}

void InitializeSlideShowTreeControlNodeInfo() {
  RegisterFormatPair(ClassOf<TSlideShowTreeControlNodeInfoDataFormat>(),
                     ClassOf<TSlideShowTreeControlNodeInfoClipboardFormat>());
}

void FinalizeSlideShowTreeControlNodeInfo() {
  UnregisterFormatPair(ClassOf<TSlideShowTreeControlNodeInfoDataFormat>(),
                       ClassOf<TSlideShowTreeControlNodeInfoClipboardFormat>());
}
