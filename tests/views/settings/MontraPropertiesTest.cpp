// The settings of the browser's simple slideshow.
#include "views/SettingsTestTools.h"

#include "views/settings/MontraProperties.h"

#include <gtest/gtest.h>

using namespace viewstest;

TEST(MontraProperties, StoredBytesAndRoundTrips) {
  struct Case {
    std::int32_t interval;
    bool paused, transitions, names;
  };
  // The negative and the largest interval come back unchanged: neither saving nor loading limits
  // the value.
  const Case cases[] = {{5, false, true, false}, {1, true, false, true}, {-7, false, false, false},
                        {0x7fffffff, true, true, true}};
  TOwnedObject<TMontraProperties> defaults(NewObject<TMontraProperties>());
  // The length 11 counts its own four bytes and seven of content: the interval 5 as four bytes,
  // low byte first, then one byte each for StartPaused, UseTransitions and ShowFileNames.
  EXPECT_EQ(StoredForm(defaults.get()), (Bytes{11, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0}));
  for (const Case& c : cases) {
    TOwnedObject<TMontraProperties> settings(NewObject<TMontraProperties>());
    settings->Interval = c.interval;
    settings->StartPaused = c.paused;
    settings->UseTransitions = c.transitions;
    settings->ShowFileNames = c.names;
    // Saving and loading are each checked against these hand-built bytes, so an error made the
    // same way in both still shows.
    const Bytes expected =
        TStored().Sub(TStored().I32(c.interval).Bool(c.paused).Bool(c.transitions).Bool(c.names)).Data;
    EXPECT_EQ(StoredForm(settings.get()), expected) << c.interval;
    TOwnedObject<TMontraProperties> read(NewObject<TMontraProperties>());
    ASSERT_TRUE(LoadStored(read.get(), expected));
    EXPECT_EQ(read->Interval, c.interval);
    EXPECT_EQ(read->StartPaused, c.paused);
    EXPECT_EQ(read->UseTransitions, c.transitions);
    EXPECT_EQ(read->ShowFileNames, c.names);
  }
  std::string names;
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TPropertiesMontraEditorFrame");
}

TEST(MontraProperties, ASubChunkBeyondTheDataIsRefusedAndExtraBytesInItAreSkipped) {
  TOwnedObject<TMontraProperties> read(NewObject<TMontraProperties>());
  // The sub-chunk is longer than the data: refused before anything is read.
  EXPECT_FALSE(LoadStored(read.get(), {11, 0, 0, 0, 9, 0, 0, 0, 1}));
  // The length claims 11 bytes and only 9 are there. The 9 stored as interval is complete, but the
  // default stays.
  EXPECT_EQ(read->Interval, 5);
  // A longer sub-chunk followed by more data: the extra bytes are passed over.
  Bytes longer = TStored().Sub(TStored().I32(9).Bool(true).Bool(false).Bool(true).I32(77)).Data;
  ASSERT_TRUE(LoadStored(read.get(), longer));
  EXPECT_EQ(read->Interval, 9);
  EXPECT_TRUE(read->ShowFileNames);
  // The extra number is not kept: what was loaded with a length of 15 is saved with 11.
  EXPECT_EQ(StoredForm(read.get()), TStored().Sub(TStored().I32(9).Bool(true).Bool(false).Bool(true)).Data);
}
