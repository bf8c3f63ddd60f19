// libFuzzer target: the bytes as a JPEG 2000 file (JP2 or bare codestream)
// through TJPEG2000Image::LoadFromStream, or, for inputs of an odd length,
// LoadFromStreamScaled towards 16 × 12 as thumbnails load (fewer resolution
// levels decoded, a smaller picture). Only the class's exception may
// leave a load; a picture that loads is 24 bits per pixel, within the limit
// the fuzzer sets, and its colour flag agrees with the colour setting. The
// limit is small, so that the time goes to OpenJPEG's and our paths rather
// than to decoding large pictures.

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/MemoryStream.h"
#include "pictures/JPEG2000.h"

#include <cstdint>
#include <memory>

namespace {

constexpr const char* kTarget = "Jpeg2000Fuzzer";
constexpr std::int64_t kJpeg2000FuzzPixels = std::int64_t(1) << 18;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  if (size != 0) stream->WriteBuffer(data, static_cast<std::int64_t>(size));
  stream->SetPosition(0);
  std::unique_ptr<TJPEG2000Image> image(NewObject<TJPEG2000Image>());
  image->SetMaxPixels(kJpeg2000FuzzPixels);
  // One thread: a finding replays the same way.
  image->SetDecodeThreads(1);
  try {
    if (size % 2)
      image->LoadFromStreamScaled(stream.get(), 16, 12);
    else
      image->LoadFromStream(stream.get());
  } catch (const EJPEG2000Exception&) {
    Check(image->GetEmpty(), "a failed load changed the picture");
    return 0;
  } catch (...) {
    FuzzFault(kTarget, "an exception other than EJPEG2000Exception left the load");
  }
  Check(image->PixelFormat() == pf24bit, "loaded a pixel format other than 24 bits");
  Check(image->GetWidth() > 0 && image->GetHeight() > 0, "loaded an empty picture");
  Check(std::int64_t(image->GetWidth()) * image->GetHeight() <= kJpeg2000FuzzPixels, "loaded beyond the limit");
  Check(image->Property(20) == (image->GetColored() ? 20 : 10), "colour flag and colour setting disagree");
  Check(size % 2 == 1 || image->GetDecodedReduction() == 0, "a whole load dropped levels");
  return 0;
}
