#include "pictures/PicturesUnits.h"

#include "pictures/GraphicEx.h"
#include "pictures/MetaDataContainers.h"

void InitializePictures() {
  InitializeGraphicEx();
  InitializeMetaDataContainers();
}

void FinalizePictures() {
  FinalizeMetaDataContainers();
  FinalizeGraphicEx();
}
