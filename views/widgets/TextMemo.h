#pragma once
// A plain-text memo that asks for the room its text takes: its widest line
// and its number of lines, between a short note's and a page's.
//
// Main thread only.

#include "views/widgets/PlainTextEdit.h"

class TTextMemo : public TPlainTextEdit {
public:
  // The room asked for, in average characters and lines.
  static constexpr int MinColumns = 60, MaxColumns = 80;
  static constexpr int MinLines = 10, MaxLines = 24;

  explicit TTextMemo(QWidget* parent = nullptr) : TPlainTextEdit(parent) {}

  QSize sizeHint() const override;
};
