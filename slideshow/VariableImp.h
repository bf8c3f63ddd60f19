#pragma once
// The base class of the text variables, the program-wide variable list and
// the routines that replace "%name%" placeholders in texts.

#include "framework/CreateableObject.h"
#include "framework/GUIDListInt.h"
#include "framework/StringListImp.h"
#include "slideshow/VariableInt.h"

#include <initializer_list>
#include <string>

// A variable without names and with an empty value. A variable class
// overrides GetNames (adding its names to the inherited list), Evaluate and,
// when it reads from the context, GetRequiredInterfaces.
class TVariable : public TCreateableObject, public IVariableW {
  BV_CLASS(TVariable, TCreateableObject)
  BV_INTERFACES(TCreateableObject, IVariableW, Via<IVariable, IVariableW>)
public:
  TVariable() = default;

  bool HasName(const std::string& name, IInterfaceList* context) override;
  IPtr<IStringList> GetNames(IInterfaceList* context) override;
  bool HasContextNames() override { return false; }
  // IsAvailable.
  bool CanEvaluate(const std::string& name, IInterfaceList* context) override;
  // Evaluate when CanEvaluate; otherwise false and an empty value.
  bool GetValue(const std::string& name, IInterfaceList* context, std::string& value) override;
  bool GetValueW(const std::u16string& name, IInterfaceList* context, std::u16string& value) override;
  std::int32_t GetExtraValue() override { return 0; }
  void GetExtraText(std::string& text) override { text.clear(); }

  // The first non-nil context entry that offers iid, in context order; false
  // and nil when there is none (also for a nil context).
  static bool FindContextInterface(IInterfaceList* context, const TGUID& iid, IPtr<IInterface>& intf);
  template <class I>
  static IPtr<I> FindContextInterface(IInterfaceList* context) {
    IPtr<IInterface> found;
    if (!FindContextInterface(context, IIDOf<I>(), found)) return {};
    return Query<I>(found);
  }

protected:
  // The value for name in context; called only when CanEvaluate holds.
  virtual void Evaluate(const std::string& name, IInterfaceList* context, std::string& value);
  // True when the variable requires no interface or the context offers one
  // of those it requires.
  virtual bool IsAvailable(const std::string& name, IInterfaceList* context);
  // A new list; a variable class adds the interfaces of which the context
  // must offer one.
  virtual IPtr<IGUIDList> GetRequiredInterfaces();
};

// The program-wide list of variables with two case-insensitive name indexes:
// the static one, rebuilt only after a variable was added or removed, and
// the one of variables whose names depend on the context, rebuilt on every
// lookup. Each index entry carries the position of its variable as object.
// When two variables answer the same name, the one added later is found.
class TVariableList : public TCreateableObject, public IVariableList {
  BV_CLASS(TVariableList, TCreateableObject)
  BV_INTERFACES(TCreateableObject, IVariableList)
public:
  TVariableList();

  void Add(IVariable* variable) override;
  bool Remove(IVariable* variable) override;
  IPtr<IInterfaceList> GetVariables() override { return FVariables; }
  IPtr<IStringList> GetNames(IInterfaceList* context) override;
  bool FindVariable(const std::string& name, IInterfaceList* context, IPtr<IVariable>& variable) override;

private:
  void UpdateIndexes(IInterfaceList* context);
  static IPtr<TInterfacedHashedStringList> NewNameIndex();
  static void AddNames(TInterfacedHashedStringList* index, IInterfaceList* variables, int position,
                       IInterfaceList* context);
  static IPtr<IVariable> Lookup(TInterfacedHashedStringList* index, IInterfaceList* variables,
                                const std::string& name);

  IPtr<IInterfaceList> FVariables;
  IPtr<IInterfaceList> FContextVariables;
  IPtr<TInterfacedHashedStringList> FStaticNames;
  IPtr<TInterfacedHashedStringList> FContextNames;
  bool FStaticNamesValid = false;
};

// A new list of the non-nil items, in order.
IPtr<IInterfaceList> MakeInterfaceList(std::initializer_list<IInterface*> items);

// Replaces every "%name%" in text (name in any letter case) by the value of
// the variable that answers name in context. "%%" stands for one "%" and
// starts no placeholder; "%" signs in values are taken literally. A
// placeholder that no variable answers, or whose variable cannot evaluate,
// stays as written. With recursive, a value holding "%" is expanded in turn,
// each name at most once per replacement, so self-reference ends. Without
// a variable list result is text. Exceptions of variables reach the caller.
// A text or value that is not valid UTF-8 is taken as Windows-1252.
void ReplaceVariables(IVariableList* variables, const std::string& text, IInterfaceList* context,
                      std::string& result, bool recursive);
// The same for UTF-16 texts; values come through GetValueW where offered.
void ReplaceVariablesW(IVariableList* variables, const std::u16string& text, IInterfaceList* context,
                       std::u16string& result, bool recursive);
