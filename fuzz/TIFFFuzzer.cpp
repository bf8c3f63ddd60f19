// libFuzzer target: the bytes as a TIFF file through the TIFF reader (its
// properties, then images 0 and 1) and as an EPS file through the EPS
// reader; bytes that are not an EPS file are also read as the TIFF preview
// of an EPS file built around them. Exceptions are how bad files are
// refused; what a load gives must agree with the properties it read. Images
// larger than kFuzzPixelBudget are read up to their properties only.

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/OwnedObject.h"
#include "pictures/TIFFGraphic.h"
#include "platform/LittleEndian.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr const char* kTarget = "TIFFFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// The bytes in a block of exactly their size, so the sanitizer sees any read beside them.
std::unique_ptr<std::uint8_t[]> ExactCopy(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(copy.get(), data, size);
  return copy;
}

bool WithinBudget(const TImageProperties& info) {
  return std::int64_t(info.Width) * info.Height <= kFuzzPixelBudget;
}

void Load(TTIFFGraphic& reader, const std::uint8_t* data, std::size_t size, std::uint32_t imageIndex) {
  bool known = false;
  try {
    known = reader.ReadInfo(data, size, imageIndex);
  } catch (const Exception&) {
    return;
  }
  if (!known || !WithinBudget(reader.ImageProperties())) return;
  const TImageProperties info = reader.ImageProperties();
  try {
    reader.LoadImage(data, size, imageIndex);
  } catch (const Exception&) {
    return;
  }
  Check(reader.GetWidth() == info.Width && reader.GetHeight() == info.Height,
        "loaded size is not the size the properties give");
  const TPixelFormat format = reader.PixelFormat();
  Check(format == pf1bit || format == pf4bit || format == pf8bit || format == pf32bit,
        "loaded a pixel format the reader does not make");
  if (format != pf32bit)
    Check(reader.GetPalette().size() == (std::size_t(1) << BitsPerPixelOf(format)), "palette of the wrong size");
}

// An EPS header pointing at the bytes as its TIFF preview, behind a line of PostScript.
std::string EPSAround(const std::uint8_t* data, std::size_t size) {
  const std::string postScript = "%!PS-Adobe-3.0 EPSF-3.0\n";
  std::string eps("\xC5\xD0\xD3\xC6", 4);
  AppendLE<std::uint32_t>(eps, 30);
  AppendLE<std::uint32_t>(eps, static_cast<std::uint32_t>(postScript.size()));
  AppendLE<std::uint32_t>(eps, 0);
  AppendLE<std::uint32_t>(eps, 0);
  AppendLE<std::uint32_t>(eps, static_cast<std::uint32_t>(30 + postScript.size()));
  AppendLE<std::uint32_t>(eps, static_cast<std::uint32_t>(size));
  eps += "\xFF\xFF";
  eps += postScript;
  eps.append(reinterpret_cast<const char*>(data), size);
  return eps;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer's buffer has exactly the input's size.
  const bool eps = size >= 4 && std::memcmp(data, "\xC5\xD0\xD3\xC6", 4) == 0;
  TOwnedObject<TTIFFGraphic> tiff(NewObject<TTIFFGraphic>());
  TOwnedObject<TEPSGraphic> epsReader(NewObject<TEPSGraphic>());
  if (eps) {
    Load(*epsReader, data, size, 0);
    return 0;
  }
  Check(!TEPSGraphic::IsOwnFormat(data, size), "an EPS file without the magic");
  Load(*tiff, data, size, 0);
  if (tiff->ImageProperties().PageCount > 1) Load(*tiff, data, size, 1);
  const std::string wrapped = EPSAround(data, size);
  const auto copy = ExactCopy(reinterpret_cast<const std::uint8_t*>(wrapped.data()), wrapped.size());
  Load(*epsReader, copy.get(), wrapped.size(), 0);
  return 0;
}
