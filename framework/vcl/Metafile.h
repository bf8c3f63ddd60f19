#pragma once
// The class library's metafile: Windows metafiles (WMF) and enhanced
// metafiles (EMF). A load draws the records into a 24-bit picture over
// white, as the class library's bitmap shows a metafile assigned to it, so
// that everything that takes a bitmap (the picture objects, thumbnails,
// previews) takes a metafile too. The records are read and drawn by libwmf
// and by libemf2svg with librsvg in the helper program brisvue-metafile
// (framework/metafile/), never in this process: under fuzzing both
// libraries read beside their data or loop for minutes on damaged files. The
// helper answers with the pixels; nothing reads the records here.
//
// The drawing is a vector: it is drawn at the size it is shown (a thumbnail
// at the thumbnail's size, a picture object at the size it is placed at on
// the screen) rather than drawn once and resampled. The picture keeps the
// bytes it was loaded from (its source) to be drawn again at another size.
// A header can claim the largest picture there may be in a few bytes, so no
// drawing has more than kMaxMetafilePixels (MetafileDrawingSize.h).

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MetafileDrawingSize.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// "Das Format %s wird nicht unterstützt.", raised with "WMF" or "EMF".
extern const char* const SFormatNotAvailable;
// "Die Metadatei kann nicht gezeichnet werden.": the bytes are no metafile
// that can be drawn (or the helper is missing or failed).
extern const char* const SMetafileNotDrawn;
// "Die Metadatei ist zu aufwendig zum Anzeigen.": drawing it would take the
// helper more memory or time than a picture may.
extern const char* const SMetafileTooCostly;
// Why a metafile cannot be drawn when what draws it is missing, in the
// program's language: the helper program (or a library it links), or the
// library an EMF needs (libemf2svg or librsvg).
std::string MetafileHelperMissingText();
std::string MetafileLibraryMissingText(const std::string& library);
// Why a metafile larger than the program reads (64 MB) is not drawn, in the
// program's language.
std::string MetafileTooLargeText();

// True when the bytes begin with an enhanced metafile's header record (type
// 1, signature " EMF" at offset 40).
bool IsEnhancedMetafile(const std::uint8_t* data, std::size_t size);

// What a metafile picture was drawn from: its bytes and kind, shared by every
// copy of the picture and never changed.
struct TMetafileSource {
  bool Enhanced = false;
  std::string Bytes;
};

class TMetafile : public TBitmap {
  BV_CLASS(TMetafile, TBitmap)
public:
  TMetafile() = default;

  // The metafile from the stream's position to its end (at most 64 MB): an
  // EMF when it begins with an enhanced metafile's header, else a WMF,
  // drawn at its own size (MetafileDrawingSize without a box): a WMF's as
  // libwmf gives it at 96 pixels per inch, an EMF's frame at 96 pixels per
  // inch. A file that cannot be drawn raises EInvalidGraphic
  // (SMetafileNotDrawn, SMetafileTooCostly, MetafileTooLargeText, or the
  // text of what is missing to draw it) and leaves the picture as it was.
  void LoadFromStream(TStream* stream) override;
  // The same drawn at MetafileDrawingSize for the box width × height: how a
  // thumbnail asks for a metafile.
  void LoadFromStreamScaled(TStream* stream, int width, int height);
  void LoadFromFileScaled(const std::string& fileName, int width, int height);
  // The metafile of source (a loaded picture's Source) drawn again at
  // exactly width × height (MetafileExactSize: smaller, keeping that aspect
  // ratio, beyond kMaxMetafilePixels). Safe on any thread: the drawing is a
  // helper process, one at a time for the same bytes (SharedMetafileDrawing.h).
  // Raises and leaves the picture as a load does.
  void LoadFromSource(std::shared_ptr<const TMetafileSource> source, int width, int height);
  // The bytes the picture was drawn from; nil before the first load.
  const std::shared_ptr<const TMetafileSource>& Source() const { return FSource; }

  // A bitmap's pixels, and a metafile's source with them.
  void Assign(TPersistent* source) override;
  // Metafiles are not written: raises EInvalidGraphic with
  // SFormatNotAvailable ("WMF"), and nothing is written.
  void SaveToStream(TStream* stream) override;

private:
  void Draw(std::shared_ptr<const TMetafileSource> source, int width, int height, bool exact);

  std::shared_ptr<const TMetafileSource> FSource;
};
