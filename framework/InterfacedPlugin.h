#pragma once
// A plug-in class with a reference count. Owned by default (count 1 at rest,
// freed by its holder); a descendant that wants counted life calls
// BecomeReferenceCounted() in its constructor and then rests at count 0.

#include "framework/InterfaceImp.h"
#include "framework/Plugins.h"
#include "framework/vcl/InterfaceList.h"

struct IInterfacedPlugin : IInterface {
  BV_GUID(IInterfacedPlugin, "{BF455BD7-F49E-427A-82A7-573D2A206B3C}")
  // Answers the given list, or a new empty one when none is given.
  virtual IPtr<IInterfaceList> GetInterfaceList(IInterfaceList* list) = 0;
};

class TInterfacedPlugin : public TPlugin, public IInterfacedPlugin {
  BV_CLASS(TInterfacedPlugin, TPlugin)
public:
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override;
  std::int32_t Release() override;

  IPtr<IInterfaceList> GetInterfaceList(IInterfaceList* list) override;

  std::int32_t GetRefCount() const;
  bool IsReferenceCounted() const { return FReferenceCounted; }

  void AfterConstruction() override;
  void BeforeDestruction() override;

protected:
  // For constructors of descendants whose objects live by their count.
  void BecomeReferenceCounted();

private:
  // The allocation's reference plus the one the constructor adds; after
  // construction one is taken off again.
  std::int32_t FRefCount = 2;
  bool FReferenceCounted = false;
};
