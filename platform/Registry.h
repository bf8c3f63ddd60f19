#pragma once
// The registry the program's settings live in, on the Windows model: three
// hives (current user, local machine, classes root), keys separated by "\",
// names compared without regard to ASCII case and kept in the case of their
// first writing, typed values (string, 32-bit integer, binary).
//
// Each hive is one UTF-8 text file (see RegistryHive.h for the layout):
//   current user   $XDG_CONFIG_HOME/Vantora/Brisvue/user.reg     (default ~/.config)
//   classes root   $XDG_CONFIG_HOME/Vantora/Brisvue/classes.reg
//   local machine  /etc/xdg/Vantora/Brisvue/machine.reg           (read-only for the program)
// BRISVUE_REGISTRY_DIR names one folder that holds all three instead (tests).
//
// Every write is saved at once: under an flock on the sibling "<hive>.lock" the
// hive is re-read when it changed on disk, the one change is applied, and the
// hive is written to a temporary file, synced and renamed over the old one. So
// no process and no module loses another's writes, and a crash never leaves a
// half-written hive. The lock's name is the program's own: whatever else stands
// there (a FIFO, a device, a link, an empty folder) is replaced by a lock file;
// where nothing can be (a folder with entries), the hive is saved without the
// lock, said once on stderr. Reads re-read a hive that changed on disk. A hive that does
// not parse is renamed to "<hive>.bad", the error goes to stderr, and the hive
// starts empty. The state is per process and guarded by one mutex; a TRegistry
// object itself belongs to one thread at a time, like the class library's.

#include "platform/Exception.h"
#include "platform/RegistryHive.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using HKEY = std::uint32_t;
// The Windows values, so a root key kept as a number elsewhere means the same.
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

class ERegistryException : public Exception {
public:
  explicit ERegistryException(std::string message);
  ~ERegistryException() override;
};

class TRegistry {
public:
  TRegistry() = default;

  // Changing the root closes the open key.
  HKEY RootKey() const { return FRootKey; }
  void SetRootKey(HKEY root);

  // The open key's path below the root, as given to OpenKey ("" when none is open).
  std::string CurrentPath() const;
  bool HasCurrentKey() const { return FOpen; }

  // A path with a leading "\" starts at the root; any other path is relative to
  // the open key (or the root when none is open). OpenKey creates missing keys
  // when canCreate is set (not in the machine hive, which is read-only).
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key; writes through this object then raise.
  bool OpenKeyReadOnly(const std::string& key);
  // Nothing is pending: every write has been saved already.
  void CloseKey();

  bool KeyExists(const std::string& key) const;
  // Deletes the key with its sub-keys; false when it does not exist, is the root,
  // or the hive is read-only or could not be saved.
  bool DeleteKey(const std::string& key);
  bool HasSubKeys() const;
  // Names of the open key's sub-keys, in case-insensitive order.
  std::vector<std::string> GetKeyNames() const;

  // The empty name is the key's default value.
  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  // Names of the open key's values, in order of creation.
  std::vector<std::string> GetValueNames() const;
  // rdUnknown when the value is absent.
  TRegDataType GetDataType(const std::string& name) const;
  // Bytes of the data: an integer 4, a string its UTF-8 length plus the
  // terminating zero (as Windows counts it), binary data its length; -1 when absent.
  int GetDataSize(const std::string& name) const;

  // Reads raise ERegistryException when the value has another type; ReadString
  // answers "" for an absent value (as the class library does), the others raise.
  std::string ReadString(const std::string& name) const;
  std::int32_t ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const;
  std::vector<std::uint8_t> ReadBinaryData(const std::string& name) const;
  // The class library's form: copies the data into buffer and answers its size;
  // 0 when the value is absent; raises when it is larger than bufferSize.
  int ReadBinaryData(const std::string& name, void* buffer, int bufferSize) const;

  // Writes raise ERegistryException when no key is open, the key was opened
  // read-only, the hive is read-only, or the hive could not be saved.
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, std::int32_t value);
  // Stored as the integer 1 or 0.
  void WriteBool(const std::string& name, bool value);
  void WriteBinaryData(const std::string& name, const std::vector<std::uint8_t>& data);
  void WriteBinaryData(const std::string& name, const void* buffer, int size);

private:
  bool ResolvePath(const std::string& key, std::vector<std::string>& components) const;
  bool ReadValue(const std::string& name, RegistryValue& value) const;
  void WriteValue(RegistryValue value);

  HKEY FRootKey = HKEY_CURRENT_USER;
  bool FOpen = false;
  bool FReadOnly = false;
  std::vector<std::string> FPath;
};

// Forgets every cached hive, the hive folders and a failed save nobody was
// told of, so that the next access reads the files again from the folders the
// environment names now (tests).
void ResetRegistryCache();

// Tests: while set, saving a hive fails halfway through writing the temporary
// file, as a full disk would.
void SetRegistrySaveFailureForTest(bool fail);

// Told of every save of a writable hive that failed (the settings are then
// not kept), with the hive's path; called on the thread that saved, outside
// the registry's lock. A failure while no handler is set is kept (the last
// one) and told to the next handler set, on the setting thread, before this
// returns. An empty handler tells nobody. Answers the handler before.
using TRegistrySaveFailureHandler = std::function<void(const std::string& hivePath)>;
TRegistrySaveFailureHandler SetRegistrySaveFailureHandler(TRegistrySaveFailureHandler handler);

// Whether the current user's hive can be saved: its folder exists or can be
// made, the hive could be read, and the folder takes a new file of what a save
// would write now (removed again), so that a disk too full for the hive is
// found. The hive is not touched. It runs under the hive's file lock as a
// save does, and removes the temporary files that saves or trials killed
// before their end left, as a save does. hivePath gets the hive's path either
// way.
bool CanSaveUserRegistry(std::string& hivePath);
