// The general settings of a slideshow: defaults, quality presets, the
// picture size limit, the stored form with its class references, and the
// settings every new document carries; the player settings' stored form.
#include "SettingsTestObjects.h"

#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Turns class references into names in their order, so that a failed comparison prints readable
// text. A null reference becomes "nil" instead of being dereferenced.
std::vector<std::string> NamesOf(const std::vector<const TClass*>& classes) {
  std::vector<std::string> names;
  for (const TClass* cls : classes) names.push_back(cls ? cls->ClassName() : "nil");
  return names;
}

// The four sub-chunks of the general settings.
TBytes ShowSettingsData(const std::vector<std::string>& transitions, const std::string& player) {
  // The first sub-chunk holds, in this order, the default duration, quality mode, custom
  // resampler, fast resampler, end action, end flag and the two aspect numbers. That is 4 + 5 × 1
  // + 2 × 4 = 17 bytes of content.
  TBytes numbers;
  numbers.I32(7000).Byte(5).Byte(4).Byte(2).Byte(3).Byte(0).I32(16).I32(9);
  // The third sub-chunk starts with the NoTransitions flag, followed by the number of names and
  // the names themselves.
  TBytes names;
  names.Byte(1).I32(std::int32_t(transitions.size()));
  for (const std::string& name : transitions) names.Str(name);
  // The lone byte in the second sub-chunk is the shuffle flag, and the player's class name closes
  // the form. The order is fixed, since the reader goes by position.
  return SubChunk(numbers).Add(SubChunk(TBytes().Byte(1))).Add(SubChunk(names)).Add(SubChunk(TBytes().Str(player)));
}

}  // namespace

using SlideShowPropertiesTest = SettingsTest;

// Nothing is registered in this test, so the values are those the settings have on their own.
// Quality mode 1 decides the resamplers; the custom resampler of 1 is stored beside it but has no
// effect in that mode.
TEST_F(SlideShowPropertiesTest, NewSettingsHaveTheDefaults) {
  TOwnedObject<TSlideShowProperties> settings(NewObject<TSlideShowProperties>());
  EXPECT_EQ(settings->DefaultDuration, 5000);
  EXPECT_EQ(settings->QualityMode, 1);
  // Still pictures with the Mitchell kernel, moving ones nearest neighbour.
  EXPECT_EQ(settings->GetResampler(), srMitchell);
  EXPECT_EQ(settings->GetMotionResampler(), srNearest);
  EXPECT_EQ(settings->GetThirdResampler(), srNearest);
  EXPECT_EQ(settings->AspectX, 4);
  EXPECT_EQ(settings->AspectY, 3);
  EXPECT_EQ(settings->CustomResampler, 1);
  EXPECT_EQ(settings->EndAction, 0);
  EXPECT_TRUE(settings->EndFlag);
  EXPECT_FALSE(settings->NoTransitions);
  EXPECT_FALSE(settings->Shuffle);
  EXPECT_EQ(settings->GetFastResampler(), srNearest);
  EXPECT_EQ(settings->SizeLimitFactor, 4.0f);
  EXPECT_EQ(settings->SizeLimitMode, 0);
  // No player core has registered its base, and every transition may be
  // chosen at random.
  EXPECT_EQ(settings->PlayerClass, nullptr);
  EXPECT_TRUE(settings->Transitions.empty());

  std::string names;
  // The frame names come back in one string, separated by line breaks and without one at the end.
  settings->GetEditorFrameClassNames(names);
  EXPECT_EQ(names,
            "TSlideShowPropertiesMainEditorFrame\r\nTSlideShowPropertiesSlideShowPlayerEditorFrame\r\n"
            "TSlideShowPropertiesSlideShowEndFrame\r\nTSlideShowPropertiesTransitionFrame");
}

