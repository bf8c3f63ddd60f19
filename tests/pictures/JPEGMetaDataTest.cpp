// The JPEG metadata kinds: EXIF, IPTC and comment containers and the JPEG
// creator, on the sample pictures and on blocks made here.
#include "pictures/JPEGMetaDataCreator.h"

#include "MetaDataTestTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/TempFolder.h"
#include "pictures/ExifMetaData.h"
#include "pictures/FileInfoMetaData.h"
#include "pictures/IPTCMetaData.h"
#include "pictures/JPEGCommentMetaData.h"
#include "pictures/MetaDataContainers.h"
#include "pictures/MetaDataTexts.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Ends in a slash because the tests append relative names such as "xmp/BlueSquare.jpg" straight to
// it.
const std::string kSamples = BRISVUE_CORPORA_DIR "/exif-samples/jpg/";
const std::string kPrepared = std::string(SMetaExif) + " - " + SMetaExifPrepared;

// A macro rather than a function: GTEST_SKIP returns from the function it stands in, so inside a
// helper it would leave only the helper and the test would run on without its pictures. For the
// same reason it has to come first in a test body.
#define SKIP_WITHOUT_SAMPLES() \
  if (!std::filesystem::is_directory(kSamples)) GTEST_SKIP() << "no sample pictures in " << kSamples

// The metadata of a file as a slideshow object would load it.
struct TLoadedMetaData {
  // Goes through an owner that knows the file name, as the metadata gets the file from its owner
  // and not from a parameter. SetOwner therefore has to come before Load.
  explicit TLoadedMetaData(const std::string& fileName)
      : Owner(MakeRef<TTestFileOwner>(fileName)), MetaData(NewObject<TMetaData>()) {
    MetaData->SetOwner(Owner->AsIInterface());
    MetaData->Load(true);
  }
  // Lists the idents in container order, so comparing the result checks the order and the absence
  // of further containers along with the kinds.
  std::vector<TGUID> Kinds() {
    std::vector<TGUID> kinds;
    IPtr<IInterfaceList> containers = MetaData->GetContainers();
    for (int i = 0; i < containers->GetCount(); ++i) kinds.push_back(containers->GetAs<IInterfaceIdent>(i)->GetIdent());
    return kinds;
  }
  // Declared before MetaData, so it is built first and destroyed last; the metadata never outlives
  // the owner it was given.
  IPtr<TTestFileOwner> Owner;
  TOwnedObject<TMetaData> MetaData;
};

// Big-endian, as JPEG segment lengths and IIM sizes need it. Only the low 16 bits are written: 34
// gives 00 22, while 65536 would give 00 00.
void AppendBE16(std::string& out, std::size_t value) {
  out += static_cast<char>(value >> 8 & 0xFF);
  out += static_cast<char>(value & 0xFF);
}
// Little-endian counterpart for the TIFF part, which declares itself "II".
void AppendLE16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}
// Low half first: 0x00010002 becomes 02 00 01 00.
void AppendLE32(std::string& out, std::uint32_t value) {
  AppendLE16(out, value & 0xFFFF);
  AppendLE16(out, value >> 16);
}

// One directory entry in its test form. Format decides which value counts: with 2 only Ascii is
// written, otherwise only Short, and the other member is ignored.
struct TEntry {
  std::uint16_t Tag;
  std::uint16_t Format;  // 2 ASCII, 3 SHORT
  std::string Ascii;     // for format 2, with its final zero
  std::uint16_t Short;
};

