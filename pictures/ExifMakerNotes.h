#pragma once
// The maker notes of Nikon, Olympus, Casio, Fujifilm, Canon, Seiko, Sanyo and
// Minolta cameras: tag directories inside the MakerNote value, each laid out
// the maker's own way. Their tags are appended to the image's tag list; notes
// of other makers are left alone.

#include <cstddef>
#include <string>

#include "framework/vcl/Object.h"

class TImageInfo;

class TmsInfo : public TObject {
  BV_CLASS(TmsInfo, TObject)
 public:
  TmsInfo(TImageInfo& info, bool isTiff) : FInfo(info), FIsTiff(isTiff) {}

  // Decodes the note whose bytes stand at notePos in the image's block.
  // A note that cannot be read ends where it fails; the image's ErrStr
  // then says why.
  void ReadMSData(std::size_t notePos, std::size_t noteSize);

  bool IsTiff() const { return FIsTiff; }
  std::size_t MakerOffset() const { return FMakerOffset; }
  // "NIKON", "CANON" ... when a note was decoded; empty otherwise.
  const std::string& Maker() const { return FMaker; }

 private:
  TImageInfo& FInfo;
  bool FIsTiff;
  std::size_t FMakerOffset = 0;
  std::string FMaker;
};
