#include "slideshow/SoundLists.h"

#include "platform/sound/SoundFixtures.h"
#include "platform/sound/SoundSongs.h"
#include "slideshow/TimeToValue.h"

#include <gtest/gtest.h>

namespace {

// A sound of the system, bound to its library.
TOwnedObject<TSlideShowSound> NewSound(TSoundSystem& system) {
  TOwnedObject<TSlideShowSound> sound(NewObject<TSlideShowSound>());
  sound->FMOD = system.GetFMOD();
  return sound;
}

std::unique_ptr<TSoundSystem> OfflineSystem() {
  auto system = std::make_unique<TSoundSystem>();
  system->Settings->MixRate = 8000;
  EXPECT_TRUE(system->Init(true, false, 13, ""));
  return system;
}

int ChannelVolume(TSoundSystem& system, const TFMODSound& sound) {
  return system.GetFMOD()->Library()->FSOUND_GetVolume(sound.Channel);
}

// List and item volumes scale a sound's own; muting gives 0 and unmuting
// brings the scaled volume back; an item's volume reaches the lists of its
// descendants.
TEST(SoundListsTest, VolumesNestThroughListsAndTreeItems) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 2, 2000);
  auto system = OfflineSystem();
  TSoundListTreeItem* musicItem = GetListTreeItem(system->MusicList);
  ASSERT_NE(musicItem, nullptr);
  TSoundListTreeItem* nested = system->ListTree->AddItem(musicItem);
  TSoundList* list = nested->List;
  EXPECT_EQ(GetListTreeItem(list), nested);

  auto sound = NewSound(*system);
  ASSERT_TRUE(sound->Open(tone, true));
  EXPECT_EQ(sound->Capabilities, 31);
  EXPECT_EQ(sound->GetLength(), 2000);
  list->Add(sound.get());
  sound->Play();
  ASSERT_NE(sound->Channel, -1);
  EXPECT_EQ(ChannelVolume(*system, *sound), 255);

  list->SetVolume(128);
  nested->SetVolume(128);
  EXPECT_EQ(ChannelVolume(*system, *sound), 64);  // round(255 × 128/255 × 128/255)
  SetListItemVolume(system->MusicList, 51);
  EXPECT_EQ(GetListItemVolume(system->MusicList), 51);
  EXPECT_EQ(ChannelVolume(*system, *sound), 13);  // × 51/255 from the ancestor
  list->SetMuted(true);
  EXPECT_EQ(ChannelVolume(*system, *sound), 0);
  EXPECT_EQ(sound->GetPlayingVolume(), 255);
  list->SetMuted(false);
  EXPECT_EQ(ChannelVolume(*system, *sound), 13);

  // Removing the nested item moves its children to its place; its list goes
  // with it, and the sounds in it forget it.
  TSoundListTreeItem* child = system->ListTree->AddItem(nested);
  RemoveListItem(list);
  EXPECT_EQ(sound->Owner, nullptr);
  EXPECT_EQ(sound->GetEffectiveVolume(), 255);
  ASSERT_TRUE(musicItem->GetChildren());
  ASSERT_EQ(musicItem->GetChildren()->GetCount(), 1);
  EXPECT_EQ(musicItem->GetChildren()->GetItem(0)->GetImplementingObject(), child);
}

// A curve-following sound scales its volume by the curve, clamped to 0..255;
// an empty curve leaves it at its own volume.
TEST(SoundListsTest, CurveVolumeFollowsTheCurveAndIsClamped) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 1, 1000);
  auto system = OfflineSystem();
  auto sound = NewSound(*system);
  ASSERT_TRUE(sound->Open(tone, false));
  TTimeToIntegerValue curve;
  sound->VolumeCurve = &curve;
  sound->SetVolume(200);
  sound->Play();
  EXPECT_EQ(sound->GetVolume(500), 200);  // no keys yet
  EXPECT_EQ(ChannelVolume(*system, *sound), 200);

  for (auto [time, value] : {std::pair{0, 0}, std::pair{1000, 255}, std::pair{2000, 400}, std::pair{3000, -90}}) {
    auto* key = NewObject<TTimeIntegerValue>();
    key->Time = time;
    key->Value = value;
    key->EdgeType = 1;
    curve.AddKey(key);
  }
  sound->StartOffset = 1000;
  EXPECT_EQ(sound->GetVolume(2000), 200);  // curve time 1000: 255
  EXPECT_EQ(sound->GetVolume(3000), 200);  // 400 is clamped to 255
  EXPECT_EQ(sound->GetVolume(4000), 0);    // -90 is clamped to 0
  EXPECT_EQ(ChannelVolume(*system, *sound), 0);
  EXPECT_EQ(sound->Volume, 200);  // the own volume stays what was set
  EXPECT_EQ(sound->GetVolume(1500), 100);
  EXPECT_EQ(ChannelVolume(*system, *sound), 100);
  // Start offsets a document may store far from the show time: the curve
  // time saturates instead of overflowing, to past the last key (-90,
  // clamped to 0) and before the first (0).
  sound->StartOffset = -2000000000;
  EXPECT_EQ(sound->GetVolume(2000000000), 0);
  sound->StartOffset = 2000000000;
  EXPECT_EQ(sound->GetVolume(-2000000000), 0);
}

