/*
 * Centres a form on its active window or, without another active window, on the free area of its
 * screen. The form's current size is used, so it should be sized first; nothing keeps a larger
 * form from overhanging.
 */
#include "framework/ui/FormPosition.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace {
void CentreOn(QWidget* form, const QRect& area) {
  form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}
}  // namespace

void CentreOnScreen(QWidget* form) {
  const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) CentreOn(form, screen->availableGeometry());
}

void CentreOnActiveWindow(QWidget* form) {
  const QWidget* owner = QApplication::activeWindow();
  if (owner != nullptr && owner != form)
    CentreOn(form, owner->frameGeometry());
  else
    CentreOnScreen(form);
}
