/*
 * Checks the program options dialog and the settings pages it can show. The first half gives the
 * dialog a list of settings objects and follows it through its tree: the pages are grouped by
 * caption, the shown page works on a copy, and OK carries the copy back while Cancel drops it. The
 * second half leaves the dialog out and fills single pages straight from a settings object, so a
 * confirmed edit or a click can be read back from that object at once. Both halves use the same
 * order: create the settings, create the page, hand over the settings, act on the controls, then
 * compare the stored values with the shown ones.
 */
#include "views/options/ProgramOptions.h"
#include "views/options/PropertiesListFrameUnit.h"

#include "browser/services/DontShowAgainDialog.h"
#include "browser/widgets/VantoSpinEdit.h"
#include "framework/PropertiesList.h"
#include "framework/ui/ModalDialogDriver.h"
#include "framework/ui/PicFormatOptionsDialogUnit.h"
#include "framework/ui/SettingsFrameFixtures.h"
#include "pictures/ui/JPEGOptionsFrameUnit.h"
#include "slideshow/ThumbnailProperties.h"
#include "views/options/BrowserThumbnailPropertyEditorFrameUnit.h"
#include "views/options/DontShowAgainDialogPropertyEditorFrameUnit.h"
#include "views/options/LanguagePropertyEditorFrameUnit.h"
#include "views/options/PropertiesFileKindFrameUnit.h"
#include "views/options/PropertiesMontraEditorFrameUnit.h"
#include "views/options/PropertiesRecentDirEditorFrameUnit.h"
#include "views/options/PropertiesThumbnailCachingEditorFrameUnit.h"
#include "views/options/RepositoryThumbnailPropertyEditorFrameUnit.h"
#include "views/options/SoundSystemPropertyEditorFrameUnit.h"
#include "views/settings/FileKindProperties.h"
#include "views/settings/MontraProperties.h"
#include "views/settings/RecentDirProperties.h"
#include "views/settings/RepositoryThumbnailProperties.h"
#include "views/settings/SoundSystemProperties.h"
#include "views/settings/ThumbnailCachingProperties.h"
#include "views/widgets/VETDirectoryEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QSlider>
#include <QSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <string>

namespace {

// Shares the caption of TEditedSettings; one page.
class TOptionsSecondSettings : public TEditedSettings {
  BV_CLASS(TOptionsSecondSettings, TEditedSettings)
public:
  // Only the frame name is replaced. The caption stays the inherited one, which puts this page in
  // the same tree group as those of the base class.
  void GetEditorFrameClassNames(std::string& names) override { names = "TSecondFrame"; }
};

// Names only frames nobody registered: no group, no page.
class TOptionsUnframedSettings : public TEditedSettings {
  BV_CLASS(TOptionsUnframedSettings, TEditedSettings)
public:
  // The names are separated by a line break, so this is a list of two, and both have to be passed
  // over without leaving an empty group behind.
  void GetEditorFrameClassNames(std::string& names) override { names = "TNotRegisteredFrame\r\nTNeitherFrame"; }
};

// The settings list and the frames that the dialog tests share. The helpers reach into the
// dialog's tree by row numbers, so the order in which SetUp adds the entries is part of what the
// tests rely on.
class ProgramOptionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Program.reset(NewObject<TPropertiesList>());
    Program->AddNew(nullptr, ClassOf<TEditedSettings>(), "Grundeinstellungen", true);
    Program->AddNew(nullptr, ClassOf<TOptionsUnframedSettings>(), "Nichts", true);
    Program->AddNew(nullptr, ClassOf<TOptionsSecondSettings>(), "Grundeinstellungen", true);
    // A known starting text: a test can tell an untouched original ("alt") from one that was
    // written back.
    Edited()->Text = "alt";
  }

  // The static cast holds only because SetUp adds TEditedSettings first, at index 0. Another entry
  // put in front of it would make the cast wrong without any message.
  TEditedSettings* Edited() { return static_cast<TEditedSettings*>(Program->GetProperties(0)); }
  // Without a page number the index of the group itself comes back; with one, the index of that
  // child row below the group.
  static QModelIndex Node(TProgramOptionsForm& form, int group, int page = -1) {
    QAbstractItemModel* model = form.PropertiesListFrame->Tree->model();
    const QModelIndex top = model->index(group, 0);
    return page < 0 ? top : model->index(page, 0, top);
  }
  // Moves the current row through the selection model, as a user's choice in the tree would. The
  // move may be undone by a page that refuses to be left, so callers check the current index
  // afterwards.
  static void Focus(TProgramOptionsForm& form, const QModelIndex& index) {
    form.PropertiesListFrame->Tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  }
  // Null when a group is current, since no frame is shown then, and also when the frame is of
  // another class. Tests assert the result before they use it.
  static TEditedSettingsFrame* ShownPage(TProgramOptionsForm& form) {
    return dynamic_cast<TEditedSettingsFrame*>(form.PropertiesListFrame->CurrentFrame());
  }

  // Declared before Program, so it is built earlier and destroyed later: the frames stay
  // registered for as long as the settings list exists.
  TRegisteredSettingsFrames Frames;
  TOwnedObject<TPropertiesList> Program;
};