// An APP1 segment's data (length bytes first): "Exif", a little-endian TIFF
// header and one directory holding the entries.
std::string ExifBlock(const std::vector<TEntry>& entries) {
  // The eight header bytes: byte order mark, the number 42, and the offset of the first directory,
  // which follows at once at 8.
  std::string tiff = "II";
  AppendLE16(tiff, 42);
  AppendLE32(tiff, 8);
  AppendLE16(tiff, static_cast<std::uint32_t>(entries.size()));
  std::string data;
  // Where the strings start, counted from the "II" and not from the segment: header 8, entry count
  // 2, 12 bytes per entry, 4 for the link to the next directory. Three entries give 8 + 2 + 36 + 4
  // = 50.
  const std::size_t dataStart = 8 + 2 + 12 * entries.size() + 4;
  for (const TEntry& e : entries) {
    AppendLE16(tiff, e.Tag);
    AppendLE16(tiff, e.Format);
    if (e.Format == 2) {
      AppendLE32(tiff, static_cast<std::uint32_t>(e.Ascii.size()));
      // The value field holds an offset here. TIFF keeps values of up to four bytes in the entry
      // itself, so Ascii must be longer than that, final zero included. With four entries the
      // strings start at 62: "Canon" with its zero lies there, and "IXUS" follows at 68.
      AppendLE32(tiff, static_cast<std::uint32_t>(dataStart + data.size()));
      data += e.Ascii;
    } else {
      // A single SHORT fits into the entry: two bytes of value, then two of padding that keep the
      // entry at 12 bytes, which dataStart counts on.
      AppendLE32(tiff, 1);
      AppendLE16(tiff, e.Short);
      AppendLE16(tiff, 0);
    }
  }
  // No further directory. These four bytes are part of dataStart too.
  AppendLE32(tiff, 0);
  // The explicit length 6 keeps both zeros; without it the literal would end after "Exif".
  std::string payload = std::string("Exif\0\0", 6) + tiff + data;
  std::string block;
  // A segment length counts its own two bytes but not the marker. One SHORT entry gives 26 bytes
  // of TIFF, a payload of 32 and a length field of 34.
  AppendBE16(block, payload.size() + 2);
  return block + payload;
}

// An APP13 segment's data: the IIM datasets (record 2) in a Photoshop
// resource 0x0404.
std::string IptcBlock(const std::vector<std::pair<int, std::string>>& datasets) {
  std::string iim;
  for (const auto& [number, value] : datasets) {
    // Starts a dataset: the tag marker 1C and record 2, followed by the dataset number, a two-byte
    // size and the value, so five bytes precede the value.
    iim += "\x1C\x02";
    iim += static_cast<char>(number);
    AppendBE16(iim, value.size());
    iim += value;
  }
  // Signature, resource number 0x0404 and an empty name padded to two bytes. The length 8 is given
  // because the literal contains zeros.
  std::string resource = std::string("8BIM\x04\x04\0\0", 8);
  // The resource size has 32 bits, big-endian: the two high bytes are written here, the low half
  // by AppendBE16.
  resource += static_cast<char>(iim.size() >> 24 & 0xFF);
  resource += static_cast<char>(iim.size() >> 16 & 0xFF);
  AppendBE16(resource, iim.size() & 0xFFFF);
  resource += iim;
  // Resource data is padded to an even length, while the size written above stays the unpadded
  // one. The six datasets of the creator test take 6 + 10 + 6 + 9 + 6 + 6 = 43 bytes ("Köln" has
  // five in UTF-8) and get one byte of padding.
  if (iim.size() % 2) resource += '\0';
  std::string payload = std::string("Photoshop 3.0\0", 14) + resource;
  std::string block;
  AppendBE16(block, payload.size() + 2);
  return block + payload;
}

// Adds only FF and the marker; data must already start with its length bytes, as the block
// builders here deliver it.
std::string Segment(char marker, const std::string& data) { return std::string("\xFF") + marker + data; }

// An empty text gives just the length bytes 00 02. The tests also use that as a bare segment for
// other markers.
std::string CommentData(const std::string& text) {
  std::string data;
  AppendBE16(data, text.size() + 2);
  return data + text;
}

// A JPEG file as far as its metadata reader looks: the start, the segments, the end.
std::string JpegFile(const std::string& segments) { return "\xFF\xD8" + segments + "\xFF\xD9"; }

// Keeps the rows in their order, so the comparisons check the order of the prepared tags as well.
std::vector<TTagRow> PreparedRows(IInterfaceList* lists) {
  std::vector<TTagRow> rows;
  for (const TTagRow& row : TagRows(lists))
    if (row.List == kPrepared) rows.push_back(row);
  return rows;
}

