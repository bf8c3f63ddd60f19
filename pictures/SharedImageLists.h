#pragma once
// The image lists the whole user interface shares: small icons (16 × 16) and
// large ones (100 × 100), each with an index list that gives every key (an
// object class) its image. Each is made on first request and lives until
// FinalizeSharedImageLists. Main thread only.

#include "framework/ImageIndexList.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ImgList.h"

#include <cstdint>

TCustomImageList* GetSmallImageList();
TImageIndexList* GetSmallImageIndexList();
TCustomImageList* GetLargeImageList();
TImageIndexList* GetLargeImageIndexList();

// Adds Bitmap to ImageList with one colour masked out and answers the new
// image's index (-1 for a nil list or a nil or empty bitmap).
// With Fit, a bitmap of another size than the list's is first centred on a
// canvas of Color with the list's aspect ratio that just covers it, and that
// canvas is resized to the list's size (Mitchell filter). The masked colour
// is the transparent colour of a transparent bitmap (the canvas: Color),
// else Color. Color may be a system colour.
std::int32_t AddBitmapToImageList(TBitmap* Bitmap, TCustomImageList* ImageList, bool Fit, TColor Color);

// Frees the lists: large index list, large images, small index list, small
// images.
void FinalizeSharedImageLists();