TEST_F(ProgramOptionsTest, PagesGroupedByCaption) {
  TProgramOptionsForm form(nullptr, Program.get());
  EXPECT_EQ(form.windowTitle().toStdString(), "Programm-Einstellungen");
  QAbstractItemModel* model = form.PropertiesListFrame->Tree->model();
  ASSERT_EQ(model->rowCount(), 1) << "one group; unregistered frames give none";
  EXPECT_EQ(Node(form, 0).data().toString().toStdString(), "Grundeinstellungen");
  // TEditedSettings gives two pages, TOptionsUnframedSettings none and TOptionsSecondSettings one:
  // 2 + 0 + 1 = 3. "Zweite Seite" therefore appears twice, once for each settings object that
  // names that frame.
  ASSERT_EQ(model->rowCount(Node(form, 0)), 3);
  const char* pages[] = {"Testseite", "Zweite Seite", "Zweite Seite"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Node(form, 0, i).data().toString().toStdString(), pages[i]);
  EXPECT_TRUE(form.PropertiesListFrame->Tree->isExpanded(Node(form, 0)));

  Focus(form, Node(form, 0, 0));
  TEditedSettingsFrame* page = ShownPage(form);
  ASSERT_TRUE(page);
  EXPECT_EQ(form.PropertiesListFrame->OptionsFrameCaption->text().toStdString(), "Testseite");
  // A different object with the same content: the page starts from the stored "alt", but its edits
  // do not reach the program's settings until OK.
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
  // From here the page refuses to be left. That has to hold for both ways out, another row in the
  // tree and OK.
  page->AllowApply = false;

  // The refusing page keeps the focus and the dialog open.
  Focus(form, Node(form, 0, 1));
  EXPECT_EQ(form.PropertiesListFrame->Tree->currentIndex(), Node(form, 0, 0));
  EXPECT_EQ(ShownPage(form), page);
  // Without this the visibility check below would prove nothing, because a form that was not shown
  // is invisible whether or not OK closed it.
  form.show();
  form.BitBtn1Click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Edited()->Text, "alt");

  // The same page and the same typed text as before: the refusal did not lose "neu", and the
  // second OK brings it to the original.
  page->AllowApply = true;
  form.BitBtn1Click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Edited()->Text, "neu");
}

TEST_F(ProgramOptionsTest, CancelDiscardsTheCopies) {
  {
    // The inner block destroys the form before the original is read, so the check also covers
    // anything the form might write back while it goes away.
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
  // Delivers the posted event at once, without an event loop; 0 stands for events of every type.
  // The event itself belongs to Qt's queue after posting and must not be deleted here.
  QCoreApplication::sendPostedEvents(form.PropertiesListFrame, 0);
  EXPECT_EQ(form.PropertiesListFrame->Tree->currentIndex(), Node(form, 0, 0));
  // The first page of a listed class.
  QCoreApplication::postEvent(form.PropertiesListFrame, new TSelectPageEvent(ClassOf<TSecondFrame>()));
  QCoreApplication::sendPostedEvents(form.PropertiesListFrame, 0);
  // Two rows show this frame class, 1 and 2. The message picks the first of them.
  EXPECT_EQ(form.PropertiesListFrame->Tree->currentIndex(), Node(form, 0, 1));
  EXPECT_EQ(form.PropertiesListFrame->OptionsFrameCaption->text().toStdString(), "Zweite Seite");
}

}  // namespace

