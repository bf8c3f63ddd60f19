// The metadata reader over the real camera files: every file reads without
// harm and with sane results, the raw values of the main, EXIF, GPS and
// interoperability tags agree with the reference dump, a few files show the
// texts the tables give, and mutated files never crash the reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExifCorpus.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/ExifFormat.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"
#include "pictures/IPTCdata.h"
#include "platform/StringConv.h"

namespace {

bool KnownErrorText(const std::string& text) {
  static const std::set<std::string> texts = {"<none>",
                                              "Not an EXIF file",
                                              "Illegal Exif construction",
                                              "Incorrect Exif header",
                                              "Invalid Exif alignment marker",
                                              "Illegally sized directory"};
  return texts.count(text) || text.rfind("Error Detected = ", 0) == 0;
}

TEST(ExifImgDataCorpus, EveryFileReadsSafelyAndSanely) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  const std::vector<std::string> files = ExifSampleFiles();
  // Guards against an incomplete sample folder, with which the loop would pass without checking
  // much.
  ASSERT_GT(files.size(), 90u);
  int withExif = 0, withIptc = 0, withPreview = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TimgData data;
    // The result is not checked, because not every sample has metadata; the error text below must
    // be a known one either way.
    data.ReadMetadataFile(ExifSample(file));
    EXPECT_TRUE(KnownErrorText(data.ErrStr)) << data.ErrStr;
    if (const TImageInfo* info = data.ExifObj()) {
      withExif += info->Count() > 0;
      EXPECT_LT(info->Count(), 5000);
      for (const TTagEntry& tag : info->Tags()) {
        EXPECT_FALSE(tag.Name.empty());
        EXPECT_TRUE(IsValidUtf8(tag.Data)) << tag.Name;
        // A tag with a negative position has no bytes in the block to compare with.
        if (tag.RawPos >= 0) {
          // This has to stop the test on failure, since compare on the next line throws when the
          // position lies beyond the block's end.
          ASSERT_LE(static_cast<std::size_t>(tag.RawPos) + tag.Raw.size(), info->Block().size()) << tag.Name;
          EXPECT_EQ(info->Block().compare(static_cast<std::size_t>(tag.RawPos), tag.Raw.size(), tag.Raw), 0);
          EXPECT_EQ(static_cast<std::size_t>(tag.Size), tag.Raw.size());
        }
      }
      EXPECT_TRUE(IsValidUtf8(info->CameraMake));
      EXPECT_LE(info->DateTime.size(), 20u);
    }
    for (const TTagEntry& tag : data.IptcObj()->Tags()) EXPECT_TRUE(IsValidUtf8(tag.Data));
    withIptc += data.IptcObj()->HasData();
    const std::string preview = data.ExtractPreview();
    if (!preview.empty()) {
      ++withPreview;
      // FF D8 is the marker that opens a JPEG stream.
      EXPECT_EQ(preview.substr(0, 2), "\xFF\xD8");
    }
  }
  // Most of the files carry EXIF, some IPTC, most a preview.
  EXPECT_GT(withExif, 70);
  EXPECT_GE(withIptc, 5);
  EXPECT_GT(withPreview, 50);
}

// One line of the reference dump: "EXIF ExposureTime (Ratio): 1/160".
struct TDumpTag {
  std::string Group, Name, Type, Value;
};

// Reads the dump into a map from file name to tags. An "Opening: " line sets the current file, and
// the tag lines after it belong to that file until the next such line; lines before the first one
// or of another shape are skipped.
std::map<std::string, std::vector<TDumpTag>> ReadDump() {
  std::map<std::string, std::vector<TDumpTag>> dump;
  std::ifstream in(ExifSamplesFolder() / "dump");
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.rfind("Opening: ", 0) == 0) {
      file = line.substr(9);
      // Without a slash, find gives npos, and npos + 1 is 0, so the name stays whole.
      file = file.substr(file.find('/') + 1);  // drop the archive's top folder
      // Creates the entry at once, so a file without any tag lines is in the map too.
      dump[file];
      continue;
    }
    // In "EXIF ExposureTime (Ratio): 1/160" the three positions are 4, 17 and 24. The name is then
    // 12 characters from 5, the type 5 characters from 19, and the value starts at 27.
    const std::size_t blank = line.find(' ');
    const std::size_t open = line.find(" (");
    const std::size_t close = line.find("): ");
    if (file.empty() || blank == std::string::npos || open == std::string::npos || close == std::string::npos ||
        open < blank)
      continue;
    dump[file].push_back({line.substr(0, blank), line.substr(blank + 1, open - blank - 1),
                          line.substr(open + 2, close - open - 2), line.substr(close + 3)});
  }
  return dump;
}

