/*
 * Keeps one raw EXIF block and derives the rest from it. Loading from a file or a stream ends in
 * SetExifData, which drops what an earlier block left behind and sets the state. Parse decodes the
 * block with a fresh reader and fills the two tag lists, the preview and the summary date.
 * GetDisplayValue then answers "DateTime" and "Thumbnail" of the full list from those last two.
 * Saving writes only the state and the raw block, so the decoded values have to be parsed again
 * after loading.
 */
#include "pictures/ExifMetaData.h"

#include "framework/vcl/OwnedObject.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/MetaDataTexts.h"

namespace {

// The caller must make sure that pos + count lies within the text, as no length is checked here.
// For "2004:07:15" with pos 5 and count 2 the value goes 0, then 7. On a non-digit, value keeps
// the digits read so far.
bool ReadDigits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// The compared words are the decode texts of the Orientation row in the main tag table and must
// match them to the letter. Other values pass through untranslated, an empty one included, which
// the caller then leaves out.
std::string OrientationText(const std::string& value) {
  if (value == "Normal") return SMetaLandscape;
  if (value == "Clockwise 90°") return SMetaPortraitClockwise;
  if (value == "CounterClockwise 90°") return SMetaPortraitCounterClockwise;
  if (value == "Rotated 180°") return SMetaRotated180;
  return value;
}

// The capture date as a date-time text; empty when it does not convert.
std::string CaptureDateText(const std::string& summaryDate) {
  TDateTime date = 0;
  return ExifDateToDateTime(summaryDate, date) ? DateTimeToStr(date) : std::string();
}

void AddIfNotEmpty(IMetaDataTagList* list, const char* name, const std::string& value) {
  if (!value.empty()) list->AddTag(name, value);
}

// The summary list, in German words.
IPtr<IMetaDataTagList> PreparedList(const TImageInfo& info) {
  IPtr<IMetaDataTagList> list = NewMetaDataTagList(std::string(SMetaExif) + " - " + SMetaExifPrepared);
  AddIfNotEmpty(list.get(), SMetaCaptureDate, CaptureDateText(info.DateTime));
  if (!info.CameraMake.empty() || !info.CameraModel.empty())
    list->AddTag(SMetaCamera, info.CameraMake + " (" + info.CameraModel + ")");
  if (info.Width > 0 && info.Height > 0)
    list->AddTag(SMetaResolution, std::to_string(info.Width) + "x" + std::to_string(info.Height));
  // Always there: bit 0 of the Flash value tells whether the flash fired; no
  // Flash tag (-1) counts as not fired.
  list->AddTag(SMetaFlash, (info.FlashValue >= 0 && (info.FlashValue & 1)) ? SMetaYes : SMetaNo);
  AddIfNotEmpty(list.get(), SMetaFocalLength, info.LookupTagValue("FocalLength"));
  const std::string iso = info.LookupTagValue("ISOSpeedRatings");
  std::string exposure = info.LookupTagValue("ExposureTime");
  // Without an exposure time the ISO value is not put here, so the row stays out; the speed row
  // below still shows it.
  if (!exposure.empty() && !iso.empty()) exposure += std::string(" (") + SMetaISO + " " + iso + ")";
  AddIfNotEmpty(list.get(), SMetaExposureTime, exposure);
  if (!iso.empty()) list->AddTag(SMetaSpeed, "ISO " + iso);
  AddIfNotEmpty(list.get(), SMetaDistance, info.LookupTagValue("Distance"));
  AddIfNotEmpty(list.get(), SMetaOrientation, OrientationText(info.LookupTagValue("Orientation")));
  AddIfNotEmpty(list.get(), SMetaExifComment, info.Comments);
  return list;
}

IPtr<IMetaDataTagList> AllTagsList(const TImageInfo& info) {
  IPtr<IMetaDataTagList> list = NewMetaDataTagList(SMetaExif);
  for (const TTagEntry& tag : info.Tags()) list->AddTag(tag.Desc, tag.Data);
  return list;
}

}  // namespace

bool ExifDateToDateTime(const std::string& text, TDateTime& result) {
  // The fields end at index 18, so this check keeps ReadDigits inside the text. Separators and
  // longer tails are not looked at.
  if (text.size() < 19) return false;
  int year, month, day, hour, minute, second;
  if (!ReadDigits(text, 0, 4, year) || !ReadDigits(text, 5, 2, month) || !ReadDigits(text, 8, 2, day) ||
      !ReadDigits(text, 11, 2, hour) || !ReadDigits(text, 14, 2, minute) || !ReadDigits(text, 17, 2, second))
    return false;
  // The blank date "0000:00:00 00:00:00" fails here as any other impossible date.
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, result);
}

void TExifMetaDataContainer::SetExifData(const std::string& block) {
  FExifData = block;
  FPreview.clear();
  FSummaryDate.clear();
  FTagLists->Clear();
  FState = block.empty() ? msNothingFound : msHasData;
}

bool TExifMetaDataContainer::LoadFromFile(const std::string& fileName) {
  TMetaDataContainer::LoadFromFile(fileName);
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ReadMetadataFile(fileName);
  const tSection* section = reader->ExifSection();
  SetExifData(section ? section->Data : std::string());
  return FState == msHasData;
}

bool TExifMetaDataContainer::SaveToStream(IOrvStream* stream) {
  try {
    SaveRawBlock(stream, FState, FExifData);
    return true;
  } catch (...) {
    return false;
  }
}

bool TExifMetaDataContainer::LoadFromStream(IOrvStream* stream) {
  // Emptied first, so a failed read leaves no data of the previous picture behind.
  SetExifData(std::string());
  try {
    std::string block;
    LoadRawBlock(stream, block);
    SetExifData(block);
    return true;
  } catch (...) {
    return false;
  }
}

void TExifMetaDataContainer::Parse() {
  FPreview.clear();
  FSummaryDate.clear();
  if (FExifData.empty()) return;
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ProcessExifSection(FExifData);
  const TImageInfo* info = reader->ExifObj();
  // Leaving here keeps the tag lists as they are; only the preview and date were reset above.
  if (info == nullptr || info->Count() == 0) return;
  IPtr<IInterfaceList> lists = NewInterfaceList();
  lists->Add(PreparedList(*info).get());
  lists->Add(AllTagsList(*info).get());
  ReplaceTagLists(lists);
  FPreview = reader->ExtractPreview();
  FSummaryDate = info->DateTime;
}

std::string TExifMetaDataContainer::GetDisplayValue(const std::string& listName, const std::string& tagName) {
  std::string result = TParseMetaDataContainer::GetDisplayValue(listName, tagName);
  if (listName != SMetaExif) return result;
  if (tagName == "DateTime") {
    // The summary date of the last parse: the block has not changed since.
    if (!FSummaryDate.empty()) result = CaptureDateText(FSummaryDate);
  } else if (tagName == "Thumbnail") {
    result = FPreview;
  }
  return result;
}