TEST(JPEGMetaData, SamplePicturesGetTheirContainersInOrder) {
  SKIP_WITHOUT_SAMPLES();
  struct TCase {
    const char* File;
    std::vector<TGUID> Kinds;
    const char* List;
    const char* Tag;
    const char* Value;
  };
  // Kinds is repeated per row because each row loads its file anew and checks one tag. The file
  // information comes last, behind whatever the segments contributed.
  const TCase cases[] = {
      {"Canon_40D.jpg", {ExifMetaDataIdent, FileInfoMetaDataIdent}, "Exif - Aufbereitet", "Kamera",
       "Canon (Canon EOS 40D)"},
      {"Canon_40D.jpg", {ExifMetaDataIdent, FileInfoMetaDataIdent}, "Exif - Aufbereitet", "Aufnahmedatum",
       "30.05.2008 15:56:01"},
      {"Canon_40D.jpg", {ExifMetaDataIdent, FileInfoMetaDataIdent}, "Exif", "Exposure Time", "1/160 sec"},
      // Flash 9 "On, forced": the flash fired.
      {"Canon_40D.jpg", {ExifMetaDataIdent, FileInfoMetaDataIdent}, "Exif - Aufbereitet", "Blitz", "Ja"},
      {"Nikon_D70.jpg", {ExifMetaDataIdent, JPEGCommentMetaDataIdent, FileInfoMetaDataIdent}, "JPEG", "Kommentar",
       "comment in GIMP 2.4.5"},
      {"Nikon_D70.jpg", {ExifMetaDataIdent, JPEGCommentMetaDataIdent, FileInfoMetaDataIdent}, "Exif - Aufbereitet",
       "Blitz", "Nein"},
      {"xmp/BlueSquare.jpg", {ExifMetaDataIdent, IPTCMetaDataIdent, FileInfoMetaDataIdent}, "IPTC", "Keywords",
       "XMP,Blue Square,test file,Photoshop,.jpg"},
      {"orientation/landscape_6.jpg", {ExifMetaDataIdent, FileInfoMetaDataIdent}, "Exif - Aufbereitet",
       "Orientierung", "Hochformat (gegen Uhrzeigersinn)"},
      {"orientation/landscape_1.jpg", {ExifMetaDataIdent, IPTCMetaDataIdent, FileInfoMetaDataIdent},
       "Exif - Aufbereitet", "Orientierung", "Querformat"},
  };
  for (const TCase& c : cases) {
    TLoadedMetaData loaded(kSamples + c.File);
    EXPECT_EQ(loaded.Kinds(), c.Kinds) << c.File;
    EXPECT_EQ(loaded.MetaData->GetValue(c.List, c.Tag), c.Value) << c.File << " " << c.Tag;
  }
  TLoadedMetaData canon(kSamples + "Canon_40D.jpg");
  // The display value of "DateTime" is the capture date, formatted, while the plain value is the
  // tag's own text. In this picture the two are different moments, so a mix-up would show.
  EXPECT_EQ(canon.MetaData->GetDisplayValue(SMetaExif, "DateTime"), "30.05.2008 15:56:01");
  EXPECT_EQ(canon.MetaData->GetValue(SMetaExif, "DateTime"), "2008:07:31 10:38:11");
}

TEST(JPEGMetaData, EverySamplePictureStoresAndReloadsWithoutItsFile) {
  SKIP_WITHOUT_SAMPLES();
  int pictures = 0;
  // Walks the subfolders too. The creator itself decides by the name which files count as
  // pictures.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSamples)) {
    const std::string name = entry.path().string();
    if (!TJPEGMetaDataCreator().CanHandle(name)) continue;
    ++pictures;
    TLoadedMetaData loaded(name);
    // Taken before saving, as the reference for the copy that is read back.
    const std::vector<TTagRow> rows = TagRows(loaded.MetaData->GetTagLists().get());
    TMemoryOrvStream stream;
    ASSERT_TRUE(loaded.MetaData->SaveToStream(stream.get())) << name;

    // The new owner names a file that does not exist, so the values compared below have to come
    // from the stream.
    IPtr<TTestFileOwner> elsewhere = MakeRef<TTestFileOwner>("/nicht/vorhanden.jpg");
    TOwnedObject<TMetaData> read(NewObject<TMetaData>());
    read->SetOwner(elsewhere->AsIInterface());
    ASSERT_TRUE(read->LoadFromStream(stream.Rewind())) << name;
    // Reading must use up exactly what was written; a remainder would put off a reader of whatever
    // is stored behind it.
    EXPECT_TRUE(stream->EndOfStream());
    EXPECT_EQ(TagRows(read->GetTagLists().get()), rows) << name;
    // Asked for separately, because these go through GetDisplayValue and the rows compared above
    // need not show what it answers.
    for (const char* tag : {"DateTime", "Thumbnail"})
      EXPECT_EQ(read->GetDisplayValue(SMetaExif, tag), loaded.MetaData->GetDisplayValue(SMetaExif, tag)) << name;
  }
  // Keeps the test from passing without having checked anything, should the walk find few or no
  // pictures.
  EXPECT_GT(pictures, 50);
}

