/*
 * Decodes the tag directories of one block of EXIF or TIFF bytes into a flat list of display-ready
 * tags and a summary of the common ones. ReadFirstDirectory starts a recursion: ReadDirectory
 * checks a directory's entries, DecodeEntry turns an entry into a tag, and link entries lead back
 * to ReadDirectory through OpenNestedDirectory. The visited positions, the entry count and the
 * value bytes are shared by the whole recursion, so the limits hold for the block and not for one
 * directory. The derived focal length and the thumbnail rest on what that reading left behind, so
 * they have to come after it.
 */
#include "pictures/ExifImageInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/vcl/ByteCursor.h"
#include "pictures/ExifFormat.h"
#include "pictures/ExifMakerNotes.h"
#include "platform/StringConv.h"

namespace {

// Guards against directory chains made to exhaust us: nesting deeper than
// any real file, more entries than any real file, more sub-IFDs than any
// camera writes.
constexpr int kMaxDirectoryDepth = 8;
constexpr std::size_t kMaxEntries = 20000;
// Values of a sound file add up to about the block's size (maker-note values
// lie inside the note, so twice that); more can only come from entries that
// share their bytes.
constexpr std::size_t kMaxValueBytes = 32u << 20;
constexpr std::uint32_t kMaxSubIFDs = 16;

// The cursor reports a failed read through this function, which drops the cursor's own message, so
// a directory cut short gives the same text as one whose count is too large.
constexpr char kIllegallySizedDirectory[] = "Illegally sized directory";
[[noreturn]] void IllegallySizedDirectory(std::string_view) { throw EExifError(kIllegallySizedDirectory); }

// The first n characters of a UTF-8 text.
std::string Utf8Prefix(const std::string& text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t chars = 0; pos < text.size() && chars < n; ++chars) {
    // Takes a lead byte, then the continuation bytes (10xxxxxx) behind it, so a cut falls between
    // characters: with n = 1, a text starting with a two-byte letter keeps both bytes.
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return text.substr(0, pos);
}

std::int32_t RoundToInt32(double value) {
  if (!std::isfinite(value)) return 0;
  // Clamping comes before the cast, because converting a double outside the target's range is
  // undefined: 4294967295 ends as 2147483647. A NaN would pass through clamp, hence the test for
  // finite values first.
  value = std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                     static_cast<double>(std::numeric_limits<std::int32_t>::max()));
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  return static_cast<std::int32_t>(std::nearbyint(value));
}

// IFD (13) is a LONG under another name; some writers use it for links.
std::uint16_t EffectiveFormat(std::uint16_t format) { return format == 13 ? 4 : format; }

}  // namespace

std::uint16_t tEndInd::Get16(std::size_t pos, bool motorola) const {
  return ReadExifU16(Bytes(pos, 2).data(), motorola);
}

std::uint32_t tEndInd::Get32(std::size_t pos, bool motorola) const {
  return ReadExifU32(Bytes(pos, 4).data(), motorola);
}

std::string_view tEndInd::Bytes(std::size_t pos, std::size_t count) const {
  // Compares count with what is left after pos, since the sum pos + count could wrap round and
  // pass. The view returned points into the block and copies nothing. Get16 and Get32 rely on this
  // check for their reads.
  if (pos > FBlock.size() || count > FBlock.size() - pos) throw EExifError("Read past the end of the EXIF block");
  return std::string_view(FBlock).substr(pos, count);
}

