#pragma once
// The temporary-folder settings: whether temporary files go below the
// system's temporary folder or below a folder of the user's choice. The
// program-wide object is also the temporary-folder service (ITempFolder).

#include "framework/Properties.h"
#include "framework/TempFolderInt.h"

#include <cstdint>
#include <functional>
#include <string>

class TTempProperties : public TProperties, public ITempFolder {
  BV_CLASS(TTempProperties, TProperties)
  BV_INTERFACES(TProperties, ITempFolder)
public:
  TTempProperties() = default;

  // "TTempPropertyEditorFrame" (no such frame is registered: no editor page).
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk: UseSystemTemp, then CustomTempFolder.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // The base folder is the system's temporary folder, or CustomTempFolder
  // when UseSystemTemp is off and it is not empty.
  void GetTempFolder(const std::string& subPath, bool forceCreate, std::string& folder) override;
  // forceCreate makes the folder atomically with owner-only rights (mkdtemp),
  // so no one else can have made or planted it; the name is prefix + six
  // random characters. Without forceCreate the name is prefix + a random
  // number from 0 to 268435454 in decimal, drawn again while an entry of that
  // name exists.
  void GetUniqueTempFolder(const std::string& prefix, bool forceCreate, std::string& folder) override;

  bool UseSystemTemp = true;
  std::string CustomTempFolder;
};

// The editor frame class TTempProperties names.
extern const char* const TempPropertyEditorFrameName;  // "TTempPropertyEditorFrame"

// Adds the module's TTempProperties to its program-wide list under
// "Grundeinstellungen" and queues the caption refresh for after the language
// set-up. Runs after InitializeProgramProperties.
void InitializeTempProperties();
// Unregisters the object as temporary-folder service when it is registered
// (the global paths' finalization does this at its place in the shut-down).
void UnregisterTempFolderService();
// UnregisterTempFolderService; the program-wide list frees the object.
void FinalizeTempProperties();
// Replaces the random numbers that GetUniqueTempFolder names folders after
// (tests make names collide with it); an empty function restores them.
void SetUniqueTempNumberSource(std::function<std::int32_t()> source);
// The module's object (the program registers it for ITempFolder); nil before
// initialization and after finalization.
TTempProperties* GetTempProperties();
