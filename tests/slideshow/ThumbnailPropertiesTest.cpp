// The thumbnail settings: sizes, their saver, and the stored form of older
// and current files.
#include "SettingsTestObjects.h"

#include <gtest/gtest.h>

namespace {

// Width, Height, then the sub-chunk with the saver and, unless older, the rest.
TBytes ThumbnailData(std::int32_t width, std::int32_t height, const std::string& saverClass, std::int32_t quality,
                     bool older) {
  // The tail after the saver holds Size 160, the ratio 16 to 9, KeepRatio as 0 and Expert as 1.
  // These are fixed, so data that is not older equals a StoredForm only when the settings were
  // given these same values.
  TBytes inner = TBytes().Str(saverClass).Add(JpegSaverData(quality));
  if (!older) inner.I32(160).I32(16).I32(9).Byte(0).Byte(1);
  return TBytes().I32(width).I32(height).Add(SubChunk(inner));
}

}  // namespace

using ThumbnailPropertiesTest = SettingsTest;

TEST_F(ThumbnailPropertiesTest, SizeIsWidthAndThreeQuartersUnlessExpert) {
  TOwnedObject<TThumbnailProperties> settings(NewObject<TThumbnailProperties>());
  EXPECT_TRUE(settings->KeepRatio);
  EXPECT_EQ(settings->Width, 120);
  EXPECT_EQ(settings->Height, 80);
  EXPECT_EQ(settings->RatioX, 4);
  EXPECT_EQ(settings->RatioY, 3);
  EXPECT_FALSE(settings->Expert);
  ASSERT_NE(settings->JpegSaver(), nullptr);
  EXPECT_EQ(settings->JpegSaver()->GetQuality(), 80);
  // The saver's other settings are its defaults.
  EXPECT_EQ(settings->JpegSaver()->GetColorSpace(), 2);
  EXPECT_EQ(settings->GetThumbnailWidth(), 120);
  EXPECT_EQ(settings->GetThumbnailHeight(), 90);

  // The height is three quarters of Size, cut to a whole number: 201 × 3 / 4 is 150.75 and gives
  // 150.
  settings->Size = 201;
  EXPECT_EQ(settings->GetThumbnailWidth(), 201);
  EXPECT_EQ(settings->GetThumbnailHeight(), 150);
  // 2147483647 × 3 / 4 is 1610612735.25. The product does not fit 32 bits, so a plain 32-bit
  // multiplication would overflow here.
  settings->Size = 0x7fffffff;
  EXPECT_EQ(settings->GetThumbnailHeight(), 1610612735);

  // The setters fill Width and Height, while the getters answer from Size until Expert is set.
  // That is why 300 and 100 appear only after the switch.
  settings->SetThumbnailWidth(300);
  settings->SetThumbnailHeight(100);
  EXPECT_EQ(settings->GetThumbnailWidth(), 0x7fffffff);
  settings->Expert = true;
  EXPECT_EQ(settings->GetThumbnailWidth(), 300);
  EXPECT_EQ(settings->GetThumbnailHeight(), 100);

  std::string names;
  settings->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TThumbnailPropertyEditorFrame");
}

TEST_F(ThumbnailPropertiesTest, TheStoredFormCarriesTheSaverInItsSubChunk) {
  TOwnedObject<TThumbnailProperties> settings(NewObject<TThumbnailProperties>());
  settings->Width = 240;
  settings->Height = 135;
  settings->Size = 160;
  settings->RatioX = 16;
  settings->RatioY = 9;
  settings->KeepRatio = false;
  settings->Expert = true;
  settings->JpegSaver()->SetQuality(70);
  EXPECT_EQ(StoredForm(settings.get()), ThumbnailData(240, 135, "TPicFormatSaveJPEGPlugin", 70, false).Data);

  TOwnedObject<TThumbnailProperties> read(NewObject<TThumbnailProperties>());
  // The saver's class name is passed over: this object's own saver reads.
  EXPECT_TRUE(LoadStoredForm(read.get(), ThumbnailData(240, 135, "TSomeOtherSaver", 70, false)));
  // Saving names the object's own saver class, so both forms agree although the bytes just read
  // named TSomeOtherSaver.
  EXPECT_EQ(StoredForm(read.get()), StoredForm(settings.get()));
  TOwnedObject<TProperties> copy(settings->Clone());
  EXPECT_EQ(StoredForm(copy.get()), StoredForm(settings.get()));
  // The copy needs a saver of its own; with a shared one, a quality set in one object would change
  // the other.
  EXPECT_NE(static_cast<TThumbnailProperties*>(copy.get())->JpegSaver(), settings->JpegSaver());
}

TEST_F(ThumbnailPropertiesTest, AnOlderChunkEndingAfterTheSaverKeepsTheRestAtTheDefaults) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  const TBytes chunks = TBytes().Chunk(
      SlideShowSettingsChunk,
      TBytes().Str("TThumbnailProperties").Add(ThumbnailData(300, 200, "TPicFormatSaveJPEGPlugin", 90, true)));
  EXPECT_EQ(LoadDocument(show.get(), DocumentBytes(chunks, 1)), rsComplete);
  TThumbnailProperties* read = show->ThumbnailProperties();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Width, 300);
  EXPECT_EQ(read->Height, 200);
  EXPECT_EQ(read->JpegSaver()->GetQuality(), 90);
  // The sub-chunk ended after the saver, so from here on the values are those of a new object.
  EXPECT_EQ(read->Size, 120);
  EXPECT_EQ(read->RatioX, 4);
  EXPECT_EQ(read->RatioY, 3);
  EXPECT_TRUE(read->KeepRatio);
  EXPECT_FALSE(read->Expert);
  // Expert stayed false, so the stored 300 × 200 is kept but not used: the result comes from Size,
  // 120 and 120 × 3 / 4.
  EXPECT_EQ(read->GetThumbnailWidth(), 120);
  EXPECT_EQ(read->GetThumbnailHeight(), 90);
}

TEST_F(ThumbnailPropertiesTest, ASaverCutShortFailsTheRead) {
  // The sub-chunk's own length is right, but the saver's data inside it ends too early.
  TBytes inner = TBytes().Str("TPicFormatSaveJPEGPlugin").Byte(2).I32(60);
  TOwnedObject<TThumbnailProperties> read(NewObject<TThumbnailProperties>());
  EXPECT_FALSE(LoadStoredForm(read.get(), TBytes().I32(300).I32(200).Add(SubChunk(inner))));
  // A failed read does not roll back: the width read before the sub-chunk stays, while the quality
  // and Size keep their defaults.
  EXPECT_EQ(read->Width, 300);
  EXPECT_EQ(read->JpegSaver()->GetQuality(), 80);
  EXPECT_EQ(read->Size, 120);
  // A sub-chunk longer than the data is refused before anything of it is read.
  TOwnedObject<TThumbnailProperties> longer(NewObject<TThumbnailProperties>());
  // The sub-chunk claims 1000 bytes and only the class name follows. Width and Height come before
  // it and are already taken.
  EXPECT_FALSE(LoadStoredForm(longer.get(), TBytes().I32(1).I32(2).I32(1000).Str("TPicFormatSaveJPEGPlugin")));
  EXPECT_EQ(longer->Height, 2);
}
