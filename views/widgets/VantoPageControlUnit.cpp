#include "views/widgets/VantoPageControlUnit.h"

#include <QTabBar>

#include <cmath>

TVantoPageControl::TVantoPageControl(QWidget* parent) : QTabWidget(parent), FActiveTabFont(font()) {
  connect(this, &QTabWidget::currentChanged, this, [this](int) { ApplyActiveTabFont(); });
}

void TVantoPageControl::SetActiveTabFont(const QFont& font) {
  FActiveTabFont = font;
  ApplyActiveTabFont();
}

void TVantoPageControl::Scale(int m, int d) {
  if (m == d || d == 0) return;
  // Point sizes where the font has one, pixel sizes otherwise.
  if (FActiveTabFont.pointSizeF() > 0) {
    const double size = FActiveTabFont.pointSizeF();
    FActiveTabFont.setPointSize(static_cast<int>(std::lround(size * m / d)));
  } else if (FActiveTabFont.pixelSize() > 0) {
    FActiveTabFont.setPixelSize(static_cast<int>(std::lround(double(FActiveTabFont.pixelSize()) * m / d)));
  }
  ApplyActiveTabFont();
}

void TVantoPageControl::ApplyActiveTabFont() {
  // Whoever draws the tabs reads ActiveTabFont for the current one.
  tabBar()->update();
}
