// Picture placement, loading (files and packed containers), preparation,
// drawing, stored data, thumbnails and the editor seam of the bitmap objects.
#include "PackTestTools.h"
#include "PlayerTestObjects.h"
#include "TestItemPreviewEditor.h"

#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Picture.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/JPEG2000.h"
#include "pictures/JPEGSavePlugin.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/FileDecrypter.h"
#include "slideshow/ThumbnailProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The test editor under the class name the picture objects ask for.
class TBaseBitmapPreviewEditor : public TTestItemPreviewEditor {
  BV_CLASS(TBaseBitmapPreviewEditor, TTestItemPreviewEditor)
public:
  TBaseBitmapPreviewEditor() = default;
};

// The base class with its abstract slots filled.
class TTestBitmapObject : public TBaseBitmapSlideShowObject {
  BV_CLASS(TTestBitmapObject, TBaseBitmapSlideShowObject)
public:
  TTestBitmapObject() = default;
  bool IsStillPicture() override { return true; }
  bool MakeThumbnail(TThumbnailInfo*) override { return false; }
  bool IsThumbnailValid(TThumbnailInfo*) override { return false; }
  // Only counts, so a test can compare the number before and after a notification.
  void OnEditorChange() override { ++EditorChanges; }
  int EditorChanges = 0;
};

// Alpha is in the top byte, then red, green and blue, so comparing a pixel with one of these
// checks its alpha as well.
constexpr TColor32 kRed = 0xFFFF0000;
constexpr TColor32 kBlue = 0xFF0000FF;
constexpr TColor32 kBlack = 0xFF000000;
constexpr TColor32 kWhite = 0xFFFFFFFF;

// Lets the bitmap class write the file itself, then copies the bytes out, because the stream's
// memory goes away with the stream at the end of the function.
std::string BmpBytes(std::int32_t width, std::int32_t height, TColor32 color) {
  TBitmap32 bitmap;
  bitmap.SetSize(width, height);
  bitmap.Clear(color);
  TMemoryStream stream;
  bitmap.SaveToStream(stream);
  return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// function returns. An existing file of that name is replaced, which the pack tests use to rewrite
// theirs.
void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The public test corpora beside the project.
std::string CorporaDir() { return BRISVUE_CORPORA_DIR; }

// Gives each test its own directory, a fresh object and a player. Codes collects the object's
// change codes in the order they were sent, so tests clear it before the step they want to watch.
class BitmapObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "bvbmpXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    Object.reset(NewObject<TTestBitmapObject>());
    Object->OnChange = [this](TObject*, std::uint16_t code, TObject*) { Codes.push_back(code); };
  }
  void TearDown() override {
    // The object goes first, while Codes, which its OnChange handler writes to, still exists.
    Object.reset();
    std::error_code error;
    // With the error code given, a failed removal does not throw out of the teardown.
    fs::remove_all(Dir, error);
  }

  // Loads name into the object's bitmap; the load's result.
  bool Load(const std::string& name) {
    // Starts empty, because LoadPicture does nothing and returns true when it is handed a picture
    // that is already there.
    TOwnedObject<TPicture> picture;
    const bool ok = Object->LoadPicture(name, nullptr, false, picture);
    if (ok) {
      TOwnedObject<TBitmap32Imp> bitmap;
      Object->AssignPictureBitmap(picture, true, bitmap);
      // The object takes over the bitmap. After a failed load this is not reached, and the object
      // keeps whatever bitmap it had.
      Object->SetBitmap(std::move(bitmap));
    }
    return ok;
  }

  // Prepares for an output of width × height and plays one frame at time 0.
  std::int32_t Play(std::int32_t width, std::int32_t height, TColor32 backColor = kBlue) {
    Player.OutputRect = Rect(0, 0, width, height);
    Player.BackBuffer.SetSize(width, height);
    // Where the object draws nothing this colour stays visible, so tests can tell untouched pixels
    // from drawn ones.
    Player.BackBuffer.Clear(backColor);
    TBitmap32 output;
    output.SetSize(width, height);
    // An ASSERT macro returns without a value and so cannot be used in a function with a result. A
    // failure here is recorded and the frame is still played.
    EXPECT_TRUE(Object->Initialize(&output, &Player));
    // The drawing ends up in Player.BackBuffer, where the tests read their pixels. The local
    // output serves only for the preparation.
    return Object->PlayFrame(&Player, false);
  }

  std::string Dir;
  TOwnedObject<TTestBitmapObject> Object;
  std::vector<std::uint16_t> Codes;
  TRecordingPlayer Player;
};

}  // namespace

// --- placement ---

