/*
 * Builds the desktop's entries of a context menu and carries out what they start.
 * AddShellMenuItems works out the MIME types and the shared applications while the menu is built;
 * each action keeps its own copy of the paths and looks up the launcher again when it is
 * triggered. The launcher is one process-wide set of replaceable functions, whose defaults are the
 * xdg-open, GIO and D-Bus functions here. A failure to open or start ends in a message box, while
 * a failed file-manager request falls back to opening the folder.
 */
#include "browser/mainwindow/ShellMenu.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/XdgOpen.h"
#include "framework/ui/MessageBoxes.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QMenu>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <filesystem>
#include <utility>

namespace {

constexpr TResourceString SShellOpen{"ShellMenu.SOpen", "Öffnen"};
constexpr TResourceString SShellOpenWith{"ShellMenu.SOpenWith", "Öffnen mit"};
constexpr TResourceString SShellShowInFileManager{"ShellMenu.SShowInFileManager", "Im Dateimanager anzeigen"};
constexpr TResourceString SShellMoveToTrash{"ShellMenu.SMoveToTrash", "In den Papierkorb verschieben"};
constexpr TResourceString SShellOpenFailed{"ShellMenu.SOpenFailed", "„%s“ konnte nicht geöffnet werden."};
constexpr TResourceString SShellStartFailed{"ShellMenu.SStartFailed", "„%s“ konnte nicht gestartet werden."};

// The error_code overload keeps a missing or unreadable path from throwing; such a path counts as
// not a folder.
bool ShellIsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// A file: URI that keeps every byte of the name; empty when GLib refuses it
// (a relative path).
std::string ShellFileUri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return std::string();
  std::string result(uri);
  g_free(uri);
  return result;
}

void ShowShellError(const TResourceString& text, const std::string& name) {
  ShowMessageBox(LoadResString(text, name), mtError, MsgDlgButtons(mbOK));
}

// The applications every one of the types has, in the order of the first.
std::vector<TShellApplication> CommonShellApplications(const std::vector<std::string>& types) {
  // Intersects by Id: with A, B, C for the first type and C, A for the second, A, C remain. An
  // empty intermediate result ends the loop, since later types could add nothing.
  std::vector<TShellApplication> common;
  if (types.empty() || !ShellLauncher().ApplicationsFor) return common;
  common = ShellLauncher().ApplicationsFor(types.front());
  for (std::size_t i = 1; i < types.size() && !common.empty(); ++i) {
    const std::vector<TShellApplication> others = ShellLauncher().ApplicationsFor(types[i]);
    std::erase_if(common, [&](const TShellApplication& app) {
      return std::none_of(others.begin(), others.end(),
                          [&](const TShellApplication& other) { return other.Id == app.Id; });
    });
  }
  return common;
}

QString ShellText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

}  // namespace

TShellLauncher DefaultShellLauncher() {
  TShellLauncher launcher;
  launcher.Open = &OpenWithDesktop;
  launcher.ApplicationsFor = &DesktopApplicationsFor;
  launcher.Launch = &LaunchDesktopApplication;
  launcher.ShowItems = [](const std::vector<std::string>& paths, const std::function<void()>& failed) {
    ShowItemsInFileManager(QDBusConnection::sessionBus(), paths, failed);
  };
  return launcher;
}

// Handed out by reference, so a replaced member also takes effect for menus already built.
TShellLauncher& ShellLauncher() {
  static TShellLauncher launcher = DefaultShellLauncher();
  return launcher;
}

bool OpenWithDesktop(const std::string& path) {
  // Refused without a message here; the menu item reports it when none of its files could be
  // started.
  if (IsProgramOrLauncher(path)) return false;
  // The exit code arrives after this function has returned, so the callback holds its own copy of
  // the path.
  return XdgOpen(path, [path](int exitCode) {
    if (exitCode != 0)
      ShowMessageBox(LoadResString(SShellOpenFailed, path) + "\n\n" + XdgOpenFailureReason(exitCode), mtError,
                     MsgDlgButtons(mbOK));
  });
}

std::vector<TShellApplication> DesktopApplicationsFor(const std::string& mimeType) {
  std::vector<TShellApplication> result;
  auto add = [&result](GAppInfo* info) {
    const char* id = g_app_info_get_id(info);
    const char* name = g_app_info_get_name(info);
    if (id == nullptr || name == nullptr) return;
    // The default application can turn up again in the full list. The first entry wins, so default
    // B with the list A, B, C gives B, A, C.
    if (std::any_of(result.begin(), result.end(), [id](const TShellApplication& app) { return app.Id == id; }))
      return;
    result.push_back({id, name});
  };
  if (GAppInfo* preferred = g_app_info_get_default_for_type(mimeType.c_str(), false)) {
    add(preferred);
    g_object_unref(preferred);
  }
  GList* all = g_app_info_get_all_for_type(mimeType.c_str());
  for (GList* item = all; item != nullptr; item = item->next) add(G_APP_INFO(item->data));
  g_list_free_full(all, g_object_unref);
  return result;
}

