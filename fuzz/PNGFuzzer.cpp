// libFuzzer target: the bytes as a PNG file, read as the program reads one:
// the class function that recognises the format, the header alone, and the
// whole load through a stream. Every failure must be EInvalidGraphic (the
// readers' one error for bad files); a load that succeeds must give the
// header's size and the pixel format of its colour type. The bytes lie in a
// block of exactly their size, so the sanitizer sees any read beside them.
// Files whose header asks for more than kFuzzPixelBudget pixels are read up
// to their header only.

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/PNGGraphic.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kTarget = "PNGFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// The bitmap format a header's colour type and depth must give.
TPixelFormat FormatFor(const TImageProperties& info) {
  switch (info.Scheme) {
    case ssGray:
    case ssIndexed:
      return info.SampleBits == 1 ? pf1bit : info.SampleBits <= 4 ? pf4bit : pf8bit;
    case ssGrayAlpha:
      return pf8bit;
    case ssRGB:
      return pf24bit;
    case ssRGBA:
      return pf32bit;
    default:
      return pfCustom;
  }
}

// A memory stream over the input block itself, not a copy: the reader gets
// exactly the fuzzer's bytes.
class TInputStream : public TCustomMemoryStream {
public:
  TInputStream(void* memory, std::int64_t size) { SetPointer(memory, size); }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  TPNGGraphic::IsOwnFormat(bytes.get(), size);

  TOwnedObject<TPNGGraphic> png(NewObject<TPNGGraphic>());
  TImageProperties info;
  try {
    if (!png->ReadInfo(bytes.get(), size, 0)) return 0;
    info = png->ImageProperties();
  } catch (const EInvalidGraphic&) {
    return 0;
  } catch (const Exception&) {
    FuzzFault(kTarget, "reading the header raised something other than EInvalidGraphic");
  }
  if (std::int64_t(info.Width) * info.Height > kFuzzPixelBudget) return 0;

  TOwnedObject<TInputStream> stream(NewObject<TInputStream>(bytes.get(), static_cast<std::int64_t>(size)));
  try {
    png->LoadFromStream(stream.get());
  } catch (const EInvalidGraphic&) {
    Check(png->Decoder() == nullptr, "a failed load kept its decoder");
    return 0;
  } catch (const Exception&) {
    FuzzFault(kTarget, "loading raised something other than EInvalidGraphic");
  }
  Check(png->Decoder() == nullptr, "a load kept its decoder");
  Check(png->Width() == info.Width && png->Height() == info.Height, "loaded size is not the header's");
  Check(png->PixelFormat() == FormatFor(info), "loaded pixel format does not fit the header");
  Check(png->ImageProperties().Width == info.Width, "loading changed what the header says");
  return 0;
}