TEST(PlaceRectTest, AlignmentsAndScaling) {
  struct TCase {
    std::int32_t W, H;
    TDoubleRect Rel;
    bool KeepAspect, Scale;
    std::uint8_t Alignment;
    TRect Expected;
  };
  const TDoubleRect whole{0, 0, 1, 1};
  // For 100 × 50 in 400 × 300 the smaller factor, 4, gives 400 × 200 and leaves 100 rows:
  // alignment 0 puts 50 above, 6 all 100 and 5 none. For 50 × 100 the factor 3 gives 150 × 300 and
  // leaves 250 columns: 7 puts none on the left, 8 all of them and 0 half, 125.
  const TCase cases[] = {
      {100, 50, whole, true, true, 0, Rect(0, 50, 400, 250)},
      {100, 50, whole, true, true, 6, Rect(0, 100, 400, 300)},
      {100, 50, whole, true, true, 5, Rect(0, 0, 400, 200)},
      {50, 100, whole, true, true, 7, Rect(0, 0, 150, 300)},
      {50, 100, whole, true, true, 8, Rect(250, 0, 400, 300)},
      {50, 100, whole, true, true, 0, Rect(125, 0, 275, 300)},
      // natural size in the corners
      {100, 50, whole, true, false, 1, Rect(0, 0, 100, 50)},
      {100, 50, whole, true, false, 2, Rect(300, 0, 400, 50)},
      {100, 50, whole, true, false, 3, Rect(0, 250, 100, 300)},
      {100, 50, whole, true, false, 4, Rect(300, 250, 400, 300)},
      // centring rounds toward zero: 301 free pixels
      {99, 50, whole, true, false, 0, Rect(150, 125, 249, 175)},
      // stretched into the layout rectangle
      {100, 50, TDoubleRect{0.5, 0.5, 1, 1}, false, true, 0, Rect(200, 150, 400, 300)},
      {100, 50, TDoubleRect{0.5, 0, 1, 1}, true, true, 0, Rect(200, 100, 400, 200)},
  };
  for (const TCase& c : cases) {
    const TRect r = PlaceRect(c.W, c.H, c.Rel, c.KeepAspect, c.Scale, c.Alignment, Rect(0, 0, 400, 300));
    EXPECT_EQ(r, c.Expected) << c.W << "x" << c.H << " alignment " << int(c.Alignment) << " -> " << r.Left << ","
                             << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

// --- the pack ---

TEST(PackFileTest, ScrambleIsItsOwnInverseAndOneToOne) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string scrambled = ScramblePackText(all);
  EXPECT_EQ(ScramblePackText(scrambled), all);
  // Two bytes with the same result would leave one slot unset and bring the count below 256.
  std::vector<bool> seen(256, false);
  // A plain char may be negative, so it is made unsigned before it serves as an index.
  for (char c : scrambled) seen[static_cast<unsigned char>(c)] = true;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
  // Printable characters change; "?", control bytes and UTF-8 stay.
  for (int b = 0x20; b <= 0x7E; ++b) {
    if (b == '?') continue;
    // The text holds byte b at position b, so the same index finds a byte and its scrambled form.
    EXPECT_NE(scrambled[b], all[b]) << b;
  }
  // The question mark separates the parts of a reference. Since it maps to itself and the mapping
  // is one-to-one, no other character can turn into a separator.
  EXPECT_EQ(ScramblePackText("?"), "?");
  EXPECT_EQ(ScramblePackText("\n\xC3\xA4"), "\n\xC3\xA4");
}

TEST(PackFileTest, ParsePackReference) {
  std::string pack;
  std::int64_t offset = -1;
  // The offset does not fit into 32 bits, so this also shows that it is carried in full.
  ASSERT_TRUE(ParsePackReference(MakePackReference("daten/pack.dat", 1234567890123), pack, offset));
  EXPECT_EQ(pack, "daten/pack.dat");
  EXPECT_EQ(offset, 1234567890123);
  // Texts without a leading question mark, or without a second one, are no references: the result
  // is false and nothing is thrown, so they can be taken as plain file names.
  for (const char* text : {"", "pack.dat", "x?1", "?nosecond"}) EXPECT_FALSE(ParsePackReference(text, pack, offset)) << text;
  // With both marks present the text is a reference, and a bad number is then an error. Twenty
  // nines exceed 64 bits, and a leading blank is not skipped.
  for (const char* number : {"", "12a", "abc", "99999999999999999999", " 1"})
    EXPECT_THROW(ParsePackReference("?" + ScramblePackText("p") + "?" + ScramblePackText(number), pack, offset),
                 EConvertError)
        << number;
}

TEST_F(BitmapObjectTest, DecrypterReadsChunksAndRefusesBadPacks) {
  const std::string name = Dir + "/pack.dat";
  // The result holds where each chunk starts, in the order of the entries. The second entry gets a
  // chunk id of its own, 514, in place of the default.
  const auto offsets = WritePackFile(name, {{"png", "first"}, {"bmp", "second file", 514}, {"JPG", "third"}});
  TFileDecrypter decrypter(name);
  std::string extension;
  TOwnedObject<TStream> stream = decrypter.OpenFile(extension, offsets[2]);
  ASSERT_TRUE(stream);
  EXPECT_EQ(extension, "JPG");
  std::string bytes(static_cast<std::size_t>(stream->GetSize()), '\0');
  EXPECT_EQ(stream->Read(bytes.data(), static_cast<std::int64_t>(bytes.size())), 5);
  EXPECT_EQ(bytes, "third");
  // Another chunk id: no file.
  EXPECT_FALSE(decrypter.OpenFile(extension, offsets[1]));
  // Offsets that are no chunk start.
  for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{0}, offsets[0] + 1, std::int64_t{1} << 40})
    EXPECT_THROW(decrypter.OpenFile(extension, bad), Exception) << bad;
  // The first chunk still reads after the failures.
  stream = decrypter.OpenFile(extension, offsets[0]);
  ASSERT_TRUE(stream);
  EXPECT_EQ(extension, "png");
  EXPECT_EQ(stream->GetSize(), 5);

  // The constructor checks the pack's head: version 256 and type 1281 are refused before a chunk
  // is opened, while version 300 is accepted.
  WritePackFile(name, {{"png", "x"}}, PackFileType, 256);
  EXPECT_THROW(TFileDecrypter{name}, Exception);
  WritePackFile(name, {{"png", "x"}}, 1281, PackFileVersion);
  EXPECT_THROW(TFileDecrypter{name}, Exception);
  WritePackFile(name, {{"png", "x"}}, PackFileType, 300);
  EXPECT_NO_THROW(TFileDecrypter{name});
}

