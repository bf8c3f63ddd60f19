#pragma once
// Text variables: named values that replace "%name%" placeholders in texts
// shown on slides, and the program-wide list that finds them by name.
//
// A context is a list of interfaces of the things a text belongs to (the
// text object itself, its slideshow); a variable reads its value from the
// first context entry that offers an interface it needs. A nil context counts
// as an empty one. Names compare without regard to letter case.
//
// Texts and values are UTF-8; the wide forms take UTF-16 and convert at their
// edges.

#include "framework/StringListInt.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/InterfaceList.h"

#include <cstdint>
#include <string>

struct IVariable : IInterface {
  BV_GUID(IVariable, "{AFB5A2E1-480E-49BA-B614-7CBA036ADB7B}")
  // Whether name is among GetNames(context).
  virtual bool HasName(const std::string& name, IInterfaceList* context) = 0;
  // A new case-insensitive list of the names the variable answers to.
  virtual IPtr<IStringList> GetNames(IInterfaceList* context) = 0;
  // True when the names depend on the context.
  virtual bool HasContextNames() = 0;
  // Whether the context lets the variable give a value.
  virtual bool CanEvaluate(const std::string& name, IInterfaceList* context) = 0;
  // False with an empty value when the variable cannot evaluate in context.
  virtual bool GetValue(const std::string& name, IInterfaceList* context, std::string& value) = 0;
  virtual std::int32_t GetExtraValue() = 0;
  virtual void GetExtraText(std::string& text) = 0;
};

struct IVariableW : IVariable {
  BV_GUID(IVariableW, "{41C679F0-1F5C-4056-A7D4-402A7D3AA230}")
  // GetValue in UTF-16.
  virtual bool GetValueW(const std::u16string& name, IInterfaceList* context, std::u16string& value) = 0;
};

struct IVariableList : IInterface {
  BV_GUID(IVariableList, "{891FCAD2-E524-4ACF-9CF9-70AC1FFE3FF2}")
  virtual void Add(IVariable* variable) = 0;
  // Whether the variable was in the list.
  virtual bool Remove(IVariable* variable) = 0;
  // The list's own list of every variable, in the order they were added.
  virtual IPtr<IInterfaceList> GetVariables() = 0;
  // Every name of every variable for context, unsorted, equal names kept.
  // The answer may be the list's own index: read it, never change it.
  virtual IPtr<IStringList> GetNames(IInterfaceList* context) = 0;
  // The variable that answers name in context; false and nil when none does.
  virtual bool FindVariable(const std::string& name, IInterfaceList* context, IPtr<IVariable>& variable) = 0;
};
