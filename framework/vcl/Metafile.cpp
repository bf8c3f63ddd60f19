#include "framework/vcl/Metafile.h"

#include "framework/Localizer.h"
#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/Stream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

const char* const SFormatNotAvailable = "Das Format %s wird nicht unterstützt.";
const char* const SMetafileNotDrawn = "Die Metadatei kann nicht gezeichnet werden.";
const char* const SMetafileTooCostly = "Die Metadatei ist zu aufwendig zum Anzeigen.";

namespace {

constexpr TResourceString SMetafileHelperMissing{
    "Metafile.SMetafileHelperMissing",
    "Die Metadatei kann nicht gezeichnet werden: Das Hilfsprogramm %s fehlt oder kann nicht gestartet werden."};
constexpr TResourceString SMetafileLibraryMissing{"Metafile.SMetafileLibraryMissing",
                                                  "Die Metadatei kann nicht gezeichnet werden: Die Bibliothek %s fehlt."};

// Far beyond any metafile we show; libwmf is old and is given nothing larger.
constexpr std::int64_t kMaxMetafileBytes = std::int64_t(64) << 20;

// The helper's first line is this long at most ("<own width> <own height>
// <width> <height>\n").
constexpr std::size_t kMaxAnswerHead = 64;

// Takes the helper's answer as it arrives: its first line, then the pixels
// (B, G, R, A with straight alpha), laid over white into a 24-bit picture
// row by row, so that the drawing is never held twice.
class TMetafileAnswer {
 public:
  explicit TMetafileAnswer(int width, int height, bool exact) : FAskedWidth(width), FAskedHeight(height), FExact(exact) {}

  bool Take(const char* data, std::size_t size) {
    while (size > 0) {
      if (!FHeadRead) {
        const char* line = static_cast<const char*>(std::memchr(data, '\n', size));
        const std::size_t taken = line != nullptr ? std::size_t(line - data) + 1 : size;
        FHead.append(data, taken);
        data += taken;
        size -= taken;
        if (FHead.size() > kMaxAnswerHead) return false;
        if (line == nullptr) continue;
        if (!ReadHead()) return false;
        continue;
      }
      if (size > FExpected - FReceived) return false;
      FReceived += size;
      // A pixel split between two pieces is completed first.
      while (size > 0 && FPending > 0) {
        FPixel[FPending++] = static_cast<std::uint8_t>(*data++);
        --size;
        if (FPending == 4) {
          StorePixel(FPixel);
          FPending = 0;
        }
      }
      const auto* pixels = reinterpret_cast<const std::uint8_t*>(data);
      for (; size >= 4; pixels += 4, size -= 4) StorePixel(pixels);
      for (; size > 0; --size) FPixel[FPending++] = *pixels++;
    }
    return true;
  }

  // The whole drawing arrived.
  bool Complete() const { return FHeadRead && FReceived == FExpected; }
  TBmpImage TakeImage() { return std::move(FImage); }

 private:
  bool ReadHead() {
    int ownWidth = 0, ownHeight = 0, width = 0, height = 0;
    char end = 0;
    if (std::sscanf(FHead.c_str(), "%d %d %d %d%c", &ownWidth, &ownHeight, &width, &height, &end) != 5 ||
        end != '\n')
      return false;
    // The size asked for, as the helper works it out: a helper that answers
    // another one is no helper of ours.
    int expectedWidth = 0, expectedHeight = 0;
    if (FExact)
      MetafileExactSize(FAskedWidth, FAskedHeight, expectedWidth, expectedHeight);
    else
      MetafileDrawingSize(ownWidth, ownHeight, FAskedWidth, FAskedHeight, expectedWidth, expectedHeight);
    if (!MetafileOwnSizeAllowed(ownWidth, ownHeight) || width != expectedWidth || height != expectedHeight)
      return false;
    FImage.Width = width;
    FImage.Height = height;
    FImage.BitsPerPixel = 24;
    FImage.Pixels.resize(static_cast<std::size_t>(FImage.RowPitch() * height));
    FExpected = std::size_t(width) * std::size_t(height) * 4;
    FHeadRead = true;
    return true;
  }

  // The next pixel over white, at its place.
  void StorePixel(const std::uint8_t* pixel) {
    std::uint8_t* out = FImage.ScanLine(FRow) + std::size_t(FColumn) * 3;
    const unsigned alpha = pixel[3];
    for (int channel = 0; channel < 3; ++channel)
      out[channel] = alpha == 255 ? pixel[channel]
                                  : static_cast<std::uint8_t>((pixel[channel] * alpha + 255 * (255 - alpha) + 127) / 255);
    if (++FColumn == FImage.Width) {
      FColumn = 0;
      ++FRow;
    }
  }

