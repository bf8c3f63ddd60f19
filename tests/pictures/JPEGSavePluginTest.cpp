/*
 * Checks the JPEG save plugin: its class functions, its settings and their stored form, and the
 * files it writes with and without metadata. Bitmaps are saved into memory streams, and the bytes
 * are compared with the encoder's plain output, split into header segments or decoded again.
 * AfterOwnHeader cuts the encoder's own JFIF header off a plain file, so tests can put the
 * expected file together from new segments and that remainder. Blocks from ExifOfSize let the
 * tests follow how the picture size inside the EXIF data is adapted. The last tests save to real
 * files and look at the base class.
 */
#include "pictures/JPEGSavePlugin.h"

#include "ExifTestBuilder.h"
#include "JpegTestPictures.h"
#include "framework/OrvStream.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/StringList.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"
#include "pictures/ExtJPEG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using TPluginPtr = TOwnedObject<TPicFormatSaveJPEGPlugin>;

TPluginPtr NewPlugin() { return TPluginPtr(NewObject<TPicFormatSaveJPEGPlugin>()); }

// Copies the whole stream whatever its position, so no rewind is needed after a save.
std::string Contents(TMemoryStream& stream) {
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

TOwnedObject<TMemoryStream> NewMemory() { return TOwnedObject<TMemoryStream>(NewObject<TMemoryStream>()); }

std::string SaveBitmap(TPicFormatSaveJPEGPlugin& plugin, TBitmap* bitmap) {
  TOwnedObject<TMemoryStream> out = NewMemory();
  // An EXPECT in a helper does not end the test; after a failed save the caller goes on with
  // whatever the stream holds.
  EXPECT_TRUE(plugin.SaveBitmapToStream(out.get(), bitmap));
  return Contents(*out);
}

// Answers "" when the save failed.
std::string SaveWithMetaData(TPicFormatSaveJPEGPlugin& plugin, TBitmap* bitmap, const TEXIFSaveData* metaData) {
  TOwnedObject<TMemoryStream> out = NewMemory();
  if (!plugin.SaveEXIFGraphicToStream(out.get(), bitmap, metaData)) return {};
  return Contents(*out);
}

// The encoder's output after SOI and its JFIF header.
std::string AfterOwnHeader(const std::string& encoded) {
  // Holds for encoder output that starts with an APP0 segment. An RGB picture gets none, so this
  // helper does not suit it.
  const std::vector<TJpegSegment> segments = JpegHeaderSegments(encoded);
  EXPECT_EQ(segments.front().Marker, 0xE0);
  // Data includes the two length bytes but not the marker, hence the 2. A 16-byte header whose
  // marker is at offset 2 is cut at 2 + 2 + 16 = 20.
  return encoded.substr(segments.front().Offset + 2 + segments.front().Data.size());
}

// ---- class functions and settings

TEST(JPEGSavePlugin, ClassFunctionsDescribeTheJpegWriter) {
  // Asked of the class, without a plugin object.
  const TPicFormatSavePluginClass* cls = ClassOf<TPicFormatSaveJPEGPlugin>();
  EXPECT_EQ(cls->PluginCaption(), "jpg");
  EXPECT_EQ(cls->PluginDescription(), "JPEG (jpg)");
  std::unique_ptr<TStringList> extensions = cls->GetExtensions();
  ASSERT_EQ(extensions->Count(), 2);
  EXPECT_EQ(extensions->Get(0), "jpg");
  EXPECT_EQ(extensions->Get(1), "jpeg");
  EXPECT_EQ(cls->GetGraphicClass(), ClassOf<TExtJPEGImage>());
  EXPECT_TRUE(cls->Capability());
  // The base class reports that it cannot save, which sets it apart from the JPEG class derived
  // from it.
  EXPECT_FALSE(ClassOf<TEXIFPicFormatSavePlugin>()->Capability());

  TPluginPtr plugin = NewPlugin();
  EXPECT_EQ(plugin->OptionsFrameClassName(), "TJPEGOptionsFrame");
  // The extension is accepted with its dot and in upper case, although the list above has it in
  // lower case and without a dot.
  EXPECT_TRUE(plugin->SupportsExtension(".JPEG"));
  EXPECT_EQ(plugin->GetFilter(), "JPEG (jpg) (*.jpg;*.jpeg)|*.jpg;*.jpeg");
}

// Each value differs from the default in ExpectDefaultSettings, so a setting that is lost on the
// way cannot go unnoticed. A new setting needs a line here and in both checks.
void ChangeEverySetting(TPicFormatSaveJPEGPlugin& plugin) {
  plugin.SetColorSpace(1);
  plugin.SetQuality(77);
  plugin.SetDCTMethod(0);
  plugin.SetOptimalHuffman(false);
  plugin.SetSmoothing(12);
  plugin.SetProgressive(true);
  plugin.SetScale(4);
}

void ExpectChangedSettings(const TPicFormatSaveJPEGPlugin& plugin) {
  EXPECT_EQ(plugin.GetColorSpace(), 1);
  EXPECT_EQ(plugin.GetQuality(), 77);
  EXPECT_EQ(plugin.GetDCTMethod(), 0);
  EXPECT_FALSE(plugin.GetOptimalHuffman());
  EXPECT_EQ(plugin.GetSmoothing(), 12);
  EXPECT_TRUE(plugin.GetProgressive());
  EXPECT_EQ(plugin.GetScale(), 4);
}

// Serves for a new plugin and also for one whose loading failed.
void ExpectDefaultSettings(const TPicFormatSaveJPEGPlugin& plugin) {
  EXPECT_EQ(plugin.GetColorSpace(), 2);
  EXPECT_EQ(plugin.GetQuality(), 50);
  EXPECT_EQ(plugin.GetDCTMethod(), 2);
  EXPECT_TRUE(plugin.GetOptimalHuffman());
  EXPECT_EQ(plugin.GetSmoothing(), 0);
  EXPECT_FALSE(plugin.GetProgressive());
  EXPECT_EQ(plugin.GetScale(), 1);
}

TEST(JPEGSavePlugin, SettingsRoundTripThroughAContainerStream) {
  TPluginPtr plugin = NewPlugin();
  ExpectDefaultSettings(*plugin);
  ChangeEverySetting(*plugin);

  TOwnedObject<TMemoryStream> memory = NewMemory();
  {
    // The inner block destroys the writer before the memory is looked at. The expected bytes are 1
    // + 4 + 1 + 1 + 4 + 1 + 1 = 13 in a fixed order, integers low byte first: quality 77 is 4D 00
    // 00 00, smoothing 12 is 0C 00 00 00. Changing the order or a width would make settings
    // already stored unreadable.
    TOwnedObject<TOrvStream> writer(NewObject<TOrvStream>(memory.get(), omEmbedded));
    ASSERT_TRUE(plugin->SaveOptions(writer.get()));
    writer->Close();
  }
  // byte, int32, byte, boolean, int32, boolean, byte
  EXPECT_EQ(Contents(*memory), std::string("\x01" "\x4D\0\0\0" "\x00" "\x00" "\x0C\0\0\0" "\x01" "\x04", 13));

  TPluginPtr loaded = NewPlugin();
  // Writing left the position at the end, and the reader starts where the stream stands.
  memory->SetPosition(0);
  {
    TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
    ASSERT_TRUE(loaded->LoadOptions(reader.get(), memory->GetSize()));
  }
  ExpectChangedSettings(*loaded);

  // Clone hands over a new object of the base type, which the owner pointer here releases.
  TOwnedObject<TPicFormatSavePlugin> clone(plugin->Clone());
  // An ASSERT, since the static_cast below is only valid for this class.
  ASSERT_TRUE(clone->InheritsFrom(ClassOf<TPicFormatSaveJPEGPlugin>()));
  ExpectChangedSettings(static_cast<TPicFormatSaveJPEGPlugin&>(*clone));
}

TEST(JPEGSavePlugin, ATruncatedSettingsStreamLeavesTheSettingsAlone) {
  TPluginPtr source = NewPlugin();
  ChangeEverySetting(*source);
  TOwnedObject<TMemoryStream> memory = NewMemory();
  {
    TOwnedObject<TOrvStream> writer(NewObject<TOrvStream>(memory.get(), omEmbedded));
    source->SaveOptions(writer.get());
    writer->Close();
  }
  // The missing byte belongs to the scale, the last value. The six before it are complete and
  // still must not be taken over: loading sets everything or nothing.
  memory->SetSize(memory->GetSize() - 1);
  memory->SetPosition(0);
  TPluginPtr plugin = NewPlugin();
  TOwnedObject<TOrvStream> reader(NewObject<TOrvStream>(memory.get(), omEmbeddedRead));
  EXPECT_FALSE(plugin->LoadOptions(reader.get(), memory->GetSize()));
  ExpectDefaultSettings(*plugin);
}

// ---- plain saving

TEST(JPEGSavePlugin, SavesWithItsSettings) {
  TBitmapPtr bitmap = MakeGradient(40, 24);
  TPluginPtr plugin = NewPlugin();
  plugin->SetQuality(95);
  const std::string plain = SaveBitmap(*plugin, bitmap.get());
  // The same bitmap and settings have to give the same bytes as the encoder called directly, so
  // the plugin adds nothing of its own.
  EXPECT_EQ(plain, EncodeJpeg(*bitmap, plugin->EncodeSettings()));
  // JPEG is lossy, so the decoded picture is compared with a tolerance even at quality 95.
  EXPECT_LE(MaxChannelDifference(DecodeJpeg(plain), *bitmap), 16);

  // Color space 1 is grayscale, which shows as a single component in the header.
  plugin->SetColorSpace(1);
  plugin->SetProgressive(true);
  const TJpegHeader header = ReadJpegHeader(SaveBitmap(*plugin, bitmap.get()));
  EXPECT_EQ(header.Components, 1);
  EXPECT_TRUE(header.Progressive);
}

TEST(JPEGSavePlugin, SavesOtherPixelFormatsFromACopy) {
  // The caller's bitmap keeps its format and its alpha.
  TBitmapPtr bgra = MakeBitmap(8, 4, pf32bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = bgra->ScanLine(y) + x * 4;
      // Blue, green, red, alpha. The alpha of 77 has no place in the JPEG and serves to show that
      // the source stays untouched.
      p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 77;
    }
  TPluginPtr plugin = NewPlugin();
  // The highest quality keeps the loss on this even color within the tolerance of 3.
  plugin->SetQuality(100);
  const TBmpImage image = DecodeJpeg(SaveBitmap(*plugin, bgra.get()));
  EXPECT_EQ(image.Width, 8);
  EXPECT_EQ(image.Height, 4);
  // Row 2, pixel 3 of the decoded picture, which has three bytes per pixel: blue at 9, red at 11.
  EXPECT_NEAR(image.ScanLine(2)[3 * 3 + 0], 200, 3);
  EXPECT_NEAR(image.ScanLine(2)[3 * 3 + 2], 50, 3);
  EXPECT_EQ(bgra->PixelFormat(), pf32bit);
  // The same pixel in the source, which has four bytes per pixel, so its alpha is at 15.
  EXPECT_EQ(bgra->ScanLine(2)[3 * 4 + 3], 77);
}

TEST(JPEGSavePlugin, FailuresAnswerFalse) {
  TPluginPtr plugin = NewPlugin();
  TOwnedObject<TMemoryStream> out = NewMemory();
  TBitmapPtr empty = MakeBitmap(0, 0);
  TBitmapPtr bitmap = MakeGradient(8, 8);
  EXPECT_FALSE(plugin->SaveBitmapToStream(out.get(), empty.get()));
  EXPECT_FALSE(plugin->SaveBitmapToStream(out.get(), nullptr));
  EXPECT_FALSE(plugin->SaveBitmapToStream(nullptr, bitmap.get()));
  // The fields are the EXIF block, the IPTC block and the comment. One filled field is enough to
  // take the metadata path instead of the plain one.
  const TEXIFSaveData comment{"", "", "Hallo"};
  EXPECT_FALSE(plugin->SaveEXIFGraphicToStream(out.get(), empty.get(), &comment));
  EXPECT_FALSE(plugin->SaveEXIFGraphicToStream(out.get(), nullptr, &comment));
  EXPECT_FALSE(plugin->SaveEXIFGraphicToStream(nullptr, bitmap.get(), &comment));
}

// ---- saving with metadata

TEST(JPEGSavePlugin, WithoutMetaDataThePlainFileIsWritten) {
  TBitmapPtr bitmap = MakeGradient(16, 16);
  TPluginPtr plugin = NewPlugin();
  const std::string plain = SaveBitmap(*plugin, bitmap.get());
  // A structure with nothing in it has to act just like none at all.
  const TEXIFSaveData empty;
  EXPECT_EQ(SaveWithMetaData(*plugin, bitmap.get(), nullptr), plain);
  EXPECT_EQ(SaveWithMetaData(*plugin, bitmap.get(), &empty), plain);
}

TEST(JPEGSavePlugin, ACommentAloneGivesTheStandardJfifHeaderAndNoComment) {
  TBitmapPtr bitmap = MakeGradient(16, 16);
  TPluginPtr plugin = NewPlugin();
  const TEXIFSaveData comment{"", "", "Ein Kommentar"};
  const std::string saved = SaveWithMetaData(*plugin, bitmap.get(), &comment);
  // Marker, length 16, "JFIF" with its zero, version 1.02, unit 1 for dots per inch, 0x012C = 300
  // in both directions and no thumbnail. The length 18 is given because of the zeros.
  const std::string jfif("\xFF\xE0\x00\x10JFIF\x00\x01\x02\x01\x01\x2C\x01\x2C\x00\x00", 18);
  // The encoder's own header is replaced, not joined by a second one; the rest of the file stays
  // the same to the byte.
  EXPECT_EQ(saved, "\xFF\xD8" + jfif + AfterOwnHeader(SaveBitmap(*plugin, bitmap.get())));
  const std::vector<std::uint8_t> markers = JpegMarkers(saved);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xFE), 0);
  EXPECT_EQ(saved.find("Ein Kommentar"), std::string::npos);
  EXPECT_EQ(DecodeJpeg(saved).Width, 16);
}

