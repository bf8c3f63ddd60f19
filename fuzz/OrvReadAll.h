#pragma once
// Reads a whole container the way the program's readers do, with the value
// kinds chosen by the data themselves, and writes what it read back with the
// same choices. Shared by the container fuzz target and the tests that keep
// its seed corpus and the inputs it found.
//
// The language: the container's top-level chunks are read up to its chunk
// count; a chunk whose id leaves 3 modulo 4 is unknown and kept as extra data
// through OnUnknownChunk, any other chunk holds operations up to its end. An
// operation is one code byte (the operation is the code modulo kOpCount, the
// quotient picks variants) followed by the value or block it reads; a block
// holds operations up to its end, only one (a reader that stops early) or a
// count byte and that many, wherever its end is (a reader of a fixed layout).
// Bits of the file version pick the reader: 16 tolerant (a broken chunk is
// skipped, the next one read), 17 sloppy (blocks are not closed when an
// exception passes, as a reader without try/finally leaves them), 18 through
// the interface form over an IStream, 19 in mode 3 (read and write).

#include "framework/ExtraData.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/OrvStreamTools.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/StreamWrapper.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Persistent.h"
#include "platform/LittleEndian.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace orv_read_all {

enum TOp : std::uint8_t {
  opBoolean,
  opByte,
  opWord,
  opInteger,
  opCardinal,
  opInt64,
  opSingle,
  opDouble,
  opFloat64,
  opExtended,
  opString,
  opWideString,
  opBuffer,     // Word count, then the bytes
  opClass,      // a class name, made when it is a TOrvReadAllThing
  opColor,
  opRect,
  opDoubleRect,
  opFont,
  opGUID,
  opInterface,  // a stored interface object
  opSubChunk,   // operations up to the sub-chunk's end
  opChunk,      // a chunk inside the chunk, operations up to its end
  opContainer,  // a nested container, read like the whole one
  opHeaderless, // a header-less nested stream (or a kind that does not exist)
  opExtraChunk, // a chunk inside the chunk kept as extra data
  opSkip,       // a count byte, then as many bytes skipped
  opStreamRead, // Word count, then the bytes read through the stream underneath (GetStreamInterface)
  kOpCount,
  // Not operations of the language: what top-level chunks are in a result.
  opTopChunk = kOpCount,
  opTopExtra,
};

constexpr int kMaxDepth = 16;
constexpr int kMaxInterfaceDepth = 8;
constexpr long kOpBudget = 1'000'000;

// What one operation read, as the data to write it again.
struct TNode {
  TOp Kind = opBoolean;
  std::uint8_t Code = 0;  // the code byte; 0 for top-level chunks
  std::int32_t Id = 0;    // chunk ids; 1 for an opened nested container
  std::string Data;       // values as stored (text as UTF-8), a class name, a kind GUID
  std::optional<TFont> Font;
  std::vector<TNode> Children;

  int Variant() const { return Code / kOpCount; }
  bool operator==(const TNode&) const = default;
};

struct TReadResult {
  bool Opened = false;    // the header was read
  bool Complete = false;  // no exception ended or interrupted the read
  // False when a nested container was not found where one was asked for: the
  // bytes there are then left to the next operations, and a writer of what
  // was read cannot reproduce the absence.
  bool Exact = true;
  std::string Error;      // the message of the last exception
  std::int32_t FileType = 0;
  std::int32_t FileVersion = 0;
  std::vector<TNode> Chunks;
  std::array<int, kOpCount> Reached{};  // operations completed, by kind
};

inline bool Tolerant(std::int32_t fileVersion) { return (fileVersion >> 16) & 1; }
inline bool Sloppy(std::int32_t fileVersion) { return (fileVersion >> 17) & 1; }
inline bool ThroughInterface(std::int32_t fileVersion) { return (fileVersion >> 18) & 1; }
inline bool ReadWrite(std::int32_t fileVersion) { return (fileVersion >> 19) & 1; }

// How a block's operations end: at its end, after the first one, or after a
// stored count of them.
enum TBlockEnd { beAtEnd, beFirst, beCounted };
inline TBlockEnd BlockEndOf(int variant) { return variant & 2 ? beCounted : variant & 1 ? beFirst : beAtEnd; }

// A class a stored class name may make.
class TOrvReadAllThing : public TPersistent {
  BV_CLASS(TOrvReadAllThing, TPersistent)
};

