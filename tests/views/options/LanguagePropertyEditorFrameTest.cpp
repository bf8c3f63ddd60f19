// The option page "Sprache" in the settings dialog: it lists the installed
// languages, selects the current one, and a choice is stored, applied at once
// and shown in the new language.
#include "views/LanguageFolderFixture.h"

#include "framework/ui/ModalDialogDriver.h"
#include "framework/ui/PropertyFrameDialogUnit.h"
#include "framework/vcl/OwnedObject.h"
#include "views/options/LanguagePropertyEditorFrameUnit.h"
#include "views/settings/LanguagePropertiesUnit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewstest;

namespace {

// Keeps the order of the box, which the test compares as well.
std::vector<std::string> Items(const QComboBox* box) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
  return items;
}

class LanguagePropertyEditorFrame : public ::testing::Test {
protected:
  // Two languages are written before MakeAccess is called. The English file holds both texts the
  // test reads back, the French one just the first.
  void SetUp() override {
    Languages.WriteLanguageFile("Brisvue.ENU.lng",
                                "[LanguagePropertyEditorFrameUnit]\nSSprache=Language\n"
                                "SExplanation=Choose the language of the user interface.\n");
    Languages.WriteLanguageFile("Brisvue.fr.lng", "[LanguagePropertyEditorFrameUnit]\nSSprache=Langue\n");
    Languages.MakeAccess();
    // InfoHolder owns the fake; the bare pointer is kept beside it so that a test can set its
    // fields.
    Info = NewObject<TFakeLanguageInfo>();
    InfoHolder = IPtr<ILanguageInfo>(Info);
    SetLanguageInfo(InfoHolder.get());
  }

  TScopedLanguageFolder Languages;
  TFakeLanguageInfo* Info = nullptr;
  IPtr<ILanguageInfo> InfoHolder;
  TOwnedObject<TLanguageProperties> Settings{NewObject<TLanguageProperties>()};
};

TEST_F(LanguagePropertyEditorFrame, ChoosingALanguageStoresAppliesAndRelabelsThePage) {
  std::vector<std::string> before;
  std::string selectedBefore, titleAfter, explanationAfter, selectedAfter;
  std::uint32_t editedId = 0;
  // Edit does not return while the dialog is open, so the driver is set up before it and works the
  // page from inside. Results are carried out in local variables and compared once the dialog is
  // closed.
  TModalDialogDriver<TPropertyFrameDialog> user([&](TPropertyFrameDialog& dialog) {
    auto* frame = FindChildOfType<TLanguagePropertyEditorFrame>(dialog.MainPanel);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GroupBox1->title(), "Sprache");
    EXPECT_EQ(frame->LanguageLabel->text(), "Sprache");
    EXPECT_EQ(frame->ExplanationLabel->text().left(12), "Wählen Sie d");
    before = Items(frame->LanguageComboBox);
    selectedBefore = frame->LanguageComboBox->currentText().toStdString();
    // The entries carry the language id as their data, so the choice does not depend on the order;
    // findData gives -1 for an id that is not listed.
    const int english = frame->LanguageComboBox->findData(1033);
    ASSERT_GE(english, 0);
    frame->LanguageComboBox->setCurrentIndex(english);
    // Setting the index from code does not emit this signal in Qt, only a choice by the user does,
    // so it is sent by hand.
    emit frame->LanguageComboBox->activated(english);
    // Read before OK is pressed, as are the texts below: the choice takes effect while the page is
    // still open.
    editedId = frame->Edited()->LanguageId;
    titleAfter = frame->GroupBox1->title().toStdString();
    explanationAfter = frame->ExplanationLabel->text().toStdString();
    selectedAfter = frame->LanguageComboBox->currentText().toStdString();
    dialog.OkBtn->click();
  });
  ASSERT_TRUE(Settings->Edit("", 0, 0, false));
  EXPECT_EQ(before, (std::vector<std::string>{"Deutsch / German", "français / French", "English / English"}));
  EXPECT_EQ(selectedBefore, "Deutsch / German");
  EXPECT_EQ(editedId, 1033u);
  EXPECT_EQ(GetLocalizer().GetCurrentLanguage(), 1033) << "applied at once";
  EXPECT_EQ(titleAfter, "Language");
  EXPECT_EQ(explanationAfter, "Choose the language of the user interface.");
  EXPECT_EQ(selectedAfter, "English / English");
  EXPECT_EQ(Settings->LanguageId, 1033u);
  EXPECT_EQ(Languages.Messages.size(), 1u) << "asked to restart";
}

TEST_F(LanguagePropertyEditorFrame, ThePromptAndTheDownloadOfferFollowTheLanguageInformation) {
  // The offer needs both an address and Ask: the same address gives true with it and false
  // without. An empty expected explanation stands for the page's own German text.
  struct Case {
    std::string prompt;
    std::string address;
    bool ask;
    std::string expectedExplanation;
    bool expectedOffer;
  };
  const Case cases[] = {
      {"", "", true, "", false},
      {"Welche Sprache?", "", true, "Welche Sprache?", false},
      {"", "https://example.invalid/lang", true, "", true},
      {"", "https://example.invalid/lang", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt + " " + c.address);
    // Set before the page is created, so that it finds the values whenever it reads them.
    Info->Prompt = c.prompt;
    Info->Address = c.address;
    Info->Ask = c.ask;
    // A new parent for each case, so no page carries over texts from the case before.
    QWidget parent;
    auto* frame = static_cast<TLanguagePropertyEditorFrame*>(
        ClassOf<TLanguagePropertyEditorFrame>()->CreateFrame(&parent));
    frame->SetProperties(Settings.get());
    const std::string explanation = frame->ExplanationLabel->text().toStdString();
    if (c.expectedExplanation.empty())
      EXPECT_EQ(explanation.rfind("Wählen Sie die Sprache der Benutzeroberfläche aus.", 0), 0u);
    else
      EXPECT_EQ(explanation, c.expectedExplanation);
    // The parent is never shown, so isVisible would be false in every case. isVisibleTo tells
    // whether the panel would appear if the page did.
    EXPECT_EQ(frame->DownloadPanel->isVisibleTo(frame), c.expectedOffer);
    EXPECT_EQ(frame->DownloadLink->text(), "Download more Languages");
  }
  EXPECT_EQ(TLanguagePropertyEditorFrame::GetFrameCaption(), "Sprache");
}

}  // namespace