// The numbers of a dump value: "7", "-1/3", "[43, 28, 1407/500]"; nothing
// for names, texts and lists the dump cut short.
std::optional<std::vector<double>> DumpNumbers(std::string value) {
  if (value.find("...") != std::string::npos) return std::nullopt;
  // Takes the brackets off a list; a single number has none.
  if (!value.empty() && value.front() == '[') value = value.substr(1, value.size() - 2);
  std::vector<double> numbers;
  for (const std::string& item : SplitItems(value, ',')) {
    if (item.empty()) return std::nullopt;
    // The letter e is let through for exponents such as 1e-05; other letters mark a name or text,
    // which cannot be compared as a number.
    for (char c : item)
      if (!std::isdigit(static_cast<unsigned char>(c)) && c != '/' && c != '-' && c != '.' && c != 'e')
        return std::nullopt;
    const std::size_t slash = item.find('/');
    // The division is done in floating point, so 1407/500 gives 2.814 and 0/0 gives NaN, which the
    // comparison later handles on its own.
    numbers.push_back(slash == std::string::npos
                          ? std::stod(item)
                          : std::stod(item.substr(0, slash)) / std::stod(item.substr(slash + 1)));
  }
  return numbers;
}

// Decodes the raw bytes instead of the display text, so that decode lists, format texts and the
// limit on shown components cannot affect the comparison.
std::vector<double> OurNumbers(const TTagEntry& tag, bool motorola) {
  std::vector<double> numbers;
  // Type 7 is UNDEFINED, which is read here byte by byte like type 1.
  const std::uint16_t format = tag.ValueFormat == 7 ? 1 : tag.ValueFormat;
  const std::uint32_t size = ExifFormatSize(format);
  // The check for size > 0 is needed for a format without a size, where pos would not advance and
  // the loop would not end. An incomplete component at the end is left out, and one without a
  // value becomes NaN to keep its place in the list.
  for (std::size_t pos = 0; size > 0 && pos + size <= tag.Raw.size(); pos += size)
    numbers.push_back(FirstComponentValue(std::string_view(tag.Raw).substr(pos), format, motorola).value_or(NAN));
  return numbers;
}

// Image, EXIF and interoperability tags are all rows of the main table, so only GPS needs another
// one. Comparing the table keeps out maker note tags of the same name, and the first match in the
// list wins.
const TTagEntry* FindOurTag(const TImageInfo& info, const TDumpTag& dumped) {
  const TTagTableId table = dumped.Group == "GPS" ? ttGPS : ttMain;
  for (const TTagEntry& tag : info.Tags())
    if (tag.TableId == table && SameText(tag.Name, dumped.Name)) return &tag;
  return nullptr;
}

// Tags without a table row are not listed by the reader, so without this check they would be
// reported as missing.
bool InOurTables(const TDumpTag& dumped) {
  for (const TTagEntry& row : dumped.Group == "GPS" ? GPSTagTable() : MainTagTable())
    if (SameText(row.Name, dumped.Name)) return true;
  return false;
}

// Where this reader and the dump differ on purpose; "file|Name" or "*|Name".
bool KnownDifference(const std::string& file, const std::string& name) {
  static const std::set<std::string> known = {
      // The tag table knows GPSVersionID as tag 0, which is never listed.
      "*|GPSVersionID",
      // The dump's names for other tags: NewSubfileType (ours: SubfileType is
      // 0x00FF) and EXIF 2.2's Gamma 0xA500 (ours: Gamma is 0x0301).
      "*|SubfileType",
      "*|Gamma",
  };
  // An entry with "*" covers a tag in every file, one with a file name covers it in that file
  // alone.
  return known.count("*|" + name) || known.count(file + "|" + name);
}

