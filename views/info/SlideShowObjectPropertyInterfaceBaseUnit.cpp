/*
 * Shows either a panel for the first selected object or a label with the reason why the view
 * cannot show it. ShowSelection picks the object and UpdateSupport then asks IsNotSupported, which
 * a descendant overrides, to choose between the two. ChangesApplied reads the slideshow's change
 * records and picks anew once the shown object is gone. SetShownObject sets address and serial as
 * a pair, so the two always name the same object.
 */
#include "views/info/SlideShowObjectPropertyInterfaceBaseUnit.h"

#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/UpdateList.h"

#include <QFrame>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

TSlideShowObjectPropertyInterfaceBase::TSlideShowObjectPropertyInterfaceBase(QWidget* parent)
    : TSlideShowObjectPropertyViewBase(parent) {
  NotSupportedLabel = new QLabel(this);
  NotSupportedLabel->setObjectName("NotSupportedLabel");
  NotSupportedLabel->setAlignment(Qt::AlignCenter);
  NotSupportedLabel->setWordWrap(true);
  NotSupportedLabel->setEnabled(false);

  MainPanel = new QFrame(this);
  MainPanel->setObjectName("MainPanel");
  MainPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  MainPanel->setGeometry(rect());
  LayoutNotSupportedLabel();
}

void TSlideShowObjectPropertyInterfaceBase::SetShownObject(TSlideShowObject* obj) {
  FCurrentObject = obj;
  FCurrentSerial = obj ? obj->GetSerial() : NoObjectSerial;
}

bool TSlideShowObjectPropertyInterfaceBase::IsNotSupported(std::string&) { return false; }

bool TSlideShowObjectPropertyInterfaceBase::UpdateSupport() {
  std::string reason;
  const bool notSupported = IsNotSupported(reason);
  if (notSupported) {
    MainPanel->hide();
    NotSupportedLabel->setText(QString::fromStdString(reason));
    NotSupportedLabel->show();
    LayoutNotSupportedLabel();
  } else {
    NotSupportedLabel->hide();
    NotSupportedLabel->clear();
    MainPanel->show();
  }
  return !notSupported;
}

void TSlideShowObjectPropertyInterfaceBase::ShowSelection() {
  TSlideShowObjectList* selection = GetSelection();
  if (selection == nullptr || selection->GetCount() == 0) {
    SetShownObject(nullptr);
    MainPanel->hide();
    NotSupportedLabel->clear();
    return;
  }
  // Set before UpdateSupport asks, since an override of IsNotSupported can read the object through
  // GetCurrentObject; a refusal clears it again.
  SetShownObject(selection->First());
  if (!UpdateSupport()) SetShownObject(nullptr);
}

void TSlideShowObjectPropertyInterfaceBase::ChangesApplied() {
  TSlideShowObjectPropertyViewBase::ChangesApplied();
  if (FCurrentObject == nullptr) return;
  // A dead serial settles the question, and the loop over the records then ends before its first
  // turn.
  bool gone = !ObjectSerialAlive(FCurrentSerial);
  if (TUpdateList* changes = GetSlideShow() ? GetSlideShow()->Changes() : nullptr) {
    for (std::int32_t i = 0; !gone && i < changes->Count(); ++i) {
      const TUpdateRecord record = changes->GetChange(i);
      gone = record.Kind == ckRemoved && record.Obj == FCurrentObject && record.ObjSerial == FCurrentSerial;
    }
  }
  if (!gone) return;
  SetShownObject(nullptr);
  ShowSelection();
}

void TSlideShowObjectPropertyInterfaceBase::ReleaseSlideShow() {
  // Forgotten before the base may free the slideshow the object belongs to.
  SetShownObject(nullptr);
  TSlideShowObjectPropertyViewBase::ReleaseSlideShow();
}

QSize TSlideShowObjectPropertyInterfaceBase::sizeHint() const {
  // isVisibleTo asks whether the panel would show together with the view, so the answer also holds
  // while the view itself is hidden.
  if (MainPanel->isVisibleTo(this)) return MainPanel->sizeHint();
  return NotSupportedLabel->text().isEmpty() ? QSize() : NotSupportedLabel->sizeHint();
}

void TSlideShowObjectPropertyInterfaceBase::resizeEvent(QResizeEvent* event) {
  TSlideShowObjectPropertyViewBase::resizeEvent(event);
  MainPanel->setGeometry(rect());
  LayoutNotSupportedLabel();
}

void TSlideShowObjectPropertyInterfaceBase::LayoutNotSupportedLabel() {
  if (FResizing) return;
  FResizing = true;
  // heightForWidth can answer -1, for instance for a cleared label; that becomes a height of 0.
  const int textHeight = std::max(NotSupportedLabel->heightForWidth(width()), 0);
  NotSupportedLabel->setGeometry(0, 0, width(), textHeight);
  if (height() >= textHeight) NotSupportedLabel->setGeometry(rect());
  FResizing = false;
}
