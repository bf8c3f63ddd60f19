#include "pictures/PicturesUnits.h"

#include "pictures/GraphicEx.h"

void InitializePictures() { InitializeGraphicEx(); }

void FinalizePictures() { FinalizeGraphicEx(); }
