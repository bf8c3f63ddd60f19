/*
 * Turns an IPTC block into a list of tags and edits that list by name. Parse empties the list and
 * locates the datasets, inside Photoshop image resources or by scanning the bare segment;
 * ParseDatasets cuts them into record, number and value, and AddDataset makes tags of them with
 * the help of a fixed table. The editing methods find tags in the same list by name, ignoring
 * case, and take the numbers and description of a new tag from that table.
 */
#include "pictures/IPTCdata.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "framework/vcl/ByteCursor.h"
#include "pictures/ExifImgData.h"
#include "platform/StringConv.h"

namespace {

// Size is only carried into the tag; values are not cut to it here.
struct TDatasetDef {
  int Record;
  int Dataset;
  const char* Name;
  const char* Desc;
  int Size;
};

// Names must differ in more than case, as FindDatasetByName answers the first match. AddDataset
// drops the row named "SKIP", so renaming it would make the record version appear as a tag.
constexpr TDatasetDef kDatasets[] = {
    {2, 0, "SKIP", "Record Version", 64},
    {2, 3, "ObjectType", "Object Type Ref", 67},
    {2, 4, "ObjectAttr", "Object Attribute Ref", 67},
    {2, 5, "ObjectName", "Object name", 64},
    {2, 7, "EditStatus", "Edit Status", 64},
    {2, 8, "EditorialUpdate", "Editorial Update", 2},
    {2, 10, "Urgency", "Urgency", 1},
    {2, 12, "SubRef", "Subject Reference", 236},
    {2, 15, "Category", "Category", 3},
    {2, 20, "SuppCategory", "Supplemental category", 32},
    {2, 22, "FixtureID", "Fixture ID", 32},
    {2, 25, "Keywords", "Keywords", 64},
    {2, 26, "ContentLocCode", "Content Location Code", 3},
    {2, 27, "ContentLocName", "Content Location Name", 64},
    {2, 30, "ReleaseDate", "Release Date", 8},
    {2, 35, "ReleaseTime", "Release Time", 11},
    {2, 37, "ExpireDate", "Expiration Date", 8},
    {2, 38, "ExpireTime", "Expiration Time", 11},
    {2, 40, "SpecialInstru", "Special Instructions", 256},
    {2, 42, "ActionAdvised", "Action Advised", 2},
    {2, 45, "RefService", "Reference Service", 10},
    {2, 47, "RefDate", "Reference Date", 8},
    {2, 50, "RefNumber", "Reference Number", 8},
    {2, 55, "DateCreated", "Date created", 8},
    {2, 60, "TimeCreated", "Time created", 11},
    {2, 62, "DigitizeDate", "Digital Creation Date", 8},
    {2, 63, "DigitizeTime", "Digital Creation Time", 11},
    {2, 65, "OriginatingProgram", "Originating Program", 32},
    {2, 70, "ProgramVersion", "Program version", 10},
    {2, 75, "ObjectCycle", "Object Cycle", 1},
    {2, 80, "ByLine", "ByLine", 32},
    {2, 85, "ByLineTitle", "ByLine Title", 32},
    {2, 90, "City", "City", 32},
    {2, 92, "SubLocation", "Sublocation", 32},
    {2, 95, "State", "Province/State", 32},
    {2, 100, "LocationCode", "Country/Primary Location Code", 3},
    {2, 101, "LocationName", "Country/Primary Location Name", 64},
    {2, 103, "TransmissionRef", "Original Transmission Reference", 32},
    {2, 105, "ImageHeadline", "Image headline", 256},
    {2, 110, "ImageCredit", "Image credit", 32},
    {2, 115, "Source", "Source", 32},
    {2, 116, "Copyright", "Copyright Notice", 128},
    {2, 118, "Contact", "Contact", 128},
    {2, 120, "ImageCaption", "Image caption", 2000},
    {2, 122, "ImageCaptionWriter", "Image caption writer", 32},
    {2, 130, "ImageType", "Image type", 2},
    {2, 131, "Orientation", "Image Orientation", 1},
    {2, 135, "LangID", "Language ID", 3},
    {8, 10, "Subfile", "Subfile", 2},
};

constexpr std::uint16_t kIptcResource = 0x0404;
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The datasets whose values are joined in one tag instead of replacing each other: supplemental
// categories and keywords.
bool IsRepeatable(int record, int dataset) { return record == 2 && (dataset == 20 || dataset == 25); }

const TTagEntry* FindDataset(int record, int dataset) {
  for (const TTagEntry& row : IPTCTagTable())
    if (row.IptcRecord == record && row.Tag == dataset) return &row;
  return nullptr;
}

const TTagEntry* FindDatasetByName(std::string_view name) {
  const std::string lower = LowerCase(name);
  for (const TTagEntry& row : IPTCTagTable())
    if (LowerCase(row.Name) == lower) return &row;
  return nullptr;
}

// The image resources that Photoshop and its kin write: a signature, an id,
// a Pascal name padded to an even length, a 32-bit size and the data, padded
// to an even length. Answers the data of every IPTC resource, cut to the
// bytes there are.
std::vector<std::string_view> IptcResources(std::string_view resources) {
  static constexpr std::string_view signatures[] = {"8BIM", "PHUT", "AgHg", "DCSR", "MeSa"};
  std::vector<std::string_view> found;
  TByteCursor in(resources, "IPTC");
  // The shortest header has an empty name: 4 bytes signature, 2 id, 1 name length, 1 padding, 4
  // size.
  while (in.Remaining() >= 12) {
    const std::string_view signature = AsText(in.ReadBytes(4));
    // An unknown signature means the walk has lost its place or reached the end; what was found
    // before it still counts.
    if (std::find(std::begin(signatures), std::end(signatures), signature) == std::end(signatures)) break;
    const std::uint16_t id = in.ReadBE<std::uint16_t>();
    const std::uint8_t nameLength = in.ReadByte();
    // An empty name gets 1 padding byte (1 + 0 + 1 = 2), a name of 3 none (1 + 3 = 4).
    const std::uint64_t namePadding = (nameLength + 1) & 1;  // the length byte and the name take an even count
    // The 4 covers the size field read next, so that a cut header ends the walk instead of
    // raising.
    if (!in.Has(nameLength + namePadding + 4)) break;
    in.Skip(nameLength + namePadding);
    const std::uint32_t size = in.ReadBE<std::uint32_t>();
    const bool whole = in.Has(size);
    const std::string_view data = AsText(in.ReadBytes(whole ? size : in.Remaining()));
    if (id == kIptcResource && signature == "8BIM") found.push_back(data);
    if (!whole) break;
    // The last resource may come without its padding byte.
    if ((size & 1) != 0 && !in.AtEnd()) in.Skip(1);
  }
  return found;
}

}  // namespace

