/*
 * Drives the program options dialog and three single option pages through their widgets and checks
 * what reaches the settings behind them. The dialog tests share a fixture with three settings
 * entries. They focus tree nodes, edit the page shown, and then confirm or cancel, which decides
 * whether the edited copy is written back. The page tests have no dialog: they hand a settings
 * object straight to a page, where clicks change it at once.
 */
#include "views/ProgramOptions.h"
#include "views/PropertiesListFrameUnit.h"

#include "framework/PropertiesList.h"
#include "framework/ui/SettingsFrameFixtures.h"
#include "views/FileKindProperties.h"
#include "views/LanguagePropertyEditorFrameUnit.h"
#include "views/PropertiesFileKindFrameUnit.h"
#include "views/PropertiesRecentDirEditorFrameUnit.h"
#include "views/RecentDirProperties.h"
#include "browser/VantoSpinEdit.h"
#include "views/SoundSystemProperties.h"
#include "views/SoundSystemPropertyEditorFrameUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>

#include <string>

namespace {

// Shares the caption of TEditedSettings; one page.
class TOptionsSecondSettings : public TEditedSettings {
  BV_CLASS(TOptionsSecondSettings, TEditedSettings)
public:
  void GetEditorFrameClassNames(std::string& names) override { names = "TSecondFrame"; }
};

// Names only frames nobody registered: no group, no page.
class TOptionsUnframedSettings : public TEditedSettings {
  BV_CLASS(TOptionsUnframedSettings, TEditedSettings)
public:
  // Two names, separated by a line break, show that several unknown frames in one entry still add
  // nothing to the tree.
  void GetEditorFrameClassNames(std::string& names) override { names = "TNotRegisteredFrame\r\nTNeitherFrame"; }
};

// The entry without frames sits between the two that share a caption, so the tests also cover
// grouping of entries that are not neighbours in the list.
class ProgramOptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Program.reset(NewObject<TPropertiesList>());
    Program->AddNew(nullptr, ClassOf<TEditedSettings>(), "Grundeinstellungen", true);
    Program->AddNew(nullptr, ClassOf<TOptionsUnframedSettings>(), "Nichts", true);
    Program->AddNew(nullptr, ClassOf<TOptionsSecondSettings>(), "Grundeinstellungen", true);
    // Edited() reads entry 0, so the TEditedSettings entry has to be added first. "alt" is the
    // value that must survive until OK succeeds.
    Edited()->Text = "alt";
  }

  TEditedSettings* Edited() { return static_cast<TEditedSettings*>(Program->GetProperties(0)); }
  // Without a page number it answers the group node itself, otherwise the page below that group.
  // Both numbers count from 0 in display order.
  static QModelIndex Node(TProgramOptionsForm& form, int group, int page = -1) {
    QAbstractItemModel* model = form.PropertiesListFrame->Tree->model();
    const QModelIndex top = model->index(group, 0);
    return page < 0 ? top : model->index(page, 0, top);
  }
  // Moves the current index as well as the selection, as a user's click would. The form may refuse
  // the move, so callers check where the focus ended up.
  static void Focus(TProgramOptionsForm& form, const QModelIndex& index) {
    form.PropertiesListFrame->Tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  }
  // Answers null when no page is shown and also when the page is of another frame class, so tests
  // check it before use.
  static TEditedSettingsFrame* ShownPage(TProgramOptionsForm& form) {
    return dynamic_cast<TEditedSettingsFrame*>(form.PropertiesListFrame->CurrentFrame());
  }

  // Declared before Program, so it is built first and destroyed last, after the settings list.
  TRegisteredSettingsFrames Frames;
  TOwnedObject<TPropertiesList> Program;
};

