/*
 * Reads the ID3 fields of an MP3 file into categories of tags and moves that tree to and from a
 * stream. Read opens the file in an offline sound object, fetches the fields by name and builds
 * one category per requested kind, under a lock shared by the process. Saving and loading descend
 * from the category list through the categories to their tags, one sub-chunk per level. Both list
 * levels load through LoadSoundTagList, which keeps damaged elements and reports them in its
 * result.
 */
#include "pictures/SoundTagData.h"

#include "framework/FilenameTools.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/OfflineSound.h"
#include "platform/StringConv.h"
#include "platform/sound/SoundTags.h"

#include <array>
#include <charconv>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

// The position is the genre number stored in the tag, so an insertion or a swap would rename
// genres. "none" has to stay last, at index 126, where NoGenre points. With fewer strings than
// GenreCount the array would still compile, but would end in null pointers. The names also go into
// saved tags as text, so a new spelling would differ from those already stored.
constexpr std::array<const char*, TSoundTagData::GenreCount> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age",
    "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska",
    "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion",
    "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock",
    "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic",
    "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro",
    "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob",
    "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech",
    "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire",
    "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle",
    "Duet", "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall", "none"};

// The fields asked for, in this order, under these names; the tag-field call
// takes them in upper case.
constexpr std::array<const char*, 6> kSoundTagFieldNames = {"Title", "Artist", "Album", "Year", "Comment", "Genre"};

// The rate of the tag reader's sound system: its default one. Nothing is mixed.
constexpr int kTagReaderMixRate = 44100;

// One tag read at a time in the whole process.
std::mutex& SoundTagReaderLock() {
  // A local static is created on the first call, and the language makes that creation thread-safe.
  static std::mutex lock;
  return lock;
}

// The genre of an ID3v1 tag from its stored number as text; none for a text
// that is no decimal number.
std::optional<std::string> ID3v1GenreName(const std::string& text) {
  // Only leading spaces are skipped: " 17" becomes "Rock", while "17 " is refused below for its
  // trailing space.
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
  if (*first == '+') ++first;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(first, last, number);
  // The number must reach the end of the text and fit 64 bits. "17a" therefore gives no genre at
  // all, whereas "200" is a valid number outside the table and gives the name "none".
  if (error != std::errc() || end != last) return std::nullopt;
  return TSoundTagData::GenreName(number >= 0 && number < TSoundTagData::NoGenre ? static_cast<int>(number)
                                                                                  : TSoundTagData::NoGenre);
}

// Reads a stored list: its count, then each element's block. An element is
// appended after its reading, also when that failed; the list stops at the
// end of its block and at an element that could not even be opened (the
// stream did not move), so a forged count cannot make it loop on.
template <class Element, class Add>
bool LoadSoundTagList(IOrvStream* S, Add&& add) {
  bool complete = true;
  ReadInSubChunk(S, [&](std::int64_t end) {
    // A count of zero or less reads no elements and still counts as complete.
    const std::int32_t count = S->GetInteger();
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int64_t start = S->GetPosition();
      // Reaching the end of the block here means that the count promised more elements than are
      // stored, so the result is false although those read so far stay in the list.
      if (start >= end) {
        complete = false;
        break;
      }
      TOwnedObject<Element> element(NewObject<Element>());
      bool read = false;
      // Caught per element, so that a damaged one does not discard its neighbours; the loop goes
      // on as long as the stream has moved.
      try {
        read = element->LoadFromStream(S);
      } catch (...) {
        read = false;
      }
      // The list behind add takes over the element, hence the release; until then the owner frees
      // it if something raises.
      add(element.release());
      complete = complete && read;
      if (S->GetPosition() <= start) break;
    }
  });
  return complete;
}

}  // namespace

// --- TFMODSoundTag ---

void TFMODSoundTag::SaveToStream(IOrvStream* S) {
  WriteInSubChunk(S, [&] {
    S->WriteString(Name);
    S->WriteString(Value);
    S->WriteInteger(Kind);  // the 4 raw bytes of a little-endian int32
  });
}

bool TFMODSoundTag::LoadFromStream(IOrvStream* S) {
  ReadInSubChunk(S, [&](std::int64_t end) {
    Name = S->GetString();
    Value = S->GetString();
    // Keeps the integer from being read out of the bytes that follow this tag's block. Name and
    // Value are already set by then, so a new tag that fails here keeps both, with Kind at its
    // default.
    if (end - S->GetPosition() < 4) throw EOrvError(orvReadError);
    Kind = S->GetInteger();
  });
  return true;
}

// --- TFMODSoundTags ---

void TFMODSoundTags::SaveToStream(IOrvStream* S) {
  WriteInSubChunk(S, [&] {
    S->WriteInteger(GetCount());
    for (int i = 0; i < GetCount(); ++i) GetTag(i)->SaveToStream(S);
  });
}

