#pragma once
// The metadata reader of JPEG, TIFF and NEF files: the JPEG segments that
// carry metadata (JFIF header APP0, EXIF APP1, IPTC APP13, comment COM), the
// decoded EXIF tags and the IPTC datasets, and the embedded JPEG preview.
//
// A TimgData reads one file or one raw block. Reading never raises: failures
// show as a false result, a missing section or object and the error text.
// Only the segments before the picture data are read from a JPEG file; a TIFF
// file is read into memory up to a limit (never memory-mapped). Readers of
// different files share nothing, so they may run in any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/DateTimeTools.h"
#include "framework/vcl/Object.h"

class TImageInfo;
class TIPTCdata;

// One JPEG segment.
struct tSection {
  std::uint8_t Marker = 0;  // 0xE0 APP0, 0xE1 APP1, 0xED APP13, 0xFE COM ...
  std::string Data;         // the two big-endian length bytes, then the payload
  std::int32_t Size = 0;    // the segment length: payload + 2
};

class TimgData : public TObject {
  BV_CLASS(TimgData, TObject)
 public:
  static constexpr std::size_t kMaxSections = 20;
  // A TIFF file is read up to this size; directories beyond it are not found.
  static constexpr std::size_t kMaxTiffBytes = 64u << 20;

  TimgData();
  ~TimgData() override;

  // Forgets everything read.
  void Reset();
  // Reads a ".jpg", ".jpeg" or ".jpe" file's segments or a ".tif", ".tiff"
  // or ".nef" file's directories. True when metadata was found.
  bool ReadMetadataFile(const std::string& fileName);
  // The same from a whole JPEG or TIFF file in memory.
  bool ReadJpegSections(std::string_view fileBytes);
  bool ReadTiffData(std::string fileBytes);

  // Takes an APP1 segment's data (length bytes first) as the EXIF section
  // and decodes it; true when at least one tag was decoded.
  bool ProcessExifSection(std::string sectionData);
  // Takes an APP13 segment's data as the IPTC section and parses it; true
  // when at least one tag resulted.
  bool ProcessIptcSection(std::string sectionData);

  // The embedded JPEG preview of the EXIF section; empty when there is none.
  std::string ExtractPreview() const;

  const std::vector<tSection>& Sections() const { return FSections; }
  // nullptr when the file had no such segment.
  const tSection* ExifSection() const { return Section(FExifIndex); }
  const tSection* IptcSection() const { return Section(FIptcIndex); }
  const tSection* CommentSection() const { return Section(FCommentIndex); }
  const tSection* HeaderSection() const { return Section(FHeaderIndex); }

  // The decoded EXIF tags; nullptr when there is no EXIF.
  TImageInfo* ExifObj() const { return FExifObj.get(); }
  // The IPTC tags; never nullptr (empty without an IPTC section).
  TIPTCdata* IptcObj() const { return FIptcObj.get(); }
  bool HasExif() const;
  bool HasIptc() const;

  std::string FileName;
  TDateTime FileDateTime = 0;  // last write, local time
  std::int64_t FileSize = 0;
  // "Not an EXIF file", "<none>" (success), "Illegal Exif construction",
  // "Incorrect Exif header", "Invalid Exif alignment marker", "Illegally
  // sized directory" or "Error Detected = " and the reason.
  std::string ErrStr;

 private:
  bool ReadJpegSegments(const std::function<std::size_t(char*, std::size_t)>& read);
  const tSection* Section(int index) const;
  int AddSection(std::uint8_t marker, std::string data);
  void DecodeExif(const std::string& data);

  std::vector<tSection> FSections;
  int FExifIndex = -1;
  int FIptcIndex = -1;
  int FCommentIndex = -1;
  int FHeaderIndex = -1;
  std::unique_ptr<TImageInfo> FExifObj;
  std::unique_ptr<TIPTCdata> FIptcObj;
};
