// The language settings: stored bytes and defaults, their place in the
// program-wide list, when they offer the language page, and applying them.
#include "views/LanguageFolderFixture.h"
#include "views/SettingsTestTools.h"

#include "framework/vcl/ClassRegistry.h"
#include "views/settings/LanguagePropertiesUnit.h"

#include <gtest/gtest.h>

using namespace viewstest;

TEST(LanguageProperties, StoredBytesAndTheRoundTrip) {
  struct Case {
    std::uint32_t languageId;
    bool showDialog;
    Bytes stored;
  };
  // The length 9 covers itself, the four bytes of the id and the flag. The id is stored with its
  // lowest byte first: 1038 is 0x040E and becomes 0E 04, 2070 is 0x0816 and becomes 16 08.
  const Case cases[] = {
      {7, true, {9, 0, 0, 0, 7, 0, 0, 0, 1}},  // the defaults
      {9, false, {9, 0, 0, 0, 9, 0, 0, 0, 0}},
      {1038, true, {9, 0, 0, 0, 0x0E, 0x04, 0, 0, 1}},
      {2070, false, {9, 0, 0, 0, 0x16, 0x08, 0, 0, 0}},
      {0xFFFFFFFFu, true, {9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}},  // unsigned: kept whole
  };
  TOwnedObject<TLanguageProperties> defaults(NewObject<TLanguageProperties>());
  EXPECT_EQ(defaults->LanguageId, 7u);
  EXPECT_TRUE(defaults->ShowLanguageDialog);
  for (const Case& c : cases) {
    // Adds the id to each failure message, which would otherwise not tell the case.
    SCOPED_TRACE(c.languageId);
    TOwnedObject<TLanguageProperties> settings(NewObject<TLanguageProperties>());
    settings->LanguageId = c.languageId;
    settings->ShowLanguageDialog = c.showDialog;
    EXPECT_EQ(StoredForm(settings.get()), c.stored);
    TOwnedObject<TLanguageProperties> read(NewObject<TLanguageProperties>());
    // Starts with the opposite flag, so the check after loading passes only if the flag was really
    // read.
    read->ShowLanguageDialog = !c.showDialog;
    ASSERT_TRUE(LoadStored(read.get(), c.stored));
    EXPECT_EQ(read->LanguageId, c.languageId);
    EXPECT_EQ(read->ShowLanguageDialog, c.showDialog);
    // A copy and a reset go through the same data.
    TOwnedObject<TLanguageProperties> copy(NewObject<TLanguageProperties>());
    copy->Assign(settings.get());
    EXPECT_EQ(copy->LanguageId, c.languageId);
    EXPECT_EQ(copy->ShowLanguageDialog, c.showDialog);
    // Done after each case, so that the return to 7 and true is tried from values that differ from
    // them.
    copy->ResetToDefaults();
    EXPECT_EQ(copy->LanguageId, 7u);
    EXPECT_TRUE(copy->ShowLanguageDialog);
  }
}

TEST(LanguageProperties, ShortDataFailsAndKeepsWhatWasRead) {
  TOwnedObject<TLanguageProperties> read(NewObject<TLanguageProperties>());
  // Without any data the read fails and the defaults stay.
  EXPECT_FALSE(LoadStored(read.get(), {}));
  EXPECT_EQ(read->LanguageId, 7u);
  // The sub-chunk claims both fields, the flag is missing.
  EXPECT_FALSE(LoadStored(read.get(), {9, 0, 0, 0, 12, 0, 0, 0}));
  // The length promises nine bytes and eight are there. The id 12 is complete in the data, yet it
  // is not taken over.
  EXPECT_TRUE(read->ShowLanguageDialog);
  EXPECT_EQ(read->LanguageId, 7u) << "a sub-chunk longer than the data gives nothing";
  // The data end inside the id.
  TOwnedObject<TLanguageProperties> other(NewObject<TLanguageProperties>());
  EXPECT_FALSE(LoadStored(other.get(), {9, 0, 0, 0, 12, 0}));
  EXPECT_EQ(other->LanguageId, 7u);
}

