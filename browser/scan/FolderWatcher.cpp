/*
 * Turns inotify notices into calls of OnChanged, one per changed folder in each read. SetFolders
 * keeps the map from watch descriptor to folder in step with the wanted list; ReadNotices, run by
 * the event loop when the descriptor is readable, drains it, finds each notice's folder in that
 * map and calls the handler last. Without a descriptor the map stays empty and both do nothing.
 */
#include "browser/scan/FolderWatcher.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Closed after writing, not every write: a file being copied in gives one
// notice, when it is whole.
constexpr std::uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                        IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

TFolderWatcher::TFolderWatcher(QObject* parent) : QObject(parent) {
  FDescriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (FDescriptor < 0) return;
  FNotifier = new QSocketNotifier(FDescriptor, QSocketNotifier::Read, this);
  QObject::connect(FNotifier, &QSocketNotifier::activated, this, [this] { ReadNotices(); });
}

TFolderWatcher::~TFolderWatcher() {
  // The notifier goes first, so it never watches a closed descriptor, whose number the system may
  // hand out again.
  delete FNotifier;
  if (FDescriptor >= 0) ::close(FDescriptor);
}

void TFolderWatcher::SetFolders(const QStringList& folders) {
  if (FDescriptor < 0) return;
  const std::set<QString> wanted(folders.begin(), folders.end());
  // Folders that stay keep their watch, so nothing they notice meanwhile
  // is lost.
  std::set<QString> kept;
  for (auto it = FFolders.begin(); it != FFolders.end();) {
    // The insert fails for a folder already kept under another descriptor, so a second watch of
    // the same name is removed.
    if (wanted.count(it->second) != 0 && kept.insert(it->second).second) {
      ++it;
      continue;
    }
    ::inotify_rm_watch(FDescriptor, it->first);
    it = FFolders.erase(it);
  }
  for (const QString& folder : wanted) {
    if (kept.count(folder) != 0) continue;
    const int watch = ::inotify_add_watch(FDescriptor, folder.toStdString().c_str(), WatchedEvents);
    if (watch >= 0) FFolders[watch] = folder;
  }
}

QStringList TFolderWatcher::Folders() const {
  QStringList folders;
  for (const auto& [watch, folder] : FFolders) folders.append(folder);
  return folders;
}

void TFolderWatcher::ReadNotices() {
  if (FDescriptor < 0) return;
  std::set<QString> changed;
  bool lost = false;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(FDescriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // The descriptor is non-blocking: once the queue is empty, read fails with EAGAIN and the loop
    // ends.
    if (got <= 0) break;
    std::size_t offset = 0;
    const std::size_t size = static_cast<std::size_t>(got);
    while (offset + sizeof(inotify_event) <= size) {
      inotify_event event;
      std::memcpy(&event, buffer + offset, sizeof event);
      if (event.len > size - offset - sizeof event) break;
      // The name follows the fixed part: 16 bytes plus a len of 32 move the offset by 48.
      offset += sizeof event + event.len;
      if (event.mask & IN_Q_OVERFLOW) {
        lost = true;
        continue;
      }
      // Notices still queued for a watch that SetFolders removed find no entry here and are
      // skipped.
      const auto found = FFolders.find(event.wd);
      if (found == FFolders.end()) continue;
      changed.insert(found->second);
      // The folder went away with its watch.
      if (event.mask & IN_IGNORED) FFolders.erase(found);
    }
  }
  if (lost)
    for (const auto& [watch, folder] : FFolders) changed.insert(folder);
  // The handler may watch other folders: the list is ours no longer.
  const std::function<void(const QString&)> handler = OnChanged;
  if (!handler) return;
  for (const QString& folder : changed) handler(folder);
}
