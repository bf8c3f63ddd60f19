/*
 * Reads and writes a binary container: a fixed header, then chunks that carry an id and their own
 * length, with length-prefixed sub-chunks and little-endian values inside. Writing puts a
 * placeholder at the start of a block, remembers its position and fills in the length when the
 * block ends; reading keeps the same kind of stack and takes its top entry as the limit for what
 * follows. Begin and end calls must therefore pair up, last opened first closed. Nested streams
 * work on a window of the parent's stream, and Close ends open blocks before it writes the final
 * header.
 */
#include "framework/OrvStream.h"

#include "framework/Localizer.h"
#include "framework/PartialStream.h"
#include "framework/StreamImp.h"
#include "framework/StreamWrapper.h"
#include "framework/vcl/BufferedFileStream.h"
#include "framework/vcl/ClassRegistry.h"
#include "platform/LittleEndian.h"
#include "platform/StringConv.h"

#include <cstring>
#include <exception>
#include <limits>

namespace {
constexpr std::array<char, 4> kChunkMagic{'C', 'H', 'N', 'K'};
constexpr std::array<char, 4> kContainerMagic{'O', 'R', 'V', 'F'};

// Each field goes to a fixed offset in little-endian order, so neither struct padding nor the
// machine's byte order reaches the file. The last field starts at 24 and ends at byte 32;
// DecodeHeader must keep the same offsets.
void EncodeHeader(const TOrvHeader& h, std::uint8_t (&bytes)[TOrvStream::HeaderSize]) {
  std::memcpy(bytes, h.Magic.data(), 4);
  WriteLE(bytes + 4, h.Size32);
  WriteLE(bytes + 8, h.Version);
  WriteLE(bytes + 12, h.FileType);
  WriteLE(bytes + 16, h.ChunkCount);
  WriteLE(bytes + 20, h.FileVersion);
  WriteLE(bytes + 24, h.Size64);
}

TOrvHeader DecodeHeader(const std::uint8_t (&bytes)[TOrvStream::HeaderSize]) {
  TOrvHeader h;
  std::memcpy(h.Magic.data(), bytes, 4);
  h.Size32 = ReadLE<std::int32_t>(bytes + 4);
  h.Version = ReadLE<std::int32_t>(bytes + 8);
  h.FileType = ReadLE<std::int32_t>(bytes + 12);
  h.ChunkCount = ReadLE<std::int32_t>(bytes + 16);
  h.FileVersion = ReadLE<std::int32_t>(bytes + 20);
  h.Size64 = ReadLE<std::int64_t>(bytes + 24);
  return h;
}

// Counts are stored as signed 32-bit values. A size of 2147483648 would turn negative in the file,
// so it is refused before the count is written.
std::int32_t CheckedCount(std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw EOrvError(orvWriteError);
  return static_cast<std::int32_t>(count);
}
}  // namespace

// The text is looked up at each call and so follows the language in force at that moment; a code
// without a case gets the unknown-error text.
std::string OrvErrorText(std::int32_t code) {
  static constexpr TResourceString SNoError{"OrvStream.SNoError", "kein Fehler"};
  static constexpr TResourceString SCannotOpen{"OrvStream.SCannotOpen", "Datei kann nicht geöffnet werden!"};
  static constexpr TResourceString SNotFound{"OrvStream.SNotFound", "Datei kann nicht gefunden werden!"};
  static constexpr TResourceString SNoOrvFile{"OrvStream.SNoOrvFile", "Keine Orv-Datei!"};
  static constexpr TResourceString SBadChunkHeader{"OrvStream.SBadChunkHeader", "Falscher Chunkheader!"};
  static constexpr TResourceString SWrongFormat{"OrvStream.SWrongFormat", "Falsches Dateiformat!"};
  static constexpr TResourceString SCannotCreate{"OrvStream.SCannotCreate", "Datei konnte nicht erstellt werden!"};
  static constexpr TResourceString SReadError{"OrvStream.SReadError", "Fehler beim Lesen der Datei!"};
  static constexpr TResourceString SWriteError{"OrvStream.SWriteError", "Fehler beim Schreiben der Datei!"};
  static constexpr TResourceString SUnknownError{"OrvStream.SUnknownError", "Unbekannter Fehler!"};
  switch (code) {
    case orvNoError: return LoadResString(SNoError);
    case orvCannotOpen: return LoadResString(SCannotOpen);
    case orvNotFound: return LoadResString(SNotFound);
    case orvNoOrvFile: return LoadResString(SNoOrvFile);
    case orvBadChunkHeader: return LoadResString(SBadChunkHeader);
    case orvWrongFormat: return LoadResString(SWrongFormat);
    case orvCannotCreate: return LoadResString(SCannotCreate);
    case orvReadError: return LoadResString(SReadError);
    case orvWriteError: return LoadResString(SWriteError);
    default: return LoadResString(SUnknownError);
  }
}

