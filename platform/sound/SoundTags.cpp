/*
 * Reads both tag kinds of an MPEG file into one map, keyed by kind and field name, and answers
 * lookups from that map without going back to the file. Read empties the map first and fills it
 * only after the audio has been recognised, so a failed Read leaves no fields of an earlier file.
 */
#include "platform/sound/SoundTags.h"

#include "platform/StringConv.h"
#include "platform/sound/SoundFile.h"

#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <mpegproperties.h>
#include <tfilestream.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// TagLib decodes ID3v1 texts as Latin-1, which gives each stored byte back
// unchanged; they are then taken as the program takes any text of the
// Windows era.
std::string StoredText(const TagLib::String& text) {
  const TagLib::ByteVector bytes = text.data(TagLib::String::Latin1);
  return AnsiToUtf8(std::string_view(bytes.data(), bytes.size()));
}

// True asks for UTF-8; false would give Latin-1.
std::string Utf8Text(const TagLib::String& text) { return text.to8Bit(true); }

}  // namespace

bool TSoundTagFields::Read(const std::string& FileName) {
  FFields.clear();
  try {
    // Read-only: the file is never written, and may not be writable. Only a
    // regular file: the stream takes (and closes) a descriptor of its own.
    TSoundFile checked(FileName);
    // CLOEXEC keeps the duplicate out of programs this process starts.
    const int descriptor = ::fcntl(checked.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) return false;
    TagLib::FileStream stream(descriptor, true);
    if (!stream.isOpen()) {
      ::close(descriptor);
      return false;
    }
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Fast);
    const TagLib::MPEG::Properties* properties = file.audioProperties();
    if (!file.isValid() || properties == nullptr || properties->sampleRate() <= 0) return false;

    if (file.hasID3v1Tag()) {
      // False tells TagLib not to create a missing tag.
      if (const TagLib::ID3v1::Tag* tag = file.ID3v1Tag(false)) {
        FFields[{KindID3v1, "TITLE"}] = StoredText(tag->title());
        FFields[{KindID3v1, "ARTIST"}] = StoredText(tag->artist());
        FFields[{KindID3v1, "ALBUM"}] = StoredText(tag->album());
        // TagLib answers 0 for a missing year.
        FFields[{KindID3v1, "YEAR"}] = tag->year() != 0 ? std::to_string(tag->year()) : std::string();
        FFields[{KindID3v1, "COMMENT"}] = StoredText(tag->comment());
        FFields[{KindID3v1, "GENRE"}] = std::to_string(tag->genreNumber());
      }
    }
    if (file.hasID3v2Tag()) {
      if (const TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false)) {
        // Stores no entry for an empty value, so its lookup answers false; the ID3v1 part stores
        // empty values too.
        auto put = [&](const char* name, const std::string& value) {
          if (!value.empty()) FFields[{KindID3v2, name}] = value;
        };
        put("TITLE", Utf8Text(tag->title()));
        put("ARTIST", Utf8Text(tag->artist()));
        put("ALBUM", Utf8Text(tag->album()));
        put("YEAR", tag->year() != 0 ? std::to_string(tag->year()) : std::string());
        put("COMMENT", Utf8Text(tag->comment()));
        put("GENRE", Utf8Text(tag->genre()));
      }
    }
    return true;
  } catch (...) {
    // The exception may come after some fields were stored.
    FFields.clear();
    return false;
  }
}

bool TSoundTagFields::FSOUND_Stream_FindTagField(std::int32_t Kind, const std::string& Name, const char*& Value,
                                                 std::int32_t& Length) const {
  const auto found = FFields.find({Kind, Name});
  if (found == FFields.end()) return false;
  // The pointer leads into the map's own string, so it holds only until the next Read or the end
  // of this object. The text "Abba" gives a Length of 5, an empty one 1.
  Value = found->second.c_str();
  Length = static_cast<std::int32_t>(found->second.size() + 1);
  return true;
}