std::vector<TIfdEntry> tEndInd::ReadDirectoryEntries(std::size_t dirPos, std::size_t base, bool motorola) const {
  TByteCursor dir(FBlock, "EXIF", IllegallySizedDirectory);
  dir.Seek(dirPos);
  const std::uint16_t count = dir.Read<std::uint16_t>(motorola);
  // An entry takes 12 bytes, so this one test covers the reads of the whole loop, and it comes
  // before memory is set aside for the entries.
  if (dir.Remaining() / 12 < count) throw EExifError(kIllegallySizedDirectory);

  std::vector<TIfdEntry> entries(count);
  for (TIfdEntry& entry : entries) {
    entry.EntryPos = static_cast<std::size_t>(dir.Position());
    entry.Tag = dir.Read<std::uint16_t>(motorola);
    entry.Format = dir.Read<std::uint16_t>(motorola);
    entry.Count = dir.Read<std::uint32_t>(motorola);
    const std::uint32_t valueOrOffset = dir.Read<std::uint32_t>(motorola);
    // Multiplied in 64 bits, since a count near 2^32 times the component size does not fit in 32.
    const std::uint64_t bytes = std::uint64_t{entry.Count} * ExifFormatSize(EffectiveFormat(entry.Format));
    if (bytes > FBlock.size()) {
      entry.ByteCount = 0;  // cannot be there: treated like an empty value
      continue;
    }
    entry.ByteCount = static_cast<std::size_t>(bytes);
    // Four bytes or fewer stand in the entry itself, behind tag (2), format (2) and count (4),
    // thus at +8. Two 16-bit numbers fit there; three (6 bytes) lie elsewhere and the field holds
    // their offset: with base 8, an offset of 200 means block position 208.
    if (bytes <= 4) {
      entry.ValuePos = entry.EntryPos + 8;
      entry.InBlock = true;
    } else {
      const std::uint64_t pos = std::uint64_t{base} + valueOrOffset;
      entry.InBlock = pos <= FBlock.size() && bytes <= FBlock.size() - pos;
      entry.ValuePos = entry.InBlock ? static_cast<std::size_t>(pos) : 0;
    }
  }
  return entries;
}

TImageInfo::TImageInfo(std::string block, bool motorolaOrder, std::size_t tiffBase, bool fromTiffFile)
    : tEndInd(std::move(block), motorolaOrder), FTiffBase(tiffBase), FFromTiffFile(fromTiffFile) {}

void TImageInfo::ReadFirstDirectory(std::uint32_t offset) { ReadDirectory(FTiffBase + offset, 1, 0, true); }

void TImageInfo::ReadDirectory(std::size_t dirPos, int level, int depth, bool first) {
  // The position is noted before reading, so a directory that fails is not tried again, and one
  // reached by two links is decoded once, at the level of the first link.
  if (!FVisited.insert(dirPos).second) return;  // a chain that points back
  // All entries are collected before the first is decoded: a bad count raises here and leaves no
  // half-read directory in the tag list.
  const std::vector<TIfdEntry> entries = ReadDirectoryEntries(dirPos, FTiffBase, MotorolaOrder);
  // For a TIFF file NextIFDOffset stays 0. In an APP1 block the link stands behind the 2-byte
  // count and the entries: a first directory at 16 with 3 entries has it at 16 + 2 + 36 = 54.
  if (first && !FFromTiffFile) {
    const std::size_t linkPos = dirPos + 2 + 12 * entries.size();
    if (linkPos + 4 <= FBlock.size()) {
      NextIFDOffset = Get32(linkPos);
      const std::int64_t start = static_cast<std::int64_t>(FTiffBase) + NextIFDOffset;
      NextIFDRemaining = std::max<std::int64_t>(0, static_cast<std::int64_t>(FBlock.size()) - start);
    }
  }
  for (const TIfdEntry& entry : entries) DecodeEntry(entry, level, depth);
}