TEST(JPEGMetaData, PreparedExifListTellsCaptureDateFlashAndOrientation) {
  struct TCase {
    const char* Label;
    std::vector<TEntry> Entries;
    std::vector<TTagRow> Prepared;
  };
  auto row = [](const char* tag, const char* value) { return TTagRow{kPrepared, tag, value}; };
  // The lowest bit of Flash tells whether it fired: 0x19 has it set, 0x10 has not. A capture time
  // of midnight shows the date alone. DateTime (0x0132) serves when there is no 0x9003. The rows
  // come in the order date, camera, flash, orientation, without gaps for what is missing.
  const TCase cases[] = {
      {"Orientation 1, Flash 0x19, capture at noon",
       {{0x0112, 3, "", 1}, {0x9209, 3, "", 0x19}, {0x9003, 2, std::string("2005:07:07 12:00:00\0", 20), 0}},
       {row("Aufnahmedatum", "07.07.2005 12:00:00"), row("Blitz", "Ja"), row("Orientierung", "Querformat")}},
      {"Orientation 8, no flash, capture at midnight",
       {{0x0112, 3, "", 8}, {0x9209, 3, "", 0x10}, {0x9003, 2, std::string("2005:07:07 00:00:00\0", 20), 0}},
       {row("Aufnahmedatum", "07.07.2005"), row("Blitz", "Nein"), row("Orientierung", "Hochformat (Uhrzeigersinn)")}},
      {"Orientation 2 has no text; a blank date none either; without a Flash tag the flash did not fire",
       {{0x0112, 3, "", 2}, {0x0132, 2, std::string("0000:00:00 00:00:00\0", 20), 0}},
       {row("Blitz", "Nein")}},
      {"Orientation 3; DateTime alone; make and model",
       {{0x010F, 2, std::string("Canon\0", 6), 0}, {0x0110, 2, std::string("IXUS\0", 5), 0},
        {0x0112, 3, "", 3}, {0x0132, 2, std::string("1999:12:31 23:59:59\0", 20), 0}},
       {row("Aufnahmedatum", "31.12.1999 23:59:59"), row("Kamera", "Canon (IXUS)"), row("Blitz", "Nein"),
        row("Orientierung", "180° gedreht")}},
      {"Flash 1 alone",
       {{0x9209, 3, "", 1}},
       {row("Blitz", "Ja")}},
  };
  for (const TCase& c : cases) {
    IPtr<TExifMetaDataContainer> exif = MakeRef<TExifMetaDataContainer>();
    // Takes the block directly, length bytes included, so neither a file nor the creator is
    // involved.
    exif->SetExifData(ExifBlock(c.Entries));
    ASSERT_TRUE(exif->HasData());
    EXPECT_EQ(PreparedRows(exif->GetTagLists().get()), c.Prepared) << c.Label;
  }
}

