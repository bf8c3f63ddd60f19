#pragma once
// "Info über Plugins": the registered plug-in classes with caption,
// description, version and copyright, and the names of the text variables.

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class TPlugins;

class TPluginInfoForm : public QDialog {
public:
  // plugins: the classes listed (not owned); may be nil.
  TPluginInfoForm(QWidget* owner, TPlugins* plugins);

  // The memo's lines for the classes of plugins (every one derives from
  // TPlugin) and the variable list of the interface factory, when it has one.
  static std::vector<std::string> InfoLines(TPlugins* plugins);
  // Fills the memo (done when the form is shown).
  void FillMemo();

  QPlainTextEdit* Memo;
  QPushButton* CloseButton;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TPlugins* FPlugins;
};