bool TFMODSoundTags::LoadFromStream(IOrvStream* S) {
  return LoadSoundTagList<TFMODSoundTag>(S, [&](TFMODSoundTag* tag) { Add(tag); });
}

// --- TFMODSoundTagCategory ---

TFMODSoundTagCategory::TFMODSoundTagCategory() : Tags(NewObject<TFMODSoundTags>()) {}

TFMODSoundTagCategory::TFMODSoundTagCategory(std::string name) : TFMODSoundTagCategory() { Name = std::move(name); }

void TFMODSoundTagCategory::SaveToStream(IOrvStream* S) {
  WriteInSubChunk(S, [&] {
    S->WriteString(Name);
    Tags->SaveToStream(S);
  });
}

bool TFMODSoundTagCategory::LoadFromStream(IOrvStream* S) {
  bool read = false;
  ReadInSubChunk(S, [&](std::int64_t) {
    Name = S->GetString();
    read = Tags->LoadFromStream(S);
  });
  // When the tag list is merely incomplete, the category reports false but keeps its name and the
  // tags that were read.
  return read;
}

// --- TFModSoundTagCategories ---

void TFModSoundTagCategories::SaveToStream(IOrvStream* S) {
  WriteInSubChunk(S, [&] {
    S->WriteInteger(GetCount());
    for (int i = 0; i < GetCount(); ++i) GetSoundTagCategory(i)->SaveToStream(S);
  });
}

bool TFModSoundTagCategories::LoadFromStream(IOrvStream* S) {
  return LoadSoundTagList<TFMODSoundTagCategory>(S, [&](TFMODSoundTagCategory* category) { Add(category); });
}

// --- TSoundTagData ---

TSoundTagData::TSoundTagData() : Categories(NewObject<TFModSoundTagCategories>()) {}

std::string TSoundTagData::GenreName(int Index) {
  if (Index < 0 || Index >= GenreCount) Index = NoGenre;
  return kGenreNames[static_cast<std::size_t>(Index)];
}

bool TSoundTagData::Read(const std::string& FileName, const std::string& /*DllPath*/,
                         const std::vector<std::uint8_t>& Kinds) {
  const std::lock_guard<std::mutex> guard(SoundTagReaderLock());
  // Compared in upper case, so ".mp3" and ".Mp3" pass as well.
  if (UpperCase(ExtractFileExt(FileName)) != ".MP3") return false;
  try {
    TOfflineSound sound;
    if (!sound.Init(kTagReaderMixRate) || !sound.Open(FileName, false)) return false;
    // The stream's tag fields; a song has none.
    TSoundTagFields fields;
    if (sound.Stream != 0) fields.Read(sound.Library.GetStreamFileName(sound.Stream));
    // Emptied only after the file has been opened and its fields read, so that a failure up to
    // here leaves the earlier categories in place.
    Categories->Clear();
    for (const std::uint8_t kindByte : Kinds) {
      // The byte is a selector, not a kind constant: 1 selects KindID3v2, whose value is 2, and a
      // byte of 2 selects KindID3v1.
      const std::int32_t kind = kindByte == 1 ? TFMODSoundTag::KindID3v2 : TFMODSoundTag::KindID3v1;
      TOwnedObject<TFMODSoundTagCategory> category(
          NewObject<TFMODSoundTagCategory>(kind == TFMODSoundTag::KindID3v2 ? "ID3v2" : "ID3v1"));
      for (const char* name : kSoundTagFieldNames) {
        const char* value = nullptr;
        std::int32_t length = 0;
        if (!fields.FSOUND_Stream_FindTagField(kind, UpperCase(name), value, length)) continue;
        // The length includes one closing byte, which is cut off: a length of 5 gives the 4
        // characters of "Rock". A null value or a length below 2 gives an empty text, and the tag
        // is still added unless it is an ID3v1 genre.
        std::string text = value != nullptr && length >= 2 ? std::string(value, static_cast<std::size_t>(length - 1))
                                                           : std::string();
        if (kind == TFMODSoundTag::KindID3v1 && std::string_view(name) == "Genre") {
          std::optional<std::string> genre = ID3v1GenreName(text);
          // The category under construction is freed with its owner here, while those already
          // added to Categories remain. An empty genre text ends here too.
          if (!genre) return false;
          text = std::move(*genre);
        }
        category->Tags->Add(NewObject<TFMODSoundTag>(name, std::move(text), kind));
      }
      Categories->Add(category.release());
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TSoundTagData::SaveToStream(IOrvStream* S) {
  try {
    Categories->SaveToStream(S);
    return true;
  } catch (...) {
    return false;
  }
}

bool TSoundTagData::LoadFromStream(IOrvStream* S) {
  // Elements are appended as they are read, so after a result of false the list may hold part of
  // the stored categories.
  Categories->Clear();
  try {
    return Categories->LoadFromStream(S);
  } catch (...) {
    return false;
  }
}
