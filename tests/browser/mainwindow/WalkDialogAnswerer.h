#pragma once
// The command walk's answers to the windows a command opens: each modal
// dialog is answered as the walk asks, any other window of the program's own
// (the player) is closed, and message boxes that ask nothing are noted.

#include "browser/mainwindow/MainUnit.h"
#include "views/desktop/RenameObjectFilenameUnit.h"
#include "views/docking/FloatingViewForm.h"
#include "views/wizards/OutputWizardPluginFormUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWizard>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// How the test answers the dialogs a command shows.
enum class TAnswer { Cancel, Accept, Decline };

inline const char* AnswerName(TAnswer answer) {
  switch (answer) {
    case TAnswer::Accept: return "accepted";
    case TAnswer::Decline: return "declined";
    default: return "cancelled";
  }
}

// Answers every window a command opens: the modal dialogs as the walk asks
// (accepted with their default button or a Yes, declined with a No, or
// cancelled), and any other window of its own (the player) is closed.
class TDialogAnswerer {
public:
  TDialogAnswerer(TMainForm& form, const std::string& existingName, const std::string& newName)
      : FForm(form), FExistingName(existingName), FNewName(newName) {
    FTimer.setInterval(30);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start();
  }
  TAnswer Answer = TAnswer::Cancel;
  // The windows answered since the last Reset, by class, and whether one
  // was a dialog (whose answers the walk tries in turn; a player window is
  // only closed, whatever the answer).
  std::vector<std::string> Seen;
  bool ModalSeen = false;
  // Message boxes that ask no question (a warning, an error, a note): no
  // command of the walk should meet one. Their texts, since the last Reset.
  std::vector<std::string> UnexpectedBoxes;
  void Reset() {
    Seen.clear();
    ModalSeen = false;
    UnexpectedBoxes.clear();
    FTries.clear();
  }

private:
  void Look() {
    if (FAnswerPending) return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (!modal->isVisible()) return;
      Seen.push_back(modal->metaObject()->className());
      if (qobject_cast<QDialog*>(modal) != nullptr) ModalSeen = true;
      // A dialog that refuses the answer (a name it finds wrong) is
      // cancelled after a few tries.
      // (Counted per window: a dialog and its question take turns.)
      if (++FTries[modal] > 10) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
          dialog->reject();
        else
          modal->close();
        return;
      }
      // Answered from a call of its own, not from this timer's: an answer
      // may open another dialog (a question), whose loop must find this
      // timer free to answer that one too.
      FAnswerPending = true;
      QTimer::singleShot(0, &FTimer, [this, target = QPointer<QWidget>(modal)] {
        FAnswerPending = false;
        if (target && target->isVisible() && QApplication::activeModalWidget() == target) AnswerModal(target);
      });
      return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window == &FForm || !window->isVisible() || window->windowType() != Qt::Window ||
          dynamic_cast<TFloatingViewForm*>(window) != nullptr)
        continue;
      Seen.push_back(window->metaObject()->className());
      window->close();
    }
  }

  static QAbstractButton* ButtonLabelled(QMessageBox* box, std::initializer_list<const char*> texts,
                                        std::initializer_list<QMessageBox::ButtonRole> roles) {
    for (const char* text : texts)
      for (QAbstractButton* button : box->buttons())
        if (button->text().remove('&') == QString::fromUtf8(text)) return button;
    return ButtonOfRole(box, roles);
  }

  static QAbstractButton* ButtonOfRole(QMessageBox* box, std::initializer_list<QMessageBox::ButtonRole> roles) {
    for (QMessageBox::ButtonRole role : roles)
      for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == role) return button;
    return nullptr;
  }

  void AnswerModal(QWidget* modal) {
    // A wizard is never run to its end here: its own tests do that, and it
    // writes a show to the disk.
    const bool wizard = qobject_cast<QWizard*>(modal) != nullptr || dynamic_cast<TSelectPluginForm*>(modal) != nullptr;
    const TAnswer answer = wizard ? TAnswer::Cancel : Answer;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (box->icon() != QMessageBox::Question)
        UnexpectedBoxes.push_back(box->text().toStdString());
      QAbstractButton* button = nullptr;
      // The program's boxes give their buttons no role: they are known by
      // their German texts.
      if (answer == TAnswer::Accept)
        button = ButtonLabelled(box, {"Ja", "OK"}, {QMessageBox::YesRole, QMessageBox::AcceptRole});
      else if (answer == TAnswer::Decline)
        button = ButtonLabelled(box, {"Nein"}, {QMessageBox::NoRole, QMessageBox::RejectRole});
      else
        button = box->escapeButton() ? box->escapeButton() : ButtonOfRole(box, {QMessageBox::RejectRole});
      if (button != nullptr)
        button->click();
      else
        box->reject();
      return;
    }
    if (auto* rename = dynamic_cast<TRenameObjectFilenameForm*>(modal)) {
      // Accepted: a new name; declined: the name of another picture, whose
      // question "existiert bereits" then gets its "Nein".
      if (answer == TAnswer::Cancel) {
        rename->CancelBtn->click();
      } else {
        rename->FilenameEdit->setText(QString::fromStdString(answer == TAnswer::Accept ? FNewName : FExistingName));
        rename->RenameBtn->click();
      }
      return;
    }
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
      if (answer == TAnswer::Accept) {
        input->setTextValue(QStringLiteral("Rundgang"));
        input->accept();
      } else {
        input->reject();
      }
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      if (answer == TAnswer::Accept) {
        // An empty field (a layout's name) gets a text.
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
          if (edit->isVisible() && edit->isEnabled() && edit->text().isEmpty()) edit->setText(QStringLiteral("Rundgang"));
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
          if (button->isDefault() && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
          }
        dialog->accept();
      } else {
        dialog->reject();
      }
      return;
    }
    modal->close();
  }

  TMainForm& FForm;
  std::string FExistingName, FNewName;
  std::map<QWidget*, int> FTries;
  bool FAnswerPending = false;
  QTimer FTimer;
};
