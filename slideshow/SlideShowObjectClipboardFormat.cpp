/*
 * Turns slideshow objects, object references, the instance id, the source slideshow and tool-box
 * presets into memory-stream payloads and back. Free functions do this on a bare TMemoryStream,
 * and the clipboard and data class of a format share them, so both sides agree on the bytes.
 * Writing goes through WritePayload, which leaves an empty stream on failure; reading starts at
 * CreatePayloadReader, where a null reader means there is no data. References are resolved only
 * against the slideshow the caller passes in. InitializeSlideShowObjectClipboardFormat has to run
 * before the format map knows the class pairs.
 */
#include "slideshow/SlideShowObjectClipboardFormat.h"

#include "framework/ClipboardFormats.h"
#include "slideshow/SlideShow.h"

#include <unistd.h>

#include <algorithm>
#include <unordered_set>

TToolBoxPresetWriter ToolBoxPresetWriter;

namespace {

// Writes a fresh payload: the header with the program's type and version,
// then what content writes, then the final header. The stream is empty
// again when content answers False or anything raises.
template <class TContent>
bool WritePayload(TMemoryStream* stream, TContent content) {
  stream->SetSize(0);
  try {
    TOwnedObject<TOrvStreamWinTypes> writer(NewObject<TOrvStreamWinTypes>(stream, omCreate));
    writer->SetFileType(SlideShowFileType);
    writer->SetFileVersion(SlideShowFileVersion);
    if (!content(writer.get())) {
      // The writer is destroyed before the stream is emptied, so nothing it may still do on
      // destruction can land after the truncation.
      writer.reset();
      stream->SetSize(0);
      return false;
    }
    // Closing inside the try block means that a failure while the header is finished also empties
    // the stream.
    writer->Close();
    return true;
  } catch (...) {
    // Unwinding has already destroyed writer here, so the order is the same as in the False path.
    stream->SetSize(0);
    throw;
  }
}

// The 4-byte value behind the header; 0 for an empty stream.
std::uint32_t ReadSingleValue(TMemoryStream* stream) {
  TOwnedObject<TOrvStreamWinTypes> reader = CreatePayloadReader(stream);
  if (!reader) return 0;
  // A header with fewer than 4 bytes behind it is refused before the value is read.
  reader->CheckRemaining(4);
  return reader->GetCardinal();
}

// Resolves a serial in two steps: the cast turns a null lookup and an object of another type alike
// into null, then the slideshow test drops objects that live in a different slideshow.
TSlideShowObject* LiveObjectOf(TObjectSerial serial, TSlideShow* slideShow) {
  if (serial == NoObjectSerial || slideShow == nullptr) return nullptr;
  auto* obj = dynamic_cast<TSlideShowObject*>(FindObjectBySerial(serial));
  if (obj == nullptr || obj->GetSlideShow() != slideShow) return nullptr;
  return obj;
}

std::uint16_t FormatId(TProgramClipboardFormat format) { return ClipboardFormatIds[format]; }

}  // namespace

// --- format 1 ---

bool WriteObjectListPayload(TMemoryStream* stream, TSlideShowObjectList* list) {
  // The stream is emptied here too, so a refused write never leaves the previous payload behind.
  if (list == nullptr) {
    stream->SetSize(0);
    return false;
  }
  return WritePayload(stream, [&](TOrvStreamWinTypes*) {
    // The list goes through a second writer without a header of its own, so
    // the header counts no chunks; readers go by the list chunk.
    TOwnedObject<TOrvStreamWinTypes> content(NewObject<TOrvStreamWinTypes>(stream, omEmbedded));
    // The result is held until content is closed; a False then makes WritePayload empty the
    // stream, including what the inner writer put there.
    const bool written = list->WriteList(content.get());
    content->Close();
    return written;
  });
}

TOwnedObject<TSlideShowObjectList> ReadObjectListPayload(TMemoryStream* stream) {
  TOwnedObject<TOrvStreamWinTypes> reader = CreatePayloadReader(stream);
  if (!reader) return nullptr;
  // The list owns what it reads, so the nullptr return below also frees objects read before the
  // failure.
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, true));
  std::int32_t flags = 0;
  std::int32_t chunks = 0;
  if (list->ReadList(reader.get(), 0, -1, flags, chunks, false, false, false, -1) < 0) return nullptr;
  return list;
}

