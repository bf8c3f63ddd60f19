/*
 * Keeps the background music of a show: play-list items, the list, and the settings that own the
 * list. Each level writes its part of the record and calls the next inside a sub-chunk, from
 * settings to list to item to volume curve and thumbnail. The same list can also be a container
 * file of its own or an M3U text holding names only. An item may hold an open sound, which borrows
 * the item's volume curve and can stand in the sound system's lists, so curve and sound must be
 * replaced or freed through the item's methods. Reading adds to the list; whoever wants a
 * replacement clears it first.
 */
#include "slideshow/MusicProperties.h"

#include "framework/FilenameTools.h"
#include "framework/OrvStream.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/StringListImp.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/StringConv.h"
#include "slideshow/ChunkReading.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SoundLists.h"
#include "slideshow/TimeToValue.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

const char* const SlideShowPropertiesMusicPropertiesFrameName = "TSlideShowPropertiesMusicPropertiesFrame";
const char* const SlideShowPropertiesMusicEditorFrameName = "TSlideShowPropertiesMusicEditorFrame";

namespace {

// Documents from version 772 on, play-list files and streams without a
// version hold the full item record.
bool HoldsFullMusicItem(TOrvStream* stream) {
  const std::int32_t type = stream->GetFileType();
  const std::int32_t version = stream->GetFileVersion();
  // A document of version 771 has the short record, one of 772 the full one.
  return (type == SlideShowFileType && version > 771) || type == MusicPlayListFileType || version == 0;
}

bool IsMusicWebAddress(const std::string& line) {
  const std::string upper = UpperCase(line);
  // The scheme is looked for anywhere in the line and in either case.
  return upper.find("HTTP://") != std::string::npos || upper.find("HTTPS://") != std::string::npos;
}

// A play-list line as a file name: UTF-8 as it is; other bytes are a Linux
// name when that file exists, else text of a Windows-era list (web addresses
// always).
std::string M3UFileName(const std::string& folder, std::string line) {
  // Web addresses as they are, but in UTF-8 like every name.
  if (IsMusicWebAddress(line)) return IsValidUtf8(line) ? line : AnsiToUtf8(line);
  if (!IsValidUtf8(line)) {
    // The raw bytes are tried before any conversion, since converting would change the name and
    // the existing file would not be found. front() needs a line that is not empty; LoadFromM3U
    // skips blank ones.
    const std::string raw = line.front() == '/' ? line : folder + line;
    if (EntryExists(raw)) return raw;
    line = AnsiToUtf8(line);
  }
  // Lists written on Windows separate folders with backslashes.
  std::replace(line.begin(), line.end(), '\\', '/');
  // In a list in /music/, the line rock\a.mp3 becomes /music/rock/a.mp3.
  return line.front() == '/' ? line : folder + line;
}

// Whether an M3U line reads back as this very name: not blank, no comment,
// no line break, nothing the reader trims at either end.
bool ReadsBackAsM3ULine(const std::string& line) {
  // A leading byte-order mark is refused because the reader removes it from every line, not just
  // the first.
  if (line.empty() || line.find('\n') != std::string::npos || line.compare(0, 3, "\xEF\xBB\xBF") == 0) return false;
  const std::size_t first = line.find_first_not_of(" \t");
  // The reader leaves leading blanks in the name but looks past them for the comment sign, and so
  // does this test.
  if (first == std::string::npos || line[first] == '#') return false;
  const char last = line.back();
  return last != ' ' && last != '\t' && last != '\r';
}

}  // namespace

// --- TMusicPlayListItem ---

TMusicPlayListItem::TMusicPlayListItem() = default;

TMusicPlayListItem::~TMusicPlayListItem() {
  // The sound goes first: it borrows VolumeCurve, which is freed below.
  CloseSound();
  RuntimeData.reset();
  Thumbnail.reset();
  VolumeCurve.reset();
}

