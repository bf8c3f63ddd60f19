/*
 * Builds JPEG, EXIF and TIFF bytes in memory and checks what TimgData makes of them: which
 * segments it keeps, where it stops, what error text it leaves and which preview it extracts.
 * Small helpers wrap the builder's blocks into segments. The tests pass the bytes straight to
 * ReadJpegSections or ProcessExifSection, or through a temporary file to ReadMetadataFile, and ask
 * for tags and previews afterwards. Table-driven tests take a fresh TimgData for each case, while
 * ReadingFiles reuses one object, so leftovers from an earlier read would show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExifTestBuilder.h"
#include "framework/TempFolder.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"
#include "pictures/IPTCdata.h"
#include "tests/framework/FifoReadGuard.h"

#include <sys/stat.h>

namespace {

// BuildApp1 already starts with the two length bytes, so JpegSegmentFromData is used; JpegSegment
// would put a second length in front.
std::string ExifApp1(const std::string& make) {
  TTiffBuilder tiff;
  tiff.Ascii(0, 0x010F, make);
  return JpegSegmentFromData(0xE1, tiff.BuildApp1());
}

std::string Filler(std::uint8_t marker) { return JpegSegment(marker, std::string(10, '\x11')); }

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(ExifImgData, MetadataSegmentsAreFound) {
  const std::string header = JpegSegment(0xE0, std::string("JFIF\0\x01\x02\x01\x00\x48\x00\x48\x00\x00", 14));
  TimgData data;
  ASSERT_TRUE(data.ReadJpegSections(
      JpegFile({header, ExifApp1("Nikon"), JpegSegment(0xFE, "first"), JpegSegment(0xFE, "second"), Filler(0xDB)})));
  ASSERT_NE(data.HeaderSection(), nullptr);
  EXPECT_EQ(data.HeaderSection()->Data.substr(2, 4), "JFIF");
  // 14 payload bytes plus the 2 length bytes. Data holds those two as well, which is why the texts
  // are looked up from position 2.
  EXPECT_EQ(data.HeaderSection()->Size, 16);
  ASSERT_NE(data.ExifSection(), nullptr);
  EXPECT_EQ(data.ExifSection()->Marker, 0xE1);
  EXPECT_EQ(data.ExifSection()->Data.substr(2, 4), "Exif");
  EXPECT_EQ(data.ExifObj()->CameraMake, "Nikon");
  ASSERT_NE(data.CommentSection(), nullptr);
  EXPECT_EQ(data.CommentSection()->Data, std::string("\x00\x08second", 8));  // a later comment replaces one
  EXPECT_EQ(data.IptcSection(), nullptr);
  ASSERT_NE(data.IptcObj(), nullptr);
  EXPECT_FALSE(data.IptcObj()->HasData());
  // The replaced comment still counts here: APP0, APP1, two comments and the 0xDB segment make
  // five.
  EXPECT_EQ(data.Sections().size(), 5u);
}

TEST(ExifImgData, SegmentOrderRules) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Segments;
    bool Found;
    // Null and empty both mean that no EXIF object may exist. Found is separate, as a comment
    // alone makes the read succeed.
    const char* Make;
  };
  // The first two cases show the rule: an APP1 in fifth place is taken when a comment stood among
  // the first four segments, and the read fails when none did. In sixth place it is not taken even
  // after a comment.
  const std::vector<TCase> cases = {
      {"APP1 fifth after four without metadata",
       {Filler(0xE0), Filler(0xDB), Filler(0xDB), Filler(0xC4), ExifApp1("Late")},
       false,
       nullptr},
      {"APP1 fifth after a comment",
       {Filler(0xE0), JpegSegment(0xFE, "c"), Filler(0xDB), Filler(0xC4), ExifApp1("Fifth")},
       true,
       "Fifth"},
      {"APP1 sixth is not the EXIF section",
       {JpegSegment(0xFE, "c"), Filler(0xE0), Filler(0xDB), Filler(0xDB), Filler(0xC4), ExifApp1("Sixth")},
       true,
       ""},
      {"a second APP1 is ignored", {ExifApp1("First"), ExifApp1("Second")}, true, "First"},
      {"XMP before EXIF",
       {JpegSegment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>"), ExifApp1("AfterXmp")},
       true,
       "AfterXmp"},
      {"fill bytes before markers", {std::string("\xFF\xFF\xFF", 3) + ExifApp1("Filled")}, true, "Filled"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TimgData data;
    EXPECT_EQ(data.ReadJpegSections(JpegFile(c.Segments)), c.Found);
    if (c.Make && *c.Make) {
      ASSERT_NE(data.ExifObj(), nullptr);
      EXPECT_EQ(data.ExifObj()->CameraMake, c.Make);
    } else {
      EXPECT_EQ(data.ExifObj(), nullptr);
    }
  }
}

TEST(ExifImgData, BrokenJpegStructureEndsTheReading) {
  const std::string exif = ExifApp1("Good");
  const std::string good = JpegFile({exif, JpegSegment(0xFE, "note")});
  struct TCase {
    const char* Name;
    std::string File;
    bool Found;
  };
  // What was complete before the damage is kept: the cut at 2 + exif.size() + 6 leaves only "no"
  // of the comment, yet the result is true. A length counts its own two bytes, so 1 is impossible.
  // Two restart markers are skipped, but 10000 make the reader give up before the valid segment
  // behind them.
  const std::vector<TCase> cases = {
      {"not a JPEG", "GIF89a", false},
      {"empty", "", false},
      {"only SOI", std::string("\xFF\xD8", 2), false},
      {"cut inside the EXIF segment", good.substr(0, 2 + exif.size() / 2), false},
      {"cut inside the comment", good.substr(0, 2 + exif.size() + 6), true},
      {"garbage where a marker belongs", std::string("\xFF\xD8", 2) + "garbage" + exif, false},
      {"a length below two", std::string("\xFF\xD8\xFF\xE1\x00\x01", 6) + exif, false},
      {"restart markers between segments", std::string("\xFF\xD8\xFF\xD0\xFF\xD7", 6) + exif, true},
      {"markers without end", std::string("\xFF\xD8", 2) + std::string(100000, '\xFF'), false},
      {"restart markers without end",
       std::string("\xFF\xD8", 2) +
           [] {
             std::string s;
             for (int i = 0; i < 10000; ++i) s += "\xFF\xD0";
             return s;
           }() +
           exif,
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TimgData data;
    EXPECT_EQ(data.ReadJpegSections(c.File), c.Found);
  }
}

TEST(ExifImgData, AtMostTwentySegmentsAreRead) {
  std::vector<std::string> segments = {JpegSegment(0xFE, "c")};
  for (int i = 0; i < 30; ++i) segments.push_back(Filler(0xE2));
  // This is segment 32 (1 + 30 + 1), behind the limit, so it must not turn up as the IPTC section.
  segments.push_back(JpegSegment(0xED, "late"));
  TimgData data;
  EXPECT_TRUE(data.ReadJpegSections(JpegFile(segments)));
  EXPECT_EQ(data.Sections().size(), TimgData::kMaxSections);
  EXPECT_EQ(data.IptcSection(), nullptr);
}

TEST(ExifImgData, HeaderErrors) {
  struct TCase {
    const char* Name;
    std::string Block;
    const char* Error;
  };
  const std::string tiff = TTiffBuilder().Build();
  std::string badOrder = TTiffBuilder::App1FromTiff(tiff);
  // Two length bytes and the six of "Exif\0\0" come first, so index 8 is the first byte-order
  // letter.
  badOrder[8] = 'X';
  // The last block ends right after "II": a valid order mark without the rest of the header gives
  // the same error as a wrong mark.
  const std::vector<TCase> cases = {
      {"no Exif", TTiffBuilder::LengthBytes(10) + "XMP data", "Incorrect Exif header"},
      {"too short", std::string("\0\x04", 2) + "Ex", "Incorrect Exif header"},
      {"byte order", badOrder, "Invalid Exif alignment marker"},
      {"no room for the header", TTiffBuilder::LengthBytes(10) + std::string("Exif\0\0II", 8),
       "Invalid Exif alignment marker"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TimgData data;
    EXPECT_FALSE(data.ProcessExifSection(c.Block));
    EXPECT_EQ(data.ErrStr, c.Error);
    EXPECT_EQ(data.ExifObj(), nullptr);
    EXPECT_EQ(data.ExtractPreview(), "");
  }
}

TEST(ExifImgData, AZeroFirstOffsetMeansEight) {
  TTiffBuilder tiff;
  tiff.Ascii(0, 0x010F, "Zero");
  std::string block = tiff.BuildApp1();
  // Bytes 12 to 15 hold the first directory's offset, after 8 bytes of length and Exif mark and 4
  // of TIFF header. The builder puts directory 0 at offset 8, so the fallback finds it.
  block[12] = block[13] = block[14] = block[15] = '\0';
  TimgData data;
  EXPECT_TRUE(data.ProcessExifSection(block));
  EXPECT_EQ(data.ExifObj()->CameraMake, "Zero");
}

std::string TinyJpeg(const std::string& afterSoi) {
  return std::string("\xFF\xD8", 2) + afterSoi + std::string(300, '\x55') + std::string("\xFF\xD9", 2);
}

TEST(ExifImgData, PreviewFromTheSecondDirectory) {
  // A thumbnail that begins with an APP0 segment, which a search for the
  // quantisation or Huffman table after SOI does not find.
  const std::string thumbnail = TinyJpeg(JpegSegment(0xE0, "JFIF") + std::string("\xFF\xDB", 2));
  TTiffBuilder tiff;
  const int ifd1 = tiff.AddDir();
  tiff.Ascii(0, 0x010F, "Thumb");
  tiff.SetNext(0, ifd1);
  tiff.Short(ifd1, 0x0103, {6});
  tiff.Long(ifd1, 0x0201, {0});  // patched below
  tiff.Long(ifd1, 0x0202, {static_cast<std::uint32_t>(thumbnail.size())});
  std::string bytes = tiff.Build();
  // Offsets count from the TIFF header, so this is taken before App1FromTiff puts 8 bytes in
  // front. It is 74 here: the second directory starts at 32 and takes 2 + 3 * 12 + 4 bytes.
  const std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
  bytes += thumbnail;
  // Patch the JPEGInterchangeFormat value (the second entry of the second directory).
  TTiffBuilder order;
  std::string field;
  order.Put32(field, offset);
  const std::size_t ifd1Pos = 8 + 2 + 12 + 4 + 6;  // IFD0 with one entry, then "Thumb\0"
  // 32 + 2 + 12 + 8 = 54 skips the entry count, the 0x0103 entry, and the tag, format and count of
  // 0x0201. Another entry before it would shift this.
  bytes.replace(ifd1Pos + 2 + 12 + 8, 4, field);
  TimgData data;
  ASSERT_TRUE(data.ProcessExifSection(TTiffBuilder::App1FromTiff(bytes)));
  EXPECT_EQ(data.ExtractPreview(), thumbnail);

  // The same thumbnail's length beyond the block gives no preview from the links.
  std::string cut = TTiffBuilder::App1FromTiff(bytes);
  // The stored length keeps the full size while the data ends 10 bytes early. The directories are
  // intact, so the block is still accepted.
  cut.resize(cut.size() - 10);
  TimgData cutData;
  ASSERT_TRUE(cutData.ProcessExifSection(cut));
  EXPECT_EQ(cutData.ExtractPreview(), "");
}

TEST(ExifImgData, PreviewFoundBySearchingAfterTheFirstDirectory) {
  const std::string thumbnail = TinyJpeg(std::string("\xFF\xDB", 2));
  TTiffBuilder tiff;
  const int ifd1 = tiff.AddDir();
  tiff.Ascii(0, 0x010F, "Search");
  tiff.SetNext(0, ifd1);
  tiff.Bytes(ifd1, 0x9999, 7, std::string(40, '\0') + thumbnail);  // no links to it
  TimgData data;
  ASSERT_TRUE(data.ProcessExifSection(tiff.BuildApp1()));
  EXPECT_EQ(data.ExtractPreview(), thumbnail);

  // Too little after the link: nothing is searched.
  TTiffBuilder small;
  const int next = small.AddDir();
  small.Ascii(0, 0x010F, "Small");
  small.SetNext(0, next);
  // These bytes have SOI, 0xFF 0xDB and EOI like a real thumbnail, so their content alone does not
  // rule them out.
  small.Bytes(next, 0x9999, 7, std::string("\xFF\xD8\xFF\xDB\x00\xFF\xD9", 7));
  TimgData smallData;
  ASSERT_TRUE(smallData.ProcessExifSection(small.BuildApp1()));
  EXPECT_EQ(smallData.ExtractPreview(), "");
}

TEST(ExifImgData, ReadingFiles) {
  TTempFolder folder;
  const std::string jpeg = JpegFile({ExifApp1("FileMaker")});
  // The same bytes under two names show that the extension decides, and that an upper-case one is
  // accepted.
  WriteFile(folder.Path() + "a.JPG", jpeg);
  WriteFile(folder.Path() + "a.png", jpeg);
  WriteFile(folder.Path() + "plain.jpeg", JpegFile({Filler(0xDB)}));

  TimgData data;
  EXPECT_TRUE(data.ReadMetadataFile(folder.Path() + "a.JPG"));
  EXPECT_EQ(data.ErrStr, "<none>");
  EXPECT_EQ(data.FileName, folder.Path() + "a.JPG");
  EXPECT_EQ(data.FileSize, static_cast<std::int64_t>(jpeg.size()));
  EXPECT_GT(data.FileDateTime, 40000.0);
  EXPECT_EQ(data.ExifObj()->CameraMake, "FileMaker");

  EXPECT_FALSE(data.ReadMetadataFile(folder.Path() + "a.png"));
  EXPECT_EQ(data.ErrStr, "Not an EXIF file");
  EXPECT_EQ(data.ExifObj(), nullptr);

  EXPECT_FALSE(data.ReadMetadataFile(folder.Path() + "plain.jpeg"));
  EXPECT_EQ(data.ErrStr, "Not an EXIF file");

  EXPECT_FALSE(data.ReadMetadataFile(folder.Path() + "missing.jpg"));
  // A file that cannot be read leaves the text empty, unlike one that was looked at and refused.
  // The previous call's text must not stay.
  EXPECT_EQ(data.ErrStr, "");
  EXPECT_FALSE(data.ReadMetadataFile(folder.Path()));

  // What is no regular file is refused at once, as a missing file is: a
  // FIFO would hold the reader up for good, a device feed it without end.
  ASSERT_EQ(::mkfifo((folder.Path() + "pipe.jpg").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder.Path() + "zero.tif");
  for (const std::string name : {"pipe.jpg", "zero.tif"}) {
    SCOPED_TRACE(name);
    // Starts as true, so that only a call that really returned false passes the check below.
    bool read = true;
    EXPECT_TRUE(ReadEndsInTime([&] { read = data.ReadMetadataFile(folder.Path() + name); }, folder.Path() + name));
    EXPECT_FALSE(read);
    EXPECT_EQ(data.ErrStr, "");
  }
}

TEST(ExifImgData, TiffDirectoriesAreReadWhereTheHeaderPointsTo) {
  TTempFolder folder;
  // The directory after 1000 bytes of picture data, as many writers place it.
  for (bool motorola : {false, true}) {
    SCOPED_TRACE(motorola);
    TTiffBuilder tiff(motorola);
    tiff.Ascii(0, 0x010F, "Scanner");
    tiff.Short(0, 0x0100, {640});
    std::string bytes = tiff.Build();
    // The new file is 8 header bytes, 1000 zero bytes and the old directory, which therefore
    // starts at 1008.
    std::string moved = bytes.substr(0, 4);
    std::string offset;
    tiff.Put32(offset, 1008);
    // Value offsets in the directory move along with it.
    std::string body = bytes.substr(8);
    moved += offset + std::string(1000, '\0') + body;
    // The make follows the directory at 1008 + 2 + 24 + 4 = 1038. Only this value is longer than 4
    // bytes; the width stands in its entry and needs no patch.
    const std::uint32_t makeOffset = 1008 + 2 + 2 * 12 + 4;
    std::string field;
    tiff.Put32(field, makeOffset);
    moved.replace(1008 + 2 + 8, 4, field);
    WriteFile(folder.Path() + "scan.tif", moved);

    TimgData data;
    EXPECT_TRUE(data.ReadMetadataFile(folder.Path() + "scan.tif"));
    ASSERT_NE(data.ExifObj(), nullptr);
    EXPECT_EQ(data.ExifObj()->CameraMake, "Scanner");
    EXPECT_EQ(data.ExifObj()->Width, 640);
    // A TIFF file has no JPEG segments, so the tags exist without an EXIF section.
    EXPECT_EQ(data.ExifSection(), nullptr);
    EXPECT_EQ(data.ExtractPreview(), "");
  }
  WriteFile(folder.Path() + "bad.tiff", "XX*\0");
  TimgData bad;
  EXPECT_FALSE(bad.ReadMetadataFile(folder.Path() + "bad.tiff"));
}

}  // namespace