TEST(JPEGMetaData, TheCreatorReadsTheSegmentsOnceAndAddsAContainerPerKind) {
  TTempFolder folder;
  const std::string exif = ExifBlock({{0x0112, 3, "", 1}});
  // Keywords (25) and cities (90) are interleaved on purpose: the keywords have to end up joined
  // in one row, the cities in a row each, and the number 200, which has no name, as "Custom_200".
  const std::string iptc = IptcBlock({{25, "a"}, {90, "Köln"}, {25, "b"}, {90, "Bonn"}, {25, "c"}, {200, "x"}});
  const std::string name =
      folder.Write("Bild.JPG", JpegFile(Segment('\xE1', exif) + Segment('\xED', iptc) +
                                        Segment('\xFE', CommentData(std::string("Hallo\0", 6)))));
  TLoadedMetaData loaded(name);
  EXPECT_EQ(loaded.Kinds(), (std::vector<TGUID>{ExifMetaDataIdent, IPTCMetaDataIdent, JPEGCommentMetaDataIdent,
                                                FileInfoMetaDataIdent}));
  // The first request already holds the EXIF lists, parsed on demand.
  std::vector<TTagRow> rows = TagRows(loaded.MetaData->GetTagLists().get());
  // An ASSERT, because the next lines index the first three rows.
  ASSERT_GE(rows.size(), 3u);
  // The block has no Flash tag, yet the prepared list states that it did not fire. The prepared
  // list precedes the one with the plain tags.
  EXPECT_EQ(rows[0], (TTagRow{kPrepared, "Blitz", "Nein"}));
  EXPECT_EQ(rows[1], (TTagRow{kPrepared, "Orientierung", "Querformat"}));
  EXPECT_EQ(rows[2], (TTagRow{SMetaExif, "Orientation", "Normal"}));
  // Only the IPTC and comment rows are compared from here on; the file information also adds rows,
  // which are left out.
  std::vector<TTagRow> shown;
  for (const TTagRow& r : rows)
    if (r.List == SMetaIPTC || r.List == SMetaJPEG) shown.push_back(r);
  EXPECT_EQ(shown, (std::vector<TTagRow>{{"IPTC", "Keywords", "a,b,c"},
                                         {"IPTC", "City", "Köln"},
                                         {"IPTC", "City", "Bonn"},
                                         {"IPTC", "Custom_200", "x"},
                                         {"JPEG", "Kommentar", "Hallo"}}));

  IPtr<IInterface> found;
  ASSERT_TRUE(loaded.MetaData->GetContainer(IIDOf<IExifDataSource>(), found));
  // EXIF and IPTC blocks come back byte for byte with their length bytes. The comment below comes
  // back as bare text, without length bytes and final zero.
  EXPECT_EQ(Query<IExifDataSource>(found)->GetExifData(), exif);
  ASSERT_TRUE(loaded.MetaData->GetContainer(IIDOf<IIPTCDataSource>(), found));
  EXPECT_EQ(Query<IIPTCDataSource>(found)->GetIPTCData(), iptc);
  ASSERT_TRUE(loaded.MetaData->GetContainer(IIDOf<IJPEGCommentSource>(), found));
  EXPECT_EQ(Query<IJPEGCommentSource>(found)->GetJPEGComment(), "Hallo");

  // Segments that hold only their length bytes still add their (empty)
  // containers; an APP1 that is not EXIF adds none.
  const std::string bare = folder.Write(
      "Leer.jpe", JpegFile(Segment('\xE1', CommentData("")) + Segment('\xED', CommentData("")) +
                           Segment('\xFE', CommentData(""))));
  TLoadedMetaData empty(bare);
  // The bare APP1 has no "Exif" signature, so no EXIF container appears, although the other two
  // kinds count by their marker alone.
  EXPECT_EQ(empty.Kinds(), (std::vector<TGUID>{IPTCMetaDataIdent, JPEGCommentMetaDataIdent, FileInfoMetaDataIdent}));
  IPtr<IInterfaceList> emptyContainers = empty.MetaData->GetContainers();
  // Indexes 0 and 1 are the IPTC and comment containers checked above. They report data although
  // they have no tags to show.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(emptyContainers->GetAs<IMetaDataContainer>(i)->HasData()) << i;
  ASSERT_TRUE(empty.MetaData->GetContainer(IIDOf<IIPTCDataSource>(), found));
  EXPECT_EQ(Query<IIPTCDataSource>(found)->GetIPTCData(), CommentData(""));
  ASSERT_TRUE(empty.MetaData->GetContainer(IIDOf<IJPEGCommentSource>(), found));
  EXPECT_EQ(Query<IJPEGCommentSource>(found)->GetJPEGComment(), "");
  for (const TTagRow& r : TagRows(empty.MetaData->GetTagLists().get())) EXPECT_EQ(r.List, SMetaFileInfo);
  // Files of other kinds add no JPEG containers.
  const std::string other = folder.Write("Bild.jfif", JpegFile(Segment('\xE1', exif)));
  // The file holds the same valid EXIF segment as before; its extension alone keeps the creator
  // away.
  EXPECT_EQ(TLoadedMetaData(other).Kinds(), (std::vector<TGUID>{FileInfoMetaDataIdent}));

  TJPEGMetaDataCreator creator;
  // Upper and lower case make no difference, and only the last extension counts: "b.jpg.txt" is
  // refused, and so is "jpg", a name without an extension.
  for (const char* accepted : {"a.jpg", "B.JPG", "c.Jpeg", "d.jpe"}) EXPECT_TRUE(creator.CanHandle(accepted));
  for (const char* refused : {"a.jfif", "b.jpg.txt", "jpg", ""}) EXPECT_FALSE(creator.CanHandle(refused));
  // The creator goes by the EXIF ident although it adds three kinds; CreateContainer likewise
  // makes the EXIF one.
  EXPECT_EQ(creator.GetIdent(), ExifMetaDataIdent);
  EXPECT_EQ(Query<IInterfaceIdent>(creator.CreateContainer())->GetIdent(), ExifMetaDataIdent);
}

