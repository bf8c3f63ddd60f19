/*
 * Reads a slide show stored in the old chunk format into a TSlideShow. The three entry points
 * build on each other: one makes the show, the next sets the file name and opens the file, the
 * last checks the file type and walks the chunks. A reader object takes each chunk by its id and
 * converts old codes to today's values. Pictures are created by one chunk and addressed by index
 * from later ones, so the picture list has to come first. Damage is raised as an exception and
 * leaves the entry points as a result code.
 */
#include "slideshow/ImportOldSlideShow.h"

#include "framework/vcl/MemoryStream.h"
#include "pictures/SystemColors.h"
#include "slideshow/ChunkReading.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowInfoProperties.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"
#include "slideshow/ThumbnailProperties.h"
#include "slideshow/TransitionPlugin.h"
#include "slideshow/VectorText.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace {

constexpr std::int32_t OldSettingsChunk = 256;
constexpr std::int32_t OldPictureListChunk = 257;
constexpr std::int32_t OldPictureDetailsChunk = 258;
constexpr std::int32_t OldTransitionChunk = 261;
constexpr std::int32_t OldInfoChunk = 274;
constexpr std::int32_t OldInfoText3Chunk = 275;

// From this version on the settings chunk may carry a longer form; a chunk
// that ends after the transitions switch has the short form all the same.
constexpr std::int32_t OldSettingsLongFormVersion = 512;
// Up to this version chunk 258 numbers each picture's transition.
constexpr std::int32_t OldIndexedTransitionsVersion = 513;

// The fewest bytes one entry of chunks 257 and 258 can take (empty strings,
// a font stored as -1); counts are held against them before any loop.
constexpr std::int64_t OldPictureMinSize = 2 * 4 + 5 + 4;
// In reading order: two caption bytes, a rectangle of four 10-byte extendeds, the style, two
// colours, the font, three integers, two strings, the sound mode, two switches, the alignment, the
// second rectangle and the auto-position byte, together 120 bytes. A field added to or dropped
// from ReadPictureDetails changes this sum.
constexpr std::int64_t OldDetailsMinSize = 2 + 40 + 1 + 4 + 4 + 4 + 3 * 4 + 2 * 4 + 1 + 2 + 1 + 40 + 1;

[[noreturn]] void OldFileDamaged() { throw EOrvError(orvWrongFormat); }

std::int64_t OldChunkBytesLeft(TOrvStreamWinTypes* stream) { return stream->GetSize() - stream->GetPosition(); }

// A count of entries of at least entrySize bytes each, held against the
// bytes left in the chunk.
std::int32_t ReadOldCount(TOrvStreamWinTypes* stream, std::int64_t entrySize) {
  const std::int32_t count = stream->GetInteger();
  // The product is taken in 64 bits so that a huge count cannot wrap round and pass. With 17 bytes
  // per picture, a count of 10 needs at least 170 bytes left in the chunk.
  if (count < 0 || std::int64_t(count) * entrySize > OldChunkBytesLeft(stream)) OldFileDamaged();
  return count;
}

TDoubleRect ReadOldRect(TOrvStreamWinTypes* stream) {
  double edges[4];
  for (double& edge : edges) {
    edge = static_cast<double>(stream->GetExtended());
    // NaN and infinity are refused here, before AutoPositionOldRect calculates with the edges.
    if (!std::isfinite(edge)) OldFileDamaged();
  }
  return TDoubleRect{edges[0], edges[1], edges[2], edges[3]};
}

TColor32 ReadOldColor(TOrvStreamWinTypes* stream) { return ColorToColor32(stream->GetColor()); }

// The old end-of-show choices in the numbering of EndAction; -1 leaves it.
std::int32_t OldEndAction(std::uint8_t choice) {
  switch (choice) {
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
    case 5:
    case 8:
      return 3;
    default:
      // Choices 0, 1, 6, 7 and 9 become 0; from 10 upwards the caller keeps the EndAction the show
      // already has.
      return choice <= 9 ? 0 : -1;
  }
}