EOrvError::EOrvError(std::int32_t code) : Exception(OrvErrorText(code)), FCode(code) {}

TOrvStream::TOrvStream() = default;

TOrvStream::TOrvStream(TStream* stream, std::uint8_t mode) { Init(stream, mode); }

TOrvStream::~TOrvStream() {
  if (!FClosed) {
    try {
      Close();
    } catch (...) {
      // Nobody is left to hear of it; a file written safely is then not replaced.
    }
  }
  // Comes after Close, which still writes through the stream.
  ReleaseOwnedStream();
}

// Starts over on the given stream: blocks still open on an earlier one are forgotten without their
// lengths being filled in, so Close has to come first there. Without a stream the mode falls back
// to omNone. omCreate writes a provisional header at once to reserve its space, the two reading
// modes load theirs, and omEmbedded touches no header.
void TOrvStream::Init(TStream* stream, std::uint8_t mode) {
  SetStream(stream);
  FMode = stream ? mode : std::uint8_t(omNone);
  FChunkCounter = 0;
  FHeader = TOrvHeader{};
  FReadSubChunks.clear();
  FWriteSubChunks.clear();
  FWriteChunks.clear();
  FReadChunks.clear();
  FClosed = false;
  if (FMode == omCreate) {
    FStream->Seek(0, soBeginning);
    WriteHeader();
  } else if (FMode == omRead || FMode == omReadWrite) {
    FStream->Seek(0, soBeginning);
    ReadHeader();
  }
}

// Does not free a stream owned before, so ReleaseOwnedStream has to run first, as
// InitFromInterface does.
void TOrvStream::TakeOwnership(TStream* stream) {
  SetStream(stream);
  FOwnsStream = true;
}

void TOrvStream::ReleaseOwnedStream() {
  // The pointers are cleared before the stream is freed, so no member points to a dead object. A
  // nested stream does not own its window this way; dropping FStreamReference lets go of it.
  TStream* owned = FOwnsStream ? FStream : nullptr;
  FOwnsStream = false;
  SetStream(nullptr);
  FWindow = nullptr;
  if (owned) owned->Free();
  FStreamReference.reset();
}

void TOrvStream::InitFromInterface(IStream* stream, std::uint8_t mode) {
  ReleaseOwnedStream();
  if (stream == nullptr) {
    Init(nullptr, omNone);
    return;
  }
  TIStreamWrapper* wrapper = NewObject<TIStreamWrapper>(stream);
  TakeOwnership(wrapper);
  Init(wrapper, mode);
}

// The common check for a missing stream: the value methods reach it through StreamRead and
// StreamWrite and so raise instead of using a null pointer.
TStream& TOrvStream::Stream() {
  if (FStream == nullptr) throw EOrvError(orvCannotOpen);
  return *FStream;
}

void TOrvStream::SetStream(TStream* stream) {
  // Both pointers must change together, since the fast paths use FBufferedStream without looking
  // at FStream.
  FStream = stream;
  // Only the class itself: a derived stream might answer otherwise.
  FBufferedStream = stream && stream->ClassType() == ClassOf<TBufferedFileStream>()
                        ? static_cast<TBufferedFileStream*>(stream)
                        : nullptr;
}

// A value after another mostly lies in the block the buffered file holds, so
// these first try the inline copy and only then the stream's virtual calls.

inline std::int64_t TOrvStream::StreamPosition() {
  return FBufferedStream ? FBufferedStream->Position() : Stream().GetPosition();
}

inline std::int64_t TOrvStream::StreamSize() { return FBufferedStream ? FBufferedStream->Size() : Stream().GetSize(); }

inline void TOrvStream::StreamRead(void* buffer, std::int64_t count) {
  if (FBufferedStream && FBufferedStream->ReadBuffered(buffer, count)) return;
  Stream().ReadBuffer(buffer, count);
}

