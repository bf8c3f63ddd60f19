#pragma once
// The options dialog "Programm-Einstellungen": every settings object of the
// program-wide list, edited as copies; OK copies them back.

#include <QDialog>

#include "framework/vcl/OwnedObject.h"

#include <memory>

class QPushButton;
class TClass;
#include "framework/PropertiesList.h"
class TPropertiesListFrame;

class TProgramOptionsForm : public QDialog {
public:
  // Copies the program-wide settings list; the pages edit the copies.
  explicit TProgramOptionsForm(QWidget* owner, TPropertiesList* programList);
  ~TProgramOptionsForm() override;

  // OK: when the shown page allows it, the copies go back into the program's
  // list and the dialog closes; otherwise it stays open.
  void BitBtn1Click();
  // Help on the options dialog.
  void BitBtn3Click();

  TPropertiesListFrame* PropertiesListFrame{};
  QPushButton* BitBtn1{};
  QPushButton* BitBtn2{};
  QPushButton* BitBtn3{};
  TPropertiesList* EditedList() const { return FList.get(); }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  TPropertiesList* FProgramList;
  TOwnedObject<TPropertiesList> FList;
  QWidget* FBottomPanel{};
};

// Opens the dialog modally over the active window on the program-wide list,
// at the first page of pageClass (nil: the first page); true after OK.
bool ShowProgramOptionsForm(const TClass* pageClass);

// Makes ShowProgramOptionsForm the browser's options command.
void InitializeProgramOptions();
void FinalizeProgramOptions();
