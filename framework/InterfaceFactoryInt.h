#pragma once
// The two registries through which every service is found by interface GUID:
// the interface factory (one entry per GUID, a singleton or a creator) and the
// plug-in factory (any number of entries per GUID, in registration order).
// Every entry carries the handle of the module that registered it.

#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/PluginExtInt.h"
#include "framework/vcl/Interface.h"
#include "framework/vcl/InterfaceList.h"

// Makes a new object on every call.
struct ICreator : IInterface {
  BV_GUID(ICreator, "{6F7A8098-4216-4931-B010-2DCE8FE24921}")
  virtual IPtr<IInterface> CreateInterface() = 0;
};

struct IInterfaceFactory : IInterface {
  BV_GUID(IInterfaceFactory, "{6874AAFE-8A23-47DF-A987-5B4EB92B2D6F}")
  // The entry's interface: the singleton or a new object from the creator.
  // Raises "Interface konnte nicht erstellt werden. ({GUID})" when there is none.
  virtual IPtr<IInterface> CreateInterface(const TGUID& iid) = 0;
  // CreateInterface, then asks the result for the same GUID; raises when it lacks it.
  virtual void CreateInterfaceAs(const TGUID& iid, void** obj) = 0;
  // False when the GUID has an entry already (nothing changes).
  virtual bool RegisterCreator(const TGUID& iid, ICreator* creator, TModuleHandle ownerModule) = 0;
  virtual bool RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle ownerModule) = 0;
  // Like CreateInterface, but answers nil instead of raising.
  virtual IPtr<IInterface> FindInterface(const TGUID& iid) = 0;
  // FindInterface, then asks for the same GUID; false and nil unless both succeed.
  virtual bool TryCreateInterface(const TGUID& iid, void** obj) = 0;
  virtual void UnregisterInterface(const TGUID& iid) = 0;
  // Deletes every entry of that module, the last first; 0 deletes all entries.
  virtual void UnregisterModule(TModuleHandle ownerModule) = 0;

  template <class I>
  IPtr<I> CreateInterfaceAs() {
    IPtr<I> result;
    CreateInterfaceAs(IIDOf<I>(), result.put());
    return result;
  }
  template <class I>
  IPtr<I> TryCreateInterface() {
    IPtr<I> result;
    TryCreateInterface(IIDOf<I>(), result.put());
    return result;
  }
};

struct IPluginInterfaceFactory : IInterface {
  BV_GUID(IPluginInterfaceFactory, "{8067296C-2934-4248-A578-17969B2F2610}")
  // Several entries per GUID are allowed, the same creator twice included.
  virtual bool RegisterCreator(const TGUID& iid, ICreator* creator, IPluginExtInfo* extInfo,
                               TModuleHandle ownerModule) = 0;
  virtual bool RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle ownerModule) = 0;
  // One new object from every creator entry of the GUID, in registration order.
  virtual IPtr<IInterfaceList> CreateAll(const TGUID& iid) = 0;
  // The instance of every singleton entry of the GUID, in registration order.
  virtual IPtr<IInterfaceList> GetSingletons(const TGUID& iid) = 0;
  virtual void UnregisterModule(TModuleHandle ownerModule) = 0;
};

// The text of the error raised when no object can be made for a GUID.
extern const TResourceString SInterfaceNotCreated;
