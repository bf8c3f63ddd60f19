#include "framework/ui/WindowTitleWidth.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace {

// What a title bar takes beside its text: the icon, the buttons to iconify,
// maximize and close, and the padding between them.
constexpr int TitleBarButtonsWidth = 120;

}  // namespace

int WindowTitleWidth(const QString& title) {
  // As Qt's platforms form the title they hand over: with the display name
  // when one was set (QPlatformWindow::formatWindowTitle; unset, it reads as
  // the application's name).
  QString shown = title;
  const QString name = QGuiApplication::applicationDisplayName();
  if (!name.isEmpty() && name != QCoreApplication::applicationName() && !title.endsWith(name))
    shown += QStringLiteral(" ") + QChar(0x2014) + QStringLiteral(" ") + name;
  QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  const int regular = QFontMetrics(font).horizontalAdvance(shown);
  font.setBold(true);
  const int bold = QFontMetrics(font).horizontalAdvance(shown);
  return std::max(regular, bold) + TitleBarButtonsWidth;
}