bool TMusicPlayListItem::SaveToStream(TOrvStream* stream) {
  try {
    // The order of the fields is the file format; LoadFromStream reads them back in the same
    // order.
    stream->WriteString(FileName);
    stream->WriteInteger(Volume);
    stream->WriteInteger(StartPosition);
    stream->WriteInteger(EndPosition);
    stream->WriteInteger(FadeIn);
    stream->WriteInteger(FadeOut);
    stream->WriteInteger(Gap);
    stream->WriteInteger(Length);
    stream->WriteInteger(Delay);
    bool result = true;
    stream->BeginWriteSubChunk();
    // A missing curve and one without keys both leave an empty sub-chunk, and both load as no
    // curve. A curve that fails only turns the result to false, so that both blocks are still
    // written and closed.
    if (VolumeCurve && VolumeCurve->GetCount() > 0 && !VolumeCurve->SaveToStream(stream)) result = false;
    stream->EndWriteSubChunk();
    stream->BeginWriteSubChunk();
    if (Thumbnail && !Thumbnail->SaveToStream(stream)) result = false;
    stream->EndWriteSubChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayListItem::LoadFromStream(TOrvStream* stream) {
  try {
    FileName = stream->GetString();
    const bool full = HoldsFullMusicItem(stream);
    // The short record stores the volume in one byte, the full one in an int32; reading the wrong
    // width would shift every field after it.
    Volume = full ? stream->GetInteger() : stream->GetByte();
    StartPosition = stream->GetInteger();
    EndPosition = stream->GetInteger();
    FadeIn = stream->GetInteger();
    FadeOut = stream->GetInteger();
    Gap = stream->GetInteger();
    Length = stream->GetInteger();
    // The short record ends with Length; Delay, curve and thumbnail stay as the item had them.
    if (!full) return true;
    Delay = stream->GetInteger();
    bool result = true;
    FreeVolumeCurve();
    // The sub-chunk's length decides: at 0 no curve is made.
    if (stream->BeginReadSubChunk() > 0 && !CreateVolumeCurve()->LoadFromStream(stream)) result = false;
    stream->EndReadSubChunk();
    if (stream->BeginReadSubChunk() > 0 && !GetThumbnail()->LoadFromStream(stream)) result = false;
    stream->EndReadSubChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

TMusicPlayListItem* TMusicPlayListItem::Clone() {
  // Created through the object's own class, so an item of a derived class gives a copy of that
  // class. The caller owns the copy.
  auto* copy = static_cast<TMusicPlayListItem*>(ClassType()->Create());
  copy->Assign(this);
  return copy;
}

void TMusicPlayListItem::Assign(TMusicPlayListItem* source) {
  // Assigning an item to itself must stop here, or FreeVolumeCurve below would free the curve that
  // is to be copied.
  if (source == nullptr || source == this) return;
  FileName = source->FileName;
  Volume = source->Volume;
  StartPosition = source->StartPosition;
  EndPosition = source->EndPosition;
  FadeIn = source->FadeIn;
  FadeOut = source->FadeOut;
  Gap = source->Gap;
  Delay = source->Delay;
  Length = source->Length;
  if (source->Thumbnail)
    GetThumbnail()->Assign(source->Thumbnail.get());
  else
    Thumbnail.reset();
  // The copy gets a curve of its own, and the two methods keep an open sound's pointer in step
  // with it. The source's sound is not copied.
  FreeVolumeCurve();
  if (source->VolumeCurve) CreateVolumeCurve()->Assign(source->VolumeCurve.get());
}

bool TMusicPlayListItem::OpenSound(const std::string& fileName, bool accurate) {
  CloseSound();
  TSoundSystem* system = GetSoundSystem();
  Sound.reset(NewObject<TSlideShowSound>());
  Sound->FMOD = system ? system->GetFMOD() : nullptr;
  // Only borrowed: CreateVolumeCurve and FreeVolumeCurve update this pointer whenever the curve
  // changes.
  Sound->VolumeCurve = VolumeCurve.get();
  // An empty name opens the file the item already has; any other name replaces it, even when
  // opening then fails.
  if (!fileName.empty()) FileName = fileName;
  try {
    if (!Sound->Open(FileName, accurate)) return false;
    // A negative Length means not known yet. A length already stored is kept, even if the opened
    // file's differs.
    if (Length < 0) Length = Sound->GetLength();
    return true;
  } catch (const std::exception&) {
    Sound->CloseHandles();
    return false;
  }
}

void TMusicPlayListItem::CloseSound() {
  if (!Sound) return;
  if (TSoundSystem* system = GetSoundSystem()) {
    // The sound leaves both lists under their lock before it is freed, so that nobody going
    // through them under the lock meets a dead pointer.
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->Remove(Sound.get());
    lock->GetSoundList()->Remove(Sound.get());
    lock->Unlock();
  }
  Sound.reset();
}

std::int32_t TMusicPlayListItem::GetLength() {
  // A stored length wins over the open sound's, so an item can tell its length without its file
  // being opened.
  if (Length >= 0) return Length;
  if (!Sound) return -1;
  const std::int32_t length = Sound->GetLength();
  return length == -1 ? Length : length;
}

TTimeToIntegerValue* TMusicPlayListItem::CreateVolumeCurve() {
  if (!VolumeCurve) VolumeCurve.reset(NewObject<TTimeToIntegerValue>());
  // Done even when the curve was already there, so a sound always ends up with the item's current
  // curve.
  if (Sound) Sound->VolumeCurve = VolumeCurve.get();
  return VolumeCurve.get();
}

void TMusicPlayListItem::FreeVolumeCurve() {
  // The sound lets go of the curve before it is freed, never after.
  if (Sound) Sound->VolumeCurve = nullptr;
  VolumeCurve.reset();
}

std::int32_t TMusicPlayListItem::GetPlayLength() {
  const std::int32_t length = GetLength();
  // An EndPosition of 0 means up to the end of the sound, so the length is needed only then. With
  // Length 180000 and StartPosition 30000 the answer is 150000; with EndPosition 90000 it is
  // 60000, whatever the length.
  if (length == -1 && EndPosition == 0) return -1;
  // Stored positions of any size: the difference is taken in 64 bits.
  const std::int64_t end = EndPosition != 0 ? EndPosition : length;
  // A start behind the end gives a negative length. EndPosition 2147483647 with StartPosition -1
  // makes 2147483648, which is cut to 2147483647.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(end - StartPosition, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

TSoundThumbnailHelper* TMusicPlayListItem::GetThumbnail() {
  // Made on first use, so the answer is never nil. Code that must not make one, such as
  // SaveToStream, tests the field instead.
  if (!Thumbnail) Thumbnail.reset(NewObject<TSoundThumbnailHelper>());
  return Thumbnail.get();
}

// --- TMusicPlayList ---

bool TMusicPlayList::LoadFromM3U(const std::string& fileName) {
  try {
    const std::string text = ReadWholeFile(fileName, M3UMaxBytes);
    const std::string folder = IncludeTrailingBackslash(ExtractFilePath(ExpandFileName(fileName)));
    // Names are gathered here and turned into items only after the whole text has passed, so a
    // list refused halfway leaves this one unchanged.
    std::vector<std::string> names;
    std::size_t start = 0;
    std::size_t lines = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      // The last line may lack its line break.
      if (end == std::string::npos) end = text.size();
      // Too long to be a play list: nothing of it is taken.
      if (++lines > M3UMaxLines || end - start > M3UMaxLineBytes) return false;
      std::string line = text.substr(start, end - start);
      start = end + 1;
      // A byte-order mark belongs to no name; the line it starts may be a
      // comment ("#EXTM3U").
      if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
      // Only the test looks past leading blanks; they stay part of the name, as a file name may
      // begin with one.
      const std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == '#') continue;
      // No file name holds a NUL byte (a list in UTF-16 has them everywhere).
      if (line.find('\0') != std::string::npos) continue;
      names.push_back(M3UFileName(folder, line));
    }
    for (const std::string& name : names) {
      TOwnedObject<TMusicPlayListItem> item(NewObject<TMusicPlayListItem>());
      item->FileName = name;
      Add(item.release());
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::SaveToM3U(const std::string& fileName) {
  try {
    const std::filesystem::path folder = std::filesystem::path(ExpandFileName(fileName)).parent_path();
    std::string text = "#EXTM3U\r\n";
    for (int i = 0; i < GetCount(); ++i) {
      const std::string& name = GetItem(i)->FileName;
      std::string line = name;
      // Only absolute local names are made relative; web addresses and names already relative are
      // written as they are.
      if (!name.empty() && name.front() == '/' && !IsMusicWebAddress(name)) {
        // A relative form that would read back as a comment, or trimmed,
        // loses the file: such names stay absolute.
        const std::string relative =
            std::filesystem::path(name).lexically_normal().lexically_relative(folder).generic_string();
        // From /music, /music/rock/a.mp3 is written as rock/a.mp3. But /music/#1.mp3 would become
        // #1.mp3, a comment to the reader, and so stays absolute. An empty relative form, when
        // none can be made, is refused too.
        if (ReadsBackAsM3ULine(relative)) line = relative;
      }
      text += line;
      text += "\r\n";
    }
    // The text is complete before the file is touched.
    WriteFileAtomically(fileName, text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::WriteList(TOrvStream* stream) {
  try {
    bool result = true;
    // The count covers items that fail to write as well: each still gets its sub-chunk, so count
    // and blocks agree.
    stream->WriteInteger(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
      stream->BeginWriteSubChunk();
      if (!GetItem(i)->SaveToStream(stream)) result = false;
      stream->EndWriteSubChunk();
    }
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::ReadList(TOrvStream* stream) {
  try {
    const std::int32_t count = stream->GetInteger();
    bool result = true;
    for (std::int32_t i = 0; i < count; ++i) {
      // A sub-chunk holds at least its length: a count beyond the data ends
      // in a read error at the first missing one, never in a long loop.
      stream->BeginReadSubChunk();
      TOwnedObject<TMusicPlayListItem> item(NewObject<TMusicPlayListItem>());
      // An item that fails is added with what it has, and closing its sub-chunk lets the next one
      // be read from its proper start. The failure shows only in the result.
      if (!item->LoadFromStream(stream)) result = false;
      Add(item.release());
      stream->EndReadSubChunk();
    }
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::SaveToContainer(TOrvStream* stream) {
  try {
    // Type and version are what LoadFromContainer tests before it looks at a chunk.
    stream->SetFileType(MusicPlayListFileType);
    stream->SetFileVersion(MusicPlayListFileVersion);
    stream->BeginWriteChunk(MusicPlayListChunk);
    const bool result = WriteList(stream);
    stream->EndWriteChunk();
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::LoadFromContainer(TOrvStream* stream) {
  // Another file type or a newer version is no error here: the answer is true and the list stays
  // as it was, so true alone does not prove that items were read.
  if (stream->GetFileType() != MusicPlayListFileType || stream->GetFileVersion() > MusicPlayListFileVersion)
    return true;
  auto* container = dynamic_cast<TOrvStreamWinTypes*>(stream);
  if (container == nullptr) return false;
  try {
    bool result = true;
    WalkTopLevelChunks(container, [&](const TChunkHeader& header, std::int64_t) -> std::int32_t {
      // Several list chunks would be joined, since ReadList adds to what is there.
      if (header.Id == MusicPlayListChunk && !ReadList(stream)) result = false;
      return 0;
    });
    return result;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::SaveToFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    const bool written = SaveToContainer(file.get());
    // A list that was not written whole must not replace the old file, so this comes before Close.
    if (!written) file->Abandon();
    file->Close();
    return written;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicPlayList::LoadFromFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    return LoadFromContainer(file.get());
  } catch (const std::exception&) {
    return false;
  }
}

void TMusicPlayList::Assign(TMusicPlayList* source) {
  // Without the test for itself, Clear would empty the very list to be copied.
  if (source == nullptr || source == this) return;
  Clear();
  for (int i = 0; i < source->GetCount(); ++i) Add(source->GetItem(i)->Clone());
}

TMusicPlayList* TMusicPlayList::Clone() {
  auto* copy = static_cast<TMusicPlayList*>(ClassType()->Create());
  copy->Assign(this);
  return copy;
}

std::int64_t TMusicPlayList::GetTotalDuration() {
  // Summed in 64 bits, as many int32 lengths together can exceed 32.
  std::int64_t total = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TMusicPlayListItem* item = GetItem(i);
    total += item->Delay;
    const std::int32_t length = item->GetPlayLength();
    // An unknown length adds nothing, so the total is then too short by that item.
    if (length != -1) total += length;
    // The gap counts between items, not after the last: two items of 60000 and 90000 with gaps of
    // 2000 and no delay make 152000.
    if (i + 1 < GetCount()) total += item->Gap;
  }
  return total;
}

// --- TMusicProperties ---

TMusicProperties::TMusicProperties() : PlayList(NewObject<TMusicPlayList>()) {}

TMusicProperties::~TMusicProperties() = default;

void TMusicProperties::GetEditorFrameClassNames(std::string& names) {
  Inherited::GetEditorFrameClassNames(names);
  for (const char* name : {SlideShowPropertiesMusicPropertiesFrameName, SlideShowPropertiesMusicEditorFrameName}) {
    if (!names.empty()) names += "\r\n";
    names += name;
  }
}

bool TMusicProperties::SaveToOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::SaveToOrvStream(stream)) return false;
    stream->WriteBoolean(MusicEnabled);
    stream->WriteBoolean(UsePlayList);
    stream->WriteInteger(EndFadeTime);
    stream->WriteBoolean(LoopPlayList);
    stream->WriteInteger(MusicVolume);
    stream->WriteBoolean(MusicClock);
    stream->WriteInteger(DuckFadeTime);
    stream->WriteInteger(DuckVolume);
    stream->BeginWriteSubChunk();
    // The result is held back until OwnSoundLists is written, which stands after the list in the
    // record and must be there even when an item failed.
    const bool listWritten = PlayList->WriteList(stream);
    stream->EndWriteSubChunk();
    stream->WriteBoolean(OwnSoundLists);
    return listWritten;
  } catch (const std::exception&) {
    return false;
  }
}

bool TMusicProperties::LoadFromOrvStream(TOrvStream* stream) {
  try {
    if (!Inherited::LoadFromOrvStream(stream)) return false;
    MusicEnabled = stream->GetBoolean();
    UsePlayList = stream->GetBoolean();
    EndFadeTime = stream->GetInteger();
    LoopPlayList = stream->GetBoolean();
    // Older documents hold the volume in one byte. The later int32 is limited to the same range:
    // 300 becomes 255, -5 becomes 0.
    if (stream->GetFileType() == SlideShowFileType && stream->GetFileVersion() < 772)
      MusicVolume = stream->GetByte();
    else
      MusicVolume = static_cast<std::uint8_t>(std::clamp(stream->GetInteger(), 0, 255));
    MusicClock = stream->GetBoolean();
    DuckFadeTime = stream->GetInteger();
    DuckVolume = stream->GetInteger();
    // The list read replaces the one held.
    PlayList->Clear();
    stream->BeginReadSubChunk();
    // As in writing, a failed item does not stop the reading of OwnSoundLists behind the
    // sub-chunk.
    const bool listRead = PlayList->ReadList(stream);
    stream->EndReadSubChunk();
    OwnSoundLists = stream->GetBoolean();
    return listRead;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TMusicProperties::ResolveItemFileName(TMusicPlayListItem* item) {
  // Falls back to the stored name without a show, and also when the show resolves it to nothing.
  if (Show == nullptr) return item->FileName;
  const std::string resolved = Show->ResolveFileName(item->FileName);
  return resolved.empty() ? item->FileName : resolved;
}

IPtr<IStringList> TMusicProperties::GetFileNames() {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  for (int i = 0; i < PlayList->GetCount(); ++i) names->Add(ResolveItemFileName(PlayList->GetItem(i)));
  return names;
}

void TMusicProperties::ReplaceFileName(const std::string& oldName, const std::string& newName) {
  for (int i = 0; i < PlayList->GetCount(); ++i) {
    TMusicPlayListItem* item = PlayList->GetItem(i);
    // oldName may be in either form, as GetFileNames gives resolved names and GetStoredFileNames
    // the stored ones. There is no early end: every item with that file gets the new name.
    if (item->FileName == oldName || ResolveItemFileName(item) == oldName) item->FileName = newName;
  }
}

IPtr<IStringList> TMusicProperties::GetStoredFileNames() {
  IPtr<IStringList> names(NewObject<TInterfacedStringList>());
  for (int i = 0; i < PlayList->GetCount(); ++i) names->Add(PlayList->GetItem(i)->FileName);
  return names;
}
