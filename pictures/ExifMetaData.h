#pragma once
// The EXIF metadata of a JPEG picture: the raw APP1 block, shown as the tag
// lists "Exif - Aufbereitet" (a summary in German words) and "Exif" (every
// decoded tag by its description), and the embedded JPEG preview.

#include "framework/DateTimeTools.h"
#include "pictures/MetaDataImp.h"

#include <string>

// Identity of the kind in stored documents and caches.
inline constexpr TGUID ExifMetaDataIdent = TGUID::Literal("{99D50C0F-6693-412B-8EE3-A806E649DDD3}");

class TExifMetaDataContainer : public TParseMetaDataContainer,
                               public IInterfaceIdent,
                               public IExifDataTarget,
                               public IExifDataSource {
  BV_CLASS(TExifMetaDataContainer, TParseMetaDataContainer)
  BV_INTERFACES(TParseMetaDataContainer, IInterfaceIdent, IExifDataTarget, IExifDataSource)
public:
  TGUID GetIdent() override { return ExifMetaDataIdent; }

  // State 1 for a block that is not empty, else 2.
  void SetExifData(const std::string& block) override;
  std::string GetExifData() override { return FExifData; }

  // The file's EXIF block, or none; True when there is one.
  bool LoadFromFile(const std::string& fileName) override;
  bool SaveToStream(IOrvStream* stream) override;
  bool LoadFromStream(IOrvStream* stream) override;
  // For the list "Exif": "DateTime" gives the capture date (DateTimeOriginal,
  // else DateTime) as a date-time text, "Thumbnail" the preview's bytes.
  std::string GetDisplayValue(const std::string& listName, const std::string& tagName) override;

  // The embedded JPEG preview, known once the block was parsed.
  const std::string& GetPreview() const { return FPreview; }

protected:
  void Parse() override;

private:
  std::string FExifData;
  std::string FPreview;
  std::string FSummaryDate;  // DateTimeOriginal, else DateTime, as stored
};

// An EXIF date text "yyyy:mm:dd hh:nn:ss" as a date and time; False when it
// does not convert or is the blank date "0000:00:00 ...".
bool ExifDateToDateTime(const std::string& text, TDateTime& result);
