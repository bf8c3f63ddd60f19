#pragma once
// Which kinds of files the browser lists: all files, pictures, sounds and
// the user's own extensions, as a bit set; and two string helpers the
// browser's command-line parser uses.

#include "framework/Properties.h"
#include "framework/vcl/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The bits of TFileKindProperties::Kinds.
inline constexpr std::uint8_t fkAllFiles = 1;
inline constexpr std::uint8_t fkPictureFiles = 2;
inline constexpr std::uint8_t fkSoundFiles = 4;
inline constexpr std::uint8_t fkOwnExtensions = 8;

class TFileKindProperties : public TProperties {
  BV_CLASS(TFileKindProperties, TProperties)
public:
  TFileKindProperties() = default;

  // The base's frame names, then "TPropertiesFileKindEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // One sub-chunk: Kinds as one raw byte, then OwnExtensions.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // A new list of the masks the kinds stand for: "*.*" alone with
  // fkAllFiles; else the own extensions (the text after the last "." of each
  // ";"-separated part, empty parts left out), then the extensions the
  // picture objects open (the picture list, movies included), then the sound
  // extensions (upper case, sorted, each once).
  std::unique_ptr<TStringList> GetFileMasks(std::uint8_t kinds);

  std::uint8_t Kinds = fkPictureFiles | fkSoundFiles;
  // ";"-separated masks or extensions, such as "*.jpg;*.bmp".
  std::string OwnExtensions;
};

extern const char* const PropertiesFileKindEditorFrameName;  // "TPropertiesFileKindEditorFrame"

// 1-based position of the last occurrence of sub in text; 0 when there is
// none (and for an empty sub).
int LastPos(std::string_view sub, std::string_view text);
// Searches sub in the tail of text from start (1-based; below 1 counts as 1),
// with the tail's letters a to z upper-cased and sub taken as it is. 0 when
// there is no match, else the match's position in the tail plus start plus
// 1 (two more than its position in the whole text), which the command-line
// parser relies on.
int PosFrom(std::string_view sub, std::string_view text, int start);

// The program-wide list's instance, added under "Grundeinstellungen" (owned
// by the list) when there is none; the browser application calls it.
TFileKindProperties* RegisterFileKindProperties();
