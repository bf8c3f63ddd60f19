#pragma once
// The base of picture writers that can carry the metadata of the picture's
// source file (EXIF, IPTC, comment) into the file they write.

#include "framework/PicFormatPlugin.h"

#include <string>

// The metadata of a source picture, as raw JPEG segment data.
struct TEXIFSaveData {
  std::string ExifBlock;  // APP1 segment data, its two length bytes first
  std::string IptcBlock;  // APP13 segment data, its two length bytes first
  std::string Comment;

  bool Empty() const { return ExifBlock.empty() && IptcBlock.empty() && Comment.empty(); }
};

class TEXIFPicFormatSavePlugin : public TPicFormatSavePlugin {
  BV_CLASS(TEXIFPicFormatSavePlugin, TPicFormatSavePlugin)
public:
  TEXIFPicFormatSavePlugin() = default;

  // Writes the file whole through SaveEXIFGraphicToStream (temporary file,
  // then renamed): on failure the old file stays. Every exception gives false.
  virtual bool SaveEXIFGraphic(const std::string& fileName, TGraphic* graphic, const TEXIFSaveData* metaData);
  // Saves the graphic (SaveGraphicToStream); when that succeeded and there is
  // metadata (nullptr: none), answers WriteEXIFDataToStream.
  virtual bool SaveEXIFGraphicToStream(TStream* stream, TGraphic* graphic, const TEXIFSaveData* metaData);
  // Writes nothing and answers false here; writers that know how to store
  // metadata override it or SaveEXIFGraphicToStream.
  virtual bool WriteEXIFDataToStream(TStream* stream, const TEXIFSaveData* metaData);
};