namespace {

TEST(OptionPagesTest, SoundSystemPage) {
  TOwnedObject<TSoundSystemProperties> settings(NewObject<TSoundSystemProperties>());
  QWidget host;
  auto* page = NewObject<TSoundSystemPropertyEditorFrame>(&host);
  page->SetProperties(settings.get());
  // Automatic detection is on in new settings. The page still marks the device as the output, but
  // the panel with the choice is disabled until detection is switched off.
  EXPECT_TRUE(page->DeviceRadioButton->isChecked());
  EXPECT_FALSE(page->OutputPanel->isEnabled()) << "chosen automatically";
  page->AutoDetectCheckBox->click();
  EXPECT_FALSE(settings->AutoDetect);
  EXPECT_TRUE(page->NoSoundRadioButton->isEnabled());
  const struct {
    QRadioButton* Button;
    std::int32_t OutputType;
  } cases[] = {{page->NoSoundRadioButton, 0}, {page->DeviceRadioButton, 1}};
  // Each button writes its own number as soon as it is clicked, so the second case also shows that
  // the first choice is replaced.
  for (const auto& c : cases) {
    c.Button->click();
    EXPECT_EQ(settings->OutputType, c.OutputType) << c.Button->text().toStdString();
  }
  // A stored DirectSound plays through the same device.
  settings->OutputType = 2;
  // The page does not watch the settings object. After a value is changed behind its back it has
  // to be filled again before its buttons show the new state.
  page->SetProperties(settings.get());
  EXPECT_TRUE(page->DeviceRadioButton->isChecked());
  EXPECT_FALSE(page->NoSoundRadioButton->isChecked());
  page->AutoDetectCheckBox->click();
  EXPECT_TRUE(settings->AutoDetect);
  EXPECT_FALSE(page->NoSoundRadioButton->isEnabled());
}

TEST(OptionPagesTest, FileKindPage) {
  TOwnedObject<TFileKindProperties> settings(NewObject<TFileKindProperties>());
  // Two kinds set and "Alle" not: both the kind boxes and the own extensions start enabled, which
  // gives the first click something to disable.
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
  // The clicks build on each other, so the rows cannot be reordered. "Alle" only adds its flag and
  // keeps the other two, which is why clicking it again brings back pictures and own extensions.
  // Then "Eigene" goes off, sounds come on and pictures go off, leaving fkSoundFiles alone.
  for (const auto& c : clicks) {
    c.Box->click();
    EXPECT_EQ(settings->Kinds, c.Kinds) << c.Box->text().toStdString();
    EXPECT_EQ(page->PicturesCheckBox->isEnabled(), c.KindsEnabled) << c.Box->text().toStdString();
    EXPECT_EQ(page->OwnExtensionsEdit->isEnabled(), c.OwnEnabled) << c.Box->text().toStdString();
  }
  // The field is disabled at this point, since "Eigene" was clicked off above. Setting the text
  // from code works all the same, and the text is stored exactly as given, without splitting or
  // completing the pattern "gif".
  page->OwnExtensionsEdit->setText("*.png;gif");
  EXPECT_EQ(settings->OwnExtensions, "*.png;gif");
}

// Types into a spin edit as the user does; Enter applies.
void TypeIntoSpinEdit(TVantoSpinEdit* edit, const std::string& text, bool enter) {
  // Selects the old number first so that the typed digits replace it; otherwise "4" would be added
  // to the "10" already there. Without Enter the new text stays in the field, unconfirmed.
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromStdString(text));
  if (enter) QTest::keyClick(edit, Qt::Key_Return);
}