TEST_F(BitmapObjectTest, DecrypterRefusesAChunkTooShortForItsHeader) {
  // A chunk of 16 bytes holds the extension's length but not the byte after
  // it, which lies in the next chunk.
  const std::string name = Dir + "/pack.dat";
  // The pack's head is built by hand and takes 32 bytes, so the chunk appended next starts at
  // offset 32.
  std::string bytes(32, '\0');
  std::memcpy(bytes.data(), "ORVF", 4);
  const auto put32 = [&bytes](std::size_t at, std::int32_t value) { std::memcpy(bytes.data() + at, &value, 4); };
  put32(4, 48);
  put32(8, TOrvHeader::CurrentVersion);
  put32(12, PackFileType);
  put32(16, 1);
  put32(20, PackFileVersion);
  bytes += std::string("CHNK", 4);
  // With the four letters before it this makes 16 bytes: the chunk id, the size 16 with its low
  // byte first, and an extension length of 0. The count of 12 is needed because the text holds
  // zero bytes, which would otherwise end it.
  bytes += std::string("\x01\x02\0\0\x10\0\0\0\0\0\0\0", 12);
  // Bytes do follow the chunk, so the refusal must come from the chunk's own size and not from the
  // end of the file.
  bytes += "after the chunk";
  // Taken only after everything is appended: 32 for the head, 16 for the chunk and 15 for the text
  // make 63.
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  std::memcpy(bytes.data() + 24, &size, 8);
  WriteFile(name, bytes);
  // Stands outside the EXPECT_THROW, so the head has to be accepted and only opening the chunk may
  // fail.
  TFileDecrypter decrypter(name);
  std::string extension;
  EXPECT_THROW(decrypter.OpenFile(extension, 32), Exception);
}

TEST_F(BitmapObjectTest, DecrypterRefusesAChunkLongerThanTheFile) {
  const std::string name = Dir + "/pack.dat";
  const auto offsets = WritePackFile(name, {{"bmp", std::string(100, 'a')}});
  // Cuts off half of the 100 content bytes, while the chunk still states its full length.
  fs::resize_file(name, fs::file_size(name) - 50);
  TFileDecrypter decrypter(name);
  std::string extension;
  EXPECT_THROW(decrypter.OpenFile(extension, offsets[0]), Exception);
}

// --- loading ---

TEST_F(BitmapObjectTest, LoadsFromAPackReference) {
  const std::string name = Dir + "/pack.dat";
  const auto offsets = WritePackFile(name, {{"txt", "no picture"}, {"bmp", BmpBytes(100, 50, kRed)}});
  // The picture is the second entry, so the load succeeds only if the offset in the reference is
  // really used; the first one has a text extension.
  ASSERT_TRUE(Load(MakePackReference(name, offsets[1])));
  ASSERT_NE(Object->GetBitmap(), nullptr);
  EXPECT_EQ(Object->GetBitmap()->Width(), 100);
  EXPECT_EQ(Object->GetBitmap()->Height(), 50);
  EXPECT_FALSE(Object->GetLoadFailed());
}

TEST_F(BitmapObjectTest, FailedPackLoadsLeaveNoPictureAndSetLoadFailed) {
  const std::string name = Dir + "/pack.dat";
  const auto offsets = WritePackFile(name, {{"xyz", "no picture"}, {"bmp", "broken", 600}, {"bmp", ""}});
  const std::string nonNumeric = "?" + ScramblePackText(name) + "?" + ScramblePackText("zwölf");
  const std::string cases[] = {
      nonNumeric,
      MakePackReference(name, offsets[0]),          // no picture class for the extension
      MakePackReference(name, offsets[1]),          // no file chunk
      MakePackReference(name, offsets[2]),          // an empty file
      MakePackReference(name, 1 << 30),             // outside the pack
      MakePackReference(Dir + "/missing.dat", 32),  // no pack
  };
  for (const std::string& reference : cases) {
    // Clears the failure of the case before, so the flag checked below was set by this case.
    Object->StopPlaying();
    TOwnedObject<TPicture> picture;
    // The parser and the decrypter throw for several of these references. LoadPicture turns that
    // into false, so no exception may arrive here.
    EXPECT_FALSE(Object->LoadPicture(reference, nullptr, false, picture));
    EXPECT_FALSE(picture);
    EXPECT_TRUE(Object->GetLoadFailed());
  }
  // The object then draws the placeholder.
  Object->SetFillBackground(false);
  // The last failure is still set, as StopPlaying was not called again, and that is what brings up
  // the placeholder.
  Play(40, 30);
  EXPECT_EQ(Player.BackBuffer.Pixel(0, 0), kWhite);
  EXPECT_EQ(Player.BackBuffer.Pixel(20, 5), kBlack);
  // Replaces the pack by one whose picture is good but whose version is refused, so the load has
  // to fail on the head alone.
  WritePackFile(name, {{"bmp", BmpBytes(4, 4, kRed)}}, PackFileType, 256);
  TOwnedObject<TPicture> picture;
  EXPECT_FALSE(Object->LoadPicture(MakePackReference(name, 32), nullptr, false, picture));
}

