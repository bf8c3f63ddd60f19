#pragma once
// Sounds and sound lists. A sound is one playable thing of the sound
// library: a stream (sampled audio), a song (a module or MIDI file) or a DSP
// unit (a callback that sees every mixed buffer). Sound lists scale the
// volume of every sound in them by their own volume and by the volumes of
// the tree items that hold them and those items' ancestors; a muted list
// plays its sounds at 0.
//
// Sounds and lists have no locks of their own: a sound system's lists are
// changed only while its ISoundListLock is held.

#include "framework/CustomTree.h"
#include "framework/HasOwnerInt.h"
#include "framework/InterfacedPlugin.h"
#include "framework/OwnerList.h"
#include "slideshow/SoundSystem.h"

#include <atomic>
#include <cstdint>
#include <string>

class TSoundList;
class TSoundListTreeItem;
class TTimeToIntegerValue;

class TFMODSound : public TInterfacedPlugin, public IHasOwner {
  BV_CLASS(TFMODSound, TInterfacedPlugin)
  BV_INTERFACES(TInterfacedPlugin, IHasOwner)
public:
  TFMODSound() = default;
  // Stop, then CloseHandles; a sound still in a list leaves it.
  ~TFMODSound() override;

  // IHasOwner: the list it was added to (not counted: the list does not own
  // its sounds, nor they their list).
  IPtr<IInterface> GetOwner() override;
  void SetOwner(IInterface* owner) override;

  // Every operation does nothing on a silent or unbound system (0, False or
  // -1 as results).
  virtual void SetVolume(std::int32_t volume);
  // Volume when a song is loaded or a stream has a channel, else 0.
  virtual std::int32_t GetPlayingVolume();
  // The stream's time (ms), else the song's.
  virtual std::int32_t GetPosition();
  // Streams only.
  virtual void SetPosition(std::int32_t ms);
  // The stream's length in ms; -1 without a stream.
  virtual std::int32_t GetLength();
  virtual void DetectCapabilities(const std::string& fileName);
  virtual std::int32_t GetEffectiveVolume();
  virtual void ApplyVolume();
  // A ".mid" file as a song; any other as a stream, then as a song. Closes
  // what the sound held first (the DSP unit stays). True when a song or
  // stream is open.
  virtual bool Open(const std::string& fileName, bool accurate);
  virtual bool CreateDSP(TSoundDSPCallback callback, std::int32_t priority, void* param);
  virtual bool CreateStream(TSoundStreamCallback callback, std::int32_t lengthBytes, unsigned mode,
                            std::int32_t sampleRate, void* param);
  virtual void CloseHandles();
  virtual void Play();
  // A stopped sound stays stopped: a paused one is only unpaused.
  virtual void Stop();
  virtual void Pause();
  virtual bool HasHandle();
  virtual bool IsPlaying();
  virtual bool IsPaused();
  virtual void Resume();
  // Volume; the curve-following sound follows its curve at t.
  virtual std::int32_t GetVolume(std::int32_t t);
  virtual void ReapplyVolume();

  std::int32_t Channel = -1;
  TSoundHandle Song = 0;
  TSoundHandle Stream = 0;
  TSoundHandle DSPUnit = 0;
  TSoundList* Owner = nullptr;
  std::uint8_t Capabilities = 0;
  std::int32_t Volume = 255;
  // Set by the creator: the shared system's binding or an instance's.
  TFMOD* FMOD = nullptr;
  // Set by a creator that opens in a thread of its own: once it is set, a web
  // address still opening gives up.
  const std::atomic<bool>* CancelOpen = nullptr;

protected:
  bool Silent() const;
  TSoundLibrary* Library() const;
};

// A sound whose volume follows an integer time curve (a sound object's or
// a music item's volume line).
class TRubberbandSound : public TFMODSound {
  BV_CLASS(TRubberbandSound, TFMODSound)
public:
  TRubberbandSound() = default;

  // round(Volume × curve(t − StartOffset) / 255), the curve value clamped to
  // 0..255; applied when it changed. Volume without a curve or keys.
  std::int32_t GetVolume(std::int32_t t) override;
  // Starts at the volume of the curve's time 0.
  void Play() override;

  // -1: the curve time is the time asked for.
  std::int32_t StartOffset = -1;
  // Not owned: the creator keeps it alive as long as the sound.
  TTimeToIntegerValue* VolumeCurve = nullptr;
  std::int32_t CurveFactor = 255;
};

class TSlideShowSound : public TRubberbandSound {
  BV_CLASS(TSlideShowSound, TRubberbandSound)
public:
  TSlideShowSound() = default;
};

// A list of sounds it does not own.
class TSoundList : public TOwnerList, public IHasOwner {
  BV_CLASS(TSoundList, TOwnerList)
  BV_INTERFACES(TOwnerList, IHasOwner)
public:
  TSoundList() : TOwnerList(false) {}
  // The sounds still in the list forget it.
  void BeforeDestruction() override;

  IPtr<IInterface> GetOwner() override;
  void SetOwner(IInterface*) override {}

  virtual void SetVolume(std::int32_t volume);
  // Appends and sets the sound's Owner; -1 for no sound.
  virtual int Add(TFMODSound* sound);
  virtual void Insert(int index, TFMODSound* sound);
  virtual TFMODSound* First();
  virtual TFMODSound* Last();
  // True when it was in the list.
  virtual bool Remove(TFMODSound* sound);
  virtual void StopAll();
  virtual void PauseAll(bool pause);
  virtual void UpdateCurveVolumes(std::int32_t t);

  int GetCount() { return TOwnerList::GetCount(); }
  TFMODSound* GetSound(int index);
  void ClearSounds(bool closeFirst);
  void SetMuted(bool muted);
  void ReapplyVolumes();
  TSoundListTreeItem* GetTreeItem() const { return FTreeItem; }
  void SetTreeItem(TSoundListTreeItem* item) { FTreeItem = item; }

  std::int32_t Volume = 255;
  bool Muted = false;

private:
  // The item that holds the list (it clears this link before it goes).
  TSoundListTreeItem* FTreeItem = nullptr;
};

class TSoundListTreeItem : public TCustomTreeItem {
  BV_CLASS(TSoundListTreeItem, TCustomTreeItem)
public:
  TSoundListTreeItem();
  ~TSoundListTreeItem() override;

  // Placed in a tree, the item becomes its list's tree item.
  void SetOwner(IInterface* owner) override;
  // Sets Volume and reapplies the volumes of its own list and of the lists
  // of all its descendants, depth first.
  void SetVolume(std::int32_t volume);
  TSoundList* GetList() const { return List; }

  TSoundList* List;
  std::int32_t Volume = 255;
};

class TSoundListTree : public TCustomTree {
  BV_CLASS(TSoundListTree, TCustomTree)
public:
  TSoundListTree() = default;
  // A new item (with its list) appended to parent's children, or at the top.
  TSoundListTreeItem* AddItem(TSoundListTreeItem* parent);
};

// Helpers over a list's tree item.
TSoundListTreeItem* GetListTreeItem(TSoundList* list);
// 255 without an item.
std::int32_t GetListItemVolume(TSoundList* list);
void SetListItemVolume(TSoundList* list, std::int32_t volume);
// Takes the list's item out of its tree; its children move, in order, to
// its place in its parent's child list first.
void RemoveListItem(TSoundList* list);