void TImageInfo::DecodeEntry(const TIfdEntry& entry, int level, int depth) {
  // AdmitValue stands last because it counts what it admits; entries that are empty or outside the
  // block use up none of the limits.
  if (entry.ByteCount == 0 || !entry.InBlock || !AdmitValue(entry.ByteCount)) return;
  const TTagEntry* row = FindTagRow(level == 1 ? MainTagTable() : GPSTagTable(), entry.Tag);
  if (!row) row = &UnknownTagRow();

  const std::uint16_t format = EffectiveFormat(entry.Format);
  const std::string_view raw = Bytes(entry.ValuePos, entry.ByteCount);
  TTagEntry tag = *row;
  // Keeps the format as stored, 13 included, so code that reads Raw later has to pass it through
  // EffectiveFormat again.
  tag.ValueFormat = entry.Format;
  tag.Raw = std::string(raw);
  tag.RawPos = static_cast<std::int32_t>(entry.ValuePos);
  tag.Size = static_cast<std::int32_t>(entry.ByteCount);
  tag.Data = ExifDisplayValue(*row, format, entry.Count, raw, MotorolaOrder);

  if (level == 1) {
    TakeSummary(tag);
    // Reads the i-th number of a link value. The cases below test isLink first and keep i below
    // Count, which keeps the read inside the value.
    auto component = [&](std::uint32_t i) -> std::uint32_t {
      if (format == 3) return Get16(entry.ValuePos + 2u * i);
      return Get32(entry.ValuePos + 4u * i);
    };
    const bool isLink = format == 3 || format == 4;
    // Switches on the entry's number, not the row's, so links are followed even where the table
    // has no row for them.
    switch (entry.Tag) {
      case 0x8769:
      case 0xA005:
        if (isLink) OpenNestedDirectory(component(0), 1, depth);
        break;
      case 0x014A:
        if (isLink)
          for (std::uint32_t i = 0; i < std::min(entry.Count, kMaxSubIFDs); ++i)
            OpenNestedDirectory(component(i), 1, depth);
        break;
      case 0x8825:
        if (isLink) OpenNestedDirectory(component(0), 2, depth);
        break;
      case 0x927C: {
        TmsInfo makerNote(*this, FFromTiffFile);
        makerNote.ReadMSData(entry.ValuePos, entry.ByteCount);
        break;
      }
      default:
        break;
    }
  }
  // Appended after the switch, so tags of a nested directory come before the tag that links to it.
  // A row numbered 0 is decoded but not listed.
  if (row->Tag != 0) FTags.push_back(std::move(tag));
}

bool TImageInfo::AdmitValue(std::size_t byteCount) {
  // A 64 KB block may copy 2 x 65536 + 1048576 = 1179648 bytes; above 15.5 MB the fixed cap takes
  // over. Admitted values stay within the budget, so budget - FValueBytes does not wrap as long as
  // the block keeps its size. A refusal changes neither counter, so a smaller value may still get
  // in after one refused for its size.
  const std::size_t budget = std::min(kMaxValueBytes, 2 * FBlock.size() + (1u << 20));
  if (FEntriesRead >= kMaxEntries || byteCount > budget - FValueBytes) return false;
  ++FEntriesRead;
  FValueBytes += byteCount;
  return true;
}

void TImageInfo::OpenNestedDirectory(std::uint32_t offset, int level, int depth) {
  // The first directory has depth 0, so nesting from 1 through 8 is read and deeper links are
  // passed over without an error.
  if (depth + 1 > kMaxDirectoryDepth) return;
  try {
    ReadDirectory(FTiffBase + offset, level, depth + 1, false);
  } catch (const EExifError&) {
    // A bad nested directory costs only its own tags.
  }
}

void TImageInfo::TakeSummary(const TTagEntry& tag) {
  auto number = [&] {
    return RoundToInt32(FirstComponentValue(tag.Raw, EffectiveFormat(tag.ValueFormat), MotorolaOrder).value_or(0));
  };
  switch (tag.Tag) {
    case 0x010F:
      CameraMake = Utf8Prefix(tag.Data, 32);
      break;
    case 0x0110:
      CameraModel = Utf8Prefix(tag.Data, 40);
      break;
    case 0x0132:
      DateTimePos = tag.RawPos;
      // DateTimeOriginal wins in either order: if it came first, the flag stops this assignment;
      // if it comes later, it overwrites the text.
      if (!FDateTimeOriginalSeen) DateTime = Utf8Prefix(tag.Data, 20);
      break;
    case 0x9003:
      DateTimeOriginalPos = tag.RawPos;
      DateTime = Utf8Prefix(tag.Data, 20);
      FDateTimeOriginalSeen = true;
      break;
    case 0x9004:
      DateTimeDigitizedPos = tag.RawPos;
      break;
    case 0x0100:
    case 0xA002:
      // A later size tag overwrites an earlier one. Value, position and format change together, so
      // they describe the same entry.
      Width = number();
      WidthPos = tag.RawPos;
      WidthFormat = tag.ValueFormat;
      break;
    case 0x0101:
    case 0xA003:
      Height = number();
      HeightPos = tag.RawPos;
      HeightFormat = tag.ValueFormat;
      break;
    case 0x9000:
      ExifVersion = tag.Raw.substr(0, 6);
      break;
    case 0x9209:
      FlashValue = number();
      break;
    case 0x9286:
      Comments = tag.Data;
      break;
    case 0x927C:
      MakerNote = tag.Raw;
      MakerNotePos = tag.RawPos;
      break;
    default:
      break;
  }
}

