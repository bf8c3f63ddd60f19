#pragma once
// The interface factory and the plug-in factory.
//
// Both lists are guarded by a reader-writer lock: registrations happen on the
// main thread, lookups may come from any thread. No creator runs and no
// removed entry is released while the lock is held: entries are shared
// objects, copied out under the lock and used or dropped after it.

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"

#include <memory>
#include <shared_mutex>
#include <vector>

// One entry of the interface factory.
class TIntFacBaseItem {
public:
  TIntFacBaseItem(const TGUID& iid, TModuleHandle owner) : FGUID(iid), FOwnerModule(owner) {}
  virtual ~TIntFacBaseItem() = default;
  virtual IPtr<IInterface> GetInterface() = 0;
  const TGUID& GUID() const { return FGUID; }
  TModuleHandle OwnerModule() const { return FOwnerModule; }

private:
  TGUID FGUID;
  TModuleHandle FOwnerModule;
};

class TIntFacSingletonItem : public TIntFacBaseItem {
public:
  TIntFacSingletonItem(const TGUID& iid, TModuleHandle owner, IInterface* instance)
      : TIntFacBaseItem(iid, owner), FInstance(instance) {}
  IPtr<IInterface> GetInterface() override { return FInstance; }

private:
  IPtr<IInterface> FInstance;
};

class TIntFacOnDemandItem : public TIntFacBaseItem {
public:
  TIntFacOnDemandItem(const TGUID& iid, TModuleHandle owner, ICreator* creator)
      : TIntFacBaseItem(iid, owner), FCreator(creator) {}
  IPtr<IInterface> GetInterface() override { return FCreator ? FCreator->CreateInterface() : nullptr; }

private:
  IPtr<ICreator> FCreator;
};

// One entry of the plug-in factory.
class TIntFacPlugin : public TIntFacBaseItem {
public:
  using TIntFacBaseItem::TIntFacBaseItem;
  virtual IPtr<IPluginExtInfo> GetExtInfo() = 0;
  virtual bool IsSingleton() const = 0;
};

class TIntFacPluginOnDemand : public TIntFacPlugin {
public:
  TIntFacPluginOnDemand(const TGUID& iid, TModuleHandle owner, ICreator* creator, IPluginExtInfo* extInfo)
      : TIntFacPlugin(iid, owner), FCreator(creator), FExtInfo(extInfo) {}
  IPtr<IInterface> GetInterface() override { return FCreator ? FCreator->CreateInterface() : nullptr; }
  IPtr<IPluginExtInfo> GetExtInfo() override { return FExtInfo; }
  bool IsSingleton() const override { return false; }

private:
  IPtr<ICreator> FCreator;
  IPtr<IPluginExtInfo> FExtInfo;
};

class TIntFacPluginSingleton : public TIntFacPlugin {
public:
  TIntFacPluginSingleton(const TGUID& iid, TModuleHandle owner, IInterface* instance)
      : TIntFacPlugin(iid, owner), FInstance(instance) {}
  IPtr<IInterface> GetInterface() override { return FInstance; }
  IPtr<IPluginExtInfo> GetExtInfo() override { return Query<IPluginExtInfo>(FInstance); }
  bool IsSingleton() const override { return true; }

private:
  IPtr<IInterface> FInstance;
};

class TInterfaceFactory : public TInterfaceImp, public IInterfaceFactory {
  BV_CLASS(TInterfaceFactory, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IInterfaceFactory)
public:
  IPtr<IInterface> CreateInterface(const TGUID& iid) override;
  void CreateInterfaceAs(const TGUID& iid, void** obj) override;
  bool RegisterCreator(const TGUID& iid, ICreator* creator, TModuleHandle ownerModule) override;
  bool RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle ownerModule) override;
  IPtr<IInterface> FindInterface(const TGUID& iid) override;
  bool TryCreateInterface(const TGUID& iid, void** obj) override;
  void UnregisterInterface(const TGUID& iid) override;
  void UnregisterModule(TModuleHandle ownerModule) override;

  // Use the template forms of the interface as well.
  using IInterfaceFactory::CreateInterfaceAs;
  using IInterfaceFactory::TryCreateInterface;

private:
  std::shared_ptr<TIntFacBaseItem> FindItem(const TGUID& iid);
  bool Append(std::shared_ptr<TIntFacBaseItem> item);

  std::shared_mutex FLock;
  std::vector<std::shared_ptr<TIntFacBaseItem>> FItems;
};

class TPluginInterfaceFactory : public TInterfaceImp, public IPluginInterfaceFactory {
  BV_CLASS(TPluginInterfaceFactory, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IPluginInterfaceFactory)
public:
  bool RegisterCreator(const TGUID& iid, ICreator* creator, IPluginExtInfo* extInfo,
                       TModuleHandle ownerModule) override;
  bool RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle ownerModule) override;
  IPtr<IInterfaceList> CreateAll(const TGUID& iid) override;
  IPtr<IInterfaceList> GetSingletons(const TGUID& iid) override;
  void UnregisterModule(TModuleHandle ownerModule) override;

private:
  std::vector<std::shared_ptr<TIntFacPlugin>> EntriesOf(const TGUID& iid, bool singletons);
  bool Append(std::shared_ptr<TIntFacPlugin> item);

  std::shared_mutex FLock;
  std::vector<std::shared_ptr<TIntFacPlugin>> FItems;
};

// The start-up of the factories unit: makes both factories and assigns them
// to this module's holders. Only the program (and test binaries) run it; a
// plug-in library receives the program's factories instead.
void InitializeInterfaceFactoryUnit();
void FinalizeInterfaceFactoryUnit();