inline void TOrvStream::StreamWrite(const void* buffer, std::int64_t count) {
  if (FBufferedStream && FBufferedStream->WriteBuffered(buffer, count)) return;
  Stream().WriteBuffer(buffer, count);
}

// Takes the count and size as they stand now, writes the header at 0 and returns to where the
// caller was. From position 0 there is no return: the stream stays behind the header, which leaves
// a new file ready for its first chunk after Init.
void TOrvStream::WriteHeader() {
  if (FMode == omNone) return;
  TStream& s = Stream();
  std::int64_t position = s.GetPosition();
  std::int64_t size = s.GetSize();
  FHeader.ChunkCount = FChunkCounter;
  // Keeps only the low 32 bits: for a stream of 5368709120 bytes Size32 becomes 1073741824, while
  // Size64 holds the full value.
  FHeader.Size32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
  FHeader.Size64 = size;
  std::uint8_t bytes[HeaderSize];
  EncodeHeader(FHeader, bytes);
  s.Seek(0, soBeginning);
  s.WriteBuffer(bytes, HeaderSize);
  if (position != 0) s.Seek(position, soBeginning);
}

void TOrvStream::ReadHeader() {
  if (FMode == omNone) return;
  std::uint8_t bytes[HeaderSize];
  Stream().ReadBuffer(bytes, HeaderSize);  // a short stream fails with the stream's read error
  TOrvHeader header = DecodeHeader(bytes);
  if (header.Magic != kContainerMagic) throw EOrvError(orvNoOrvFile);
  // Up to this version the size comes from the 32-bit field and the stored 64-bit one is
  // disregarded, so later code can use Size64 alone.
  if (header.Version <= 65537) header.Size64 = header.Size32;
  FHeader = header;
  FChunkCounter = header.ChunkCount;
}

// Without a stream these calls are lenient: the position is -1, the size 0, the end counts as
// reached and seeks do nothing. SetSize and DistanceFrom raise instead.
std::int64_t TOrvStream::GetPosition() { return FStream ? StreamPosition() : -1; }

void TOrvStream::Seek(std::int64_t position) {
  if (FStream) FStream->Seek(position, soBeginning);
}

void TOrvStream::SeekToEnd() {
  if (FStream) FStream->Seek(0, soEnd);
}

void TOrvStream::SkipHeader() {
  if (FStream) FStream->Seek(HeaderSize, soBeginning);
}

void TOrvStream::Skip(std::int64_t count) {
  if (FStream) FStream->Seek(count, soCurrent);
}

bool TOrvStream::EndOfStream() { return FStream == nullptr || StreamPosition() == StreamSize(); }

std::int64_t TOrvStream::GetSize() { return FStream ? StreamSize() : 0; }

void TOrvStream::SetSize(std::int64_t size) { Stream().SetSize(size); }

std::int64_t TOrvStream::DistanceFrom(std::int64_t start) { return StreamPosition() - start; }

// A block is checked against this limit when it opens, so the innermost entry of each stack is
// also the tightest and the outer ones need no look. In a stream of 1000 bytes, with a chunk
// ending at 400 and a sub-chunk in it ending at 250, the limit is 250.
std::int64_t TOrvStream::ReadLimit() {
  std::int64_t limit = StreamSize();
  if (!FReadChunks.empty()) limit = std::min(limit, FReadChunks.back().End());
  if (!FReadSubChunks.empty()) limit = std::min(limit, FReadSubChunks.back().End());
  return limit;
}

// Tells two causes apart. In a stream of 1000 bytes with an open chunk ending at 250, a block at
// 100 of length 200 ends at 300 and is a wrong format; one of length 950 ends at 1050 and is a
// read error.
void TOrvStream::CheckBlock(std::int64_t start, std::int64_t length) {
  std::int64_t end = start + length;
  if (end > StreamSize()) throw EOrvError(orvReadError);
  if (end > ReadLimit()) throw EOrvError(orvWrongFormat);
}

// Called before memory is taken for a stored count, so a count larger than the rest of the block
// fails before the allocation.
void TOrvStream::CheckRemaining(std::int64_t count) {
  if (count > ReadLimit() - StreamPosition()) throw EOrvError(orvReadError);
}

// Chunks