TEST_F(BitmapObjectTest, ASecondLoadDoesNothing) {
  TOwnedObject<TPicture> picture(NewObject<TPicture>());
  TPicture* held = picture.get();
  // The file does not exist, yet the result is true: a picture already held counts as loaded, and
  // the name is not looked at.
  EXPECT_TRUE(Object->LoadPicture(Dir + "/missing.bmp", nullptr, false, picture));
  EXPECT_EQ(picture.get(), held);
  EXPECT_FALSE(Object->GetLoadFailed());
  // StopPlaying clears a failure.
  picture.reset();
  EXPECT_FALSE(Object->LoadPicture(Dir + "/missing.bmp", nullptr, false, picture));
  EXPECT_TRUE(Object->GetLoadFailed());
  Object->StopPlaying();
  EXPECT_FALSE(Object->GetLoadFailed());
}

TEST_F(BitmapObjectTest, CameraJpegsLoadInPlace) {
  const std::string dir = CorporaDir() + "/exif-samples/jpg";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int loaded = 0;
  for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "exif-org/fujifilm-dx10.jpg"}) {
    if (!fs::exists(dir + "/" + name)) continue;
    TOwnedObject<TPicture> picture;
    EXPECT_TRUE(Object->LoadPicture(dir + "/" + name, nullptr, false, picture)) << name;
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->GetWidth(), 0);
    ++loaded;
  }
  // Single files may be missing from the corpus, but without this check the test would pass with
  // none loaded at all.
  EXPECT_GT(loaded, 0);
}

// A thumbnail needs no more of a JPEG 2000 file than the resolution level
// that still covers it; a broken file still fails.
TEST_F(BitmapObjectTest, ThumbnailsOfJpeg2000FilesDecodeTheLevelTheyNeed) {
  TOwnedObject<TJPEG2000Image> source(NewObject<TJPEG2000Image>());
  source->SetSize(1024, 768);
  // Red on the left and blue on the right: the halves stay recognisable at a smaller size, so the
  // content can be checked along with the dimensions.
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) source->SetPixel(x, y, x < 512 ? clRed : clBlue);
  const std::string name = Dir + "/gross.jp2";
  source->SaveToFile(name);
  TOwnedObject<TThumbnailProperties> settings(NewObject<TThumbnailProperties>());  // 120 × 90

  TOwnedObject<TPicture> picture;
  ASSERT_TRUE(Object->LoadPicture(name, settings.get(), true, picture));
  // 128 × 96 still covers 120 × 90, while the next level, 64 × 48, would not.
  EXPECT_EQ(picture->GetWidth(), 128);  // three levels dropped: 1024 / 8
  EXPECT_EQ(picture->GetHeight(), 96);
  // The colours meet at column 64 of the reduced picture, so columns 10 and 120 lie well inside
  // their halves.
  EXPECT_EQ(picture->GetBitmap()->GetPixel(10, 50), clRed);
  EXPECT_EQ(picture->GetBitmap()->GetPixel(120, 50), clBlue);

  // Outside thumbnails the picture is whole.
  TOwnedObject<TPicture> whole;
  ASSERT_TRUE(Object->LoadPicture(name, nullptr, false, whole));
  EXPECT_EQ(whole->GetWidth(), 1024);

  WriteFile(Dir + "/kaputt.jp2", "\0\0\0\x0CjP  \r\n\x87\n and no more");
  TOwnedObject<TPicture> broken;
  EXPECT_FALSE(Object->LoadPicture(Dir + "/kaputt.jp2", settings.get(), true, broken));
  EXPECT_FALSE(broken);
}

TEST_F(BitmapObjectTest, BrokenFilesGiveThePlaceholder) {
  // Files that do not decode: each fails the load, and the object draws the
  // placeholder instead.
  WriteFile(Dir + "/garbage.jpg", std::string("\xFF\xD8\xFF\xE0 not really a JPEG", 22));
  WriteFile(Dir + "/empty.png", "");
  WriteFile(Dir + "/text.bmp", "BM but nothing else");
  // The last name is never written, so a missing file is tried along with the damaged ones.
  std::vector<std::string> files{Dir + "/garbage.jpg", Dir + "/empty.png", Dir + "/text.bmp", Dir + "/x.unknown"};
  for (const std::string& file : files) {
    Object->StopPlaying();
    EXPECT_FALSE(Load(file)) << file;
    EXPECT_TRUE(Object->GetLoadFailed());
    Play(40, 30);
    // The white frame and the black inside of the placeholder.
    EXPECT_EQ(Player.BackBuffer.Pixel(0, 0), kWhite) << file;
    EXPECT_EQ(Player.BackBuffer.Pixel(20, 5), kBlack) << file;
  }
  // The corpus's damaged camera files: a load either fails or gives a picture.
  const std::string invalid = CorporaDir() + "/exif-samples/jpg/invalid";
  // Returns instead of skipping, since the checks above have already run and should count without
  // the corpus.
  if (!fs::is_directory(invalid)) return;
  for (const auto& entry : fs::directory_iterator(invalid)) {
    if (entry.path().extension() != ".jpg") continue;
    TOwnedObject<TPicture> picture;
    const bool ok = Object->LoadPicture(entry.path().string(), nullptr, false, picture);
    // The result and the picture must agree: neither true without a picture nor false with one
    // left behind is allowed.
    EXPECT_EQ(ok, picture != nullptr) << entry.path();
    if (ok) {
      EXPECT_GT(picture->GetWidth(), 0);
    }
  }
}

// --- settings and layout ---

