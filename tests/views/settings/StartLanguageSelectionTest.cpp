// The language choice at the first start: its built-in texts, the dialog
// re-labelling itself by the chosen id, its list, and what the caller gets
// back.
#include "views/settings/StartLanguageSelectionUnit.h"

#include "framework/ui/ModalDialogDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dialog over languages the test names, answering the download question
// as the test says and counting the questions.
class TTestSelectionForm : public TStartLanguageSelectionForm {
public:
  // These are static because the dialog object is made by the Make factory during
  // ShowStartLanguageSelection, so a test has no instance to prepare beforehand. Results are read
  // back through the same statics after the call.
  static std::vector<std::int32_t> Installed;
  static bool AnswerYes;
  static int Questions;
  static int Opened;
  static std::string LastQuestion;

  std::vector<std::int32_t> InstalledLanguages() const override { return Installed; }
  // Counts before answering, so a refused question is counted as well. LastQuestion keeps the text
  // of the latest one only.
  bool AskDownload(const std::string& question) override {
    ++Questions;
    LastQuestion = question;
    return AnswerYes;
  }
  void OpenDownloadAddress() override { ++Opened; }

  // Handed to ShowStartLanguageSelection as a plain function pointer, so that the dialog it runs
  // is this form with its overrides.
  static TStartLanguageSelectionForm* Make() { return new TTestSelectionForm(); }
};
std::vector<std::int32_t> TTestSelectionForm::Installed;
bool TTestSelectionForm::AnswerYes = false;
int TTestSelectionForm::Questions = 0;
int TTestSelectionForm::Opened = 0;
std::string TTestSelectionForm::LastQuestion;

class StartLanguageSelection : public ::testing::Test {
protected:
  void SetUp() override {
    // The ids behind the entries used below: 7 Deutsch, 9 English, 12 français, 1038 magyar and
    // 2070 português. A test that needs another list overwrites it before the dialog is made.
    TTestSelectionForm::Installed = {7, 9, 12, 1038, 2070};
    TTestSelectionForm::AnswerYes = false;
    TTestSelectionForm::Questions = 0;
    TTestSelectionForm::Opened = 0;
  }
  // Reads the texts in row order, so comparing the result with a vector checks the sorting as well
  // as the contents.
  static std::vector<std::string> Entries(const TStartLanguageSelectionForm& form) {
    std::vector<std::string> entries;
    for (int i = 0; i < form.LanguageList->count(); ++i) entries.push_back(form.LanguageList->item(i)->text().toStdString());
    return entries;
  }
  // Picks the first entry that begins with the given text; rfind with position 0 can match only at
  // the start. "português" therefore finds its entry whether or not a "not installed" note follows
  // the name. Setting the current row is what makes the dialog react as to a choice.
  static void Choose(TStartLanguageSelectionForm& form, const std::string& startOfEntry) {
    for (int i = 0; i < form.LanguageList->count(); ++i)
      if (form.LanguageList->item(i)->text().toStdString().rfind(startOfEntry, 0) == 0) {
        form.LanguageList->setCurrentRow(i);
        return;
      }
    // A non-fatal failure: the caller's callback runs on and still clicks OK, so a missing entry
    // does not leave the modal dialog open.
    ADD_FAILURE() << "no entry " << startOfEntry;
  }
};

