// libFuzzer target: the GIF model's reader and writer. The bytes are loaded
// into a TGIFImage; when they load, the image is saved (with the LZW encoder
// for inputs of even length, the run-length one for odd), loaded again and
// saved again. Properties:
// (a) Loading fails only with the picture errors (EInvalidGraphic and its
//     GIFException); never a crash, a read beside the data or a hang.
// (b) Saving a loaded image fails only with GIFException (an image without
//     frames, a pixel beyond its colour table).
// (c) What was saved loads again without error, with the same screen size
//     and, frame for frame, the same bounds, pixels and colours.
// (d) Saving what was loaded back gives the very same bytes: a save writes
//     the canonical form. (c) and (d) are checked when every frame holds
//     pixels: extensions of a frame without pixels are written before the
//     next frame, which then reads them as its own. (d) is not checked when
//     an application block read as the plain application kind (a block size
//     other than 10 or 11) or as the unknown kind with a registered
//     identifier (size 10): it is written with the standard size and then
//     reads back as the kind registered for its identifier.
// The bytes lie in a block of exactly their size, so the sanitizer sees any
// read beside them. Files whose frames ask for more than kGIFPixelBudget
// pixels in all are passed over (before loading where a walk over the blocks
// sees it, else before saving): each input is decoded twice and encoded
// twice, and the encoders take the same paths on small frames as on large
// ones, so the budget is a 64th of the other pictures targets' (a larger one
// spent the fuzzer's time on coding big frames, some 30 runs a second).
//
// With BRISVUE_WRITE_SEEDS=<folder> the binary writes its seeds (files built
// block by block, and files our writer made of them with either encoder)
// into that folder and exits:
//   BRISVUE_WRITE_SEEDS=fuzz/seeds/GIFImageFuzzer build/fuzz/fuzz/GIFImageFuzzer

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/GIFImage.h"
#include "tests/pictures/GIFTestBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTarget = "GIFImageFuzzer";
constexpr std::int64_t kGIFPixelBudget = kFuzzPixelBudget / 64;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// A memory stream over the input block itself, not a copy.
class TInputStream : public TCustomMemoryStream {
public:
  TInputStream(const void* memory, std::int64_t size) { SetPointer(const_cast<void*>(memory), size); }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
};

// The pixels the frames of the file would allocate, walking its blocks as
// the reader does (roughly: enough to keep huge forged frames away).
std::int64_t FramePixels(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  auto byte = [&](std::size_t i) -> int { return i < size ? data[i] : -1; };
  auto le16 = [&](std::size_t i) -> std::int64_t { return std::max(byte(i), 0) | (std::max(byte(i + 1), 0) << 8); };
  if (size >= 10 && std::memcmp(data + 4, "GIF", 3) == 0 && std::memcmp(data, "GIF", 3) != 0) at = 4;
  // Frames beyond the screen grow it, and a frame of size 0 takes the screen's.
  std::int64_t screenWidth = le16(at + 6), screenHeight = le16(at + 8);
  const int screenFlags = byte(at + 10);
  at += 13;
  if (screenFlags > 0 && (screenFlags & 0x80)) at += 3 * (std::size_t(2) << (screenFlags & 7));
  std::int64_t pixels = 0;
  auto skipSubBlocks = [&]() {
    while (at < size && data[at] != 0) at += 1 + data[at];
    ++at;
  };
  while (at < size) {
    const int b = data[at];
    if (b == 0x21) {
      at += 2;
      skipSubBlocks();
    } else if (b == 0x2C) {
      const std::int64_t left = le16(at + 1), top = le16(at + 3);
      std::int64_t width = le16(at + 5), height = le16(at + 7);
      const int flags = byte(at + 9);
      if (width == 0 || height == 0) {
        width = std::max(width, screenWidth);
        height = std::max(height, screenHeight);
      }
      screenWidth = std::max(screenWidth, left + width);
      screenHeight = std::max(screenHeight, top + height);
      pixels += width * height;
      at += 10;
      if (flags > 0 && (flags & 0x80)) at += 3 * (std::size_t(2) << (flags & 7));
      ++at;  // the minimum code size
      skipSubBlocks();
    } else if (b == 0) {
      ++at;
    } else {
      break;
    }
  }
  return pixels;
}

