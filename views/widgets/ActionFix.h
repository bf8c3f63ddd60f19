#pragma once
// The tool bar the program's windows use: a QToolBar that leaves no button
// highlighted once the mouse has left the bar. A button is highlighted while
// Qt counts the mouse as over it; when the pointer leaves the bar fast (or
// straight out of a button that had just been shown or moved), that state
// can outlive the pointer. Main thread only.

#include <QToolBar>

class TActionToolBar : public QToolBar {
public:
  explicit TActionToolBar(QWidget* parent = nullptr);
  explicit TActionToolBar(const QString& title, QWidget* parent = nullptr);

  // Every button of the bar's actions: no longer under the mouse, no part
  // hovered, repainted.
  void ClearHighlight();

protected:
  void leaveEvent(QEvent* event) override;
};