  const int FAskedWidth, FAskedHeight;
  const bool FExact;
  std::string FHead;
  bool FHeadRead = false;
  TBmpImage FImage;
  std::size_t FExpected = 0;
  std::size_t FReceived = 0;
  std::uint8_t FPixel[4] = {};
  int FPending = 0;
  std::int32_t FColumn = 0, FRow = 0;
};

}  // namespace

std::string MetafileHelperMissingText() { return LoadResString(SMetafileHelperMissing, "brisvue-metafile"); }

std::string MetafileLibraryMissingText(const std::string& library) {
  return LoadResString(SMetafileLibraryMissing, library);
}

bool IsEnhancedMetafile(const std::uint8_t* data, std::size_t size) {
  return size >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
         std::memcmp(data + 40, " EMF", 4) == 0;
}

void TMetafile::LoadFromStream(TStream* stream) { LoadFromStreamScaled(stream, 0, 0); }

void TMetafile::LoadFromStreamScaled(TStream* stream, int width, int height) {
  const std::int64_t available = stream != nullptr ? stream->GetSize() - stream->GetPosition() : 0;
  if (available <= 0 || available > kMaxMetafileBytes) throw EInvalidGraphic(SMetafileNotDrawn);
  auto source = std::make_shared<TMetafileSource>();
  source->Bytes.resize(static_cast<std::size_t>(available));
  stream->ReadBuffer(source->Bytes.data(), available);
  source->Enhanced =
      IsEnhancedMetafile(reinterpret_cast<const std::uint8_t*>(source->Bytes.data()), source->Bytes.size());
  Draw(std::move(source), std::max(width, 0), std::max(height, 0), false);
}

void TMetafile::LoadFromFileScaled(const std::string& fileName, int width, int height) {
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyNone | fmRegularFileOnly));
  LoadFromStreamScaled(file.get(), width, height);
}

void TMetafile::LoadFromSource(std::shared_ptr<const TMetafileSource> source, int width, int height) {
  if (!source || width < 1 || height < 1) throw EInvalidGraphic(SMetafileNotDrawn);
  Draw(std::move(source), width, height, true);
}

void TMetafile::Draw(std::shared_ptr<const TMetafileSource> source, int width, int height, bool exact) {
  if (source->Bytes.empty() || width > kMaxPictureDimension || height > kMaxPictureDimension)
    throw EInvalidGraphic(SMetafileNotDrawn);
  TMetafileAnswer answer(width, height, exact);
  const TMetafileHelperOutcome outcome = RunMetafileHelper(
      {source->Enhanced ? "emf" : "wmf", std::to_string(width), std::to_string(height), exact ? "exact" : "fit"},
      source->Bytes, [&](const char* data, std::size_t size) { return answer.Take(data, size); });
  switch (outcome) {
    case TMetafileHelperOutcome::TooCostly:
      throw EInvalidGraphic(SMetafileTooCostly);
    case TMetafileHelperOutcome::HelperMissing:
      throw EInvalidGraphic(MetafileHelperMissingText());
    case TMetafileHelperOutcome::ConverterMissing:
      throw EInvalidGraphic(MetafileLibraryMissingText("libemf2svg"));
    case TMetafileHelperOutcome::RendererMissing:
      throw EInvalidGraphic(MetafileLibraryMissingText("librsvg"));
    default:
      break;
  }
  if (outcome != TMetafileHelperOutcome::Answered || !answer.Complete()) throw EInvalidGraphic(SMetafileNotDrawn);
  AssignBmpImage(answer.TakeImage());
  FSource = std::move(source);
}

void TMetafile::Assign(TPersistent* source) {
  if (source == this) return;
  TBitmap::Assign(source);
  // Pixels of another kind are no drawing of the source.
  if (source != nullptr && source->InheritsFrom(ClassOf<TMetafile>()))
    FSource = static_cast<TMetafile*>(source)->FSource;
  else
    FSource.reset();
}

void TMetafile::SaveToStream(TStream* /*stream*/) {
  std::string text = SFormatNotAvailable;
  text.replace(text.find("%s"), 2, "WMF");
  throw EInvalidGraphic(text);
}
