#include "platform/Registry.h"

#include "platform/LockedTempFile.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A hive larger than this is not ours: treated as damaged rather than read into memory.
constexpr off_t kMaxHiveSize = 256 * 1024 * 1024;

// A hive's temporary file is its name + ".tmp" + six letters or digits.
constexpr int kTempNameRandomChars = 6;

const char* const kInvalidType = "Ungültiger Datentyp für '";
const char* const kReadFailed = "Fehler beim Lesen der Daten für '";
const char* const kWriteFailed = "Fehler beim Schreiben der Daten für '";

[[noreturn]] void Raise(const char* message, const std::string& name) {
  throw ERegistryException(message + name + "'");
}

void Log(const std::string& message) { std::fprintf(stderr, "Brisvue registry: %s\n", message.c_str()); }

std::string ErrnoText(int error) {
  return error == NotRegularFileError ? std::string("not a regular file") : std::string(std::strerror(error));
}

// What tells that a hive file changed on disk: a save renames a new file (new
// inode) over the old one, and a hand edit changes size or times.
struct FileIdentity {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};

  static FileIdentity Of(const struct stat& st) {
    FileIdentity id;
    id.Exists = true;
    id.Device = st.st_dev;
    id.Inode = st.st_ino;
    id.Size = st.st_size;
    id.Modified = st.st_mtim;
    id.Changed = st.st_ctim;
    return id;
  }
  bool operator==(const FileIdentity& o) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    if (Exists != o.Exists) return false;
    return !Exists || (Device == o.Device && Inode == o.Inode && Size == o.Size && same(Modified, o.Modified) &&
                       same(Changed, o.Changed));
  }
};

FileIdentity IdentityOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return FileIdentity::Of(st);
}

struct Hive {
  Hive(const char* fileName, bool readOnly) : FileName(fileName), ReadOnly(readOnly) {}

  const char* FileName;
  bool ReadOnly;
  std::string Path;  // empty until resolved
  bool Loaded = false;
  bool Readable = true;  // false when the file exists but could not be read: never overwrite it then
  bool LockTroubleSaid = false;  // saving without the lock file is said once per hive and folder
  FileIdentity Identity;
  RegistryKeyNode Root;

  std::string Folder() const { return std::filesystem::path(Path).parent_path().string(); }
  void Forget() {
    Loaded = false;
    Readable = true;
    Identity = {};
    Root = RegistryKeyNode{};
  }
};

struct RegistryStore {
  std::mutex Lock;
  Hive User{"user.reg", false};
  Hive Machine{"machine.reg", true};
  Hive Classes{"classes.reg", false};
  bool FailSaves = false;
};

RegistryStore& Store() {
  static RegistryStore store;
  return store;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/tmp";
}

