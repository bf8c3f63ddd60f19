// The import of slideshow files of the older generation: golden files of
// every version written from the old byte layout, the mapping tables, the
// player settings, damaged files, and the imported document saved and read
// back as today's version.
#include "OldSlideShowWriter.h"

#include "framework/TempFolder.h"

#include "framework/Plugins.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/SystemColors.h"
#include "slideshow/ImportOldSlideShow.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowInfoProperties.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/TransitionPlugin.h"
#include "slideshow/VectorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using oldshow::TOldDetails;
using oldshow::TOldPicture;
using oldshow::TOldSettings;
using oldshow::TOldSlideShowWriter;
using oldshow::WriteGoldenOldSlideShow;

// The outcome of one import. Result starts at -1 to stand for "not run yet". Show owns the
// document, so picture pointers taken from it are valid only while this value lives.
struct TImported {
  std::int32_t Result = -1;
  TOwnedObject<TSlideShow> Show;
};

// Writes the writer's bytes to a file in the folder and imports that file. A value in keep cuts
// the file to that many bytes, which is how the truncated cases are made. The name is fixed, so a
// second call with the same folder replaces the first file.
TImported ImportOld(TOldSlideShowWriter& writer, const TTempFolder& folder, std::optional<std::size_t> keep = {}) {
  TImported imported;
  const std::string path = writer.SaveTo(folder / "alt.qel", keep);
  imported.Result = ImportOldSlideShow(path, imported.Show);
  return imported;
}

// A missing item or one of another class is recorded as a failure, but the cast is made
// regardless. Callers therefore assert the import result or the object count before they ask for a
// picture.
TPicTextSoundCompositeSlideShowObject* OldPicture(TSlideShow* show, int index) {
  TSlideShowObject* obj = show->Objects()->Items(index);
  EXPECT_TRUE(obj && obj->InheritsFrom(ClassOf<TPicTextSoundCompositeSlideShowObject>()));
  return static_cast<TPicTextSoundCompositeSlideShowObject*>(obj);
}

// Naming the base class in the call bypasses virtual dispatch, so this gives the base's duration
// even where a derived class overrides GetDuration.
std::int32_t OldPictureDuration(TPicTextSoundCompositeSlideShowObject* picture) {
  return picture->TPlayableSlideShowObject::GetDuration();
}

// The edges pass from long double to double and may be shifted by sums on the way, so they are
// compared within a tolerance and not for equality.
void ExpectOldImportRect(const TDoubleRect& rect, double left, double top, double right, double bottom) {
  EXPECT_NEAR(rect.Left, left, 1e-6);
  EXPECT_NEAR(rect.Top, top, 1e-6);
  EXPECT_NEAR(rect.Right, right, 1e-6);
  EXPECT_NEAR(rect.Bottom, bottom, 1e-6);
}

// Gives null for a picture without a transition, so "no transition" can be compared like any
// class.
const TClass* OldTransitionClassOf(TPicTextSoundCompositeSlideShowObject* picture) {
  return picture->GetTransition() ? picture->GetTransition()->ClassType() : nullptr;
}