// Old caption alignment to the vector text's; -1 leaves it.
std::int32_t OldCaptionAlignment(std::uint8_t value) {
  switch (value) {
    case 0:
      return vtaCenter;
    case 1:
      return vtaLeft;
    case 2:
      return vtaRight;
    default:
      return -1;
  }
}

// Unlike the other conversions this one has no "leave it" result: 2, 3 and unknown modes all
// become cpBottom, so the caller sets the placement without a test.
std::uint8_t OldCaptionPlacement(std::uint8_t mode) {
  switch (mode) {
    case 0:
      return cpWholeOutput;
    case 1:
      return cpCentred;
    case 4:
      return cpBelowPicture;
    case 5:
      return cpCaptionRect;
    default:
      return cpBottom;
  }
}

std::int32_t OldCaptionStyle(std::uint8_t value) {
  switch (value) {
    case 0:
      return vtsPlain;
    case 1:
      return vtsOutlined;
    case 2:
      return vtsShadow;
    case 3:
      return vtsEmbossed;
    default:
      // -1 makes the caller keep the picture's present style.
      return -1;
  }
}

// Old picture alignment to the bitmap object's codes; -1 leaves it.
std::int32_t OldPictureAlignment(std::uint8_t value) {
  static constexpr std::uint8_t codes[10] = {0, 1, 5, 2, 8, 4, 6, 3, 7, 0};
  // The table has ten entries, so the test for 9 also keeps the index inside it.
  return value <= 9 ? codes[value] : -1;
}

// Auto-position moves the stored rectangle by the alignment, the amounts
// taken from the right and bottom edges as stored.
void AutoPositionOldRect(TDoubleRect& rect, std::uint8_t alignment) {
  // The alignment is in the picture object's codes, not the old file's. Both edges of an axis move
  // by the same amount, so the size stays. With Left 0 and Right 0.5, alignment 0 gives dx = 0.25
  // and the range 0.25 to 0.75; alignment 2 gives dx = 0.5 and the range 0.5 to 1. Code 1 moves
  // nothing.
  const double right = rect.Right;
  const double bottom = rect.Bottom;
  double dx = 0;
  double dy = 0;
  if (alignment == 0 || alignment == 5 || alignment == 6) dx = (1 - right) / 2;
  if (alignment == 0 || alignment == 7 || alignment == 8) dy = (1 - bottom) / 2;
  if (alignment == 2 || alignment == 4 || alignment == 8) dx = 1 - right;
  if (alignment == 3 || alignment == 4 || alignment == 6) dy = 1 - bottom;
  rect.Left += dx;
  rect.Right += dx;
  rect.Top += dy;
  rect.Bottom += dy;
}

// The state of one import: the target show, the file version that decides between chunk forms, and
// the player settings chosen at construction. FPlayer is set from then on; FStandardPlayer is null
// when the document's settings are of another class, so its uses are tested.
class TOldSlideShowReader {
public:
  TOldSlideShowReader(TSlideShow* show, std::int32_t version, const TPlayerSettingsClassOf& playerSettingsClass)
      : FShow(show), FVersion(version) {
    FindPlayerSettings(playerSettingsClass);
  }

