/*
 * Exercises the stored answers of messages that a user can silence, from asking to saving. The
 * fixture tests replace the dialog runner with a lambda, so a box is recorded and answered without
 * a person, and they share the one program-wide settings object, which must be emptied before and
 * after a test. The later tests create settings objects of their own, feed them byte sequences
 * built by hand and compare what they write and read. The last test looks at how the program-wide
 * object is listed among the program settings.
 */
#include "browser/services/DontShowAgainDialog.h"

#include "framework/ProgramPropertiesUnit.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The first test looks this key up again in lower and in upper case with literals of its own, so a
// change here has to be made there too.
constexpr const char* Key = "RecursiveScanPerformanceWarning";
// Holds a non-ASCII letter, so comparisons with Qt strings go through QString::fromUtf8 and this
// source has to stay UTF-8.
constexpr const char* Message = "Die Zweigansicht durchsucht alle Unterordner des gewählten Verzeichnisses.";

// The program-wide settings, emptied around each test, with a stand-in user
// who answers every box with Answer and ticks the check box when Tick is set
// (no button clicked when Answer is mrNone).
class DontShowAgainDialogTest : public ::testing::Test {
protected:
  // A copy of what a box offered, taken while it runs, so the tests can check it after ShowDialog
  // has returned.
  struct TShown {
    QMessageBox::Icon Icon;
    QString Title;
    QString Text;
    QString CheckBoxName;
    QString CheckBoxText;
    std::vector<TModalResult> Buttons;
    TModalResult DefaultButton = mrNone;
    TModalResult EscapeButton = mrNone;
  };

  void SetUp() override {
    // The assertion ends SetUp before a null pointer is used; the test body is then skipped, but
    // TearDown still runs.
    Settings = GetDontShowAgainDialogProperties();
    ASSERT_NE(Settings, nullptr);
    Settings->Clear();
    SetDontShowAgainDialogRunner([this](QMessageBox& box) {
      // Recorded before the tick and the click, so it holds the box as the user would first see
      // it.
      Shown.push_back(Describe(box));
      if (QCheckBox* check = box.checkBox()) check->setChecked(Tick);
      // An Answer that no button carries clicks nothing, just as mrNone does: mrOk on a box with
      // only Yes and No leaves it unanswered.
      for (QAbstractButton* button : box.buttons())
        if (Answer != mrNone && button->property(ModalResultProperty).toInt() == Answer) button->click();
    });
  }
  // The lambda holds a pointer to this fixture, so it has to be replaced before the fixture is
  // destroyed. Settings is still null if SetUp failed, hence the check.
  void TearDown() override {
    SetDontShowAgainDialogRunner({});
    if (Settings) Settings->Clear();
  }

  // Qt returns a null pointer when a box has no default or escape button; mrNone stands for that
  // in the comparisons.
  static TModalResult ResultOf(QAbstractButton* button) {
    return button ? button->property(ModalResultProperty).toInt() : mrNone;
  }
  static TShown Describe(QMessageBox& box) {
    TShown shown;
    shown.Icon = box.icon();
    shown.Title = box.windowTitle();
    shown.Text = box.text();
    // Without a check box both strings stay empty, so a missing one fails the comparisons instead
    // of crashing.
    if (QCheckBox* check = box.checkBox()) {
      shown.CheckBoxName = check->objectName();
      shown.CheckBoxText = check->text();
    }
    // Kept in the order Qt returns them. The table test compares whole vectors, so order counts
    // there as well as content.
    for (QAbstractButton* button : box.buttons()) shown.Buttons.push_back(ResultOf(button));
    shown.DefaultButton = ResultOf(box.defaultButton());
    shown.EscapeButton = ResultOf(box.escapeButton());
    return shown;
  }

  // Text, kind and caption are fixed, so tests vary only the key, the force flag and the buttons.
  TModalResult Show(const std::string& key, bool force = false, TMsgDlgButtons buttons = mbOKCancel) {
    return Settings->ShowDialog(key, Message, mtWarning, buttons, 0, "", force);
  }

  TDontShowAgainDialogProperties* Settings = nullptr;
  // Gains one element per box run, so its size tells whether a call asked the user or answered
  // from the stored state.
  std::vector<TShown> Shown;
  // The runner reads Answer and Tick when a box runs, so a test can change them between two calls.
  TModalResult Answer = mrOk;
  bool Tick = false;
};

