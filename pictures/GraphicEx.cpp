#include "pictures/GraphicEx.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Picture.h"

TFileFormatList* PictureFormats = nullptr;

namespace {

int initializationCount = 0;

struct TStartupFormat {
  const char* Extension;
  TGraphicClass (*GraphicClass)();
  const char* CommonDescription;
  const char* IndividualDescription;
  TFormatKinds Kinds;
};

TGraphicClass BitmapClass() { return ClassOf<TBitmap>(); }

// In the order of registration. The picture readers add their rows here.
const TStartupFormat kStartupFormats[] = {
    {"bmp", BitmapClass, "Windows bitmaps", "", fkRaster},
    {"msk", BitmapClass, "", "", fkRaster},
    {"rle", BitmapClass, "Windows bitmaps", "Run length encoded Windows bitmaps", fkRaster},
    {"dib", BitmapClass, "", "Geräteunabhängige Windows bitmaps", fkRaster},
};

}  // namespace

void InitializeGraphicEx() {
  if (initializationCount++ > 0) return;
  PictureFormats = NewObject<TFileFormatList>();
  // The class library's own registrations give way to ours (with their descendants).
  TPicture::UnregisterGraphicClass(ClassOf<TBitmap>());
  for (const TStartupFormat& format : kStartupFormats)
    PictureFormats->AddFormat(format.Extension, format.CommonDescription, format.IndividualDescription, format.Kinds,
                              false, format.GraphicClass());
}

void FinalizeGraphicEx() {
  if (initializationCount == 0 || --initializationCount > 0) return;
  // The readers' classes are removed here one by one, before the list frees
  // whatever is left.
  delete PictureFormats;
  PictureFormats = nullptr;
}