TEST(JPEGMetaData, ContainersReloadTheirOwnFile) {
  TTempFolder folder;
  const std::string name =
      folder.Write("Bild.jpeg", JpegFile(Segment('\xE1', ExifBlock({{0x0112, 3, "", 6}})) +
                                         Segment('\xFE', CommentData("Text"))));
  // The containers read the file on their own here, without a TMetaData, an owner or the creator.
  IPtr<TExifMetaDataContainer> exif = MakeRef<TExifMetaDataContainer>();
  EXPECT_TRUE(exif->LoadFromFile(name));
  EXPECT_EQ(exif->GetValue(kPrepared, "Orientierung"), "Hochformat (gegen Uhrzeigersinn)");
  IPtr<TIPTCMetaDataContainer> iptc = MakeRef<TIPTCMetaDataContainer>();
  // The file has no APP13 segment. That is told apart from other outcomes by the state
  // msNothingFound, not only by the false.
  EXPECT_FALSE(iptc->LoadFromFile(name));
  EXPECT_EQ(iptc->GetState(), msNothingFound);
  IPtr<TJPEGCommentMetaDataContainer> comment = MakeRef<TJPEGCommentMetaDataContainer>();
  EXPECT_TRUE(comment->LoadFromFile(name));
  EXPECT_EQ(comment->GetValue(SMetaJPEG, SMetaComment), "Text");
  EXPECT_FALSE(MakeRef<TExifMetaDataContainer>()->LoadFromFile(folder / "fehlt.jpg"));
}

TEST(JPEGMetaData, CommentsKeepTheirBytesAndShowAsText) {
  struct TCase {
    std::string Segment;
    std::string Comment;
    std::string Shown;
    bool HasData;
  };
  // FC DF are "ü" and "ß" in a single-byte code page: the stored comment keeps them, the shown
  // text is UTF-8. A comment that is UTF-8 already is shown unchanged. The literal is split before
  // "e", which would otherwise be read as another hex digit of \xDF. An empty string stands for no
  // segment at all and is the one case without data.
  const TCase cases[] = {
      {CommentData(std::string("Hallo\0", 6)), "Hallo", "Hallo", true},
      {CommentData("Gr\xFC\xDF" "e"), "Gr\xFC\xDF" "e", "Grüße", true},
      {CommentData("Grüße"), "Grüße", "Grüße", true},
      // A segment counts even when no comment remains of it.
      {CommentData(std::string("\0", 1)), "", "", true},
      {CommentData(""), "", "", true},
      {"", "", "", false},
  };
  for (const TCase& c : cases) {
    IPtr<TJPEGCommentMetaDataContainer> comment = MakeRef<TJPEGCommentMetaDataContainer>();
    comment->SetJPEGComment(c.Segment);
    EXPECT_EQ(comment->GetJPEGComment(), c.Comment);
    EXPECT_EQ(comment->GetValue(SMetaJPEG, SMetaComment), c.Shown);
    EXPECT_EQ(comment->HasData(), c.HasData);

    // Stored and read back, the comment stays as it was (no length bytes to drop).
    TMemoryOrvStream stream;
    ASSERT_TRUE(comment->SaveToStream(stream.get()));
    IPtr<TJPEGCommentMetaDataContainer> read = MakeRef<TJPEGCommentMetaDataContainer>();
    ASSERT_TRUE(read->LoadFromStream(stream.Rewind()));
    EXPECT_EQ(read->GetJPEGComment(), c.Comment);
    // Having data has to survive even for an empty comment, so it cannot be derived from the text
    // after loading.
    EXPECT_EQ(read->HasData(), c.HasData);
  }
}

