#pragma once
// Where the resources of a module live.
//
// A module's resources are Qt resources compiled into it. Qt keeps all
// resources of the process in one tree, so each module registers a prefix of
// its own, and a resource of type T and name N of that module is the file
// ":/<prefix>/<T>/<N>". Resource types and names are matched without regard
// to ASCII case, as on Windows: the files in the .qrc are named in upper case.

#include "framework/ModuleInstance.h"
#include "platform/Exception.h"

#include <string>
#include <string_view>

// A module has no resource of the type and name asked for.
class EResNotFound : public Exception {
public:
  using Exception::Exception;
};

// The resource type of raw data.
inline constexpr const char* RT_RCDATA = "RCDATA";

// Replaces an earlier prefix of the same module. Raises Exception for an
// empty prefix or one that contains '/'.
void RegisterModuleResourcePrefix(TModuleHandle module, std::string prefix);
void UnregisterModuleResourcePrefix(TModuleHandle module);
// Empty when the module registered none.
std::string ModuleResourcePrefix(TModuleHandle module);

// The Qt resource path of a resource, or empty when the module has no prefix
// or the type or name could leave its folder (empty, "/", "." or "..").
std::string ModuleResourcePath(TModuleHandle module, std::string_view resourceType, std::string_view name);