TEST_F(DontShowAgainDialogTest, TickedAndCancelledTheMessageAnswersCancelWithoutShowing) {
  Answer = mrCancel;
  Tick = true;
  EXPECT_EQ(Show(Key), mrCancel);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, QString::fromUtf8(Message));
  EXPECT_EQ(Shown[0].CheckBoxName, "DontShowAgainCheckbox");
  EXPECT_EQ(Shown[0].CheckBoxText, "&Diesen Dialog nicht mehr anzeigen");

  // A box shown now would answer mrOk, so the mrCancel results below can only come from the stored
  // entry.
  Answer = mrOk;
  Tick = false;
  // Later calls, under the same key in any letter case, do not ask again.
  EXPECT_EQ(Show(Key), mrCancel);
  EXPECT_EQ(Show("recursivescanperformancewarning"), mrCancel);
  // Text, kind and buttons differ from the first call, yet a silenced key still returns its stored
  // result.
  EXPECT_EQ(Settings->ShowDialog("RECURSIVESCANPERFORMANCEWARNING", "other", mtError, mbYesNoCancel, 0, "", false),
            mrCancel);
  EXPECT_EQ(Shown.size(), 1u);
  // The three spellings of the key lead to one entry.
  ASSERT_EQ(Settings->GetCount(), 1);
  TDontShowAgainDialogStatus* status = Settings->FindStatus(Key);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->Suppressed);
  EXPECT_EQ(status->LastResult, mrCancel);
  // The text "other" from the silent call has not replaced the stored one.
  EXPECT_EQ(status->LastText, Message);
}

// The box count follows the calls: 1 for the first, 2 when forced, 3 once the key is no longer
// silenced, 4 when forced again, and still 4 after the final silent call.
TEST_F(DontShowAgainDialogTest, ForceShowAsksAgainAndKeepsTheNewAnswer) {
  Answer = mrCancel;
  Tick = true;
  Show(Key);
  // Forced: shown although silenced; the new answer and box replace the old.
  Answer = mrOk;
  Tick = false;
  EXPECT_EQ(Show(Key, true), mrOk);
  EXPECT_EQ(Shown.size(), 2u);
  EXPECT_FALSE(Settings->FindStatus(Key)->Suppressed);
  EXPECT_EQ(Settings->FindStatus(Key)->LastResult, mrOk);
  // No longer silenced: the next call shows the message too.
  Answer = mrCancel;
  EXPECT_EQ(Show(Key), mrCancel);
  EXPECT_EQ(Shown.size(), 3u);
  // Forced with the box ticked silences it again.
  Answer = mrOk;
  Tick = true;
  EXPECT_EQ(Show(Key, true), mrOk);
  // Answer is mrOk here as well, so the unchanged count below is what proves that no box ran.
  EXPECT_EQ(Show(Key), mrOk);
  EXPECT_EQ(Shown.size(), 4u);
}

TEST_F(DontShowAgainDialogTest, ClosedWithoutAButtonCountsAsCancel) {
  Answer = mrNone;
  Tick = true;
  // The box offers only Yes and No, so mrCancel is returned and stored without a button that
  // stands for it.
  EXPECT_EQ(Show("closed", false, MsgDlgButtons(mbYes, mbNo)), mrCancel);
  EXPECT_TRUE(Settings->FindStatus("closed")->Suppressed);
  EXPECT_EQ(Show("closed"), mrCancel);
  EXPECT_EQ(Shown.size(), 1u);
}