// Scales the focal length by the diagonal of the 36 x 24 mm frame (43.27 mm) over that of the
// sensor. Width and Height must have been read before. Example: 3000 x 2000 pixels at 3175 per
// inch make 24 x 16 mm, diagonal 28.84, factor 1.5, so 50 mm gives 75. Missing tags read as 0, and
// without a usable unit, focal length or sensor size nothing is added.
void TImageInfo::DeriveFocalLength35mm() {
  if (LookupTagIndex("FocalLengthin35mmFilm") >= 0) return;
  double unit = LookupTagNumber("FocalPlaneResolutionUnit");
  if (unit <= 0) unit = LookupTagNumber("ResolutionUnit");
  double mmPerUnit;
  if (unit == 2)
    mmPerUnit = 25.4;
  else if (unit == 3)
    mmPerUnit = 10;
  else
    return;
  const double focalLength = LookupTagNumber("FocalLength");
  if (focalLength <= 0) return;
  const double xResolution = LookupTagNumber("FocalPlaneXResolution");
  const double yResolution = LookupTagNumber("FocalPlaneYResolution");
  const double sensorWidth = xResolution > 0 ? Width * mmPerUnit / xResolution : 0;
  const double sensorHeight = yResolution > 0 ? Height * mmPerUnit / yResolution : 0;
  if (sensorWidth <= 0 || sensorHeight <= 0) return;
  const double factor = 43.26661531 / std::sqrt(sensorWidth * sensorWidth + sensorHeight * sensorHeight);

  // The main table has to keep a row for 0xA405, because the pointer is used at once.
  const TTagEntry* row = FindTagRow(MainTagTable(), 0xA405);
  TTagEntry tag = *row;
  tag.Data = FormatFloat(focalLength * factor, 2, 5);
  tag.FormatText = "%s mm";
  tag.Size = 10;
  FTags.push_back(std::move(tag));
}

std::string TImageInfo::LookupTagValue(std::string_view name) const {
  const int index = LookupTagIndex(name);
  return index < 0 ? std::string() : FTags[static_cast<std::size_t>(index)].Data;
}

int TImageInfo::LookupTagIndex(std::string_view name) const {
  for (std::size_t i = 0; i < FTags.size(); ++i)
    if (SameText(FTags[i].Name, name)) return static_cast<int>(i);
  return -1;
}

double TImageInfo::LookupTagNumber(std::string_view name) const {
  const int index = LookupTagIndex(name);
  if (index < 0) return 0;
  // The number comes from the raw bytes, not from Data, which may hold decoded text.
  const TTagEntry& tag = FTags[static_cast<std::size_t>(index)];
  return FirstComponentValue(tag.Raw, EffectiveFormat(tag.ValueFormat), MotorolaOrder).value_or(0);
}

void TImageInfo::AddTag(TTagEntry tag) { FTags.push_back(std::move(tag)); }

void TImageInfo::AddTagByName(const std::string& name, const std::string& value, std::uint16_t valueFormat) {
  // Tag number and block position are not set and keep the defaults of TTagEntry. The value is not
  // counted by AdmitValue here.
  TTagEntry tag;
  tag.Name = name;
  tag.Desc = name;
  tag.Data = value;
  tag.Raw = value;
  tag.Size = static_cast<std::int32_t>(value.size());
  tag.ValueFormat = valueFormat;
  FTags.push_back(std::move(tag));
}