void TOrvStream::WriteChunkHeader(std::int32_t id, std::int64_t length) {
  if (length < 0 || length > std::numeric_limits<std::int32_t>::max()) throw EOrvError(orvWriteError);
  std::uint8_t bytes[ChunkHeaderSize];
  std::memcpy(bytes, kChunkMagic.data(), 4);
  WriteLE(bytes + 4, id);
  WriteLE(bytes + 8, static_cast<std::int32_t>(length));
  StreamWrite(bytes, ChunkHeaderSize);
}

void TOrvStream::ReadChunkHeader(TChunkHeader& header) {
  std::int64_t start = StreamPosition();
  std::uint8_t bytes[ChunkHeaderSize];
  StreamRead(bytes, ChunkHeaderSize);
  TChunkHeader read;
  std::memcpy(read.Magic.data(), bytes, 4);
  read.Id = ReadLE<std::int32_t>(bytes + 4);
  read.Length = ReadLE<std::int32_t>(bytes + 8);
  if (read.Magic != kChunkMagic) {
    // Back to the start, so the caller can read the same bytes another way; the caller's header is
    // left untouched.
    Stream().Seek(start, soBeginning);
    throw EOrvError(orvBadChunkHeader);
  }
  header = read;
}

std::int64_t TOrvStream::WriteChunkPlaceholder() {
  // Id and length are 0 until EndWriteChunk writes over them; the header takes its full room now
  // because the content follows directly.
  std::int64_t start = StreamPosition();
  WriteChunkHeader(0, 0);
  return start;
}

void TOrvStream::BeginWriteChunk(std::int32_t id) {
  TOrvChunkItem item;
  item.Header.Magic = kChunkMagic;
  item.Header.Id = id;
  item.Start = WriteChunkPlaceholder();
  FWriteChunks.push_back(item);
  if (OnBeginWriteChunk) OnBeginWriteChunk(id);
}

// The length counts the chunk's own 12 header bytes: started at 32 with 20 bytes of content, the
// chunk ends at 64 and its length is 32. An end without a begin does nothing.
void TOrvStream::EndWriteChunk() {
  if (FWriteChunks.empty()) return;
  TOrvChunkItem item = FWriteChunks.back();
  FWriteChunks.pop_back();
  TStream& s = Stream();
  // The end is the current position, not the stream's size, so the caller has to stand behind the
  // last byte of the content.
  std::int64_t end = s.GetPosition();
  std::int64_t length = end - item.Start;
  if (length > std::numeric_limits<std::int32_t>::max()) throw EOrvError(orvWriteError);
  s.Seek(item.Start, soBeginning);
  try {
    WriteChunkHeader(item.Header.Id, length);
  } catch (...) {
    s.Seek(end, soBeginning);
    throw;
  }
  // Counted only once the real header is in place.
  IncChunkCount();
  s.Seek(end, soBeginning);
}

void TOrvStream::BeginReadChunk(TChunkHeader& header) {
  std::int64_t start = StreamPosition();
  if (start + ChunkHeaderSize > StreamSize()) throw EOrvError(orvReadError);
  if (start + ChunkHeaderSize > ReadLimit()) throw EOrvError(orvWrongFormat);
  TChunkHeader read;
  ReadChunkHeader(read);
  // The length includes the header, so a smaller one would put the chunk's end inside its own
  // header and EndReadChunk would go backwards.
  if (read.Length < ChunkHeaderSize) {
    Stream().Seek(start, soBeginning);
    throw EOrvError(orvBadChunkHeader);
  }
  try {
    CheckBlock(start, read.Length);
  } catch (...) {
    Stream().Seek(start, soBeginning);
    throw;
  }
  TOrvChunkItem item;
  item.Start = start;
  item.Length = read.Length;
  item.Header = read;
  // Pushed only after all checks, so a begin that raised from them leaves no entry and needs no
  // EndReadChunk.
  FReadChunks.push_back(item);
  header = read;
  if (OnBeginReadChunk) OnBeginReadChunk(read.Id);
}

void TOrvStream::EndReadChunk() {
  if (FReadChunks.empty()) return;
  TOrvChunkItem item = FReadChunks.back();
  FReadChunks.pop_back();
  // Goes to the recorded end however much was read, so content a reader left unread is skipped.
  Stream().Seek(item.End(), soBeginning);
}