TEST_F(DontShowAgainDialogTest, TheBoxShowsTheKindTheButtonsAndTheCaption) {
  // A null title skips the title check. An empty caption goes with the standard check box text,
  // any other caption replaces it.
  struct Case {
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    const char* caption;
    QMessageBox::Icon icon;
    const char* title;
    std::vector<TModalResult> shown;
    TModalResult defaultButton;
    TModalResult escapeButton;
    const char* checkBoxText;
  };
  // In these rows the first button is the default, except for Abort, Retry, Ignore, where it is
  // Retry. Escape goes to Cancel if present, else to No, else to a lone OK; Abort, Retry, Ignore
  // has none.
  const Case cases[] = {
      {mtWarning, mbOKCancel, "", QMessageBox::Warning, "Warnung", {mrOk, mrCancel}, mrOk, mrCancel,
       "&Diesen Dialog nicht mehr anzeigen"},
      {mtInformation, MsgDlgButtons(mbOK), "", QMessageBox::Information, "Information", {mrOk}, mrOk, mrOk,
       "&Diesen Dialog nicht mehr anzeigen"},
      {mtConfirmation, mbYesNoCancel, "&Immer fragen", QMessageBox::Question, "Bestätigen",
       {mrYes, mrNo, mrCancel}, mrYes, mrCancel, "&Immer fragen"},
      {mtError, mbAbortRetryIgnore, "", QMessageBox::Critical, "Fehler", {mrAbort, mrRetry, mrIgnore}, mrRetry,
       mrNone, "&Diesen Dialog nicht mehr anzeigen"},
      {mtConfirmation, MsgDlgButtons(mbYes, mbNo, mbAll, mbNoToAll, mbYesToAll), "", QMessageBox::Question,
       "Bestätigen", {mrYes, mrNo, mrAll, mrNoToAll, mrYesToAll}, mrYes, mrNo, "&Diesen Dialog nicht mehr anzeigen"},
      // The help button would close the box like an answer: not shown. A box
      // without buttons still has OK.
      {mtCustom, MsgDlgButtons(mbHelp), "", QMessageBox::NoIcon, nullptr, {mrOk}, mrOk, mrOk,
       "&Diesen Dialog nicht mehr anzeigen"},
      // Buttons joined with "|" are the set of those buttons.
      {mtWarning, mbOK | mbCancel, "", QMessageBox::Warning, "Warnung", {mrOk, mrCancel}, mrOk, mrCancel,
       "&Diesen Dialog nicht mehr anzeigen"},
      {mtConfirmation, mbYes | mbNo, "", QMessageBox::Question, "Bestätigen", {mrYes, mrNo}, mrYes, mrNo,
       "&Diesen Dialog nicht mehr anzeigen"},
      {mtConfirmation, mbYes | mbNo | mbCancel, "", QMessageBox::Question, "Bestätigen", {mrYes, mrNo, mrCancel},
       mrYes, mrCancel, "&Diesen Dialog nicht mehr anzeigen"},
  };
  // Nothing is clicked, as only the look of the box matters here, and Tick stays false, so no row
  // silences its key.
  Answer = mrNone;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    Shown.clear();
    // n is raised only here, after the trace has taken its value, so the trace number and the key
    // agree: the third row is traced as 2 and uses "case2".
    Settings->ShowDialog("case" + std::to_string(n++), "Text", c.type, c.buttons, 0, c.caption, false);
    ASSERT_EQ(Shown.size(), 1u);
    const TShown& shown = Shown[0];
    EXPECT_EQ(shown.Icon, c.icon);
    if (c.title) {
      EXPECT_EQ(shown.Title, QString::fromUtf8(c.title));
    }
    EXPECT_EQ(shown.Buttons, c.shown);
    EXPECT_EQ(shown.DefaultButton, c.defaultButton);
    EXPECT_EQ(shown.EscapeButton, c.escapeButton);
    EXPECT_EQ(shown.CheckBoxText, QString::fromUtf8(c.checkBoxText));
  }
}

TEST_F(DontShowAgainDialogTest, ANewKeyIsStoredWithTheGivenDefaults) {
  // The query itself creates the entry and returns the default it was given.
  EXPECT_TRUE(Settings->IsSuppressed("UpdateDialog", "Bei neuen Updates benachrichtigen", true, mrYes));
  // The entry exists now: other defaults change nothing.
  EXPECT_TRUE(Settings->IsSuppressed("updatedialog", "other", false, mrNo));
  TDontShowAgainDialogStatus* status = Settings->FindStatus("UpdateDialog");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->LastResult, mrYes);
  EXPECT_EQ(status->LastText, "Bei neuen Updates benachrichtigen");
  // A silenced message answers with the default result, without showing.
  EXPECT_EQ(Settings->ShowDialog("UpdateDialog", "x", mtInformation, MsgDlgButtons(mbOK), 0, "", false), mrYes);
  EXPECT_TRUE(Shown.empty());

  // On an existing entry only the flag changes; the text and result passed along are ignored, as
  // the unchanged mrYes below shows.
  Settings->SetSuppressed("UPDATEDIALOG", false, "ignored", mrNo);
  EXPECT_FALSE(Settings->IsSuppressed("UpdateDialog", "", true, 0));
  EXPECT_EQ(status->LastResult, mrYes);
  // For an unknown key the same call creates the entry and takes over the given result.
  Settings->SetSuppressed("VitrineMessage", true, "Demo", mrOk);
  EXPECT_TRUE(Settings->FindStatus("VitrineMessage")->Suppressed);
  EXPECT_EQ(Settings->FindStatus("VitrineMessage")->LastResult, mrOk);
  EXPECT_EQ(Settings->GetCount(), 2);

  // Every object answers for the program-wide one.
  TOwnedObject<TDontShowAgainDialogProperties> other(NewObject<TDontShowAgainDialogProperties>());
  // The query on the second object adds "fresh" to the program-wide list, while its own list stays
  // empty.
  EXPECT_FALSE(other->IsSuppressed("fresh", "", false, 0));
  EXPECT_EQ(other->GetCount(), 0);
  EXPECT_NE(Settings->FindStatus("fresh"), nullptr);
}