// The spin buttons apply the shown count, and so does a count typed and
// confirmed: by Enter, by leaving the field, by OK (or another page, both
// asking the page whether it may be left). Typed alone it is not applied.
TEST(OptionPagesTest, RecentDirPageAppliesSpinClicksAndConfirmedTyping) {
  TOwnedObject<TRecentDirProperties> settings(NewObject<TRecentDirProperties>());
  // Five folders, so that lowering the maximum has a visible effect: the list is cut to four and
  // then to three entries along with the count.
  for (const char* folder : {"/a/", "/b/", "/c/", "/d/", "/e/"}) settings->AddFolder(folder);
  QWidget host;
  auto* page = NewObject<TPropertiesRecentDirEditorFrame>(&host);
  page->SetProperties(settings.get());
  TVantoSpinEdit* edit = page->CountEdit;
  EXPECT_EQ(edit->GetValue(), 10);
  TypeIntoSpinEdit(edit, "4", false);
  EXPECT_EQ(settings->GetMaxCount(), 10) << "typing alone applies nothing";
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(settings->GetMaxCount(), 4);
  EXPECT_EQ(settings->Folders()->GetCount(), 4);
  // A step needs no Enter: 4 becomes 3 in the settings at once.
  edit->stepBy(-1);
  EXPECT_EQ(settings->GetMaxCount(), 3);
  EXPECT_EQ(settings->Folders()->GetCount(), 3);
  edit->SetValue(20);
  // 20 is the upper bound, so the number shown does not move, yet the settings now hold 20 where
  // they held 3 before.
  edit->stepBy(1);
  EXPECT_EQ(settings->GetMaxCount(), 20) << "the step stops at the bound";

  TypeIntoSpinEdit(edit, "6", false);
  // The host is not shown and has no real focus to lose, so the event is sent to the edit
  // directly.
  QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &leave);
  EXPECT_EQ(settings->GetMaxCount(), 6) << "leaving the field";

  TypeIntoSpinEdit(edit, "25", false);
  EXPECT_EQ(settings->GetMaxCount(), 6);
  // Asking is not free of effects: CanApply first confirms a number still waiting in the field.
  // The typed 25 is brought down to 20, stored and shown, and the page then allows itself to be
  // left.
  EXPECT_TRUE(page->CanApply());
  EXPECT_EQ(settings->GetMaxCount(), 20) << "OK, the typed count held to the range";
  EXPECT_EQ(edit->GetValue(), 20);
}

// Every page is found by the name its settings class gives.
TEST(OptionPagesTest, SettingsFindTheirPagesByName) {
  TOwnedObject<TThumbnailCachingProperties> caching(NewObject<TThumbnailCachingProperties>());
  TOwnedObject<TMontraProperties> montra(NewObject<TMontraProperties>());
  TOwnedObject<TThumbnailProperties> thumbnails(NewObject<TThumbnailProperties>());
  TOwnedObject<TRepositoryThumbnailProperties> repository(NewObject<TRepositoryThumbnailProperties>());
  TOwnedObject<TDontShowAgainDialogProperties> confirmations(NewObject<TDontShowAgainDialogProperties>());
  const struct {
    TProperties* Settings;
    const TClass* Frame;
    const char* Caption;
  } cases[] = {
      {caching.get(), ClassOf<TPropertiesThumbnailCachingEditorFrame>(), "Thumbnail - Caching"},
      {montra.get(), ClassOf<TPropertiesMontraEditorFrame>(), "Montra"},
      {thumbnails.get(), ClassOf<TThumbnailPropertyEditorFrame>(), "Thumbnails"},
      {repository.get(), ClassOf<TRepositoryThumbnailPropertyEditorFrame>(), "Ablage - Thumbnails"},
      {confirmations.get(), ClassOf<TDontShowAgainDialogPropertyEditorFrame>(), "Bestätigungen"},
  };
  // The settings give their frame classes by name, and the caption is asked for with the class
  // found. The count is asserted first because item 0 exists only in a list that is not empty; a
  // failure there ends the whole loop.
  for (const auto& c : cases) {
    const TPropertyEditorFrameClassList frames = c.Settings->GetEditorFrameClasses();
    ASSERT_EQ(frames.GetCount(), 1) << c.Caption;
    EXPECT_EQ(frames.GetItem(0), c.Frame) << c.Caption;
    std::string caption;
    c.Settings->GetEditorFrameCaption(frames.GetItem(0), caption);
    EXPECT_EQ(caption, c.Caption);
  }
}

