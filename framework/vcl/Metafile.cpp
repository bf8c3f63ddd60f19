/*
 * Turns the bytes of a metafile into a bitmap picture and keeps those bytes for later drawings.
 * The loads all end in Draw, which passes the source to DrawMetafileShared, raises EInvalidGraphic
 * with a fitting text on failure, and only after a complete drawing takes over the pixels and the
 * source. Assign carries both over from another metafile, sharing the source rather than copying
 * its bytes.
 */
#include "framework/vcl/Metafile.h"

#include "framework/Localizer.h"
#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/MetafileHelperProcess.h"
#include "framework/vcl/SharedMetafileDrawing.h"
#include "framework/vcl/PictureLimits.h"
#include "framework/vcl/Stream.h"

#include <algorithm>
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
constexpr TResourceString SMetafileTooLarge{"Metafile.SMetafileTooLarge",
                                            "Die Metadatei ist zu groß zum Anzeigen: Sie hat mehr als %s MB."};

// Far beyond any metafile we show; libwmf is old and is given nothing larger.
constexpr int kMaxMetafileMegabytes = 64;
// 64 << 20 is 67,108,864 bytes; a stream with exactly that many left still passes the check in
// LoadFromStreamScaled.
constexpr std::int64_t kMaxMetafileBytes = std::int64_t(kMaxMetafileMegabytes) << 20;

}  // namespace

std::string MetafileHelperMissingText() { return LoadResString(SMetafileHelperMissing, "brisvue-metafile"); }

std::string MetafileLibraryMissingText(const std::string& library) {
  return LoadResString(SMetafileLibraryMissing, library);
}

std::string MetafileTooLargeText() { return LoadResString(SMetafileTooLarge, std::to_string(kMaxMetafileMegabytes)); }

bool IsEnhancedMetafile(const std::uint8_t* data, std::size_t size) {
  // The signature ends at byte 44, so the size test comes first to keep the reads within the data.
  // The four bytes compared singly are the number 1, lowest byte first.
  return size >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 &&
         std::memcmp(data + 40, " EMF", 4) == 0;
}

void TMetafile::LoadFromStream(TStream* stream) { LoadFromStreamScaled(stream, 0, 0); }

void TMetafile::LoadFromStreamScaled(TStream* stream, int width, int height) {
  // Counted from the current position, so a metafile may follow other data in the stream; a nil
  // stream counts as empty.
  const std::int64_t available = stream != nullptr ? stream->GetSize() - stream->GetPosition() : 0;
  if (available <= 0) throw EInvalidGraphic(SMetafileNotDrawn);
  // A file of that size may well be a metafile: it is only too large.
  if (available > kMaxMetafileBytes) throw EInvalidGraphic(MetafileTooLargeText());
  auto source = std::make_shared<TMetafileSource>();
  source->Bytes.resize(static_cast<std::size_t>(available));
  stream->ReadBuffer(source->Bytes.data(), available);
  source->Enhanced =
      IsEnhancedMetafile(reinterpret_cast<const std::uint8_t*>(source->Bytes.data()), source->Bytes.size());
  // 0 stands for no box, so negative sizes become 0; false asks for a fitted drawing, not an exact
  // one.
  Draw(std::move(source), std::max(width, 0), std::max(height, 0), false);
}

void TMetafile::LoadFromFileScaled(const std::string& fileName, int width, int height) {
  // The bytes are copied into the source, so the file need not outlive this call.
  std::unique_ptr<TFileStream> file(NewObject<TFileStream>(fileName, fmOpenRead | fmShareDenyNone | fmRegularFileOnly));
  LoadFromStreamScaled(file.get(), width, height);
}

void TMetafile::LoadFromSource(std::shared_ptr<const TMetafileSource> source, int width, int height) {
  // An exact drawing needs a real size, so 0 is refused here, though the scaled loads take it as
  // no box.
  if (!source || width < 1 || height < 1) throw EInvalidGraphic(SMetafileNotDrawn);
  Draw(std::move(source), width, height, true);
}

void TMetafile::Draw(std::shared_ptr<const TMetafileSource> source, int width, int height, bool exact) {
  if (source->Bytes.empty() || width > kMaxPictureDimension || height > kMaxPictureDimension)
    throw EInvalidGraphic(SMetafileNotDrawn);
  TMetafileDrawingResult drawn = DrawMetafileShared(source, width, height, exact);
  switch (drawn.Outcome) {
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
  // Outcomes the switch lets through end here, and so does an answer that stopped before its last
  // pixel.
  if (drawn.Outcome != TMetafileHelperOutcome::Answered || !drawn.Complete) throw EInvalidGraphic(SMetafileNotDrawn);
  AssignBmpImage(std::move(drawn.Image));
  // Set last, so that a raise above leaves the former source in place. The pointer is moved only
  // now because the drawing call still needed it.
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
  // The text must contain %s: without it find answers npos and replace raises std::out_of_range.
  text.replace(text.find("%s"), 2, "WMF");
  throw EInvalidGraphic(text);
}