// Stored bytes written out by hand; a sub-chunk is its length (with the 4
// length bytes) followed by its content.
struct TBytes {
  std::vector<std::uint8_t> Data;
  TBytes& Byte(std::uint8_t b) {
    Data.push_back(b);
    return *this;
  }
  // Lowest byte first: 1000 becomes E8 03 00 00. The cast to unsigned makes the shifts well
  // defined for negative values too, so -5 becomes FB FF FF FF.
  TBytes& I32(std::int32_t v) {
    for (int i = 0; i < 4; ++i) Data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // The length counts bytes, not characters, and no terminator follows; an empty string is four
  // zero bytes.
  TBytes& Str(const std::string& s) {
    I32(static_cast<std::int32_t>(s.size()));
    Data.insert(Data.end(), s.begin(), s.end());
    return *this;
  }
  TBytes& Add(const TBytes& more) {
    Data.insert(Data.end(), more.Data.begin(), more.Data.end());
    return *this;
  }
  // The length includes itself, so 9 bytes of content are written with the length 13. Add, in
  // contrast, appends without a length.
  TBytes& Sub(const TBytes& content) {
    I32(static_cast<std::int32_t>(4 + content.Data.size()));
    Data.insert(Data.end(), content.Data.begin(), content.Data.end());
    return *this;
  }
};

std::vector<std::uint8_t> Saved(TProperties* settings) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(settings->SaveToStream(memory.get(), ProgramPropertiesFileType, ProgramPropertiesFileVersion));
  const auto* bytes = static_cast<const std::uint8_t*>(memory->Memory());
  return std::vector<std::uint8_t>(bytes, bytes + memory->GetSize());
}

bool Load(TProperties* settings, const std::vector<std::uint8_t>& bytes) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  if (!bytes.empty()) memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end, so without this the load would find no data.
  memory->Seek(0, soBeginning);
  return settings->LoadFromStream(memory.get(), ProgramPropertiesFileType, ProgramPropertiesFileVersion);
}

// The key stands before two nested sub-chunks that hold the flag, result and text. For "Zweig"
// with an empty text the key takes 4 + 5 = 9 bytes, the inner chunk 4 + 9 = 13 and the outer 4 +
// 13 = 17, together 26.
TBytes Entry(const std::string& key, bool suppressed, std::int32_t result, const std::string& text) {
  return TBytes().Str(key).Sub(TBytes().Sub(TBytes().Byte(suppressed ? 1 : 0).I32(result).Str(text)));
}

TEST(DontShowAgainDialogSettings, StoreEachMessagesStateAsItsBytes) {
  TOwnedObject<TDontShowAgainDialogProperties> settings(NewObject<TDontShowAgainDialogProperties>());
  // An empty list is still a block: the length 8, then the count 0.
  EXPECT_EQ(Saved(settings.get()), TBytes().Sub(TBytes().I32(0)).Data);

  settings->GetOrAddStatus("VitrineMessage", true, mrOk, "Dieses Plugin ist noch nicht installiert.");
  settings->GetOrAddStatus("Zweig", false, mrCancel, "");
  const std::vector<std::uint8_t> expected =
      TBytes()
          .Sub(TBytes()
                   .I32(2)
                   .Add(Entry("VitrineMessage", true, mrOk, "Dieses Plugin ist noch nicht installiert."))
                   .Add(Entry("Zweig", false, mrCancel, "")))
          .Data;
  ASSERT_EQ(Saved(settings.get()), expected);

  // Read back into an object that held other entries: those are gone.
  TOwnedObject<TDontShowAgainDialogProperties> copy(NewObject<TDontShowAgainDialogProperties>());
  copy->GetOrAddStatus("old", true, mrNo, "old");
  ASSERT_TRUE(Load(copy.get(), expected));
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_EQ(copy->GetKey(0), "VitrineMessage");
  EXPECT_TRUE(copy->GetStatus(0)->Suppressed);
  EXPECT_EQ(copy->GetStatus(0)->LastResult, mrOk);
  EXPECT_EQ(copy->GetStatus(0)->LastText, "Dieses Plugin ist noch nicht installiert.");
  EXPECT_EQ(copy->GetKey(1), "Zweig");
  EXPECT_EQ(copy->FindStatus("zweig")->LastResult, mrCancel);
  // Saving the loaded copy gives the same bytes, so order, key spelling and values survive the
  // round trip.
  EXPECT_EQ(Saved(copy.get()), expected);
}

