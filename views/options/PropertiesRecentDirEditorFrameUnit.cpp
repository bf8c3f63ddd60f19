/*
 * Edits the number of remembered folders in a TRecentDirProperties object through one spin edit.
 * The spin buttons and the confirmation of a typed number all lead to ApplyCount, which writes to
 * the settings. CanApply also ends there, so a number still being typed is not lost when the page
 * is left. UpdateControls fills the edit from the settings with OnChange removed meanwhile.
 */
#include "views/options/PropertiesRecentDirEditorFrameUnit.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/settings/RecentDirProperties.h"

#include <QGroupBox>
#include <QLabel>

#include <cmath>
#include <utility>

namespace {

constexpr TResourceString SRecentDirCaption{"PropertiesRecentDirEditorFrameUnit.SRecentDirCaption", "Besuchte Ordner"};
constexpr TResourceString SRecentDirGroup{"PropertiesRecentDirEditorFrameUnit.SRecentDirGroup", " Besuchte Ordner "};
constexpr TResourceString SRecentDirNote{
    "PropertiesRecentDirEditorFrameUnit.SRecentDirNote",
    "Hier können Sie die Anzahl der besuchten Ordner angeben, die sich die Anwendung merken soll. Auf diese Ordner "
    "können Sie dann mit Alt+Links und Alt+Rechts zugreifen."};

}  // namespace

TPropertiesRecentDirEditorFrame::TPropertiesRecentDirEditorFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
  resize(329, 120);
  GroupBox1 = new QGroupBox(QString::fromStdString(LoadResString(SRecentDirGroup)), this);
  GroupBox1->setGeometry(8, 8, 313, 104);
  NoteLabel = new QLabel(QString::fromStdString(LoadResString(SRecentDirNote)), GroupBox1);
  NoteLabel->setWordWrap(true);
  NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  NoteLabel->setGeometry(12, 20, 230, 80);
  CountEdit = new TVantoSpinEdit(GroupBox1);
  CountEdit->setObjectName("CountEdit");
  CountEdit->setGeometry(250, 30, 52, 22);
  CountEdit->SetMinValue(1);
  CountEdit->SetMaxValue(20);
  // One handler is shared by three events; it ignores its argument because ApplyCount reads the
  // edit itself.
  const auto apply = [this](TJvSpinEdit*) { ApplyCount(); };
  CountEdit->OnTopClick = apply;
  CountEdit->OnBottomClick = apply;
  // Enter and leaving the field confirm a typed count.
  CountEdit->OnChange = apply;
}

void TPropertiesRecentDirEditorFrame::ApplyCount() {
  // The value passes through CheckValue and is rounded to a whole number before it is stored.
  // Without a settings object of the right type nothing happens.
  if (TRecentDirProperties* edited = Edited())
    edited->SetMaxCount(static_cast<std::int32_t>(std::lround(CountEdit->CheckValue(CountEdit->GetValue()))));
}

// Puts the checked value back into the field first, so the field shows what gets stored. The
// result is true in every case, so this page never holds the focus back in TPropertiesListFrame.
bool TPropertiesRecentDirEditorFrame::CanApply() {
  // OK (or another page) confirms what is typed, as leaving the field does.
  CountEdit->SetValue(CountEdit->CheckValue(CountEdit->GetValue()));
  ApplyCount();
  return true;
}

std::string TPropertiesRecentDirEditorFrame::GetFrameCaption() { return LoadResString(SRecentDirCaption); }

TRecentDirProperties* TPropertiesRecentDirEditorFrame::Edited() const {
  return dynamic_cast<TRecentDirProperties*>(Properties());
}

void TPropertiesRecentDirEditorFrame::UpdateControls() {
  TRecentDirProperties* edited = Edited();
  if (edited == nullptr) return;
  auto onChange = std::move(CountEdit->OnChange);
  // With the handler in place, SetValue could run ApplyCount and store a count that the user never
  // entered.
  CountEdit->OnChange = nullptr;
  CountEdit->SetValue(edited->GetMaxCount());
  CountEdit->OnChange = std::move(onChange);
}

void InitializePropertiesRecentDirEditorFrame() { RegisterClass(ClassOf<TPropertiesRecentDirEditorFrame>()); }

void FinalizePropertiesRecentDirEditorFrame() { UnRegisterClass(ClassOf<TPropertiesRecentDirEditorFrame>()); }