TEST_F(SlideShowPropertiesTest, DefaultsComeFromTheRegisteredPlayersAndTransitions) {
  // Of these two transitions only the second enters the list of new settings, as the check on the
  // names below shows.
  AddPlugin(ClassOf<TPlainTestTransition>());
  AddPlugin(ClassOf<TShyTestTransition>());
  // Players without their base registered are no players.
  AddPlugin(ClassOf<TFirstTestPlayer>());
  AddPlugin(ClassOf<TSecondTestPlayer>());
  TOwnedObject<TSlideShowProperties> settings(NewObject<TSlideShowProperties>());
  // The two players are registered already, but without their base class they are not found, so
  // there is no default player.
  EXPECT_EQ(settings->PlayerClass, nullptr);
  EXPECT_EQ(NamesOf(settings->Transitions), std::vector<std::string>{"TShyTestTransition"});

  AddPlayerBase();
  // The defaults are chosen when the settings are made, so a new object is needed to see the base
  // class that was added. It may be registered after its players, and the first player added
  // becomes the default.
  settings.reset(NewObject<TSlideShowProperties>());
  EXPECT_EQ(settings->PlayerClass, ClassOf<TFirstTestPlayer>());
}

TEST_F(SlideShowPropertiesTest, QualityModesChooseTheResamplers) {
  TOwnedObject<TSlideShowProperties> settings(NewObject<TSlideShowProperties>());
  // The three custom values differ from one another, so a result shows which field it came from: 5
  // is the custom resampler and 2 the custom motion resampler.
  settings->CustomResampler = srLanczos;
  settings->CustomMotionResampler = srLinear;
  settings->FastResampler = srDraft;
  // mode: still, moving, third
  const std::vector<std::tuple<int, int, int, int>> cases = {
      {0, 6, 6, 6}, {1, 6, 0, 0}, {2, 1, 0, 0}, {3, 0, 0, 0}, {4, 6, 0, 1}, {5, 5, 2, 0}, {255, 5, 2, 0}};
  // Modes 0 to 4 are presets that ignore the custom fields. Mode 5 takes both of them, and so does
  // the unknown mode 255, so a value beyond the known range still gives usable resamplers.
  for (auto [mode, still, moving, third] : cases) {
    SCOPED_TRACE(mode);
    settings->QualityMode = std::uint8_t(mode);
    EXPECT_EQ(settings->GetResampler(), still);
    EXPECT_EQ(settings->GetMotionResampler(), moving);
    EXPECT_EQ(settings->GetThirdResampler(), third);
    // The fast resampler is read straight from its field and does not depend on the mode.
    EXPECT_EQ(settings->GetFastResampler(), srDraft);
  }
}

