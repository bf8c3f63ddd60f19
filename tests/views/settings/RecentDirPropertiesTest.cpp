// The list of visited folders: adding, trimming, going back and forward, and
// its stored form.
#include "views/SettingsTestTools.h"

#include "views/settings/RecentDirProperties.h"

#include <gtest/gtest.h>

using namespace viewstest;

namespace {

using Folders = std::vector<std::string>;

// Copies the list into a vector so that a whole list can be compared, and printed on failure, in
// one step.
Folders Lines(TRecentDirProperties* settings) {
  Folders lines;
  for (int i = 0; i < settings->Folders()->GetCount(); ++i) lines.push_back(settings->Folders()->Get(i));
  return lines;
}

// Folders go straight into the list, past the slash, duplicate and trimming rules of AddFolder, so
// a test can start from any state. The maximum is set while the list is still empty, because
// SetMaxCount drops entries beyond it.
TOwnedObject<TRecentDirProperties> WithFolders(const Folders& folders, std::int32_t maxCount = 10) {
  TOwnedObject<TRecentDirProperties> settings(NewObject<TRecentDirProperties>());
  settings->SetMaxCount(maxCount);
  for (const std::string& folder : folders) settings->Folders()->Add(folder);
  return settings;
}

}  // namespace

TEST(RecentDirProperties, AddingFolders) {
  struct Case {
    const char* name;
    Folders before;
    std::int32_t maxCount;
    std::string added;
    Folders after;
  };
  const Folders ten = {"/0/", "/1/", "/2/", "/3/", "/4/", "/5/", "/6/", "/7/", "/8/", "/9/"};
  // Expected after the eleventh folder: "/0/" is gone from the front and "/10/" stands at the end,
  // so the list runs from oldest to newest.
  Folders tenThenNew(ten.begin() + 1, ten.end());
  tenThenNew.push_back("/10/");
  const Case cases[] = {
      {"the trailing slash is added", {}, 10, "/home/a", {"/home/a/"}},
      {"empty adds nothing", {"/a/"}, 10, "", {"/a/"}},
      {"a listed folder is not added again", {"/a/", "/b/"}, 10, "/a", {"/a/", "/b/"}},
      {"nor with its slash", {"/a/", "/b/"}, 10, "/b/", {"/a/", "/b/"}},
      {"names differing in case differ", {"/a/Bilder/"}, 10, "/a/bilder", {"/a/Bilder/", "/a/bilder/"}},
      {"an eleventh drops the oldest", ten, 10, "/10", tenThenNew},
      {"a maximum of 0 keeps one", {"/a/"}, 0, "/b", {"/b/"}},
      {"a negative maximum keeps one", {}, -5, "/b", {"/b/"}},
      {"room is left below the maximum", {"/a/", "/b/", "/c/", "/d/"}, 10, "/e", {"/a/", "/b/", "/c/", "/d/", "/e/"}},
      // The list is stored as lines: such a name would read back as two.
      {"a name with LF is not kept", {"/a/"}, 10, "/home/x\ny", {"/a/"}},
      {"a name with CR is not kept", {"/a/"}, 10, "/home/x\ry/", {"/a/"}},
      {"nor one ending in CR LF", {"/a/"}, 10, "/home/x\r\n", {"/a/"}},
  };
  for (const Case& c : cases) {
    TOwnedObject<TRecentDirProperties> settings = WithFolders(c.before, c.maxCount);
    settings->AddFolder(c.added);
    EXPECT_EQ(Lines(settings.get()), c.after) << c.name;
  }
  // Folders read from a longer list than the maximum allows.
  TOwnedObject<TRecentDirProperties> read(NewObject<TRecentDirProperties>());
  ASSERT_TRUE(LoadStored(read.get(), TStored().Sub(TStored().Str("/a/\r\n/b/\r\n/c/\r\n").I32(2)).Data));
  EXPECT_EQ(Lines(read.get()), (Folders{"/a/", "/b/", "/c/"})) << "reading trims nothing";
  // Trimming happens on adding and makes room first: with a maximum of 2, "/a/" and "/b/" both go,
  // then "/d/" joins "/c/".
  read->AddFolder("/d");
  EXPECT_EQ(Lines(read.get()), (Folders{"/c/", "/d/"}));
}