TEST_F(ProgramOptionsTest, PagesGroupedByCaption) {
  TProgramOptionsForm form(nullptr, Program.get());
  EXPECT_EQ(form.windowTitle().toStdString(), "Programm-Einstellungen");
  QAbstractItemModel* model = form.PropertiesListFrame->Tree->model();
  ASSERT_EQ(model->rowCount(), 1) << "one group; unregistered frames give none";
  EXPECT_EQ(Node(form, 0).data().toString().toStdString(), "Grundeinstellungen");
  // The first entry gives two pages and the third gives one, 2 + 1 = 3. "Zweite Seite" therefore
  // appears twice: equal page titles are not merged, only equal group captions.
  ASSERT_EQ(model->rowCount(Node(form, 0)), 3);
  const char* pages[] = {"Testseite", "Zweite Seite", "Zweite Seite"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Node(form, 0, i).data().toString().toStdString(), pages[i]);
  EXPECT_TRUE(form.PropertiesListFrame->Tree->isExpanded(Node(form, 0)));

  Focus(form, Node(form, 0, 0));
  TEditedSettingsFrame* page = ShownPage(form);
  ASSERT_TRUE(page);
  EXPECT_EQ(form.PropertiesListFrame->OptionsFrameCaption->text().toStdString(), "Testseite");
  EXPECT_NE(page->Properties(), Edited()) << "the page edits a copy";
  EXPECT_EQ(page->TextEdit->text().toStdString(), "alt");

  // A group shows no page and no caption.
  Focus(form, Node(form, 0));
  EXPECT_EQ(form.PropertiesListFrame->CurrentFrame(), nullptr);
  EXPECT_TRUE(form.PropertiesListFrame->OptionsFrameCaption->text().isEmpty());
}

TEST_F(ProgramOptionsTest, OKCopiesBackOnlyWhenThePageAllows) {
  TProgramOptionsForm form(nullptr, Program.get());
  Focus(form, Node(form, 0, 0));
  TEditedSettingsFrame* page = ShownPage(form);
  ASSERT_TRUE(page);
  page->TextEdit->setText("neu");
  page->AllowApply = false;

  // The refusing page keeps the focus and the dialog open.
  Focus(form, Node(form, 0, 1));
  // The tree must go back to the refusing page, so that the highlighted node and the page shown
  // still agree.
  EXPECT_EQ(form.PropertiesListFrame->Tree->currentIndex(), Node(form, 0, 0));
  EXPECT_EQ(ShownPage(form), page);
  // The form has to be shown first, because isVisible() would otherwise be false whether or not
  // the click closed it.
  form.show();
  form.BitBtn1Click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Edited()->Text, "alt");

  // The same page and text are used again, so the earlier refusal must not have lost the edit.
  page->AllowApply = true;
  form.BitBtn1Click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Edited()->Text, "neu");
}

TEST_F(ProgramOptionsTest, CancelDiscardsTheCopies) {
  {
    // The inner scope destroys the form before the last check, so a write-back during its
    // destruction would be noticed too.
    TProgramOptionsForm form(nullptr, Program.get());
    Focus(form, Node(form, 0, 0));
    ASSERT_TRUE(ShownPage(form));
    ShownPage(form)->TextEdit->setText("verworfen");
    form.BitBtn2->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
  }
  EXPECT_EQ(Edited()->Text, "alt");
}

TEST_F(ProgramOptionsTest, SelectPageMessage) {
  TProgramOptionsForm form(nullptr, Program.get());
  Focus(form, Node(form, 0, 0));
  // A class without a page changes nothing.
  QCoreApplication::postEvent(form.PropertiesListFrame,
                              new TSelectPageEvent(ClassOf<TLanguagePropertyEditorFrame>()));
  // No event loop runs in the test, so the posted event is delivered here. Type 0 means events of
  // every type. Qt takes ownership of the posted event and deletes it.
  QCoreApplication::sendPostedEvents(form.PropertiesListFrame, 0);
  EXPECT_EQ(form.PropertiesListFrame->Tree->currentIndex(), Node(form, 0, 0));
  // The first page of a listed class.
  QCoreApplication::postEvent(form.PropertiesListFrame, new TSelectPageEvent(ClassOf<TSecondFrame>()));
  QCoreApplication::sendPostedEvents(form.PropertiesListFrame, 0);
  // TSecondFrame stands at pages 1 and 2 of the group, and the first match, page 1, is chosen.
  EXPECT_EQ(form.PropertiesListFrame->Tree->currentIndex(), Node(form, 0, 1));
  EXPECT_EQ(form.PropertiesListFrame->OptionsFrameCaption->text().toStdString(), "Zweite Seite");
}

}  // namespace

