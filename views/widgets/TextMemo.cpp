/*
 * Measures the text in the memo's own font, limits both directions and adds what surrounds the
 * text.
 */
#include "views/widgets/TextMemo.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

QSize TTextMemo::sizeHint() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  const QStringList lines = toPlainText().split(QLatin1Char('\n'));
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int column = std::max(metrics.averageCharWidth(), 1);
  const int width = std::clamp(widest, MinColumns * column, MaxColumns * column);
  // Three lines get the room of 10, and 40 get that of 24. Lines are counted at their line breaks,
  // not as wrapped on screen.
  const int height = std::clamp(static_cast<int>(lines.size()), MinLines, MaxLines) * metrics.lineSpacing();
  // The document's margins on both sides, the frame, a vertical scroll bar.
  const int margins = 2 * static_cast<int>(document()->documentMargin()) + 2 * frameWidth();
  return QSize(width + margins + verticalScrollBar()->sizeHint().width(), height + margins);
}