TEST_F(BitmapObjectTest, SettersSendChangesOnlyWhenTheValueChanges) {
  // These are the values a new object already has, so none of the five calls may send a code.
  Object->SetKeepAspect(true);
  Object->SetAlignment(0);
  Object->SetScaleToLayout(true);
  Object->SetFillBackground(true);
  Object->SetBackgroundColor(0xFF000000);
  EXPECT_TRUE(Codes.empty());
  Object->SetKeepAspect(false);
  Object->SetAlignment(6);
  Object->SetScaleToLayout(false);
  Object->SetFillBackground(false);
  Object->SetBackgroundColor(kRed);
  // Five real changes give five codes, all the same one, as the setters share ccBitmapLayout.
  EXPECT_EQ(Codes, std::vector<std::uint16_t>(5, ccBitmapLayout));
  Codes.clear();
  // Changes the value as the setter does, but sends no code.
  Object->PutFillBackground(true);
  EXPECT_TRUE(Object->GetFillBackground());
  EXPECT_TRUE(Codes.empty());
}

TEST_F(BitmapObjectTest, SetPositionSendsOnlyForAnotherRectangle) {
  const TDoubleRect whole = Object->GetLayoutRect();
  EXPECT_EQ(whole.Left, 0);
  EXPECT_EQ(whole.Bottom, 1);
  Object->SetPosition(whole);
  EXPECT_TRUE(Codes.empty());
  const TDoubleRect part{0.1, 0.2, 0.7, 0.9};
  Object->SetPosition(part);
  Object->SetPosition(part);
  // Feeding back the rectangle just read must not count as a change, even if its edges were
  // rounded when stored. So three calls with the same place give a single code.
  Object->SetPosition(Object->GetLayoutRect());
  EXPECT_EQ(Codes, std::vector<std::uint16_t>{ccBitmapPosition});
  const TDoubleRect back = Object->GetLayoutRect();
  EXPECT_NEAR(back.Left, 0.1, 1e-6);
  EXPECT_NEAR(back.Top, 0.2, 1e-6);
  EXPECT_NEAR(back.Right, 0.7, 1e-6);
  EXPECT_NEAR(back.Bottom, 0.9, 1e-6);
  // An empty curve gets a whole-output key first.
  Object->GetPosition()->ClearKeys();
  // Comes after the keys are cleared, so that only codes sent by SetPosition are checked.
  Codes.clear();
  Object->SetPosition(TDoubleRect{0, 0, 1, 1});
  // The key added to the empty curve already covers the whole output, which is the rectangle asked
  // for, so nothing changes and no code is sent, though the curve now has a key.
  EXPECT_TRUE(Codes.empty());
  EXPECT_EQ(Object->GetPosition()->GetCount(), 1);
}

TEST_F(BitmapObjectTest, NeedsBackground) {
  // The function called in the argument writes the file and returns its name, so the file exists
  // before Load runs.
  ASSERT_TRUE(Load([&] {
    WriteFile(Dir + "/p.bmp", BmpBytes(100, 50, kRed));
    return Dir + "/p.bmp";
  }()));
  // With the fill on nothing behind shows, whatever the picture covers.
  EXPECT_FALSE(Object->NeedsBackground(400, 300));
  // From here the covered area decides: 100 × 50 becomes 400 × 200, which leaves 100 of 300 rows
  // open but fills an output of 400 × 200.
  Object->SetFillBackground(false);
  EXPECT_TRUE(Object->NeedsBackground(400, 300));   // bands above and below
  EXPECT_FALSE(Object->NeedsBackground(400, 200));  // same aspect
  Object->SetKeepAspect(false);
  EXPECT_FALSE(Object->NeedsBackground(400, 300));  // stretched
  // A blended picture lets through what lies behind it, so the background is needed although the
  // stretched picture covers everything.
  Object->SetDrawMode(bdmBlend);
  EXPECT_TRUE(Object->NeedsBackground(400, 300));
  Object->SetDrawMode(bdmOpaque);
  // The layout now ends at 0.9, row 270 of 300, so 30 rows stay open even for an opaque, stretched
  // picture.
  Object->SetPosition(TDoubleRect{0, 0, 1, 0.9});
  EXPECT_TRUE(Object->NeedsBackground(400, 300));
}

// --- stored data ---

TEST_F(BitmapObjectTest, StoredDataRoundTrip) {
  // Several values here differ from those of a new object, so a setting lost on the way would show
  // up after reading.
  Object->SetKeepAspect(false);
  Object->SetAlignment(4);
  Object->SetPosition(TDoubleRect{0.125, 0.25, 0.75, 1});
  Object->SetScaleToLayout(false);
  Object->SetFillBackground(false);
  Object->SetBackgroundColor(0x80123456);
  Object->SetDrawMode(bdmMultiply);
  TMemoryStream memory;
  ASSERT_TRUE(Object->SaveToStream(&memory));

  TOwnedObject<TTestBitmapObject> read(NewObject<TTestBitmapObject>());
  // Saving leaves the stream at its end; without going back there would be nothing to read.
  memory.Seek(0, soBeginning);
  ASSERT_TRUE(read->LoadFromStream(&memory));
  EXPECT_FALSE(read->GetKeepAspect());
  EXPECT_EQ(read->GetAlignment(), 4);
  const TDoubleRect rel = read->GetLayoutRect();
  EXPECT_NEAR(rel.Left, 0.125, 1e-9);
  EXPECT_NEAR(rel.Right, 0.75, 1e-9);
  EXPECT_TRUE(read->GetScaleToLayout());  // not taken from the data
  EXPECT_FALSE(read->GetFillBackground());
  // The alpha byte 0x80 has to survive too, not just the colour.
  EXPECT_EQ(read->GetBackgroundColor(), 0x80123456u);
  EXPECT_EQ(read->GetDrawMode(), bdmMultiply);
  EXPECT_EQ(read->GetPosition()->GetCount(), 1);

  // A copy carries the same.
  TOwnedObject<TSlideShowObject> copy = Object->Clone();
  auto* clone = static_cast<TTestBitmapObject*>(copy.get());
  EXPECT_EQ(clone->GetAlignment(), 4);
  EXPECT_EQ(clone->GetBackgroundColor(), 0x80123456u);
  EXPECT_NEAR(clone->GetLayoutRect().Top, 0.25, 1e-9);
}