// What WriteGoldenOldSlideShow's file must give. A document read back from
// today's form has ScaleToLayout True (the bitmap object's reader ignores
// the stored value), so that is checked only on the import itself.
void ExpectGoldenDocument(TSlideShow* show, std::int32_t version, bool longPart, bool readBack) {
  // The same checks run twice for each file, and this label tells which pass failed.
  SCOPED_TRACE(readBack ? "read back" : "imported");
  // Version 511 never has the longer settings part, whatever longPart says, so both of its runs
  // expect the defaults.
  const bool longForm = version >= 512 && longPart;
  const bool indexed = version <= 513;
  // An untouched document supplies the expected values for settings the file does not carry, so a
  // changed default needs no edit here.
  TOwnedObject<TSlideShow> fresh(NewObject<TSlideShow>());

  TSlideShowProperties* settings = show->SlideShowProperties();
  EXPECT_EQ(settings->DefaultDuration, 4000);
  EXPECT_TRUE(settings->Shuffle);
  EXPECT_TRUE(settings->NoTransitions);
  // Without the longer part the end action stays 0 and EndFlag is set. With it, the action is 3
  // and the flag is cleared.
  EXPECT_EQ(settings->EndAction, longForm ? 3 : 0);
  EXPECT_EQ(settings->EndFlag, !longForm);
  TMusicProperties* music = show->MusicProperties();
  EXPECT_FALSE(music->MusicEnabled);
  EXPECT_FALSE(music->LoopPlayList);
  // This has to stop the test on a mismatch, since the next lines fetch items 0 and 1.
  ASSERT_EQ(music->PlayList->GetCount(), 2);
  EXPECT_EQ(music->PlayList->GetItem(0)->FileName, "C:\\Musik\\eins.mp3");
  EXPECT_EQ(music->PlayList->GetItem(1)->FileName, "zwei.ogg");
  TSlideShowLogoProperties* logo = show->LogoProperties();
  EXPECT_EQ(logo->LogoFileName, longForm ? "logo.png" : "");
  EXPECT_EQ(logo->LogoKind, longForm ? std::uint8_t(lkFile) : fresh->LogoProperties()->LogoKind);
  EXPECT_EQ(logo->LogoDuration, longForm ? 2500 : fresh->LogoProperties()->LogoDuration);
  EXPECT_EQ(show->ThumbnailProperties()->Width, longForm ? 160 : fresh->ThumbnailProperties()->Width);
  EXPECT_EQ(show->ThumbnailProperties()->Height, longForm ? 120 : fresh->ThumbnailProperties()->Height);
  TSlideShowInfoProperties* info = show->InfoProperties();
  EXPECT_EQ(info->InfoText1, "Titel");
  EXPECT_EQ(info->InfoText2, "Autor");
  EXPECT_EQ(info->InfoText3, "Dritter Text");
  ASSERT_NE(info->GetInfoData(), nullptr);
  ASSERT_EQ(info->GetInfoData()->GetSize(), 4);
  // The block is raw bytes with no terminating zero, so the length is given explicitly. The two
  // assertions before this guard the pointer and the four bytes read.
  EXPECT_EQ(std::string(static_cast<const char*>(static_cast<TMemoryStream*>(info->GetInfoData())->Memory()), 4),
            "DATA");

  ASSERT_EQ(show->Objects()->GetCount(), 2);
  TPicTextSoundCompositeSlideShowObject* first = OldPicture(show, 0);
  EXPECT_EQ(first->GetStoredName(), "bild.jpg");
  EXPECT_EQ(first->GetCaption(), "Am Strand");
  EXPECT_TRUE(first->GetActive());
  EXPECT_TRUE(first->GetScaleToLayout());
  EXPECT_FALSE(first->GetKeepAspect());
  EXPECT_TRUE(first->GetShowCaption());
  EXPECT_EQ(first->GetBackgroundColor(), 0xFF996633u);
  TVectorText* caption = first->GetCaptionRenderer();
  EXPECT_EQ(caption->Alignment, vtaLeft);
  EXPECT_EQ(first->GetCaptionPlacement(), cpCaptionRect);
  ExpectOldImportRect(first->GetCaptionRect(), 0.1, 0.7, 0.9, 0.95);
  EXPECT_EQ(caption->Style, vtsShadow);
  EXPECT_EQ(caption->EffectColor, 0xFF332211u);
  EXPECT_EQ(caption->GetFont().Name, "Times New Roman");
  EXPECT_EQ(caption->GetFont().Size, 18);
  EXPECT_EQ(caption->GetFont().Style, TFontStyles{fsBold});
  EXPECT_EQ(caption->TextColor, 0xFF0080FFu);
  EXPECT_EQ(OldPictureDuration(first), 7000);
  EXPECT_EQ(OldTransitionClassOf(first), ClassOf<TBoxRadarTransitionPlugin>());  // chunk 261 by name
  EXPECT_EQ(first->GetKeywords(), "Urlaub;Meer");
  EXPECT_EQ(first->GetSoundFileName(), "welle.wav");
  EXPECT_FALSE(first->UseSoundLength);
  EXPECT_EQ(first->EndMode, 2);
  EXPECT_EQ(first->GetAlignment(), 2);
  ExpectOldImportRect(first->GetLayoutRect(), 0, 0, 0.5, 0.6);

  TPicTextSoundCompositeSlideShowObject* second = OldPicture(show, 1);
  EXPECT_EQ(second->GetStoredName(), "C:\\Bilder\\zwei.png");
  EXPECT_EQ(second->GetCaption(), "Zweites Bild");
  EXPECT_FALSE(second->GetActive());
  if (!readBack) {
    EXPECT_FALSE(second->GetScaleToLayout());
  }
  EXPECT_TRUE(second->GetKeepAspect());
  EXPECT_FALSE(second->GetShowCaption());
  // System colours have no fixed value, so the expectation is worked out with ColorToColor32
  // instead of being written as a number.
  EXPECT_EQ(second->GetBackgroundColor(), ColorToColor32(clBtnFace));
  caption = second->GetCaptionRenderer();
  EXPECT_EQ(caption->Alignment, vtaRight);
  EXPECT_EQ(second->GetCaptionPlacement(), cpCentred);
  EXPECT_EQ(caption->Style, vtsEmbossed);
  EXPECT_EQ(caption->EffectColor, ColorToColor32(clWindowText));
  // The same system colour arrives in two forms: the font keeps the plain RGB value, while
  // TextColor has the 32-bit one.
  EXPECT_EQ(caption->GetFont().Color, ColorToRGB(clWindow));
  EXPECT_EQ(caption->TextColor, ColorToColor32(clWindow));
  EXPECT_EQ(OldPictureDuration(second), 3000);
  // Up to version 513 the second picture is expected to have an alpha blend, and from 514 on none.
  // The first picture's transition is the same in every version.
  EXPECT_EQ(OldTransitionClassOf(second), indexed ? ClassOf<TAlphablendingTransitionPlugin>() : nullptr);
  EXPECT_TRUE(second->UseSoundLength);
  EXPECT_EQ(second->EndMode, 1);
  EXPECT_EQ(second->GetAlignment(), 8);
  ExpectOldImportRect(second->GetLayoutRect(), 0.5, 0.25, 1.0, 0.75);
}

