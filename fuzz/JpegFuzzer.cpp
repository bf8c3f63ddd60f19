// libFuzzer target: the bytes as a JPEG file, read the ways the program
// reads one: the header alone, the decoder at every scale, the JPEG picture
// class towards a thumbnail size and towards half the stored size, and the
// metadata reader over the segments. Exceptions are how bad files are
// refused; what a successful read gives must agree with the header. Files
// whose header asks for more than kFuzzPixelBudget pixels are not decoded.

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/ExifImgData.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JpegCodec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kTarget = "JpegFuzzer";

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

std::optional<TJpegHeader> HeaderOf(std::string_view bytes) {
  try {
    return ReadJpegHeader(bytes);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

void DecodeAtEveryScale(std::string_view bytes, const std::optional<TJpegHeader>& header) {
  for (int denominator : kJpegScaleDenominators) {
    try {
      const TBmpImage image = DecodeJpeg(bytes, denominator);
      Check(header.has_value(), "decoded a file whose header does not read");
      Check(image.Width == JpegScaledSide(header->Width, denominator) &&
                image.Height == JpegScaledSide(header->Height, denominator),
            "decoded size is not the header's size at that scale");
      Check(image.BitsPerPixel == 24, "decoded picture is not 24-bit");
      Check(image.Pixels.size() == static_cast<std::size_t>(image.RowPitch() * image.Height),
            "decoded pixel buffer has the wrong size");
    } catch (const Exception&) {
    }
  }
}

// A failed load must leave the picture as it was; a successful one gives the
// header's size at the scale chosen for the request.
void LoadScaled(std::string_view bytes, const std::optional<TJpegHeader>& header, int width, int height,
                bool throughStream) {
  TOwnedObject<TExtJPEGImage> picture(NewObject<TExtJPEGImage>());
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(3, 2);
  try {
    if (throughStream) {
      TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
      if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      stream->Seek(0, soBeginning);
      picture->LoadFromStreamScaled(stream.get(), width, height);
    } else {
      picture->LoadFromBytesScaled(bytes, width, height);
    }
  } catch (const Exception&) {
    Check(picture->Width() == 3 && picture->Height() == 2 && picture->PixelFormat() == pf24bit,
          "a failed load changed the picture");
    return;
  }
  Check(header.has_value(), "loaded a file whose header does not read");
  const int denominator = JpegScaleDenominatorFor(header->Width, header->Height, width, height);
  Check(picture->Width() == JpegScaledSide(header->Width, denominator) &&
            picture->Height() == JpegScaledSide(header->Height, denominator),
        "loaded size is not the header's size at the chosen scale");
  Check(picture->PixelFormat() == pf24bit, "loaded picture is not 24-bit");
}

void ReadMetadata(std::string_view bytes) {
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ReadJpegSections(bytes);
  Check(reader->Sections().size() <= TimgData::kMaxSections, "more sections than the reader keeps");
  const std::string preview = reader->ExtractPreview();
  Check(preview.size() <= bytes.size(), "preview larger than the file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer's buffer has exactly the input's size, so the sanitizer sees any read past it.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<TJpegHeader> header = HeaderOf(bytes);
  if (!header || std::int64_t(header->Width) * header->Height <= kFuzzPixelBudget) {
    DecodeAtEveryScale(bytes, header);
    LoadScaled(bytes, header, 40, 30, true);
    if (header) LoadScaled(bytes, header, header->Width / 2, header->Height / 2, false);
  }
  ReadMetadata(bytes);
  return 0;
}