TEST(StartLanguageText, EachIdSpeaksItsLanguageAndEveryOtherEnglish) {
  struct Case {
    std::int32_t id;
    const char* welcome;
    const char* notInstalled;
  };
  // The texts are compared with their %s still in place; filling in the program name is the
  // dialog's work and is checked in the next test. Ids are matched exactly: 1033 and 1036 get
  // English just as the unknown id 0 does.
  const Case cases[] = {
      {7, "Bitte wählen Sie die Sprache aus, in der Sie %s benutzen möchten.", "nicht installiert"},
      {12, "Choisissez la langue avec laquelle vous voulez utiliser %s.", "Non installé"},
      {1038, "Kérem válassza ki azt a nyelvet, amelyet a(z) %s-hez használni szeretne.", "nincs telepítve"},
      {2070, "Por favor, escolha o seu idioma, para usar o  %s.", "não instalado"},
      {9, "Please select the language you like to use with %s.", "not installed"},
      {1033, "Please select the language you like to use with %s.", "not installed"},
      {1036, "Please select the language you like to use with %s.", "not installed"},  // only 12 is French
      {0, "Please select the language you like to use with %s.", "not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(StartLanguageText(c.id, sltWelcome), c.welcome);
    EXPECT_EQ(StartLanguageText(c.id, sltNotInstalled), c.notInstalled);
  }
  EXPECT_EQ(StartLanguageText(7, sltDontShow), "Beim nächsten Start nicht mehr anzeigen");
  EXPECT_EQ(StartLanguageText(9, sltDontShow), "Don't show at next start up");
  EXPECT_EQ(StartLanguageText(1038, sltDontShow), "Következõ indításkor nem mutatni");
}

TEST_F(StartLanguageSelection, ChoosingALanguageRelabelsTheDialog) {
  struct Step {
    const char* entry;
    std::int32_t id;
    const char* welcome;
    const char* checkBox;
  };
  // The dialog opens with 7, so Deutsch stands last: each step then changes the selection, and
  // steps[4] also gives the welcome text expected at opening. The order must be kept for that
  // index to stay right.
  const Step steps[] = {
      {"français", 12, "Choisissez la langue avec laquelle vous voulez utiliser Vantora Brisvue.",
       "Ne pas indiquer lors du prochain démarrage"},
      {"magyar", 1038, "Kérem válassza ki azt a nyelvet, amelyet a(z) Vantora Brisvue-hez használni szeretne.",
       "Következõ indításkor nem mutatni"},
      {"português", 2070, "Por favor, escolha o seu idioma, para usar o  Vantora Brisvue.",
       "Na próxima vez não mostrar mais"},
      {"English", 9, "Please select the language you like to use with Vantora Brisvue.",
       "Don't show at next start up"},
      {"Deutsch", 7, "Bitte wählen Sie die Sprache aus, in der Sie Vantora Brisvue benutzen möchten.",
       "Beim nächsten Start nicht mehr anzeigen"},
  };
  // Set inside the callback and checked at the end; without it the test could pass although the
  // expectations in the callback had never run.
  bool shown = false;
  // The driver has to exist before ShowStartLanguageSelection is called, because that call returns
  // only when the dialog has been closed, and it is this callback that closes it.
  TModalDialogDriver<TStartLanguageSelectionForm> user([&](TStartLanguageSelectionForm& form) {
    shown = true;
    EXPECT_EQ(form.windowTitle(), "Vantora Brisvue");
    EXPECT_EQ(form.size(), QSize(385, 227));
    EXPECT_EQ(form.SelectedLanguage(), 7);
    EXPECT_EQ(form.WelcomeLabel->text().toStdString(), steps[4].welcome);
    // No download address: the offer is hidden.
    EXPECT_FALSE(form.DownloadLabel->isVisible());
    EXPECT_FALSE(form.DownloadLink->isVisible());
    for (const Step& step : steps) {
      SCOPED_TRACE(step.entry);
      Choose(form, step.entry);
      EXPECT_EQ(form.SelectedLanguage(), step.id);
      EXPECT_EQ(form.WelcomeLabel->text().toStdString(), step.welcome);
      EXPECT_EQ(form.DontShowCheckBox->text().toStdString(), step.checkBox);
      EXPECT_EQ(form.windowTitle(), "Vantora Brisvue");
    }
    form.OkBtn->click();
  });
  bool showAtStart = true;
  // Starts at a value that is no expected answer, so the 7 found afterwards shows that the
  // language is written even when the call returns false.
  std::int32_t language = -1;
  // The steps wander through other languages but end at Deutsch again. The result compares the
  // final choice with the language passed in, 7 with 7, so it is false.
  EXPECT_FALSE(ShowStartLanguageSelection(&TTestSelectionForm::Make, 7, "", 0, showAtStart, language));
  EXPECT_TRUE(shown);
  EXPECT_EQ(language, 7);
  EXPECT_TRUE(showAtStart);
  EXPECT_EQ(TTestSelectionForm::Questions, 0) << "every language was installed";
}

TEST_F(StartLanguageSelection, TheAnswerGivesTheChosenLanguageAndTheTick) {
  struct Case {
    std::int32_t current;
    // The trace below replaces nullptr with an empty text, since a null pointer must not be
    // appended to a std::string.
    const char* choose;  // nullptr: leave the selection
    bool showAtStart;
    bool tick;           // the user's change of the check box
    bool expectedResult;
    std::int32_t expectedLanguage;
    bool expectedShowAtStart;
  };
  // The result tells only whether the language changed. In the first row 12 replaces 7, so it is
  // true; in the last row 9 stays 9 and it is false, although showAtStart turns from false to
  // true.
  const Case cases[] = {
      {7, "français", true, true, true, 12, false},
      {7, "Deutsch", true, false, false, 7, true},
      {12, nullptr, true, false, false, 12, true},
      {12, "English", false, false, true, 9, false},  // the box starts ticked and stays
      {9, "English", false, true, false, 9, true},    // un-ticked: ask again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + (c.choose ? c.choose : ""));
    bool startTicked = false;
    TModalDialogDriver<TStartLanguageSelectionForm> user([&](TStartLanguageSelectionForm& form) {
      // Taken before the toggle, because the check box is the inverse of showAtStart: showAtStart
      // false opens the dialog with the box ticked, and a ticked box on OK gives false back.
      startTicked = form.DontShowCheckBox->isChecked();
      EXPECT_EQ(form.SelectedLanguage(), c.current);
      if (c.choose) Choose(form, c.choose);
      if (c.tick) form.DontShowCheckBox->toggle();
      form.OkBtn->click();
    });
    bool showAtStart = c.showAtStart;
    std::int32_t language = -1;
    EXPECT_EQ(ShowStartLanguageSelection(&TTestSelectionForm::Make, c.current, "", 0, showAtStart, language),
              c.expectedResult);
    EXPECT_EQ(startTicked, !c.showAtStart);
    EXPECT_EQ(language, c.expectedLanguage);
    EXPECT_EQ(showAtStart, c.expectedShowAtStart);
  }
}

TEST_F(StartLanguageSelection, TheListHoldsEachInstalledLanguageOnceSortedByName) {
  // Deliberately unsorted, and with two ids for one language: 1033 and 9 both lead to "English /
  // English", which may appear only once. The four ids thus make three entries.
  TTestSelectionForm::Installed = {12, 7, 1033, 9};
  TModalDialogDriver<TStartLanguageSelectionForm> user([&](TStartLanguageSelectionForm& form) {
    EXPECT_EQ(Entries(form),
              (std::vector<std::string>{"Deutsch / German", "English / English", "français / French"}));
    // 12 comes first in Installed but last in the sorted list, so the selection must follow the id
    // and not the position.
    EXPECT_EQ(form.LanguageList->currentItem()->text(), "français / French");
    form.OkBtn->click();
  });
  bool showAtStart = true;
  std::int32_t language = 0;
  EXPECT_FALSE(ShowStartLanguageSelection(&TTestSelectionForm::Make, 12, "", 0, showAtStart, language));
  EXPECT_EQ(language, 12);
}

TEST_F(StartLanguageSelection, ALanguageNotInTheListSelectsTheFirstEntry) {
  // The requested 1038 is missing here. Sorting puts Deutsch in row 0 although 12 is named first,
  // so the fallback is 7.
  TTestSelectionForm::Installed = {12, 7};
  TModalDialogDriver<TStartLanguageSelectionForm> user([&](TStartLanguageSelectionForm& form) {
    EXPECT_EQ(form.LanguageList->currentRow(), 0);
    EXPECT_EQ(form.SelectedLanguage(), 7) << "handled as a choice";
    EXPECT_EQ(form.WelcomeLabel->text().left(5), "Bitte");
    form.OkBtn->click();
  });
  bool showAtStart = true;
  std::int32_t language = 0;
  // True, because the fallback 7 differs from the 1038 passed in, although the user only pressed
  // OK.
  EXPECT_TRUE(ShowStartLanguageSelection(&TTestSelectionForm::Make, 1038, "", 0, showAtStart, language));
  EXPECT_EQ(language, 7);
}

TEST_F(StartLanguageSelection, AnExtraLanguageIsOfferedAsNotInstalledAndNeverChosen) {
  TTestSelectionForm::Installed = {7, 9};
  // Distinguishes "the callback never ran" from a count of zero questions.
  int questionsAfterChoice = -1;
  TModalDialogDriver<TStartLanguageSelectionForm> user([&](TStartLanguageSelectionForm& form) {
    // English and German are also among the extra languages passed below, but they are installed
    // and so gain no second entry. The note is in German because the dialog opens with 7.
    EXPECT_EQ(Entries(form), (std::vector<std::string>{"Deutsch / German", "English / English",
                                                       "português / Portuguese (nicht installiert)"}));
    Choose(form, "português");
    questionsAfterChoice = TTestSelectionForm::Questions;
    // Cancelled: the question comes again on OK.
    form.OkBtn->click();
  });
  bool showAtStart = true;
  std::int32_t language = 0;
  // AnswerYes is false, so the question comes once on choosing português and again on OK, two in
  // all. Its text is Portuguese, as the dialog has already switched to the chosen language. The
  // caller gets its own 7 back, and the result is false.
  EXPECT_FALSE(ShowStartLanguageSelection(&TTestSelectionForm::Make, 7, "", slPortuguese | slEnglish | slGerman,
                                          showAtStart, language));
  EXPECT_EQ(questionsAfterChoice, 1);
  EXPECT_EQ(TTestSelectionForm::Questions, 2);
  EXPECT_EQ(TTestSelectionForm::LastQuestion,
            "O idioma escolhido não está instalado ainda. Quer fazer o download da nossa página?");
  EXPECT_EQ(TTestSelectionForm::Opened, 0);
  EXPECT_EQ(language, 7) << "a language that is not installed is never the answer";
}

TEST_F(StartLanguageSelection, YesToTheQuestionOpensTheAddressOnceAndTheDownloadOfferShows) {
  TTestSelectionForm::Installed = {7};
  TTestSelectionForm::AnswerYes = true;
  TModalDialogDriver<TStartLanguageSelectionForm> user([&](TStartLanguageSelectionForm& form) {
    EXPECT_TRUE(form.DownloadLabel->isVisible());
    EXPECT_TRUE(form.DownloadLink->isVisible());
    EXPECT_EQ(form.DownloadLink->text(), "Weitere Sprachen herunterladen (Download more Languages)");
    // The question is asked and answered with yes during this selection, which opens the address;
    // the OK below must not ask or open again. After a refusal, as in the test above, OK does ask
    // again.
    Choose(form, "magyar");
    EXPECT_EQ(form.DownloadLink->text(), "További nyelvek letöltése  (Download more Languages)");
    form.OkBtn->click();  // asked once per selection
  });
  bool showAtStart = true;
  std::int32_t language = 0;
  // The non-empty address is what makes the download label and link visible. The result is false
  // because the chosen Hungarian is not installed.
  EXPECT_FALSE(ShowStartLanguageSelection(&TTestSelectionForm::Make, 7, "https://example.invalid/lang", slHungarian,
                                          showAtStart, language));
  EXPECT_EQ(TTestSelectionForm::Questions, 1);
  EXPECT_EQ(TTestSelectionForm::Opened, 1);
}

}  // namespace
