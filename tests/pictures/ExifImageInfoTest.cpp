/*
 * Builds small TIFF structures in memory with TTiffBuilder, lets TimgData decode them and checks
 * the TImageInfo that ExifObj() returns. Most tests wrap the structure as an APP1 block through
 * Decode; those that need the return value or damaged bytes call TimgData themselves. Directory 0
 * exists from the start, and AddDir returns the index that Link needs to make a further directory
 * reachable. The first tests cover display texts, summary fields and value positions, the later
 * ones mainly damaged directories, loops, shared values, threads and cut-off blocks, where
 * decoding must end, stay inside the block and keep the tags it can read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ExifTestBuilder.h"
#include "pictures/ExifFormat.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"

namespace {

// Decodes a TIFF structure as an EXIF APP1 block.
std::unique_ptr<TimgData> Decode(const TTiffBuilder& tiff) {
  // The result of ProcessExifSection is dropped here, so tests that expect a failure call it
  // themselves. Callers hold on to the returned object while they use references taken from its
  // ExifObj().
  auto data = std::make_unique<TimgData>();
  data->ProcessExifSection(tiff.BuildApp1());
  return data;
}

// A Canon note whose values stand in its entries: camera settings and two
// custom functions.
std::string InlineCanonNote() {
  // The 30 bytes are the entry count, two 12-byte entries and a closing offset of zero. Each value
  // takes 4 bytes and so fits into its entry, which means the note holds no offsets that would
  // depend on where it lands in the block. The byte order is fixed, so it belongs in builders made
  // with true.
  return std::string(
      "\x00\x02"                                          // two entries (Motorola)
      "\x00\x01\x00\x03\x00\x00\x00\x02\x00\x02\x00\x01"  // 0x0001 SHORT[2] 2, 1
      "\x00\x0F\x00\x03\x00\x00\x00\x02\x01\x01\x02\x00"  // 0x000F SHORT[2] 0x0101, 0x0200
      "\x00\x00\x00\x00",
      2 + 24 + 4);
}

// One tag to write and the text it must show. An empty Expected means that the tag is listed but
// its decode list has no entry for the value.
struct TDisplayCase {
  const char* Name;  // the tag's name
  // Receives the indexes of the first and the GPS directory and writes the tag into the one it
  // belongs to.
  std::function<void(TTiffBuilder&, int ifd, int gps)> Add;
  const char* Expected;
};

const std::vector<TDisplayCase>& DisplayCases() {
  // Built once and walked twice by the test, first to write the tags and then to look them up.
  static const std::vector<TDisplayCase> cases = {
      {"ExposureTime",
       [](TTiffBuilder& b, int d, int) {
         b.Rational(d, 0x829A, {{1, 250}});
       },
       "1/250 sec"},
      {"FNumber",
       [](TTiffBuilder& b, int d, int) {
         b.Rational(d, 0x829D, {{28, 10}});
       },
       "F2.8"},
      {"Flash", [](TTiffBuilder& b, int d, int) { b.Short(d, 0x9209, {0x19}); }, "On, auto mode"},
      {"Orientation", [](TTiffBuilder& b, int d, int) { b.Short(d, 0x0112, {2}); }, ""},
      {"ResolutionUnit", [](TTiffBuilder& b, int d, int) { b.Short(d, 0x0128, {2}); }, "Inch"},
      // ", 2:RGB": after the comma stands a blank, so 2 has no entry.
      {"PhotometricInterpretation", [](TTiffBuilder& b, int d, int) { b.Short(d, 0x0106, {2}); }, ""},
      {"XResolution",
       [](TTiffBuilder& b, int d, int) {
         b.Rational(d, 0x011A, {{72, 1}});
       },
       "72.00"},
      {"FocalLength",
       [](TTiffBuilder& b, int d, int) {
         // 58/10 is 5.8; the format pads "5.80" to five characters, hence the leading blank.
         b.Rational(d, 0x920A, {{58, 10}});
       },
       " 5.80 mm"},
      {"ShutterSpeedValue",
       [](TTiffBuilder& b, int d, int) {
         // The last argument is the field type, here 10 for a signed rational. 8/1 stands for 2 to
         // the power of -8, which is 1/256.
         b.Rational(d, 0x9201, {{8, 1}}, 10);
       },
       "0.0039 sec (1/256)"},
      {"ExposureBiasValue",
       [](TTiffBuilder& b, int d, int) {
         // The builder takes unsigned parts, so -1 is written as 0xFFFFFFFF; type 10 makes the
         // reader take it as -1 again.
         b.Rational(d, 0x9204, {{static_cast<std::uint32_t>(-1), 3}}, 10);
       },
       "-1/3"},
      {"UserComment", [](TTiffBuilder& b, int d, int) { b.Bytes(d, 0x9286, 7, std::string("ASCII\0\0\0Hello", 13)); },
       "Hello"},
      {"ComponentsConfiguration",
       [](TTiffBuilder& b, int d, int) { b.Bytes(d, 0x9101, 7, std::string("\1\2\3\0", 4)); }, "YCbCr"},
      {"ExifVersion", [](TTiffBuilder& b, int d, int) { b.Bytes(d, 0x9000, 7, "0221"); }, "\"0221\""},
      {"FileSource", [](TTiffBuilder& b, int d, int) { b.Bytes(d, 0xA300, 7, "\3"); }, "Digital Still Camera"},
      {"Make", [](TTiffBuilder& b, int d, int) { b.Bytes(d, 0x010F, 2, std::string("Canon\0\0\0", 8)); }, "Canon"},
      {"Artist", [](TTiffBuilder& b, int d, int) { b.Ascii(d, 0x013B, "Jos\xE9 M\xFCller"); }, "José Müller"},
      {"Software", [](TTiffBuilder& b, int d, int) { b.Ascii(d, 0x0131, "Grüße\tv1"); }, "Grüße.v1"},
      {"ImageUniqueID", [](TTiffBuilder& b, int d, int) { b.Short(d, 0xA420, {1}); }, "Distant view"},
      {"ISOSpeedRatings",
       [](TTiffBuilder& b, int d, int) {
         b.Short(d, 0x8827, {100, 200});
       },
       "100, 200"},
      {"Title",
       [](TTiffBuilder& b, int d, int) { b.Bytes(d, 0x9C9B, 1, std::string("T\0i\0t\0e\0l\0\xFC\0\0\0", 14)); },
       "Titelü"},
      {"GPSLatitude",
       [](TTiffBuilder& b, int, int g) {
         // Three rationals take 24 bytes, more than the four an entry holds, so this value is
         // reached through an offset. 1407/500 = 2.814 is shown as 3 seconds.
         b.Rational(g, 0x0002, {{43, 1}, {28, 1}, {1407, 500}});
       },
       "43 Degrees 28 Minutes 3 Seconds"},
      {"GPSTimeStamp",
       [](TTiffBuilder& b, int, int g) {
         b.Rational(g, 0x0007, {{7, 1}, {30, 1}, {14, 1}});
       },
       "7:30:14"},
      {"GPSAltitudeRef", [](TTiffBuilder& b, int, int g) { b.Bytes(g, 0x0005, 1, std::string(1, '\0')); }, "Sealevel"},
      {"GPSLatitudeRef", [](TTiffBuilder& b, int, int g) { b.Ascii(g, 0x0001, "N"); }, "N"},
  };
  return cases;
}

// The parameter is the byte order handed to TTiffBuilder: true for Motorola, false for Intel.
class ExifDisplayValues : public ::testing::TestWithParam<bool> {};

TEST_P(ExifDisplayValues, FollowTheTablesInEitherByteOrder) {
  TTiffBuilder tiff(GetParam());
  const int gps = tiff.AddDir();
  // GPS tags have low numbers and a table of their own, so they go into a separate directory,
  // which is opened through the 0x8825 link.
  tiff.Link(0, 0x8825, gps);
  for (const TDisplayCase& c : DisplayCases()) c.Add(tiff, 0, gps);
  const auto data = Decode(tiff);
  ASSERT_NE(data->ExifObj(), nullptr);
  for (const TDisplayCase& c : DisplayCases()) {
    SCOPED_TRACE(c.Name);
    // Some expected texts are empty, so the index is checked as well: it proves that the tag is
    // listed and not merely absent.
    EXPECT_GE(data->ExifObj()->LookupTagIndex(c.Name), 0);
    EXPECT_EQ(data->ExifObj()->LookupTagValue(c.Name), c.Expected);
  }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifDisplayValues, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Motorola") : std::string("Intel"); });

TEST(ExifImageInfo, DecodedTagsCarryTheirRowAndRawValue) {
  TTiffBuilder tiff(true);
  tiff.Rational(0, 0x829A, {{1, 60}});
  tiff.Short(0, 0x1234, {7});  // no table knows it
  const auto data = Decode(tiff);
  const TImageInfo& info = *data->ExifObj();
  ASSERT_EQ(info.Count(), 1);  // the unknown tag is not listed
  const TTagEntry& tag = info.Tag(0);
  EXPECT_EQ(tag.Name, "ExposureTime");
  EXPECT_EQ(tag.Desc, "Exposure Time");
  EXPECT_EQ(tag.TableId, ttMain);
  EXPECT_EQ(tag.ValueFormat, 5);
  EXPECT_EQ(tag.Size, 8);
  // Raw keeps the bytes in the order of the block: 1 and 0x3C = 60, both big-endian.
  EXPECT_EQ(tag.Raw, std::string("\0\0\0\x01\0\0\0\x3C", 8));
  // RawPos counts from the start of Block(), not from the TIFF header inside it.
  EXPECT_EQ(info.Block().substr(static_cast<std::size_t>(tag.RawPos), 8), tag.Raw);
}

TEST(ExifImageInfo, SummaryFieldsAndValuePositions) {
  for (bool motorola : {false, true}) {
    SCOPED_TRACE(motorola);
    TTiffBuilder tiff(motorola);
    const int exif = tiff.AddDir();
    tiff.Ascii(0, 0x010F, "A maker name that is longer than thirty-two characters");
    tiff.Ascii(0, 0x0110, "Model");
    tiff.Ascii(0, 0x0132, "2020:01:02 03:04:05");
    tiff.Link(0, 0x8769, exif);
    tiff.Bytes(exif, 0x9000, 7, "0230");
    tiff.Ascii(exif, 0x9003, "2019:12:31 23:59:58");
    tiff.Ascii(exif, 0x9004, "2019:12:31 23:59:59");
    tiff.Short(exif, 0x9209, {9});
    tiff.Bytes(exif, 0x9286, 7, std::string("ASCII\0\0\0Nice day", 16));
    tiff.Short(exif, 0xA002, {3000});
    tiff.Long(exif, 0xA003, {2000});
    const auto data = Decode(tiff);
    const TImageInfo& info = *data->ExifObj();
    // The summary field is cut to 32 characters, which here ends exactly after "than".
    EXPECT_EQ(info.CameraMake, "A maker name that is longer than");
    EXPECT_EQ(info.CameraModel, "Model");
    // The summary shows DateTimeOriginal although 0x0132 is present too; each of the three dates
    // still has a position of its own, checked below.
    EXPECT_EQ(info.DateTime, "2019:12:31 23:59:58");
    EXPECT_EQ(info.ExifVersion, "0230");
    EXPECT_EQ(info.FlashValue, 9);
    EXPECT_EQ(info.Comments, "Nice day");
    EXPECT_EQ(info.Width, 3000);
    EXPECT_EQ(info.Height, 2000);
    EXPECT_EQ(info.WidthFormat, 3);
    EXPECT_EQ(info.HeightFormat, 4);
    // The width was written as a SHORT and the height as a LONG, so code that reads or changes the
    // bytes at these positions must pick the size by WidthFormat and HeightFormat.
    EXPECT_EQ(info.Get16(static_cast<std::size_t>(info.WidthPos)), 3000);
    EXPECT_EQ(info.Get32(static_cast<std::size_t>(info.HeightPos)), 2000u);
    // 19 characters are the date without its closing zero byte.
    EXPECT_EQ(info.Block().substr(static_cast<std::size_t>(info.DateTimePos), 19), "2020:01:02 03:04:05");
    EXPECT_EQ(info.Block().substr(static_cast<std::size_t>(info.DateTimeOriginalPos), 19), "2019:12:31 23:59:58");
    EXPECT_EQ(info.Block().substr(static_cast<std::size_t>(info.DateTimeDigitizedPos), 19), "2019:12:31 23:59:59");
    // The EXIF directory's tags come before the link that opened it.
    EXPECT_LT(info.LookupTagIndex("DateTimeOriginal"), info.LookupTagIndex("ExifOffset"));
    // The lookup by name ignores case.
    EXPECT_EQ(info.LookupTagValue("exifimagewidth"), "3000");
  }
}

TEST(ExifImageInfo, DateTimeOriginalWinsWhereverItStands) {
  TTiffBuilder tiff;
  // Here the original date is added before 0x0132, the reverse of the test above, so a later plain
  // date must not overwrite it.
  tiff.Ascii(0, 0x9003, "2001:01:01 00:00:01");
  tiff.Ascii(0, 0x0132, "2002:02:02 00:00:02");
  EXPECT_EQ(Decode(tiff)->ExifObj()->DateTime, "2001:01:01 00:00:01");
}

TEST(ExifImageInfo, FocalLengthIn35mmIsDerivedFromTheSensorSize) {
  // A 3600 x 2400 picture on a 36 x 24 mm sensor: the factor is 1.
  TTiffBuilder tiff;
  // Unit 3 is the centimetre: 3600 pixels at 1000 per cm are 3.6 cm or 36 mm, and 2400 pixels are
  // 24 mm. With a factor of 1 the 50 mm stay 50.
  tiff.Rational(0, 0x920A, {{50, 1}});
  tiff.Short(0, 0xA210, {3});
  tiff.Rational(0, 0xA20E, {{1000, 1}});
  tiff.Rational(0, 0xA20F, {{1000, 1}});
  tiff.Long(0, 0xA002, {3600});
  tiff.Long(0, 0xA003, {2400});
  const auto data = Decode(tiff);
  const TImageInfo& info = *data->ExifObj();
  const int index = info.LookupTagIndex("FocalLengthin35mmFilm");
  ASSERT_GE(index, 0);
  // A derived tag has the bare number in Data and its unit in FormatText, unlike the stored one
  // below, whose looked-up value includes " mm".
  EXPECT_EQ(info.Tag(index).Data, "50.00");
  EXPECT_EQ(info.Tag(index).Desc, "Focal Length in 35mm Film");
  EXPECT_EQ(info.Tag(index).FormatText, "%s mm");
  EXPECT_EQ(info.Tag(index).Size, 10);

  // A stored value is kept; without a resolution unit nothing is derived.
  TTiffBuilder stored = tiff;
  stored.Short(0, 0xA405, {75});
  const auto withValue = Decode(stored);
  EXPECT_EQ(withValue->ExifObj()->LookupTagValue("FocalLengthin35mmFilm"), "75.00 mm");
  // Six source tags and the stored one make seven; an eighth would mean that a derived tag had
  // been added beside it.
  EXPECT_EQ(withValue->ExifObj()->Count(), 7);

  TTiffBuilder noUnit;
  noUnit.Rational(0, 0x920A, {{50, 1}});
  noUnit.Rational(0, 0xA20E, {{1000, 1}});
  // -1 is the index of a tag that is not listed.
  EXPECT_EQ(Decode(noUnit)->ExifObj()->LookupTagIndex("FocalLengthin35mmFilm"), -1);
}

TEST(ExifImageInfo, BadDirectoriesGiveAnErrorAndNoTags) {
  // The entry count promises more entries than the block holds.
  std::string tiff = TTiffBuilder().Build();
  // The header takes 8 bytes, so byte 8 is the low byte of the entry count in Intel order. The
  // count becomes 255, which would need 3060 bytes of entries.
  tiff[8] = static_cast<char>(0xFF);
  TimgData data;
  EXPECT_FALSE(data.ProcessExifSection(TTiffBuilder::App1FromTiff(tiff)));
  EXPECT_EQ(data.ErrStr, "Illegally sized directory");
  // The info object exists even after a failed read, just without tags.
  ASSERT_NE(data.ExifObj(), nullptr);
  EXPECT_EQ(data.ExifObj()->Count(), 0);

  // The first directory's offset points past the block.
  std::string far = TTiffBuilder().Build();
  // Bytes 4 to 7 hold the offset of the first directory; it becomes 0x7F7F7F, more than eight
  // million.
  far[4] = far[5] = far[6] = static_cast<char>(0x7F);
  TimgData farData;
  EXPECT_FALSE(farData.ProcessExifSection(TTiffBuilder::App1FromTiff(far)));
  EXPECT_EQ(farData.ErrStr, "Illegally sized directory");
}

TEST(ExifImageInfo, ValuesOutsideTheBlockAreSkipped) {
  TTiffBuilder tiff;
  tiff.Ascii(0, 0x010F, "Maker");
  tiff.RawField(0, 0x0110, 2, 40, 0xFFFFFFF0);      // offset past the end
  // The TIFF header stands 8 bytes into the block, so 0xFFFFFFF8 + 8 would come out as 0 in 32
  // bits and look like a valid position.
  tiff.RawField(0, 0x0131, 2, 40, 0xFFFFFFFF - 7);  // offset + base wraps around 32 bits
  // 0x40000000 x 8 is 2 to the power of 33, which 32 bits reduce to 0, so a check on the product
  // alone would let it pass.
  tiff.RawField(0, 0x829A, 5, 0x40000000, 8);       // count x 8 overflows 32 bits
  tiff.RawField(0, 0x013B, 2, 0xFFFFFFFF, 8);       // more bytes than there are
  tiff.RawField(0, 0x9286, 99, 1000, 8);            // a format nobody knows
  tiff.Ascii(0, 0x8298, "Copyright");
  const auto data = Decode(tiff);
  const TImageInfo& info = *data->ExifObj();
  ASSERT_EQ(info.Count(), 2);
  EXPECT_EQ(info.Tag(0).Name, "Make");
  EXPECT_EQ(info.Tag(1).Name, "Copyright");
  EXPECT_EQ(data->ErrStr, "");
}

TEST(ExifImageInfo, DirectoryLoopsAndDeepChainsEnd) {
  // The EXIF directory links back to the first one and to itself; the GPS
  // directory links to the EXIF one.
  TTiffBuilder loops;
  const int exif = loops.AddDir();
  const int gps = loops.AddDir();
  loops.Ascii(0, 0x010F, "Loop");
  loops.Link(0, 0x8769, exif);
  loops.Link(exif, 0x8769, 0);
  loops.Link(exif, 0xA005, exif);
  loops.Link(exif, 0x8825, gps);
  loops.Link(gps, 0x8769, exif);
  // The first directory is also made its own successor, so the chain of next offsets loops as well
  // as the links.
  loops.SetNext(0, 0);
  const auto looped = Decode(loops);
  EXPECT_EQ(looped->ExifObj()->CameraMake, "Loop");

  // A chain of a hundred nested directories, and one of sub-IFD lists.
  TTiffBuilder deep;
  int previous = 0;
  for (int i = 0; i < 100; ++i) {
    const int next = deep.AddDir();
    deep.Link(previous, 0x8769, next);
    // A directory's name is added before its link to the next one, and a deeper name replaces the
    // one from above. The name left at the end therefore tells how deep the reader went: levels 0
    // to 7 are eight directories below the first.
    deep.Ascii(next, 0x010F, "Level " + std::to_string(i));
    previous = next;
  }
  const auto nested = Decode(deep);
  EXPECT_EQ(nested->ExifObj()->CameraMake, "Level 7");  // nesting ends after eight levels

  TTiffBuilder subIfds;
  // Offset 8 is where the first directory begins, right after the TIFF header.
  std::vector<std::uint32_t> offsets(5000, 8);  // thousands of links to the first directory
  subIfds.Long(0, 0x014A, offsets);
  subIfds.Ascii(0, 0x010F, "Many");
  EXPECT_EQ(Decode(subIfds)->ExifObj()->CameraMake, "Many");
}

// Copying the value for each entry would take 5000 x 50 000 bytes, 250 MB, from a file of about
// 110 KB. The structure is written by hand and read with ReadTiffData, because an APP1 segment has
// a 16-bit length and could not hold it.
TEST(ExifImageInfo, EntriesSharingAValueCannotMultiplyIt) {
  // Five thousand entries all pointing at the same 50 000 bytes.
  const std::uint32_t entries = 5000, valueSize = 50000;
  TTiffBuilder order;
  std::string tiff("II*\0", 4);
  order.Put32(tiff, 8);
  order.Put16(tiff, static_cast<std::uint16_t>(entries));
  // Header, entry count, 5000 entries of 12 bytes and the next-directory offset come first, so the
  // shared value starts at 60014.
  const std::uint32_t valuePos = 8 + 2 + 12 * entries + 4;
  for (std::uint32_t i = 0; i < entries; ++i) {
    order.Put16(tiff, 0x010E);
    order.Put16(tiff, 2);
    order.Put32(tiff, valueSize);
    order.Put32(tiff, valuePos);
  }
  order.Put32(tiff, 0);
  tiff += std::string(valueSize, 'x');
  TimgData data;
  EXPECT_TRUE(data.ReadTiffData(tiff));
  const int count = data.ExifObj()->Count();
  EXPECT_GT(count, 0);
  // Fewer than 40 copies keep the total below 2 MB. Reaching the limit is not an error, and a
  // listed tag still has its whole value.
  EXPECT_LT(count, 40);
  EXPECT_EQ(data.ExifObj()->Tag(0).Data.size(), valueSize);
}

TEST(ExifImageInfo, BlocksDecodeConcurrently) {
  TTiffBuilder tiff(true);
  const int exif = tiff.AddDir();
  const int gps = tiff.AddDir();
  tiff.Ascii(0, 0x010F, "Canon");
  tiff.Link(0, 0x8769, exif);
  tiff.Link(0, 0x8825, gps);
  tiff.Rational(exif, 0x829A, {{1, 125}});
  tiff.Bytes(exif, 0x927C, 7, InlineCanonNote());
  tiff.Rational(gps, 0x0002, {{1, 1}, {2, 1}, {3, 1}});
  const std::string block = tiff.BuildApp1();
  // Sized before the threads start, so each thread writes to its own element and no lock is
  // needed. The block is shared but read only; each pass has its own TimgData.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        TimgData data;
        data.ProcessExifSection(block);
        std::string all;
        for (const TTagEntry& tag : data.ExifObj()->Tags()) all += tag.Desc + "=" + tag.Data + ";";
        results[t] = all;
      }
    });
  // The results may be read only after every thread has been joined.
  for (auto& thread : threads) thread.join();
  EXPECT_NE(results[0].find("Exposure Time=1/125 sec;"), std::string::npos);
  EXPECT_NE(results[0].find("Noise Reduction=1: On;"), std::string::npos);
  EXPECT_NE(results[0].find("GPSLatitude=1 Degrees 2 Minutes 3 Seconds;"), std::string::npos);
  // The first result was checked for its content above, so equality extends that check to the
  // other threads.
  for (const std::string& r : results) EXPECT_EQ(r, results[0]);
}

TEST(ExifImageInfo, EveryTruncationOfAValidBlockIsSafe) {
  TTiffBuilder tiff(true);
  const int exif = tiff.AddDir();
  const int gps = tiff.AddDir();
  tiff.Ascii(0, 0x010F, "Canon");
  tiff.Ascii(0, 0x0110, "Canon EOS");
  tiff.Link(0, 0x8769, exif);
  tiff.Link(0, 0x8825, gps);
  tiff.Rational(exif, 0x829A, {{1, 125}});
  tiff.Bytes(exif, 0x927C, 7, InlineCanonNote());
  tiff.Rational(gps, 0x0002, {{1, 1}, {2, 1}, {3, 1}});
  const std::string block = tiff.BuildApp1();
  // The upper bound is included, so the last pass reads the whole block. Return values are
  // ignored, since a cut block may fail or give fewer tags; what counts is that reading and
  // preview extraction return.
  for (std::size_t size = 0; size <= block.size(); ++size) {
    TimgData data;
    data.ProcessExifSection(block.substr(0, size));
    data.ExtractPreview();
  }
  // Shows that the uncut block is valid, so the loop above really cut into readable data.
  TimgData whole;
  EXPECT_TRUE(whole.ProcessExifSection(block));
  EXPECT_EQ(whole.ExifObj()->LookupTagValue("ExposureTime"), "1/125 sec");
}

TEST(ExifImageInfo, DescriptionsAreMadeFromNames) {
  // A blank goes between a small letter and the capital after it. "FNumber" has no such place and
  // stays whole, and "ISOSpeed" is not split for the same reason.
  EXPECT_EQ(DescriptionFromName("ExposureTime"), "Exposure Time");
  EXPECT_EQ(DescriptionFromName("FNumber"), "FNumber");
  EXPECT_EQ(DescriptionFromName("ISOSpeedRatings"), "ISOSpeed Ratings");
  // The row counts are pinned, so adding or removing a table row means changing these numbers too.
  EXPECT_EQ(MainTagTable().size(), 251u);
  EXPECT_EQ(GPSTagTable().size(), 31u);
  EXPECT_EQ(UnknownTagRow().Name, "Unknown");
  // This row brings its own description; made from the name, it would read "Focal Lengthin35mm
  // Film".
  EXPECT_EQ(FindTagRow(MainTagTable(), 0xA405)->Desc, "Focal Length in 35mm Film");
  EXPECT_EQ(FindTagRow(GPSTagTable(), 0x0017)->Name, "GPSDestBearingkRef");
}

}  // namespace