std::string Save(TGIFImage& image) {
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  image.SaveToStream(stream.get());
  return std::string(static_cast<const char*>(stream->Memory()), std::size_t(stream->GetSize()));
}

void Load(TGIFImage& image, const std::string& bytes) {
  TInputStream stream(bytes.data(), std::int64_t(bytes.size()));
  image.LoadFromStream(&stream);
}

bool EveryFrameHasPixels(const TGIFImage& image) {
  for (int i = 0; i < image.Count(); ++i)
    if (image.Frame(i)->Empty()) return false;
  return true;
}

// An application block of another kind than a block of the standard size
// with its identifier reads as: the plain kind (a block size other than 10
// or 11), or the unknown kind (size 10) holding a registered identifier.
bool HasMisreadApplicationBlock(const TGIFImage& image) {
  for (int i = 0; i < image.Count(); ++i) {
    const TGIFExtensionList* extensions = image.Frame(i)->Extensions();
    for (int e = 0; e < extensions->Count(); ++e) {
      const TGIFExtension* extension = extensions->Extensions(e);
      if (extension->ClassType() == ClassOf<TGIFApplicationExtension>()) return true;
      if (extension->ClassType() == ClassOf<TGIFUnknownAppExtension>() &&
          AppExtensionList().Find(static_cast<const TGIFUnknownAppExtension*>(extension)->Identifier()) != nullptr)
        return true;
    }
  }
  return false;
}

void CheckSameFrames(const TGIFImage& a, const TGIFImage& b) {
  Check(a.Width() == b.Width() && a.Height() == b.Height(), "the screen size changed");
  Check(a.Count() == b.Count(), "the frame count changed");
  for (int i = 0; i < a.Count(); ++i) {
    const TGIFSubImage* x = a.Frame(i);
    const TGIFSubImage* y = b.Frame(i);
    Check(x->BoundsRect() == y->BoundsRect(), "a frame's bounds changed");
    Check(x->DataSize() == y->DataSize() && std::equal(x->Data(), x->Data() + x->DataSize(), y->Data()),
          "a frame's pixels changed");
    // Tables are written padded to a power of two: the entries read first
    // come back, the padding after them.
    const std::vector<TGIFColor>& colorsX = x->EffectiveColorMap()->Colors();
    const std::vector<TGIFColor>& colorsY = y->EffectiveColorMap()->Colors();
    Check(colorsX.size() <= colorsY.size() && std::equal(colorsX.begin(), colorsX.end(), colorsY.begin()),
          "a frame's colours changed");
    Check(x->Transparent() == y->Transparent(), "a frame's transparency changed");
  }
}

// --- seeds ---

using namespace GifTestFiles;

std::string Loop(unsigned loops) {
  return std::string("\x21\xFF\x0B") + "NETSCAPE2.0" + "\x03\x01" + Le16(loops) + '\0';
}

std::string Control(int packed, unsigned delay, int transparent) {
  return std::string("\x21\xF9\x04") + char(packed) + Le16(delay) + char(transparent) + '\0';
}

std::string UnknownApplication() {
  return std::string("\x21\xFF\x0B") + "BRISVUE10.1" + "\x03" "abc" + "\x01" "x" + '\0';
}

std::string Text() {
  return std::string("\x21\x01\x0C") + Le16(0) + Le16(0) + Le16(16) + Le16(8) + std::string("\x08\x08\x01\x00", 4) +
         "\x02" "hi" + '\0';
}

TImage Frame(unsigned left, unsigned top, unsigned width, unsigned height, unsigned colours, bool interlaced,
             bool localTable) {
  TImage image;
  image.Left = left;
  image.Top = top;
  image.Width = width;
  image.Height = height;
  image.Pixels = GifTestFiles::Pattern(width, height, colours);
  image.Interlaced = interlaced;
  if (localTable) image.LocalTable = Ramp(colours);
  return image;
}

