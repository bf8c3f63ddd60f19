/*
 * Wraps the handles of the sound library as sound objects and works out how loud each one plays. A
 * sound keeps its own volume; whenever that volume, its list's volume or mute, or the volume of a
 * tree item above the list changes, the product is worked out afresh and handed to the library.
 * Sounds and lists point at each other without owning each other, so each side clears the other's
 * link before it goes. A sound has to be bound to a sound system and then opened or created before
 * it can play; until it is bound its operations do nothing.
 */
#include "slideshow/SoundLists.h"

#include "framework/FilenameTools.h"
#include "pictures/SoundFileOpening.h"
#include "slideshow/TimeToValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounding as the volume rules give it: to the nearest, halves to even.
std::int32_t RoundSoundVolume(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

// Upper case lets the callers compare extensions without regard to case. The cast to unsigned char
// is needed because std::toupper is undefined for negative char values, which letters outside
// ASCII can have.
std::string UpperSoundExtension(const std::string& fileName) {
  std::string extension = ExtractFileExt(fileName);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

// Null for a missing item as well as for one of another class, so a walk through the tree can use
// the result as its end condition.
TSoundListTreeItem* SoundItemOf(const IPtr<ITreeItem>& item) {
  if (!item) return nullptr;
  TObject* object = item->GetImplementingObject();
  if (object == nullptr || !object->InheritsFrom(ClassOf<TSoundListTreeItem>())) return nullptr;
  return static_cast<TSoundListTreeItem*>(object);
}

// An item's volume is a factor in the volume of every sound below it, so a change has to reach the
// lists of the whole subtree and not just the item's own.
void ReapplyDescendants(TSoundListTreeItem* item) {
  item->List->ReapplyVolumes();
  const IPtr<ITreeItemList> children = item->GetChildren();
  if (!children) return;
  for (int i = 0; i < children->GetCount(); ++i)
    if (TSoundListTreeItem* child = SoundItemOf(children->GetItem(i))) ReapplyDescendants(child);
}

}  // namespace

// --- TFMODSound ---

TFMODSound::~TFMODSound() {
  // An exception leaving a destructor would end the program, so failures of the library are
  // swallowed here. Leaving the list comes after the try block and thus happens even then.
  try {
    Stop();
    CloseHandles();
  } catch (...) {
    // A destructor gives up quietly.
  }
  // Without this the list would keep a pointer to a destroyed sound and use it at the next volume
  // change.
  if (Owner != nullptr) Owner->Remove(this);
}

IPtr<IInterface> TFMODSound::GetOwner() {
  if (Owner == nullptr) return nullptr;
  return IPtr<IInterface>(static_cast<IInterface*>(static_cast<TObjectListEvent*>(Owner)));
}

// Null or an object that is not a sound list clears the link. Only the link changes: the sound is
// neither added to a list nor taken out of one.
void TFMODSound::SetOwner(IInterface* owner) {
  TObject* object = GetImplementingObject(owner);
  Owner = object != nullptr && object->InheritsFrom(ClassOf<TSoundList>()) ? static_cast<TSoundList*>(object) : nullptr;
}

// The guard at the head of nearly every operation. Where it answers false, Library() is known not
// to be null, which the code after the guard relies on.
bool TFMODSound::Silent() const { return FMOD == nullptr || FMOD->IsSilent() || FMOD->Library() == nullptr; }

TSoundLibrary* TFMODSound::Library() const { return FMOD != nullptr ? FMOD->Library() : nullptr; }

// Stores the sound's own volume, before any scaling; ApplyVolume works out what the library gets.
// On a silent system the value is not even stored.
void TFMODSound::SetVolume(std::int32_t volume) {
  if (Silent()) return;
  Volume = volume;
  ApplyVolume();
}

// Answers the sound's own volume, not the scaled one. A fade reads it as its start and writes back
// through SetVolume, so both ends use the same scale.
std::int32_t TFMODSound::GetPlayingVolume() {
  if (Silent()) return 0;
  return Song != 0 || (Stream != 0 && Channel != -1) ? Volume : 0;
}

std::int32_t TFMODSound::GetPosition() {
  if (Silent()) return 0;
  std::int32_t position = 0;
  if (Song != 0) position = Library()->FMUSIC_GetTime(Song);
  if (Stream != 0) position = Library()->FSOUND_Stream_GetTime(Stream);
  return position;
}

void TFMODSound::SetPosition(std::int32_t ms) {
  if (Silent()) return;
  if (Stream != 0) Library()->FSOUND_Stream_SetTime(Stream, ms);
}

std::int32_t TFMODSound::GetLength() {
  if (Silent() || Stream == 0) return -1;
  return Library()->FSOUND_Stream_GetLengthMs(Stream);
}

// Has to run after the handles are set, since the result depends on which kind is open: a stream
// counts before a song, and a song before a DSP unit. A MIDI song without a unit keeps the
// starting value 1.
void TFMODSound::DetectCapabilities(const std::string& fileName) {
  if (Silent()) return;
  const std::string extension = UpperSoundExtension(fileName);
  const bool midi = extension == ".MID" || extension == ".RMI";
  Capabilities = 1;
  if (Stream != 0)
    Capabilities = midi ? 7 : 31;
  else if (Song != 0 && !midi)
    Capabilities = 25;
  else if (DSPUnit != 0)
    Capabilities = 0;
}

// Multiplies the sound's volume by the list's and by that of each tree item above it, each taken
// as a share of 255. With a sound at 255, its list at 128 and one item at 128, the result is 255 ×
// 128/255 × 128/255 = 64.25, so 64. Rounding happens once at the end, so errors do not add up from
// level to level.
std::int32_t TFMODSound::GetEffectiveVolume() {
  if (Owner == nullptr) return Volume;
  if (Owner->Muted) return 0;
  double volume = Volume * (Owner->Volume / 255.0);
  const TTreeImplementClass* walks = ClassOf<TTreeImplement>();
  IPtr<ITreeItem> item;
  if (TSoundListTreeItem* own = Owner->GetTreeItem()) item = IPtr<ITreeItem>(static_cast<ITreeItem*>(own));
  // The walk goes from the item holding the list up through its parents, and ends at the first one
  // that is missing or not a sound item.
  while (TSoundListTreeItem* soundItem = SoundItemOf(item)) {
    volume *= soundItem->Volume / 255.0;
    item = walks->GetParentItem(item.get());
  }
  return RoundSoundVolume(volume);
}

// A stream without a channel gets no volume here, because the library sets it per channel. Play
// calls this again once the channel exists.
void TFMODSound::ApplyVolume() {
  if (Silent()) return;
  const std::int32_t volume = Owner != nullptr && Owner->Muted ? 0 : GetEffectiveVolume();
  if (Song != 0) Library()->FMUSIC_SetMasterVolume(Song, volume);
  if (Stream != 0 && Channel != -1) Library()->FSOUND_SetVolume(Channel, volume);
}

bool TFMODSound::Open(const std::string& fileName, bool accurate) {
  // What the sound held would play on with no handle left to stop it.
  if (!Silent() && (Song != 0 || Stream != 0)) {
    // Stop and CloseHandles would also halt and free the DSP unit, so its handle is hidden from
    // them and put back afterwards.
    const TSoundHandle unit = DSPUnit;
    DSPUnit = 0;
    Stop();
    CloseHandles();
    DSPUnit = unit;
  }
  Stream = 0;
  Song = 0;
  Channel = -1;
  if (Silent()) return false;
  // Opening puts the volume back to 255, so a volume meant for the new sound has to be set after
  // Open, not before.
  Volume = 255;
  const TOpenedSoundFile opened = OpenSoundFile(*Library(), fileName, accurate, CancelOpen);
  Stream = opened.Stream;
  Song = opened.Song;
  DetectCapabilities(fileName);
  return Song != 0 || Stream != 0;
}

bool TFMODSound::CreateDSP(TSoundDSPCallback callback, std::int32_t priority, void* param) {
  if (Silent()) return false;
  Volume = 255;
  DSPUnit = Library()->FSOUND_DSP_Create(callback, priority, param);
  DetectCapabilities(std::string());
  return DSPUnit != 0;
}

bool TFMODSound::CreateStream(TSoundStreamCallback callback, std::int32_t lengthBytes, unsigned mode,
                              std::int32_t sampleRate, void* param) {
  if (Silent()) return false;
  Volume = 255;
  // A length of 0 asks for a default buffer of sampleRate × 8 bytes: at 44100 that is 352800
  // bytes, or two seconds of 16-bit stereo.
  Stream = Library()->FSOUND_Stream_Create(callback, lengthBytes != 0 ? lengthBytes : sampleRate * 8, mode,
                                            sampleRate, param);
  DetectCapabilities(std::string());
  return Stream != 0;
}

void TFMODSound::CloseHandles() {
  if (Silent()) return;
  TSoundLibrary* library = Library();
  if (Song != 0) library->FMUSIC_FreeSong(Song);
  if (Stream != 0) library->FSOUND_Stream_Close(Stream);
  if (DSPUnit != 0) library->FSOUND_DSP_Free(DSPUnit);
  // The handles are zeroed so that a second call, such as the destructor's after an explicit
  // close, does not free them twice.
  Song = Stream = DSPUnit = 0;
  Channel = -1;
}

void TFMODSound::Play() {
  if (Silent()) return;
  TSoundLibrary* library = Library();
  if (Song != 0 && library->FMUSIC_PlaySong(Song)) ApplyVolume();
  if (Stream != 0) {
    // The channel is known only once the stream plays, so the volume follows the start. The
    // library answers -1 when it cannot play the stream, and the other methods test for that
    // before they use the channel.
    Channel = library->FSOUND_Stream_Play(FSOUND_FREE, Stream);
    ApplyVolume();
  }
  if (DSPUnit != 0) {
    ApplyVolume();
    library->FSOUND_DSP_SetActive(DSPUnit, true);
  }
}

void TFMODSound::Stop() {
  if (Silent()) return;
  TSoundLibrary* library = Library();
  if (Song != 0) library->FMUSIC_StopSong(Song);
  if (Stream != 0) library->FSOUND_Stream_Stop(Stream);
  // A DSP unit is stopped by making it inactive, which IsPaused also reports as paused. The
  // unpausing below therefore leaves out a sound with a unit.
  if (DSPUnit != 0) Pause();
  // Only the paused state is cleared: a stopped sound stays stopped.
  if (DSPUnit == 0 && IsPaused()) {
    if (Song != 0) library->FMUSIC_SetPaused(Song, false);
    if (Stream != 0 && Channel != -1) library->FSOUND_SetPaused(Channel, false);
  }
}

void TFMODSound::Pause() {
  if (Silent()) return;
  TSoundLibrary* library = Library();
  if (Song != 0) library->FMUSIC_SetPaused(Song, true);
  if (Stream != 0 && Channel != -1) library->FSOUND_SetPaused(Channel, true);
  if (DSPUnit != 0) library->FSOUND_DSP_SetActive(DSPUnit, false);
}

bool TFMODSound::HasHandle() {
  if (Silent()) return false;
  return Song != 0 || Stream != 0 || DSPUnit != 0;
}

bool TFMODSound::IsPlaying() {
  if (Silent()) return false;
  TSoundLibrary* library = Library();
  if (Song != 0) return library->FMUSIC_IsPlaying(Song);
  if (Stream != 0) return Channel != -1 && library->FSOUND_IsPlaying(Channel);
  if (DSPUnit != 0) return library->FSOUND_DSP_GetActive(DSPUnit);
  return false;
}

// An inactive DSP unit counts as paused, even one that was never started.
bool TFMODSound::IsPaused() {
  if (Silent()) return false;
  TSoundLibrary* library = Library();
  if (Song != 0) return library->FMUSIC_GetPaused(Song);
  if (Stream != 0) return Channel != -1 && library->FSOUND_GetPaused(Channel);
  if (DSPUnit != 0) return !library->FSOUND_DSP_GetActive(DSPUnit);
  return false;
}

void TFMODSound::Resume() {
  if (Silent()) return;
  TSoundLibrary* library = Library();
  if (Song != 0) library->FMUSIC_SetPaused(Song, false);
  if (Stream != 0 && Channel != -1) library->FSOUND_SetPaused(Channel, false);
  if (DSPUnit != 0) library->FSOUND_DSP_SetActive(DSPUnit, true);
}

std::int32_t TFMODSound::GetVolume(std::int32_t) { return Volume; }

void TFMODSound::ReapplyVolume() { ApplyVolume(); }

// --- TRubberbandSound ---

std::int32_t TRubberbandSound::GetVolume(std::int32_t t) {
  if (VolumeCurve == nullptr || VolumeCurve->GetCount() == 0) return Volume;
  // A stored start offset may lie anywhere: the difference saturates.
  const std::int64_t offsetTime = StartOffset != -1 ? std::int64_t(t) - StartOffset : t;
  // The difference is taken in 64 bits first: t = 2000000000 with an offset of -2000000000 gives
  // 4000000000, which becomes 2147483647 instead of wrapping to a negative time.
  const auto curveTime = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      offsetTime, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  // The curve may hold values outside the volume range, hence the clamp. A volume of 200 at a
  // curve value of 128 gives 200 × 128 / 255 = 100.39, so 100.
  const std::int32_t factor = std::clamp(VolumeCurve->GetValueAt(curveTime), 0, 255);
  const std::int32_t volume = RoundSoundVolume(Volume * factor / 255.0);
  // The library call is skipped only when the factor is the one applied last and leaves the volume
  // as it is, as a curve resting at 255 does.
  if (factor != CurveFactor || volume != Volume) {
    CurveFactor = factor;
    // ApplyVolume reads Volume, so the curve's result stands in for it during the call. The own
    // volume has to come back even after an exception; otherwise the next call would scale an
    // already scaled value, taking 200 to 100 and then to 50 at a steady factor of 128.
    const std::int32_t own = Volume;
    Volume = volume;
    try {
      ApplyVolume();
    } catch (...) {
      Volume = own;
      throw;
    }
    Volume = own;
  }
  return volume;
}

void TRubberbandSound::Play() {
  const std::int32_t own = Volume;
  Volume = GetVolume(-StartOffset);
  try {
    // The base method applies Volume when it starts the sound, so the curve's volume stands in for
    // it during the call; the sound's own volume returns afterwards, also on an exception.
    TFMODSound::Play();
  } catch (...) {
    Volume = own;
    throw;
  }
  Volume = own;
}

// --- TSoundList ---

void TSoundList::BeforeDestruction() {
  // A sound may outlive its list, and its destructor calls Remove on its Owner. The links are
  // cleared here, while the list can still reach its sounds.
  for (int i = 0; i < GetCount(); ++i)
    if (TFMODSound* sound = GetSound(i); sound != nullptr && sound->Owner == this) sound->Owner = nullptr;
  TOwnerList::BeforeDestruction();
}

IPtr<IInterface> TSoundList::GetOwner() {
  if (FTreeItem == nullptr) return nullptr;
  return IPtr<IInterface>(static_cast<ITreeItem*>(FTreeItem));
}

void TSoundList::SetVolume(std::int32_t volume) {
  if (volume == Volume) return;
  Volume = volume;
  ReapplyVolumes();
}

int TSoundList::Add(TFMODSound* sound) {
  if (sound == nullptr) return -1;
  const int index = TObjectListEvent::Add(sound);
  sound->Owner = this;
  return index;
}

void TSoundList::Insert(int index, TFMODSound* sound) {
  if (sound == nullptr) return;
  TObjectListEvent::Insert(index, sound);
  sound->Owner = this;
}

TFMODSound* TSoundList::First() { return GetCount() > 0 ? GetSound(0) : nullptr; }

TFMODSound* TSoundList::Last() { return GetCount() > 0 ? GetSound(GetCount() - 1) : nullptr; }

bool TSoundList::Remove(TFMODSound* sound) {
  if (TObjectListEvent::Remove(sound) < 0) return false;
  // A sound that has meanwhile been added to another list keeps the newer link.
  if (sound->Owner == this) sound->Owner = nullptr;
  return true;
}

void TSoundList::StopAll() {
  for (int i = 0; i < GetCount(); ++i) GetSound(i)->Stop();
}

void TSoundList::PauseAll(bool pause) {
  for (int i = 0; i < GetCount(); ++i) {
    if (pause)
      GetSound(i)->Pause();
    else
      GetSound(i)->Resume();
  }
}

void TSoundList::UpdateCurveVolumes(std::int32_t t) {
  // Called for the side effect: a curve-following sound applies its volume for time t, while a
  // plain sound just returns its own.
  for (int i = 0; i < GetCount(); ++i) GetSound(i)->GetVolume(t);
}

// The cast is unchecked and relies on nothing but TFMODSound objects being in the list.
TFMODSound* TSoundList::GetSound(int index) { return static_cast<TFMODSound*>(TObjectListEvent::GetItem(index)); }

// Optionally closes the library handles, but leaves the sound objects alive, since the list does
// not own them. The Owner links go before Clear, because afterwards the list can no longer reach
// the sounds.
void TSoundList::ClearSounds(bool closeFirst) {
  if (closeFirst)
    for (int i = 0; i < GetCount(); ++i) GetSound(i)->CloseHandles();
  for (int i = 0; i < GetCount(); ++i)
    if (GetSound(i)->Owner == this) GetSound(i)->Owner = nullptr;
  Clear();
}

// Muting leaves every stored volume alone, so unmuting brings back the former loudness by just
// reapplying it.
void TSoundList::SetMuted(bool muted) {
  if (muted == Muted) return;
  Muted = muted;
  ReapplyVolumes();
}

void TSoundList::ReapplyVolumes() {
  for (int i = 0; i < GetCount(); ++i) GetSound(i)->ReapplyVolume();
}

// --- the tree ---

TSoundListTreeItem::TSoundListTreeItem() : List(NewObject<TSoundList>()) {}

TSoundListTreeItem::~TSoundListTreeItem() {
  // The link goes first: a list that outlives the item would otherwise start its volume walk at a
  // destroyed one.
  List->SetTreeItem(nullptr);
  try {
    List->Free();
  } catch (...) {
    // Still referenced: it outlives the item rather than dying under a holder.
  }
}

void TSoundListTreeItem::SetOwner(IInterface* owner) {
  TCustomTreeItem::SetOwner(owner);
  // A null owner leaves the link in place, so an item taken out of its tree stays its list's item
  // until it is destroyed.
  if (owner != nullptr) List->SetTreeItem(this);
}

void TSoundListTreeItem::SetVolume(std::int32_t volume) {
  // Stored before the walk, because each sound reads the value back through GetEffectiveVolume.
  Volume = volume;
  ReapplyDescendants(this);
}

TSoundListTreeItem* TSoundListTree::AddItem(TSoundListTreeItem* parent) {
  auto* item = NewObject<TSoundListTreeItem>();
  // Holds the new item until the tree's list has its own reference. The caller gets a plain
  // pointer, good only as long as the item stays in the tree.
  const IPtr<ITreeItem> reference(static_cast<ITreeItem*>(item));
  const IPtr<ITreeItemList> list = parent != nullptr ? parent->GetOrCreateChildren() : GetItems();
  list->Add(reference.get());
  return item;
}

TSoundListTreeItem* GetListTreeItem(TSoundList* list) { return list != nullptr ? list->GetTreeItem() : nullptr; }

std::int32_t GetListItemVolume(TSoundList* list) {
  TSoundListTreeItem* item = GetListTreeItem(list);
  return item != nullptr ? item->Volume : 255;
}

void SetListItemVolume(TSoundList* list, std::int32_t volume) {
  if (TSoundListTreeItem* item = GetListTreeItem(list)) item->SetVolume(volume);
}

void RemoveListItem(TSoundList* list) {
  TSoundListTreeItem* item = GetListTreeItem(list);
  if (item == nullptr) return;
  // Keeps the item alive through its removal. After the return both the item and its list may be
  // gone, so a caller must not use the list pointer again.
  const IPtr<ITreeItem> keep(static_cast<ITreeItem*>(item));
  const TTreeImplementClass* walks = ClassOf<TTreeImplement>();
  const IPtr<ITreeItemList> parentList = walks->GetOwnerList(item);
  if (!parentList) return;
  if (const IPtr<ITreeItemList> children = item->GetChildren(); children && children->GetCount() > 0) {
    // The children are gathered in a list of their own first, since moving them straight away
    // would change the list being looped over.
    const IPtr<ITreeItemList> moving = IPtr<ITreeItemList>::Attach(NewObject<TCustomTreeItemList>(false));
    for (int i = 0; i < children->GetCount(); ++i) moving->Add(children->GetItem(i).get());
    // Done while the item is still in place, because its index says where the children go. With A,
    // X, B at one level and c, d below X, the result after X is removed is A, c, d, B.
    walks->MoveItems(moving.get(), parentList.get(), walks->IndexInParent(item), false);
  }
  parentList->Remove(item);
}
