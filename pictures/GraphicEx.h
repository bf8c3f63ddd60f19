#pragma once
// The program's picture-format list and its start-up registrations.

#include "pictures/FileFormatList.h"

// The one list of the module; nullptr outside InitializeGraphicEx /
// FinalizeGraphicEx.
extern TFileFormatList* PictureFormats;

// Makes the list and registers the formats read so far (once, however often
// it is called); FinalizeGraphicEx removes them and frees the list.
void InitializeGraphicEx();
void FinalizeGraphicEx();
