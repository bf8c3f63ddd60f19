#pragma once
// The program's multi-line plain-text field. Qt 6.4's paste crashes on data
// that holds no format at all, which is what the clipboard or the X
// selection answers while no program owns it (right after a login, or once
// the program that copied has ended): Ctrl+V, Shift+Insert or a middle click
// ended the program. Data that holds no text is passed over: pasting nothing
// leaves the text as it was.
//
// Main thread only.

#include <QPlainTextEdit>

class TPlainTextEdit : public QPlainTextEdit {
public:
  explicit TPlainTextEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

  // Whether a paste or drop of source brings text into the field.
  static bool BringsText(const QMimeData* source);

protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};