TEST(LanguageProperties, TheUnitsInstanceIsInTheListFromTheStartOnce) {
  TLanguageProperties* settings = GetLanguageProperties();
  ASSERT_NE(settings, nullptr);
  // The class can be found by its name, which needs its registration to have run already.
  EXPECT_EQ(GetClass("TLanguageProperties"), ClassOf<TLanguageProperties>());
  TProgramProperties* list = GetProgramProperties();
  ASSERT_NE(list, nullptr);
  // A second registration must find the entry that is there. The loop counts by class and would
  // see a second one.
  RegisterLanguageProperties();
  int entries = 0;
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetItem(i)->Properties->ClassType() == ClassOf<TLanguageProperties>()) ++entries;
  EXPECT_EQ(entries, 1);
  TPropertiesListItem* item = list->FindItemByClass(ClassOf<TLanguageProperties>());
  ASSERT_NE(item, nullptr);
  // The list refers to the same object that GetLanguageProperties returns, so a change through
  // either is seen by both.
  EXPECT_EQ(item->Properties, settings);
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  EXPECT_FALSE(item->OwnsProperties) << "the unit frees its instance";
}

TEST(LanguageProperties, TheLanguagePageOnlyWithSeveralLanguagesAndWhenAllowed) {
  TScopedLanguageFolder languages;
  TOwnedObject<TLanguageProperties> settings(NewObject<TLanguageProperties>());
  TFakeLanguageInfo* info = NewObject<TFakeLanguageInfo>();
  // Holds a reference for the whole test, so the plain pointer above stays valid while Use is
  // switched and the object is set as the language info.
  IPtr<ILanguageInfo> infoHolder(info);
  // Asks again on each call with an empty string, so every expectation sees the present state and
  // nothing left from the one before.
  const auto pages = [&] {
    std::string names;
    settings->GetEditorFrameClassNames(names);
    return names;
  };
  // There is no language info for the first half. Its absence does not forbid the page, as the
  // two-language case below shows.
  SetLanguageInfo(nullptr);
  EXPECT_EQ(pages(), "") << "no language access";
  languages.MakeAccess();
  EXPECT_EQ(pages(), "") << "German alone";
  // German is counted already without a file, so its own file adds no language.
  languages.WriteLanguageFile("Brisvue.DEU.lng", "[X]\nS=Deutsch\n");
  EXPECT_EQ(pages(), "") << "still one language";
  // Written after the access was made, and still noticed: a new file takes effect at the next
  // question without making the access again.
  languages.WriteLanguageFile("Brisvue.ENU.lng", "[X]\nS=English\n");
  EXPECT_EQ(pages(), "TLanguagePropertyEditorFrame");
  // Two languages are still available, so only this flag can take the page away.
  info->Use = false;
  SetLanguageInfo(infoHolder.get());
  EXPECT_EQ(pages(), "") << "the application does not let languages be chosen";
  info->Use = true;
  EXPECT_EQ(pages(), "TLanguagePropertyEditorFrame");
  // The frame class is found by that name.
  ASSERT_NE(settings->GetFirstEditorFrameClass(), nullptr);
  EXPECT_STREQ(settings->GetFirstEditorFrameClass()->ClassName(), "TLanguagePropertyEditorFrame");
  std::string caption;
  // The caption comes back through the argument, as the class names do.
  settings->GetEditorCaption(caption);
  EXPECT_EQ(caption, "Sprache");
}

TEST(LanguageProperties, ApplySwitchesTheLanguageAccess) {
  TScopedLanguageFolder languages;
  TOwnedObject<TLanguageProperties> settings(NewObject<TLanguageProperties>());
  settings->LanguageId = 1033;
  // The id 1033 is set but cannot take effect yet, so the current language must still be German.
  settings->Apply();  // without a language access nothing happens
  EXPECT_EQ(GetLocalizer().GetCurrentLanguage(), GermanLanguageId);
  // The file carries the text for the language being switched to, and the access made next works
  // on this folder.
  languages.WriteLanguageFile("Brisvue.ENU.lng", "[Probe]\nS=English\n");
  languages.MakeAccess();
  settings->Apply();
  EXPECT_EQ(GetLocalizer().GetCurrentLanguage(), 1033);
  // Section and key are joined by a dot, and the second argument is the text used when no
  // translation is found. Getting "English" proves that the file was read.
  EXPECT_EQ(ResourceString("Probe.S", "Deutsch"), "English");
  // Exactly one message: the first Apply, which changed nothing, did not ask.
  ASSERT_EQ(languages.Messages.size(), 1u) << "the user is asked to restart";
}
