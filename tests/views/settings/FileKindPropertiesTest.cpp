// The file kinds the browser lists, their masks, and the string helpers of
// the command-line parser.
#include "views/SettingsTestTools.h"

#include "slideshow/PicSlideShowObject.h"
#include "views/settings/FileKindProperties.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace viewstest;

namespace {

// Copies the entries in their order, so that EXPECT_EQ checks content and sequence together and
// prints both lists on a mismatch.
std::vector<std::string> Lines(TStringList* list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->Get(i));
  return lines;
}

// The tests compare these in sequence, so the order counts as well as the set.
const std::vector<std::string> kSoundExtensions = {"AIFF", "ASF", "IT",  "MID", "MOD", "MP2", "MP3",
                                                   "OGG",  "RMI", "S3M", "WAV", "WMA", "WMV", "XM"};

}  // namespace

TEST(FileKindProperties, StoredBytesAndRoundTrips) {
  TOwnedObject<TFileKindProperties> defaults(NewObject<TFileKindProperties>());
  // 6 is 2 + 4, pictures and sounds. The bits 1 for all files and 8 for the own extensions are
  // off.
  EXPECT_EQ(defaults->Kinds, 6);
  // The leading 9 counts its own four bytes too: 4 for the length, 1 for the kinds and 4 for the
  // length of the empty string.
  EXPECT_EQ(StoredForm(defaults.get()), (Bytes{9, 0, 0, 0, 6, 0, 0, 0, 0}));
  struct Case {
    std::uint8_t kinds;
    std::string own;
  };
  // Unknown bits such as 0xF0 and a text of separators alone are stored as they are. Tidying up
  // happens only when masks are made.
  for (const Case& c : {Case{8, "*.jpg;*.bmp"}, Case{15, "x"}, Case{0, ""}, Case{0xF0, ";;"}}) {
    TOwnedObject<TFileKindProperties> settings(NewObject<TFileKindProperties>());
    settings->Kinds = c.kinds;
    settings->OwnExtensions = c.own;
    const Bytes expected = TStored().Sub(TStored().Byte(c.kinds).Str(c.own)).Data;
    EXPECT_EQ(StoredForm(settings.get()), expected) << c.own;
    TOwnedObject<TFileKindProperties> read(NewObject<TFileKindProperties>());
    ASSERT_TRUE(LoadStored(read.get(), expected));
    EXPECT_EQ(read->Kinds, c.kinds);
    EXPECT_EQ(read->OwnExtensions, c.own);
  }
  std::string names;
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TPropertiesFileKindEditorFrame");
}

TEST(FileKindProperties, MasksOfOwnExtensionsAndSounds) {
  struct Case {
    std::uint8_t kinds;
    std::string own;
    std::vector<std::string> masks;
  };
  // The own extensions come before the sounds, whatever the order of the bits.
  std::vector<std::string> ownThenSounds = {"jpg", "png", "gz"};
  ownThenSounds.insert(ownThenSounds.end(), kSoundExtensions.begin(), kSoundExtensions.end());
  // Bit 1 wins over all others and gives the single mask "*.*". An own entry is cut after its last
  // dot, so "*.tar.gz" gives "gz", while "png" without a dot stays whole. Letter case is kept. An
  // unknown bit such as 16 adds nothing.
  const Case cases[] = {
      {1 | 2 | 4, "*.jpg", {"*.*"}},
      {1 | 8, "*.jpg", {"*.*"}},
      {8, "*.jpg;png;*.tar.gz", {"jpg", "png", "gz"}},
      {8, "", {}},
      {8, ";*.;.;a.b.;abc", {"abc"}},  // parts that leave nothing name no file
      {8, "Datei.TXT", {"TXT"}},
      {4, "*.jpg", kSoundExtensions},
      {4 | 8, "*.jpg;png;*.tar.gz", ownThenSounds},
      {0, "*.jpg", {}},
      {16, "*.jpg", {}},
  };
  TOwnedObject<TFileKindProperties> settings(NewObject<TFileKindProperties>());
  for (const Case& c : cases) {
    settings->OwnExtensions = c.own;
    // The argument decides and not the Kinds field, which keeps its default 6 here: the case with
    // 0 gives an empty list all the same.
    std::unique_ptr<TStringList> masks = settings->GetFileMasks(c.kinds);
    EXPECT_EQ(Lines(masks.get()), c.masks) << int(c.kinds) << " " << c.own;
  }
}

