/*
 * Carries byte payloads between the memory streams of format objects and Qt's QMimeData. A data
 * format looks up the clipboard format classes paired with its own class, builds a short-lived
 * instance of each, and lets that instance read or write one MIME type. Bytes are copied at every
 * hand-over, so no two format objects share a stream. The pairs live in one process-wide list
 * without a lock, whose order decides which format is tried first. A payload reader checks the
 * header's sizes against the stream before it is handed out.
 */
#include "framework/StreamDragDrop.h"

#include "framework/ClipboardFormats.h"

#include <QByteArray>
#include <QMimeData>

#include <algorithm>
#include <utility>

namespace {

// Bytes of a memory stream, copied.
QByteArray BytesOf(TMemoryStream* stream) {
  // The size is tested first because QByteArray takes a negative length as a request to measure
  // the data up to a zero byte.
  const std::int64_t size = stream->GetSize();
  if (size <= 0) return {};
  return QByteArray(static_cast<const char*>(stream->Memory()), static_cast<qsizetype>(size));
}

// Emptying the stream first means a short payload leaves no tail of a longer one: 10 bytes over 40
// leave 10. For the same reason data must not point into this very stream. The final rewind lets a
// reader start at the first byte.
void CopyInto(TMemoryStream* stream, const void* data, std::int64_t size) {
  stream->SetSize(0);
  if (data != nullptr && size > 0) stream->WriteBuffer(data, size);
  stream->SetPosition(0);
}

struct TFormatPair {
  const TClass* DataFormat;
  const TClass* ClipboardFormat;
};

// The list is built on first use, so pairs can be registered during static initialization whatever
// the order of the source files.
std::vector<TFormatPair>& FormatMap() {
  static std::vector<TFormatPair> map;
  return map;
}

}  // namespace

// --- TCustomStreamClipboardFormat ---

TCustomStreamClipboardFormat::TCustomStreamClipboardFormat() : FStream(NewObject<TMemoryStream>()) {}

QString TCustomStreamClipboardFormat::GetMimeType() {
  return QString::fromStdString(GetClipboardFormatMimeType(GetClipboardFormat()));
}

void TCustomStreamClipboardFormat::SetBytes(const void* data, std::int64_t size) { CopyInto(FStream.get(), data, size); }

QByteArray TCustomStreamClipboardFormat::GetBytes() { return BytesOf(FStream.get()); }

// Clearing comes before the checks, so a failed call never leaves the previous payload behind. A
// MIME type that is present with zero bytes still answers true; callers that need content must ask
// HasData as well.
bool TCustomStreamClipboardFormat::GetData(const QMimeData* data) {
  Clear();
  const QString mimeType = GetMimeType();
  if (data == nullptr || mimeType.isEmpty() || !data->hasFormat(mimeType)) return false;
  const QByteArray bytes = data->data(mimeType);
  SetBytes(bytes.constData(), bytes.size());
  return true;
}

bool TCustomStreamClipboardFormat::SetData(QMimeData* data) {
  const QString mimeType = GetMimeType();
  if (data == nullptr || mimeType.isEmpty() || !HasData()) return false;
  data->setData(mimeType, GetBytes());
  return true;
}

// --- TCustomStreamDataFormat ---

TCustomStreamDataFormat::TCustomStreamDataFormat() : FStream(NewObject<TMemoryStream>()) {}

// A null source is refused before the Clear, so the old content survives that case. An empty
// source counts as success and leaves this object empty.
bool TCustomStreamDataFormat::Assign(TCustomStreamClipboardFormat* source) {
  if (source == nullptr) return false;
  Clear();
  if (source->HasData())
    CopyInto(FStream.get(), source->Stream()->Memory(), source->Stream()->GetSize());
  return true;
}

bool TCustomStreamDataFormat::AssignTo(TCustomStreamClipboardFormat* target) {
  if (target == nullptr) return false;
  target->SetBytes(FStream->Memory(), FStream->GetSize());
  return true;
}

// The reader gets this object's own stream, not a copy, so creating it moves the position that
// Stream() shows.
TOwnedObject<TOrvStreamWinTypes> TCustomStreamDataFormat::CreateReader() { return CreatePayloadReader(FStream.get()); }

bool TCustomStreamDataFormat::GetFromMimeData(const QMimeData* data) {
  Clear();
  if (data == nullptr) return false;
  for (const TClass* cls : ClipboardFormatClassesOf(ClassType())) {
    TOwnedObject<TCustomStreamClipboardFormat> format = CreateClipboardFormat(cls);
    // The first format found ends the search, even if its payload is empty: with pairs A and B
    // both present and A holding zero bytes, the result is true with no data, and B is not tried.
    if (format && format->GetData(data)) return Assign(format.get());
  }
  return false;
}