TEST(JPEGSavePlugin, AnRgbPictureGetsNoJfifHeader) {
  // JFIF would make readers take the RGB samples for YCbCr.
  TBitmapPtr bitmap = MakeBitmap(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) bitmap->ScanLine(y)[x * 3 + 2] = 255;  // red
  TPluginPtr plugin = NewPlugin();
  // Color space 0 stores RGB as it is, in contrast to the default 2.
  plugin->SetColorSpace(0);
  plugin->SetQuality(95);
  const TEXIFSaveData comment{"", "", "x"};
  const std::string saved = SaveWithMetaData(*plugin, bitmap.get(), &comment);
  const std::vector<std::uint8_t> markers = JpegMarkers(saved);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), 0xE0), 0);
  const TBmpImage image = DecodeJpeg(saved);
  // A pixel in the middle. Read as YCbCr, the samples of pure red would come out as a quite
  // different color, so these limits prove the RGB reading.
  const std::uint8_t* p = image.ScanLine(8) + 8 * 3;
  EXPECT_LT(p[0], 10);
  EXPECT_LT(p[1], 10);
  EXPECT_GT(p[2], 245);
}

// Builds a block with the picture size in the tags 0xA002 and 0xA003 of the EXIF directory, which
// the first directory links to. Format 3 stores them as SHORT and cuts larger numbers to 16 bits;
// other formats give LONG. Calls that differ only in the size give blocks of equal length, which
// the size test relies on.
std::string ExifOfSize(bool motorola, std::uint16_t format, std::uint32_t width, std::uint32_t height) {
  TTiffBuilder tiff(motorola);
  const int exif = tiff.AddDir();
  tiff.Ascii(0, 0x010F, "Maker");
  tiff.Link(0, 0x8769, exif);
  tiff.Ascii(exif, 0x9003, "2019:12:31 23:59:58");
  if (format == 3) {
    tiff.Short(exif, 0xA002, {static_cast<std::uint16_t>(width)});
    tiff.Short(exif, 0xA003, {static_cast<std::uint16_t>(height)});
  } else {
    tiff.Long(exif, 0xA002, {width});
    tiff.Long(exif, 0xA003, {height});
  }
  return tiff.BuildApp1();
}

