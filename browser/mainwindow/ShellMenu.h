#pragma once
// The desktop's part of the right-click menu of files or folders that lie in
// one folder: "Öffnen" (xdg-open), "Öffnen mit" (the applications the
// desktop associates with the files' type, from GIO's registry of
// applications), "Im Dateimanager anzeigen" (the desktop's file manager over
// D-Bus) and, for files, "In den Papierkorb verschieben" (the browser's
// delete hook, which uses the trash).
//
// Every start of another program goes through the replaceable launcher, so
// tests see what would run without running it. Programs are always started
// with an argument vector, never through a shell. A file whose content makes
// it a program or a launcher is never handed to xdg-open: xdg-open may run it.
//
// Main thread only; a started program's end is reported through the event
// loop.

#include <functional>
#include <string>
#include <vector>

class QDBusConnection;
class QMenu;

// An application of the desktop's registry: its desktop-entry id
// ("viewer.desktop") and its display name.
struct TShellApplication {
  std::string Id;
  std::string Name;
  bool operator==(const TShellApplication&) const = default;
};

struct TShellLauncher {
  // Opens the file or folder with the desktop's program for it; false when
  // nothing could be started.
  std::function<bool(const std::string& path)> Open;
  // The applications for a MIME type, the user's default first.
  std::function<std::vector<TShellApplication>(const std::string& mimeType)> ApplicationsFor;
  // Starts the application with the files; false when it could not start.
  std::function<bool(const std::string& applicationId, const std::vector<std::string>& paths)> Launch;
  // Shows the files selected in the desktop's file manager; failed is called
  // (at once or later) when the desktop did not take the request.
  std::function<void(const std::vector<std::string>& paths, const std::function<void()>& failed)> ShowItems;
};

// The program's launcher; tests replace its members and restore them with
// the defaults.
TShellLauncher& ShellLauncher();
TShellLauncher DefaultShellLauncher();

// The default members.
// xdg-open with the path; a program file is refused, an xdg-open that ends
// with an error is reported in a message box.
bool OpenWithDesktop(const std::string& path);
std::vector<TShellApplication> DesktopApplicationsFor(const std::string& mimeType);
bool LaunchDesktopApplication(const std::string& applicationId, const std::vector<std::string>& paths);
// org.freedesktop.FileManager1.ShowItems on the bus, answered asynchronously.
// Without a connection, without the service or on an error reply, failed.
void ShowItemsInFileManager(const QDBusConnection& bus, const std::vector<std::string>& paths,
                            const std::function<void()>& failed);

// The MIME type of a file or folder, by its name and content.
std::string ShellMimeTypeOf(const std::string& path);

// Appends the system items for paths (files or folders of one folder) to
// menu; nothing for no paths.
void AddShellMenuItems(QMenu* menu, const std::vector<std::string>& paths);