bool TCustomStreamDataFormat::SetToMimeData(QMimeData* data) {
  if (data == nullptr || !HasData()) return false;
  bool any = false;
  for (const TClass* cls : ClipboardFormatClassesOf(ClassType())) {
    TOwnedObject<TCustomStreamClipboardFormat> format = CreateClipboardFormat(cls);
    // Each format gets its own copy of the bytes. One that cannot be created or has no MIME type
    // is passed over without stopping the others; a single success is enough for true.
    if (format && AssignTo(format.get()) && format->SetData(data)) any = true;
  }
  return any;
}

// --- the format map ---

void RegisterFormatPair(const TClass* dataFormatClass, const TClass* clipboardFormatClass) {
  if (dataFormatClass == nullptr || clipboardFormatClass == nullptr) return;
  std::vector<TFormatPair>& map = FormatMap();
  const bool known = std::any_of(map.begin(), map.end(), [&](const TFormatPair& pair) {
    return pair.DataFormat == dataFormatClass && pair.ClipboardFormat == clipboardFormatClass;
  });
  // A repeated pair keeps its first place, so registering it again does not change its priority.
  if (!known) map.push_back({dataFormatClass, clipboardFormatClass});
}

void UnregisterFormatPair(const TClass* dataFormatClass, const TClass* clipboardFormatClass) {
  std::vector<TFormatPair>& map = FormatMap();
  // remove_if keeps the remaining pairs in order, so their priority stands. An unknown pair
  // changes nothing.
  map.erase(std::remove_if(map.begin(), map.end(),
                           [&](const TFormatPair& pair) {
                             return pair.DataFormat == dataFormatClass && pair.ClipboardFormat == clipboardFormatClass;
                           }),
            map.end());
}

// Classes are compared by identity, so a derived data format does not take over the pairs of its
// base and needs its own. The result is a copy, which stays valid if the map changes while a
// caller walks it.
std::vector<const TClass*> ClipboardFormatClassesOf(const TClass* dataFormatClass) {
  std::vector<const TClass*> result;
  for (const TFormatPair& pair : FormatMap())
    if (pair.DataFormat == dataFormatClass) result.push_back(pair.ClipboardFormat);
  return result;
}

std::vector<QString> MimeTypesOf(const TClass* dataFormatClass) {
  std::vector<QString> result;
  for (const TClass* cls : ClipboardFormatClassesOf(dataFormatClass)) {
    TOwnedObject<TCustomStreamClipboardFormat> format = CreateClipboardFormat(cls);
    // Classes that are not stream clipboard formats yield null here and are skipped. Two classes
    // with the same MIME type list it twice.
    if (!format) continue;
    QString mimeType = format->GetMimeType();
    if (!mimeType.isEmpty()) result.push_back(std::move(mimeType));
  }
  return result;
}

TOwnedObject<TOrvStreamWinTypes> CreatePayloadReader(TMemoryStream* stream) {
  // Nothing to read gives null, while bytes that are present but malformed raise; callers must
  // handle both outcomes.
  if (stream == nullptr || stream->GetSize() <= 0) return nullptr;
  const std::int64_t size = stream->GetSize();
  // Too short for a header: no container at all.
  if (size < TOrvStream::HeaderSize) throw EOrvError(orvNoOrvFile);
  stream->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> reader(NewObject<TOrvStreamWinTypes>(stream, omRead));
  // The sizes the header claims must be the bytes there are: anything else
  // is a cut-off or padded payload whose counts cannot be trusted.
  const TOrvHeader& header = reader->Header();
  // Size32 must equal the low 32 bits of the length read as signed: for 3,000,000,000 bytes that
  // is -1,294,967,296, while Size64 holds the full number.
  if (header.Size64 != size || header.Size32 != static_cast<std::int32_t>(static_cast<std::uint32_t>(size)))
    throw EOrvError(orvWrongFormat);
  return reader;
}

TOwnedObject<TCustomStreamClipboardFormat> CreateClipboardFormat(const TClass* clipboardFormatClass) {
  // The ancestry is checked before anything is constructed, since the new object is handled as a
  // TCustomStreamClipboardFormat from then on.
  if (clipboardFormatClass == nullptr || !clipboardFormatClass->InheritsFrom(ClassOf<TCustomStreamClipboardFormat>()))
    return nullptr;
  return TOwnedObject<TCustomStreamClipboardFormat>(CreateAs<TCustomStreamClipboardFormat>(clipboardFormatClass));
}