TEST(OptionPagesTest, ThumbnailCachingPage) {
  TOwnedObject<TThumbnailCachingProperties> settings(NewObject<TThumbnailCachingProperties>());
  settings->CacheFolder = "/tmp/thumbs/";
  QWidget host;
  auto* page = NewObject<TPropertiesThumbnailCachingEditorFrame>(&host);
  int folderChanges = 0;
  // Puts a counter in front of the handler the page has already set. The old handler is copied
  // into the lambda before the assignment replaces it, and it must still be called, or the folder
  // typed at the end would not reach the settings.
  page->FolderEdit->OnChange = [&, write = page->FolderEdit->OnChange](TVETDirectoryEdit* edit) {
    ++folderChanges;
    write(edit);
  };
  page->SetProperties(settings.get());
  EXPECT_EQ(folderChanges, 0) << "filling sets the folder quietly";
  EXPECT_EQ(page->FolderEdit->Edit->text().toStdString(), "/tmp/thumbs/");
  EXPECT_TRUE(page->CollectedRadioButton->isChecked());

  const struct {
    QAbstractButton* Button;
    bool Active;
    std::uint8_t PerFolder;
    bool PlaceEnabled;
    bool FolderEnabled;
  } clicks[] = {
      {page->PerFolderRadioButton, true, 1, true, false},
      {page->CachingCheckBox, false, 1, false, false},
      {page->CachingCheckBox, true, 1, true, false},
      {page->CollectedRadioButton, true, 0, true, true},
      {page->CachingCheckBox, false, 0, false, false},
  };
  // The clicks follow on from one another. Caching starts switched on with one collected folder.
  // Switching it off disables the choice of place but keeps it: PerFolder is still 1 when caching
  // comes back. The folder field is enabled only while caching is on and the collected place is
  // chosen.
  for (const auto& c : clicks) {
    c.Button->click();
    const std::string name = c.Button->objectName().toStdString();
    EXPECT_EQ(settings->CachingActive, c.Active) << name;
    EXPECT_EQ(settings->StorePerFolder, c.PerFolder) << name;
    EXPECT_EQ(page->PerFolderRadioButton->isEnabled(), c.PlaceEnabled) << name;
    EXPECT_EQ(page->FolderEdit->Edit->isEnabled(), c.FolderEnabled) << name;
  }
  // The last click above switched caching off. It has to be on again here, because a disabled
  // field takes no key presses.
  page->CachingCheckBox->click();
  page->FolderEdit->Edit->clear();
  QTest::keyClicks(page->FolderEdit->Edit, "/var/cache/bilder/");
  EXPECT_EQ(settings->CacheFolder, "/var/cache/bilder/");
}

TEST(OptionPagesTest, MontraPage) {
  TOwnedObject<TMontraProperties> settings(NewObject<TMontraProperties>());
  // A stored interval out of the edit's range stays until the user edits it.
  settings->Interval = 5000;
  QWidget host;
  auto* page = NewObject<TPropertiesMontraEditorFrame>(&host);
  // Shown so that the layout gives the labels and the edit their final positions; the comparisons
  // of left and right edges below depend on them.
  host.show();
  page->SetProperties(settings.get());
  // The edit can show no more than 1000, so that is what stands there, while the stored 5000 stays
  // as it is. Filling the page must not write the limited number back.
  EXPECT_EQ(page->IntervalEdit->GetValue(), 1000);
  EXPECT_EQ(settings->Interval, 5000);
  EXPECT_TRUE(page->TransitionsCheckBox->isChecked());
  EXPECT_FALSE(page->StartPausedCheckBox->isChecked());
  EXPECT_LT(page->IntervalLabel->geometry().right(), page->IntervalEdit->x());
  EXPECT_LT(page->IntervalEdit->geometry().right(), page->SecondsLabel->x());

  TypeIntoSpinEdit(page->IntervalEdit, "12", false);
  EXPECT_EQ(settings->Interval, 5000) << "typing alone applies nothing";
  // The first confirmed entry is what finally replaces the 5000.
  QTest::keyClick(page->IntervalEdit, Qt::Key_Return);
  EXPECT_EQ(settings->Interval, 12);
  page->IntervalEdit->stepBy(-1);
  EXPECT_EQ(settings->Interval, 11);
  // Each box is clicked once, so each flag must end up as the opposite of its starting value:
  // paused on, transitions off, file names on.
  page->StartPausedCheckBox->click();
  page->TransitionsCheckBox->click();
  page->FileNamesCheckBox->click();
  EXPECT_TRUE(settings->StartPaused);
  EXPECT_FALSE(settings->UseTransitions);
  EXPECT_TRUE(settings->ShowFileNames);
}