TEST_F(BitmapObjectTest, DamagedStoredDataFails) {
  Object->SetPosition(TDoubleRect{0.125, 0.25, 0.75, 1});
  TMemoryStream memory;
  ASSERT_TRUE(Object->SaveToStream(&memory));
  std::string bytes(static_cast<const char*>(memory.Memory()), static_cast<std::size_t>(memory.GetSize()));
  // Reads the given bytes into a new object each time, so one damaged variant cannot influence the
  // next.
  const auto readBytes = [](const std::string& data) {
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    stream.Seek(0, soBeginning);
    TOwnedObject<TTestBitmapObject> read(NewObject<TTestBitmapObject>());
    return read->LoadFromStream(&stream);
  };
  EXPECT_TRUE(readBytes(bytes));
  // A single missing byte at the end is enough to make the read fail.
  EXPECT_FALSE(readBytes(bytes.substr(0, bytes.size() - 1)));
  // A layout edge that is no number.
  double left = 0.125;
  // Finds the left edge by the bytes of its value, which is why the position above uses 0.125 for
  // that edge alone. The assertion stops the test if the value is not stored in this form.
  const std::size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&left), sizeof left));
  ASSERT_NE(at, std::string::npos);
  std::string nan = bytes;
  const double notANumber = std::numeric_limits<double>::quiet_NaN();
  // Only the eight bytes of the edge are replaced and the length stays the same, so a refusal can
  // only be due to the value.
  std::memcpy(nan.data() + at, &notANumber, sizeof notANumber);
  EXPECT_FALSE(readBytes(nan));
  // A huge edge is cut to a size the path units hold.
  std::string huge = bytes;
  const double big = 1e300;
  std::memcpy(huge.data() + at, &big, sizeof big);
  // Unlike the value that is no number, a finite one is accepted however large it is.
  EXPECT_TRUE(readBytes(huge));
}

// --- playing and drawing ---

TEST_F(BitmapObjectTest, PreparedPictureIsDrawnAtItsPlace) {
  WriteFile(Dir + "/p.bmp", BmpBytes(100, 50, kRed));
  ASSERT_TRUE(Load(Dir + "/p.bmp"));
  Object->SetFillBackground(false);
  Object->SetAlignment(6);
  Object->SetDuration(3000);
  Object->SetStartTime(1000);
  Player.ShowTime = 1500;
  // The result is the time left: start 1000 plus duration 3000 minus show time 1500 gives 2500.
  EXPECT_EQ(Play(400, 300), 2500);
  // Scaled once to the placed size.
  EXPECT_EQ(Object->GetBitmap()->Width(), 400);
  EXPECT_EQ(Object->GetBitmap()->Height(), 200);
  EXPECT_EQ(Player.BackBuffer.Pixel(200, 50), kBlue);
  // At 400 × 200 with alignment 6 the picture begins at row 100, so rows 99 and 100 check the
  // exact edge.
  EXPECT_EQ(Player.BackBuffer.Pixel(200, 99), kBlue);
  EXPECT_EQ(Player.BackBuffer.Pixel(200, 100), kRed);
  EXPECT_EQ(Player.BackBuffer.Pixel(399, 299), kRed);
  ASSERT_NE(Object->GetDirtyRects(), nullptr);
  ASSERT_EQ(Object->GetDirtyRects()->Count(), 1);
  TRect dirty;
  Object->GetDirtyRects()->GetRect(0, dirty);
  // With the fill off only the picture's own area is reported as changed, not the whole output.
  EXPECT_EQ(dirty, Rect(0, 100, 400, 300));
  Object->StopPlaying();
  // StopPlaying drops the prepared bitmap and the play helper, so the picture has to be loaded
  // again before the next playing.
  EXPECT_EQ(Object->GetBitmap(), nullptr);
  EXPECT_EQ(Object->GetPlayHelper(), nullptr);
}

TEST_F(BitmapObjectTest, FilledBackgroundCoversTheOutput) {
  WriteFile(Dir + "/p.bmp", BmpBytes(100, 50, kRed));
  ASSERT_TRUE(Load(Dir + "/p.bmp"));
  Object->SetBackgroundColor(0xFF00FF00);
  Play(400, 300);
  EXPECT_EQ(Object->GetBitmap()->Width(), 400);
  // With the fill on the prepared bitmap is as large as the output and contains the bands: the
  // picture takes rows 50 to 249, the colour the rest. The changed area is therefore the whole
  // output.
  EXPECT_EQ(Object->GetBitmap()->Height(), 300);
  EXPECT_EQ(Player.BackBuffer.Pixel(200, 10), 0xFF00FF00u);
  EXPECT_EQ(Player.BackBuffer.Pixel(200, 150), kRed);
  EXPECT_EQ(Player.BackBuffer.Pixel(200, 290), 0xFF00FF00u);
  TRect dirty;
  Object->GetDirtyRects()->GetRect(0, dirty);
  EXPECT_EQ(dirty, Rect(0, 0, 400, 300));
}

