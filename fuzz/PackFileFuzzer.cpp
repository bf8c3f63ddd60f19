// libFuzzer target: packed data containers of the CD/DVD output and the
// references into them.
//
// Input: a 16-bit little-endian length k, k bytes of a reference as a
// document stores it, then the bytes of a pack file (written to a temporary
// file, as the reader opens packs by name).
//
// (a) ParsePackReference on the reference: True or False or EConvertError,
//     nothing else; a reference made of a parsed name and offset parses
//     back to the same.
// (b) TFileDecrypter on the pack: its chunks are walked from the first one
//     (at most 32); each file chunk's window must lie inside the file, and
//     the stored file is loaded by its stored extension through the
//     picture-format list (decoders may raise; pictures whose header asks
//     for more than kFuzzPixelBudget pixels are not decoded).
// (c) A picture object loads the parsed offset (or the first chunk) of the
//     pack through LoadPicture: the result, the picture and LoadFailed must
//     agree, and nothing empty counts as loaded.
// (d) The pack writer: the pack bytes, cut into one to four files whose
//     extensions the reference's bytes choose, are packed by TFileEncrypter;
//     every file reads back equal, with its extension. The written pack cut
//     at a place the input chooses raises only the reader's errors, and a
//     file it still gives reads back equal.
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds into that
// folder and exits (fuzz/seeds/PackFileFuzzer/ holds them):
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/PackFileFuzzer build/hbmpfuzz/fuzz/PackFileFuzzer

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Persistent.h"
#include "framework/vcl/Picture.h"
#include "pictures/Bitmap32.h"
#include "pictures/ExtJPEG.h"
#include "pictures/FileFormatList.h"
#include "pictures/GraphicEx.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/JpegCodec.h"
#include "platform/LittleEndian.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/FileDecrypter.h"
#include "slideshow/SlideshowUnits.h"
#include "views/wizards/EncryptFiles.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "PackFileFuzzer";
constexpr int kMaxChunks = 32;

void Check(bool condition, const char* what) {
  if (!condition) FuzzFault(kTarget, what);
}

class TFuzzBitmapObject : public TBaseBitmapSlideShowObject {
  BV_CLASS(TFuzzBitmapObject, TBaseBitmapSlideShowObject)
public:
  TFuzzBitmapObject() = default;
  bool IsStillPicture() override { return true; }
  bool MakeThumbnail(TThumbnailInfo*) override { return false; }
  bool IsThumbnailValid(TThumbnailInfo*) override { return false; }
};

std::string PackName;

void WriteBytes(const std::string& name, const std::string& bytes) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Whether decoding bytes as a picture of cls stays within the pixel budget,
// as far as the header tells (classes without a header check: yes).
bool WithinBudget(TGraphicClass cls, const std::string& bytes) {
  std::int64_t pixels = 0;
  if (cls->InheritsFrom(ClassOf<TExtJPEGImage>())) {
    try {
      const TJpegHeader header = ReadJpegHeader(bytes);
      pixels = std::int64_t(header.Width) * header.Height;
    } catch (const Exception&) {
      return true;
    }
  } else if (cls->InheritsFrom(ClassOf<TGraphicExGraphic>())) {
    TOwnedObject<TGraphicExGraphic> probe(CreateAs<TGraphicExGraphic>(cls));
    try {
      if (!probe->ReadInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0)) return true;
    } catch (const Exception&) {
      return true;
    }
    pixels = std::int64_t(probe->ImageProperties().Width) * probe->ImageProperties().Height;
  } else if (cls->InheritsFrom(ClassOf<TBitmap>())) {
    if (bytes.size() < 26) return true;
    const std::int64_t width = static_cast<std::int32_t>(Le32(bytes, 18));
    const std::int64_t height = static_cast<std::int32_t>(Le32(bytes, 22));
    pixels = (width < 0 ? -width : width) * (height < 0 ? -height : height);
  }
  return pixels <= kFuzzPixelBudget;
}

// The bytes of a stream from its start.
std::string ReadAll(TStream* stream) {
  std::string bytes(static_cast<std::size_t>(stream->GetSize()), '\0');
  stream->Seek(0, soBeginning);
  std::int64_t done = 0;
  while (done < static_cast<std::int64_t>(bytes.size())) {
    const std::int64_t n = stream->Read(bytes.data() + done, static_cast<std::int64_t>(bytes.size()) - done);
    if (n <= 0) break;
    done += n;
  }
  Check(done == static_cast<std::int64_t>(bytes.size()), "a window reads less than its size");
  stream->Seek(0, soBeginning);
  return bytes;
}

