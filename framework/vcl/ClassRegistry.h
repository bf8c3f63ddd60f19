#pragma once
// The module's registry of classes by name, for creating objects whose class
// name was read from a file. Names compare without regard to ASCII case.

#include "framework/vcl/Object.h"

#include <string>
#include <string_view>

class EClassNotFound : public EClassError {
public:
  using EClassError::EClassError;
};

// Registering a class twice is harmless; another class under a registered name raises EClassError.
void RegisterClass(const TClass* cls);
void UnRegisterClass(const TClass* cls);
// nullptr when no class of that name is registered.
const TClass* GetClass(std::string_view name);
// Raises EClassNotFound when no class of that name is registered.
const TClass* FindClass(std::string_view name);

// Makes an object of the registered class of that name, which must derive from
// TBase; an unknown or unfitting name raises EClassError, never makes a wrong object.
template <class TBase>
TBase* CreateObjectByName(std::string_view name) {
  return CreateAs<TBase>(FindClass(name));
}
