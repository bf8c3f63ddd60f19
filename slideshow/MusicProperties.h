#pragma once
// The background music of a slideshow: a play list of music files with
// per-item positions, fades, pauses and a volume line, held by the show's
// music settings. The play list is stored inside the document, in a play-list
// container file of its own, or as M3U text.
//
// Threads: the player's threads reach a play list only between Lock and
// Unlock; items' sounds enter and leave the sound system's lists only under
// its sound-list lock.

#include "framework/FileNameInt.h"
#include "framework/Properties.h"
#include "framework/vcl/ObjectList.h"
#include "framework/vcl/OwnedObject.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class TOrvStream;
class TSlideShow;
class TSlideShowSound;
class TSoundThumbnailHelper;
class TStream;
class TTimeToIntegerValue;

inline constexpr std::int32_t MusicPlayListFileType = 1285;
inline constexpr std::int32_t MusicPlayListFileVersion = 256;
inline constexpr std::int32_t MusicPlayListChunk = 256;

// The bounds of an M3U list the reader takes.
inline constexpr std::size_t M3UMaxLines = 100000;
inline constexpr std::size_t M3UMaxLineBytes = 8192;
inline constexpr std::size_t M3UMaxBytes = 32u << 20;

class TMusicPlayListItem : public TObject {
  BV_CLASS(TMusicPlayListItem, TObject)
public:
  TMusicPlayListItem();
  // Closes the sound; frees the runtime data, the thumbnail and the curve.
  ~TMusicPlayListItem() override;

  // The item record. Reading follows the container: documents above version
  // 771, play-list files and streams without version hold an int32 volume,
  // the delay and the curve and thumbnail sub-chunks; older documents a byte
  // volume and nothing after the length. False after a stream error.
  virtual bool SaveToStream(TOrvStream* stream);
  virtual bool LoadFromStream(TOrvStream* stream);
  virtual TMusicPlayListItem* Clone();
  virtual void Assign(TMusicPlayListItem* source);
  // A new sound on the shared sound system's binding opens fileName (the
  // item's own name when empty); a negative Length takes the sound's. An
  // error closes the sound's handles. True when the sound opened.
  virtual bool OpenSound(const std::string& fileName, bool accurate);
  // Takes the sound out of the shared system's lists (under their lock) and
  // frees it.
  virtual void CloseSound();
  // Length when known; the sound's length when there is a sound; else -1.
  virtual std::int32_t GetLength();
  virtual TTimeToIntegerValue* CreateVolumeCurve();
  virtual void FreeVolumeCurve();

  bool IsAvailable() const { return Length != -2; }
  // From StartPosition to EndPosition (or the end of the file); -1 when the
  // length is unknown and no end position is set.
  std::int32_t GetPlayLength();
  // The thumbnail, made empty on first use.
  TSoundThumbnailHelper* GetThumbnail();

  std::string FileName;
  std::int32_t Volume = 255;
  std::int32_t StartPosition = 0;
  std::int32_t EndPosition = 0;
  std::int32_t FadeIn = 0;
  std::int32_t FadeOut = 0;
  std::int32_t Gap = 1000;
  std::int32_t Delay = 0;
  // -1: the sound gave none; -2: never determined.
  std::int32_t Length = -2;
  TOwnedObject<TTimeToIntegerValue> VolumeCurve;
  // What the player keeps for the item while it plays.
  TOwnedObject<TObject> RuntimeData;
  TOwnedObject<TSlideShowSound> Sound;
  TOwnedObject<TSoundThumbnailHelper> Thumbnail;
};

class TMusicPlayList : public TObjectList {
  BV_CLASS(TMusicPlayList, TObjectList)
public:
  TMusicPlayList() : TObjectList(true) {}