TOwnedObject<TimgData> ReadSaved(const std::string& saved) {
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ReadJpegSections(saved);
  return reader;
}

TEST(JPEGSavePlugin, TheExifPictureSizeBecomesTheSavedSize) {
  TBitmapPtr bitmap = MakeBitmap(1500, 1000);
  TPluginPtr plugin = NewPlugin();
  // The reference for all four rounds: the picture data must not depend on the metadata.
  const std::string rest = AfterOwnHeader(SaveBitmap(*plugin, bitmap.get()));
  for (bool motorola : {false, true})
    for (std::uint16_t format : {std::uint16_t(3), std::uint16_t(4)}) {
      SCOPED_TRACE(std::string(motorola ? "Motorola" : "Intel") + (format == 3 ? ", SHORT" : ", LONG"));
      const TEXIFSaveData metaData{ExifOfSize(motorola, format, 3000, 2000), "", ""};
      const std::string saved = SaveWithMetaData(*plugin, bitmap.get(), &metaData);
      ASSERT_FALSE(saved.empty());
      // SOI, the EXIF segment in the source's size, the encoded picture without its JFIF header.
      EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
      // Four bytes for SOI and the APP1 marker; the block brings its length bytes along. The total
      // only fits when the size is changed in place and the block does not grow.
      EXPECT_EQ(saved.size(), 4 + metaData.ExifBlock.size() + rest.size());
      EXPECT_EQ(saved.substr(4 + metaData.ExifBlock.size()), rest);

      const TOwnedObject<TimgData> reader = ReadSaved(saved);
      ASSERT_NE(reader->ExifObj(), nullptr);
      EXPECT_EQ(reader->ExifObj()->Width, 1500);
      EXPECT_EQ(reader->ExifObj()->Height, 1000);
      EXPECT_EQ(reader->ExifObj()->DateTime, "2019:12:31 23:59:58");
      // Nothing else in the block changed.
      const std::string expected = ExifOfSize(motorola, format, 1500, 1000);
      // The block has to equal one built with 1500 x 1000 from the start, so byte order and format
      // are kept as well.
      EXPECT_EQ(reader->ExifSection()->Data, expected);
    }
}