TEST(DontShowAgainDialogSettings, ABrokenLoadKeepsTheEntriesReadCompletely) {
  const TBytes first = Entry("first", true, mrYes, "eins");
  // Broken second entries inside a whole block: missing, a sub-chunk length
  // below its own 4 bytes, a text longer than its sub-chunk, a sub-chunk
  // longer than the block around it.
  const TBytes broken[] = {
      TBytes(),
      TBytes().Str("second").I32(3),
      TBytes().Str("second").Sub(TBytes().Sub(TBytes().Byte(1).I32(mrNo).I32(40).Byte('z'))),
      TBytes().Str("second").I32(1000).Byte(0),
  };
  TOwnedObject<TDontShowAgainDialogProperties> settings(NewObject<TDontShowAgainDialogProperties>());
  int n = 0;
  for (const TBytes& second : broken) {
    SCOPED_TRACE(n++);
    // Added anew in each round, so a count of 1 afterwards proves that even a failed load drops
    // the earlier entries.
    settings->GetOrAddStatus("old", false, 0, "");
    // The count promises two entries and the outer length is right, so only the second entry can
    // make the load fail. False means incomplete here, not that nothing was read.
    EXPECT_FALSE(Load(settings.get(), TBytes().Sub(TBytes().I32(2).Add(first).Add(second)).Data));
    ASSERT_EQ(settings->GetCount(), 1);
    EXPECT_EQ(settings->GetKey(0), "first");
    EXPECT_EQ(settings->GetStatus(0)->LastText, "eins");
  }
  // A count far beyond the data ends where the data end.
  EXPECT_FALSE(Load(settings.get(), TBytes().Sub(TBytes().I32(0x7FFFFFFF).Add(first)).Data));
  EXPECT_EQ(settings->GetCount(), 1);
  // Data that end before the block does: nothing read, the old entries gone.
  const std::vector<std::uint8_t> whole = TBytes().Sub(TBytes().I32(1).Add(first)).Data;
  // The cuts leave no data, part of the 4 length bytes, and 37 of 38 bytes. In the last case only
  // the final letter of the text is missing, yet the entry is not kept, because the outer block is
  // incomplete.
  for (std::size_t cut : {std::size_t(0), std::size_t(3), whole.size() - 1}) {
    SCOPED_TRACE(cut);
    settings->GetOrAddStatus("old", false, 0, "");
    EXPECT_FALSE(Load(settings.get(), std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut)));
    EXPECT_EQ(settings->GetCount(), 0);
  }
  // A negative count is no entry at all.
  EXPECT_TRUE(Load(settings.get(), TBytes().Sub(TBytes().I32(-5)).Data));
  EXPECT_EQ(settings->GetCount(), 0);
}

TEST(DontShowAgainDialogSettings, JoinTheProgramSettingsOnceWithoutBeingOwned) {
  TDontShowAgainDialogProperties* settings = GetDontShowAgainDialogProperties();
  ASSERT_NE(settings, nullptr);
  TProgramProperties* program = ModuleProgramProperties();
  ASSERT_NE(program, nullptr);
  // Called twice so that the count of 1 below proves a repeated call adds no second item.
  AddDontShowAgainDialogToProgramProperties();
  AddDontShowAgainDialogToProgramProperties();
  int found = 0;
  for (int i = 0; i < program->GetCount(); ++i) {
    TPropertiesListItem* item = program->GetItem(i);
    // Items are matched by pointer, so another settings object with the same caption would not be
    // counted.
    if (item->Properties != settings) continue;
    ++found;
    // The list must not delete the object, which is also reached through
    // GetDontShowAgainDialogProperties.
    EXPECT_FALSE(item->OwnsProperties);
    EXPECT_EQ(item->Caption, "Grundeinstellungen");
  }
  EXPECT_EQ(found, 1);
  std::string frames;
  settings->GetEditorFrameClassNames(frames);
  EXPECT_EQ(frames, "TDontShowAgainDialogPropertyEditorFrame");
}

}  // namespace