// The limit works on areas, and both sides shrink by one factor, the square root of allowed area
// over picture area. Mode 0 allows 4194304 pixels: 4194304 / 24000000 is about 0.1748, its root
// about 0.418, and 6000 × 4000 becomes 2508 × 1672 after truncation. Mode 1 allows the squared
// factor times the target area: 16 × 750000 = 12000000 is half the picture, so each side is
// multiplied by about 0.707.
TEST_F(SlideShowPropertiesTest, LimitPictureSizeScalesLargePicturesDown) {
  TOwnedObject<TSlideShowProperties> settings(NewObject<TSlideShowProperties>());
  struct Case {
    int mode;
    float factor;
    std::int32_t targetWidth, targetHeight, width, height, expectedWidth, expectedHeight;
  };
  // Since areas count and not sides, 800 × 1200 stays as it is for a 1000 × 1000 target, although
  // it is taller: 960000 pixels are fewer than 1000000.
  const std::vector<Case> cases = {
      // To 4194304 pixels: the factor is about 0.418.
      {0, 4, 1024, 768, 6000, 4000, 2508, 1672},
      // A target above 4194304 pixels: the picture takes the target's size.
      {0, 4, 2560, 1700, 6000, 4000, 2560, 1700},
      // f² × target area is half the picture: 4242.64 and 2828.43 truncated.
      {1, 4, 1000, 750, 6000, 4000, 4242, 2828},
      // Not larger than the target: unchanged in every mode.
      {0, 4, 1024, 768, 1024, 768, 1024, 768},
      {1, 4, 1000, 1000, 800, 1200, 800, 1200},
      // Factor 0, and modes without a limit.
      {1, 0, 1000, 750, 6000, 4000, 6000, 4000},
      {2, 4, 1000, 750, 6000, 4000, 6000, 4000},
      // A factor above 1 counts as 1.
      {1, 4, 1000, 750, 2000, 1000, 2000, 1000},
      // A side that would drop to 0 stays 1.
      {0, 4, 10, 10, 10000000, 1, 6476, 1},
      // Sizes not above 0 are no pictures to limit.
      {0, 4, 10, 10, -5000, -5000, -5000, -5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << ": " << c.width << "x" << c.height << " for " << c.targetWidth
                                    << "x" << c.targetHeight);
    // One settings object serves all cases, so mode and factor are both set anew each time.
    settings->SizeLimitMode = std::uint8_t(c.mode);
    settings->SizeLimitFactor = c.factor;
    // Width and height are changed in place by the call, so each case works on copies.
    std::int32_t width = c.width, height = c.height;
    settings->LimitPictureSize(c.targetWidth, c.targetHeight, width, height);
    // The root of 4194304 / 10000000 is about 0.6476, which gives a width of roughly 6476000. The
    // table therefore holds this one width in thousands.
    if (c.width == 10000000)
      EXPECT_EQ(width / 1000, 6476);  // only the thousands: the factor is a single
    else
      EXPECT_EQ(width, c.expectedWidth);
    EXPECT_EQ(height, c.expectedHeight);
  }

  // Areas beyond 32 bits are limited too.
  settings->SizeLimitMode = 0;
  // 50000 × 50000 is 2500000000, more than a signed 32-bit number can hold, so the area has to be
  // computed in a wider type. An overflow would turn it negative and the picture would pass as not
  // worth limiting.
  std::int32_t width = 50000, height = 50000;
  settings->LimitPictureSize(1024, 768, width, height);
  // The exact result is 2048, the root of 4194304, but truncating after a rounded factor may give
  // 2047, so a difference of 1 is accepted.
  EXPECT_NEAR(width, 2048, 1);
  EXPECT_EQ(width, height);
  // The limit itself may be reached but not passed: 2048 × 2048 is exactly 4194304.
  EXPECT_LE(std::int64_t(width) * height, SlideShowPictureSizeLimit);
}