// A version and whether its settings chunk carries the longer part after
// the transitions switch (ignored up to version 511, which never has it).
class ImportOldSlideShowGoldenTest : public ::testing::TestWithParam<std::tuple<std::int32_t, bool>> {};

// The import is checked directly, then saved, loaded into a new document and checked against the
// same expectations. This shows that what the import sets also survives today's format.
TEST_P(ImportOldSlideShowGoldenTest, GivesTheDocumentAndReadsBackTheSameFromTodaysForm) {
  const auto [version, longPart] = GetParam();
  TTempFolder folder;
  TOldSlideShowWriter writer(version);
  TImported imported = ImportOld(WriteGoldenOldSlideShow(writer, longPart), folder);
  ASSERT_EQ(imported.Result, OldSlideShowImported);
  // The imported document takes the path of the old file as its own file name.
  EXPECT_EQ(imported.Show->GetFileName(), folder / "alt.qel");
  ExpectGoldenDocument(imported.Show.get(), version, longPart, false);

  TOwnedObject<TMemoryStream> saved(NewObject<TMemoryStream>());
  ASSERT_TRUE(imported.Show->SaveToStream(saved.get()));
  // Saving leaves the position behind the written bytes, so without going back to the start the
  // load would find nothing to read.
  saved->SetPosition(0);
  TOwnedObject<TSlideShow> readBack(NewObject<TSlideShow>());
  EXPECT_EQ(readBack->LoadFromStream(saved.get()), rsComplete);
  ExpectGoldenDocument(readBack.get(), version, longPart, true);
}