// Stored interface objects of two registered kinds: a note (text and number)
// and a list of further stored objects.
inline const TGUID kNoteKind = TGUID::Literal("{3C1F7E52-90D4-4B8A-A1E6-5D0B2C9F4E71}");
inline const TGUID kListKind = TGUID::Literal("{8B2D4A10-6E3C-4F95-B7A8-19C0D5E2F364}");

inline thread_local int interfaceDepth = 0;

class TOrvReadAllNote : public TInterfaceImp, public IInterfaceIdent, public IOrvStreamPersistent {
  BV_CLASS(TOrvReadAllNote, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceIdent, IOrvStreamPersistent)
public:
  static TGUID Kind() { return kNoteKind; }
  TGUID GetIdent() override { return kNoteKind; }
  bool SaveToStream(IOrvStream* s) override {
    s->WriteString(Text);
    s->WriteInteger(Number);
    return true;
  }
  bool LoadFromStream(IOrvStream* s) override {
    Text = s->GetString();
    Number = s->GetInteger();
    return true;
  }
  std::string Text;
  std::int32_t Number = 0;
};

class TOrvReadAllList : public TInterfaceImp, public IInterfaceIdent, public IOrvStreamPersistent {
  BV_CLASS(TOrvReadAllList, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceIdent, IOrvStreamPersistent)
public:
  static TGUID Kind() { return kListKind; }
  TGUID GetIdent() override { return kListKind; }
  bool SaveToStream(IOrvStream* s) override {
    s->WriteInteger(static_cast<std::int32_t>(Items.size()));
    for (const auto& item : Items) WriteInterface(s, item.get());
    return true;
  }
  bool LoadFromStream(IOrvStream* s) override {
    if (interfaceDepth >= kMaxInterfaceDepth) s->RaiseError(orvWrongFormat);
    ++interfaceDepth;
    try {
      std::int32_t count = s->GetInteger();
      for (std::int32_t i = 0; i < count; ++i) {
        IPtr<IInterface> item;
        ReadInterface(s, item);
        Items.push_back(item);
      }
    } catch (...) {
      --interfaceDepth;
      throw;
    }
    --interfaceDepth;
    return true;
  }
  std::vector<IPtr<IInterface>> Items;
};

template <class T>
class TOrvReadAllKind : public TInterfaceImp, public IInterfaceIdent, public ICreator {
  BV_CLASS(TOrvReadAllKind, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceIdent, ICreator)
public:
  TGUID GetIdent() override { return T::Kind(); }
  IPtr<IInterface> CreateInterface() override { return Query<IInterface>(NewObject<T>()); }
};

// Registers the kinds and the class the language reaches, under the given owner
// module (Unregister gives them back).
inline void Register(TModuleHandle owner) {
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  plugins->RegisterSingleton(IIDOf<IInterfaceIdent>(),
                             Query<IInterface>(NewObject<TOrvReadAllKind<TOrvReadAllNote>>()).get(), owner);
  plugins->RegisterSingleton(IIDOf<IInterfaceIdent>(),
                             Query<IInterface>(NewObject<TOrvReadAllKind<TOrvReadAllList>>()).get(), owner);
  RegisterClass(ClassOf<TOrvReadAllThing>());
  RegisterClass(ClassOf<TMemoryStream>());  // registered, but no TOrvReadAllThing
}

inline void Unregister(TModuleHandle owner) {
  GetPluginFactory()->UnregisterModule(owner);
  UnRegisterClass(ClassOf<TOrvReadAllThing>());
  UnRegisterClass(ClassOf<TMemoryStream>());
}

template <class T>
std::string Bytes(T value) {
  std::string out;
  AppendLE(out, value);
  return out;
}