// A stored layout far outside the output would place the picture larger than
// any picture may be: preparing it fails instead of reserving gigabytes.
TEST_F(BitmapObjectTest, LayoutFarBeyondTheOutputIsNotPrepared) {
  WriteFile(Dir + "/p.bmp", BmpBytes(40, 30, kRed));
  ASSERT_TRUE(Load(Dir + "/p.bmp"));
  Object->SetFillBackground(false);
  TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
  bitmap->SetSize(40, 30);
  // On an output of 400 × 300 these layouts would need 400,000 × 300,000 and 800,000 × 600,000
  // pixels.
  for (const TDoubleRect& layout : {TDoubleRect{0, 0, 1000, 1000}, TDoubleRect{-1000, -1000, 1000, 1000}}) {
    Object->SetPosition(layout);
    TOwnedObject<TBitmap32Imp> bmp(NewObject<TBitmap32Imp>());
    bmp->SetSize(40, 30);
    EXPECT_FALSE(Object->PrepareBitmap(Rect(0, 0, 400, 300), 0, false, bmp));
    // The bitmap is handed over by reference, so a failed preparation must neither release nor
    // replace it.
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Width(), 40);  // the picture stays as it was
  }
  // Large but allowed: made.
  Object->SetPosition(TDoubleRect{0, 0, 4, 4});
  TOwnedObject<TBitmap32Imp> bmp(NewObject<TBitmap32Imp>());
  bmp->SetSize(40, 30);
  EXPECT_TRUE(Object->PrepareBitmap(Rect(0, 0, 400, 300), 0, false, bmp));
  // Four times the output's width of 400; the picture has the same aspect as the layout and fills
  // it.
  EXPECT_EQ(bmp->Width(), 1600);
}

TEST_F(BitmapObjectTest, CombiningDrawModesCombineWhenDrawn) {
  WriteFile(Dir + "/p.bmp", BmpBytes(10, 10, 0xFF204060));
  struct TCase {
    std::uint8_t Mode;
    TColor32 Expected;  // over 0xFF402010
  };
  // Each channel is worked out on its own, for red, green and blue: adding gives 20+40, 40+20 and
  // 60+10 in hexadecimal, so 606070. Subtracting takes the background from the picture and stops
  // at 0: 20-40 gives 00, 40-20 gives 20 and 60-10 gives 50. Multiplying scales back to a byte: 32
  // × 64 / 255 is about 8.
  for (const TCase& c : {TCase{bdmOpaque, 0xFF204060}, TCase{bdmAdd, 0xFF606070}, TCase{bdmMultiply, 0xFF080806}, TCase{bdmSubtract, 0xFF002050},
                         TCase{bdmDarken, 0xFF202010}, TCase{bdmLighten, 0xFF404060}}) {
    // Drops the bitmap of the case before, so each mode starts from a newly loaded picture.
    Object->StopPlaying();
    Object->SetDrawMode(c.Mode);
    Object->SetFillBackground(false);
    ASSERT_TRUE(Load(Dir + "/p.bmp"));
    // The output has the picture's size, so no scaling alters the colour before it is combined.
    Play(10, 10, 0xFF402010);
    EXPECT_EQ(Player.BackBuffer.Pixel(5, 5), c.Expected) << int(c.Mode);
  }
}

TEST_F(BitmapObjectTest, DrawAtTimeAndPlaceholder) {
  TBitmap32 target;
  target.SetSize(40, 30);
  target.Clear(kBlue);
  // Nothing loaded: the placeholder in the layout rectangle.
  Object->SetFillBackground(false);
  // The right half of 40 columns: the object may draw from column 20 on, and column 5 must keep
  // the background.
  Object->SetPosition(TDoubleRect{0.5, 0, 1, 1});
  EXPECT_TRUE(Object->DrawAtTime(&target, 40, 255, 0, false, false, 0, 0, 0, 30));
  EXPECT_EQ(target.Pixel(5, 15), kBlue);
  EXPECT_EQ(target.Pixel(20, 15), kWhite);   // frame
  EXPECT_EQ(target.Pixel(30, 2), kBlack);    // inside
  EXPECT_EQ(target.Pixel(20, 0), kWhite);    // diagonal from the corner
  EXPECT_EQ(target.Pixel(22, 1), kBlack);    // its black edge

  WriteFile(Dir + "/p.bmp", BmpBytes(20, 30, kRed));
  ASSERT_TRUE(Load(Dir + "/p.bmp"));
  target.Clear(kBlue);
  Object->DrawTo(&target, true, false);
  EXPECT_EQ(target.Pixel(5, 15), kBlue);
  // 20 × 30 is exactly the size of the layout rectangle, so the picture fills it at its natural
  // size.
  EXPECT_EQ(target.Pixel(30, 15), kRed);
  // Half opacity blends.
  target.Clear(kBlue);
  Object->DrawAtTime(&target, 40, 128, 0, false, false, 0, 0, 0, 30);
  // At 128 of 255 red and blue should both come out near 0x80. The lower bound 0x60 leaves room
  // for rounding but excludes a pixel showing just one of them.
  const TColor32 mixed = target.Pixel(30, 15);
  EXPECT_GT((mixed >> 16) & 0xFF, 0x60u);
  EXPECT_GT(mixed & 0xFF, 0x60u);
  EXPECT_EQ(Object->GetBitmap()->CombineMode(), cmBlend);
}

