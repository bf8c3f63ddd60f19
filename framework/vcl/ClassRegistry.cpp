/*
 * Maps upper-cased class names to class descriptors in one shared map, whose mutex each access
 * holds for a single lookup or change. FindClass builds on GetClass and turns its null into an
 * exception.
 */
#include "framework/vcl/ClassRegistry.h"

#include "platform/StringConv.h"

#include <map>
#include <mutex>

namespace {
struct Registry {
  std::mutex lock;
  std::map<std::string, const TClass*> byUpperName;
};

// Built on the first call, so static initialisers elsewhere can already register classes.
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

void RegisterClass(const TClass* cls) {
  if (cls == nullptr) return;
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto [it, inserted] = r.byUpperName.emplace(UpperCase(cls->ClassName()), cls);
  // emplace leaves an existing entry as it is and returns it, so only a different class throws.
  if (!inserted && it->second != cls)
    throw EClassError(std::string("Eine Klasse mit der Bezeichnung ") + cls->ClassName() + " existiert bereits");
}

void UnRegisterClass(const TClass* cls) {
  if (cls == nullptr) return;
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.byUpperName.find(UpperCase(cls->ClassName()));
  // A class whose registration was refused must not remove the one that holds the name.
  if (it != r.byUpperName.end() && it->second == cls) r.byUpperName.erase(it);
}

const TClass* GetClass(std::string_view name) {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.byUpperName.find(UpperCase(name));
  return it == r.byUpperName.end() ? nullptr : it->second;
}

const TClass* FindClass(std::string_view name) {
  const TClass* cls = GetClass(name);
  if (cls == nullptr) throw EClassNotFound("Klasse " + std::string(name) + " nicht gefunden");
  return cls;
}
