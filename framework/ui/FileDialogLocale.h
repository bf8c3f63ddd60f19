#pragma once
// The dates and sizes in Qt's own file dialogs in the program's language.
//
// The list of Qt's file dialog (where the desktop offers no dialog of its
// own) formats its date and size columns in the system's locale
// (QLocale::system(), which no program can set), its type column in the
// default locale. While a TFileDialogLocale lives, every file dialog of the
// application that shows Qt's list gets, when it is shown, a view of the
// list whose date and size columns are formatted in the default locale too,
// which TQtTranslations keeps at the program's language. Main thread only.

#include <QObject>

class QFileDialog;

class TFileDialogLocale : public QObject {
public:
  // Watches the application's dialogs; without a QCoreApplication nothing.
  TFileDialogLocale();
  ~TFileDialogLocale() override;

  // Gives the dialog the view of its list (a dialog of the desktop's, or one
  // with a view of its own, is left alone).
  static void Apply(QFileDialog& dialog);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
