#pragma once
// The IPTC data of a JPEG picture: the IIM datasets inside the Photoshop
// resource block (resource 0x0404) of its APP13 segment, as a list of named
// tags.
//
// Each reader parses with its own state, so blocks may be parsed in several
// threads at once. Texts are UTF-8 in memory: the datasets are taken as
// UTF-8 when they are valid UTF-8 (which is what the coded character set
// 1:90 "ESC % G" declares), otherwise as Windows-1252.

#include <string>
#include <string_view>
#include <vector>

#include "framework/vcl/Object.h"
#include "pictures/ExifTags.h"

class TimgData;

// The 49 datasets the reader knows: record, dataset number (Tag), name,
// description and maximum size.
const TTagTable& IPTCTagTable();

class TIPTCdata : public TObject {
  BV_CLASS(TIPTCdata, TObject)
 public:
  explicit TIPTCdata(TimgData* parent = nullptr) : FParent(parent) {}

  // Index of the first tag of that name (any letter case), -1 when none.
  virtual int FindTag(std::string_view name) const;
  // Deletes the first tag of that name; the later ones move up.
  virtual void RemoveTag(std::string_view name);
  // Sets the value of the tag of that name, or appends a tag from the
  // dataset table; the tag's index, -1 when the name is in neither.
  virtual int SetTag(std::string_view name, std::string_view value);
  // Like SetTag, but an existing tag gets "," and the value appended.
  virtual int AppendTag(std::string_view name, std::string_view value);
  // AppendTag for the repeatable datasets (2:20, 2:25), SetTag for the rest.
  virtual int WriteTag(std::string_view name, std::string_view value);
  virtual std::string ReadTag(std::string_view name, std::string_view defaultValue) const;
  // Reads the file's JPEG segments and parses its IPTC segment; true when
  // at least one tag resulted.
  virtual bool ReadFile(const std::string& fileName);

  int Count() const { return static_cast<int>(FTags.size()); }
  // A copy of the tag; an empty entry for an index out of range.
  TTagEntry GetTag(int index) const;
  const std::vector<TTagEntry>& Tags() const { return FTags; }
  void Clear() { FTags.clear(); }
  bool HasData() const { return !FTags.empty(); }
  TimgData* Parent() const { return FParent; }

  // Clears the tags and parses an APP13 segment's data (its two length bytes
  // first). Bad or truncated data ends the parsing; nothing is raised.
  void Parse(std::string_view segmentData);

 private:
  void ParseDatasets(std::string_view datasets);
  void AddDataset(int record, int dataset, std::string_view value);

  TimgData* FParent;
  std::vector<TTagEntry> FTags;
};