  void ReadChunk(std::int32_t id, TOrvStreamWinTypes* data) {
    switch (id) {
      case OldSettingsChunk:
        ReadSettings(data);
        break;
      case OldPictureListChunk:
        ReadPictures(data);
        break;
      case OldPictureDetailsChunk:
        ReadDetails(data);
        break;
      case OldTransitionChunk:
        ReadTransition(data);
        break;
      case OldInfoChunk:
        ReadInfo(data);
        break;
      case OldInfoText3Chunk:
        if (TSlideShowInfoProperties* info = FShow->InfoProperties()) info->InfoText3 = data->GetString();
        break;
      default:
        // Chunks with other ids are passed over without an error.
        break;
    }
  }

private:
  // The document's settings of the class the player class names; without
  // one the values go to a free-standing object and reach no document.
  void FindPlayerSettings(const TPlayerSettingsClassOf& playerSettingsClass) {
    TSlideShowProperties* settings = FShow->SlideShowProperties();
    const TClass* playerClass = settings ? settings->PlayerClass : nullptr;
    // The player class, the callback and the settings class it names may each be missing; any gap
    // leads to the free-standing object below.
    const TClass* settingsClass = playerClass && playerSettingsClass ? playerSettingsClass(playerClass) : nullptr;
    TProperties* found = settingsClass ? FShow->PropertiesList()->FindByClass(settingsClass) : nullptr;
    // The class is checked before the cast because the list is searched for whatever class the
    // callback returned.
    if (found && found->InheritsFrom(ClassOf<TSlideShowPlayerProperties>())) {
      FPlayer = static_cast<TSlideShowPlayerProperties*>(found);
    } else {
      // Gives ReadSettings a target, so it can write FPlayer without a null test. The owning
      // member frees it together with the reader.
      FFreeStandingPlayer.reset(NewObject<TStandardSlideShowPlayerProperties>());
      FPlayer = FFreeStandingPlayer.get();
    }
    if (FPlayer->InheritsFrom(ClassOf<TStandardSlideShowPlayerProperties>()))
      FStandardPlayer = static_cast<TStandardSlideShowPlayerProperties*>(FPlayer);
  }

  void ReadSettings(TOrvStreamWinTypes* data) {
    TSlideShowProperties* settings = FShow->SlideShowProperties();
    TMusicProperties* music = FShow->MusicProperties();
    // Values are read into locals in their stored order even when the object they belong to is
    // missing; skipping a read would shift all that follow. Calls whose result is dropped are
    // there to move past a field.
    const std::int32_t defaultDuration = data->GetInteger();
    const bool shuffle = data->GetBoolean();
    data->GetBoolean();
    data->GetBoolean();
    FPlayer->FullScreen = data->GetBoolean();
    const bool barFromStart = data->GetBoolean();
    if (FStandardPlayer) {
      FStandardPlayer->ShowBarInMode3 = barFromStart;
      FStandardPlayer->NavigationMode = 3;
    }
    data->GetBoolean();
    const bool musicEnabled = data->GetBoolean();
    const std::string musicFiles = data->GetString();
    const bool loopPlayList = data->GetBoolean();
    const bool transitions = data->GetBoolean();
    if (settings) {
      settings->DefaultDuration = defaultDuration;
      settings->Shuffle = shuffle;
      // The file stores whether transitions are on, the property whether they are off.
      settings->NoTransitions = !transitions;
    }
    if (music) {
      music->MusicEnabled = musicEnabled;
      AddMusicFiles(music, musicFiles);
      music->LoopPlayList = loopPlayList;
    }
    // Later versions write either form: the bytes left in the chunk decide.
    if (FVersion < OldSettingsLongFormVersion || OldChunkBytesLeft(data) == 0) return;

    const std::int32_t skipped = data->GetInteger();
    // A negative length is damage and is caught before it reaches the check and the skip.
    if (skipped < 0) OldFileDamaged();
    data->CheckRemaining(skipped);
    data->Skip(skipped);
    for (int i = 0; i < 3; ++i) data->GetBoolean();
    const std::string logoFileName = data->GetString();
    const std::uint8_t logoKind = data->GetByte();
    const bool autoStart = data->GetBoolean();
    // Stored as "starts by itself", kept as the opposite.
    if (FStandardPlayer) FStandardPlayer->StartPaused = !autoStart;
    const std::uint8_t endChoice = data->GetByte();
    data->GetBoolean();
    const std::int32_t logoDuration = data->GetInteger();
    const std::int32_t thumbnailWidth = data->GetInteger();
    const std::int32_t thumbnailHeight = data->GetInteger();
    const bool endFlag = data->GetBoolean();
    data->GetBoolean();
    data->GetInteger();
    data->GetInteger();
    data->GetBoolean();
    if (TSlideShowLogoProperties* logo = FShow->LogoProperties()) {
      logo->LogoFileName = logoFileName;
      logo->LogoKind = logoKind;
      logo->LogoDuration = logoDuration;
    }
    if (settings) {
      // The action is changed only for a choice the conversion knows, while EndFlag is taken over
      // in either case.
      if (const std::int32_t action = OldEndAction(endChoice); action >= 0)
        settings->EndAction = static_cast<std::uint8_t>(action);
      settings->EndFlag = endFlag;
    }
    if (TThumbnailProperties* thumbnails = FShow->ThumbnailProperties()) {
      thumbnails->SetThumbnailWidth(thumbnailWidth);
      thumbnails->SetThumbnailHeight(thumbnailHeight);
    }
  }

