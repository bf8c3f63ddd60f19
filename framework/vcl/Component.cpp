/*
 * Hands out IInterface alone, through the virtual AddRef so that counting descendants count it.
 */
#include "framework/vcl/Component.h"

HRESULT TComponent::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IIDOf<IInterface>()) {
    AddRef();
    *obj = AsIInterface();
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}