TEST(ExifImgDataCorpus, RawValuesAgreeWithTheReferenceDump) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  const auto dump = ReadDump();
  // A dump that is missing or was read wrongly would otherwise leave nothing to compare.
  ASSERT_GT(dump.size(), 80u);
  int compared = 0;
  std::vector<std::string> differences;
  for (const auto& [file, tags] : dump) {
    if (!std::filesystem::exists(ExifSample(file))) continue;  // kinds of files this reader does not read
    TimgData data;
    data.ReadMetadataFile(ExifSample(file));
    const TImageInfo* info = data.ExifObj();
    for (const TDumpTag& dumped : tags) {
      if (dumped.Group != "Image" && dumped.Group != "EXIF" && dumped.Group != "GPS" &&
          dumped.Group != "Interoperability")
        continue;
      if (!InOurTables(dumped) || KnownDifference(file, dumped.Name)) continue;
      if (dumped.Type == "Undefined") continue;  // the dump decodes these its own way
      const bool text = dumped.Type == "ASCII";
      const auto expected = text ? std::nullopt : DumpNumbers(dumped.Value);
      if (!text && !expected) continue;  // a value the dump shows by its name, or no value
      // Counted after all the filters, so the minimum at the end proves that enough values were
      // really compared and not just skipped.
      ++compared;
      const TTagEntry* ours = info ? FindOurTag(*info, dumped) : nullptr;
      // Covers both a file without an info object and a tag that was not found; past this point
      // info is not null.
      if (!ours) {
        differences.push_back(file + ": " + dumped.Name + " missing");
        continue;
      }
      if (text) {
        // Both sides are trimmed, so padding around a text does not count as a difference.
        if (TrimText(ours->Data) != TrimText(dumped.Value))
          differences.push_back(file + ": " + dumped.Name + " is \"" + ours->Data + "\", dump \"" + dumped.Value +
                                "\"");
        continue;
      }
      const std::vector<double> actual = OurNumbers(*ours, info->MotorolaOrder);
      // The reader may have more numbers than the dump shows; those the dump gives are compared
      // from the start.
      bool same = actual.size() >= expected->size();
      for (std::size_t i = 0; same && i < expected->size(); ++i) {
        const double want = (*expected)[i];
        // NaN equals nothing, not even itself, so it has to be matched separately. The tolerance
        // is 1e-6 for values up to 1 and grows with larger ones: for 3000 it is 0.003.
        same = std::isnan(want) ? std::isnan(actual[i])
                                : std::abs(actual[i] - want) <= 1e-6 * std::max(1.0, std::abs(want));
      }
      if (!same) differences.push_back(file + ": " + dumped.Name + " is " + ours->Data + ", dump " + dumped.Value);
    }
  }
  EXPECT_GT(compared, 1500);
  // The differences are gathered and reported together, so one run shows them all instead of
  // stopping at the first.
  std::ostringstream list;
  for (const std::string& d : differences) list << "  " << d << "\n";
  EXPECT_TRUE(differences.empty()) << differences.size() << " differences:\n" << list.str();
}

