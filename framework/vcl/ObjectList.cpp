#include "framework/vcl/ObjectList.h"

TObjectList::~TObjectList() {
  while (GetCount() > 0) {
    try {
      Delete(GetCount() - 1);
    } catch (...) {
      // Delete let go of the item before Free refused it.
    }
  }
}

void TObjectList::Notify(void* item, TListNotification action) {
  if (action == lnDeleted && FOwnsObjects) static_cast<TObject*>(item)->Free();
}