  // One play-list item per non-empty line (CR LF separated; a lone CR or LF
  // ends a line too), in order.
  static void AddMusicFiles(TMusicProperties* music, const std::string& lines) {
    std::size_t start = 0;
    // For "a.mp3", CR LF, "b.mp3" the first item is 0 to 5; at 6 the LF ends an empty line, which
    // adds nothing; the second item is 7 to 12. start then becomes 13, beyond the size of 12, and
    // the loop ends. Empty text makes one pass and adds no item.
    while (start <= lines.size()) {
      std::size_t end = lines.find_first_of("\r\n", start);
      if (end == std::string::npos) end = lines.size();
      if (end > start) {
        auto* item = NewObject<TMusicPlayListItem>();
        item->FileName = lines.substr(start, end - start);
        music->PlayList->Add(item);
      }
      start = end + 1;
    }
  }

  void ReadPictures(TOrvStreamWinTypes* data) {
    // The order of entries fixes the index by which ReadDetails and ReadTransition find a picture
    // later.
    const std::int32_t count = ReadOldCount(data, OldPictureMinSize);
    for (std::int32_t i = 0; i < count; ++i) {
      // The whole entry is read before the object is made, so an entry that breaks off adds no
      // half-filled picture to the show.
      const std::string fileName = data->GetString();
      const std::string caption = data->GetString();
      const bool active = data->GetBoolean();
      const bool scaleToLayout = data->GetBoolean();
      const bool keepAspect = data->GetBoolean();
      data->GetBoolean();
      const bool showCaption = data->GetBoolean();
      const TColor32 background = ReadOldColor(data);

      auto* picture = NewObject<TPicTextSoundCompositeSlideShowObject>();
      // The transition comes later, from ReadPictureDetails in files up to version 513 or from a
      // transition chunk by name.
      picture->FreeTransition();
      // In the list first, so that the picture's name resolves against the
      // document's folder (where a sound file of the same name may wait).
      FShow->Objects()->Add(picture);
      picture->SetFileName(fileName);
      picture->SetCaption(caption);
      picture->SetActive(active);
      picture->SetScaleToLayout(scaleToLayout);
      picture->SetKeepAspect(keepAspect);
      picture->SetShowCaption(showCaption);
      picture->SetBackgroundColor(background);
    }
  }

  TPicTextSoundCompositeSlideShowObject* PictureAt(std::int32_t index) {
    TSlideShowObject* obj = FShow->Objects()->Items(index);
    // The class test guards the cast below; an object of another kind at this index means the file
    // does not fit the show.
    if (obj == nullptr || !obj->InheritsFrom(ClassOf<TPicTextSoundCompositeSlideShowObject>())) OldFileDamaged();
    return static_cast<TPicTextSoundCompositeSlideShowObject*>(obj);
  }

