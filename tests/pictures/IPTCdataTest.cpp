/*
 * Builds APP13 blocks byte by byte and checks which named tags TIPTCdata makes of them. The
 * helpers nest the way the format does: Dataset makes one entry, Resource wraps a run of them,
 * App13 adds signature and length, and Tags flattens the result so that order, duplicates and
 * joined values are compared in one step. Because the input is made by hand, the tests can also
 * cut it short or state lengths the data does not have. Later tests edit tags by name, parse from
 * several threads, go through TimgData and read sample files.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ExifCorpus.h"
#include "ExifTestBuilder.h"
#include "pictures/ExifImgData.h"
#include "pictures/IPTCdata.h"

namespace {

// High byte first: 300 gives 01 2C. Bits above the sixteenth are dropped, so a value over 65535
// would state a wrong length.
std::string BigEndian16(std::size_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string BigEndian32(std::size_t v) { return BigEndian16(v >> 16) + BigEndian16(v & 0xFFFF); }

// Marker 1C, record, dataset number, two length bytes, value. The value must stay below 32768
// bytes, because a set top bit in the length announces the extended form tested further down.
std::string Dataset(int record, int dataset, const std::string& value) {
  return std::string("\x1C", 1) + static_cast<char>(record) + static_cast<char>(dataset) + BigEndian16(value.size()) +
         value;
}

// An image resource: signature, id, Pascal name padded to an even length,
// size, data padded to an even length.
std::string Resource(std::uint16_t id, const std::string& data, const std::string& name = "",
                     const std::string& signature = "8BIM") {
  // The name's length byte counts towards the padding. An empty name therefore takes two bytes,
  // which makes the header 4 + 2 + 2 + 4 = 12 bytes long.
  std::string out = signature + BigEndian16(id) + static_cast<char>(name.size()) + name;
  if ((1 + name.size()) & 1) out += '\0';
  // The size field holds the unpadded length, so a reader has to skip the padding byte by itself
  // to find the next resource.
  out += BigEndian32(data.size()) + data;
  if (data.size() & 1) out += '\0';
  return out;
}

// An APP13 segment's data: length bytes, the Photoshop signature, resources.
std::string App13(const std::string& resources) {
  // The explicit 14 keeps the zero byte that ends the signature; without it the literal would stop
  // after 13 characters.
  const std::string payload = std::string("Photoshop 3.0\0", 14) + resources;
  return TTiffBuilder::LengthBytes(payload.size() + 2) + payload;
}

std::vector<std::pair<std::string, std::string>> Tags(const TIPTCdata& iptc) {
  std::vector<std::pair<std::string, std::string>> tags;
  for (const TTagEntry& tag : iptc.Tags()) tags.emplace_back(tag.Name, tag.Data);
  return tags;
}

using TTags = std::vector<std::pair<std::string, std::string>>;

TEST(IPTCdata, DatasetsBecomeNamedTags) {
  // Keywords and SuppCategory join repeated values with commas at the place of the first one,
  // while a repeated City stays two tags. Number 200 has no name of its own and becomes
  // Custom_200. Datasets 1:90, 1:5, 2:0 and 3:1 leave no tag, but 8:10 does.
  const std::string datasets = Dataset(1, 90, "\x1B%G") + Dataset(2, 0, std::string("\0\x04", 2)) +
                               Dataset(2, 25, "a") + Dataset(2, 90, "Bern") + Dataset(2, 25, "b") +
                               Dataset(2, 90, "Basel") + Dataset(2, 25, "c") + Dataset(2, 200, "x") +
                               Dataset(1, 5, "envelope") + Dataset(8, 10, "12") + Dataset(3, 1, "other") +
                               Dataset(2, 20, "s1") + Dataset(2, 20, "s2");
  TIPTCdata iptc;
  iptc.Parse(App13(Resource(0x0404, datasets)));
  EXPECT_EQ(Tags(iptc), (TTags{{"Keywords", "a,b,c"},
                               {"City", "Bern"},
                               {"City", "Basel"},
                               {"Custom_200", "x"},
                               {"Subfile", "12"},
                               {"SuppCategory", "s1,s2"}}));
  const TTagEntry city = iptc.GetTag(1);
  EXPECT_EQ(city.Desc, "City");
  EXPECT_EQ(city.Size, 32);
  EXPECT_EQ(city.IptcRecord, 2);
  EXPECT_EQ(city.Tag, 90);
  EXPECT_EQ(iptc.GetTag(3).Desc, "Custom_200");
  EXPECT_EQ(iptc.GetTag(3).Size, 64);
  // An index past the end gives an empty entry instead of failing.
  EXPECT_EQ(iptc.GetTag(99).Name, "");
  EXPECT_TRUE(iptc.HasData());
  EXPECT_EQ(IPTCTagTable().size(), 49u);
}

TEST(IPTCdata, OnlyTheIptcResourceIsRead) {
  // Another resource holds bytes that look like datasets; the IPTC resource
  // comes after resources with odd names and odd sizes.
  const std::string decoy = std::string(
      "\x00\x1C\x02\x05\x00\x04"
      "Fake",
      10);
  // Name and data lengths cover both parities: "Thumbnail" with its length byte is 10 bytes and
  // needs no padding, "ab" makes 3 and needs one, as does the data "abc". One missed padding byte
  // would put the reader off the IPTC resource. The last resource has the right id under another
  // signature, and its keyword must not be joined to "k".
  const std::string resources = Resource(0x0409, decoy, "Thumbnail") + Resource(0x03ED, "abc", "ab") +
                                Resource(0x0404, Dataset(2, 5, "Real") + Dataset(2, 25, "k")) +
                                Resource(0x0404, Dataset(2, 25, "second block"), "", "MeSa");
  TIPTCdata iptc;
  iptc.Parse(App13(resources));
  EXPECT_EQ(Tags(iptc), (TTags{{"ObjectName", "Real"}, {"Keywords", "k"}}));

  // A Photoshop block without an IPTC resource has no tags.
  TIPTCdata none;
  none.Parse(App13(Resource(0x0409, decoy)));
  EXPECT_EQ(none.Count(), 0);
}

TEST(IPTCdata, LengthsAreCheckedAgainstTheBlock) {
  struct TCase {
    const char* Name;
    std::string Segment;
    TTags Expected;
  };
  // With the top bit set, the low bits of the length count the bytes that hold the real length: 80
  // 02 is followed by 00 03, then the three bytes "big".
  const std::string extended = std::string("\x1C\x02\x78\x80\x02", 5) + BigEndian16(3) + "big";
  // A length that runs past the data is cut to what is there, and the value is kept. The first
  // case keeps 2 + 14 + 12 + 5 bytes of headers and two of the four letters, hence "Na". The
  // length FFFFFFF0 would wrap a 32-bit end position; it has to yield "tail" without the
  // resource's padding byte. An extended length of five bytes ends the parse with no tag.
  const std::vector<TCase> cases = {
      {"a short final value",
       App13(Resource(0x0404, Dataset(2, 5, "Name"))).substr(0, 2 + 14 + 12 + 5 + 2),
       {{"ObjectName", "Na"}}},
      {"a resource size past the block",
       App13(std::string("8BIM\x04\x04\0\0", 8) + BigEndian32(1000) + Dataset(2, 5, "Cut")),
       {{"ObjectName", "Cut"}}},
      {"an extended length",
       App13(Resource(0x0404, extended + Dataset(2, 5, "after"))),
       {{"ImageCaption", "big"}, {"ObjectName", "after"}}},
      {"an extended length of five bytes",
       App13(Resource(0x0404, std::string("\x1C\x02\x78\x80\x05", 5) + "12345x")),
       {}},
      {"an extended length past the block",
       App13(Resource(0x0404, std::string("\x1C\x02\x78\x80\x04\xFF\xFF\xFF\xF0", 9) + "tail")),
       {{"ImageCaption", "tail"}}},
      {"a length past the block",
       App13(Resource(0x0404, std::string("\x1C\x02\x05\x7F\xFF", 5) + "x")),
       {{"ObjectName", "x"}}},
      {"padding ends the datasets",
       App13(Resource(0x0404, Dataset(2, 5, "One") + std::string(4, '\0') + Dataset(2, 25, "lost"))),
       {{"ObjectName", "One"}}},
      {"a cut resource header", App13("8BIM\x04\x04\x00"), {}},
      {"only the signature", App13(""), {}},
      {"nothing", "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIPTCdata iptc;
    iptc.Parse(c.Segment);
    EXPECT_EQ(Tags(iptc), c.Expected);
  }
}

TEST(IPTCdata, BlocksWithoutPhotoshopSignatureAreSearched) {
  // The search starts at the thirteenth byte.
  TIPTCdata iptc;
  iptc.Parse(std::string(12, 'x') + Dataset(2, 5, "Found") + Dataset(2, 116, "(c)"));
  EXPECT_EQ(Tags(iptc), (TTags{{"ObjectName", "Found"}, {"Copyright", "(c)"}}));
  TIPTCdata early;
  // The dataset is 11 bytes long and starts at offset 0, so a search from offset 12 meets only
  // filler.
  early.Parse(Dataset(2, 5, "Before") + std::string(12, 'x'));
  EXPECT_EQ(early.Count(), 0);
}

TEST(IPTCdata, TextsBecomeUtf8) {
  TIPTCdata iptc;
  // The encoding is judged value by value: a lone FC is not valid UTF-8 and is converted to ü,
  // while C3 BC is valid already and must not be converted a second time.
  iptc.Parse(App13(Resource(0x0404, Dataset(2, 90, "M\xFCnchen") + Dataset(2, 90, "Z\xC3\xBCrich"))));
  EXPECT_EQ(Tags(iptc), (TTags{{"City", "München"}, {"City", "Zürich"}}));
}

TEST(IPTCdata, EditingTags) {
  TIPTCdata iptc;
  // Names match without regard to case and the calls return the tag's index, or -1 for a name that
  // is not a known field.
  EXPECT_EQ(iptc.SetTag("city", "Bern"), 0);
  EXPECT_EQ(iptc.GetTag(0).Name, "City");
  EXPECT_EQ(iptc.SetTag("CITY", "Basel"), 0);
  EXPECT_EQ(iptc.ReadTag("City", "none"), "Basel");
  EXPECT_EQ(iptc.SetTag("NoSuchField", "x"), -1);
  EXPECT_EQ(iptc.AppendTag("Keywords", "a"), 1);
  EXPECT_EQ(iptc.AppendTag("keywords", "b"), 1);
  // WriteTag depends on the field: Keywords gets "c" added to its list, City has its value
  // replaced.
  EXPECT_EQ(iptc.WriteTag("Keywords", "c"), 1);
  EXPECT_EQ(iptc.WriteTag("City", "Genf"), 0);
  EXPECT_EQ(Tags(iptc), (TTags{{"City", "Genf"}, {"Keywords", "a,b,c"}}));
  EXPECT_EQ(iptc.FindTag("KEYWORDS"), 1);
  iptc.RemoveTag("City");
  EXPECT_EQ(iptc.FindTag("City"), -1);
  // Removing City moves Keywords from index 1 to 0, so an index held across RemoveTag goes stale.
  EXPECT_EQ(iptc.FindTag("Keywords"), 0);
  EXPECT_EQ(iptc.ReadTag("City", "none"), "none");
  iptc.Clear();
  EXPECT_FALSE(iptc.HasData());
}

TEST(IPTCdata, ReadersParseConcurrently) {
  const std::string segment = App13(Resource(0x0404, Dataset(2, 25, "a") + Dataset(2, 25, "b") + Dataset(2, 5, "N")));
  std::vector<std::thread> threads;
  // Each thread writes its own int and the main thread reads them after the joins, so the counters
  // need no lock. A vector of bool would pack neighbours into shared bytes.
  std::vector<int> good(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        TIPTCdata iptc;
        iptc.Parse(segment);
        good[static_cast<std::size_t>(t)] += iptc.ReadTag("Keywords", "") == "a,b" && iptc.Count() == 2;
      }
    });
  for (auto& thread : threads) thread.join();
  for (int g : good) EXPECT_EQ(g, 500);
}

TEST(IPTCdata, JpegFilesWithIptc) {
  // With two IPTC segments in one file the first one's caption is kept.
  const std::string jpeg = JpegFile({JpegSegmentFromData(0xED, App13(Resource(0x0404, Dataset(2, 120, "Caption")))),
                                     JpegSegmentFromData(0xED, App13(Resource(0x0404, Dataset(2, 120, "Second"))))});
  TimgData data;
  EXPECT_TRUE(data.ReadJpegSections(jpeg));
  ASSERT_NE(data.IptcSection(), nullptr);
  EXPECT_EQ(data.IptcObj()->ReadTag("ImageCaption", ""), "Caption");
  EXPECT_EQ(data.IptcObj()->Parent(), &data);

  TimgData block;
  EXPECT_TRUE(block.ProcessIptcSection(App13(Resource(0x0404, Dataset(2, 105, "Headline")))));
  EXPECT_EQ(block.IptcObj()->ReadTag("ImageHeadline", ""), "Headline");
  // A block that has the signature but yields no tags is reported as false.
  EXPECT_FALSE(block.ProcessIptcSection(App13("")));
}

TEST(IPTCdata, CorpusFiles) {
  SKIP_WITHOUT_EXIF_SAMPLES();
  struct TCase {
    const char* File;
    TTags Expected;
  };
  const std::vector<TCase> cases = {
      {"jpg/xmp/BlueSquare.jpg",
       {{"ImageCaption", "XMPFiles BlueSquare test file, created in Photoshop CS2, saved as .psd, .jpg, and .tif."},
        {"ObjectName", "Blue Square Test File - .jpg"},
        {"Keywords", "XMP,Blue Square,test file,Photoshop,.jpg"}}},
      {"jpg/xmp/no_exif.jpg", {{"ByLine", "CREDIT"}, {"ImageCaption", "Der Goalie bin ig"}, {"Keywords", "tag"}}},
      {"jpg/tests/87_OSError.jpg", {{"DateCreated", "20051214"}, {"TimeCreated", "143947"}}},
      {"jpg/tests/30-type_error.jpg", {{"Copyright", "Francisco Gonzalez"}}},
      // Photoshop resources without IPTC: stray bytes in them are no datasets.
      {"jpg/exif-org/nikon-e950.jpg", {}},
      {"jpg/tests/67-0_length_string.jpg", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TIPTCdata iptc;
    // ReadFile returns true exactly for the files that have tags.
    EXPECT_EQ(iptc.ReadFile(ExifSample(c.File)), !c.Expected.empty());
    EXPECT_EQ(Tags(iptc), c.Expected);
  }
}

}  // namespace