// The browser's page on the catalog's settings; the repository's page is
// the same page under another caption.
TEST(OptionPagesTest, ThumbnailPageKeepsTheRatio) {
  TOwnedObject<TThumbnailProperties> settings(NewObject<TThumbnailProperties>());
  // 160 x 100 is deliberately not 4:3, where 160 would go with 120. A height still at 100 after
  // filling shows that the page did not work it out anew.
  settings->Width = 160;
  settings->Height = 100;
  QWidget host;
  auto* page = NewObject<TThumbnailPropertyEditorFrame>(&host);
  host.show();
  page->SetProperties(settings.get());
  EXPECT_EQ(settings->Height, 100) << "filling recomputes nothing";
  EXPECT_EQ(page->WidthEdit->GetValue(), 160);
  EXPECT_EQ(page->GetHelpContext(), 12500);
  // The two ways of giving a size exclude each other: one size for the plain mode, width and
  // height for the expert mode. The expert box swaps which of them is enabled.
  EXPECT_TRUE(page->SizeEdit->isEnabled());
  EXPECT_FALSE(page->WidthEdit->isEnabled());
  page->ExpertCheckBox->click();
  EXPECT_TRUE(settings->Expert);
  EXPECT_FALSE(page->SizeEdit->isEnabled());
  EXPECT_TRUE(page->WidthEdit->isEnabled());
  EXPECT_TRUE(page->RatioYEdit->isEnabled());

  const auto type = [](TVantoSpinEdit* edit, int value) { TypeIntoSpinEdit(edit, std::to_string(value), true); };
  const struct {
    const char* Name;
    bool KeepRatio;
    int RatioX, RatioY;
    TVantoSpinEdit* Edit;
    int Typed;
    int Width, Height;
  } cases[] = {
      {"4:3 width", true, 4, 3, page->WidthEdit, 200, 200, 150},
      {"4:3 height", true, 4, 3, page->HeightEdit, 90, 120, 90},
      {"16:9 width, clamped", true, 16, 9, page->WidthEdit, 999, 999, 561},
      {"free width", false, 4, 3, page->WidthEdit, 300, 300, 561},
      {"free height", false, 4, 3, page->HeightEdit, 50, 300, 50},
      // A stored ratio of 0 leaves the other edit as it is.
      {"0:3 width", true, 0, 3, page->WidthEdit, 222, 222, 50},
      {"4:0 height", true, 4, 0, page->HeightEdit, 77, 222, 77},
  };
  // Each case starts from the size the last one left. 4:3 gives 200 * 3 / 4 = 150 and 90 * 4 / 3 =
  // 120. 16:9 gives 999 * 9 / 16 = 561.9, cut to 561. That 561 survives "free width", where no
  // ratio is kept. With a 0 in the ratio nothing can be worked out, so the height stays 50 and
  // then the width 222.
  for (const auto& c : cases) {
    settings->RatioX = c.RatioX;
    settings->RatioY = c.RatioY;
    settings->KeepRatio = c.KeepRatio;
    // The ratio was changed in the settings directly, so the page has to take it over before the
    // next number is typed.
    page->UpdateControls();
    type(c.Edit, c.Typed);
    EXPECT_EQ(settings->Width, c.Width) << c.Name;
    EXPECT_EQ(settings->Height, c.Height) << c.Name;
    // The edits are compared as well as the settings: the side that was worked out must also
    // appear in its own edit.
    EXPECT_EQ(page->WidthEdit->GetValue(), c.Width) << c.Name;
    EXPECT_EQ(page->HeightEdit->GetValue(), c.Height) << c.Name;
  }

  page->KeepRatioCheckBox->click();
  EXPECT_FALSE(settings->KeepRatio);
  type(page->RatioXEdit, 5);
  type(page->RatioYEdit, 2);
  EXPECT_EQ(settings->RatioX, 5);
  EXPECT_EQ(settings->RatioY, 2);
  // Back to the plain mode, which enables the single size edit again.
  page->ExpertCheckBox->click();
  type(page->SizeEdit, 140);
  EXPECT_EQ(settings->Size, 140);
  // 140 * 3 / 4 = 105. The plain mode uses 4:3 and ignores the expert's ratio of 5:2, which would
  // give 56.
  EXPECT_EQ(settings->GetThumbnailHeight(), 105);
}