  void ReadDetails(TOrvStreamWinTypes* data) {
    const std::int32_t count = ReadOldCount(data, OldDetailsMinSize);
    // Checked before the loop so that PictureAt gets valid indexes only. Fewer entries than
    // pictures are accepted, and the remaining pictures keep the values they have.
    if (count > FShow->Objects()->GetCount()) OldFileDamaged();
    for (std::int32_t i = 0; i < count; ++i) ReadPictureDetails(data, PictureAt(i));
  }

  void ReadPictureDetails(TOrvStreamWinTypes* data, TPicTextSoundCompositeSlideShowObject* picture) {
    // Fields are applied while reading, in stored order, so a chunk that breaks off leaves the
    // earlier ones set.
    const std::uint8_t captionAlignment = data->GetByte();
    const std::uint8_t captionMode = data->GetByte();
    if (const std::int32_t value = OldCaptionAlignment(captionAlignment); value >= 0)
      picture->SetCaptionAlignment(static_cast<std::uint8_t>(value));
    picture->SetCaptionPlacement(OldCaptionPlacement(captionMode));
    picture->SetCaptionRect(ReadOldRect(data));

    const std::uint8_t captionStyle = data->GetByte();
    if (const std::int32_t value = OldCaptionStyle(captionStyle); value >= 0)
      picture->SetCaptionStyle(static_cast<std::uint8_t>(value));
    picture->SetCaptionEffectColor(ReadOldColor(data));
    data->GetColor();
    std::optional<TFont> font;
    data->ReadFont(font);
    // Without a stored font the caption keeps its font and text colour.
    if (font) {
      // Converted first, so that the font and the separate text colour below get the same RGB
      // value.
      font->Color = ColorToRGB(font->Color);
      picture->SetCaptionFont(*font);
      picture->SetCaptionTextColor(ColorToColor32(font->Color));
    }

    data->GetInteger();
    picture->SetDuration(data->GetInteger());
    const std::int32_t transitionIndex = data->GetInteger();
    // The index is read in any version because the field is present regardless, but it counts only
    // up to version 513.
    if (FVersion <= OldIndexedTransitionsVersion)
      picture->SetTransition(CreateOldTransition(OldTransitionName(transitionIndex)));

    picture->SetKeywords(data->GetString());
    picture->SetSoundFileName(data->GetString());
    const std::uint8_t soundMode = data->GetByte();
    data->GetBoolean();
    data->GetBoolean();
    // Must follow the duration read above: mode 1 replaces it with 0, while mode 2 keeps it and
    // sets the same two sound fields. An unknown mode turns UseSoundLength off and leaves EndMode
    // alone.
    switch (soundMode) {
      case 0:
        picture->UseSoundLength = false;
        picture->EndMode = 2;
        break;
      case 1:
        picture->SetDuration(0);
        picture->UseSoundLength = true;
        picture->EndMode = 1;
        break;
      case 2:
        picture->UseSoundLength = true;
        picture->EndMode = 1;
        break;
      default:
        picture->UseSoundLength = false;
        break;
    }

    // Set before the rectangle is handled, because the auto-position below asks the picture for
    // its alignment. For an unknown code that is the alignment the picture already had.
    if (const std::int32_t value = OldPictureAlignment(data->GetByte()); value >= 0)
      picture->SetAlignment(static_cast<std::uint8_t>(value));
    TDoubleRect rect = ReadOldRect(data);
    const std::uint8_t autoPosition = data->GetByte();
    // Both 1 and 2 move the rectangle; with other values it is used as stored.
    if (autoPosition == 1 || autoPosition == 2) AutoPositionOldRect(rect, picture->GetAlignment());
    picture->SetPosition(rect);
  }

