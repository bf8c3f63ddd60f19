#pragma once
// The tag fields of a sound file as the sound library's tag-field call
// (FSOUND_Stream_FindTagField) answers them: the ID3v1 (kind 1) and ID3v2
// (kind 2) tags of MPEG audio files, read with TagLib.
//
// Fields are asked for by the upper-case names TITLE, ARTIST, ALBUM, YEAR,
// COMMENT and GENRE.
// - ID3v1: a file with the tag answers all six, empty ones included. Texts
//   are the stored bytes without the blanks and zeros that pad them, taken
//   as UTF-8 when they are valid UTF-8, else as Windows-1252 (the tag has no
//   encoding of its own). YEAR is the stored year as a number (empty when it
//   is none); GENRE is the stored genre byte as a decimal number (255: none).
// - ID3v2: a field is found when the tag has a value for it: TITLE (TIT2),
//   ARTIST (TPE1), ALBUM (TALB), YEAR (the year of the recording time),
//   COMMENT (the first comment), GENRE (TCON, with genre numbers given as
//   their names).
//
// The file is read once, by Read; the fields stay until the next Read.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

class TSoundTagFields {
public:
  // Kinds of the tag-field call.
  static constexpr std::int32_t KindID3v1 = 1;
  static constexpr std::int32_t KindID3v2 = 2;

  // Reads the tags of an MPEG audio file. False (and no fields) when the file
  // cannot be read or holds no MPEG audio frame.
  bool Read(const std::string& FileName);

  // True when the field is there: Value then points to its zero-terminated
  // UTF-8 text, which this object owns, and Length counts its bytes with the
  // closing zero. Otherwise False, and Value and Length are left alone.
  bool FSOUND_Stream_FindTagField(std::int32_t Kind, const std::string& Name, const char*& Value,
                                  std::int32_t& Length) const;

private:
  std::map<std::pair<std::int32_t, std::string>, std::string> FFields;
};
