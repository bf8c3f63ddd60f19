#pragma once
// The ID3 tags of an MP3 file, grouped in categories: "ID3v1" holds the
// fields of kind 1, "ID3v2" those of kind 2. The MP3 metadata container
// keeps, stores and shows them.
//
// Stored form, each level a sub-chunk inside the one above:
//   category list: Integer number of categories; each category's sub-chunk
//   category:      String Name; the tag list's sub-chunk
//   tag list:      Integer number of tags; each tag's sub-chunk
//   tag:           String Name; String Value; Kind as 4 raw bytes (int32)
// On reading, each category and tag is appended to its list after its own
// reading, also when that failed; a list's result is the conjunction of its
// elements'. A list stops at the end of its block and at an element whose
// block cannot be opened, so a forged count never makes it loop on.

#include "framework/OrvStreamInt.h"
#include "framework/vcl/ObjectList.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <string>
#include <vector>

class TFMODSoundTag : public TObject {
  BV_CLASS(TFMODSoundTag, TObject)
public:
  // Kinds.
  static constexpr std::int32_t KindID3v1 = 1;
  static constexpr std::int32_t KindID3v2 = 2;

  TFMODSoundTag() = default;
  TFMODSoundTag(std::string name, std::string value, std::int32_t kind)
      : Name(std::move(name)), Value(std::move(value)), Kind(kind) {}

  // The tag's sub-chunk. Raise on stream errors; Load answers True.
  void SaveToStream(IOrvStream* S);
  bool LoadFromStream(IOrvStream* S);

  std::string Name;
  std::string Value;
  std::int32_t Kind = KindID3v1;
};

// Owns its tags.
class TFMODSoundTags : public TObjectList {
  BV_CLASS(TFMODSoundTags, TObjectList)
public:
  int Add(TFMODSoundTag* Tag) { return TObjectList::Add(Tag); }
  TFMODSoundTag* GetTag(int Index) { return static_cast<TFMODSoundTag*>(Get(Index)); }

  // The list's sub-chunk. Save raises on stream errors; Load answers whether
  // every tag was read (see above) and raises when the list's own block fails.
  void SaveToStream(IOrvStream* S);
  bool LoadFromStream(IOrvStream* S);
};

class TFMODSoundTagCategory : public TObject {
  BV_CLASS(TFMODSoundTagCategory, TObject)
public:
  TFMODSoundTagCategory();
  explicit TFMODSoundTagCategory(std::string name);

  void SaveToStream(IOrvStream* S);
  bool LoadFromStream(IOrvStream* S);

  std::string Name;
  TOwnedObject<TFMODSoundTags> Tags;
};

// Owns its categories.
class TFModSoundTagCategories : public TObjectList {
  BV_CLASS(TFModSoundTagCategories, TObjectList)
public:
  int Add(TFMODSoundTagCategory* Category) { return TObjectList::Add(Category); }
  TFMODSoundTagCategory* GetSoundTagCategory(int Index) { return static_cast<TFMODSoundTagCategory*>(Get(Index)); }

  void SaveToStream(IOrvStream* S);
  bool LoadFromStream(IOrvStream* S);
};

class TSoundTagData : public TObject {
  BV_CLASS(TSoundTagData, TObject)
public:
  // Genre names: 0..125 the ID3v1 genre list in its common extended form,
  // and 126 "none".
  static constexpr int GenreCount = 127;
  static constexpr int NoGenre = 126;

  TSoundTagData();

  // Reads the tags of an MP3 file: for each byte of Kinds, in order, one
  // category (1 asks for the ID3v2 fields, any other byte for the ID3v1
  // fields) with a tag for each of the fields Title, Artist, Album, Year,
  // Comment and Genre the file has (SoundTags.h). An ID3v1 genre is named
  // from the genre list; a number outside 0..125 is "none". False, and the
  // categories as they were, for a file whose extension is not .mp3 or that
  // the sound library cannot open (web addresses included); False, keeping
  // the categories complete by then, for a genre that is no number. Calls are
  // serialised across the process. DllPath is kept for the callers' sake;
  // there is no library file to load.
  virtual bool Read(const std::string& FileName, const std::string& DllPath, const std::vector<std::uint8_t>& Kinds);

  // The category list's sub-chunk. False after a stream error.
  bool SaveToStream(IOrvStream* S);
  // Empties the categories, then reads them. False when any level failed.
  bool LoadFromStream(IOrvStream* S);

  // The genre name at Index; "none" outside the table.
  static std::string GenreName(int Index);

  TOwnedObject<TFModSoundTagCategories> Categories;
};