  void ReadTransition(TOrvStreamWinTypes* data) {
    const std::int32_t index = data->GetInteger();
    const std::string name = data->GetString();
    // The index comes from the file, so it is tested before PictureAt looks up the object. Each
    // such chunk sets the transition of one picture and replaces one set before it.
    if (!FShow->Objects()->IsValidIndex(index)) OldFileDamaged();
    PictureAt(index)->SetTransition(CreateOldTransition(name));
  }

  void ReadInfo(TOrvStreamWinTypes* data) {
    TSlideShowInfoProperties* info = FShow->InfoProperties();
    const std::string text1 = data->GetString();
    const std::string text2 = data->GetString();
    data->GetInteger();
    const std::int32_t size = data->GetInteger();
    if (info == nullptr) return;
    info->InfoText1 = text1;
    info->InfoText2 = text2;
    // A stored size beyond the chunk takes the chunk's bytes.
    const std::int64_t length = std::min<std::int64_t>(size, OldChunkBytesLeft(data));
    if (length <= 0) {
      info->SetInfoData(nullptr);
      return;
    }
    TOwnedObject<TMemoryStream> bytes(NewObject<TMemoryStream>());
    bytes->SetSize(length);
    // The bytes go straight into the stream's memory, which must therefore have its full size
    // beforehand.
    data->ReadBuffer(bytes->Memory(), length);
    bytes->Seek(0, soBeginning);
    // The owner holds the stream until here, so a failing read frees it; release then hands it on
    // without freeing it.
    info->SetInfoData(bytes.release());
  }

  TSlideShow* FShow;
  std::int32_t FVersion;
  TSlideShowPlayerProperties* FPlayer = nullptr;
  TStandardSlideShowPlayerProperties* FStandardPlayer = nullptr;
  TOwnedObject<TStandardSlideShowPlayerProperties> FFreeStandingPlayer;
};

}  // namespace

std::int32_t ReadOldSlideShow(TOrvStreamWinTypes* stream, TSlideShow* show,
                              const TPlayerSettingsClassOf& playerSettingsClass) {
  // Tested before the update starts, so a file of another type leaves the show's contents as they
  // were.
  if (stream->GetFileType() != SlideShowFileType) return OldSlideShowWrongFileType;
  // Each way out below has its own EndUpdate; a new return in between needs one too.
  show->BeginUpdate();
  try {
    TOldSlideShowReader reader(show, stream->GetFileVersion(), playerSettingsClass);
    WalkTopLevelChunks(stream, [&](const TChunkHeader& header, std::int64_t end) -> std::int32_t {
      TChunkRest rest(stream, end);
      reader.ReadChunk(header.Id, rest.Stream());
      // A chunk handler has no failure value of its own: damage leaves the walk as an exception.
      return 0;
    });
  } catch (const std::exception&) {
    show->EndUpdate();
    // What was read before the damage stays in the show, and its changes are not cleared.
    return OldSlideShowDamaged;
  }
  show->EndUpdate();
  // A fresh document: the settings and objects made here are no edits.
  show->ClearChanges();
  return OldSlideShowImported;
}

std::int32_t ImportOldSlideShowInto(const std::string& fileName, TSlideShow* show,
                                    const TPlayerSettingsClassOf& playerSettingsClass) {
  // Comes before reading because ReadPictures resolves picture names against the document's
  // folder. It stays set when the import fails.
  show->SetFileName(fileName);
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    return ReadOldSlideShow(file.get(), show, playerSettingsClass);
  } catch (const std::exception&) {
    // An exception while opening the file gives the same result as damaged contents.
    return OldSlideShowDamaged;
  }
}

std::int32_t ImportOldSlideShow(const std::string& fileName, TOwnedObject<TSlideShow>& show,
                                const TPlayerSettingsClassOf& playerSettingsClass) {
  // Replaces any show the caller passed in. The new one stays there on failure as well, so the
  // result code and not the pointer tells whether the import worked.
  show.reset(NewObject<TSlideShow>());
  return ImportOldSlideShowInto(fileName, show.get(), playerSettingsClass);
}