// Answers false when no chunk is open, so a loop that waits for true needs a chunk opened before
// it.
bool TOrvStream::EndOfChunk() {
  if (FReadChunks.empty()) return false;
  return StreamPosition() >= FReadChunks.back().End();
}

// Sub-chunks

void TOrvStream::BeginWriteSubChunk() {
  TChunkItem item;
  item.Start = StreamPosition();
  WriteValue<std::int32_t>(0);
  FWriteSubChunks.push_back(item);
}

// The stored length includes its own 4 bytes: started at 100 with 16 bytes of content, the
// sub-chunk ends at 120 and stores 20. BeginReadSubChunk answers 16 for it.
void TOrvStream::EndWriteSubChunk() {
  if (FWriteSubChunks.empty()) return;
  TChunkItem item = FWriteSubChunks.back();
  FWriteSubChunks.pop_back();
  TStream& s = Stream();
  std::int64_t end = s.GetPosition();
  std::int64_t length = end - item.Start;
  if (length > std::numeric_limits<std::int32_t>::max()) throw EOrvError(orvWriteError);
  s.Seek(item.Start, soBeginning);
  try {
    WriteValue(static_cast<std::int32_t>(length));
  } catch (...) {
    s.Seek(end, soBeginning);
    throw;
  }
  s.Seek(end, soBeginning);
}

std::int32_t TOrvStream::BeginReadSubChunk() {
  std::int64_t start = StreamPosition();
  if (start + 4 > StreamSize()) throw EOrvError(orvReadError);
  if (start + 4 > ReadLimit()) throw EOrvError(orvWrongFormat);
  std::int32_t length = ReadValue<std::int32_t>();
  try {
    // Less than 4 would not even cover the length field. The throw sits inside the try so that
    // this case also goes back to the start.
    if (length < 4) throw EOrvError(orvWrongFormat);
    CheckBlock(start, length);
  } catch (...) {
    Stream().Seek(start, soBeginning);
    throw;
  }
  FReadSubChunks.push_back({start, length});
  return length - 4;
}

void TOrvStream::EndReadSubChunk() {
  if (FReadSubChunks.empty()) return;
  TChunkItem item = FReadSubChunks.back();
  FReadSubChunks.pop_back();
  Stream().Seek(item.End(), soBeginning);
}

bool TOrvStream::EndOfSubChunk() {
  if (FReadSubChunks.empty()) return false;
  return StreamPosition() >= FReadSubChunks.back().End();
}

// Values

template <class T>
T TOrvStream::ReadValue() {
  std::uint8_t bytes[sizeof(T)];
  StreamRead(bytes, sizeof(T));
  return ReadLE<T>(bytes);
}

template <class T>
void TOrvStream::WriteValue(T value) {
  std::uint8_t bytes[sizeof(T)];
  WriteLE(bytes, value);
  StreamWrite(bytes, sizeof(T));
}

void TOrvStream::WriteInteger(std::int32_t value) { WriteValue(value); }
void TOrvStream::WriteInt64(std::int64_t value) { WriteValue(value); }
void TOrvStream::WriteWord(std::uint16_t value) { WriteValue(value); }
void TOrvStream::WriteCardinal(std::uint32_t value) { WriteValue(value); }
void TOrvStream::WriteSingle(float value) { WriteValue(value); }
void TOrvStream::WriteDouble(double value) { WriteValue(value); }

// Takes ten bytes in the file whatever size long double has on the platform; GetExtended reads the
// same ten.
void TOrvStream::WriteExtended(long double value) {
  std::uint8_t bytes[10];
  LongDoubleToExtended(value, bytes);
  StreamWrite(bytes, sizeof bytes);
}

void TOrvStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0) StreamWrite(buffer, count);
}

// The count is the number of bytes after the conversion, not of characters, and no terminator
// follows. An empty text is just the count 0.
void TOrvStream::WriteString(std::string_view value) {
  std::string ansi = Utf8ToAnsi(value);
  WriteValue(CheckedCount(ansi.size()));
  WriteBuffer(ansi.data(), static_cast<std::int64_t>(ansi.size()));
}