TEST(JPEGSavePlugin, AnExifBlockOfTheSavedSizeIsCopiedAsItIs) {
  TBitmapPtr bitmap = MakeGradient(30, 20);
  TPluginPtr plugin = NewPlugin();
  const TEXIFSaveData metaData{ExifOfSize(true, 3, 30, 20), "", ""};
  const std::string saved = SaveWithMetaData(*plugin, bitmap.get(), &metaData);
  // Offset 4 skips SOI and the APP1 marker. The size already is 30 x 20, so there is nothing to
  // adapt.
  EXPECT_EQ(saved.substr(4, metaData.ExifBlock.size()), metaData.ExifBlock);
}

TEST(JPEGSavePlugin, ExifAndIptcSegmentsComeFirstAndTheEncodersOwnAreDropped) {
  TBitmapPtr bitmap = MakeGradient(30, 20);
  TPluginPtr plugin = NewPlugin();
  // 14 bytes with the zero and 4 for "8BIM" make 18, plus 2 for the length field itself.
  const std::string iptc = TTiffBuilder::LengthBytes(20) + std::string("Photoshop 3.0\0" "8BIM", 18);
  const TEXIFSaveData metaData{ExifOfSize(false, 4, 30, 20), iptc, "comment"};
  const std::string saved = SaveWithMetaData(*plugin, bitmap.get(), &metaData);
  const std::vector<TJpegSegment> segments = JpegHeaderSegments(saved);
  ASSERT_GE(segments.size(), 3u);
  EXPECT_EQ(segments[0].Marker, 0xE1);
  EXPECT_EQ(segments[0].Data, metaData.ExifBlock);
  EXPECT_EQ(segments[1].Marker, 0xED);
  EXPECT_EQ(segments[1].Data, iptc);
  // Behind the two given segments only the encoder's tables and frame may follow: no JFIF header,
  // no second EXIF or IPTC segment, and no comment although one was passed in.
  for (std::size_t i = 2; i < segments.size(); ++i) {
    EXPECT_NE(segments[i].Marker, 0xE0);
    EXPECT_NE(segments[i].Marker, 0xE1);
    EXPECT_NE(segments[i].Marker, 0xED);
    EXPECT_NE(segments[i].Marker, 0xFE);
  }
  EXPECT_EQ(DecodeJpeg(saved).Width, 30);

  // IPTC without EXIF: the JFIF header, then IPTC.
  const TEXIFSaveData iptcOnly{"", iptc, ""};
  const std::vector<std::uint8_t> markers = JpegMarkers(SaveWithMetaData(*plugin, bitmap.get(), &iptcOnly));
  ASSERT_GE(markers.size(), 2u);
  EXPECT_EQ(markers[0], 0xE0);
  EXPECT_EQ(markers[1], 0xED);
}