// Seven versions with both forms of the settings give 14 runs. 511 and 512 lie on either side of
// the longer settings part, 513 and 514 on either side of the change in transitions.
INSTANTIATE_TEST_SUITE_P(Versions, ImportOldSlideShowGoldenTest,
                         ::testing::Combine(::testing::Values(511, 512, 513, 514, 600, 700, 767), ::testing::Bool()));

// A file of one picture per details entry.
TImported ImportDetails(const std::vector<TOldDetails>& details, const TTempFolder& folder,
                        std::int32_t version = 514) {
  TOldSlideShowWriter writer(version);
  // Details are matched to pictures by position, so the list gets as many default pictures as
  // there are entries. The list must be written first: details that precede it count as damage.
  writer.Pictures(std::vector<TOldPicture>(details.size())).Details(details);
  return ImportOld(writer, folder);
}

TEST(ImportOldSlideShowTest, CaptionTablesGiveTheTextAlignmentPlacementAndStyle) {
  TTempFolder folder;
  // (stored, expected) per table; unknown values leave the composite's own.
  const std::vector<std::pair<int, int>> alignments{{0, vtaCenter}, {1, vtaLeft}, {2, vtaRight}, {3, vtaLeft}};
  // Old and new numbers differ at the upper end: stored 5 becomes placement 3, while 4 stays 4.
  // Stored 3 and 200 both end as 2.
  const std::vector<std::pair<int, int>> modes{{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {5, 3}, {200, 2}};
  const std::vector<std::pair<int, int>> styles{
      {0, vtsPlain}, {1, vtsOutlined}, {2, vtsShadow}, {3, vtsEmbossed}, {4, vtsOutlined}};
  // One file serves all three tables: 4 alignments, 7 modes and 5 styles make 16 pictures, each
  // with a single field set from its table. Picture 4 is thus the first mode entry.
  std::vector<TOldDetails> details;
  for (const auto& [stored, expected] : alignments) details.emplace_back().CaptionAlignment = std::uint8_t(stored);
  for (const auto& [stored, expected] : modes) details.emplace_back().CaptionMode = std::uint8_t(stored);
  for (const auto& [stored, expected] : styles) details.emplace_back().CaptionStyle = std::uint8_t(stored);
  // The defaults of the other entries stay out of the way of the table's values.
  TImported imported = ImportDetails(details, folder);
  ASSERT_EQ(imported.Result, OldSlideShowImported);
  // The index runs on through all three loops, so they must visit the tables in the order in which
  // the entries were added.
  int index = 0;
  for (const auto& [stored, expected] : alignments)
    EXPECT_EQ(OldPicture(imported.Show.get(), index++)->GetCaptionRenderer()->Alignment, expected) << stored;
  for (const auto& [stored, expected] : modes)
    EXPECT_EQ(OldPicture(imported.Show.get(), index++)->GetCaptionPlacement(), expected) << stored;
  for (const auto& [stored, expected] : styles)
    EXPECT_EQ(OldPicture(imported.Show.get(), index++)->GetCaptionRenderer()->Style, expected) << stored;
}

TEST(ImportOldSlideShowTest, SoundModesGiveLengthEndModeAndDuration) {
  TTempFolder folder;
  // One stored sound mode and the three picture values it decides. Modes 1 and 2 both follow the
  // sound's length and differ only in the duration, which is 0 for mode 1 and the stored 7000 for
  // mode 2.
  struct TCase {
    std::uint8_t Mode;
    bool UseSoundLength;
    std::uint8_t EndMode;
    std::int32_t Duration;
  };
  // Mode 3 leaves the composite's own end mode (1).
  const std::vector<TCase> cases{{0, false, 2, 7000}, {1, true, 1, 0}, {2, true, 1, 7000}, {3, false, 1, 7000}};
  std::vector<TOldDetails> details;
  for (const TCase& c : cases) details.emplace_back().SoundMode = c.Mode;
  TImported imported = ImportDetails(details, folder);
  ASSERT_EQ(imported.Result, OldSlideShowImported);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(int(cases[i].Mode));
    TPicTextSoundCompositeSlideShowObject* picture = OldPicture(imported.Show.get(), int(i));
    EXPECT_EQ(picture->UseSoundLength, cases[i].UseSoundLength);
    EXPECT_EQ(picture->EndMode, cases[i].EndMode);
    EXPECT_EQ(OldPictureDuration(picture), cases[i].Duration);
  }
}