void TOrvStream::WriteWideString(std::string_view value) {
  // The count is in UTF-16 units and the content takes twice as many bytes: "Tür" gives the count
  // 3 and 6 bytes, and a character beyond U+FFFF counts as 2.
  std::u16string wide = Utf8ToUtf16(value);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(wide.size() * 2);
  for (char16_t unit : wide) AppendLE(bytes, static_cast<std::uint16_t>(unit));
  WriteValue(CheckedCount(wide.size()));
  WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

// A null class is stored as an empty name, which GetClassRef turns back into nullptr.
void TOrvStream::WriteClass(const TClass* cls) { WriteString(cls ? cls->ClassName() : ""); }

std::uint8_t TOrvStream::GetByte() { return ReadValue<std::uint8_t>(); }
std::int32_t TOrvStream::GetInteger() { return ReadValue<std::int32_t>(); }
std::int64_t TOrvStream::GetInt64() { return ReadValue<std::int64_t>(); }
std::uint16_t TOrvStream::GetWord() { return ReadValue<std::uint16_t>(); }
std::uint32_t TOrvStream::GetCardinal() { return ReadValue<std::uint32_t>(); }
float TOrvStream::GetSingle() { return ReadValue<float>(); }
double TOrvStream::GetDouble() { return ReadValue<double>(); }

long double TOrvStream::GetExtended() {
  std::uint8_t bytes[10];
  StreamRead(bytes, sizeof bytes);
  return ExtendedToLongDouble(bytes);
}

void TOrvStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0) StreamRead(buffer, count);
}

std::string TOrvStream::GetString() {
  std::int32_t count = ReadValue<std::int32_t>();
  // A negative count answers an empty text here, while GetWideString raises on one.
  if (count < 1) return {};
  CheckRemaining(count);
  std::string bytes(static_cast<std::size_t>(count), '\0');
  StreamRead(bytes.data(), count);
  // The byte FC alone is not valid UTF-8 and is converted to "ü"; the bytes C3 BC are valid and
  // are returned as they are, also "ü".
  if (IsValidUtf8(bytes)) return bytes;  // what AnsiToUtf8 answers, without the copy
  return Windows1252ToUtf8(bytes);
}

std::string TOrvStream::GetWideString() {
  std::int32_t count = ReadValue<std::int32_t>();
  if (count == 0) return {};
  if (count < 0) throw EReadError(SReadError);
  // Widened before doubling: 1073741824 units are 2147483648 bytes, one more than a signed 32-bit
  // value can hold.
  std::int64_t byteCount = std::int64_t(count) * 2;
  CheckRemaining(byteCount);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(byteCount));
  StreamRead(bytes.data(), byteCount);
  std::u16string wide(static_cast<std::size_t>(count), u'\0');
  for (std::int32_t i = 0; i < count; ++i) wide[i] = static_cast<char16_t>(ReadLE<std::uint16_t>(&bytes[2 * i]));
  return Utf16ToUtf8(wide);
}

const TClass* TOrvStream::GetClassRef() {
  std::string name = GetString();
  return name.empty() ? nullptr : GetClass(name);
}

void TOrvStream::DoUnknownChunk(const TChunkHeader& header) {
  if (OnUnknownChunk) OnUnknownChunk(header, this);
}

void TOrvStream::RaiseError(std::int32_t code) { throw EOrvError(code); }

IPtr<IStream> TOrvStream::GetStreamInterface() {
  // Streams of the two classes that carry the interface themselves are handed out directly; any
  // other gets a new wrapper at each call.
  if (FStream == nullptr) return nullptr;
  if (FStream->InheritsFrom(ClassOf<TStreamImp>())) return IPtr<IStream>(static_cast<TStreamImp*>(FStream));
  if (FStream->InheritsFrom(ClassOf<TMemoryStreamImp>()))
    return IPtr<IStream>(static_cast<TMemoryStreamImp*>(FStream));
  return IPtr<IStream>(NewObject<TTStreamWrapper>(FStream, soReference));
}

// Nested streams

