// The repository view's thumbnail settings: the thumbnail settings' data
// under a class and page of their own.
#include "views/SettingsTestTools.h"

#include "views/settings/RepositoryThumbnailProperties.h"

#include <gtest/gtest.h>

using namespace viewstest;

TEST(RepositoryThumbnailProperties, StoresAsTheThumbnailSettingsWithItsOwnPageOnly) {
  TOwnedObject<TRepositoryThumbnailProperties> defaults(NewObject<TRepositoryThumbnailProperties>());
  // Width, Height, then the sub-chunk: the saver's class and data (colour
  // space, quality, DCT method, optimal Huffman, smoothing, progressive,
  // scale), Size, RatioX, RatioY, KeepRatio, Expert.
  const TStored saver = TStored().Byte(2).I32(80).Byte(2).Byte(1).I32(0).Byte(0).Byte(1);
  const Bytes expected = TStored()
                             .I32(120)
                             .I32(80)
                             .Sub(TStored().Str("TPicFormatSaveJPEGPlugin").Add(saver).I32(120).I32(4).I32(3).Bool(
                                 true).Bool(false))
                             .Data;
  EXPECT_EQ(StoredForm(defaults.get()), expected);

  TOwnedObject<TThumbnailProperties> plain(NewObject<TThumbnailProperties>());
  TOwnedObject<TRepositoryThumbnailProperties> settings(NewObject<TRepositoryThumbnailProperties>());
  for (TThumbnailProperties* each : {static_cast<TThumbnailProperties*>(plain.get()),
                                     static_cast<TThumbnailProperties*>(settings.get())}) {
    each->Size = 200;
    each->Expert = true;
    each->Width = 64;
    each->JpegSaver()->SetQuality(55);
  }
  const Bytes stored = StoredForm(settings.get());
  EXPECT_EQ(stored, StoredForm(plain.get()));
  TOwnedObject<TRepositoryThumbnailProperties> read(NewObject<TRepositoryThumbnailProperties>());
  ASSERT_TRUE(LoadStored(read.get(), stored));
  EXPECT_EQ(read->GetThumbnailWidth(), 64);
  EXPECT_EQ(read->Size, 200);
  EXPECT_EQ(read->JpegSaver()->GetQuality(), 55);

  std::string names = "left over";
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TRepositoryThumbnailPropertyEditorFrame");
}