  // Appends one item per line that is neither blank nor a comment ("#…",
  // also after a byte-order mark) and holds no NUL byte.
  // Web addresses and absolute paths are taken as they are, other lines
  // relative to the M3U file's folder. The list is not cleared first. False
  // when the file cannot be read, and (adding nothing) for a list too long to
  // be a play list: more than M3UMaxLines lines, a line longer than
  // M3UMaxLineBytes, or a file larger than M3UMaxBytes.
  virtual bool LoadFromM3U(const std::string& fileName);
  // "#EXTM3U", then per item its file relative to the M3U file's folder
  // (web addresses and names relative to the document unchanged; absolute
  // where the relative line would read back as a comment or trimmed), with
  // CR LF line ends. Written whole or not at all; False on failure.
  virtual bool SaveToM3U(const std::string& fileName);
  virtual bool WriteList(TOrvStream* stream);
  // Appends every item read, also one that failed; True only when all read.
  virtual bool ReadList(TOrvStream* stream);
  virtual bool SaveToContainer(TOrvStream* stream);
  // A container of another file type, or of a newer version, is left unread
  // with True.
  virtual bool LoadFromContainer(TOrvStream* stream);
  virtual bool SaveToFile(const std::string& fileName);
  virtual bool LoadFromFile(const std::string& fileName);
  virtual void Assign(TMusicPlayList* source);
  virtual TMusicPlayList* Clone();
  virtual void ResetCurrent() { CurrentIndex = -1; }
  virtual void Lock() { FLock.lock(); }
  virtual void Unlock() { FLock.unlock(); }

  int GetCount() { return TObjectList::GetCount(); }
  TMusicPlayListItem* GetItem(int index) { return static_cast<TMusicPlayListItem*>(Get(index)); }
  // Each item's delay and play length, plus the gap of every item but the
  // last. An item of unknown play length adds only its delay and gap.
  std::int64_t GetTotalDuration();

  std::int32_t CurrentIndex = -1;

private:
  std::recursive_mutex FLock;
};

class TMusicProperties : public TProperties, public IFilename {
  BV_CLASS(TMusicProperties, TProperties)
  BV_INTERFACES(TProperties, IFilename)
public:
  TMusicProperties();
  ~TMusicProperties() override;

  // The base's frame names, then the music's two.
  void GetEditorFrameClassNames(std::string& names) override;
  // After the base: the eight values, the list in a sub-chunk, then
  // OwnSoundLists. Documents below version 772 hold MusicVolume as a byte.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  bool HasMusic() { return UsePlayList && MusicEnabled && PlayList->GetCount() > 0; }

  // IFilename over the items' files. There is no single file: the single
  // name is empty and setting it does nothing.
  std::string GetFileName() override { return std::string(); }
  void SetFileName(const std::string&) override {}
  // Every item's file resolved through the document (the stored name when
  // it does not resolve or there is no document).
  IPtr<IStringList> GetFileNames() override;
  // Every item whose stored or resolved name is oldName gets newName.
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override;
  IPtr<IStringList> GetStoredFileNames() override;
  std::string GetSortFileName() override { return std::string(); }
  void SetStoredFileName(const std::string&) override {}
  bool IsDocumentFile() override { return true; }

  // The item's file resolved through the document.
  std::string ResolveItemFileName(TMusicPlayListItem* item);

  // Not owned; set by the document.
  TSlideShow* Show = nullptr;
  TOwnedObject<TMusicPlayList> PlayList;
  bool MusicEnabled = true;
  bool UsePlayList = true;
  std::int32_t EndFadeTime = 2000;
  bool LoopPlayList = true;
  std::uint8_t MusicVolume = 255;
  bool MusicClock = false;
  std::int32_t DuckFadeTime = 300;
  std::int32_t DuckVolume = 40;
  bool OwnSoundLists = false;
};

extern const char* const SlideShowPropertiesMusicPropertiesFrameName;  // "TSlideShowPropertiesMusicPropertiesFrame"
extern const char* const SlideShowPropertiesMusicEditorFrameName;      // "TSlideShowPropertiesMusicEditorFrame"
