#pragma once
// JPEG 2000 pictures: JP2 files and bare codestreams, read and written
// through OpenJPEG.
//
// A load reads the stream from its position to its end into memory and
// decodes from there. The bytes choose the codec, not the file name: the JP2
// signature box gives a JP2 file, the codestream's SOC marker (FF 4F) a bare
// codestream; anything else is refused. The header is read first and the
// picture's size, components, precisions and subsampling factors are checked
// against the picture limits before OpenJPEG reads the header (it allocates
// a record per tile there) and again before it decodes a single sample. Each
// load and save has its own codec with its own message handlers; no
// process-wide OpenJPEG state is touched.
//
// The picture is always 24 bits per pixel:
//  - one component (and a second, taken as alpha and dropped) is grey, copied
//    into red, green and blue;
//  - three components (and a fourth, alpha, dropped) are red, green and blue,
//    or luma and chroma (sYCC) when the file says so or when the second and
//    third are subsampled more than the first; these become RGB (BT.601, full
//    range);
//  - a signed component is offset by half its range first;
//  - a component of another precision than 8 bits is scaled to 8 bits as
//    (v * 255 + m / 2) / m with m = 2^precision - 1 (so 1 bit gives 0 and 255,
//    16 bits keep the rounded upper part);
//  - a subsampled component is stretched to the picture's grid: the pixel at
//    grid position x takes sample floor(x / dx) (sample replication).
// Other layouts (more than four components, precisions above 16 bits, CMYK,
// e-YCC) are refused.
//
// A save writes one grey component (the integer average of red, green and
// blue) or three, of 8 bits each, lossless (reversible wavelet): a JP2 file,
// or a bare codestream when the target file's extension is "jpc".
//
// Errors raise EJPEG2000Exception with the name of the matching error code
// (JP2ErrorText), followed by OpenJPEG's last message where it gave one.

#include "framework/Localizer.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/ObjectList.h"
#include "framework/vcl/PictureLimits.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class EJPEG2000Exception : public Exception {
public:
  using Exception::Exception;
};

// The descriptions in the picture-format lists.
inline constexpr TResourceString SJPEG2000Images{"JPEG2000.SJPEG2000Images", "JPEG 2000"};
inline constexpr TResourceString SJPEG2000Codestream{"JPEG2000.SJPEG2000Codestream", "JPEG 2000 Codestream"};
// An error code that has no name; the code follows directly.
inline constexpr TResourceString SJP2UnknownError{"JPEG2000.SJP2UnknownError", "Unbekannter Fehler:"};

// The codec's error codes that this class raises itself.
inline constexpr int cJP2_Error_Failure_Malloc = 1;
inline constexpr int cJP2_Error_Failure_Write = 3;
inline constexpr int cJP2_Error_Invalid_Property_Key = 9;
inline constexpr int cJP2_Error_Invalid_Width = 10;
inline constexpr int cJP2_Error_Invalid_Height = 11;
inline constexpr int cJP2_Error_Invalid_Tile_Arrangement = 13;
inline constexpr int cJP2_Error_Invalid_Stream = 19;
inline constexpr int cJP2_Error_Not_Yet_Supported = 35;

// The name of an error code ("cJP2_Error_Invalid_Handle" for 4 and -4); a
// code without a name gives "Unbekannter Fehler:" and the code with its sign.
std::string JP2ErrorText(int code);

// One region of interest: a rectangle in picture pixels.
class TJP2ROI : public TObject {
  BV_CLASS(TJP2ROI, TObject)
public:
  TJP2ROI() = default;
  TJP2ROI(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
      : Left(left), Top(top), Right(right), Bottom(bottom) {}

  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
};

// At most kMaxROICount regions (owned) and the enhancement they get. OpenJPEG
// has no rectangular regions, so the writer keeps the list but does not pass
// it on.
class TJP2ROIList : public TObjectList {
  BV_CLASS(TJP2ROIList, TObjectList)
public:
  static constexpr int kMaxROICount = 16;