TOrvStream* TOrvStream::OpenEmbedded(std::int32_t kind, bool growable) {
  // Puts a window on the parent's stream at its current position and a new stream of the parent's
  // own class on top of it. A missing stream, an unknown kind and an exception on the way are all
  // answered with nullptr, so callers must test the result.
  if (FStream == nullptr || kind < ekHeaderless || kind > ekNewContainer) return nullptr;
  TOrvStream* nested = nullptr;
  try {
    std::int64_t position = FStream->GetPosition();
    // A container to be read starts with room for its header alone; its real size is known only
    // after that header has been read.
    const std::int64_t initialSize = kind == ekReadContainer ? HeaderSize : 0;
    IPtr<IPartialStream> windowRef(
        NewObject<TPartialStream>(FStream, position, initialSize, kind == ekReadContainer));
    TPartialStream* window = static_cast<TPartialStream*>(windowRef.get());
    if (kind != ekReadContainer) window->SetGrowable(growable);

    nested = CreateAs<TOrvStream>(ClassType());
    if (nested->IsReferenceCounted()) nested->MakeOwned();
    // Keeps the window alive after windowRef goes out of scope; FWindow and FStream are plain
    // pointers to it.
    nested->FStreamReference = Query<IInterface>(windowRef);
    nested->FWindow = window;
    nested->SetStream(window);

    switch (kind) {
      case ekHeaderless:
        nested->Init(window, omEmbedded);
        // Set after Init, which resets the header: the nested stream takes over the parent's
        // fields but counts its chunks from 0.
        nested->FHeader = FHeader;
        nested->FHeader.ChunkCount = 0;
        break;
      case ekReadContainer: {
        nested->Init(window, omRead);
        // A header that states 500 bytes at offset 100, where the parent's limit is 400, gets a
        // window of 300.
        std::int64_t size = nested->FHeader.Size64;
        if (size < HeaderSize) throw EOrvError(orvWrongFormat);
        // The nested container cannot reach beyond the block that holds it.
        size = std::min(size, ReadLimit() - window->Offset());
        window->SetWindowSize(size);
        break;
      }
      case ekNewContainer: {
        nested->Init(window, omCreate);
        // Init has already written a provisional header; the fields set here reach the stream when
        // the nested one writes its header again, at the latest in Close.
        TOrvHeader own = FHeader;
        own.ChunkCount = 0;
        nested->FHeader = own;
        break;
      }
    }
    return nested;
  } catch (...) {
    if (nested) {
      nested->FClosed = true;  // nothing of a failed nested stream is written back
      nested->Free();
    }
    return nullptr;
  }
}

IPtr<IOrvStream> TOrvStream::OpenEmbeddedStream(std::int32_t kind, bool growable) {
  TOrvStream* nested = OpenEmbedded(kind, growable);
  if (nested == nullptr) return nullptr;
  IPtr<IInterface> counted = nested->MakeReferenceCounted();
  return Query<IOrvStream>(counted);
}

void TOrvStream::CloseEmbedded(TOrvStream* nested, bool freeIt) {
  if (nested == nullptr) return;
  // The parent goes on right behind the window: offset 100 and size 50 put it at 150. This comes
  // before Free, after which the window can no longer be reached through nested.
  if (nested->FWindow && FStream) FStream->Seek(nested->FWindow->Offset() + nested->FWindow->GetSize(), soBeginning);
  if (freeIt) nested->Free();
}

void TOrvStream::CloseEmbeddedStream(IOrvStream* nested) {
  // Only moves the parent: nested is not closed here and the caller's reference remains. A stream
  // that does not lie on a partial window leaves the position alone.
  if (nested == nullptr) return;
  IPtr<IStreamAccess> access = Query<IStreamAccess>(nested);
  TStream* window = access ? access->GetStream() : nullptr;
  if (window && FStream && window->InheritsFrom(ClassOf<TPartialStream>())) {
    auto* partial = static_cast<TPartialStream*>(window);
    FStream->Seek(partial->Offset() + partial->GetSize(), soBeginning);
  }
}

void TOrvStream::Close() {
  if (FClosed) return;
  // Set first, so an exception from a step below does not make the destructor run the steps again.
  FClosed = true;
  FReadSubChunks.clear();
  FReadChunks.clear();
  // Blocks still open are then ended at the current position; each end call returns there, so they
  // all get the same end.
  if (FStream == nullptr) return;
  while (!FWriteSubChunks.empty()) EndWriteSubChunk();
  while (!FWriteChunks.empty()) EndWriteChunk();
  // The header comes last because the chunk count and size are final only now. A stream without
  // chunks and bytes stays empty, and the modes omRead and omEmbedded write no header.
  if ((FMode == omCreate || FMode == omReadWrite) && (FChunkCounter > 0 || FStream->GetSize() > 0)) WriteHeader();
}