namespace {

// The page is a child of host and is deleted with it. The settings are declared earlier and so
// outlive the page that points to them.
TEST(OptionPagesTest, SoundSystemPage) {
  TOwnedObject<TSoundSystemProperties> settings(NewObject<TSoundSystemProperties>());
  QWidget host;
  auto* page = NewObject<TSoundSystemPropertyEditorFrame>(&host);
  page->SetProperties(settings.get());
  EXPECT_TRUE(page->MultimediaRadioButton->isChecked());
  EXPECT_FALSE(page->OutputPanel->isEnabled()) << "chosen automatically";
  page->AutoDetectCheckBox->click();
  EXPECT_FALSE(settings->AutoDetect);
  EXPECT_TRUE(page->NoSoundRadioButton->isEnabled());
  // Multimedia is already checked at the start, so it comes last: that way each click moves to a
  // button not yet chosen and has to write a new value.
  const struct {
    QRadioButton* Button;
    std::int32_t OutputType;
  } cases[] = {{page->NoSoundRadioButton, 0}, {page->DirectSoundRadioButton, 2}, {page->MultimediaRadioButton, 1}};
  for (const auto& c : cases) {
    c.Button->click();
    EXPECT_EQ(settings->OutputType, c.OutputType) << c.Button->text().toStdString();
  }
  page->AutoDetectCheckBox->click();
  EXPECT_TRUE(settings->AutoDetect);
  EXPECT_FALSE(page->NoSoundRadioButton->isEnabled());
}

TEST(OptionPagesTest, FileKindPage) {
  TOwnedObject<TFileKindProperties> settings(NewObject<TFileKindProperties>());
  settings->Kinds = fkPictureFiles | fkOwnExtensions;
  settings->OwnExtensions = "*.jpg";
  QWidget host;
  auto* page = NewObject<TPropertiesFileKindEditorFrame>(&host);
  page->SetProperties(settings.get());
  EXPECT_EQ(page->OwnExtensionsEdit->text().toStdString(), "*.jpg");
  EXPECT_TRUE(page->OwnExtensionsEdit->isEnabled());

  // "Alle" disables both panels at once; off again, the own extensions
  // follow "Eigene".
  const struct {
    QCheckBox* Box;
    std::uint8_t Kinds;
    bool KindsEnabled;
    bool OwnEnabled;
  } clicks[] = {
      {page->AllCheckBox, fkAllFiles | fkPictureFiles | fkOwnExtensions, false, false},
      {page->AllCheckBox, fkPictureFiles | fkOwnExtensions, true, true},
      {page->OwnCheckBox, fkPictureFiles, true, false},
      {page->SoundsCheckBox, fkPictureFiles | fkSoundFiles, true, false},
      {page->PicturesCheckBox, fkSoundFiles, true, false},
  };
  // The rows build on each other, so their order matters. Starting from pictures and own
  // extensions, "Alle" adds its bit and keeps the others, and the second click takes only that bit
  // away. Then own extensions go, sounds come and pictures go, which leaves sounds alone.
  for (const auto& c : clicks) {
    c.Box->click();
    EXPECT_EQ(settings->Kinds, c.Kinds) << c.Box->text().toStdString();
    EXPECT_EQ(page->PicturesCheckBox->isEnabled(), c.KindsEnabled) << c.Box->text().toStdString();
    EXPECT_EQ(page->OwnExtensionsEdit->isEnabled(), c.OwnEnabled) << c.Box->text().toStdString();
  }
  page->OwnExtensionsEdit->setText("*.png;gif");
  EXPECT_EQ(settings->OwnExtensions, "*.png;gif");
}

TEST(OptionPagesTest, RecentDirPageAppliesOnSpinClicks) {
  TOwnedObject<TRecentDirProperties> settings(NewObject<TRecentDirProperties>());
  for (const char* folder : {"/a/", "/b/", "/c/", "/d/", "/e/"}) settings->AddFolder(folder);
  QWidget host;
  auto* page = NewObject<TPropertiesRecentDirEditorFrame>(&host);
  page->SetProperties(settings.get());
  EXPECT_EQ(page->CountEdit->GetValue(), 10);
  page->CountEdit->SetText("4");
  EXPECT_EQ(settings->GetMaxCount(), 10) << "typing alone applies nothing";
  // The step starts from the typed 4 and not from the applied 10, so 3 is stored. Lowering the
  // limit also cuts the five folders to three at once.
  page->CountEdit->stepBy(-1);
  EXPECT_EQ(settings->GetMaxCount(), 3);
  EXPECT_EQ(settings->Folders()->GetCount(), 3);
  page->CountEdit->SetValue(20);
  // The value can't rise above 20, yet the step still applies it: the stored limit goes from 3 to
  // 20.
  page->CountEdit->stepBy(1);
  EXPECT_EQ(settings->GetMaxCount(), 20) << "the step stops at the bound";
}

}  // namespace