// The compression button shows the JPEG writer's options frame, found by
// name; OK takes the edits over into the settings' writer.
TEST(OptionPagesTest, ThumbnailCompressionThroughTheJpegOptions) {
  TOwnedObject<TRepositoryThumbnailProperties> settings(NewObject<TRepositoryThumbnailProperties>());
  QWidget host;
  auto* page = NewObject<TRepositoryThumbnailPropertyEditorFrame>(&host);
  page->SetProperties(settings.get());
  // Cancel comes first on the same settings and the same page. If it let anything through, the
  // starting values checked at the beginning of the OK round would already be wrong.
  for (const bool ok : {false, true}) {
    int changes = 0;
    // Has to exist before the button is clicked: the click opens a modal dialog and does not
    // return until that is closed, so the steps inside the dialog run from this callback.
    TModalDialogDriver<TPicFormatOptionsDialog> user([&](TPicFormatOptionsDialog& dialog) {
      auto* frame = FindChildOfType<TJPEGOptionsFrame>(&dialog);
      ASSERT_NE(frame, nullptr);
      frame->OnChange = [&](TObject*) { ++changes; };
      // Every text shows whole in the desktop's font, the title too.
      for (QWidget* control : frame->findChildren<QWidget*>()) {
        SCOPED_TRACE(control->objectName().toStdString());
        if (qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractButton*>(control) ||
            qobject_cast<QLabel*>(control)) {
          // A control narrower than its size hint would cut its text. Only controls with a caption
          // of their own are measured, not the edits.
          EXPECT_GE(control->width(), control->sizeHint().width());
        }
      }
      EXPECT_TRUE(frame->rect().contains(frame->childrenRect()));
      EXPECT_TRUE(dialog.MainPanel->rect().contains(frame->geometry()));
      EXPECT_GT(dialog.width(), QFontMetrics(dialog.font()).horizontalAdvance(dialog.windowTitle()));
      EXPECT_EQ(frame->QualityEdit->value(), ThumbnailJpegQuality);
      EXPECT_EQ(frame->QualityTrackBar->value(), ThumbnailJpegQuality);
      EXPECT_EQ(frame->ColorSpaceComboBox->currentText().toStdString(), "YCbCr (empfohlen)");
      EXPECT_EQ(frame->DCTMethodComboBox->currentText().toStdString(), "Gleitkomma (empfohlen)");
      EXPECT_TRUE(frame->OptimalHuffmanCheckBox->isChecked());
      // The track bar and the edit follow each other.
      frame->QualityTrackBar->setValue(35);
      // The two controls set each other, but one change by the user must be reported once. The
      // number of changes is checked after the dialog has closed.
      EXPECT_EQ(frame->QualityEdit->value(), 35);
      frame->QualityEdit->setValue(42);
      EXPECT_EQ(frame->QualityTrackBar->value(), 42);
      frame->ProgressiveCheckBox->click();
      frame->SmoothingEdit->setValue(20);
      frame->OptimalHuffmanCheckBox->click();
      frame->ColorSpaceComboBox->setCurrentIndex(1);
      frame->DCTMethodComboBox->setCurrentIndex(0);
      if (ok) dialog.OkBtn->click();
      else dialog.CancelBtn->click();
    });
    page->CompressionButton->click();
    EXPECT_TRUE(user.Shown());
    // Track bar, quality edit, progressive, smoothing, Huffman, colour space and DCT method make
    // seven. The control that merely follows adds none; if it did, the two quality steps would
    // count double.
    EXPECT_EQ(changes, 7);
    const TPicFormatSaveJPEGPlugin* saver = settings->JpegSaver();
    // After Cancel the writer still has its starting values, after OK those set in the dialog.
    // Quality is 42 and not 35, because the edit was set after the track bar. Huffman was on at
    // the start, so clicking it turns it off.
    EXPECT_EQ(saver->GetQuality(), ok ? 42 : ThumbnailJpegQuality);
    EXPECT_EQ(saver->GetProgressive(), ok);
    EXPECT_EQ(saver->GetSmoothing(), ok ? 20 : 0);
    EXPECT_EQ(saver->GetOptimalHuffman(), !ok);
    EXPECT_EQ(saver->GetColorSpace(), ok ? 1 : 2);
    EXPECT_EQ(saver->GetDCTMethod(), ok ? 0 : 2);
  }
}

