#include "framework/ui/SettingsNotSavedNotice.h"

#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <string>

namespace {

constexpr TResourceString SSettingsNotSaved{
    "SettingsNotSavedNotice.SSettingsNotSaved",
    "Die Einstellungen können nicht in „%s“ gespeichert werden. Änderungen an den Einstellungen gehen beim Beenden "
    "verloren."};

bool NoticeShown = false;
QPointer<QWidget> NoticeWindow;

void ShowSettingsNotSaved(const std::string& hivePath) {
  if (NoticeShown) return;
  NoticeShown = true;
  ShowMessageBox(LoadResString(SSettingsNotSaved, hivePath), mtWarning, {}, NoticeWindow.data());
}

// Saves may fail on any thread: the message waits for the main thread's loop.
void PostSettingsNotSaved(const std::string& hivePath) {
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [hivePath] { ShowSettingsNotSaved(hivePath); }, Qt::QueuedConnection);
}

}  // namespace

void WatchSettingsSaving(QWidget* window, bool sayAtOnce) {
  NoticeWindow = window;
  NoticeShown = false;
  SetRegistrySaveFailureHandler(PostSettingsNotSaved);
  std::string hivePath;
  if (CanSaveUserRegistry(hivePath)) return;
  if (sayAtOnce) ShowSettingsNotSaved(hivePath);
  else PostSettingsNotSaved(hivePath);
}
