/*
 * Wraps hand-made maker notes into an EXIF block, has TimgData read it and compares the decoded
 * tags with the texts expected for that maker. WithNote builds the block around a note and returns
 * the reader, whose ExifObj the tests then query by tag name; InlineDirectory makes headerless
 * directories to put into notes. The makers differ in prefix, byte order and the base of their
 * offsets, so each test lays out its note accordingly. The last test reads real camera files and
 * needs the sample collection.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ExifCorpus.h"
#include "ExifTestBuilder.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"
#include "pictures/ExifMakerNotes.h"

namespace {

// An EXIF block of a camera of that make whose EXIF directory holds the note.
std::unique_ptr<TimgData> WithNote(bool motorola, const std::string& make, const std::string& note,
                                   const std::string& exifVersion = "0210") {
  TTiffBuilder tiff(motorola);
  const int exif = tiff.AddDir();
  tiff.Ascii(0, 0x010F, make);
  tiff.Ascii(0, 0x0110, "Model");
  tiff.Link(0, 0x8769, exif);
  tiff.Bytes(exif, 0x9000, 7, exifVersion);
  tiff.Bytes(exif, 0x927C, 7, note);
  tiff.Rational(exif, 0x829A, {{1, 100}});
  auto data = std::make_unique<TimgData>();
  data->ProcessExifSection(tiff.BuildApp1());
  return data;
}

// A directory whose values all stand in its entries, as a maker note.
std::string InlineDirectory(bool motorola,
                            const std::vector<std::pair<std::uint16_t, std::vector<std::uint16_t>>>& shorts) {
  TTiffBuilder b(motorola);
  for (const auto& [tag, values] : shorts) b.Short(0, tag, values);
  // Cutting off the 8 header bytes would make stored offsets wrong, so a tag may have at most two
  // shorts, which fit the entry's 4-byte field.
  return b.Build().substr(8);
}

TEST(ExifMakerNotes, CanonCustomFunctionsAndCameraSettings) {
  for (bool motorola : {false, true}) {
    SCOPED_TRACE(motorola);
    const std::string note = InlineDirectory(motorola, {{0x0001, {2, 1}}, {0x000F, {0x0101, 0x0200}}, {0x0000, {7}}});
    const auto data = WithNote(motorola, "Canon", note);
    const TImageInfo& info = *data->ExifObj();
    EXPECT_EQ(data->ErrStr, "");
    // The low byte is the setting: 0x0101 shows as 1 here, and 0x0200 as 0 for the function below.
    EXPECT_EQ(info.LookupTagValue("Noise Reduction"), "1: On");
    EXPECT_EQ(info.LookupTagValue("Shutter AE Lock Button"), "0:AF/AE lock");
    // Items with a decode list count from 0, the others from 1.
    EXPECT_EQ(info.LookupTagValue("Macro mode"), "1:Macro");
    // Both ways of counting land on the second value of {2, 1}: it is item 1 when counted from 0
    // and item 2 when counted from 1, so both tags show 1.
    EXPECT_EQ(info.LookupTagValue("Self Timer"), "1");
    // Missing items with a decode list read as 0.
    EXPECT_EQ(info.LookupTagValue("Drive Mode"), "0:Single");
    EXPECT_EQ(info.LookupTagIndex("Long focal"), -1);
    // The tags a routine adds come before the row's own tag; Skip rows are not shown.
    const int settings = info.LookupTagIndex("ExposureInfo1");
    // Keeps Tag(settings - 1) in range, also when the lookup gave -1.
    ASSERT_GE(settings, 2);
    EXPECT_EQ(info.Tag(settings - 1).Name, "Focus Mode");
    EXPECT_EQ(info.Tag(settings).Data, "2, 1");
    EXPECT_EQ(info.Tag(settings).Desc, "ExposureInfo1");
    EXPECT_EQ(info.Tag(settings).TableId, ttCanon);
    EXPECT_EQ(info.LookupTagIndex("Skip"), -1);
    // The tags of a note stand in front of the MakerNote tag that holds it.
    EXPECT_LT(info.LookupTagIndex("CustomFunctions"), info.LookupTagIndex("MakerNote"));
  }
}

TEST(ExifMakerNotes, NikonNotesWithATiffHeaderOfTheirOwn) {
  // An Intel block whose note holds a Motorola TIFF structure.
  TTiffBuilder inner(true);
  inner.Ascii(0, 0x0004, "FINE   ");
  // Focal lengths first, then apertures: 180/10 = 18.0, 700/10 = 70.0, 35/10 = 3.5 and 45/10 =
  // 4.5.
  inner.Rational(0, 0x0084, {{180, 10}, {700, 10}, {35, 10}, {45, 10}});
  inner.Ascii(0, 0x008D, "MODE2");
  inner.Short(0, 0x0001, {7});
  // The inner build keeps its header, because the offsets of its longer values count from there
  // and not from the header of the block around it.
  const std::string note = std::string("Nikon\0\x02\x10\0\0", 10) + inner.Build();
  const auto data = WithNote(false, "NIKON CORPORATION", note, "0220");
  const TImageInfo& info = *data->ExifObj();
  EXPECT_EQ(data->ErrStr, "");
  EXPECT_EQ(info.LookupTagValue("Quality"), "\"FINE   \"");
  EXPECT_EQ(info.LookupTagValue("LensInformation"), "18.0-70.0(mm)  F3.5-F4.5");
  EXPECT_EQ(info.LookupTagValue("ColorMode"), "Mode 2 (Adobe RGB)");
  EXPECT_EQ(info.LookupTagValue("FamilyID"), "7");
  EXPECT_EQ(info.Tag(info.LookupTagIndex("Quality")).TableId, ttNikon2);
}

TEST(ExifMakerNotes, NikonNotesOfTheFirstKind) {
  // The quality list lacks the comma before "10:", so 6 runs on into it and 10 has no entry.
  const std::pair<std::uint16_t, const char*> qualities[] = {
      {12, "2 Mpixel Fine"}, {6, "SXGA Fine10:2 Mpixel Basic"}, {10, ""}, {5, "SXGA Normal"}};
  for (const auto& [quality, shown] : qualities) {
    // This kind has no TIFF header of its own: the directory follows the 8-byte prefix directly,
    // here in the block's byte order.
    const std::string note =
        std::string("Nikon\0\x01\0", 8) + InlineDirectory(true, {{0x0003, {quality}}, {0x0006, {5}}});
    const auto data = WithNote(true, "NIKON", note);
    // A quality without a text is still listed; the index check tells that apart from a tag that
    // is absent.
    ASSERT_GE(data->ExifObj()->LookupTagIndex("Quality"), 0) << quality;
    EXPECT_EQ(data->ExifObj()->LookupTagValue("Quality"), shown) << quality;
    EXPECT_EQ(data->ExifObj()->LookupTagValue("ISOSpeed"), "ISO100");
    EXPECT_EQ(data->ExifObj()->Tag(0).TableId, ttMain);
  }
}

TEST(ExifMakerNotes, OlympusMacroShowsItsListAsWritten) {
  // "0=Normal,1:Macro;": 0 has no entry, and 1 keeps the semicolon.
  const std::pair<std::uint16_t, const char*> macros[] = {{0, ""}, {1, "Macro;"}, {2, ""}};
  for (const auto& [macro, shown] : macros) {
    const std::string note =
        std::string("OLYMP\0\x01\0", 8) + InlineDirectory(false, {{0x0201, {2}}, {0x0202, {macro}}});
    const auto data = WithNote(false, "OLYMPUS OPTICAL CO.,LTD", note);
    const TImageInfo& info = *data->ExifObj();
    EXPECT_EQ(info.LookupTagValue("JpegQual"), "HQ");
    ASSERT_GE(info.LookupTagIndex("Macro"), 0) << macro;
    EXPECT_EQ(info.LookupTagValue("Macro"), shown) << macro;
    EXPECT_EQ(info.Tag(info.LookupTagIndex("Macro")).TableId, ttOlympus);
  }
}

TEST(ExifMakerNotes, FujiNotesAreIntelInAnyBlock) {
  // The last four bytes are 12 in Intel order, the position of the directory right behind this
  // prefix.
  std::string note = std::string("FUJIFILM\x0C\0\0\0", 12);
  // Intel order, although WithNote is told below to build a Motorola block.
  TTiffBuilder fuji(false);
  fuji.Bytes(0, 0x0000, 7, "0130");
  fuji.Short(0, 0x1001, {3});
  fuji.Short(0, 0x1031, {256});
  fuji.Short(0, 0x1032, {1});  // Skip
  note += fuji.Build().substr(8);
  const auto data = WithNote(true, "FUJIFILM", note);
  const TImageInfo& info = *data->ExifObj();
  EXPECT_EQ(info.LookupTagValue("Version"), "\"0130\"");
  EXPECT_EQ(info.LookupTagValue("Sharpness"), "Normal");
  EXPECT_EQ(info.LookupTagValue("PictureMode"), "Aperture prior AE");
  EXPECT_EQ(info.LookupTagIndex("Skip"), -1);
}

TEST(ExifMakerNotes, OtherMakersAndBrokenNotes) {
  const auto pentax = WithNote(false, "PENTAX", InlineDirectory(false, {{0x0001, {1}}}));
  // The note is not decoded but shown as text: its first byte, 1, appears as a dot, and the zero
  // byte after it ends the text.
  EXPECT_EQ(pentax->ExifObj()->LookupTagValue("MakerNote"), "\".\"");
  // WithNote writes 3 entries in each of 2 directories, so the note itself adds none.
  EXPECT_EQ(pentax->ExifObj()->Count(), 6);
  EXPECT_EQ(pentax->ErrStr, "");

  // A Canon note whose entry count runs past the block.
  const auto broken = WithNote(false, "Canon", std::string("\xFF\x7F\x01\x00", 4));
  EXPECT_EQ(broken->ErrStr, "Error Detected = Illegally sized directory");
  // ExposureTime stands behind the note in its directory, so a bad note must not end the reading
  // of the block around it.
  EXPECT_EQ(broken->ExifObj()->LookupTagValue("ExposureTime"), "1/100 sec");
}

TEST(ExifMakerNotes, CorpusNotes) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  struct TCase {
    const char* File;
    std::vector<std::pair<const char*, const char*>> Tags;
  };
  const std::vector<TCase> cases = {
      {"jpg/exif-org/canon-ixus.jpg",
       {{"Macro mode", "2:Normal"},
        {"Focus Mode", "1:AI Servo"},
        {"Image Size", "2:Small"},
        {"Easy Shoot", "1:Manual"},
        {"Flash Mode", "1:Auto"},
        {"White balance", "0:Auto"},
        {"OwnerName", "\"Tom Rowan and Sarah Clifton\""},
        {"FirmwareVersion", "\"Firmware Version 1.0\""},
        {"ImageNumber", "1010163"}}},
      {"jpg/exif-org/fujifilm-finepix40i.jpg",
       {{"Quality", "\"NORMAL \""},
        {"Sharpness", "Normal"},
        {"WhiteBalance", "Auto"},
        {"FlashMode", "On"},
        {"PictureMode", "Portrait scene"},
        {"BlurWarning", "No blur warning"}}},
      {"jpg/exif-org/nikon-e950.jpg",
       {{"Quality", "2 Mpixel Fine"},
        {"ColorMode", "Color"},
        {"ImageAdjustment", "Contrast+"},
        {"ISOSpeed", "ISO80"},
        {"WhiteBalance", "Auto"}}},
      {"jpg/gps/DSCN0010.jpg", {{"Quality", "\"FINE   \""}, {"ColorMode", "\"COLOR\""}, {"FocusMode", "\"AF-S  \""}}},
      {"jpg/exif-org/olympus-c960.jpg", {{"JpegQual", "HQ"}, {"Macro", ""}, {"Firmware", "\"SR874\""}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TimgData data;
    ASSERT_TRUE(data.ReadMetadataFile(ExifSample(c.File)));
    EXPECT_EQ(data.ErrStr, "<none>");
    for (const auto& [name, value] : c.Tags) EXPECT_EQ(data.ExifObj()->LookupTagValue(name), value) << name;
  }
}

}  // namespace