TEST(JPEGMetaData, BrokenBlocksGiveEmptyContainers) {
  const std::string exif = ExifBlock({{0x010F, 2, std::string("Canon\0", 6), 0}, {0x0112, 3, "", 1},
                                      {0x9003, 2, std::string("2005:07:07 12:00:00\0", 20), 0}});
  const std::string iptc = IptcBlock({{25, "a"}, {90, "Köln"}});
  // Every shortened block, and every byte set to 0xFF: tags or none, never more.
  for (std::size_t i = 0; i <= exif.size(); ++i) {
    // The loop includes i == exif.size(): then nothing is overwritten and both blocks are the
    // complete one, so the undamaged case runs as well.
    std::string damaged = exif;
    if (i < exif.size()) damaged[i] = '\xFF';
    for (const std::string& block : {exif.substr(0, i), damaged}) {
      IPtr<TExifMetaDataContainer> container = MakeRef<TExifMetaDataContainer>();
      container->SetExifData(block);
      // The prepared and the plain list appear together or not at all; one alone would mean a
      // half-finished parse.
      const int lists = container->GetTagLists()->GetCount();
      EXPECT_TRUE(lists == 0 || lists == 2) << i;
      // The answer is ignored, since it depends on which byte was hit. The call only has to
      // return.
      container->GetDisplayValue(SMetaExif, "DateTime");
    }
  }
  for (std::size_t i = 0; i <= iptc.size(); ++i) {
    std::string damaged = iptc;
    if (i < iptc.size()) damaged[i] = '\xFF';
    for (const std::string& block : {iptc.substr(0, i), damaged}) {
      IPtr<TIPTCMetaDataContainer> container = MakeRef<TIPTCMetaDataContainer>();
      container->SetIPTCData(block);
      // IPTC has a single list, hence at most one here where EXIF has two.
      EXPECT_LE(container->GetTagLists()->GetCount(), 1) << i;
    }
  }

  // Stored blocks whose length runs past their data, or that are cut short.
  IPtr<TExifMetaDataContainer> stored = MakeRef<TExifMetaDataContainer>();
  stored->SetExifData(exif);
  TMemoryOrvStream stream;
  ASSERT_TRUE(stored->SaveToStream(stream.get()));
  const std::string good = stream.Bytes();
  std::string overlong = good;
  // The state byte is at 0, the block length at 1 to 4 and the count at 5 to 8, low byte first.
  // 0x7F in the highest byte claims some two thousand million bytes and still leaves the number
  // positive when read as signed.
  overlong[8] = '\x7F';  // the raw string's count (its high byte), behind the state byte and the block length
  // The third block is a state byte with nothing behind it.
  for (const std::string& bad : {good.substr(0, good.size() - 1), overlong, std::string("\x01", 1)}) {
    IPtr<TExifMetaDataContainer> read = MakeRef<TExifMetaDataContainer>();
    EXPECT_FALSE(read->LoadFromStream(stream.Load(bad)));
    // After a failed load the container must look untouched, with no half-read block left in it.
    EXPECT_FALSE(read->HasData());
    EXPECT_EQ(read->GetTagLists()->GetCount(), 0);
  }
}

TEST(JPEGMetaData, EveryKindIsRegisteredForReadingBack) {
  IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
  std::vector<TGUID> creators;
  IPtr<IInterfaceList> made = plugins->CreateAll(IIDOf<IMetaDataCreator>());
  for (int i = 0; i < made->GetCount(); ++i) creators.push_back(made->GetAs<IInterfaceIdent>(i)->GetIdent());
  // Three creators face five kinds below: the one listed under the EXIF ident stands for all JPEG
  // kinds.
  EXPECT_EQ(creators, (std::vector<TGUID>{ExifMetaDataIdent, MP3MetaDataIdent, FileInfoMetaDataIdent}));

  std::vector<TGUID> kinds;
  IPtr<IInterfaceList> singletons = plugins->GetSingletons(IIDOf<IInterfaceIdent>());
  for (int i = 0; i < singletons->GetCount(); ++i) {
    IPtr<IInterfaceIdent> kind = singletons->GetAs<IInterfaceIdent>(i);
    kinds.push_back(kind->GetIdent());
    // The registered object is also the ICreator that makes an empty container of its kind. Its
    // ident has to match the container's, or a stored ident would lead to the wrong class.
    IPtr<IInterface> container = Query<ICreator>(kind)->CreateInterface();
    EXPECT_EQ(Query<IInterfaceIdent>(container)->GetIdent(), kind->GetIdent());
  }
  EXPECT_EQ(kinds, (std::vector<TGUID>{ExifMetaDataIdent, IPTCMetaDataIdent, JPEGCommentMetaDataIdent,
                                       MP3MetaDataIdent, FileInfoMetaDataIdent}));
}

}  // namespace