// --- thumbnails ---

TEST_F(BitmapObjectTest, ThumbnailBlockRoundTrip) {
  EXPECT_TRUE(Object->CanMakeThumbnailInThread());
  EXPECT_FALSE(Object->HasThumbnail());
  TMemoryStream memory;
  {
    TOrvStreamWinTypes stream(&memory, omCreate);
    // The stream gets two blocks, first an empty one and later one with data, and they are read
    // back below in the same order.
    EXPECT_TRUE(Object->WriteThumbnail(&stream));  // no data: an empty block
    TBitmap bitmap;
    bitmap.SetSize(64, 48);
    auto* data = static_cast<TPictureThumbnailHelper*>(Object->GetThumbnailData());
    TBitmap32 source;
    source.SetSize(64, 48);
    source.Clear(kRed);
    bitmap.Assign(&source);
    TOwnedObject<TPicFormatSaveJPEGPlugin> saver(NewObject<TPicFormatSaveJPEGPlugin>());
    // Halves 64 × 48 to 32 × 24, the size the checks after reading rely on.
    ASSERT_TRUE(data->CreateThumbnail(&bitmap, saver.get(), 32, 24));
    ASSERT_TRUE(data->HasData());
    EXPECT_TRUE(Object->WriteThumbnail(&stream));
    stream.Close();
  }
  memory.Seek(0, soBeginning);
  TOrvStreamWinTypes stream(&memory, omRead);
  TOwnedObject<TTestBitmapObject> read(NewObject<TTestBitmapObject>());
  // An empty block is read successfully but leaves the object without a thumbnail, so true here
  // does not mean that there is one.
  EXPECT_TRUE(read->ReadThumbnail(&stream));
  EXPECT_FALSE(read->HasThumbnail());
  EXPECT_TRUE(read->ReadThumbnail(&stream));
  ASSERT_TRUE(read->GetThumbnailData()->HasData());
  EXPECT_TRUE(read->HasThumbnail());
  TOwnedObject<TBitmap32Imp> fitted = read->GetThumbnailBitmap(16, 16);
  ASSERT_TRUE(fitted);
  // The stored 32 × 24 is fitted into 16 × 16 with its aspect kept: half the size, 16 × 12.
  EXPECT_EQ(fitted->Width(), 16);
  EXPECT_EQ(fitted->Height(), 12);
  // A size of 0 × 0 asks for the thumbnail as it was stored, without fitting.
  TOwnedObject<TBitmap32Imp> asStored = read->GetThumbnailBitmap(0, 0);
  ASSERT_TRUE(asStored);
  EXPECT_EQ(asStored->Width(), 32);
  read->InvalidateThumbnail();
  // Invalidating only sets the stamp back to 0; the old picture stays and can still be shown.
  EXPECT_EQ(read->GetThumbnailData()->GetStamp(), 0);
  EXPECT_TRUE(read->GetThumbnailData()->HasData());
  // A copy takes the thumbnail; a source without one drops it.
  TOwnedObject<TSlideShowObject> copy = read->Clone();
  EXPECT_TRUE(static_cast<TTestBitmapObject*>(copy.get())->GetThumbnailData()->HasData());
  TOwnedObject<TTestBitmapObject> bare(NewObject<TTestBitmapObject>());
  copy->Assign(bare.get());
  EXPECT_FALSE(static_cast<TTestBitmapObject*>(copy.get())->HasThumbnail());
}

// --- the editor seam ---

TEST_F(BitmapObjectTest, EditorIsMadeByClassNameWhenRegistered) {
  // No editor class is registered yet, so there is nothing to make and the result is null.
  EXPECT_EQ(Object->GetEditor(), nullptr);
  RegisterClass(ClassOf<TBaseBitmapPreviewEditor>());
  TPreviewEditorBase* editor = Object->GetEditor();
  ASSERT_NE(editor, nullptr);
  // The editor is made once and kept, so a second call returns the same one.
  EXPECT_EQ(Object->GetEditor(), editor);
  EXPECT_EQ(editor->GetObject(), Object.get());
  // The editor holds the object's own curve and not a copy, so what it changes there is changed in
  // the object.
  EXPECT_EQ(static_cast<TTestItemPreviewEditor*>(editor)->GetPath(), Object->GetPosition());
  // Handing over the path notified once; every notification reaches the object.
  const int changes = Object->EditorChanges;
  editor->NotifyCode(pencPathChanged);
  EXPECT_EQ(Object->EditorChanges, changes + 1);
  editor->SetPrepared(true);
  Object->StopPlaying();
  // Stopping reaches the editor as well and takes back its prepared state.
  EXPECT_FALSE(editor->GetPrepared());
  Object->ReleaseEditor();
  // Editor() only reports what is there. GetEditor() would make a new one at this point, as the
  // call through the interface below does.
  EXPECT_EQ(Object->Editor(), nullptr);
  // The object is reached through its interface too.
  IPtr<IPreviewEditorHost> host = Query<IPreviewEditorHost>(static_cast<TSlideShowObject*>(Object.get()));
  ASSERT_TRUE(host);
  EXPECT_NE(host->GetEditor(), nullptr);
  host = nullptr;
  // The class registry outlasts the fixture, so the class is taken out again. Otherwise an object
  // in a later test would get an editor where this test's first line expects none.
  UnRegisterClass(ClassOf<TBaseBitmapPreviewEditor>());
}