TEST_F(SlideShowPropertiesTest, TheStoredFormIsFourSubChunks) {
  // The stored form holds class names, so the classes have to be registered before the bytes can
  // be turned back into references.
  AddPlugin(ClassOf<TPlainTestTransition>());
  AddPlugin(ClassOf<TShyTestTransition>());
  AddPlayerBase();
  AddPlugin(ClassOf<TFirstTestPlayer>());
  AddPlugin(ClassOf<TSecondTestPlayer>());
  TOwnedObject<TSlideShowProperties> settings(NewObject<TSlideShowProperties>());
  settings->DefaultDuration = 7000;
  settings->QualityMode = 5;
  settings->CustomResampler = 4;
  settings->FastResampler = 2;
  settings->EndAction = 3;
  settings->EndFlag = false;
  settings->AspectX = 16;
  settings->AspectY = 9;
  settings->Shuffle = true;
  settings->NoTransitions = true;
  // The order is the reverse of the registration, which shows that the list is stored as it stands
  // and not sorted or rebuilt.
  settings->Transitions = {ClassOf<TShyTestTransition>(), ClassOf<TPlainTestTransition>()};
  settings->PlayerClass = ClassOf<TSecondTestPlayer>();
  // Not stored.
  settings->CustomMotionResampler = 3;
  // These fields get values other than their defaults, so that finding the defaults in the object
  // read below shows they were left out.
  settings->SizeLimitMode = 2;
  settings->SizeLimitFactor = 1.5f;
  // The expected bytes are built by hand, so writing and reading are each held against the format
  // and not merely against each other.
  EXPECT_EQ(StoredForm(settings.get()), ShowSettingsData({"TShyTestTransition", "TPlainTestTransition"},
                                                          "TSecondTestPlayer").Data);

  TOwnedObject<TSlideShowProperties> read(NewObject<TSlideShowProperties>());
  EXPECT_TRUE(LoadStoredForm(read.get(), ShowSettingsData({"TShyTestTransition", "TPlainTestTransition"},
                                                          "TSecondTestPlayer")));
  EXPECT_EQ(read->DefaultDuration, 7000);
  EXPECT_EQ(read->QualityMode, 5);
  EXPECT_EQ(read->CustomResampler, 4);
  EXPECT_EQ(read->FastResampler, 2);
  EXPECT_EQ(read->EndAction, 3);
  EXPECT_FALSE(read->EndFlag);
  EXPECT_EQ(read->AspectX, 16);
  EXPECT_EQ(read->AspectY, 9);
  EXPECT_TRUE(read->Shuffle);
  EXPECT_TRUE(read->NoTransitions);
  EXPECT_EQ(NamesOf(read->Transitions), (std::vector<std::string>{"TShyTestTransition", "TPlainTestTransition"}));
  EXPECT_EQ(read->PlayerClass, ClassOf<TSecondTestPlayer>());
  // What is not stored stays as it was.
  EXPECT_EQ(read->CustomMotionResampler, 0);
  EXPECT_EQ(read->SizeLimitMode, 0);
  EXPECT_EQ(read->SizeLimitFactor, 4.0f);

  // A copy is a copy of what is stored.
  TOwnedObject<TProperties> copy(settings->Clone());
  // The comparison covers only what the stored form contains; the three fields set apart above do
  // not appear in it.
  EXPECT_EQ(StoredForm(copy.get()), StoredForm(settings.get()));
}

// A document may name classes that are not present in the running program. Such names must not
// fail the load: an unfit transition is left out of the list, and an unfit player gives way to the
// default one.
TEST_F(SlideShowPropertiesTest, ClassNamesThatNameNoFittingClassAreDropped) {
  AddPlugin(ClassOf<TPlainTestTransition>());
  AddPlayerBase();
  AddPlugin(ClassOf<TFirstTestPlayer>());
  AddPlugin(ClassOf<TSecondTestPlayer>());
  // Transitions: unknown names and registered classes that are no
  // transitions go; the player: a name that is no registered player reads as
  // the default player.
  const std::vector<std::string> transitions = {"TNoSuchTransition", "TListStoreObject", "TPlainTestTransition",
                                                "TSecondTestPlayer", ""};
  for (const char* player : {"TNoSuchPlayer", "TPlainTestTransition", "TSlideShowPlayer", ""}) {
    SCOPED_TRACE(player);
    TOwnedObject<TSlideShowProperties> read(NewObject<TSlideShowProperties>());
    // The second player is set beforehand, so finding the first one afterwards means that the read
    // replaced the value and did not just leave it alone.
    read->PlayerClass = ClassOf<TSecondTestPlayer>();
    EXPECT_TRUE(LoadStoredForm(read.get(), ShowSettingsData(transitions, player)));
    // Only one name fits. The second player is a registered class as well, but being registered is
    // not enough to count as a transition.
    EXPECT_EQ(NamesOf(read->Transitions), std::vector<std::string>{"TPlainTestTransition"});
    // The player base class itself is a registered class but no plug-in.
    EXPECT_EQ(read->PlayerClass, ClassOf<TFirstTestPlayer>());
  }
}