// Checks the full path from file to display text, including the decode lists and formats that the
// raw comparison above leaves out.
TEST(ExifImgDataCorpus, DisplayTextsOfSomeFiles) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  struct TCase {
    const char* File;
    std::vector<std::pair<const char*, const char*>> Tags;
  };
  const std::vector<TCase> cases = {
      {"jpg/Canon_40D.jpg",
       {{"Make", "Canon"},
        {"Model", "Canon EOS 40D"},
        {"ExposureTime", "1/160 sec"},
        {"FNumber", "F7.1"},
        {"Flash", "On, forced"},
        {"ISOSpeedRatings", "100"},
        {"FocalLength", "135.00 mm"},
        {"ExposureProgram", "Manual"},
        {"ExifVersion", "\"0221\""},
        {"ComponentsConfiguration", "YCbCr"},
        {"ShutterSpeedValue", "0.0060 sec (1/166)"},
        {"YCbCrPositioning", "Co-sited"},
        {"InteroperabilityIndex", "R98"}}},
      {"jpg/gps/DSCN0010.jpg",
       {{"GPSLatitudeRef", "N"},
        {"GPSLatitude", "43 Degrees 28 Minutes 3 Seconds"},
        {"GPSLongitude", "11 Degrees 53 Minutes 6 Seconds"},
        {"GPSTimeStamp", "14:27:7"},
        {"GPSDateStamp", "2008:10:23"},
        {"GPSAltitudeRef", "Sealevel"}}},
      {"jpg/orientation/landscape_1.jpg", {{"Orientation", "Normal"}}},
      {"jpg/orientation/landscape_2.jpg", {{"Orientation", ""}}},
      {"jpg/orientation/landscape_3.jpg", {{"Orientation", "Rotated 180°"}}},
      {"jpg/orientation/landscape_6.jpg", {{"Orientation", "CounterClockwise 90°"}}},
      {"jpg/orientation/landscape_8.jpg", {{"Orientation", "Clockwise 90°"}}},
      {"tiff/Picoawards.tiff", {{"ImageWidth", "436"}, {"ResolutionUnit", "Inch"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TimgData data;
    ASSERT_TRUE(data.ReadMetadataFile(ExifSample(c.File)));
    for (const auto& [name, value] : c.Tags) {
      // Orientation in landscape_2.jpg is expected to be empty, so the index has to show that the
      // tag is there.
      EXPECT_GE(data.ExifObj()->LookupTagIndex(name), 0) << name;
      EXPECT_EQ(data.ExifObj()->LookupTagValue(name), value) << name;
    }
  }

  TimgData canon;
  ASSERT_TRUE(canon.ReadMetadataFile(ExifSample("jpg/Canon_40D.jpg")));
  const TImageInfo& info = *canon.ExifObj();
  EXPECT_EQ(info.CameraMake, "Canon");
  EXPECT_EQ(info.DateTime, "2008:05:30 15:56:01");
  EXPECT_EQ(info.Width, 100);
  EXPECT_EQ(info.Height, 68);
  // 9 is 1001 in binary: fired, with mode 1 for forced, which matches the text "On, forced" above.
  EXPECT_EQ(info.FlashValue, 9);
  // The thumbnail the second directory points to (offset 1090, 1378 bytes).
  const std::string preview = canon.ExtractPreview();
  EXPECT_EQ(preview.size(), 1378u);
  // The stored offset counts from the TIFF header, which stands 8 bytes into the block, so the
  // thumbnail begins at 1098.
  EXPECT_EQ(preview, info.Block().substr(8 + 1090, 1378));
  // FF D9 closes a JPEG stream, so the thumbnail was not cut short.
  EXPECT_EQ(preview.substr(preview.size() - 2), "\xFF\xD9");
}

// Seeded byte mutations of a few files in the region where their metadata
// lies; every one must read without a crash (ASan watches for over-reads).
TEST(ExifImgDataCorpus, MutatedFilesNeverCrash) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  const char* files[] = {"jpg/exif-org/canon-ixus.jpg", "jpg/gps/DSCN0010.jpg", "jpg/xmp/BlueSquare.jpg",
                         "jpg/exif-org/fujifilm-finepix40i.jpg", "tiff/Picoawards.tiff"};
  // The fixed seed repeats the same mutations on each run, so a failure can be reproduced. An
  // added or removed call to random() shifts every later mutation.
  std::mt19937 random(20240517);
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string original = ReadWholeFile(ExifSample(file));
    const bool tiff = std::string(file).find(".tiff") != std::string::npos;
    // In a JPEG the changes stay within the first 24000 bytes; a TIFF is open to them throughout,
    // since its directories may lie anywhere.
    const std::size_t region = std::min<std::size_t>(original.size(), tiff ? original.size() : 24000);
    for (int round = 0; round < 300; ++round) {
      std::string mutated = original;
      // Between one and eight bytes are changed, which can leave much of the structure intact and
      // so lets the reader get past the headers.
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < changes; ++i) {
        const std::size_t at = random() % region;
        // Four kinds of damage: a random byte, one flipped bit, 0xFF and zero. The last two push
        // counts and offsets towards their extremes.
        switch (random() % 4) {
          case 0:
            mutated[at] = static_cast<char>(random());
            break;
          case 1:
            mutated[at] = static_cast<char>(mutated[at] ^ (1 << (random() % 8)));
            break;
          case 2:
            mutated[at] = static_cast<char>(0xFF);
            break;
          default:
            mutated[at] = '\0';
            break;
        }
      }
      // About one round in ten also cuts the file at a random place inside the region, after the
      // bytes were changed.
      if (random() % 10 == 0) mutated.resize(random() % region);
      TimgData data;
      if (tiff)
        data.ReadTiffData(mutated);
      else
        data.ReadJpegSections(mutated);
      // Follows the preview's offset and size, which may have been mutated as well.
      data.ExtractPreview();
      if (data.ExifObj()) data.ExifObj()->LookupTagValue("Make");
      EXPECT_TRUE(KnownErrorText(data.ErrStr.empty() ? "<none>" : data.ErrStr)) << data.ErrStr;
    }
  }
}

}  // namespace