TEST(JPEGSavePlugin, MetaDataBlocksWithAWrongLengthFieldStillGiveAReadableFile) {
  TBitmapPtr bitmap = MakeGradient(30, 20);
  TPluginPtr plugin = NewPlugin();
  std::string exif = ExifOfSize(false, 4, 300, 200);
  // The high byte of the big-endian length, which now claims at least 0x7F00 = 32512 bytes.
  exif[0] = '\x7F';  // claims far more than there is
  // Too small this time: the field says 3, the segment has 2 + 14 = 16 bytes.
  std::string iptc = TTiffBuilder::LengthBytes(3) + std::string("Photoshop 3.0\0", 14);
  const TEXIFSaveData metaData{exif, iptc, ""};
  const std::string saved = SaveWithMetaData(*plugin, bitmap.get(), &metaData);
  const std::vector<TJpegSegment> segments = JpegHeaderSegments(saved);
  ASSERT_GE(segments.size(), 2u);
  // The segments are found by their length fields, so matching sizes show that the fields were
  // written from the real size and not copied.
  EXPECT_EQ(segments[0].Data.size(), exif.size());
  EXPECT_EQ(segments[1].Data.size(), iptc.size());
  EXPECT_EQ(DecodeJpeg(saved).Width, 30);
  // The picture size is adapted from 300 to 30 here too, in spite of the wrong field.
  EXPECT_EQ(ReadSaved(saved)->ExifObj()->Width, 30);

  // A block too large for a segment is left out; the JFIF header stands in.
  const TEXIFSaveData huge{std::string(70000, 'x'), "", ""};
  const std::string withoutExif = SaveWithMetaData(*plugin, bitmap.get(), &huge);
  EXPECT_EQ(JpegMarkers(withoutExif).front(), 0xE0);
  EXPECT_EQ(DecodeJpeg(withoutExif).Width, 30);
}