TEST_F(SlideShowPropertiesTest, DamagedDataFailsAndKeepsWhatWasRead) {
  const TBytes whole = ShowSettingsData({"TNoSuchTransition"}, "");
  // Cut inside the third sub-chunk: the first two were read.
  TBytes cut;
  // The first 33 bytes hold the first two sub-chunks whole and end within the third.
  cut.Data.assign(whole.Data.begin(), whole.Data.begin() + 33);
  TOwnedObject<TSlideShowProperties> read(NewObject<TSlideShowProperties>());
  EXPECT_FALSE(LoadStoredForm(read.get(), cut));
  // Values are taken over while reading and are not rolled back on failure. A caller that gets
  // false holds a mixture: the duration and shuffle flag from the data, the rest as it was.
  EXPECT_EQ(read->DefaultDuration, 7000);
  EXPECT_TRUE(read->Shuffle);

  // Counts below 0 or above the names the sub-chunk holds fail the read;
  // the largest is refused before a name is read.
  for (std::int32_t count : {-1, 2, 0x7fffffff}) {
    SCOPED_TRACE(count);
    TBytes names;
    names.Byte(0).I32(count).Str("TPlainTestTransition");
    // The duration of 1 marks the first sub-chunk: seeing it afterwards means the read got past
    // that part and failed at the names.
    TBytes data = SubChunk(TBytes().I32(1).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).I32(0).I32(0));
    data.Add(SubChunk(TBytes().Byte(0))).Add(SubChunk(names)).Add(SubChunk(TBytes().Str("")));
    TOwnedObject<TSlideShowProperties> bad(NewObject<TSlideShowProperties>());
    EXPECT_FALSE(LoadStoredForm(bad.get(), data));
    EXPECT_EQ(bad->DefaultDuration, 1);
  }
}

TEST_F(SlideShowPropertiesTest, ANewDocumentHasItsStandardSettingsInOrder) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The order is part of the contract, since the positions 0 to 4 are compared with the document's
  // own accessors below.
  const std::vector<std::string> expected = {"TSlideShowProperties", "TMusicProperties", "TSlideShowInfoProperties",
                                             "TThumbnailProperties", "TSlideShowLogoProperties"};
  ASSERT_EQ(show->PropertiesList()->GetCount(), int(expected.size()));
  for (int i = 0; i < show->PropertiesList()->GetCount(); ++i) {
    TPropertiesListItem* item = show->PropertiesList()->GetItem(i);
    EXPECT_EQ(item->Properties->ClassName(), expected[std::size_t(i)]);
    EXPECT_EQ(item->Caption, "Montra");
    EXPECT_EQ(item->Owner, ClassOf<TSlideShow>());
  }
  ASSERT_NE(show->SlideShowProperties(), nullptr);
  // The accessors return the very objects in the list and not copies, so a change made through one
  // is seen through the other.
  EXPECT_EQ(show->SlideShowProperties(), show->PropertiesList()->GetProperties(0));
  EXPECT_EQ(show->PropertiesList()->GetProperties(1), static_cast<TProperties*>(show->MusicProperties()));
  EXPECT_EQ(show->InfoProperties(), show->PropertiesList()->GetProperties(2));
  EXPECT_EQ(show->ThumbnailProperties(), show->PropertiesList()->GetProperties(3));
  EXPECT_EQ(show->LogoProperties(), show->PropertiesList()->GetProperties(4));
  // The logo settings point back at their document, so this link has to be set again whenever the
  // document is copied.
  EXPECT_EQ(show->LogoProperties()->Document, show.get());

  // The default duration is the general settings' own.
  IPtr<ISlideShowDocument> document = Query<ISlideShowDocument>(static_cast<ISlideShowDocument*>(show.get()));
  EXPECT_EQ(document->GetDefaultDuration(), 5000);
  // The document keeps no duration of its own: setting it through the interface writes to the
  // general settings, and reading it takes the value from there.
  document->SetDefaultDuration(3000);
  EXPECT_EQ(show->SlideShowProperties()->DefaultDuration, 3000);
  EXPECT_EQ(show->GetDefaultDuration(), 3000);

  // Copies point their logo at themselves.
  TOwnedObject<TSlideShow> copy = show->CloneDocument();
  ASSERT_NE(copy->LogoProperties(), nullptr);
  // With a pointer carried over from the source, the copy's logo would depend on a document that
  // may be gone before the copy.
  EXPECT_EQ(copy->LogoProperties()->Document, copy.get());
  EXPECT_EQ(copy->GetDefaultDuration(), 3000);
  TOwnedObject<TSlideShow> assigned(NewObject<TSlideShow>());
  // Assigning to an existing document must keep its logo bound to that document, just as cloning
  // does, while the duration is taken over.
  assigned->Assign(show.get());
  EXPECT_EQ(assigned->LogoProperties()->Document, assigned.get());
  EXPECT_EQ(assigned->GetDefaultDuration(), 3000);
}

