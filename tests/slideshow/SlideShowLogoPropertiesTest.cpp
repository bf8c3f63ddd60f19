// The logo settings: stored form and the file name, stored as given and
// resolved against the document's folder.
#include "SettingsTestObjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Copies the interface list into a vector, so that a whole list can be compared in one check and
// gtest can print both sides when it fails.
std::vector<std::string> Names(const IPtr<IStringList>& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->Get(i));
  return names;
}

}  // namespace

class SlideShowLogoPropertiesTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "logotest-XXXXXX").string();
    // mkdtemp writes the real name over the six X in place, so pattern names the new folder only
    // after this call. It fails the setup when no folder could be made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The slash at the end lets the tests append file names directly.
    Folder = pattern + "/";
    // The file has to exist, because a name that is found nowhere resolves to an empty string. The
    // temporary stream closes it at the end of the statement.
    std::ofstream(Folder + "logo.png") << "logo";
  }
  void TearDown() override {
    // The form with an error code does not throw, so a folder that cannot be removed does not keep
    // the base class from being torn down.
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
    SettingsTest::TearDown();
  }

  std::string Folder;
};

TEST_F(SlideShowLogoPropertiesTest, TheStoredFormIsFiveValuesWithoutASubChunk) {
  TOwnedObject<TSlideShowLogoProperties> logo(NewObject<TSlideShowLogoProperties>());
  EXPECT_EQ(logo->LogoKind, lkProgram);
  EXPECT_EQ(logo->LogoFileName, "");
  EXPECT_EQ(logo->LogoDuration, 5000);
  EXPECT_TRUE(logo->LogoFlag1);
  EXPECT_TRUE(logo->LogoFlag2);
  // The defaults as bytes: kind 1 for lkProgram, an empty name, the duration, and one byte for
  // each flag.
  EXPECT_EQ(StoredForm(logo.get()), TBytes().Byte(1).Str("").I32(5000).Byte(1).Byte(1).Data);

  // The two flags differ, so reading them in the wrong order would show.
  const TBytes stored = TBytes().Byte(2).Str("/pictures/logo.png").I32(1500).Byte(0).Byte(1);
  EXPECT_TRUE(LoadStoredForm(logo.get(), stored));
  EXPECT_EQ(logo->LogoKind, lkFile);
  EXPECT_EQ(logo->LogoFileName, "/pictures/logo.png");
  EXPECT_EQ(logo->LogoDuration, 1500);
  EXPECT_FALSE(logo->LogoFlag1);
  EXPECT_TRUE(logo->LogoFlag2);
  EXPECT_EQ(StoredForm(logo.get()), stored.Data);

  // Cut after the name: what was read stays.
  TOwnedObject<TSlideShowLogoProperties> cut(NewObject<TSlideShowLogoProperties>());
  // Two bytes follow the name where the duration needs four. Kind and name have been read by then
  // and stay; the duration keeps its default of 5000.
  EXPECT_FALSE(LoadStoredForm(cut.get(), TBytes().Byte(0).Str("x.png").Raw({1, 2})));
  EXPECT_EQ(cut->LogoKind, lkNone);
  EXPECT_EQ(cut->LogoFileName, "x.png");
  EXPECT_EQ(cut->LogoDuration, 5000);

  std::string names;
  logo->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TSlideShowPropertiesSlideShowLogoFrame");
}

TEST_F(SlideShowLogoPropertiesTest, TheFileNameResolvesThroughTheDocument) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  // The logo's name is looked up beside the document, so the document must be given a file name in
  // the test folder first.
  show->SetFileName(Folder + "show.qelt");
  TSlideShowLogoProperties* logo = show->LogoProperties();
  ASSERT_NE(logo, nullptr);
  IPtr<IFilename> file = Query<IFilename>(logo);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->IsDocumentFile());

  // No name: nothing to resolve, an empty list.
  EXPECT_EQ(file->GetFileName(), "");
  EXPECT_TRUE(Names(file->GetFileNames()).empty());
  EXPECT_EQ(show->GetLogoFileName(), "");

  file->SetFileName("logo.png");
  EXPECT_EQ(logo->LogoFileName, "logo.png");
  EXPECT_EQ(file->GetFileName(), Folder + "logo.png");
  EXPECT_EQ(show->GetLogoFileName(), Folder + "logo.png");
  EXPECT_EQ(Names(file->GetFileNames()), std::vector<std::string>{Folder + "logo.png"});
  // The stored list keeps the name as given, while the list above holds the resolved path. Setting
  // a name does not turn it into a full path.
  EXPECT_EQ(Names(file->GetStoredFileNames()), std::vector<std::string>{"logo.png"});
  EXPECT_EQ(file->GetSortFileName(), "");
  // The document lists the logo after its own file.
  EXPECT_EQ(Names(show->GetAllFileNames()), (std::vector<std::string>{Folder + "show.qelt", Folder + "logo.png"}));

  // Replaced when the old name is the stored or the resolved one.
  file->ReplaceFileName("other.png", "x.png");
  EXPECT_EQ(logo->LogoFileName, "logo.png");
  file->ReplaceFileName("logo.png", "stored.png");
  EXPECT_EQ(logo->LogoFileName, "stored.png");
  // The short name is put back so that the next call can match only by the resolved path, which is
  // Folder plus "logo.png". The new name is then stored as given, with its folder.
  file->SetStoredFileName("logo.png");
  file->ReplaceFileName(Folder + "logo.png", Folder + "renamed.png");
  EXPECT_EQ(logo->LogoFileName, Folder + "renamed.png");
  std::ofstream(Folder + "renamed.png") << "logo";
  show->ReplaceFileNameEverywhere(Folder + "renamed.png", "/pictures/moved.png");
  EXPECT_EQ(logo->LogoFileName, "/pictures/moved.png");

  // A file that is nowhere resolves to nothing; without a document the name
  // is taken as stored.
  EXPECT_EQ(file->GetFileName(), "");
  TOwnedObject<TSlideShowLogoProperties> loose(NewObject<TSlideShowLogoProperties>());
  loose->LogoFileName = "logo.png";
  EXPECT_EQ(loose->GetFileName(), "logo.png");
  // These settings were made directly and not by a document, so there is no folder to resolve
  // against.
  EXPECT_EQ(loose->Document, nullptr);
}