TEST(ImportOldSlideShowTest, PictureAlignmentAndAutoPositionMoveTheStoredRectangle) {
  TTempFolder folder;
  struct TCase {
    // The old numbers follow another order than today's: stored 3 becomes 2, and stored 2 becomes
    // 5. Stored 9 and 10 give 0, the same as stored 0.
    std::uint8_t Stored;
    std::uint8_t Alignment;
    // The rectangle keeps its size of 0.4 by 0.4. Right alignment puts its right edge at 1, so
    // left becomes 0.6. Centring adds half the space left over on the far side: 0.1 + (1 - 0.5) /
    // 2 = 0.35 across and 0.2 + (1 - 0.6) / 2 = 0.4 down.
    TDoubleRect Moved;
  };
  // The rectangle 0.1, 0.2, 0.5, 0.6 for each alignment group.
  const std::vector<TCase> cases{
      {0, 0, {0.35, 0.4, 0.75, 0.8}}, {1, 1, {0.1, 0.2, 0.5, 0.6}},  {3, 2, {0.6, 0.2, 1.0, 0.6}},
      {7, 3, {0.1, 0.6, 0.5, 1.0}},   {5, 4, {0.6, 0.6, 1.0, 1.0}},  {2, 5, {0.35, 0.2, 0.75, 0.6}},
      {6, 6, {0.35, 0.6, 0.75, 1.0}}, {8, 7, {0.1, 0.4, 0.5, 0.8}},  {4, 8, {0.6, 0.4, 1.0, 0.8}},
      {9, 0, {0.35, 0.4, 0.75, 0.8}}, {10, 0, {0.35, 0.4, 0.75, 0.8}}};
  std::vector<TOldDetails> details;
  // Four auto-position values with 11 alignments make 44 pictures. The checking loop below repeats
  // both sequences in the same order, since a picture is found only by its running index.
  for (std::uint8_t autoPosition : {1, 2, 0, 3}) {
    for (const TCase& c : cases) {
      TOldDetails& d = details.emplace_back();
      d.PictureAlignment = c.Stored;
      // The old format stores the edges as long double, and the L suffix keeps the literals from
      // being rounded to double first.
      d.PictureRect = {0.1L, 0.2L, 0.5L, 0.6L};
      d.AutoPosition = autoPosition;
    }
  }
  TImported imported = ImportDetails(details, folder);
  ASSERT_EQ(imported.Result, OldSlideShowImported);
  int index = 0;
  for (std::uint8_t autoPosition : {1, 2, 0, 3}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "alignment " << int(c.Stored) << ", auto-position " << int(autoPosition));
      TPicTextSoundCompositeSlideShowObject* picture = OldPicture(imported.Show.get(), index++);
      EXPECT_EQ(picture->GetAlignment(), c.Alignment);
      // Only auto-position 1 and 2 shift the rectangle. With 0 and 3 the alignment is still taken
      // over, but the stored edges stay as they were.
      const TDoubleRect& r = autoPosition == 1 || autoPosition == 2 ? c.Moved : TDoubleRect{0.1, 0.2, 0.5, 0.6};
      ExpectOldImportRect(picture->GetLayoutRect(), r.Left, r.Top, r.Right, r.Bottom);
    }
  }
}

