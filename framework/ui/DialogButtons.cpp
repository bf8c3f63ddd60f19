/*
 * Builds the OK and Cancel panel of a dialog and places its buttons around the middle.
 * NewDialogButtonPanel sizes everything for the scale but leaves both buttons at x 0, on top of
 * each other. CentreDialogButtons must therefore run once the panel's width is known, and again
 * when it changes.
 */
#include "framework/ui/DialogButtons.h"

#include "framework/Localizer.h"
#include "framework/ui/DesignScaling.h"

#include <QDialog>
#include <QFrame>
#include <QPushButton>

namespace {
constexpr TResourceString SOkButton{"DialogButtons.SOkButton", "OK"};
constexpr TResourceString SCancelButton{"DialogButtons.SCancelButton", "Abbrechen"};

constexpr int DesignButtonTop = 8;
constexpr int DesignButtonWidth = 75;
constexpr int DesignButtonHeight = 25;

QPushButton* NewButton(QWidget* parent, const char* name, const TResourceString& text, double scale) {
  auto* button = new QPushButton(QString::fromStdString(LoadResString(text)), parent);
  button->setObjectName(name);
  button->setGeometry(0, ScaleDesignLength(DesignButtonTop, scale), ScaleDesignLength(DesignButtonWidth, scale),
                      ScaleDesignLength(DesignButtonHeight, scale));
  return button;
}
}  // namespace

TDialogButtonPanel NewDialogButtonPanel(QDialog* dialog, const char* panelName, double scale) {
  auto* panel = new QFrame(dialog);
  panel->setObjectName(panelName);
  // Only the height is set here; the width stays as it was until the dialog lays the panel out.
  panel->resize(panel->width(), ScaleDesignLength(DesignButtonPanelHeight, scale));
  QPushButton* okBtn = NewButton(panel, "OkBtn", SOkButton, scale);
  okBtn->setDefault(true);
  QPushButton* cancelBtn = NewButton(panel, "CancelBtn", SCancelButton, scale);
  QObject::connect(okBtn, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancelBtn, &QPushButton::clicked, dialog, &QDialog::reject);
  return {panel, okBtn, cancelBtn};
}

// For a width of 301 and an OK button 75 wide, the middle is 150: OK starts at 150 - 75 - 5 = 70
// and Cancel at 155. The buttons need their final widths first.
void CentreDialogButtons(int panelWidth, QWidget* okBtn, QWidget* cancelBtn) {
  const int middle = panelWidth / 2;
  okBtn->move(middle - okBtn->width() - 5, okBtn->y());
  cancelBtn->move(middle + 5, cancelBtn->y());
}