// Walks the chunks; answers the offsets of file chunks whose pictures may be decoded.
std::vector<std::int64_t> WalkPack(std::int64_t fileSize) {
  std::vector<std::int64_t> loadable;
  std::unique_ptr<TFileDecrypter> decrypter;
  try {
    decrypter.reset(new TFileDecrypter(PackName));
  } catch (const Exception&) {
    return loadable;
  }
  std::int64_t offset = 32;
  for (int i = 0; i < kMaxChunks && offset < fileSize; ++i) {
    std::string extension;
    TOwnedObject<TStream> stream;
    try {
      stream = decrypter->OpenFile(extension, offset);
    } catch (const Exception&) {
      break;
    }
    std::int64_t next = 0;
    {
      // The chunk's length field, for the next chunk.
      std::ifstream file(PackName, std::ios::binary);
      file.seekg(offset + 8);
      char length[4];
      file.read(length, 4);
      next = offset + static_cast<std::int32_t>(Le32(std::string(length, 4), 0));
    }
    Check(next > offset && next <= fileSize, "a chunk that was opened lies outside the file");
    if (stream) {
      const std::string bytes = ReadAll(stream.get());
      Check(static_cast<std::int64_t>(bytes.size()) <= next - offset - 17, "a window larger than its chunk");
      TGraphicClass cls = PictureFormats->GraphicClassFromExtension(extension);
      if (cls != nullptr && WithinBudget(cls, bytes)) {
        loadable.push_back(offset);
        TOwnedObject<TGraphic> graphic(CreateAs<TGraphic>(cls));
        try {
          graphic->LoadFromStream(stream.get());
        } catch (const Exception&) {
        }
      }
    }
    offset = next;
  }
  return loadable;
}

// Whether loading the chunk at offset stays within the pixel budget (a
// chunk that fails before decoding does).
bool SafeToLoad(std::int64_t offset) {
  try {
    TFileDecrypter decrypter(PackName);
    std::string extension;
    TOwnedObject<TStream> stream = decrypter.OpenFile(extension, offset);
    if (!stream) return true;
    TGraphicClass cls = PictureFormats->GraphicClassFromExtension(extension);
    return cls == nullptr || WithinBudget(cls, ReadAll(stream.get()));
  } catch (const Exception&) {
    return true;
  }
}

void LoadThroughObject(const std::string& reference) {
  TOwnedObject<TFuzzBitmapObject> object(NewObject<TFuzzBitmapObject>());
  TOwnedObject<TPicture> picture;
  const bool ok = object->LoadPicture(reference, nullptr, false, picture);
  Check(ok == (picture != nullptr), "LoadPicture's result and its picture disagree");
  Check(ok != object->GetLoadFailed(), "LoadPicture's result and LoadFailed disagree");
  if (ok) Check(picture->GetGraphic() != nullptr && !picture->GetGraphic()->Empty(), "an empty picture loaded");
  // A second load leaves the picture alone.
  TPicture* held = picture.get();
  if (ok) Check(object->LoadPicture(reference, nullptr, false, picture) && picture.get() == held, "a second load");
}