bool LaunchDesktopApplication(const std::string& applicationId, const std::vector<std::string>& paths) {
  // Null when the id no longer resolves, for instance because the application was uninstalled
  // while the menu was open.
  GDesktopAppInfo* info = g_desktop_app_info_new(applicationId.c_str());
  if (info == nullptr) return false;
  GList* uris = nullptr;
  for (const std::string& path : paths) {
    const std::string uri = ShellFileUri(path);
    // A path without a URI is left out; when none remains, the application is not started and the
    // result is false.
    if (!uri.empty()) uris = g_list_append(uris, g_strdup(uri.c_str()));
  }
  GError* error = nullptr;
  // GIO builds the argument vector from the entry's Exec line and spawns
  // it directly.
  const bool started = uris != nullptr && g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  g_list_free_full(uris, g_free);
  g_object_unref(info);
  return started;
}

void ShowItemsInFileManager(const QDBusConnection& bus, const std::vector<std::string>& paths,
                            const std::function<void()>& failed) {
  QStringList uris;
  for (const std::string& path : paths) {
    const std::string uri = ShellFileUri(path);
    if (!uri.empty()) uris << QString::fromStdString(uri);
  }
  // Here failed runs before the function returns; on an error reply it runs later from the event
  // loop. Callers must cope with both.
  if (!bus.isConnected() || uris.isEmpty()) {
    if (failed) failed();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems expects two arguments, the list of URIs and a startup id, so the second is passed
  // even though there is none.
  call << uris << QString();
  // The file manager may take its time: we do not wait for it.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
  // The watcher has no parent and must delete itself once finished. The lambda copies failed
  // because the caller's reference may be gone by then.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [failed](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    if (QDBusPendingReply<> reply = *finished; reply.isError() && failed) failed();
  });
}

std::string ShellMimeTypeOf(const std::string& path) {
  if (ShellIsFolder(path)) return "inode/directory";
  return QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)).name().toStdString();
}

void AddShellMenuItems(QMenu* menu, const std::vector<std::string>& paths) {
  if (menu == nullptr || paths.empty()) return;
  // A single folder among the paths is enough to leave out the trash item.
  const bool allFiles = std::none_of(paths.begin(), paths.end(), &ShellIsFolder);

  // Each file's content is read only when the user chooses the item: a
  // whole folder may be selected.
  QAction* open = menu->addAction(ShellText(SShellOpen));
  // Open is called for every permitted file, also after one has succeeded, because the call stands
  // before "|| started". If one of three files starts, no message appears here; only when none
  // does is the first path named.
  QObject::connect(open, &QAction::triggered, open, [paths] {
    bool started = false;
    for (const std::string& path : paths)
      if (!IsProgramOrLauncher(path) && ShellLauncher().Open) started = ShellLauncher().Open(path) || started;
    if (!started) ShowShellError(SShellOpenFailed, paths.front());
  });

  // Keeps distinct types only: 200 JPEG files cost one registry query instead of 200.
  std::vector<std::string> types;
  for (const std::string& path : paths) {
    std::string type = ShellMimeTypeOf(path);
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(std::move(type));
  }
  QMenu* openWith = menu->addMenu(ShellText(SShellOpenWith));
  for (const TShellApplication& app : CommonShellApplications(types)) {
    QAction* item = openWith->addAction(QString::fromStdString(app.Name));
    QObject::connect(item, &QAction::triggered, item, [app, paths] {
      if (!ShellLauncher().Launch || !ShellLauncher().Launch(app.Id, paths))
        ShowShellError(SShellStartFailed, app.Name);
    });
  }
  // Without a common application the submenu stays visible but greyed out.
  openWith->menuAction()->setEnabled(!openWith->isEmpty());

  menu->addSeparator();
  QAction* show = menu->addAction(ShellText(SShellShowInFileManager));
  QObject::connect(show, &QAction::triggered, show, [paths] {
    // Without a file manager on the bus, the folder itself is opened.
    const std::string folder = ExtractFilePath(RemoveBackslash(paths.front()));
    // Holds the folder by value, since the launcher may call it long after the click was handled.
    auto failed = [folder] {
      if (ShellLauncher().Open) ShellLauncher().Open(folder);
    };
    if (ShellLauncher().ShowItems)
      ShellLauncher().ShowItems(paths, failed);
    else
      failed();
  });

  // The hook is tested when the menu is built, to decide whether the item appears, and again on
  // the click, because it may have been cleared in between.
  if (allFiles && BrowserCommandHooks().DeleteFiles) {
    QAction* trash = menu->addAction(ShellText(SShellMoveToTrash));
    QObject::connect(trash, &QAction::triggered, trash, [paths] {
      if (BrowserCommandHooks().DeleteFiles) BrowserCommandHooks().DeleteFiles(paths, false);
    });
  }
}