  TJP2ROIList() = default;

  // A 17th region raises Exception "Only 16 Regions of Interest allowed!"
  // and the list stays as it was.
  int Add(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  void Insert(int index, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // Copies the regions and the enhancement.
  void Assign(TJP2ROIList* source);

  TJP2ROI* Items(int index) { return static_cast<TJP2ROI*>(Get(index)); }

  std::uint8_t Enhancement = 2;
};

// How many threads OpenJPEG decodes a picture with: two where the machine
// has four cores or more (a 12-megapixel lossless file loads in about 60 %
// of the time with one), else one. More gain little and would take the cores
// of the thumbnail thread and the player, which load pictures side by side.
int JPEG2000DecodeThreads();

class TJPEG2000Image : public TBitmap {
  BV_CLASS(TJPEG2000Image, TBitmap)
public:
  TJPEG2000Image();
  ~TJPEG2000Image() override;

  // Bad data raises EJPEG2000Exception and leaves the picture as it was.
  void LoadFromStream(TStream* stream) override;
  // Decodes at the smallest resolution level that still covers width ×
  // height, the picture fitted into it keeping its aspect ratio: each level
  // halves both sides (rounding up), so a 16000 × 16000 picture fitted into
  // 120 × 90 decodes at 125 × 125 where the file has eight levels or more,
  // at 500 × 500 with its usual six. The picture then has the smaller size.
  // 0 × 0 (or a size the picture does not exceed) decodes it whole. A file
  // whose tiles refuse the smaller level is decoded whole.
  void LoadFromStreamScaled(TStream* stream, int width, int height);
  void LoadFromFileScaled(const std::string& fileName, int width, int height);
  // Writes a JP2 file, or a bare codestream when the stream is a file whose
  // name ends in ".jpc". An empty picture raises.
  void SaveToStream(TStream* stream) override;
  // Through the safe writer; the file's extension picks JP2 or codestream.
  void SaveToFile(const std::string& fileName) override;

  // The settings read from a file and written to one, by the codec's property
  // numbers: 3 component count, 4 bits per sample and 5 signedness (of the
  // first component), 20 the colour kind (10 grey, 20 colour), the others
  // kept as they are set (OpenJPEG has no counterpart for them). An unknown
  // number raises cJP2_Error_Invalid_Property_Key. 15 is kept in 14's field.
  std::int32_t Property(int key) const;
  void SetProperty(int key, std::int32_t value);

  // True: three components; false: one grey component. A load sets it from
  // the file.
  bool GetColored() const { return FColored; }
  void SetColored(bool colored);

  TJP2ROIList* ROIList() { return FROIList.get(); }

  // The largest picture a load accepts, in pixels (the picture limits by
  // default); both sides stay within kMaxPictureDimension whatever is set.
  void SetMaxPixels(std::int64_t maxPixels) { FMaxPixels = maxPixels; }
  // How many threads OpenJPEG decodes with (JPEG2000DecodeThreads() by default).
  void SetDecodeThreads(int threads) { FDecodeThreads = std::max(threads, 1); }

  // The reduce factor (levels dropped) of the last load.
  int GetDecodedReduction() const { return FDecodedReduction; }

private:
  void LoadFromBytes(const std::uint8_t* data, std::uint64_t size, int width = 0, int height = 0);
  void DecodeBytes(const std::uint8_t* data, std::uint64_t size, int width, int height, bool reduce);

  std::map<int, std::int32_t> FProperties;
  bool FColored = true;
  std::unique_ptr<TJP2ROIList> FROIList;
  std::int64_t FMaxPixels = kMaxPicturePixels;
  int FDecodeThreads;
  int FDecodedReduction = 0;
  // Set by SaveToFile for the save under way: the target's extension.
  std::string FSaveExtension;
};

// Registers "jp2" and "jpc" with the picture-format lists, after
// InitializeExtJPEG; FinalizeJPEG2000 takes them out again.
void InitializeJPEG2000();
void FinalizeJPEG2000();
