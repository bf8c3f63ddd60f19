#include "framework/vcl/Metafile.h"

#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::string LoadError(const std::string& bytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  try {
    metafile->LoadFromStream(stream.get());
  } catch (const EInvalidGraphic& e) {
    return e.Message();
  }
  return "no exception";
}

TEST(Metafile, LoadingReportsTheFormatAsNotAvailable) {
  std::string emf(60, '\0');
  emf[0] = 1;
  std::memcpy(emf.data() + 40, " EMF", 4);
  EXPECT_EQ(LoadError(emf), "Das Format EMF wird nicht unterstützt.");
  EXPECT_EQ(LoadError("\xD7\xCD\xC6\x9A placeable metafile"), "Das Format WMF wird nicht unterstützt.");
  EXPECT_EQ(LoadError(emf.substr(0, 43)), "Das Format WMF wird nicht unterstützt.");
  EXPECT_EQ(LoadError(""), "Das Format WMF wird nicht unterstützt.");

  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  std::unique_ptr<TMemoryStream> target(NewObject<TMemoryStream>());
  EXPECT_THROW(metafile->SaveToStream(target.get()), EInvalidGraphic);
  EXPECT_EQ(target->GetSize(), 0);
}

TEST(Metafile, KeepsItsSizeAndCopiesAsAGraphic) {
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  EXPECT_TRUE(metafile->Empty());
  metafile->SetWidth(40);
  metafile->SetHeight(30);
  EXPECT_THROW(metafile->SetWidth(-1), EInvalidGraphic);
  EXPECT_EQ(metafile->Width(), 40);

  // The picture holds a copy made by class reference.
  TPicture picture;
  picture.SetGraphic(metafile.get());
  ASSERT_NE(picture.GetGraphic(), nullptr);
  EXPECT_STREQ(picture.GetGraphic()->ClassName(), "TMetafile");
  EXPECT_EQ(picture.GetWidth(), 40);
  EXPECT_EQ(picture.GetHeight(), 30);
  metafile->Assign(nullptr);
  EXPECT_EQ(metafile->Width(), 0);
}

}  // namespace
