#pragma once
// The program-wide settings list of a module: made at start-up, entered in
// the module-wide object list (where every part of the module finds it) and
// freed at shut-down. The program loads it from the registry, below the
// application key followed by "ProgProperties": first the machine's hive,
// then the user's, so the user's values win; it saves to the user's hive only.

#include "framework/PropertiesList.h"

#include <cstdint>
#include <string>

// The list of the program-wide settings; exists so it can be found by class.
class TProgramProperties : public TPropertiesList {
  BV_CLASS(TProgramProperties, TPropertiesList)
};

// The file type and version the program stores its settings with.
constexpr std::int32_t ProgramPropertiesFileType = 1281;
constexpr std::int32_t ProgramPropertiesFileVersion = 778;

// The first object in the module-wide object list that belongs to this module
// and is a TProgramProperties; nil when there is none or no object list.
TProgramProperties* GetProgramProperties();

// The application key followed by "ProgProperties". Raises when the
// application information is missing.
std::string GetProgramPropertiesRegistryKey();
// Loads the program-wide list from the machine's hive and then from the
// user's; true when either key was there. A missing key leaves the defaults.
// The two operations answer false instead of raising.
bool LoadProgramPropertiesFromRegistry(std::int32_t fileType = ProgramPropertiesFileType,
                                       std::int32_t fileVersion = ProgramPropertiesFileVersion);
// Saves the program-wide list to the user's hive; values are never deleted.
bool SaveProgramPropertiesToRegistry(std::int32_t fileType = ProgramPropertiesFileType,
                                     std::int32_t fileVersion = ProgramPropertiesFileVersion);

// Makes the module's list and enters it in the object list (at once when the
// interface factory is there, else after initialization).
void InitializeProgramProperties();
// Takes the list out of the object list and frees it.
void FinalizeProgramProperties();
// The list this module made (also before it is entered in the object list).
TProgramProperties* ModuleProgramProperties();