// Lowering the maximum cuts from the end of the list, while AddFolder drops from the front. With
// five folders and a maximum of 3, "/4/" and "/5/" go.
TEST(RecentDirProperties, SetMaxCountDropsTheNewest) {
  struct Case {
    std::int32_t count;
    Folders after;
  };
  const Folders five = {"/1/", "/2/", "/3/", "/4/", "/5/"};
  // One folder is kept even for 0 and -1. A maximum equal to or above the number of folders
  // changes nothing.
  for (const Case& c : {Case{3, {"/1/", "/2/", "/3/"}}, Case{5, five}, Case{9, five}, Case{1, {"/1/"}},
                        Case{0, {"/1/"}}, Case{-1, {"/1/"}}}) {
    TOwnedObject<TRecentDirProperties> settings = WithFolders(five);
    settings->SetMaxCount(c.count);
    EXPECT_EQ(Lines(settings.get()), c.after) << c.count;
    // The lower limit of one applies only to trimming; the number itself is kept unchanged, even
    // when negative.
    EXPECT_EQ(settings->GetMaxCount(), c.count) << "stored as given";
  }
}

TEST(RecentDirProperties, PreviousAndNextFolders) {
  TOwnedObject<TRecentDirProperties> settings = WithFolders({"/a/", "/b/", "/c/"});
  struct Case {
    std::string folder, previous, next;
  };
  // A folder is found with or without its trailing slash: "/a" has "/b/" as its next. Where there
  // is no neighbour, or the folder is not listed, the argument comes back exactly as passed, so
  // "/a" stays without a slash. The search minds case, so "/B/" is unknown.
  const Case cases[] = {
      {"/a/", "/a/", "/b/"},  {"/a", "/a", "/b/"},   {"/b/", "/a/", "/c/"},
      {"/c", "/b/", "/c"},    {"/x/", "/x/", "/x/"}, {"/B/", "/B/", "/B/"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings->GetPreviousFolder(c.folder), c.previous) << c.folder;
    EXPECT_EQ(settings->GetNextFolder(c.folder), c.next) << c.folder;
  }
}

TEST(RecentDirProperties, StoredBytesAndRoundTrips) {
  TOwnedObject<TRecentDirProperties> defaults(NewObject<TRecentDirProperties>());
  // The length 12 counts itself, the four zero bytes of an empty text and the default maximum of
  // 10.
  EXPECT_EQ(StoredForm(defaults.get()), (Bytes{12, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0}));
  std::string names;
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TPropertiesRecentDirEditorFrame");

  struct Case {
    Folders folders;
    std::int32_t maxCount;
    std::string text;
  };
  // Each folder is followed by CR LF, the last one too, and an empty list is an empty text. The
  // cases include a space, a letter outside ASCII and maximums below 1.
  for (const Case& c : {Case{{"/a/", "/b b/"}, 10, "/a/\r\n/b b/\r\n"}, Case{{"/ä/"}, 0, "/ä/\r\n"},
                        Case{{}, -3, ""}}) {
    TOwnedObject<TRecentDirProperties> settings(NewObject<TRecentDirProperties>());
    // A new object allows ten folders, so nothing is trimmed here.
    for (const std::string& folder : c.folders) settings->AddFolder(folder);
    // Set after adding, so a maximum below 1 is stored as it is.
    settings->SetMaxCount(c.maxCount);
    const Bytes expected = TStored().Sub(TStored().Str(c.text).I32(c.maxCount)).Data;
    EXPECT_EQ(StoredForm(settings.get()), expected) << c.text;
    TOwnedObject<TRecentDirProperties> read(NewObject<TRecentDirProperties>());
    ASSERT_TRUE(LoadStored(read.get(), expected));
    EXPECT_EQ(Lines(read.get()), c.folders);
    EXPECT_EQ(read->GetMaxCount(), c.maxCount);
    TOwnedObject<TProperties> copy(read->Clone());
    EXPECT_EQ(StoredForm(copy.get()), expected);
  }
  // Lines ending in LF alone read the same and are written with CR LF.
  TOwnedObject<TRecentDirProperties> read(NewObject<TRecentDirProperties>());
  // The last line has no line end at all and still counts as a folder.
  ASSERT_TRUE(LoadStored(read.get(), TStored().Sub(TStored().Str("/a/\n/b/").I32(4)).Data));
  EXPECT_EQ(Lines(read.get()), (Folders{"/a/", "/b/"}));
  EXPECT_EQ(StoredForm(read.get()), TStored().Sub(TStored().Str("/a/\r\n/b/\r\n").I32(4)).Data);
}