const TTagTable& IPTCTagTable() {
  // Built on the first call and constant from then on, so the row pointers the lookups hand out
  // stay valid.
  static const TTagTable table = [] {
    TTagTable rows;
    for (const TDatasetDef& def : kDatasets) {
      TTagEntry row;
      row.TableId = ttIPTC;
      row.IptcRecord = static_cast<std::uint16_t>(def.Record);
      row.Tag = static_cast<std::uint16_t>(def.Dataset);
      row.Name = def.Name;
      row.Desc = def.Desc;
      row.Size = def.Size;
      rows.push_back(std::move(row));
    }
    return rows;
  }();
  return table;
}

// Answers the first match. Parsing can leave several tags of one name, and the methods built on
// this one then touch only the first.
int TIPTCdata::FindTag(std::string_view name) const {
  for (std::size_t i = 0; i < FTags.size(); ++i)
    if (SameText(FTags[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void TIPTCdata::RemoveTag(std::string_view name) {
  const int index = FindTag(name);
  if (index >= 0) FTags.erase(FTags.begin() + index);
}

int TIPTCdata::SetTag(std::string_view name, std::string_view value) {
  const int index = FindTag(name);
  if (index >= 0) {
    FTags[static_cast<std::size_t>(index)].Data = std::string(value);
    return index;
  }
  const TTagEntry* row = FindDatasetByName(name);
  // A name outside the table adds nothing. A "Custom_" tag from a parsed file can thus be changed
  // but not created here.
  if (!row) return -1;
  TTagEntry tag = *row;
  tag.Data = std::string(value);
  FTags.push_back(std::move(tag));
  return Count() - 1;
}

int TIPTCdata::AppendTag(std::string_view name, std::string_view value) {
  const int index = FindTag(name);
  // The first value goes in without a comma: "sea", then "sky" gives "sea,sky".
  if (index < 0) return SetTag(name, value);
  TTagEntry& tag = FTags[static_cast<std::size_t>(index)];
  tag.Data += ",";
  tag.Data += value;
  return index;
}

// Writing "Keywords" twice collects both values, writing "City" twice keeps the second.
int TIPTCdata::WriteTag(std::string_view name, std::string_view value) {
  const TTagEntry* row = FindDatasetByName(name);
  if (row && IsRepeatable(row->IptcRecord, row->Tag)) return AppendTag(name, value);
  return SetTag(name, value);
}

std::string TIPTCdata::ReadTag(std::string_view name, std::string_view defaultValue) const {
  const int index = FindTag(name);
  return index < 0 ? std::string(defaultValue) : FTags[static_cast<std::size_t>(index)].Data;
}

bool TIPTCdata::ReadFile(const std::string& fileName) {
  Clear();
  TimgData data;
  data.ReadMetadataFile(fileName);
  // The tags take copies of the values, so they outlive the local reader.
  if (const tSection* section = data.IptcSection()) Parse(section->Data);
  return HasData();
}

TTagEntry TIPTCdata::GetTag(int index) const {
  if (index < 0 || index >= Count()) return {};
  return FTags[static_cast<std::size_t>(index)];
}

void TIPTCdata::Parse(std::string_view segmentData) {
  Clear();
  const std::size_t signature = segmentData.find(kPhotoshopSignature);
  if (signature != std::string_view::npos) {
    // std::size counts the literal's closing zero: 14 - 1 = 13 characters to step over.
    std::size_t pos = signature + std::size(kPhotoshopSignature) - 1;
    if (pos < segmentData.size() && segmentData[pos] == '\0') ++pos;
    // Several IPTC resources add up in one list, since ParseDatasets does not clear it.
    for (std::string_view resource : IptcResources(segmentData.substr(pos))) ParseDatasets(resource);
    // A segment with the signature is never scanned as bare datasets, even if it held no IPTC
    // resource.
    return;
  }
  // No resource block: the datasets may stand in the segment themselves.
  for (std::size_t pos = 12; pos + 1 < segmentData.size(); ++pos) {
    // The marker byte alone could be part of other data, so a record number that AddDataset keeps
    // must follow it. The first such place is taken as the start.
    if (segmentData[pos] == 0x1C && (segmentData[pos + 1] == 2 || segmentData[pos + 1] == 8)) {
      ParseDatasets(segmentData.substr(pos));
      return;
    }
  }
}

void TIPTCdata::ParseDatasets(std::string_view datasets) {
  TByteCursor in(datasets, "IPTC");
  // Five bytes are the marker, record, dataset and 16-bit length; the first byte that is no marker
  // ends the list.
  while (in.Remaining() >= 5 && in.Rest().front() == 0x1C) {
    in.Skip(1);
    const int record = in.ReadByte();
    const int dataset = in.ReadByte();
    std::uint64_t length = in.ReadBE<std::uint16_t>();
    if (length & 0x8000) {
      // Extended dataset: the low bits give the number of length bytes.
      const std::uint64_t lengthBytes = length & 0x7FFF;
      // At most 4 length bytes are accepted; otherwise parsing stops and the tags read so far
      // stay.
      if (lengthBytes == 0 || lengthBytes > 4 || !in.Has(lengthBytes)) return;
      length = 0;
      // Most significant byte first: a length field of 0x8004 followed by 00 01 00 00 gives 65536.
      for (std::uint8_t byte : in.ReadBytes(lengthBytes)) length = length << 8 | byte;
    }
    // A dataset cut short by the end of the block keeps what is there.
    const bool whole = in.Has(length);
    AddDataset(record, dataset, AsText(in.ReadBytes(whole ? length : in.Remaining())));
    if (!whole) return;
  }
}

void TIPTCdata::AddDataset(int record, int dataset, std::string_view value) {
  if (record != 2 && record != 8) return;  // the envelope (1:90, the character set, included) and the rest
  const TTagEntry* row = FindDataset(record, dataset);
  if (row && row->Name == "SKIP") return;
  const std::string text = AnsiToUtf8(value);
  // Both repeatable datasets must stay in kDatasets, because row is used here without a null
  // check.
  if (IsRepeatable(record, dataset)) {
    AppendTag(row->Name, text);
    return;
  }
  TTagEntry tag;
  if (row) {
    tag = *row;
  } else {
    tag.TableId = ttIPTC;
    tag.IptcRecord = static_cast<std::uint16_t>(record);
    tag.Tag = static_cast<std::uint16_t>(dataset);
    // Dataset 200 becomes "Custom_200" in either record, so only IptcRecord tells the two apart.
    tag.Name = "Custom_" + std::to_string(dataset);
    tag.Desc = tag.Name;
    tag.Size = 64;
  }
  tag.Data = text;
  // The bytes before conversion; the joined datasets, which returned above, get none.
  tag.Raw = std::string(value);
  // Added without looking for the name: a second "City" dataset becomes a second tag, where SetTag
  // would overwrite the first.
  FTags.push_back(std::move(tag));
}