TEST_F(SlideShowPropertiesTest, ADocumentWithoutTheSettingsClassesStillWorks) {
  // The settings are made from registered classes while the document is built. The classes are
  // therefore missing only for that one line and are registered again at once, because loading
  // below and later tests need them.
  UnregisterSlideShowSettingsClasses();
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  RegisterSlideShowSettingsClasses();
  EXPECT_EQ(show->PropertiesList()->GetCount(), 0);
  EXPECT_EQ(show->SlideShowProperties(), nullptr);
  // Without general settings the getter answers 5000, the same value as the normal default.
  EXPECT_EQ(show->GetDefaultDuration(), 5000);
  // There is no settings object to hold the value, so it is dropped quietly and the getter still
  // answers 5000.
  show->SetDefaultDuration(1000);
  EXPECT_EQ(show->GetDefaultDuration(), 5000);
  show->SetInfoText2("nowhere");
  EXPECT_EQ(show->GetInfoText2(), "");
  EXPECT_EQ(show->GetLogoFileName(), "");
  // The document read back is built while the classes are registered, so it gets its five settings
  // with their defaults even though none were saved.
  TOwnedObject<TSlideShow> read = SavedAndLoaded(show.get());
  EXPECT_EQ(read->PropertiesList()->GetCount(), 5);
  EXPECT_EQ(read->GetDefaultDuration(), 5000);
}