bool TSlideShowObjectClipboardFormat::SetObject(TSlideShowObject* obj) {
  // Wrapped in a list that leaves the object where it is.
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
  // For a null obj the list is empty but not null, so the call goes through the list writer and
  // not through the null branch of WriteObjectListPayload.
  if (obj != nullptr) list->Add(obj);
  return SetObjects(list.get());
}

bool TSlideShowObjectDataFormat::SetObject(TSlideShowObject* obj) {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
  if (obj != nullptr) list->Add(obj);
  return SetObjects(list.get());
}

// --- format 2 ---

void WriteObjectRefPayload(TMemoryStream* stream, TSlideShowObjectList* list) {
  WritePayload(stream, [&](TOrvStreamWinTypes* writer) {
    // A null list is written as count 0. The stream is then not empty, and ReadObjectRefPayload
    // answers an empty list, not null.
    const int count = list ? list->GetCount() : 0;
    writer->WriteInteger(count);
    for (int i = 0; i < count; ++i) {
      TSlideShowObject* obj = list->Items(i);
      // A null item still takes its 4 bytes, which keeps the count true: 3 items always give 4 +
      // 12 = 16 bytes behind the header. LiveObjectOf drops the NoObjectSerial on reading.
      writer->WriteCardinal(obj ? obj->GetSerial() : NoObjectSerial);
    }
    return true;
  });
}

std::vector<TObjectSerial> ReadObjectRefSerials(TMemoryStream* stream) {
  std::vector<TObjectSerial> serials;
  TOwnedObject<TOrvStreamWinTypes> reader = CreatePayloadReader(stream);
  if (!reader) return serials;
  reader->CheckRemaining(4);
  const std::int32_t count = reader->GetInteger();
  if (count < 0) throw EOrvError(orvWrongFormat);
  // The product is formed in 64 bits. A count of 1073741824 needs 4294967296 bytes, which 32-bit
  // arithmetic would wrap to 0 and let through to the reserve below.
  reader->CheckRemaining(std::int64_t(count) * 4);
  serials.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) serials.push_back(reader->GetCardinal());
  return serials;
}

TOwnedObject<TSlideShowObjectList> ReadObjectRefPayload(TMemoryStream* stream, TSlideShow* slideShow) {
  // This test must come first, because ReadObjectRefSerials answers an empty vector both for an
  // empty stream and for a stored count of 0.
  if (stream->GetSize() <= 0) return nullptr;
  const std::vector<TObjectSerial> serials = ReadObjectRefSerials(stream);
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
  // A payload naming one object twice must not make a caller move or delete
  // it twice.
  std::unordered_set<TObjectSerial> taken;
  for (TObjectSerial serial : serials) {
    TSlideShowObject* obj = LiveObjectOf(serial, slideShow);
    // insert().second is true only the first time a serial is seen, so live serials 7, 9, 7 give
    // the objects 7, 9.
    if (obj != nullptr && taken.insert(serial).second) list->Add(obj);
  }
  return list;
}

// --- format 3 ---

void WriteApplicationHandlePayload(TMemoryStream* stream, std::uint32_t handle) {
  WritePayload(stream, [&](TOrvStreamWinTypes* writer) {
    writer->WriteCardinal(handle);
    return true;
  });
}

std::uint32_t ReadApplicationHandlePayload(TMemoryStream* stream) { return ReadSingleValue(stream); }

std::uint32_t CurrentApplicationHandle() { return static_cast<std::uint32_t>(getpid()); }

// --- format 4 ---

void WriteSlideShowPointerPayload(TMemoryStream* stream, TSlideShow* slideShow) {
  WritePayload(stream, [&](TOrvStreamWinTypes* writer) {
    writer->WriteCardinal(slideShow ? slideShow->GetSerial() : NoObjectSerial);
    return true;
  });
}

TObjectSerial ReadSlideShowSerialPayload(TMemoryStream* stream) { return ReadSingleValue(stream); }

namespace {
TSlideShow* SlideShowIfNamed(TObjectSerial serial, TSlideShow* slideShow) {
  // A payload written without a slideshow holds NoObjectSerial and therefore matches no slideshow.
  if (slideShow == nullptr || serial == NoObjectSerial || serial != slideShow->GetSerial()) return nullptr;
  return slideShow;
}
}  // namespace