std::vector<std::pair<std::string, std::string>> BuiltSeeds() {
  std::vector<std::pair<std::string, std::string>> seeds;
  seeds.emplace_back("single", Header(8, 6, Ramp(4), "87a") + Image(Frame(0, 0, 8, 6, 4, false, false)) + kTrailer);
  seeds.emplace_back("interlaced", Header(7, 9, Ramp(16)) + Image(Frame(0, 0, 7, 9, 16, true, false)) + kTrailer);
  seeds.emplace_back("animation",
                     Header(16, 8, Ramp(8)) + Loop(0) + Comment("seed") + Control(0x01 | (2 << 2), 10, 7) +
                         Image(Frame(0, 0, 16, 8, 7, false, false)) + Control(3 << 2, 5, 0) + Text() +
                         Image(Frame(4, 2, 6, 5, 32, true, true)) + UnknownApplication() +
                         Image(Frame(1, 1, 3, 3, 2, false, false)) + kTrailer);
  seeds.emplace_back("local-only", Header(5, 5, {}) + Image(Frame(0, 0, 5, 5, 256, false, true)) + kTrailer);
  seeds.emplace_back("prefix", "abcd" + Header(3, 3, Ramp(2)) + Image(Frame(0, 0, 3, 3, 2, false, false)) + kTrailer);
  seeds.emplace_back("no-trailer", Header(4, 4, Ramp(4)) + Image(Frame(0, 0, 4, 4, 4, false, false)));
  seeds.emplace_back("screen-size", Header(6, 4, Ramp(4)) + Image(Frame(0, 0, 0, 0, 4, false, false)) + kTrailer);
  return seeds;
}

void WriteSeeds(const std::string& folder) {
  std::filesystem::create_directories(folder);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder + "/" + name + ".gif", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::printf("%s/%s.gif: %zu bytes\n", folder.c_str(), name.c_str(), bytes.size());
  };
  for (const auto& [name, bytes] : BuiltSeeds()) {
    write(name, bytes);
    TOwnedObject<TGIFImage> image(NewObject<TGIFImage>());
    Load(*image, bytes);
    image->SetEncoding(0);
    write(name + "-saved-lzw", Save(*image));
    image->SetEncoding(1);
    write(name + "-saved-rle", Save(*image));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  InitializeGIFImage();
  if (const char* folder = std::getenv("BRISVUE_WRITE_SEEDS")) {
    WriteSeeds(folder);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (FramePixels(data, size) > kGIFPixelBudget) return 0;
  TOwnedObject<TGIFImage> image(NewObject<TGIFImage>());
  image->SetEncoding(size % 2 == 0 ? 0 : 1);
  try {
    TInputStream stream(data, std::int64_t(size));
    image->LoadFromStream(&stream);
  } catch (const EInvalidGraphic&) {
    return 0;
  } catch (const Exception&) {
    FuzzFault(kTarget, "loading raised other than a picture error");
  }

  // The walk above does not see every way the reader finds a frame.
  std::int64_t pixels = 0;
  for (int i = 0; i < image->Count(); ++i) pixels += image->Frame(i)->DataSize();
  if (pixels > kGIFPixelBudget) return 0;

  std::string saved;
  try {
    saved = Save(*image);
  } catch (const GIFException&) {
    return 0;
  } catch (const Exception&) {
    FuzzFault(kTarget, "saving raised other than a GIF error");
  }

  TOwnedObject<TGIFImage> again(NewObject<TGIFImage>());
  again->SetEncoding(image->Encoding());
  try {
    Load(*again, saved);
  } catch (const Exception&) {
    FuzzFault(kTarget, "what was saved does not load");
  }
  if (!EveryFrameHasPixels(*image)) return 0;
  CheckSameFrames(*image, *again);
  std::string savedAgain;
  try {
    savedAgain = Save(*again);
  } catch (const Exception&) {
    FuzzFault(kTarget, "what was loaded back does not save");
  }
  Check(savedAgain == saved || HasMisreadApplicationBlock(*image), "saving what was loaded back gives other bytes");
  return 0;
}