// Play, pause, stop: a stopped stream stays stopped, a resumed one plays on
// from where it was; Open closes what the sound held; a ".mid" file is a song.
TEST(SoundListsTest, PlaybackStatesOfStreamsAndSongs) {
  TTempFolder folder;
  const std::string first = WriteToneWav(folder, "first.wav", 8000, 2, 3000);
  const std::string second = WriteToneWav(folder, "second.wav", 8000, 2, 1000);
  auto system = OfflineSystem();
  TSoundLibrary* library = system->GetFMOD()->Library();
  auto sound = NewSound(*system);
  ASSERT_TRUE(sound->Open(first, true));
  sound->Play();
  for (int i = 0; i < 10; ++i) system->Update();
  EXPECT_TRUE(sound->IsPlaying());
  const std::int32_t position = sound->GetPosition();
  EXPECT_GT(position, 0);
  sound->Pause();
  EXPECT_TRUE(sound->IsPaused());
  system->Update();
  EXPECT_EQ(sound->GetPosition(), position);
  sound->Resume();
  system->Update();
  EXPECT_GT(sound->GetPosition(), position);
  sound->Pause();
  sound->Stop();
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_FALSE(sound->IsPaused());
  sound->Resume();
  system->Update();
  EXPECT_FALSE(sound->IsPlaying());
  EXPECT_EQ(sound->GetPosition(), 0);
  sound->SetPosition(2500);
  EXPECT_EQ(sound->GetPosition(), 2500);

  // Opening another file closes the first stream: it plays no more. The DSP
  // unit the sound holds stays, and stays active.
  ASSERT_TRUE(sound->CreateDSP([](void*, void* buffer, int, void*) { return buffer; }, 300, nullptr));
  sound->Play();
  const TSoundHandle old = sound->Stream;
  const TSoundHandle unit = sound->DSPUnit;
  ASSERT_TRUE(sound->Open(second, false));
  EXPECT_NE(sound->Stream, old);
  EXPECT_EQ(library->FSOUND_Stream_GetLengthMs(old), -1);
  EXPECT_EQ(sound->DSPUnit, unit);
  EXPECT_TRUE(library->FSOUND_DSP_GetActive(unit));
  EXPECT_EQ(sound->GetLength(), 1000);

  const std::string midi = folder.Write("tune.mid", TinyMidi());
  if (GeneralMidiSoundFont().empty()) GTEST_SKIP() << "fluid-soundfont-gm is missing";
  auto song = NewSound(*system);
  ASSERT_TRUE(song->Open(midi, true));
  EXPECT_NE(song->Song, 0u);
  EXPECT_EQ(song->Stream, 0u);
  EXPECT_EQ(song->Capabilities, 1);
  EXPECT_EQ(song->GetLength(), -1);
  song->SetVolume(128);
  song->Play();
  for (int i = 0; i < 5; ++i) system->Update();
  song->SetPosition(10);  // songs are not positioned
  EXPECT_EQ(song->GetPosition(), library->FMUSIC_GetTime(song->Song));
  EXPECT_GT(song->GetPosition(), 0);
  // A module under another extension ends as a song too.
  const std::string module = folder.Write("tune.bin", TinyModule());
  ASSERT_TRUE(song->Open(module, false));
  EXPECT_EQ(song->Capabilities, 25);
  EXPECT_FALSE(song->Open(folder.Write("noise.wav", "no sound at all"), false));
  EXPECT_FALSE(song->HasHandle());
}

// A silent system, or a sound without one, does nothing: False, 0 or -1.
TEST(SoundListsTest, SilentSystemAnswersNothing) {
  TTempFolder folder;
  const std::string tone = WriteToneWav(folder, "tone.wav", 8000, 2, 500);
  TSoundSystem silent;
  silent.Settings->Silent = true;
  silent.Init(false, false, 0, "");
  for (TFMOD* binding : {silent.GetFMOD(), static_cast<TFMOD*>(nullptr)}) {
    TOwnedObject<TFMODSound> sound(NewObject<TFMODSound>());
    sound->FMOD = binding;
    EXPECT_FALSE(sound->Open(tone, true));
    sound->Play();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsPaused());
    EXPECT_FALSE(sound->HasHandle());
    EXPECT_EQ(sound->GetLength(), -1);
    EXPECT_EQ(sound->GetPosition(), 0);
    EXPECT_EQ(sound->GetPlayingVolume(), 0);
    EXPECT_FALSE(sound->CreateDSP([](void*, void* buffer, int, void*) { return buffer; }, 300, nullptr));
  }
}

}  // namespace