TSlideShow* TSlideShowPointerClipboardFormat::GetSlideShowPointer(TSlideShow* slideShow) {
  return SlideShowIfNamed(GetSlideShowSerial(), slideShow);
}

TSlideShow* TSlideShowPointerDataFormat::GetSlideShowPointer(TSlideShow* slideShow) {
  return SlideShowIfNamed(GetSlideShowSerial(), slideShow);
}

// --- format 6 ---

bool WriteToolBoxPresetPayload(TMemoryStream* stream, TToolBoxPreset* preset) {
  if (preset == nullptr) {
    stream->SetSize(0);
    return false;
  }
  return WritePayload(stream, [&](TOrvStreamWinTypes* writer) {
    return ToolBoxPresetWriter ? ToolBoxPresetWriter(preset, writer) : preset->SaveToStream(writer);
  });
}

TOwnedObject<TToolBoxPreset> ReadToolBoxPresetPayload(TMemoryStream* stream) {
  TOwnedObject<TOrvStreamWinTypes> reader = CreatePayloadReader(stream);
  if (!reader) return nullptr;
  // The test a preset file must pass.
  if (reader->GetFileType() != SlideShowFileType || reader->GetFileVersion() < OldestToolBoxPresetVersion)
    return nullptr;
  TOwnedObject<TToolBoxPreset> preset(NewObject<TToolBoxPreset>());
  // A preset that fails halfway is freed by its TOwnedObject and never reaches the caller.
  if (!preset->LoadFromStream(reader.get())) return nullptr;
  return preset;
}

// --- identifiers ---

std::uint16_t TSlideShowObjectClipboardFormat::GetClipboardFormat() { return FormatId(pcfSlideShowObjectList); }
std::uint16_t TSlideShowObjectRefClipboardFormat::GetClipboardFormat() { return FormatId(pcfSlideShowObjectRefList); }
std::uint16_t TApplicationHandleClipboardFormat::GetClipboardFormat() { return FormatId(pcfApplicationHandle); }
std::uint16_t TSlideShowPointerClipboardFormat::GetClipboardFormat() { return FormatId(pcfSlideShowPointer); }
std::uint16_t TToolBoxPresetClipboardFormat::GetClipboardFormat() { return FormatId(pcfToolBoxPreset); }

// --- the format map ---

namespace {
struct TPairing {
  const TClass* DataFormat;
  const TClass* ClipboardFormat;
};

// The one table behind registering and unregistering: a new row takes part in both without further
// changes, since count comes from the array. Being a local static, it is filled on the first call
// and not during static initialization.
const TPairing* Pairings(std::size_t& count) {
  static const TPairing pairings[] = {
      {ClassOf<TSlideShowObjectDataFormat>(), ClassOf<TSlideShowObjectClipboardFormat>()},
      {ClassOf<TSlideShowObjectRefDataFormat>(), ClassOf<TSlideShowObjectRefClipboardFormat>()},
      {ClassOf<TApplicationHandleDataFormat>(), ClassOf<TApplicationHandleClipboardFormat>()},
      {ClassOf<TSlideShowPointerDataFormat>(), ClassOf<TSlideShowPointerClipboardFormat>()},
      {ClassOf<TToolBoxPresetDataFormat>(), ClassOf<TToolBoxPresetClipboardFormat>()},
  };
  count = std::size(pairings);
  return pairings;
}
}  // namespace

void InitializeSlideShowObjectClipboardFormat() {
  std::size_t count = 0;
  const TPairing* pairings = Pairings(count);
  for (std::size_t i = 0; i < count; ++i) RegisterFormatPair(pairings[i].DataFormat, pairings[i].ClipboardFormat);
}

void FinalizeSlideShowObjectClipboardFormat() {
  std::size_t count = 0;
  const TPairing* pairings = Pairings(count);
  // The index is unsigned, so it is tested before it is decremented: for a count of 5 the loop
  // visits 4 down to 0 and stops without using a wrapped index.
  for (std::size_t i = count; i-- > 0;) UnregisterFormatPair(pairings[i].DataFormat, pairings[i].ClipboardFormat);
}
