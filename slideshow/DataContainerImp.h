#pragma once
// A slideshow object that carries data of a plug-in. The data are not stored
// with the object: a data container writes and reads only the base object's
// data, and its class is not registered, so a stored one is read back as an
// object of unknown class and left out.

#include "slideshow/SlideShowDocumentInterfaces.h"
#include "slideshow/SlideShowObject.h"

class TDataContainerSlideShowObject : public TSlideShowObject, public IDataContainerObject {
  BV_CLASS(TDataContainerSlideShowObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IDataContainerObject)
public:
  TDataContainerSlideShowObject() = default;

  // The base's fields and, when the source's data can be cloned, a clone of
  // them; otherwise no data.
  void AssignBase(TSlideShowObject* source) override;

  void SetData(IInterface* data) override { FData = IPtr<IInterface>(data); }
  IPtr<IInterface> GetData() override { return FData; }

private:
  IPtr<IInterface> FData;
};
