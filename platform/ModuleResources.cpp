/*
 * Maps module handles to resource prefixes in one process-wide table and builds Qt resource paths
 * from them. Registering, removing and looking up each take the table's lock; path building uses
 * the lookup and joins its strings unlocked.
 */
#include "platform/ModuleResources.h"

#include "platform/Exception.h"
#include "platform/StringConv.h"

#include <map>
#include <mutex>

namespace {

struct PrefixTable {
  std::mutex lock;
  std::map<TModuleHandle, std::string> prefixes;
};

PrefixTable& Table() {
  // Built on the first call, so a module registering from a static initializer finds it ready.
  static PrefixTable table;
  return table;
}

bool IsPathComponent(std::string_view part) {
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos &&
         part.find('\0') == std::string_view::npos;
}

}  // namespace

void RegisterModuleResourcePrefix(TModuleHandle module, std::string prefix) {
  if (!IsPathComponent(prefix)) throw Exception("Ungültiges Präfix für Ressourcen: \"" + prefix + "\"");
  PrefixTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.prefixes[module] = std::move(prefix);
}

void UnregisterModuleResourcePrefix(TModuleHandle module) {
  PrefixTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  table.prefixes.erase(module);
}

std::string ModuleResourcePrefix(TModuleHandle module) {
  PrefixTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.prefixes.find(module);
  // The copy is made before the guard unlocks, so later table changes cannot affect it.
  return found == table.prefixes.end() ? std::string() : found->second;
}

std::string ModuleResourcePath(TModuleHandle module, std::string_view resourceType, std::string_view name) {
  if (!IsPathComponent(resourceType) || !IsPathComponent(name)) return {};
  std::string prefix = ModuleResourcePrefix(module);
  if (prefix.empty()) return {};
  // Prefix "app", type "rcdata" and name "logo" give ":/app/RCDATA/LOGO"; the prefix keeps its
  // case.
  return ":/" + prefix + "/" + UpperCase(resourceType) + "/" + UpperCase(name);
}
