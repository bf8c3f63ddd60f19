/*
 * Runs the start-up of the picture units in one fixed order and their shut-down in the reverse
 * order; the pair of 32-bit bitmap copy routines is installed before the first unit starts and
 * cleared after the last one ends.
 */
#include "pictures/PicturesUnits.h"

#include "pictures/ExtJPEG.h"
#include "framework/Bitmap32CopyRoutines.h"
#include "pictures/BitmapTools.h"
#include "pictures/GIFImage.h"
#include "pictures/GraphicEx.h"
#include "pictures/JPEG2000.h"
#include "pictures/LuraWave.h"
#include "pictures/MetaDataContainers.h"
#include "pictures/SharedImageLists.h"

void InitializePictures() {
  SetBitmap32CopyRoutines(&FlattenBitmap32, &StretchBitmap32Into);
  InitializeGraphicEx();
  InitializeGIFImage();
  InitializeExtJPEG();
  InitializeJPEG2000();
  InitializeLuraWave();
  InitializeMetaDataContainers();
}

void FinalizePictures() {
  FinalizeSharedImageLists();
  FinalizeMetaDataContainers();
  FinalizeLuraWave();
  FinalizeJPEG2000();
  FinalizeExtJPEG();
  FinalizeGIFImage();
  FinalizeGraphicEx();
  SetBitmap32CopyRoutines(nullptr, nullptr);
}
