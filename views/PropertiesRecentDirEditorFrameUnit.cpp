/*
 * Builds the option page that edits the count in a TRecentDirProperties. UpdateControls brings the
 * stored count into the spin box, and a click on its top or bottom button writes the value back
 * through SetMaxCount. Both ways go through Edited, which answers null when the frame has no
 * settings object of that class; then nothing is read or written. The frame class is registered at
 * start-up and unregistered at shut-down.
 */
#include "views/PropertiesRecentDirEditorFrameUnit.h"

#include "browser/VantoSpinEdit.h"
#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/RecentDirProperties.h"

#include <QGroupBox>
#include <QLabel>

#include <cmath>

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
  // The value is rounded to the nearest whole number before the cast, which alone would cut the
  // fraction off: 4.6 becomes 5, not 4. One handler serves both buttons, as it stores the value
  // the edit holds, not a step up or down.
  const auto apply = [this](TJvSpinEdit* edit) {
    if (Edited()) Edited()->SetMaxCount(static_cast<std::int32_t>(std::lround(edit->GetValue())));
  };
  CountEdit->OnTopClick = apply;
  CountEdit->OnBottomClick = apply;
}

std::string TPropertiesRecentDirEditorFrame::GetFrameCaption() { return LoadResString(SRecentDirCaption); }

TRecentDirProperties* TPropertiesRecentDirEditorFrame::Edited() const {
  return dynamic_cast<TRecentDirProperties*>(Properties());
}

void TPropertiesRecentDirEditorFrame::UpdateControls() {
  if (TRecentDirProperties* edited = Edited()) CountEdit->SetValue(edited->GetMaxCount());
}

void InitializePropertiesRecentDirEditorFrame() { RegisterClass(ClassOf<TPropertiesRecentDirEditorFrame>()); }

void FinalizePropertiesRecentDirEditorFrame() { UnRegisterClass(ClassOf<TPropertiesRecentDirEditorFrame>()); }