std::string_view TImageInfo::ThumbnailFromSecondDirectory() const {
  if (NextIFDOffset == 0) return {};
  try {
    std::uint64_t offset = 0, length = 0;
    bool haveOffset = false, haveLength = false;
    // Reads the second directory anew on each call and adds nothing to the tags or the limits. If
    // a tag is repeated, its last usable entry counts.
    for (const TIfdEntry& entry : ReadDirectoryEntries(FTiffBase + NextIFDOffset, FTiffBase, MotorolaOrder)) {
      if (entry.ByteCount == 0 || !entry.InBlock) continue;
      const std::uint16_t format = EffectiveFormat(entry.Format);
      if (format != 3 && format != 4) continue;
      const std::uint32_t value = format == 3 ? Get16(entry.ValuePos) : Get32(entry.ValuePos);
      if (entry.Tag == 0x0201) {
        offset = value;
        haveOffset = true;
      } else if (entry.Tag == 0x0202) {
        length = value;
        haveLength = true;
      }
    }
    // The minimum length also makes sure that the two start bytes tested below exist.
    if (!haveOffset || !haveLength || length < 4) return {};
    const std::uint64_t pos = FTiffBase + offset;
    if (pos > FBlock.size() || length > FBlock.size() - pos) return {};
    const std::string_view thumbnail =
        std::string_view(FBlock).substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(length));
    // FF D8 opens a JPEG; with anything else at the offset the result is empty. The view returned
    // points into the block, so it must not outlive this object.
    if (static_cast<unsigned char>(thumbnail[0]) != 0xFF || static_cast<unsigned char>(thumbnail[1]) != 0xD8) return {};
    return thumbnail;
  } catch (const EExifError&) {
    return {};
  }
}

std::string ExifDisplayValue(const TTagEntry& row, std::uint16_t format, std::uint32_t count, std::string_view raw,
                             bool motorola) {
  std::string text;
  if (format == 2) {
    // An ASCII value ends at its zero byte; what some writers leave after it
    // (padding, the rest of an older value) is no part of it.
    text = std::string(UpToZero(raw));
  } else if (format == 7 && !(!row.DecodeList.empty() && raw.size() <= 4)) {
    text = '"' + std::string(UpToZero(raw)) + '"';
  } else {
    // Undefined bytes with a decode list (FileSource, SceneType) are numbers.
    const std::uint16_t numberFormat = format == 7 ? 1 : format;
    // For undefined bytes the byte count replaces the entry's count: a FileSource of one byte 3 is
    // read as a single 8-bit number.
    const std::uint32_t components = format == 7 ? static_cast<std::uint32_t>(raw.size()) : count;
    text = FormatNumbers(raw, numberFormat, components, motorola, row);
  }

  // Components, Flash, UserComment and Utf16Text start again from the raw bytes and discard the
  // text built above; ShutterSpeed, Degrees and Time reshape that text. A routine not handled here
  // is treated like None.
  switch (row.Routine) {
    case TExifRoutine::None:
      text = ReplaceControlChars(std::move(text));
      break;
    case TExifRoutine::Components:
      text = ComponentsText(raw);
      break;
    case TExifRoutine::ShutterSpeed:
      text = ShutterSpeedText(text);
      break;
    case TExifRoutine::Flash:
      text =
          FlashText(static_cast<std::uint32_t>(RoundToInt32(FirstComponentValue(raw, format, motorola).value_or(0))));
      break;
    case TExifRoutine::UserComment:
      text = UserCommentText(raw, motorola);
      break;
    case TExifRoutine::Utf16Text:
      text = Utf16LeText(raw);
      break;
    case TExifRoutine::Degrees:
      text = DegreesText(text);
      break;
    case TExifRoutine::Time:
      text = TimeText(text);
      break;
    default:
      text = ReplaceControlChars(std::move(text));
      break;
  }
  return AnsiToUtf8(text);
}