// ---- files

TEST(JPEGSavePlugin, SavingToAFileReplacesItOnlyOnSuccess) {
  TTempFolder folder;
  const std::string fileName = folder.Write("photo.jpg", "the old picture");
  TPluginPtr plugin = NewPlugin();
  TBitmapPtr empty = MakeBitmap(0, 0);
  const TEXIFSaveData comment{"", "", "x"};
  // Three ways into a failing save: with metadata, without, and the plain file save. The empty
  // bitmap makes them fail.
  EXPECT_FALSE(plugin->SaveEXIFGraphic(fileName, empty.get(), &comment));
  EXPECT_FALSE(plugin->SaveEXIFGraphic(fileName, empty.get(), nullptr));
  EXPECT_FALSE(plugin->SaveGraphicToFile(fileName, empty.get()));
  EXPECT_EQ(ReadWholeFile(fileName), "the old picture");
  // The old picture is the only entry in the folder, so the failed saves left no temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

  TBitmapPtr bitmap = MakeGradient(30, 20);
  // The block says 60 x 40, so the 30 x 20 read back below can only come from the adaptation.
  const TEXIFSaveData metaData{ExifOfSize(false, 3, 60, 40), "", ""};
  ASSERT_TRUE(plugin->SaveEXIFGraphic(fileName, bitmap.get(), &metaData));
  // Read back in two ways: as a picture by the image class, and as metadata by the EXIF reader.
  TOwnedObject<TExtJPEGImage> image(NewObject<TExtJPEGImage>());
  image->LoadFromFile(fileName);
  EXPECT_EQ(image->Width(), 30);
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  ASSERT_TRUE(reader->ReadMetadataFile(fileName));
  EXPECT_EQ(reader->ExifObj()->Width, 30);
  EXPECT_EQ(reader->ExifObj()->Height, 20);
}

TEST(JPEGSavePlugin, TheBaseClassWritesNoMetaData) {
  TOwnedObject<TEXIFPicFormatSavePlugin> plugin(NewObject<TEXIFPicFormatSavePlugin>());
  TOwnedObject<TMemoryStream> out = NewMemory();
  const TEXIFSaveData comment{"", "", "x"};
  // The base answers false even with a comment given; writing metadata is up to derived classes.
  EXPECT_FALSE(plugin->WriteEXIFDataToStream(out.get(), &comment));
  TBitmapPtr bitmap = MakeGradient(8, 8);
  // Its graphic save writes nothing either (SaveBitmapToStream is the base's).
  EXPECT_FALSE(plugin->SaveEXIFGraphicToStream(out.get(), bitmap.get(), nullptr));
}

}  // namespace
