#pragma once
// The decoded tags of one EXIF block or TIFF file, and the tag directories
// they come from.
//
// The block is the bytes being read: an APP1 segment's data (its two length
// bytes first, the TIFF header at position 8) or the start of a TIFF file
// (the header at position 0). Every position below counts from the first
// byte of the block, so a writer can patch the block at a value's RawPos.
// Every offset and count read from the block is checked against its size;
// directory chains that point back, run too deep or hold too many entries end
// without harm.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/vcl/Object.h"
#include "pictures/ExifTags.h"
#include "platform/Exception.h"

// Bad structure in an EXIF block; the message is the reader's error text.
class EExifError : public Exception {
 public:
  using Exception::Exception;
};

// One directory entry whose size and place were checked.
struct TIfdEntry {
  std::uint16_t Tag = 0;
  std::uint16_t Format = 0;
  std::uint32_t Count = 0;
  std::size_t EntryPos = 0;   // the entry's first byte
  std::size_t ValuePos = 0;   // the value's first byte (inside the entry for up to 4 bytes)
  std::size_t ByteCount = 0;  // components x size of the format; 0 for unknown formats
  bool InBlock = false;       // the whole value lies inside the block
};

// The block and its byte order, with reads that raise EExifError instead of
// reading past the end.
class tEndInd : public TObject {
  BV_CLASS(tEndInd, TObject)
 public:
  tEndInd() = default;
  tEndInd(std::string block, bool motorolaOrder) : MotorolaOrder(motorolaOrder), FBlock(std::move(block)) {}

  bool MotorolaOrder = false;  // big-endian ("MM")

  const std::string& Block() const { return FBlock; }
  std::uint16_t Get16(std::size_t pos) const { return Get16(pos, MotorolaOrder); }
  std::uint32_t Get32(std::size_t pos) const { return Get32(pos, MotorolaOrder); }
  std::uint16_t Get16(std::size_t pos, bool motorola) const;
  std::uint32_t Get32(std::size_t pos, bool motorola) const;
  // count bytes at pos.
  std::string_view Bytes(std::size_t pos, std::size_t count) const;

  // The entries of the directory at dirPos, whose value offsets count from
  // base. Raises "Illegally sized directory" when the count or the entries
  // run past the block.
  std::vector<TIfdEntry> ReadDirectoryEntries(std::size_t dirPos, std::size_t base, bool motorola) const;

 protected:
  std::string FBlock;
};

class TImageInfo : public tEndInd {
  BV_CLASS(TImageInfo, tEndInd)
 public:
  TImageInfo() = default;
  // tiffBase: where the TIFF header stands in the block (offsets count from
  // there). fromTiffFile: the block is a TIFF or NEF file, not an APP1 segment.
  TImageInfo(std::string block, bool motorolaOrder, std::size_t tiffBase, bool fromTiffFile);

  // Reads the first directory at that offset from the TIFF header as level 1
  // and every directory it opens. Raises EExifError when the first one is
  // bad; errors in nested directories only drop those.
  void ReadFirstDirectory(std::uint32_t offset);
  // Adds FocalLengthin35mmFilm from the focal length and the sensor size
  // when the block has none.
  void DeriveFocalLength35mm();

  // The decoded tags in reading order.
  const std::vector<TTagEntry>& Tags() const { return FTags; }
  int Count() const { return static_cast<int>(FTags.size()); }
  const TTagEntry& Tag(int index) const { return FTags.at(static_cast<std::size_t>(index)); }
  // The display value of the first tag of that name (any letter case); empty when none.
  std::string LookupTagValue(std::string_view name) const;
  int LookupTagIndex(std::string_view name) const;
  // The first component of the named tag as a number; 0 when there is none.
  double LookupTagNumber(std::string_view name) const;

  // Appends a decoded tag.
  void AddTag(TTagEntry tag);
  // Appends a tag made from a name and a value (maker-note routines): name
  // and description are the name, display and raw value the value.
  void AddTagByName(const std::string& name, const std::string& value, std::uint16_t valueFormat);

  // Counts one more entry with a value of that size against the limits of
  // one block (entries, and value bytes copied: a forged directory can point
  // thousands of entries at one large value). False once a limit is reached;
  // the entry is then skipped.
  bool AdmitValue(std::size_t byteCount);

  std::size_t TiffBase() const { return FTiffBase; }
  bool FromTiffFile() const { return FFromTiffFile; }

  // The JPEG thumbnail of the second directory (JPEGInterchangeFormat and
  // its length), empty when there is none or it does not lie in the block.
  std::string_view ThumbnailFromSecondDirectory() const;

  // Summary of the tags, filled while reading. Positions are -1 when absent.
  std::string CameraMake;   // at most 32 characters
  std::string CameraModel;  // at most 40 characters
  std::string DateTime;     // DateTimeOriginal, else DateTime; at most 20 characters
  std::int32_t DateTimePos = -1;
  std::int32_t DateTimeOriginalPos = -1;
  std::int32_t DateTimeDigitizedPos = -1;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t WidthPos = -1;
  std::int32_t HeightPos = -1;
  std::uint16_t WidthFormat = 0;  // 3 (16 bits) or 4 (32 bits)
  std::uint16_t HeightFormat = 0;
  std::string ExifVersion;  // "0221", the raw bytes of tag 9000
  std::int32_t FlashValue = -1;
  std::string Comments;   // UserComment
  std::string MakerNote;  // raw
  std::int32_t MakerNotePos = -1;
  // The link after the first directory (offset from the TIFF header; 0 when
  // none) and the bytes from there to the end of the block.
  std::uint32_t NextIFDOffset = 0;
  std::int64_t NextIFDRemaining = 0;
  // Set when decoding a maker note failed ("Error Detected = ...").
  std::string ErrStr;

 private:
  void ReadDirectory(std::size_t dirPos, int level, int depth, bool first);
  void DecodeEntry(const TIfdEntry& entry, int level, int depth);
  void OpenNestedDirectory(std::uint32_t offset, int level, int depth);
  void TakeSummary(const TTagEntry& tag);

  std::size_t FTiffBase = 0;
  bool FFromTiffFile = false;
  std::vector<TTagEntry> FTags;
  std::set<std::size_t> FVisited;
  std::size_t FEntriesRead = 0;
  std::size_t FValueBytes = 0;
  bool FDateTimeOriginalSeen = false;
};

// The display value of a main-table or GPS value: ASCII as stored, undefined
// bytes quoted, numbers through the row's decode list or format text, then
// the row's routine or, without one, "." for every control character.
std::string ExifDisplayValue(const TTagEntry& row, std::uint16_t format, std::uint32_t count, std::string_view raw,
                             bool motorola);
