#pragma once
// The main window's folder watch: tells which watched folders had an entry
// made, deleted, renamed, written or changed in its attributes, or went away
// themselves. A file written in place counts once it is closed after
// writing, which a directory watch of QFileSystemWatcher never hears of.
// One inotify watch per folder, not per file, so big trees stay within the
// system's limits.
//
// Main thread only: the notices arrive through the event loop.

#include <QObject>
#include <QStringList>

#include <functional>
#include <map>

class QSocketNotifier;

class TFolderWatcher : public QObject {
public:
  explicit TFolderWatcher(QObject* parent = nullptr);
  ~TFolderWatcher() override;

  // Watches exactly these folders from now on; a folder that cannot be
  // watched (gone, not a folder, no right, the system's limit reached) is
  // left out.
  void SetFolders(const QStringList& folders);
  QStringList Folders() const;

  // Reads what the system has noticed so far and reports every changed
  // folder once (all of them when the system lost notices). The event loop
  // calls it; a caller may too.
  void ReadNotices();

  std::function<void(const QString& folder)> OnChanged;

private:
  int FDescriptor = -1;
  QSocketNotifier* FNotifier = nullptr;
  // The watched folders by their watch descriptors.
  std::map<int, QString> FFolders;
};
