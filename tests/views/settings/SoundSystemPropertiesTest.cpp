// The sound-output settings: stored bytes and their place in the
// program-wide list.
#include "views/SettingsTestTools.h"

#include "views/settings/SoundSystemProperties.h"

#include <gtest/gtest.h>

using namespace viewstest;

TEST(SoundSystemProperties, StoredBytesOfTheFlagAndTheRawOutputType) {
  struct Case {
    bool autoDetect;
    std::int32_t output;
    Bytes stored;
  };
  // Nine bytes in all: the length, which counts itself, one byte for AutoDetect and four for
  // OutputType. The last case has four different bytes, so it shows that the low byte comes first:
  // 0x01020304 is stored as 4, 3, 2, 1.
  const Case cases[] = {
      {true, 1, {9, 0, 0, 0, 1, 1, 0, 0, 0}},  // the defaults
      {false, 2, {9, 0, 0, 0, 0, 2, 0, 0, 0}},
      {true, 0, {9, 0, 0, 0, 1, 0, 0, 0, 0}},
      {true, -2, {9, 0, 0, 0, 1, 0xFE, 0xFF, 0xFF, 0xFF}},  // unknown types (no sound) stay as they are
      {false, 0x01020304, {9, 0, 0, 0, 0, 4, 3, 2, 1}},
  };
  TOwnedObject<TSoundSystemProperties> defaults(NewObject<TSoundSystemProperties>());
  EXPECT_EQ(StoredForm(defaults.get()), cases[0].stored);
  for (const Case& c : cases) {
    TOwnedObject<TSoundSystemProperties> settings(NewObject<TSoundSystemProperties>());
    settings->AutoDetect = c.autoDetect;
    // The type is a plain number here, so values that name no output can be set and must survive.
    settings->OutputType = c.output;
    EXPECT_EQ(StoredForm(settings.get()), c.stored) << c.output;
    TOwnedObject<TSoundSystemProperties> read(NewObject<TSoundSystemProperties>());
    ASSERT_TRUE(LoadStored(read.get(), c.stored)) << c.output;
    EXPECT_EQ(read->AutoDetect, c.autoDetect);
    EXPECT_EQ(read->OutputType, c.output);
  }
  std::string names;
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TSoundSystemPropertyEditorFrame");
}

TEST(SoundSystemProperties, AShortValueFailsAfterWhatItRead) {
  TOwnedObject<TSoundSystemProperties> read(NewObject<TSoundSystemProperties>());
  // The length 7 matches the data, but after the flag only two of the four bytes of the output
  // type are left. The read fails and OutputType keeps its default of 1.
  EXPECT_FALSE(LoadStored(read.get(), {7, 0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(read->OutputType, 1);
  EXPECT_FALSE(LoadStored(read.get(), {}));
  // The sub-chunk claims the output type, the data ends early.
  EXPECT_FALSE(LoadStored(read.get(), {9, 0, 0, 0, 0, 2, 0}));
  EXPECT_EQ(read->OutputType, 1);
}

TEST(SoundSystemProperties, TheUnitsInstanceJoinsTheListAfterInitializationOnce) {
  TSoundSystemProperties* settings = GetSoundSystemProperties();
  ASSERT_NE(settings, nullptr);
  TProgramProperties* list = GetProgramProperties();
  // Called twice on purpose: a second call must find the entry and add no other.
  RegisterSoundSystemProperties();
  RegisterSoundSystemProperties();
  int entries = 0;
  // Counts by class over the whole list, since FindItemByClass returns a single item and would not
  // reveal a duplicate.
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetItem(i)->Properties->ClassType() == ClassOf<TSoundSystemProperties>()) ++entries;
  EXPECT_EQ(entries, 1);
  TPropertiesListItem* item = list->FindItemByClass(ClassOf<TSoundSystemProperties>());
  ASSERT_NE(item, nullptr);
  // The entry points to the very object that GetSoundSystemProperties returns, not to a copy, so a
  // change made through either is seen by both.
  EXPECT_EQ(item->Properties, settings);
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  EXPECT_FALSE(item->OwnsProperties) << "the unit frees its instance";
}