TEST(FileKindProperties, PictureMasksAreThePictureObjectsExtensionsAfterTheOwnOnes) {
  const std::unique_ptr<TStringList> pictures = CopyPictureExtensionList();
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_GT(pictures->GetCount(), 0);
  TOwnedObject<TFileKindProperties> settings(NewObject<TFileKindProperties>());
  settings->OwnExtensions = "*.qxz";
  std::unique_ptr<TStringList> masks = settings->GetFileMasks(8 | 2 | 4);
  const std::vector<std::string> lines = Lines(masks.get());
  // The parts are joined without removing repeats. WMV is both a movie among the picture masks and
  // a sound, and is counted in each.
  ASSERT_EQ(lines.size(), 1 + std::size_t(pictures->GetCount()) + kSoundExtensions.size());
  EXPECT_EQ(lines.front(), "qxz");
  // Shifted by one because the own extension takes the first place.
  for (int i = 0; i < pictures->GetCount(); ++i) EXPECT_EQ(lines[std::size_t(i) + 1], pictures->Get(i));
  EXPECT_TRUE(std::equal(kSoundExtensions.begin(), kSoundExtensions.end(), lines.end() - kSoundExtensions.size()));
  // The movies, whose first frames the picture objects show; not the
  // Word snapshots that share the PCX reader but no picture object opens.
  const std::unique_ptr<TStringList> pictureMasks = settings->GetFileMasks(2);
  for (const char* movie : {"AVI", "MOV", "MPG", "MPEG", "WMV"})
    EXPECT_GE(pictureMasks->IndexOf(movie), 0) << movie;
  // A negative index means that the entry is absent.
  EXPECT_LT(pictureMasks->IndexOf("SCR"), 0);
}

TEST(FileKindProperties, LastPos) {
  struct Case {
    const char* sub;
    const char* text;
    int position;
  };
  // Positions count from 1, and 0 means not found, also for an empty text or an empty search
  // string. In "*.tar.gz" the dots are at 2 and 6, so the answer is 6. Matches may overlap: "aa"
  // is last found in "aaa" at 2.
  for (const Case& c : {Case{".", "*.tar.gz", 6}, Case{".", "png", 0}, Case{"ab", "abcab", 4}, Case{"a", "", 0},
                        Case{"", "abc", 0}, Case{"abcd", "abc", 0}, Case{"c", "abc", 3}, Case{"aa", "aaa", 2}})
    EXPECT_EQ(LastPos(c.sub, c.text), c.position) << c.sub << " in " << c.text;
}

TEST(FileKindProperties, PosFromAnswersTwoMoreThanThePositionInTheText) {
  struct Case {
    const char* sub;
    const char* text;
    int start;
    int position;
  };
  // The text from start on is upper-cased and searched, and the answer is the match's place in
  // this tail plus start plus 1. From 1, "ABCB" has "B" at 2, giving 2 + 1 + 1 = 4 for the true
  // position 2. A caller has to take off two. No match stays 0, without the additions.
  const Case cases[] = {
      {"B", "abcb", 2, 4},        // match at 1 of the tail "BCB", plus 2, plus 1
      {"B", "abcb", 3, 6},        // the tail "CB": match at 2, plus 3, plus 1
      {"B", "abcb", 1, 4},
      {"b", "abcb", 1, 0},        // the tail is upper-cased, the searched text is not
      {"/P", "x /p y", 1, 5},
      {"X", "abc", 1, 0},
      {"A", "abc", 4, 0},         // start beyond the text
      {"A", "abc", 0, 3},         // start below 1 counts as 1
      {"", "abc", 1, 0},
      {"Ä", "ä", 1, 0},           // only a to z are upper-cased
  };
  for (const Case& c : cases)
    EXPECT_EQ(PosFrom(c.sub, c.text, c.start), c.position) << c.sub << " in " << c.text << " from " << c.start;
}