TEST(OptionPagesTest, ConfirmationsPage) {
  TOwnedObject<TDontShowAgainDialogProperties> settings(NewObject<TDontShowAgainDialogProperties>());
  settings->GetOrAddStatus("Zweig", true, 1,
                           "Die Zweigansicht durchsucht alle Unterordner des gewählten Ordners, das kann bei großen "
                           "Ordnern eine Weile dauern.");
  settings->GetOrAddStatus("Update", false, 1, "");
  settings->GetOrAddStatus("Vitrine", true, 1, "Dieses Plugin ist noch nicht installiert.");
  QWidget host;
  auto* page = NewObject<TDontShowAgainDialogPropertyEditorFrame>(&host);
  page->SetProperties(settings.get());
  QStandardItemModel* model = page->DialogsModel;
  // One row for each status, in the order they were added. The row numbers below therefore also
  // serve as indexes into the settings.
  ASSERT_EQ(model->rowCount(), 3);
  const auto rowHidden = [&](int row) { return page->DialogsTree->isRowHidden(row, QModelIndex()); };
  // A tick means that the message is shown, the opposite of the stored Suppressed flag. "Update"
  // was added with an empty message, so its row shows the name instead.
  const struct {
    const char* Caption;
    Qt::CheckState Check;
  } rows[] = {{"Die Zweigansicht durchsucht alle Unterordner des gewählten Ordners, das kann bei großen Ordnern eine "
               "Weile dauern.",
               Qt::Unchecked},
              {"Update", Qt::Checked},
              {"Dieses Plugin ist noch nicht installiert.", Qt::Unchecked}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(model->item(row)->text().toStdString(), rows[row].Caption);
    EXPECT_EQ(model->item(row)->checkState(), rows[row].Check) << row;
    EXPECT_TRUE(model->item(row)->isCheckable());
  }

  // A message longer than the page is wide shows whole, on several lines,
  // and as the row's tool tip.
  host.resize(page->size());
  // The row heights depend on the width of the tree, so the page must be shown and its pending
  // layout events handled before anything is measured.
  host.show();
  QCoreApplication::processEvents();
  const QModelIndex shortRow = model->index(1, 0);
  const QModelIndex longRow = model->index(0, 0);
  EXPECT_EQ(model->item(0)->toolTip(), model->item(0)->text());
  const QFontMetrics metrics(page->DialogsTree->font());
  // Makes sure the text really is too long for one line in the font in use; otherwise the
  // comparison of heights would say nothing about wrapping.
  ASSERT_GT(metrics.horizontalAdvance(model->item(0)->text()), page->DialogsTree->viewport()->width());
  // The long row must be higher by about one line of text. Two pixels are allowed for rounding and
  // spacing.
  EXPECT_GE(page->DialogsTree->visualRect(longRow).height(), page->DialogsTree->visualRect(shortRow).height() + metrics.height() - 2);

  // Checking a row shows its message again; unchecking silences it.
  model->item(0)->setCheckState(Qt::Checked);
  model->item(1)->setCheckState(Qt::Unchecked);
  // Ticking a row writes through to the settings at once. Rows 0 and 1 have now changed places:
  // the first is shown again, the second suppressed.
  EXPECT_FALSE(settings->GetStatus(0)->Suppressed);
  EXPECT_TRUE(settings->GetStatus(1)->Suppressed);

  page->OnlyDisabledCheckBox->click();
  // The filter keeps only the suppressed messages. Row 2 stays because it was suppressed from the
  // start and has not been touched.
  EXPECT_TRUE(rowHidden(0));
  EXPECT_FALSE(rowHidden(1));
  EXPECT_FALSE(rowHidden(2));

  // Reset: every flag cleared, the rows checked and still shown until the
  // filter is applied again.
  page->ResetAllButton->click();
  for (int row = 0; row < 3; ++row) {
    EXPECT_FALSE(settings->GetStatus(row)->Suppressed) << row;
    EXPECT_EQ(model->item(row)->checkState(), Qt::Checked) << row;
  }
  EXPECT_FALSE(rowHidden(1));
  EXPECT_FALSE(rowHidden(2));
  // One click switches the filter off, the next switches it on again, which makes it look at the
  // flags anew. As the reset left nothing suppressed, every row is hidden afterwards.
  page->OnlyDisabledCheckBox->click();
  page->OnlyDisabledCheckBox->click();
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(rowHidden(row)) << row;
}

}  // namespace