inline std::string ExtendedBytes(long double value) {
  std::uint8_t bytes[10];
  LongDoubleToExtended(value, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Raised when the operation budget is spent; no reader of real data gets there.
class EOrvReadAllBudget : public Exception {
public:
  EOrvReadAllBudget() : Exception("budget spent") {}
};

class TReader {
public:
  TReader(TReadResult& result, bool sloppy) : FResult(result), FSloppy(sloppy) {}

  // Reads the top-level chunks of a container whose header has been read.
  void ReadContainer(TOrvStreamWinTypes& s, int depth, std::vector<TNode>& out, bool tolerant) {
    s.OnUnknownChunk = [this, &out](const TChunkHeader& h, TOrvStream* stream) {
      TNode node{opTopExtra, 0, h.Id, {}, {}, {}};
      TExtraDataStream* kept = FExtra.AddChunk(*stream, h);
      node.Data = ContentOf(kept->Stream);
      out.push_back(std::move(node));
    };
    s.SkipHeader();
    for (std::int32_t i = 0; i < s.ChunkCount() && !s.EndOfStream(); ++i) {
      Spend();
      TChunkHeader h;
      s.BeginReadChunk(h);
      const std::int64_t end = s.GetPosition() - TOrvStream::ChunkHeaderSize + h.Length;
      try {
        Block(
            [&] {
              if (static_cast<std::uint32_t>(h.Id) % 4 == 3) {
                s.DoUnknownChunk(h);
              } else {
                TNode node{opTopChunk, 0, h.Id, {}, {}, {}};
                ReadOps(s, false, depth + 1, node.Children, beAtEnd);
                out.push_back(std::move(node));
              }
            },
            [&] { s.EndReadChunk(); });
      } catch (const EOrvReadAllBudget&) {
        throw;
      } catch (const Exception& e) {
        if (!tolerant) throw;
        FResult.Complete = false;
        FResult.Error = e.Message();
        if (FSloppy) return;  // its blocks are a muddle now; a sloppy reader gives up
        continue;
      }
      // Whatever the chunk held, the reader is now behind it.
      if (s.GetPosition() != end) Fail("not behind the chunk after EndReadChunk");
    }
  }

  static void Fail(const char* what) {
    std::fprintf(stderr, "OrvReadAll: %s\n", what);
    std::abort();
  }

private:
  static std::string ContentOf(TMemoryStream* m) {
    return std::string(static_cast<const char*>(m->Memory()), static_cast<std::size_t>(m->GetSize()));
  }

  void Spend() {
    if (++FSpent > kOpBudget) throw EOrvReadAllBudget();
  }

  // Runs body, then end; end also runs when body raises, unless the reader is sloppy.
  template <class Body, class End>
  void Block(Body body, End end) {
    try {
      body();
    } catch (...) {
      if (!FSloppy) end();
      throw;
    }
    end();
  }

  // Operations of the innermost chunk (or sub-chunk).
  void ReadOps(TOrvStreamWinTypes& s, bool inSubChunk, int depth, std::vector<TNode>& out, TBlockEnd blockEnd) {
    if (depth > kMaxDepth) s.RaiseError(orvWrongFormat);
    int count = blockEnd == beCounted ? s.GetByte() : -1;
    while (blockEnd == beCounted ? count-- > 0 : !(inSubChunk ? s.EndOfSubChunk() : s.EndOfChunk())) {
      Spend();
      TNode node;
      node.Code = s.GetByte();
      node.Kind = TOp(node.Code % kOpCount);
      ReadOp(s, node, depth);
      FResult.Reached[node.Kind]++;
      out.push_back(std::move(node));
      if (blockEnd == beFirst) break;
    }
  }

  void ReadOp(TOrvStreamWinTypes& s, TNode& node, int depth) {
    const int variant = node.Variant();
    IOrvStream* intf = &s;
    switch (node.Kind) {
      case opBoolean: {
        bool b = false;
        if (variant & 1)
          s.ReadBoolean(b);
        else
          b = s.GetBoolean();
        node.Data = Bytes<std::uint8_t>(b ? 1 : 0);
        break;
      }
      case opByte: node.Data = Bytes(s.GetByte()); break;
      case opWord: node.Data = Bytes(s.GetWord()); break;
      case opInteger: node.Data = Bytes(s.GetInteger()); break;
      case opCardinal: node.Data = Bytes(s.GetCardinal()); break;
      case opInt64: node.Data = Bytes(s.GetInt64()); break;
      case opSingle: node.Data = Bytes(s.GetSingle()); break;
      case opDouble: node.Data = Bytes(s.GetDouble()); break;
      case opFloat64: {
        double d = 0;
        s.ReadFloat64(d);
        node.Data = Bytes(d);
        break;
      }
      case opExtended: node.Data = ExtendedBytes(s.GetExtended()); break;
      case opString:
        if (variant & 1)
          s.ReadString(node.Data);
        else
          node.Data = s.GetString();
        break;
      case opWideString:
        if (variant & 1)
          s.ReadWideString(node.Data);
        else
          node.Data = s.GetWideString();
        break;
      case opBuffer: {
        std::uint16_t count = s.GetWord();
        if (variant & 1) s.CheckRemaining(count);  // a careful reader asks first
        node.Data.assign(count, '\0');
        s.ReadBuffer(node.Data.data(), count);
        break;
      }
      case opClass: {
        const TClass* cls = nullptr;
        s.ReadClass(cls);
        node.Data = cls ? cls->ClassName() : "";
        // A careful reader makes only classes of the base it expects; a
        // careless one leaves the refusal to CreateAs.
        if (cls && ((variant & 1) || cls->InheritsFrom(ClassOf<TOrvReadAllThing>())))
          CreateAs<TOrvReadAllThing>(cls)->Free();
        break;
      }
      case opColor: node.Data = Bytes(s.GetColor()); break;
      case opRect: {
        TRect r;
        s.ReadRect(r);
        node.Data = Bytes(r.Left) + Bytes(r.Top) + Bytes(r.Right) + Bytes(r.Bottom);
        break;
      }
      case opDoubleRect: {
        TDoubleRect r;
        if (variant & 1)
          s.ReadRelativeRect(r);
        else
          s.ReadDoubleRect(r);
        node.Data = Bytes(r.Left) + Bytes(r.Top) + Bytes(r.Right) + Bytes(r.Bottom);
        break;
      }
      case opFont: {
        std::optional<TFont> font;
        if (variant & 1) font = TFont{};  // ReadFont replaces what the variable held
        s.ReadFont(font);
        node.Font = font;
        break;
      }
      case opGUID: {
        TGUID guid;
        ReadGUID(intf, guid);
        auto bytes = guid.ToBytes();
        node.Data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        break;
      }
      case opInterface: {
        IPtr<IInterface> object;
        ReadInterface(intf, object);
        node = NodeOf(node.Code, object);
        break;
      }
      case opSubChunk: {
        std::int64_t start = s.GetPosition();
        std::int32_t length = s.BeginReadSubChunk();
        if (length < 0 || s.GetPosition() != start + 4) Fail("BeginReadSubChunk");
        Block(
            [&] { ReadOps(s, true, depth + 1, node.Children, BlockEndOf(variant)); }, [&] { s.EndReadSubChunk(); });
        if (!FSloppy && s.GetPosition() != start + 4 + length) Fail("not behind the sub-chunk");
        break;
      }
      case opChunk: {
        std::int64_t start = s.GetPosition();
        TChunkHeader h;
        s.BeginReadChunk(h);
        node.Id = h.Id;
        Block(
            [&] { ReadOps(s, false, depth + 1, node.Children, BlockEndOf(variant)); }, [&] { s.EndReadChunk(); });
        if (!FSloppy && s.GetPosition() != start + h.Length) Fail("not behind the inner chunk");
        break;
      }
      case opContainer: ReadNested(s, node, depth); break;
      case opHeaderless: {
        // Kind 0 on a reading stream gives an empty window; kinds beyond 2 give nothing.
        const std::int32_t kind = variant % 3 == 2 ? (variant & 4 ? -1 : 3) : ekHeaderless;
        const bool growable = (variant / 3) & 1;
        if (variant % 3 == 1) {
          IPtr<IOrvStream> nested = s.OpenEmbeddedStream(kind, growable);
          if (nested) {
            if (!nested->EndOfStream() || nested->GetSize() != 0) Fail("header-less window not empty");
            s.CloseEmbeddedStream(nested.get());
          }
        } else if (TOrvStream* nested = s.OpenEmbedded(kind, growable)) {
          if (nested->GetSize() != 0 || nested->EndOfChunk() || nested->EndOfSubChunk())
            Fail("header-less window not empty");
          s.CloseEmbedded(nested, true);
        }
        break;
      }
      case opExtraChunk: {
        TChunkHeader h;
        s.BeginReadChunk(h);
        node.Id = h.Id;
        Block(
            [&] { node.Data = ContentOf(FExtra.AddChunk(s, h)->Stream); }, [&] { s.EndReadChunk(); });
        break;
      }
      case opSkip: {
        std::uint8_t count = s.GetByte();
        s.Skip(count);
        node.Data = Bytes(count);
        break;
      }
      case opStreamRead: {
        std::uint16_t count = s.GetWord();
        if (variant & 1) s.CheckRemaining(count);
        node.Data.assign(count, '\0');
        IPtr<IStream> stream = s.GetStreamInterface();
        if (!stream) Fail("no stream underneath");
        stream->ReadBuffer(node.Data.data(), count);
        break;
      }
      default: break;
    }
  }

  void ReadNested(TOrvStreamWinTypes& s, TNode& node, int depth) {
    if (depth > kMaxDepth) s.RaiseError(orvWrongFormat);
    if (node.Variant() & 1) {
      IPtr<IOrvStream> nested = s.OpenEmbeddedStream(ekReadContainer, false);
      if (!nested) {
        FResult.Exact = false;
        return;
      }
      node.Id = 1;
      // The nested stream is of the reading stream's class.
      auto& inner = static_cast<TOrvStreamWinTypes&>(*static_cast<TOrvStream*>(nested.get()));
      Block([&] { ReadContainer(inner, depth + 1, node.Children, false); },
            [&] { s.CloseEmbeddedStream(nested.get()); });
      return;
    }
    TOrvStream* nested = s.OpenEmbedded(ekReadContainer, false);
    if (!nested) {
      FResult.Exact = false;
      return;
    }
    node.Id = 1;
    if (!nested->InheritsFrom(ClassOf<TOrvStreamWinTypes>())) Fail("nested stream of another class");
    try {
      ReadContainer(static_cast<TOrvStreamWinTypes&>(*nested), depth + 1, node.Children, false);
    } catch (...) {
      if (FSloppy)
        nested->Free();
      else
        s.CloseEmbedded(nested, true);
      throw;
    }
    s.CloseEmbedded(nested, true);
  }

  static TNode NodeOf(std::uint8_t code, const IPtr<IInterface>& object) {
    TNode node;
    node.Kind = opInterface;
    node.Code = code;
    if (!object) return node;
    IPtr<IOrvStreamPersistent> persistent = Query<IOrvStreamPersistent>(object);
    if (IPtr<IInterfaceIdent> ident = Query<IInterfaceIdent>(object)) node.Data = GUIDToString(ident->GetIdent());
    if (node.Data == GUIDToString(kListKind)) {
      for (const auto& item : static_cast<TOrvReadAllList*>(persistent.get())->Items)
        node.Children.push_back(NodeOf(code, item));
    } else if (node.Data == GUIDToString(kNoteKind)) {
      auto* note = static_cast<TOrvReadAllNote*>(persistent.get());
      node.Children.push_back(TNode{opString, 0, 0, note->Text, {}, {}});
      node.Children.push_back(TNode{opInteger, 0, 0, Bytes(note->Number), {}, {}});
    }
    return node;
  }

  TReadResult& FResult;
  bool FSloppy;
  long FSpent = 0;
  TExtraData FExtra;
};

// Reads the bytes as a container through a TMemoryStream in mode 2.
inline TReadResult ReadAll(const std::uint8_t* data, std::size_t size) {
  TReadResult result;
  TMemoryStream* memory = NewObject<TMemoryStream>();
  TOrvStreamWinTypes* orv = nullptr;
  try {
    if (size > 0) memory->WriteBuffer(data, static_cast<std::int64_t>(size));
    memory->Seek(0, soBeginning);
    // The reader is picked by the version bits before the header is read.
    const std::int32_t version = size >= 24 ? ReadLE<std::int32_t>(data + 20) : 0;
    const std::uint8_t mode = ReadWrite(version) ? omReadWrite : omRead;
    if (ThroughInterface(version)) {
      IPtr<IStream> source(NewObject<TTStreamWrapper>(memory, soReference));
      orv = NewObject<TOrvStreamWinTypes>();
      orv->InitFromInterface(source.get(), mode);
    } else {
      orv = NewObject<TOrvStreamWinTypes>(memory, mode);
    }
    result.Opened = true;
    result.FileType = orv->GetFileType();
    result.FileVersion = orv->GetFileVersion();
    result.Complete = true;
    TReader reader(result, Sloppy(result.FileVersion));
    reader.ReadContainer(*orv, 0, result.Chunks, Tolerant(result.FileVersion));
  } catch (const Exception& e) {
    result.Complete = false;
    result.Error = e.Message();
  }
  if (orv) orv->Free();
  memory->Free();
  return result;
}

// Writing what was read.

class TWriter {
public:
  void WriteContainer(TOrvStreamWinTypes& s, const std::vector<TNode>& chunks) {
    for (const TNode& chunk : chunks) {
      if (chunk.Kind == opTopExtra) {
        WriteExtra(s, chunk);
      } else {
        s.BeginWriteChunk(chunk.Id);
        for (const TNode& op : chunk.Children) WriteOp(s, op);
        s.EndWriteChunk();
      }
    }
  }

private:
  static void WriteExtra(TOrvStreamWinTypes& s, const TNode& node) {
    TExtraData extra;
    TMemoryStream* data = NewObject<TMemoryStream>();
    if (!node.Data.empty()) data->WriteBuffer(node.Data.data(), static_cast<std::int64_t>(node.Data.size()));
    extra.Add(data, node.Id);
    extra.SaveToOrvStream(s);
  }

  template <class T>
  static T Value(const TNode& node, std::size_t offset = 0) {
    return ReadLE<T>(reinterpret_cast<const std::uint8_t*>(node.Data.data()) + offset);
  }

  static IPtr<IInterface> ObjectOf(const TNode& node) {
    if (node.Data.empty()) return nullptr;
    TGUID kind = TGUID::Literal("{00000000-0000-0000-0000-000000000000}");
    TGUID::TryParse(node.Data, kind);
    if (kind == kListKind) {
      auto* list = NewObject<TOrvReadAllList>();
      IPtr<IInterface> ref = Query<IInterface>(list);
      for (const TNode& item : node.Children) list->Items.push_back(ObjectOf(item));
      return ref;
    }
    auto* note = NewObject<TOrvReadAllNote>();
    IPtr<IInterface> ref = Query<IInterface>(note);
    note->Text = node.Children.at(0).Data;
    note->Number = Value<std::int32_t>(node.Children.at(1));
    return ref;
  }

  void WriteOps(TOrvStreamWinTypes& s, const TNode& block) {
    if (BlockEndOf(block.Variant()) == beCounted) s.WriteByte(static_cast<std::uint8_t>(block.Children.size()));
    for (const TNode& op : block.Children) WriteOp(s, op);
  }

  void WriteOp(TOrvStreamWinTypes& s, const TNode& node) {
    s.WriteByte(node.Code);
    switch (node.Kind) {
      case opBoolean: s.WriteBoolean(node.Data[0] != 0); break;
      case opByte: s.WriteByte(Value<std::uint8_t>(node)); break;
      case opWord: s.WriteWord(Value<std::uint16_t>(node)); break;
      case opInteger: s.WriteInteger(Value<std::int32_t>(node)); break;
      case opCardinal: s.WriteCardinal(Value<std::uint32_t>(node)); break;
      case opInt64: s.WriteInt64(Value<std::int64_t>(node)); break;
      case opSingle: s.WriteSingle(Value<float>(node)); break;
      case opDouble: s.WriteDouble(Value<double>(node)); break;
      case opFloat64: s.WriteFloat64(Value<double>(node)); break;
      case opExtended:
        s.WriteExtended(ExtendedToLongDouble(reinterpret_cast<const std::uint8_t*>(node.Data.data())));
        break;
      case opString: s.WriteString(node.Data); break;
      case opWideString: s.WriteWideString(node.Data); break;
      case opBuffer:
        s.WriteWord(static_cast<std::uint16_t>(node.Data.size()));
        s.WriteBuffer(node.Data.data(), static_cast<std::int64_t>(node.Data.size()));
        break;
      case opClass: s.WriteClass(node.Data.empty() ? nullptr : GetClass(node.Data)); break;
      case opColor: s.WriteColor(Value<TColor>(node)); break;
      case opRect: s.WriteRect({Value<std::int32_t>(node), Value<std::int32_t>(node, 4), Value<std::int32_t>(node, 8),
                                Value<std::int32_t>(node, 12)});
        break;
      case opDoubleRect:
        s.WriteDoubleRect(
            {Value<double>(node), Value<double>(node, 8), Value<double>(node, 16), Value<double>(node, 24)});
        break;
      case opFont: s.WriteFont(node.Font ? &*node.Font : nullptr); break;
      case opGUID:
        WriteGUID(&s, TGUID::FromBytes(reinterpret_cast<const std::uint8_t*>(node.Data.data())));
        break;
      case opInterface: WriteInterface(&s, ObjectOf(node).get()); break;
      case opSubChunk:
        s.BeginWriteSubChunk();
        WriteOps(s, node);
        s.EndWriteSubChunk();
        break;
      case opChunk:
        s.BeginWriteChunk(node.Id);
        WriteOps(s, node);
        s.EndWriteChunk();
        break;
      case opContainer:
        if (node.Id == 1) {
          TOrvStream* nested = s.OpenEmbedded(ekNewContainer, true);
          if (nested == nullptr) TReader::Fail("nested container cannot be written");
          WriteContainer(static_cast<TOrvStreamWinTypes&>(*nested), node.Children);
          s.CloseEmbedded(nested, true);
        }
        break;
      case opHeaderless:
        if (TOrvStream* nested = s.OpenEmbedded(ekHeaderless, true)) s.CloseEmbedded(nested, true);
        break;
      case opExtraChunk: WriteExtra(s, node); break;
      case opSkip: {
        std::uint8_t count = Value<std::uint8_t>(node);
        s.WriteByte(count);
        std::string zeros(count, '\0');
        s.WriteBuffer(zeros.data(), count);
        break;
      }
      case opStreamRead:
        s.WriteWord(static_cast<std::uint16_t>(node.Data.size()));
        s.GetStreamInterface()->WriteBuffer(node.Data.data(), static_cast<std::int64_t>(node.Data.size()));
        break;
      default: break;
    }
  }
};

// The bytes of a container holding what was read.
inline std::vector<std::uint8_t> WriteAll(const TReadResult& result) {
  TMemoryStream* memory = NewObject<TMemoryStream>();
  std::vector<std::uint8_t> bytes;
  try {
    auto* orv = NewObject<TOrvStreamWinTypes>(memory, omCreate);
    try {
      orv->SetFileType(result.FileType);
      orv->SetFileVersion(result.FileVersion);
      TWriter().WriteContainer(*orv, result.Chunks);
      orv->Close();
    } catch (...) {
      orv->Free();
      throw;
    }
    orv->Free();
    const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
    bytes.assign(data, data + memory->GetSize());
  } catch (...) {
    memory->Free();
    throw;
  }
  memory->Free();
  return bytes;
}

// One line per node, indented by depth, for reports.
inline void Describe(const std::vector<TNode>& nodes, std::string& out, int depth = 0) {
  static const char* const names[] = {
      "Boolean", "Byte",  "Word",  "Integer",   "Cardinal",  "Int64",      "Single",    "Double",    "Float64",
      "Extended", "String", "WideString", "Buffer", "Class", "Color", "Rect", "DoubleRect", "Font", "GUID",
      "Interface", "SubChunk", "Chunk", "Container", "Headerless", "ExtraChunk", "Skip", "StreamRead", "TopChunk", "TopExtra"};
  static_assert(std::size(names) == opTopExtra + 1);
  for (const TNode& n : nodes) {
    out.append(2 * depth, ' ');
    out += names[n.Kind];
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " code %u id %d data", n.Code, n.Id);
    out += buffer;
    for (std::size_t i = 0; i < n.Data.size() && i < 48; ++i) {
      std::snprintf(buffer, sizeof buffer, " %02X", static_cast<std::uint8_t>(n.Data[i]));
      out += buffer;
    }
    if (n.Font) out += " font " + n.Font->Name;
    out += '\n';
    Describe(n.Children, out, depth + 1);
  }
}

// Empty when what was read, written again, reads back the same; else what differs.
inline std::string RoundTripMismatch(const TReadResult& first) {
  if (!first.Complete || !first.Exact) return {};
  std::vector<std::uint8_t> bytes = WriteAll(first);
  TReadResult second = ReadAll(bytes.data(), bytes.size());
  if (!second.Complete) return "the written container does not read back: " + second.Error;
  if (second.FileType != first.FileType || second.FileVersion != first.FileVersion) return "header differs";
  if (second.Chunks != first.Chunks) {
    std::string text = "values differ\nread:\n";
    Describe(first.Chunks, text);
    text += "read again:\n";
    Describe(second.Chunks, text);
    return text;
  }
  return {};
}

}  // namespace orv_read_all
