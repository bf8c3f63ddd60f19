// The info settings: four texts, a block of data, and the document's
// ISlideShowInfo over them.
#include "SettingsTestObjects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads the whole stream wherever its position stands, and leaves the position at the end. Checks
// of the position therefore have to come before a call of this.
std::string ContentOf(TStream* stream) {
  std::string bytes(static_cast<std::size_t>(stream->GetSize()), '\0');
  stream->Seek(0, soBeginning);
  stream->ReadBuffer(bytes.data(), stream->GetSize());
  return bytes;
}

// The new stream's position stands at its end after the write. It is returned as a raw pointer
// because SetInfoData takes the block over and frees it later.
TMemoryStream* MemoryWith(const std::string& bytes) {
  auto* memory = NewObject<TMemoryStream>();
  memory->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  return memory;
}

}  // namespace

using SlideShowInfoPropertiesTest = SettingsTest;

TEST_F(SlideShowInfoPropertiesTest, TextsThenTheDataInASubChunk) {
  TOwnedObject<TSlideShowInfoProperties> info(NewObject<TSlideShowInfoProperties>());
  EXPECT_EQ(info->GetInfoData(), nullptr);
  // The number after the texts counts its own four bytes. Without data it is therefore 4 and not
  // 0; with the four bytes of "data" it becomes 8, as in the stored form below.
  EXPECT_EQ(StoredForm(info.get()), TBytes().Str("").Str("").Str("").Str("").I32(4).Data);

  info->InfoText0 = "null";
  info->InfoText1 = "eins";
  info->InfoText2 = "zwei";
  info->InfoText3 = "drei";
  info->SetInfoData(MemoryWith("data"));
  // The whole block is written, wherever its position stands.
  info->GetInfoData()->Seek(2, soBeginning);
  const TBytes stored = TBytes().Str("null").Str("eins").Str("zwei").Str("drei").I32(8).Raw({'d', 'a', 't', 'a'});
  EXPECT_EQ(StoredForm(info.get()), stored.Data);
  // Writing reads the block from the start, but puts the position back to where the owner left it.
  EXPECT_EQ(info->GetInfoData()->GetPosition(), 2);

  TOwnedObject<TSlideShowInfoProperties> read(NewObject<TSlideShowInfoProperties>());
  EXPECT_TRUE(LoadStoredForm(read.get(), stored));
  EXPECT_EQ(read->InfoText0, "null");
  EXPECT_EQ(read->InfoText3, "drei");
  ASSERT_NE(read->GetInfoData(), nullptr);
  EXPECT_EQ(read->GetInfoData()->GetPosition(), 0);
  EXPECT_EQ(ContentOf(read->GetInfoData()), "data");

  // Copies carry the data, and a copy of settings without data has none.
  TOwnedObject<TProperties> copy(info->Clone());
  EXPECT_EQ(ContentOf(static_cast<TSlideShowInfoProperties*>(copy.get())->GetInfoData()), "data");
  // Resetting drops the data block together with the texts, so nothing of the loaded state is left
  // in the object.
  read->ResetToDefaults();
  EXPECT_EQ(read->GetInfoData(), nullptr);
  EXPECT_EQ(read->InfoText0, "");

  // Replacing the data frees the old block (the sanitizer watches).
  info->SetInfoData(MemoryWith("more"));
  // Setting the block that is already held must not free it. Freeing the old one without comparing
  // first would leave a dangling pointer, and the next line would read it.
  info->SetInfoData(info->GetInfoData());
  EXPECT_EQ(ContentOf(info->GetInfoData()), "more");
  info->SetInfoData(nullptr);
  EXPECT_EQ(info->GetInfoData(), nullptr);

  // A data block longer than the bytes there is refused; the texts stay read.
  TOwnedObject<TSlideShowInfoProperties> bad(NewObject<TSlideShowInfoProperties>());
  // The length promises 100000 bytes where two follow. Loading reports the failure and keeps no
  // part of the block.
  EXPECT_FALSE(LoadStoredForm(bad.get(), TBytes().Str("a").Str("b").Str("c").Str("d").I32(100000).Raw({1, 2})));
  EXPECT_EQ(bad->InfoText3, "d");
  EXPECT_EQ(bad->GetInfoData(), nullptr);

  std::string names;
  info->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TSlideShowPropertiesSlideShowInfoFrame");
}

TEST_F(SlideShowInfoPropertiesTest, TheDocumentOffersTheTextsInOrder) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  IPtr<ISlideShowInfo> info = Query<ISlideShowInfo>(static_cast<ISlideShowDocument*>(show.get()));
  ASSERT_TRUE(info);
  // Four different letters show up any accessor that reaches the wrong text. The change made
  // directly in the settings afterwards shows that the interface reads them live and keeps no
  // copy.
  info->SetInfoText0("a");
  info->SetInfoText1("b");
  info->SetInfoText2("c");
  info->SetInfoText3("d");
  TSlideShowInfoProperties* settings = show->InfoProperties();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->InfoText0 + settings->InfoText1 + settings->InfoText2 + settings->InfoText3, "abcd");
  settings->InfoText2 = "C";
  EXPECT_EQ(info->GetInfoText0() + info->GetInfoText1() + info->GetInfoText2() + info->GetInfoText3(), "abCd");
}