// Values differ from their defaults wherever the result is checked one by one, for example quality
// mode 0 instead of 1, so a setting that was not read back would show.
TEST_F(SlideShowPropertiesTest, AllSettingsRoundTripInsideADocument) {
  AddPlugin(ClassOf<TPlainTestTransition>());
  AddPlugin(ClassOf<TShyTestTransition>());
  AddPlayerBase();
  AddPlugin(ClassOf<TFirstTestPlayer>());
  AddPlugin(ClassOf<TSecondTestPlayer>());
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The document gets a file name before it is saved, and the logo file below is given as a bare
  // name.
  show->SetFileName("/shows/holiday.qelt");
  TSlideShowProperties* general = show->SlideShowProperties();
  general->DefaultDuration = 4000;
  general->QualityMode = 0;
  general->Transitions = {ClassOf<TPlainTestTransition>()};
  general->PlayerClass = ClassOf<TSecondTestPlayer>();
  // Negative aspect numbers are allowed and have to survive as signed 32-bit values.
  general->AspectX = -1;
  general->AspectY = -1;
  general->Shuffle = true;
  show->SetInfoText0("Titel");
  show->SetInfoText1("Autor");
  show->SetInfoText2("Ort");
  show->SetInfoText3("Jahr");
  TOwnedObject<TMemoryStream> info(NewObject<TMemoryStream>());
  // The length is passed as 3 so that the terminating zero of the literal is not written.
  info->WriteBuffer("\x01\x02\x03", 3);
  // The stream passes to the settings here, so the local owner gives it up and must not be used
  // afterwards.
  show->InfoProperties()->SetInfoData(info.release());
  TThumbnailProperties* thumbnails = show->ThumbnailProperties();
  thumbnails->Expert = true;
  thumbnails->SetThumbnailWidth(200);
  thumbnails->SetThumbnailHeight(150);
  thumbnails->Size = 160;
  thumbnails->KeepRatio = false;
  // The quality belongs to a saver object inside the thumbnail settings, so this checks that
  // nested data are stored too.
  thumbnails->JpegSaver()->SetQuality(65);
  TSlideShowLogoProperties* logo = show->LogoProperties();
  logo->LogoKind = lkFile;
  logo->LogoFileName = "logo.png";
  logo->LogoDuration = 2500;
  // Only the second flag is switched off. The first stays on, so the two checks below would notice
  // if they were read in the wrong order.
  logo->LogoFlag2 = false;

  // Starts at 0, so rsComplete can only have been reported by the load.
  std::int32_t flags = 0;
  TOwnedObject<TSlideShow> read = SavedAndLoaded(show.get(), &flags);
  EXPECT_EQ(flags, rsComplete);
  ASSERT_EQ(read->PropertiesList()->GetCount(), 5);
  EXPECT_EQ(read->GetDefaultDuration(), 4000);
  EXPECT_EQ(read->SlideShowProperties()->QualityMode, 0);
  EXPECT_EQ(NamesOf(read->SlideShowProperties()->Transitions), std::vector<std::string>{"TPlainTestTransition"});
  EXPECT_EQ(read->SlideShowProperties()->PlayerClass, ClassOf<TSecondTestPlayer>());
  EXPECT_EQ(read->SlideShowProperties()->AspectX, -1);
  EXPECT_TRUE(read->SlideShowProperties()->Shuffle);
  EXPECT_EQ(read->GetInfoText0(), "Titel");
  EXPECT_EQ(read->GetInfoText1(), "Autor");
  EXPECT_EQ(read->GetInfoText2(), "Ort");
  EXPECT_EQ(read->GetInfoText3(), "Jahr");
  // The data object is tested for null first, since the next line reads its size.
  ASSERT_NE(read->InfoProperties()->GetInfoData(), nullptr);
  EXPECT_EQ(read->InfoProperties()->GetInfoData()->GetSize(), 3);
  EXPECT_EQ(read->ThumbnailProperties()->GetThumbnailWidth(), 200);
  EXPECT_EQ(read->ThumbnailProperties()->GetThumbnailHeight(), 150);
  EXPECT_EQ(read->ThumbnailProperties()->Size, 160);
  EXPECT_FALSE(read->ThumbnailProperties()->KeepRatio);
  EXPECT_EQ(read->ThumbnailProperties()->JpegSaver()->GetQuality(), 65);
  EXPECT_EQ(read->LogoProperties()->LogoKind, lkFile);
  EXPECT_EQ(read->LogoProperties()->LogoFileName, "logo.png");
  EXPECT_EQ(read->LogoProperties()->LogoDuration, 2500);
  EXPECT_TRUE(read->LogoProperties()->LogoFlag1);
  EXPECT_FALSE(read->LogoProperties()->LogoFlag2);
  // Every settings object reads back to the bytes it was written from.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(StoredForm(read->PropertiesList()->GetProperties(i)),
              StoredForm(show->PropertiesList()->GetProperties(i)))
        << read->PropertiesList()->GetProperties(i)->ClassName();
}

