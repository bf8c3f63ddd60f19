/*
 * Decodes JPEG data from a stream, a file or memory into the picture's bitmap and enters the class
 * in the picture-format lists. The scaled loaders gather the complete bytes first and meet in
 * LoadFromBytesScaled, which reads the header to choose a denominator before it decodes. A
 * file-wide flag pairs InitializeExtJPEG with FinalizeExtJPEG, so a repeated call of either does
 * nothing.
 */
#include "pictures/ExtJPEG.h"

#include "framework/vcl/Picture.h"
#include "framework/vcl/Stream.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/GraphicEx.h"
#include "pictures/JpegCodec.h"

#include <cstdlib>

namespace {

// A stream is not read beyond this; no real JPEG file comes near it.
constexpr std::int64_t kMaxJpegStreamBytes = std::int64_t(1) << 30;

std::string ReadRestOfStream(TStream* stream) {
  const std::int64_t available = stream->GetSize() - stream->GetPosition();
  if (available > kMaxJpegStreamBytes) throw EInvalidGraphic("Ungültiges JPEG-Bild: zu groß");
  // A position beyond the end gives a negative count; it is raised to 0 and the decoder gets empty
  // data.
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(available, 0)), '\0');
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

bool initialized = false;

}  // namespace

void TExtJPEGImage::LoadFromStream(TStream* stream) { AssignBmpImage(DecodeJpeg(ReadRestOfStream(stream), 1)); }

void TExtJPEGImage::LoadFromFileScaled(const std::string& fileName, int width, int height) {
  LoadFromBytesScaled(ReadWholeFile(fileName), width, height);
}

void TExtJPEGImage::LoadFromStreamScaled(TStream* stream, int width, int height) {
  LoadFromBytesScaled(ReadRestOfStream(stream), width, height);
}

void TExtJPEGImage::LoadFromBytesScaled(std::string_view data, int width, int height) {
  int denominator = 1;
  // Widened to 64 bits before multiplying, so large sides cannot overflow. Without a wanted area
  // the header is not read at all.
  if (std::int64_t(width) * height > 0) {
    const TJpegHeader header = ReadJpegHeader(data);
    denominator = JpegScaleDenominatorFor(header.Width, header.Height, width, height);
  }
  AssignBmpImage(DecodeJpeg(data, denominator));
}

int JpegScaleDenominatorFor(std::int32_t pictureWidth, std::int32_t pictureHeight, int width, int height) {
  const std::int64_t wanted = std::int64_t(width) * height;
  if (wanted <= 0) return 1;
  int best = 1;
  // -1 means no candidate yet; real distances are 0 or more.
  std::int64_t bestDistance = -1;
  // From the largest picture down, so that a tie keeps the larger one.
  for (int denominator : kJpegScaleDenominators) {
    // Example: 4000 x 3000 with 800 x 600 wanted (480,000). Denominator 4 gives 750,000, off by
    // 270,000; 8 gives 187,500, off by 292,500; so 4 is chosen.
    const std::int64_t area = std::int64_t(pictureWidth / denominator) * (pictureHeight / denominator);
    const std::int64_t distance = std::abs(area - wanted);
    if (bestDistance < 0 || distance < bestDistance) {
      best = denominator;
      bestDistance = distance;
    }
  }
  return best;
}

void InitializeExtJPEG() {
  if (initialized) return;
  // Set before registering, so that after an exception halfway FinalizeExtJPEG still clears up.
  initialized = true;
  const TGraphicClass jpegClass = ClassOf<TExtJPEGImage>();
  for (const char* extension : {"jpeg", "jpg", "jfif", "jpe"})
    TPicture::RegisterFileFormat(extension, LoadResString(SJPEGImages), jpegClass);
  // This call gives the class its common description; the empty ones below leave it unchanged.
  PictureFormats->AddFormat("jfif", LoadResString(SJPGImagesCommon), LoadResString(SJFIFImages), fkRaster, false,
                            jpegClass);
  PictureFormats->AddFormat("jpg", "", LoadResString(SJPGImagesCommon), fkRaster, false, jpegClass);
  PictureFormats->AddFormat("jpe", "", LoadResString(SJPEImages), fkRaster, false, jpegClass);
  PictureFormats->AddFormat("jpeg", "", LoadResString(SJPEGImagesIndividual), fkRaster, false, jpegClass);
}

void FinalizeExtJPEG() {
  if (!initialized) return;
  initialized = false;
  const TGraphicClass jpegClass = ClassOf<TExtJPEGImage>();
  // Removing a class the list does not hold raises, and a finalization must
  // not: the class may have gone already (or never got in when a start failed).
  if (PictureFormats != nullptr && PictureFormats->IndexOfClass(jpegClass) >= 0)
    PictureFormats->RemoveFormat("", jpegClass);
  // Still needed when the list is gone or lacks the class, because RemoveFormat has then not
  // unregistered it.
  TPicture::UnregisterGraphicClass(jpegClass);
}
