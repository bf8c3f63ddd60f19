#pragma once
// The program's page control: a tab widget whose active tab carries a font
// of its own, scaled with the control.

#include <QFont>
#include <QTabWidget>

class TVantoPageControl : public QTabWidget {
public:
  explicit TVantoPageControl(QWidget* parent);

  // The font of the active tab (the tab painting reads it).
  const QFont& ActiveTabFont() const { return FActiveTabFont; }
  void SetActiveTabFont(const QFont& font);

  // Scales the control by m / d: the active tab's font size becomes
  // round(size * m / d).
  virtual void Scale(int m, int d);

private:
  void ApplyActiveTabFont();

  QFont FActiveTabFont;
};