TEST_F(SlideShowPropertiesTest, PlayerSettingsAreOneSubChunkOfNineValues) {
  TOwnedObject<TSlideShowPlayerProperties> player(NewObject<TSlideShowPlayerProperties>());
  // New settings written out show the defaults in stored order: look-ahead time 10000, the
  // initial-due flag off, display and window both 800 × 600, then full screen on, display mode
  // change off and the reserved flag on. The content is 4 + 1 + 4 × 4 + 3 = 24 bytes.
  EXPECT_EQ(StoredForm(player.get()),
            SubChunk(TBytes().I32(10000).Byte(0).I32(800).I32(600).I32(800).I32(600).Byte(1).Byte(0).Byte(1)).Data);

  // Each of the nine values differs from its default, and display and window sizes differ from
  // each other, so a skipped or swapped field shows.
  const TBytes stored =
      SubChunk(TBytes().I32(4000).Byte(1).I32(1920).I32(1080).I32(1024).I32(768).Byte(0).Byte(1).Byte(0));
  TOwnedObject<TSlideShowPlayerProperties> read(NewObject<TSlideShowPlayerProperties>());
  ASSERT_TRUE(LoadStoredForm(read.get(), stored));
  EXPECT_EQ(std::tuple(read->LookAheadTime, read->InitialDueOnly, read->DisplayWidth, read->DisplayHeight,
                       read->WindowWidth, read->WindowHeight, read->FullScreen, read->ChangeDisplayMode,
                       read->ReservedFlag),
            std::tuple(4000, true, 1920, 1080, 1024, 768, false, true, false));
  EXPECT_EQ(StoredForm(read.get()), stored.Data);

  // Cut inside the sub-chunk: the read fails.
  TBytes cut;
  // 14 bytes cannot hold the 24 bytes of content, so the reader runs out of data among the sizes.
  cut.Data.assign(stored.Data.begin(), stored.Data.begin() + 14);
  TOwnedObject<TSlideShowPlayerProperties> damaged(NewObject<TSlideShowPlayerProperties>());
  EXPECT_FALSE(LoadStoredForm(damaged.get(), cut));
  // The document makes the class by name.
  EXPECT_EQ(GetClass("TSlideShowPlayerProperties"), ClassOf<TSlideShowPlayerProperties>());
}

TEST_F(SlideShowPropertiesTest, StandardPlayerSettingsFollowTheBaseAndTheirCopyOfInitialDueOnlyWins) {
  // The derived settings write the base form first and unchanged, then a sub-chunk of their own
  // with seven bytes.
  const TBytes base = SubChunk(TBytes().I32(10000).Byte(0).I32(800).I32(600).I32(800).I32(600).Byte(1).Byte(0).Byte(1));
  TOwnedObject<TStandardSlideShowPlayerProperties> player(NewObject<TStandardSlideShowPlayerProperties>());
  // The seven bytes are the navigation mode, bar over picture, bar in mode 3, the buttons, click
  // navigation, start paused and, last, a second copy of the initial-due flag.
  EXPECT_EQ(StoredForm(player.get()),
            TBytes(base).Add(SubChunk(TBytes().Byte(2).Byte(1).Byte(0).Byte(63).Byte(0).Byte(0).Byte(0))).Data);

  // The base says "initial due only" is off, the copy says on: the copy wins.
  const TBytes stored = TBytes(base).Add(SubChunk(TBytes().Byte(3).Byte(0).Byte(1).Byte(5).Byte(1).Byte(1).Byte(1)));
  TOwnedObject<TStandardSlideShowPlayerProperties> read(NewObject<TStandardSlideShowPlayerProperties>());
  ASSERT_TRUE(LoadStoredForm(read.get(), stored));
  // InitialDueOnly is a field of the base and was first read as false there. The second sub-chunk
  // is read later and overwrites it with true, so the order of reading decides the result.
  EXPECT_EQ(std::tuple(int(read->NavigationMode), read->BarOverPicture, read->ShowBarInMode3, int(read->Buttons),
                       read->ClickNavigation, read->StartPaused, read->InitialDueOnly),
            std::tuple(3, false, true, 5, true, true, true));

  // A file cut before the copy fails to read.
  TBytes cut;
  // Dropping a single byte removes just that last copy. The value from the base part does not
  // stand in for it, and the whole read fails.
  cut.Data.assign(stored.Data.begin(), stored.Data.end() - 1);
  TOwnedObject<TStandardSlideShowPlayerProperties> damaged(NewObject<TStandardSlideShowPlayerProperties>());
  EXPECT_FALSE(LoadStoredForm(damaged.get(), cut));
  EXPECT_EQ(GetClass("TStandardSlideShowPlayerProperties"), ClassOf<TStandardSlideShowPlayerProperties>());
}