TEST(ImportOldSlideShowTest, EndOfShowChoicesMapAndHigherValuesLeaveTheSetting) {
  TTempFolder folder;
  const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3},  {5, 3},
                                               {6, 0}, {7, 0}, {8, 3}, {9, 0}, {10, 2}, {255, 2}};
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored);
    TOldSettings settings;
    settings.EndChoice = std::uint8_t(stored);
    // The end choice belongs to the longer settings part, so the version has to be at least 512.
    TOldSlideShowWriter writer(512);
    const std::string path = writer.Settings(settings).SaveTo(folder / "ende.qel");
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    // The setting is given the value 2 beforehand, so a stored choice without a mapping, such as
    // 10 or 255, shows as 2 still being there. This is why the test imports into a document of its
    // own instead of letting the import create one.
    show->SlideShowProperties()->EndAction = 2;
    ASSERT_EQ(ImportOldSlideShowInto(path, show.get()), OldSlideShowImported);
    EXPECT_EQ(show->SlideShowProperties()->EndAction, expected);
  }
}

TEST(ImportOldSlideShowTest, TransitionsByOldNameCarryTheClassDefaultsAndUnknownNamesGiveNone) {
  TTempFolder folder;
  TOldSlideShowWriter writer(514);
  // The second name belongs to no known transition. That picture is left without one, and the
  // import as a whole still succeeds.
  writer.Pictures({TOldPicture{}, TOldPicture{}})
      .Transition(0, "TTPBlindLeftTransition")
      .Transition(1, "TTPFlyingSaucerTransition");
  TImported imported = ImportOld(writer, folder);
  ASSERT_EQ(imported.Result, OldSlideShowImported);
  TTransitionPlugin* blind = OldPicture(imported.Show.get(), 0)->GetTransition();
  ASSERT_NE(blind, nullptr);
  EXPECT_EQ(blind->ClassType(), ClassOf<TBlindTransitionPlugin>());
  TOwnedObject<TBlindTransitionPlugin> defaults(NewObject<TBlindTransitionPlugin>());
  // Turns a transition into the bytes it would save. Comparing these with a new object's bytes
  // covers everything the class writes, without naming its properties one by one.
  auto dataOf = [](TTransitionPlugin* transition) {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    EXPECT_TRUE(transition->WriteData(stream.get()));
    // The stream is closed before the memory is copied, so the copy is taken after writing has
    // ended.
    stream->Close();
    return std::string(static_cast<const char*>(memory->Memory()), std::size_t(memory->GetSize()));
  };
  EXPECT_EQ(dataOf(blind), dataOf(defaults.get()));
  EXPECT_EQ(OldPicture(imported.Show.get(), 1)->GetTransition(), nullptr);
}

TEST(ImportOldSlideShowTest, AnotherFileTypeGivesThreeAndAnEmptyDocument) {
  TTempFolder folder;
  // The second argument gives the file a different type number. The result then tells a foreign
  // file from a damaged one, and the caller still receives a document, though an empty one.
  TOldSlideShowWriter writer(514, 1285);
  writer.Pictures({TOldPicture{}});
  TImported imported = ImportOld(writer, folder);
  EXPECT_EQ(imported.Result, OldSlideShowWrongFileType);
  ASSERT_NE(imported.Show, nullptr);
  EXPECT_EQ(imported.Show->Objects()->GetCount(), 0);
}

