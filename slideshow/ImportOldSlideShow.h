#pragma once
// Import of slideshow files of the older generation: the same container and
// file type 1281 as documents, versions below 768, but one list of pictures
// with their captions, sounds, durations and transitions, and the show's
// settings in chunks of their own. Each picture becomes a
// TPicTextSoundCompositeSlideShowObject of a new document. Nothing is ever
// written in the old form: an imported document saves as today's version.
//
// Old chunks (values: int32, one-byte Boolean, byte, string with int32
// length, colour as int32 with system colours, font as the container's font
// value, extended as the 10-byte floating-point value):
//   256 the show's settings, a longer form from version 512 on (see the source)
//   257 int32 count, per picture: file name, caption, Active, ScaleToLayout,
//       KeepAspect, a Boolean, ShowCaption, background colour
//   258 int32 count, per picture of 257 in order: caption alignment, caption
//       mode, caption rectangle (4 extended), caption style, effect colour, a
//       colour, font, an int32, duration, transition index, keywords, sound
//       file, sound mode, two Booleans, picture alignment, picture rectangle
//       (4 extended), auto-position
//   261 int32 picture index, old transition name
//   274 InfoText1, InfoText2, an int32, int32 size, that many bytes of info data
//   275 InfoText3
// Every other chunk is skipped.
//
// Counts and lengths are checked against the end of their chunk before
// anything is made; damage (a value past its chunk, a count beyond it, a
// non-finite rectangle edge, details for more pictures than the list holds,
// a transition for a picture that does not exist) ends the import with 4.
// Main thread only.

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/OwnedObject.h"

#include <cstdint>
#include <functional>
#include <string>

class TSlideShow;

// What the import answers.
inline constexpr std::int32_t OldSlideShowImported = 0;
inline constexpr std::int32_t OldSlideShowWrongFileType = 3;
inline constexpr std::int32_t OldSlideShowDamaged = 4;

// The settings class a player class names (its class function); nil for
// none. The player core knows it; the import gets it from its caller.
using TPlayerSettingsClassOf = std::function<const TClass*(const TClass* playerClass)>;

// Makes a new document in show, sets its file name and fills it from the
// file. 0 on success, 3 for a file of another type (show then stays empty),
// 4 when the file cannot be read or is damaged. The caller owns show in every
// case and drops it on failure.
std::int32_t ImportOldSlideShow(const std::string& fileName, TOwnedObject<TSlideShow>& show,
                                const TPlayerSettingsClassOf& playerSettingsClass = {});

// The same into a new document the caller made (the opener's).
std::int32_t ImportOldSlideShowInto(const std::string& fileName, TSlideShow* show,
                                    const TPlayerSettingsClassOf& playerSettingsClass = {});

// Reads an open container of the older format into show.
std::int32_t ReadOldSlideShow(TOrvStreamWinTypes* stream, TSlideShow* show,
                              const TPlayerSettingsClassOf& playerSettingsClass = {});
