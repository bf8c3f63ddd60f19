#include "pictures/PicturesUnits.h"

void InitializePictures() {}

void FinalizePictures() {}