TEST(ImportOldSlideShowTest, InfoDataTakesAtMostTheChunksBytes) {
  TTempFolder folder;
  struct TCase {
    std::int32_t Size;
    std::string Stored;
    std::string Expected;
  };
  // Size is the length the file claims, Stored what the chunk really holds. The smaller of the two
  // counts: 2 of 4 bytes gives "AB", while a claim of 100 gives just the 4 present. Zero and
  // negative sizes give nothing, and none of these cases counts as damage.
  const std::vector<TCase> cases{
      {2, "ABCD", "AB"}, {100, "ABCD", "ABCD"}, {0, "ABCD", ""}, {-3, "ABCD", ""}, {8, "", ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    TOldSlideShowWriter writer(514);
    writer.Info("eins", "zwei", c.Size, c.Stored);
    TImported imported = ImportOld(writer, folder);
    ASSERT_EQ(imported.Result, OldSlideShowImported);
    TSlideShowInfoProperties* info = imported.Show->InfoProperties();
    EXPECT_EQ(info->InfoText2, "zwei");
    auto* data = static_cast<TMemoryStream*>(info->GetInfoData());
    // A missing stream and an empty one both count as no data.
    const std::string held =
        data ? std::string(static_cast<const char*>(data->Memory()), std::size_t(data->GetSize())) : std::string();
    EXPECT_EQ(held, c.Expected);
  }
}

TEST(ImportOldSlideShowTest, PlayerSettingsGoToTheDocumentsObjectOfThePlayersClassElseNowhere) {
  TTempFolder folder;
  TOldSettings stored;
  stored.FullScreen = false;
  stored.BarFromStart = true;
  stored.AutoStart = false;
  const TClass* player = ClassOf<TInterfacedPlugin>();  // stands in for a player class
  // Stands for the lookup from a player class to the class of its settings. For any other class,
  // null included, it returns null, and the import then has no settings object to fill.
  auto settingsClassOf = [player](const TClass* cls) -> const TClass* {
    return cls == player ? ClassOf<TStandardSlideShowPlayerProperties>() : nullptr;
  };

  // The middle case has the same stored settings but no player class, so the document's settings
  // object must keep its defaults. Version 700 repeats the first case with a later format.
  for (const auto& [version, withClass] : {std::pair{512, true}, std::pair{512, false}, std::pair{700, true}}) {
    SCOPED_TRACE(std::to_string(version) + (withClass ? ": the player's class names the settings" : ": no player class"));
    TOldSlideShowWriter writer(version);
    const std::string path = writer.Settings(stored).SaveTo(folder / ("player" + std::to_string(version) + ".qel"));
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    show->SlideShowProperties()->PlayerClass = withClass ? player : nullptr;
    // The settings object must be in the document before the import, which looks for it there by
    // class. The list created it, and the pointer is used only while show exists.
    auto* settings = static_cast<TStandardSlideShowPlayerProperties*>(show->PropertiesList()->AddNew(
        nullptr, ClassOf<TStandardSlideShowPlayerProperties>(), "Player", true));
    ASSERT_EQ(ImportOldSlideShowInto(path, show.get(), settingsClassOf), OldSlideShowImported);
    // A separate default object supplies the values expected when nothing is applied.
    const TStandardSlideShowPlayerProperties defaults;
    EXPECT_EQ(settings->FullScreen, withClass ? false : defaults.FullScreen);
    EXPECT_EQ(settings->NavigationMode, withClass ? 3 : defaults.NavigationMode);
    EXPECT_EQ(settings->ShowBarInMode3, withClass ? true : defaults.ShowBarInMode3);
    // The sense is reversed on the way: AutoStart false in the file becomes StartPaused true.
    // BarFromStart keeps its sense and arrives as ShowBarInMode3.
    EXPECT_EQ(settings->StartPaused, withClass ? true : defaults.StartPaused);
  }
}

TEST(ImportOldSlideShowTest, DamagedFilesGiveFourWithoutCrash) {
  TTempFolder folder;
  // One kind of damage: Write fills a new writer, and Keep, where set, cuts the finished file to
  // that many bytes. Cases without Keep are complete files whose contents contradict themselves.
  struct TCase {
    const char* Name;
    std::function<void(TOldSlideShowWriter&)> Write;
    std::optional<std::size_t> Keep;
  };
  // The structure around this entry is sound and one edge alone is not a number, so the import has
  // to look at the values as well as at counts and lengths.
  TOldDetails notANumber;
  notANumber.PictureRect[2] = std::numeric_limits<long double>::quiet_NaN();
  TOldDetails infinite;
  infinite.CaptionRect[0] = std::numeric_limits<long double>::infinity();
  // The extra arguments make the headers disagree with the data. Pictures({TOldPicture{}}, 1000)
  // claims 1000 pictures but writes one, and a third argument, such as 3, cuts the chunk's
  // contents short.
  const std::vector<TCase> cases{
      {"golden file cut short", [](TOldSlideShowWriter& w) { WriteGoldenOldSlideShow(w); }, 300},
      {"picture count beyond the chunk", [](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}, 1000); }, {}},
      {"negative picture count", [](TOldSlideShowWriter& w) { w.Pictures({}, -1); }, {}},
      {"picture list cut short", [](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}, {}, 3); }, {}},
      {"details count beyond the chunk",
       [](TOldSlideShowWriter& w) { w.Pictures(std::vector<TOldPicture>(50)).Details({TOldDetails{}}, 40); },
       {}},
      {"details for more pictures than the list",
       [](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}).Details({TOldDetails{}, TOldDetails{}}); },
       {}},
      {"details before the list", [](TOldSlideShowWriter& w) { w.Details({TOldDetails{}}); }, {}},
      {"details cut short", [](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}).Details({TOldDetails{}}, {}, 5); },
       {}},
      {"a NaN edge", [&](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}).Details({notANumber}); }, {}},
      {"an infinite edge", [&](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}).Details({infinite}); }, {}},
      {"transition index past the list",
       [](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}).Transition(1, "TTPAlphablending"); },
       {}},
      {"negative transition index",
       [](TOldSlideShowWriter& w) { w.Pictures({TOldPicture{}}).Transition(-1, "TTPAlphablending"); },
       {}},
      {"settings with a skipped block beyond the chunk",
       [](TOldSlideShowWriter& w) {
         // Written by hand because the fields up to the block must be readable for the import to
         // reach its size.
         w.Chunk(256, [](TOrvStreamWinTypes* s) {
           s->WriteInteger(1000);
           for (int i = 0; i < 7; ++i) s->WriteBoolean(true);
           s->WriteString("");
           s->WriteBoolean(true);
           s->WriteBoolean(true);
           // The block claims 1 << 30 bytes, about a thousand million, yet the chunk ends right
           // here. The size has to be held against what remains before anything is skipped.
           s->WriteInteger(1 << 30);
         });
       },
       {}},
      {"text longer than its chunk",
       [](TOldSlideShowWriter& w) { w.Chunk(275, [](TOrvStreamWinTypes* s) { s->WriteInteger(500); }); },
       {}},
      {"settings cut short", [](TOldSlideShowWriter& w) { w.Settings(TOldSettings{}); }, 54},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new writer for each case keeps the chunks of one from ending up in the next.
    TOldSlideShowWriter writer(512);
    c.Write(writer);
    TImported imported = ImportOld(writer, folder, c.Keep);
    // A non-fatal check, so that one failing case does not hide the results of those after it.
    EXPECT_EQ(imported.Result, OldSlideShowDamaged);
  }

  TOwnedObject<TSlideShow> show;
  // A file that does not exist gives the same result as a damaged one, and so does plain text that
  // is no container. Callers get a code in both cases, not an exception.
  EXPECT_EQ(ImportOldSlideShow(folder / "fehlt.qel", show), OldSlideShowDamaged);
  EXPECT_EQ(ImportOldSlideShow(folder.Write("kein.qel", "no container at all"), show), OldSlideShowDamaged);
}

}  // namespace