std::string HiveFolder(bool machine) {
  std::string overridden = EnvironmentValue("BRISVUE_REGISTRY_DIR");
  if (!overridden.empty()) return overridden;
  if (machine) return "/etc/xdg/Vantora/Brisvue";
  std::string config = EnvironmentValue("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = HomeFolder() + "/.config";  // relative: invalid by XDG rules
  return config + "/Vantora/Brisvue";
}

// Answers the hive for root with its path brought up to date, or nullptr.
Hive* SelectHive(RegistryStore& store, HKEY root) {
  Hive* hive = nullptr;
  switch (root) {
    case HKEY_CURRENT_USER: hive = &store.User; break;
    case HKEY_LOCAL_MACHINE: hive = &store.Machine; break;
    case HKEY_CLASSES_ROOT: hive = &store.Classes; break;
    default: return nullptr;
  }
  const std::string path = HiveFolder(hive->ReadOnly) + "/" + hive->FileName;
  if (path != hive->Path) {
    hive->Forget();
    hive->Path = path;
    hive->LockTroubleSaid = false;
  }
  return hive;
}

// Removes what stands under the lock file's name when it is no regular file:
// the name is the program's own, so a FIFO, a device, a link (to anything,
// dangling or not) or an empty folder gives way, said once in the log; the
// caller then creates the lock file. A folder with entries is never emptied:
// they may be the user's. False with why in problem when nothing was removed.
bool ReplaceByLockFile(const std::string& lockPath, std::string& problem) {
  struct stat st {};
  if (lstat(lockPath.c_str(), &st) != 0) return errno == ENOENT;  // gone meanwhile: created now
  if (S_ISREG(st.st_mode)) return false;
  const bool folder = S_ISDIR(st.st_mode);
  if ((folder ? rmdir(lockPath.c_str()) : unlink(lockPath.c_str())) != 0 && errno != ENOENT) {
    problem = "cannot replace " + lockPath + ", which is " + (folder ? "a folder" : "not a regular file") + ": " +
              ErrnoText(errno);
    return false;
  }
  Log(lockPath + " was " + (folder ? "an empty folder" : "not a regular file") + "; replaced by a lock file");
  return true;
}

// The flock that serialises every process's writes to one hive; released when destroyed.
class HiveFileLock {
public:
  HiveFileLock() = default;
  HiveFileLock(const HiveFileLock&) = delete;
  HiveFileLock& operator=(const HiveFileLock&) = delete;
  ~HiveFileLock() {
    if (FFd >= 0) close(FFd);
  }

  // False with why in Problem() when the lock cannot be had.
  bool Acquire(const std::string& hivePath) {
    const std::string lockPath = hivePath + ".lock";
    // A lock file replaced by another process after we opened it is no lock
    // any more: the lock taken must be on the file the name holds.
    for (int attempt = 0; attempt < 10; ++attempt) {
      // Something else in its place (a device could hold open() up, a link
      // leads out of the folder or nowhere) is no lock; the name is ours, so
      // it gets a lock file.
      FFd = OpenRegularFile(lockPath, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
      if (FFd < 0 && (errno == NotRegularFileError || errno == EISDIR || errno == ELOOP) &&
          ReplaceByLockFile(lockPath, FProblem))
        FFd = OpenRegularFile(lockPath, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
      if (FFd < 0) {
        if (FProblem.empty()) FProblem = "cannot open " + lockPath + ": " + ErrnoText(errno);
        return false;
      }
      while (flock(FFd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        FProblem = "cannot lock " + lockPath + ": " + ErrnoText(errno);
        return false;
      }
      struct stat held {};
      struct stat named {};
      if (fstat(FFd, &held) == 0 && lstat(lockPath.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino)
        return true;
      close(FFd);
      FFd = -1;
    }
    FProblem = "cannot lock " + lockPath + ": it keeps being replaced";
    return false;
  }

  const std::string& Problem() const { return FProblem; }

private:
  int FFd = -1;
  std::string FProblem;
};

// A lock that cannot be had is said once per hive: the hive is then saved
// without it (the rename still keeps every save whole; only writes of two
// processes at the same moment may lose one of them).
void SayLockTrouble(Hive& hive, const HiveFileLock& fileLock, const char* consequence) {
  if (hive.LockTroubleSaid) return;
  hive.LockTroubleSaid = true;
  Log(fileLock.Problem() + "; " + consequence);
}

bool ReadWholeFile(int fd, off_t size, std::string& out) {
  out.resize(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // shortened meanwhile: what was read is parsed (a save never shortens in place)
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return true;
}

void LoadHive(Hive& hive, bool haveFileLock);

// A damaged hive is moved aside (under the file lock, so a good hive another
// process saved meanwhile is never the one moved) and the hive starts empty.
void HandleDamagedHive(Hive& hive, bool haveFileLock, const FileIdentity& damaged, const std::string& error) {
  if (hive.ReadOnly) {
    Log(hive.Path + " is damaged (" + error + "); it is ignored");
  } else if (!haveFileLock) {
    HiveFileLock fileLock;
    if (fileLock.Acquire(hive.Path)) {
      hive.Loaded = false;  // read it again under the lock: another writer may have replaced it
      return LoadHive(hive, true);
    }
    SayLockTrouble(hive, fileLock, "a damaged hive is not moved aside without it");
    Log(hive.Path + " is damaged (" + error + "); it is ignored and kept");
    hive.Readable = false;  // kept for the user to rescue rather than overwritten
  } else if (IdentityOfPath(hive.Path) == damaged) {
    const std::string badPath = hive.Path + ".bad";
    if (std::rename(hive.Path.c_str(), badPath.c_str()) == 0) {
      Log(hive.Path + " is damaged (" + error + "); moved to " + badPath + ", starting with an empty hive");
    } else {
      Log(hive.Path + " is damaged (" + error + ") and cannot be moved aside: " + ErrnoText(errno));
      hive.Readable = false;  // keep it for the user to rescue rather than overwrite it
    }
  } else {
    hive.Loaded = false;  // replaced meanwhile
    return LoadHive(hive, true);
  }
  hive.Root = RegistryKeyNode{};
  hive.Identity = hive.Readable ? IdentityOfPath(hive.Path) : damaged;
  hive.Loaded = true;
}

// Reads the hive when it is not loaded or changed on disk since it was read.
void LoadHive(Hive& hive, bool haveFileLock) {
  const FileIdentity onDisk = IdentityOfPath(hive.Path);
  if (hive.Loaded && onDisk == hive.Identity) return;

  hive.Root = RegistryKeyNode{};
  hive.Readable = true;
  hive.Loaded = true;
  hive.Identity = {};
  const int fd = OpenRegularFile(hive.Path, O_RDONLY);
  if (fd < 0) {
    if (errno == NotRegularFileError || errno == EISDIR) {
      // A FIFO would hold the program up before any window; the next save
      // puts a hive file in its place.
      Log(hive.Path + " is not a regular file; starting with an empty hive");
      hive.Identity = onDisk;
    } else if (errno != ENOENT) {
      Log("cannot read " + hive.Path + ": " + ErrnoText(errno));
      hive.Readable = false;
      hive.Identity = onDisk;
    }
    return;
  }
  struct stat st;
  std::string text;
  bool ok = fstat(fd, &st) == 0;
  if (ok) hive.Identity = FileIdentity::Of(st);
  const bool tooLarge = ok && st.st_size > kMaxHiveSize;
  ok = ok && !tooLarge && ReadWholeFile(fd, st.st_size, text);
  const int readError = errno;
  close(fd);
  if (!ok && !tooLarge) {
    Log("cannot read " + hive.Path + ": " + ErrnoText(readError));
    hive.Readable = false;
    return;
  }
  std::string error = tooLarge ? "larger than any hive the program writes" : std::string();
  RegistryKeyNode parsed;
  if (!tooLarge && ParseRegistryHive(text, parsed, error)) {
    hive.Root = std::move(parsed);
    return;
  }
  HandleDamagedHive(hive, haveFileLock, hive.Identity, error);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Temporary files of writers that died before their rename. Under the file
// lock no other writer is between creating and renaming one; the lock each
// writer holds on its temporary file would keep a live one safe anyway.
void RemoveLeftoverTemporaries(const Hive& hive) {
  RemoveLeftoverTempFiles(hive.Folder(), std::string(hive.FileName) + ".tmp", kTempNameRandomChars, "");
}

// Writes the hive to a temporary file beside it, syncs it and renames it over
// the hive; on any failure the temporary file goes and the old hive stays.
bool SaveHive(Hive& hive, bool failForTest) {
  const std::string text = SerializeRegistryHive(hive.Root);
  std::string tempPath;
  const int fd = CreateLockedTempFile(hive.Path + ".tmp", kTempNameRandomChars, "", 0600, tempPath);
  if (fd < 0) {
    Log("cannot create a temporary file beside " + hive.Path + ": " + ErrnoText(errno));
    return false;
  }
  bool ok;
  if (failForTest) {
    WriteAll(fd, std::string_view(text).substr(0, text.size() / 2));
    ok = false;
    errno = ENOSPC;
  } else {
    ok = WriteAll(fd, text) && fsync(fd) == 0;
  }
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(tempPath.c_str(), hive.Path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(tempPath.c_str());
    Log("cannot save " + hive.Path + ": " + ErrnoText(error));
    return false;
  }
  SyncFolder(hive.Folder());
  hive.Identity = IdentityOfPath(hive.Path);
  return true;
}

enum class WriteResult { Unchanged, Saved, Failed };

struct SaveFailureReport {
  std::mutex Lock;
  TRegistrySaveFailureHandler Handler;
  // The last hive that failed while nobody listened: the next handler hears of it.
  std::string Unreported;
};

SaveFailureReport& SaveFailures() {
  static SaveFailureReport report;
  return report;
}

// Applies one change to the hive of root as the freshest state on disk has it,
// and saves it. change answers whether it changed anything. failedPath gets
// the hive's path when a writable hive could not be saved.
template <class Change>
WriteResult ModifyHiveUnderStoreLock(HKEY root, Change change, std::string& failedPath) {
  RegistryStore& store = Store();
  std::lock_guard guard(store.Lock);
  Hive* hive = SelectHive(store, root);
  if (!hive || hive->ReadOnly) return WriteResult::Failed;
  failedPath = hive->Path;
  std::error_code ec;
  std::filesystem::create_directories(hive->Folder(), ec);
  if (ec) {
    Log("cannot create " + hive->Folder() + ": " + ec.message());
    return WriteResult::Failed;
  }
  HiveFileLock fileLock;
  const bool locked = fileLock.Acquire(hive->Path);
  if (locked) {
    RemoveLeftoverTemporaries(*hive);  // only under the lock: another writer's may be live
  } else {
    SayLockTrouble(*hive, fileLock, "saving without it");
  }
  LoadHive(*hive, locked);
  if (!hive->Readable) return WriteResult::Failed;
  if (!change(hive->Root)) {
    failedPath.clear();
    return WriteResult::Unchanged;
  }
  if (!SaveHive(*hive, store.FailSaves)) {
    hive->Forget();  // the tree holds the unsaved change: read the file again next time
    hive->Path.clear();
    return WriteResult::Failed;
  }
  failedPath.clear();
  return WriteResult::Saved;
}

// As above; a failed save is told to the handler once the registry's lock is let go.
template <class Change>
WriteResult ModifyHive(HKEY root, Change change) {
  std::string failedPath;
  const WriteResult result = ModifyHiveUnderStoreLock(root, change, failedPath);
  if (result == WriteResult::Failed && !failedPath.empty()) {
    TRegistrySaveFailureHandler handler;
    {
      std::lock_guard guard(SaveFailures().Lock);
      handler = SaveFailures().Handler;
      if (!handler) SaveFailures().Unreported = failedPath;
    }
    if (handler) handler(failedPath);
  }
  return result;
}

// Calls read with the key at path in the hive of root, or with nullptr.
template <class Read>
auto ReadKey(HKEY root, const std::vector<std::string>& path, Read read) {
  RegistryStore& store = Store();
  std::lock_guard guard(store.Lock);
  Hive* hive = SelectHive(store, root);
  const RegistryKeyNode* key = nullptr;
  if (hive) {
    LoadHive(*hive, false);
    key = &hive->Root;
    for (const std::string& name : path) {
      key = key->FindSubKey(name);
      if (!key) break;
    }
  }
  return read(key);
}

bool CreateKeyPath(RegistryKeyNode& root, const std::vector<std::string>& path, RegistryKeyNode*& key) {
  bool created = false;
  key = &root;
  for (const std::string& name : path) {
    if (!key->FindSubKey(name)) created = true;
    key = &key->AddSubKey(name);
  }
  return created;
}

bool SameData(const RegistryValue& a, const RegistryValue& b) {
  if (a.Type != b.Type) return false;
  switch (a.Type) {
    case rdString: return a.Text == b.Text;
    case rdInteger: return a.Integer == b.Integer;
    default: return a.Data == b.Data;
  }
}

}  // namespace

ERegistryException::ERegistryException(std::string message) : Exception(std::move(message)) {}
ERegistryException::~ERegistryException() = default;

void TRegistry::SetRootKey(HKEY root) {
  FRootKey = root;
  CloseKey();
}

std::string TRegistry::CurrentPath() const {
  std::string path;
  for (const std::string& name : FPath) {
    if (!path.empty()) path += '\\';
    path += name;
  }
  return path;
}

bool TRegistry::ResolvePath(const std::string& key, std::vector<std::string>& components) const {
  if (!SplitRegistryPath(key, components)) return false;
  if (FOpen && (key.empty() || key.front() != '\\')) components.insert(components.begin(), FPath.begin(), FPath.end());
  return components.size() <= kMaxRegistryKeyDepth;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::vector<std::string> path;
  if (!ResolvePath(key, path)) return false;
  bool exists = ReadKey(FRootKey, path, [](const RegistryKeyNode* k) { return k != nullptr; });
  if (!exists && canCreate) {
    RegistryKeyNode* created = nullptr;
    exists = ModifyHive(FRootKey, [&](RegistryKeyNode& root) { return CreateKeyPath(root, path, created); }) !=
             WriteResult::Failed;
  }
  if (!exists) return false;
  FOpen = true;
  FReadOnly = false;
  FPath = std::move(path);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  std::vector<std::string> path;
  if (!ResolvePath(key, path)) return false;
  if (!ReadKey(FRootKey, path, [](const RegistryKeyNode* k) { return k != nullptr; })) return false;
  FOpen = true;
  FReadOnly = true;
  FPath = std::move(path);
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FReadOnly = false;
  FPath.clear();
}

bool TRegistry::KeyExists(const std::string& key) const {
  std::vector<std::string> path;
  if (!ResolvePath(key, path)) return false;
  return ReadKey(FRootKey, path, [](const RegistryKeyNode* k) { return k != nullptr; });
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::vector<std::string> path;
  if (!ResolvePath(key, path) || path.empty()) return false;
  return ModifyHive(FRootKey, [&](RegistryKeyNode& root) {
           RegistryKeyNode* parent = &root;
           for (std::size_t i = 0; i + 1 < path.size() && parent; ++i) parent = parent->FindSubKey(path[i]);
           return parent && parent->DeleteSubKey(path.back());
         }) == WriteResult::Saved;
}

bool TRegistry::HasSubKeys() const {
  if (!FOpen) return false;
  return ReadKey(FRootKey, FPath, [](const RegistryKeyNode* k) { return k && !k->SubKeys.empty(); });
}

std::vector<std::string> TRegistry::GetKeyNames() const {
  if (!FOpen) return {};
  return ReadKey(FRootKey, FPath, [](const RegistryKeyNode* k) {
    std::vector<std::string> names;
    if (k)
      for (const auto& [folded, sub] : k->SubKeys) names.push_back(sub->Name);
    return names;
  });
}

std::vector<std::string> TRegistry::GetValueNames() const {
  if (!FOpen) return {};
  return ReadKey(FRootKey, FPath, [](const RegistryKeyNode* k) {
    std::vector<std::string> names;
    if (k)
      for (const RegistryValue& value : k->Values) names.push_back(value.Name);
    return names;
  });
}

bool TRegistry::ReadValue(const std::string& name, RegistryValue& value) const {
  if (!FOpen) return false;
  return ReadKey(FRootKey, FPath, [&](const RegistryKeyNode* k) {
    const RegistryValue* found = k ? k->FindValue(name) : nullptr;
    if (found) value = *found;
    return found != nullptr;
  });
}

bool TRegistry::ValueExists(const std::string& name) const {
  if (!FOpen) return false;
  return ReadKey(FRootKey, FPath, [&](const RegistryKeyNode* k) { return k && k->FindValue(name); });
}

TRegDataType TRegistry::GetDataType(const std::string& name) const {
  RegistryValue value;
  return ReadValue(name, value) ? value.Type : rdUnknown;
}

int TRegistry::GetDataSize(const std::string& name) const {
  RegistryValue value;
  if (!ReadValue(name, value)) return -1;
  switch (value.Type) {
    case rdString: return static_cast<int>(value.Text.size() + 1);
    case rdInteger: return 4;
    default: return static_cast<int>(value.Data.size());
  }
}

bool TRegistry::DeleteValue(const std::string& name) {
  if (!FOpen || FReadOnly) return false;
  return ModifyHive(FRootKey, [&](RegistryKeyNode& root) {
           RegistryKeyNode* key = &root;
           for (const std::string& component : FPath)
             if (!(key = key->FindSubKey(component))) return false;
           return key->DeleteValue(name);
         }) == WriteResult::Saved;
}

std::string TRegistry::ReadString(const std::string& name) const {
  RegistryValue value;
  if (!ReadValue(name, value)) return std::string();
  if (value.Type != rdString) Raise(kInvalidType, name);
  return value.Text;
}

std::int32_t TRegistry::ReadInteger(const std::string& name) const {
  RegistryValue value;
  if (!ReadValue(name, value)) Raise(kReadFailed, name);
  if (value.Type != rdInteger) Raise(kInvalidType, name);
  return value.Integer;
}

bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

std::vector<std::uint8_t> TRegistry::ReadBinaryData(const std::string& name) const {
  RegistryValue value;
  if (!ReadValue(name, value)) Raise(kReadFailed, name);
  if (value.Type != rdBinary) Raise(kInvalidType, name);
  return std::move(value.Data);
}

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int bufferSize) const {
  RegistryValue value;
  if (!ReadValue(name, value)) return 0;
  if (value.Type != rdBinary) Raise(kInvalidType, name);
  if (bufferSize < 0 || value.Data.size() > static_cast<std::size_t>(bufferSize)) Raise(kReadFailed, name);
  if (!value.Data.empty()) std::memcpy(buffer, value.Data.data(), value.Data.size());
  return static_cast<int>(value.Data.size());
}

void TRegistry::WriteValue(RegistryValue value) {
  const std::string name = value.Name;
  if (!FOpen || FReadOnly) Raise(kWriteFailed, name);
  const WriteResult result = ModifyHive(FRootKey, [&](RegistryKeyNode& root) {
    RegistryKeyNode* key = nullptr;
    const bool created = CreateKeyPath(root, FPath, key);  // again, if another writer deleted it meanwhile
    const RegistryValue* existing = key->FindValue(value.Name);
    if (!created && existing && SameData(*existing, value)) return false;
    key->SetValue(std::move(value));
    return true;
  });
  if (result == WriteResult::Failed) Raise(kWriteFailed, name);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  RegistryValue v;
  v.Name = name;
  v.Type = rdString;
  v.Text = value;
  WriteValue(std::move(v));
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  RegistryValue v;
  v.Name = name;
  v.Type = rdInteger;
  v.Integer = value;
  WriteValue(std::move(v));
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteBinaryData(const std::string& name, const std::vector<std::uint8_t>& data) {
  RegistryValue v;
  v.Name = name;
  v.Type = rdBinary;
  v.Data = data;
  WriteValue(std::move(v));
}

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int size) {
  if (size < 0 || (size > 0 && buffer == nullptr)) Raise(kWriteFailed, name);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  WriteBinaryData(name, std::vector<std::uint8_t>(bytes, bytes + size));
}

void ResetRegistryCache() {
  RegistryStore& store = Store();
  std::lock_guard guard(store.Lock);
  for (Hive* hive : {&store.User, &store.Machine, &store.Classes}) {
    hive->Forget();
    hive->Path.clear();
  }
  std::lock_guard failures(SaveFailures().Lock);
  SaveFailures().Unreported.clear();
}

void SetRegistrySaveFailureForTest(bool fail) {
  RegistryStore& store = Store();
  std::lock_guard guard(store.Lock);
  store.FailSaves = fail;
}

TRegistrySaveFailureHandler SetRegistrySaveFailureHandler(TRegistrySaveFailureHandler handler) {
  const TRegistrySaveFailureHandler told = handler;
  std::string unreported;
  {
    std::lock_guard guard(SaveFailures().Lock);
    std::swap(handler, SaveFailures().Handler);
    if (told) unreported = std::exchange(SaveFailures().Unreported, std::string());
  }
  if (!unreported.empty()) told(unreported);
  return handler;
}

bool CanSaveUserRegistry(std::string& hivePath) {
  RegistryStore& store = Store();
  std::lock_guard guard(store.Lock);
  Hive* hive = SelectHive(store, HKEY_CURRENT_USER);
  hivePath = hive->Path;
  std::error_code ec;
  std::filesystem::create_directories(hive->Folder(), ec);
  if (ec) return false;
  // Under the lock as a save: the trial's temporary file is a save's, and one
  // that a trial killed before its unlink left goes as a save's does. A lock
  // that cannot be had is said by the first save, which goes on without it.
  HiveFileLock fileLock;
  const bool locked = fileLock.Acquire(hive->Path);
  if (locked) RemoveLeftoverTemporaries(*hive);
  // A hive that cannot be read is never overwritten: no save would keep anything.
  LoadHive(*hive, locked);
  if (!hive->Readable) return false;
  // What a save writes, to where a save writes it: an empty file still fits
  // on a disk that has no room for the hive.
  const std::string text = SerializeRegistryHive(hive->Root);
  std::string tempPath;
  const int fd = CreateLockedTempFile(hive->Path + ".tmp", kTempNameRandomChars, "", 0600, tempPath);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text) && fsync(fd) == 0;
  unlink(tempPath.c_str());
  close(fd);
  return written;
}
