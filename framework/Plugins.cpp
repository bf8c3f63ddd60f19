/*
 * Keeps plug-in classes in a list of entries, each of which makes its instance on demand. Lookup
 * and the duplicate check compare class names, whereas removal compares class pointers. A filtered
 * list borrows its entries from the list it was taken from, so it must not be used once those
 * entries are freed there.
 */
#include "framework/Plugins.h"

#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/InterfaceList.h"
#include "framework/vcl/StableSortOrder.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cstring>

TPlugins* PluginRegistry = nullptr;


void TPlugin::Assign(TPersistent*) {}

TPluginListItem::TPluginListItem(const TPluginClass* pluginClass, bool registered)
    : FRegistered(registered), FPluginClass(pluginClass) {
  if (FRegistered) RegisterClass(FPluginClass);
}

TPluginListItem* TPluginListItem::CreateForInstance(TPlugin* instance, bool registered) {
  TPluginListItem* item = NewObject<TPluginListItem>(instance->PluginClassType(), registered);
  // From here on the entry owns the instance: GetInstance returns it instead of creating one, and
  // the destructor frees it.
  item->FInstance = instance;
  return item;
}

TPluginListItem::~TPluginListItem() {
  // The instance goes before its class is taken out of the class registry.
  if (FInstance) FInstance->Free();
  if (FRegistered) UnRegisterClass(FPluginClass);
}

TPlugin* TPluginListItem::GetInstance() {
  if (FInstance == nullptr) FInstance = CreateAs<TPlugin>(FPluginClass);
  return FInstance;
}

TPlugins::~TPlugins() {
  // False for lists made by GetPluginsOfClassAs, whose entries belong to the source list; freeing
  // them here would free them twice.
  if (FOwnsItems)
    for (auto i = FItems.size(); i-- > 0;) FItems[i]->Free();
}

void TPlugins::RegisterPlugin(const TPluginClass* pluginClass) {
  if (pluginClass == nullptr || ContainsPlugin(pluginClass)) return;
  FItems.push_back(NewObject<TPluginListItem>(pluginClass, true));
}

void TPlugins::AddPlugin(const TPluginClass* pluginClass) {
  if (pluginClass == nullptr || ContainsPlugin(pluginClass)) return;
  FItems.push_back(NewObject<TPluginListItem>(pluginClass, false));
}

void TPlugins::UnregisterPlugin(const TPluginClass* pluginClass) {
  // Runs backwards so that erasing entry i does not shift the entries still to be visited.
  for (auto i = FItems.size(); i-- > 0;) {
    if (FItems[i]->PluginClass() == pluginClass) {
      TPluginListItem* item = FItems[i];
      // The entry leaves the list before it is freed, so code run by the instance's destructor
      // cannot find it there.
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      if (FOwnsItems) item->Free();
    }
  }
}

bool TPlugins::ContainsPlugin(const TClass* cls) const {
  return cls != nullptr && FindItem(cls->ClassName()) != nullptr;
}

TPluginListItem* TPlugins::FindItem(std::string_view name) const {
  for (TPluginListItem* item : FItems)
    if (SameText(item->PluginClass()->ClassName(), name)) return item;
  return nullptr;
}

const TPluginClass* TPlugins::FindPluginClass(std::string_view name) const {
  TPluginListItem* item = FindItem(name);
  return item ? item->PluginClass() : nullptr;
}

TPluginListItem* TPlugins::GetItem(int index) const {
  if (index < 0 || index >= GetCount())
    throw EClassError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
  return FItems[index];
}

TPlugins* TPlugins::GetPluginsOfClass(const TClass* baseClass) const {
  return GetPluginsOfClassAs(baseClass, ClassOf<TPlugins>());
}

TPlugins* TPlugins::GetPluginsOfClassAs(const TClass* baseClass, const TClass* listClass) const {
  std::vector<TPluginListItem*> matching;
  for (TPluginListItem* item : FItems)
    if (item->PluginClass()->InheritsFrom(baseClass)) matching.push_back(item);
  if (matching.empty()) return nullptr;
  TPlugins* list = CreateAs<TPlugins>(listClass);
  // Set before the entries are moved in, so the new list never counts as their owner.
  list->FOwnsItems = false;
  list->FItems = std::move(matching);
  return list;
}

void TPlugins::SortByCaption() {
  SortWith([](TPluginListItem* a, TPluginListItem* b) {
    return AnsiCompareText(a->PluginClass()->PluginCaption(), b->PluginClass()->PluginCaption());
  });
}

// The comparison comes from the caller (or a plug-in) and need not be an
// ordering: the merge sort stays inside the list whatever it answers.
void TPlugins::SortWith(TCompare compare) {
  if (!compare || FItems.size() < 2) return;
  // The sort works on indexes into this copy, so a comparison that touches FItems cannot
  // invalidate what is being read. An order of 2, 0, 1 puts items[2] first, then items[0], then
  // items[1].
  const std::vector<TPluginListItem*> items = FItems;
  const std::vector<int> order =
      StableSortOrder(static_cast<int>(items.size()), [&](int a, int b) { return compare(items[a], items[b]); });
  // A comparison that changed the list leaves the order meaningless.
  if (FItems.size() != items.size()) throw EListError("Die Liste wurde beim Sortieren verändert");
  for (std::size_t i = 0; i < order.size(); ++i) FItems[i] = items[order[i]];
}
