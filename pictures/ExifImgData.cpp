/*
 * Collects the metadata of a JPEG or TIFF file: JPEG segments are kept as sections, the EXIF block
 * is decoded into a TImageInfo and the IPTC one into a TIPTCdata. ReadMetadataFile resets the
 * object and picks the way by file extension; files and memory share one JPEG walk, which gets its
 * bytes through a callback. The index fields point into the section list, so sections are only
 * appended or replaced in place until Reset. ErrStr carries the reason when decoding goes wrong,
 * and ExtractPreview works on what an earlier read left.
 */
#include "pictures/ExifImgData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "pictures/ExifImageInfo.h"
#include "pictures/IPTCdata.h"
#include "platform/RegularFile.h"
#include "platform/StringConv.h"
#include "framework/vcl/FileDescriptor.h"

namespace {

// Stands in ErrStr while a file is read and is compared again at the end: if it is still there
// although metadata was found, no step reported an error and the text is replaced.
constexpr char kNotAnExifFile[] = "Not an EXIF file";
// Restart and other markers without a length may stand between segments;
// a file made of nothing else ends the reading after this many.
constexpr int kMaxStandaloneMarkers = 64;

// D9, the end of the image, is not among them: it ends the walk in ReadJpegSegments.
bool IsStandaloneMarker(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

bool IsByteOrderMark(std::string_view bytes) { return bytes == "II" || bytes == "MM"; }

}  // namespace

namespace {

// Bytes read one after another from a file or a block in memory: up to
// count bytes, fewer at the end.
using TReadBytes = std::function<std::size_t(char* buffer, std::size_t count)>;

bool ReadExact(const TReadBytes& read, std::string& out, std::size_t count) {
  // On a short read out shrinks to what arrived. A count of 0 succeeds without calling read, as
  // for a segment that consists of its length alone.
  out.resize(count);
  const std::size_t got = count == 0 ? 0 : read(out.data(), count);
  out.resize(got);
  return got == count;
}

int ReadByte(const TReadBytes& read) {
  char c;
  // The cast to uint8_t keeps FF at 255; as a signed char it would become -1, the value that means
  // the end.
  return read(&c, 1) == 1 ? static_cast<std::uint8_t>(c) : -1;
}

}  // namespace

TimgData::TimgData() { Reset(); }

TimgData::~TimgData() = default;

void TimgData::Reset() {
  FSections.clear();
  FExifIndex = FIptcIndex = FCommentIndex = FHeaderIndex = -1;
  FExifObj.reset();
  // Replaced and not just dropped: HasIptc and ProcessIptcSection use this object without a test
  // for null, while FExifObj may be empty.
  FIptcObj.reset(NewObject<TIPTCdata>(this));
  FileName.clear();
  FileDateTime = 0;
  FileSize = 0;
  ErrStr.clear();
}

namespace {

// Up to count bytes from fd, fewer only at its end or on an error.
std::size_t ReadFromDescriptor(int fd, char* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(fd, buffer + done, count - done);
    // A read may be interrupted by a signal or deliver less than asked; both go round again. Any
    // other error ends the loop with the bytes read so far.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

bool TimgData::ReadMetadataFile(const std::string& fileName) {
  Reset();
  const std::string extension = LowerCase(std::filesystem::path(fileName).extension().string());
  const bool jpeg = extension == ".jpg" || extension == ".jpeg" || extension == ".jpe";
  const bool tiff = extension == ".tif" || extension == ".tiff" || extension == ".nef";
  // Opened once, through the guard: a name swapped for a FIFO after a look
  // at it would hold the reader up for good.
  const FileDescriptor file(OpenRegularFile(fileName, O_RDONLY));
  if (file.get() < 0) return false;
  FileName = fileName;
  struct stat info {};
  // Asks the open descriptor, not the name, so size and date belong to the file being read. If
  // this fails, FileSize stays 0 and a TIFF file is read as empty.
  if (::fstat(file.get(), &info) == 0) {
    FileSize = info.st_size;
    FileDateTime = UnixTimeToLocalDateTime(info.st_mtim.tv_sec, static_cast<std::int32_t>(info.st_mtim.tv_nsec));
  }
  ErrStr = kNotAnExifFile;
  // Files with other extensions leave here with name, size and date filled in but nothing decoded.
  if (!jpeg && !tiff) return false;
  try {
    bool found;
    if (jpeg) {
      found = ReadJpegSegments(
          [&file](char* buffer, std::size_t count) { return ReadFromDescriptor(file.get(), buffer, count); });
    } else {
      std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(FileSize, kMaxTiffBytes)), '\0');
      // Cuts the buffer to the bytes that arrived, so zero filling is not taken for content if the
      // file became shorter.
      bytes.resize(ReadFromDescriptor(file.get(), bytes.data(), bytes.size()));
      found = ReadTiffData(std::move(bytes));
    }
    if (found && ErrStr == kNotAnExifFile) ErrStr = "<none>";
    return found;
  } catch (const std::exception&) {
    ErrStr = "Illegal Exif construction";
    return false;
  }
}

bool TimgData::ReadJpegSections(std::string_view fileBytes) {
  std::size_t pos = 0;
  return ReadJpegSegments([fileBytes, &pos](char* buffer, std::size_t count) {
    // copy gives at most the bytes left after pos, so pos never passes the end and copy does not
    // throw. At the end it gives 0, which the walk takes as the end of the file.
    const std::size_t n = fileBytes.copy(buffer, count, pos);
    pos += n;
    return n;
  });
}

bool TimgData::ReadJpegSegments(const std::function<std::size_t(char*, std::size_t)>& read) {
  std::string start;
  if (!ReadExact(read, start, 2) || start != "\xFF\xD8") return false;

  int segments = 0;
  int standalone = 0;
  bool metadataSeen = false;
  while (segments < static_cast<int>(kMaxSections)) {
    // A marker is FF and a code; further FF bytes may fill the space before the code and are
    // skipped.
    int marker = ReadByte(read);
    if (marker != 0xFF) break;  // the end, or bytes where a marker belongs
    while (marker == 0xFF) marker = ReadByte(read);
    // Besides the end of the data (-1) and of the image, DA stops the walk: compressed image data
    // follows it, not a chain of segments.
    if (marker < 0 || marker == 0xD9 || marker == 0xDA) break;
    if (IsStandaloneMarker(marker)) {
      if (++standalone > kMaxStandaloneMarkers) break;
      continue;
    }
    std::string data;
    if (!ReadExact(read, data, 2)) break;
    // The length is big-endian and counts its own two bytes: 00 10 means 16, so 14 bytes of
    // payload follow. data keeps the length in front, which puts the TIFF header of an EXIF
    // segment at 8, behind 2 length bytes, "Exif" and two zeros.
    const std::size_t length = static_cast<std::uint8_t>(data[0]) << 8 | static_cast<std::uint8_t>(data[1]);
    if (length < 2) break;
    std::string payload;
    if (!ReadExact(read, payload, length - 2)) break;  // a truncated segment is dropped
    data += payload;

    ++segments;
    // Files whose first four segments carry no metadata are taken as having none.
    if (segments == 5 && !metadataSeen) break;
    switch (marker) {
      case 0xE0:
        if (FHeaderIndex < 0)
          FHeaderIndex = AddSection(0xE0, std::move(data));
        else
          AddSection(0xE0, std::move(data));
        break;
      case 0xE1:
        // Only an "Exif" APP1 is the EXIF section: XMP and others may come first.
        if (segments <= 5 && FExifIndex < 0 && payload.compare(0, 4, "Exif") == 0) {
          // Stored first, because DecodeExif works on the stored bytes. It must not add sections
          // itself, or the reference passed to it could dangle.
          FExifIndex = AddSection(0xE1, std::move(data));
          DecodeExif(FSections[static_cast<std::size_t>(FExifIndex)].Data);
        } else {
          AddSection(0xE1, std::move(data));
        }
        break;
      case 0xED:
        if (FIptcIndex < 0) {
          FIptcIndex = AddSection(0xED, std::move(data));
          FIptcObj.reset(NewObject<TIPTCdata>(this));
          FIptcObj->Parse(FSections[static_cast<std::size_t>(FIptcIndex)].Data);
        } else {
          AddSection(0xED, std::move(data));
        }
        break;
      case 0xFE:
        // Each comment overwrites the index, so the last one counts, whereas EXIF and IPTC keep
        // the first.
        FCommentIndex = AddSection(0xFE, std::move(data));
        break;
      default:
        AddSection(static_cast<std::uint8_t>(marker), std::move(data));
        break;
    }
    if (marker == 0xE1 || marker == 0xED || marker == 0xFE) metadataSeen = true;
  }
  // True once such a section is stored, even if decoding it failed; HasExif tells whether tags
  // came out of it.
  return FExifIndex >= 0 || FIptcIndex >= 0 || FCommentIndex >= 0;
}

bool TimgData::ReadTiffData(std::string fileBytes) {
  if (fileBytes.size() < 8 || !IsByteOrderMark(std::string_view(fileBytes).substr(0, 2))) return false;
  // Must be read before fileBytes is moved into the object below.
  const bool motorola = fileBytes[0] == 'M';
  auto info = std::unique_ptr<TImageInfo>(NewObject<TImageInfo>(std::move(fileBytes), motorola, 0, true));
  bool read = true;
  try {
    // Bytes 4 to 7 hold the offset of the first directory; the size test at the top makes sure
    // they exist.
    info->ReadFirstDirectory(info->Get32(4));
  } catch (const EExifError& e) {
    ErrStr = e.Message();
    read = false;
  }
  info->DeriveFocalLength35mm();
  if (!info->ErrStr.empty()) ErrStr = info->ErrStr;
  // The object is kept after a failed read too, although the result is then false.
  FExifObj = std::move(info);
  return read;
}

// Replaces the EXIF section or adds one, then decodes it. sectionData must begin with the two
// length bytes, since DecodeExif expects "Exif" at position 2. Size is set again because a
// replaced section would keep the old one.
bool TimgData::ProcessExifSection(std::string sectionData) {
  if (FExifIndex >= 0)
    FSections[static_cast<std::size_t>(FExifIndex)].Data = std::move(sectionData);
  else
    FExifIndex = AddSection(0xE1, std::move(sectionData));
  tSection& section = FSections[static_cast<std::size_t>(FExifIndex)];
  section.Size = static_cast<std::int32_t>(section.Data.size());
  DecodeExif(section.Data);
  return HasExif();
}

bool TimgData::ProcessIptcSection(std::string sectionData) {
  if (FIptcIndex >= 0)
    FSections[static_cast<std::size_t>(FIptcIndex)].Data = std::move(sectionData);
  else
    FIptcIndex = AddSection(0xED, std::move(sectionData));
  tSection& section = FSections[static_cast<std::size_t>(FIptcIndex)];
  section.Size = static_cast<std::int32_t>(section.Data.size());
  FIptcObj->Parse(section.Data);
  return HasIptc();
}

void TimgData::DecodeExif(const std::string& data) {
  // Dropped first, so a wrong header leaves no tags of an earlier block behind.
  FExifObj.reset();
  if (data.size() < 6 || data.compare(2, 4, "Exif") != 0) {
    ErrStr = "Incorrect Exif header";
    return;
  }
  if (data.size() < 16 || !IsByteOrderMark(std::string_view(data).substr(8, 2))) {
    ErrStr = "Invalid Exif alignment marker";
    return;
  }
  // The byte order stands at 8 and the directory offset at 12. At least 16 bytes are present, so
  // the Get32 outside the try block cannot raise. The object works on its own copy of the bytes.
  auto info = std::unique_ptr<TImageInfo>(NewObject<TImageInfo>(data, data[8] == 'M', 8, false));
  std::uint32_t offset = info->Get32(12);
  // An offset of 0 is taken as 8, right behind the 8-byte TIFF header, which is block position 16.
  if (offset == 0) offset = 8;
  try {
    info->ReadFirstDirectory(offset);
  } catch (const EExifError& e) {
    ErrStr = e.Message();
  }
  info->DeriveFocalLength35mm();
  if (!info->ErrStr.empty()) ErrStr = info->ErrStr;
  FExifObj = std::move(info);
}

std::string TimgData::ExtractPreview() const {
  if (!ExifSection() || !FExifObj) return {};
  const std::string_view thumbnail = FExifObj->ThumbnailFromSecondDirectory();
  if (!thumbnail.empty()) return std::string(thumbnail);

  // Without a usable link to it, the preview is looked for after the first directory.
  if (FExifObj->NextIFDOffset <= 21 || FExifObj->NextIFDRemaining <= 256) return {};
  const std::string& block = FExifObj->Block();
  const std::size_t from = FExifObj->TiffBase() + FExifObj->NextIFDOffset;
  // A JPEG that opens with a quantization table (DB) is looked for through the whole rest of the
  // block, and only then one that opens with a Huffman table (C4).
  std::size_t start = block.find("\xFF\xD8\xFF\xDB", from);
  if (start == std::string::npos) start = block.find("\xFF\xD8\xFF\xC4", from);
  if (start == std::string::npos) return {};
  const std::size_t end = block.find("\xFF\xD9", start);
  if (end == std::string::npos) return {};
  // The 2 takes in the end marker itself: start 500 and end 4000 give 3502 bytes.
  return block.substr(start, end + 2 - start);
}

bool TimgData::HasExif() const { return FExifObj && FExifObj->Count() > 0; }

bool TimgData::HasIptc() const { return FIptcObj->HasData(); }

const tSection* TimgData::Section(int index) const {
  // A negative index means that there is no such section. The pointer holds until a section is
  // added or Reset runs.
  return index < 0 ? nullptr : &FSections[static_cast<std::size_t>(index)];
}

int TimgData::AddSection(std::uint8_t marker, std::string data) {
  tSection section;
  section.Marker = marker;
  section.Size = static_cast<std::int32_t>(data.size());
  section.Data = std::move(data);
  FSections.push_back(std::move(section));
  // Callers keep an index and not a pointer, because a growing vector moves its elements.
  return static_cast<int>(FSections.size()) - 1;
}
