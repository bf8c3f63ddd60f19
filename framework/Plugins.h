#pragma once
// Plug-in classes and the program-wide registry of them.
//
// A plug-in class describes itself through class functions (caption,
// copyright, description, version), so the lists of all transitions, players
// or object classes can be listed, filtered and sorted without instances.

#include "framework/vcl/Persistent.h"

#include <functional>
#include <string>
#include <vector>

struct TPluginVersion {
  std::string Version;
  std::string Build;
  friend bool operator==(const TPluginVersion&, const TPluginVersion&) = default;
};

// The class reference of a plug-in class: its class functions.
struct TPluginClass : TClass {
  using TClass::TClass;
  virtual std::string PluginCaption() const = 0;
  virtual std::string PluginCopyright() const = 0;
  virtual std::string PluginDescription() const = 0;
  virtual TPluginVersion PluginVersion() const = 0;
};

class TPlugin : public TPersistent {
public:
  using MetaIntf = TPluginClass;
  template <class T, class M>
  struct MetaImpl : TPersistent::MetaImpl<T, M> {
    std::string PluginCaption() const override { return T::PluginCaption(); }
    std::string PluginCopyright() const override { return T::PluginCopyright(); }
    std::string PluginDescription() const override { return T::PluginDescription(); }
    TPluginVersion PluginVersion() const override { return T::PluginVersion(); }
  };
  BV_CLASS(TPlugin, TPersistent)
public:
  // Plug-in objects copy nothing unless a class says how.
  void Assign(TPersistent* source) override;

  static std::string PluginCaption() { return {}; }
  static std::string PluginCopyright() { return {}; }
  static std::string PluginDescription() { return {}; }
  static TPluginVersion PluginVersion() { return {}; }

  const TPluginClass* PluginClassType() const { return ClassTypeAs<TPluginClass>(); }
};

// One registered class, with its instance made on first request.
class TPluginListItem : public TPersistent {
  BV_CLASS(TPluginListItem, TPersistent)
public:
  // Registers the class with the module's class registry when asked to and
  // undoes that when freed.
  TPluginListItem(const TPluginClass* pluginClass, bool registered);
  // Takes over an existing instance and its class.
  static TPluginListItem* CreateForInstance(TPlugin* instance, bool registered);
  ~TPluginListItem() override;

  TPlugin* GetInstance();
  const TPluginClass* PluginClass() const { return FPluginClass; }
  bool Registered() const { return FRegistered; }

private:
  bool FRegistered;
  TPlugin* FInstance = nullptr;
  const TPluginClass* FPluginClass;
};

class TPlugins : public TPersistent {
  BV_CLASS(TPlugins, TPersistent)
public:
  TPlugins() = default;
  ~TPlugins() override;

  using TCompare = std::function<int(TPluginListItem* a, TPluginListItem* b)>;

  // Nothing when ContainsPlugin says the class is there; else appends an entry
  // that also registers the class by name.
  void RegisterPlugin(const TPluginClass* pluginClass);
  // The same without registering the class by name.
  void AddPlugin(const TPluginClass* pluginClass);
  // Deletes every entry whose class is exactly this class, the last first.
  void UnregisterPlugin(const TPluginClass* pluginClass);
  // True when an entry's class name equals the class's name (letter case ignored).
  bool ContainsPlugin(const TClass* cls) const;
  const TPluginClass* FindPluginClass(std::string_view name) const;
  TPluginListItem* FindItem(std::string_view name) const;
  int GetCount() const { return static_cast<int>(FItems.size()); }
  TPluginListItem* GetItem(int index) const;

  // A new list sharing the entries whose class is baseClass or derives from
  // it, in registry order; nullptr when none does. The caller frees the list.
  TPlugins* GetPluginsOfClass(const TClass* baseClass) const;
  // The same, made as the given TPlugins class.
  TPlugins* GetPluginsOfClassAs(const TClass* baseClass, const TClass* listClass) const;

  // Ascending by caption, letter case ignored. Both sorts keep entries that
  // compare equal in their order. compare answers <0, 0 or >0.
  virtual void SortByCaption();
  virtual void SortWith(TCompare compare);

  bool OwnsItems() const { return FOwnsItems; }

private:
  bool FOwnsItems = true;
  std::vector<TPluginListItem*> FItems;
};

// The program-wide registry of plug-in classes; exists between the framework's
// start-up and its shut-down.
extern TPlugins* PluginRegistry;