// Packs pieces of the input with the writer and reads them back, whole and cut.
void WriteAndReadBack(const std::string& reference, const std::string& bytes) {
  static const char* const kExtensions[] = {"jpg", "", "Png", "\xC3\xA4.t?x", "tar.gz"};
  const std::size_t count = 1 + bytes.size() % 4;
  std::vector<std::string> contents, extensions, names;
  for (std::size_t i = 0; i < count; ++i) {
    contents.push_back(bytes.substr(i * bytes.size() / count, (i + 1) * bytes.size() / count - i * bytes.size() / count));
    const unsigned char pick = i < reference.size() ? static_cast<unsigned char>(reference[i]) : 0;
    extensions.push_back(kExtensions[pick % std::size(kExtensions)]);
    names.push_back(PackName + ".in" + std::to_string(i) + (extensions.back().empty() ? "" : ".") + extensions.back());
    WriteBytes(names.back(), contents.back());
  }
  const std::string written = PackName + ".written";
  std::vector<std::int64_t> offsets;
  {
    TFileEncrypter writer(written);
    for (const std::string& name : names) {
      std::int64_t offset = -1;
      Check(writer.AddFile(name, 1, offset), "the writer refused a readable file");
      offsets.push_back(offset);
    }
    writer.Close();
  }
  for (const std::string& name : names) ::unlink(name.c_str());
  // The extension the reader gives back is the text after the name's last dot.
  const auto expectedExtension = [&](std::size_t i) {
    const std::string& name = names[i];
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    return dot == std::string::npos || dot < slash || dot == slash + 1 ? std::string() : name.substr(dot + 1);
  };
  const auto readBack = [&](bool mayFail) {
    std::unique_ptr<TFileDecrypter> reader;
    try {
      reader.reset(new TFileDecrypter(written));
    } catch (const Exception&) {
      Check(mayFail, "the reader refused a whole pack");
      return;
    }
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      std::string extension;
      TOwnedObject<TStream> stream;
      try {
        stream = reader->OpenFile(extension, offsets[i]);
      } catch (const Exception&) {
        Check(mayFail, "the reader refused a chunk of a whole pack");
        continue;
      }
      Check(stream != nullptr, "a written chunk is no file chunk");
      Check(extension == expectedExtension(i), "an extension came back changed");
      Check(ReadAll(stream.get()) == contents[i], "a packed file came back changed");
    }
  };
  readBack(false);
  std::ifstream in(written, std::ios::binary);
  const std::string pack((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t cut = 0;
  for (char c : reference) cut = cut * 31 + static_cast<unsigned char>(c);
  WriteBytes(written, pack.substr(0, pack.empty() ? 0 : cut % pack.size()));
  readBack(true);
  ::unlink(written.c_str());
}

// --- seeds ---

std::string BmpBytes(std::int32_t width, std::int32_t height) {
  TBitmap32 bitmap;
  bitmap.SetSize(width, height);
  bitmap.Clear(0xFF336699);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

std::string PackBytes(const std::vector<std::pair<std::string, std::string>>& files, std::int32_t version,
                      std::vector<std::int64_t>& offsets, std::int32_t otherChunkId = 0) {
  const std::string name = PackName + ".seed";
  {
    TOrvFileWinTypes file(name, omCreate);
    file.SetFileType(PackFileType);
    file.SetFileVersion(version);
    file.SkipHeader();
    for (const auto& [extension, bytes] : files) {
      offsets.push_back(file.GetPosition());
      file.BeginWriteChunk(otherChunkId != 0 && offsets.size() == 1 ? otherChunkId : PackFileChunkId);
      file.WriteString(ScramblePackText(extension));
      file.WriteByte(0);
      file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      file.EndWriteChunk();
    }
    file.Close();
  }
  std::ifstream in(name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(name.c_str());
  return bytes;
}

std::string Input(const std::string& reference, const std::string& pack) {
  std::string input;
  input.push_back(static_cast<char>(reference.size() & 0xFF));
  input.push_back(static_cast<char>(reference.size() >> 8));
  return input + reference + pack;
}

void WriteSeeds(const std::string& folder) {
  std::string jpeg;
  {
    TBitmap32 bitmap;
    bitmap.SetSize(16, 8);
    bitmap.Clear(0xFF808040);
    TBitmap flat;
    flat.Assign(&bitmap);
    TOwnedObject<TPicFormatSaveJPEGPlugin> saver(NewObject<TPicFormatSaveJPEGPlugin>());
    TMemoryStream stream;
    saver->SaveBitmapToStream(&stream, &flat);
    jpeg.assign(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
  }
  struct TSeed {
    const char* Name;
    std::string Bytes;
  };
  std::vector<TSeed> seeds;
  std::vector<std::int64_t> offsets;
  std::string pack = PackBytes({{"bmp", BmpBytes(4, 3)}, {"jpg", jpeg}}, PackFileVersion, offsets);
  seeds.push_back({"bmp-and-jpg", Input(MakePackReference("pack.dat", offsets[1]), pack)});
  seeds.push_back({"first-chunk", Input(MakePackReference("pack.dat", offsets[0]), pack)});
  seeds.push_back({"not-a-number", Input("?" + ScramblePackText("pack.dat") + "?" + ScramblePackText("x1"), pack)});
  offsets.clear();
  pack = PackBytes({{"png", "\x89PNG\r\n\x1a\n"}, {"tif", "II*\0"}, {"bmp", ""}}, PackFileVersion, offsets, 514);
  seeds.push_back({"other-chunk-and-stubs", Input(MakePackReference("p", offsets[0]), pack)});
  offsets.clear();
  pack = PackBytes({{"bmp", BmpBytes(2, 2)}}, 256, offsets);
  seeds.push_back({"version-256", Input(MakePackReference("p", offsets[0]), pack)});
  for (const TSeed& seed : seeds) WriteBytes(folder + "/" + seed.Name, seed.Bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  InitializeSlideshow();
  char pattern[] = "/tmp/bvpackfuzzXXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd < 0) FuzzFault(kTarget, "no temporary file");
  ::close(fd);
  PackName = pattern;
  std::atexit([] { ::unlink(PackName.c_str()); });
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t length = std::min<std::size_t>(data[0] | (std::size_t(data[1]) << 8), size - 2);
  const std::string reference(reinterpret_cast<const char*>(data) + 2, length);
  const std::string pack(reinterpret_cast<const char*>(data) + 2 + length, size - 2 - length);
  WriteBytes(PackName, pack);

  std::string name;
  std::int64_t offset = -1;
  bool parsed = false;
  try {
    parsed = ParsePackReference(reference, name, offset);
  } catch (const EConvertError&) {
  } catch (const Exception&) {
    FuzzFault(kTarget, "ParsePackReference raised something other than EConvertError");
  }
  if (parsed) {
    std::string again;
    std::int64_t againOffset = -1;
    Check(ParsePackReference(MakePackReference(name, offset), again, againOffset) && again == name &&
              againOffset == offset,
          "a reference made from a parsed one parses differently");
  }
  const std::vector<std::int64_t> loadable = WalkPack(static_cast<std::int64_t>(pack.size()));
  // The object loads the parsed offset of this pack (whatever pack the
  // reference names) and the first chunk that may be decoded; a reference
  // that does not parse only when it is one (never a file name).
  if (parsed) {
    if (SafeToLoad(offset)) LoadThroughObject(MakePackReference(PackName, offset));
  } else if (reference.empty() || reference[0] == '?') {
    LoadThroughObject(reference);
  }
  if (!loadable.empty() && loadable.front() != offset) LoadThroughObject(MakePackReference(PackName, loadable.front()));
  WriteAndReadBack(reference, pack);
  return 0;
}
