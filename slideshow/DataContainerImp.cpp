/*
 * Handles assignment for objects with plug-in data; the target's old data are dropped even when
 * the source offers no clone.
 */
#include "slideshow/DataContainerImp.h"

#include "framework/CloneableInt.h"

void TDataContainerSlideShowObject::AssignBase(TSlideShowObject* source) {
  Inherited::AssignBase(source);
  IPtr<IInterface> copy;
  if (source->InheritsFrom(ClassOf<TDataContainerSlideShowObject>()))
    if (IPtr<ICloneable> cloneable = Query<ICloneable>(static_cast<TDataContainerSlideShowObject*>(source)->FData))
      copy = cloneable->Clone();
  FData = copy;
}
