/*
 * Turns failed saves of the settings into at most one message per watch. A failing save leaves its
 * path in a slot under a lock and queues a call to the main thread, which empties the slot and
 * shows a box, or writes to stderr once the watch has ended.
 */
#include "framework/ui/SettingsNotSavedNotice.h"

#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace {

constexpr TResourceString SSettingsNotSaved{
    "SettingsNotSavedNotice.SSettingsNotSaved",
    "Die Einstellungen können nicht in „%s“ gespeichert werden. Änderungen an den Einstellungen gehen beim Beenden "
    "verloren."};

// The main thread's.
bool NoticeShown = false;
// Sends the message to stderr instead of a box.
bool WatchEnded = false;
QPointer<QWidget> NoticeWindow;

// The hive of a failed save not said yet: saves fail on any thread.
std::mutex PendingLock;
// Empty means that nothing is waiting; a newer failure replaces an older path.
std::string PendingHive;

std::string TakePendingHive() {
  std::lock_guard guard(PendingLock);
  return std::exchange(PendingHive, std::string());
}

void SayPendingSettingsNotSaved() {
  const std::string hivePath = TakePendingHive();
  // The path is already taken here, so a failure after the notice is dropped and does not wait for
  // later.
  if (hivePath.empty() || NoticeShown) return;
  // Set before the message, so a queued call that arrives while the box is open cannot open a
  // second one.
  NoticeShown = true;
  const std::string text = LoadResString(SSettingsNotSaved, hivePath);
  if (WatchEnded) {
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    std::fprintf(stderr, "%s: %s\n", program.isEmpty() ? "Brisvue" : program.toLocal8Bit().constData(), text.c_str());
    std::fflush(stderr);
    return;
  }
  ShowMessageBox(text, mtWarning, {}, NoticeWindow.data());
}

// Any thread: the message waits for the main thread's loop.
void RememberFailedSave(const std::string& hivePath) {
  {
    std::lock_guard guard(PendingLock);
    PendingHive = hivePath;
  }
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [] { SayPendingSettingsNotSaved(); }, Qt::QueuedConnection);
}

}  // namespace

void WatchSettingsSaving(QWidget* window, bool sayAtOnce) {
  NoticeWindow = window;
  NoticeShown = false;
  WatchEnded = false;
  // Drops a path left from an earlier watch, before the handler can bring in a new one.
  TakePendingHive();
  // Hears at once of a save that failed before: the first saves come before any window.
  SetRegistrySaveFailureHandler(RememberFailedSave);
  std::string hivePath;
  if (!CanSaveUserRegistry(hivePath)) {
    std::lock_guard guard(PendingLock);
    // A path reported by a save that really failed wins over the one from the check.
    if (PendingHive.empty()) PendingHive = hivePath;
  }
  if (sayAtOnce)
    SayPendingSettingsNotSaved();
  else if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [] { SayPendingSettingsNotSaved(); }, Qt::QueuedConnection);
}

void EndSettingsWatch(bool inBox) {
  // Must be decided before the pending message is said, as the flag picks box or stderr for it.
  if (!inBox || NoticeWindow.isNull() || !NoticeWindow->isVisible()) WatchEnded = true;
  SayPendingSettingsNotSaved();
  WatchEnded = true;
}
