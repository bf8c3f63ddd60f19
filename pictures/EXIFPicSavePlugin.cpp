/*
 * Saves a picture and then its metadata through one stream routine, which the file variant also
 * uses, so an override of the stream routine serves both.
 */
#include "pictures/EXIFPicSavePlugin.h"

bool TEXIFPicFormatSavePlugin::SaveEXIFGraphic(const std::string& fileName, TGraphic* graphic,
                                               const TEXIFSaveData* metaData) {
  return SaveFileWith(fileName, [&](TStream* stream) { return SaveEXIFGraphicToStream(stream, graphic, metaData); });
}

bool TEXIFPicFormatSavePlugin::SaveEXIFGraphicToStream(TStream* stream, TGraphic* graphic,
                                                       const TEXIFSaveData* metaData) {
  try {
    const bool saved = SaveGraphicToStream(stream, graphic);
    // The picture is already in the stream here, yet a false answer from the metadata step makes
    // the whole save count as failed.
    if (saved && metaData != nullptr) return WriteEXIFDataToStream(stream, metaData);
    return saved;
  } catch (...) {
    return false;
  }
}

bool TEXIFPicFormatSavePlugin::WriteEXIFDataToStream(TStream*, const TEXIFSaveData*) { return false; }
