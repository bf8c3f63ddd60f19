// Sound objects, placeholders, fades and ducking on the recording player's
// clock, through the shared sound system in pull mode.
#include "PlayerTestObjects.h"
#include "SettingsTestObjects.h"
#include "framework/TempFolder.h"
#include "platform/sound/SoundFixtures.h"

#include "pictures/Bitmap32Imp.h"
#include "pictures/SoundWaveData.h"
#include "pictures/SystemColors.h"
#include "slideshow/FileKinds.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShowThumbnailInfo.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/SoundWaveViewer.h"
#include "slideshow/TimeToValue.h"
#include "tests/slideshow/ObjectDataBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string AsText(const TBytes& bytes) { return std::string(bytes.Data.begin(), bytes.Data.end()); }

}  // namespace

class SoundObjectTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Show.reset(NewObject<TSlideShow>());
    Show->SetFileName(Folder.Path() + "show.qelt");
    Player.Show = Show.get();
  }
  void TearDown() override {
    Show.reset();
    if (FSystemAcquired) ReleaseSoundSystem(true);
    SettingsTest::TearDown();
  }

  // The shared system in pull mode: no device, mixed only when asked.
  TSoundSystem* SharedSystem() {
    TSoundSystem* system = AcquireSoundSystem(false, false, 13, 32, "", 8000, false, true);
    FSystemAcquired = true;
    Player.SoundSystem = system;
    return system;
  }
  // A sound object of the document, started at 0.
  TSoundSlideShowObject* AddSound(const std::string& file) {
    auto* sound = NewObject<TSoundSlideShowObject>();
    sound->FileName = file;
    Show->Objects()->Add(sound);
    sound->SetStartTime(0);
    return sound;
  }
  std::int32_t FrameAt(TSoundSlideShowObject* sound, std::int64_t time) {
    Player.ShowTime = time;
    Player.RunEvents();
    const std::int32_t next = sound->PlayFrame(&Player, false);
    // The events thread runs on while the frame is shown.
    Player.RunEvents();
    return next;
  }

  struct TShowPlayer : TRecordingPlayer {
    TSlideShow* GetSlideShow() override { return Show; }
    TSlideShow* Show = nullptr;
  };

  TTempFolder Folder;
  TOwnedObject<TSlideShow> Show;
  TShowPlayer Player;

private:
  bool FSystemAcquired = false;
};

TEST_F(SoundObjectTest, DurationsFollowTheSoundTheStartAndTheDuck) {
  struct Case {
    std::int32_t SoundLength, Start, Own;
    bool UseSoundLength, Duck;
    std::int32_t Expected;
  };
  for (const Case& c : {Case{10000, 2000, 5000, true, false, 8000}, Case{10000, 2000, 5000, true, true, 8600},
                        Case{7500, 0, 5000, true, true, 8100}, Case{10000, 0, 4000, false, false, 4000},
                        Case{10000, 9000, 4000, false, false, 1000}, Case{-1, 0, 4000, true, false, 4000},
                        Case{3000, 5000, 4000, true, false, 0},
                        // Stored values of any size: the sums stay in range.
                        Case{2147483647, 0, 5000, true, true, 2147483647},
                        Case{2147483647, -2147483647, 5000, true, false, 2147483647}}) {
    TSoundSlideShowObject* sound = AddSound("x.wav");
    sound->SoundLength = c.SoundLength;
    sound->StartPosition = c.Start;
    sound->SetDuration(c.Own);
    sound->UseSoundLength = c.UseSoundLength;
    sound->DuckMusic = c.Duck;
    EXPECT_EQ(sound->GetDuration(), c.Expected) << c.SoundLength << " " << c.Start << " " << c.Own;
  }

  // The end modes stretch the time of a run only; the stored duration and
  // the stored form stay.
  for (const auto& [mode, during] : std::vector<std::pair<std::uint8_t, std::int32_t>>{{0, 5000}, {2, 6000}, {1, 4000}}) {
    TSoundSlideShowObject* sound = AddSound("missing.wav");
    sound->SoundLength = 6000;
    sound->UseSoundLength = false;
    sound->DuckMusic = false;
    sound->SetDuration(4000);
    sound->EndMode = mode;
    const std::string stored = StoredObjectData(sound, SlideShowFileVersion);
    EXPECT_FALSE(sound->OpenSound());  // no shared system: silent
    EXPECT_EQ(sound->GetDuration(), during) << int(mode);
    EXPECT_EQ(StoredObjectData(sound, SlideShowFileVersion), stored);
    sound->StopPlaying();
    EXPECT_EQ(sound->GetDuration(), 4000);
  }
}

TEST_F(SoundObjectTest, StoredFormsOfSoundsAndPlaceholders) {
  TSoundSlideShowObject* sound = AddSound("music/song.ogg");
  sound->SoundLength = 9000;
  sound->UseSoundLength = false;
  sound->DuckMusic = false;
  sound->Volume = 200;
  sound->EndMode = 0;
  sound->FadeOutTime = 700;
  sound->StartPosition = 1500;
  auto* key = NewObject<TTimeIntegerValue>();
  key->Time = 10;
  key->Value = 99;
  sound->CreateVolumeCurve()->AddKey(key);
  const std::string bytes = StoredObjectData(sound, SlideShowFileVersion);
  TOwnedObject<TSoundSlideShowObject> read(NewObject<TSoundSlideShowObject>());
  ASSERT_TRUE(ReadObjectDataAs(read.get(), bytes, SlideShowFileVersion));
  EXPECT_EQ(read->FileName, "music/song.ogg");
  EXPECT_EQ(read->SoundLength, 9000);
  EXPECT_FALSE(read->UseSoundLength);
  EXPECT_FALSE(read->DuckMusic);
  EXPECT_EQ(read->Volume, 200);
  EXPECT_EQ(read->EndMode, 0);
  EXPECT_EQ(read->FadeOutTime, 700);
  EXPECT_EQ(read->StartPosition, 1500);
  ASSERT_NE(read->VolumeCurve, nullptr);
  EXPECT_EQ(read->VolumeCurve->GetCount(), 1);
  TOwnedObject<TSlideShowObject> copy = read->Clone();
  EXPECT_EQ(static_cast<TSoundSlideShowObject*>(copy.get())->VolumeCurve->GetCount(), 1);
  TOwnedObject<TPlayableSlideShowObject> plain(NewObject<TPlayableSlideShowObject>());
  const std::string baseOnly = StoredObjectData(plain.get(), SlideShowFileVersion);
  const std::string copied = StoredObjectData(copy.get(), SlideShowFileVersion);
  // The copy has a GUID of its own; the rest is the same.
  const std::size_t own = bytes.size() - bytes.find("music/song.ogg") + 4;
  ASSERT_EQ(copied.size(), bytes.size());
  EXPECT_EQ(copied.substr(copied.size() - own), bytes.substr(bytes.size() - own));

  // Older documents: no fade-out time before 770, no start position and
  // curve before 772. Their base starts at the active flag (no metadata and
  // GUID before 776): the first byte that a change of the flag changes.
  plain->SetActive(false);
  const std::string inactive = StoredObjectData(plain.get(), SlideShowFileVersion);
  std::size_t activeAt = 0;
  while (activeAt < baseOnly.size() && baseOnly[activeAt] == inactive[activeAt]) ++activeAt;
  ASSERT_LT(activeAt, baseOnly.size());
  const std::string oldBase = baseOnly.substr(activeAt);
  struct Case {
    std::int32_t Version;
    TBytes Own;
    std::int32_t FadeOut, Start;
  };
  const TBytes common = TBytes().Str("old.wav").I32(3000).Byte(1).Byte(0).I32(128).Byte(2);
  for (const Case& c : {Case{769, TBytes(common), 1000, 0}, Case{771, TBytes(common).I32(400), 400, 0},
                        Case{772, TBytes(common).I32(400).I32(250).Add(SubChunk(TBytes())), 400, 250}}) {
    TOwnedObject<TSoundSlideShowObject> old(NewObject<TSoundSlideShowObject>());
    old->CreateVolumeCurve();
    ASSERT_TRUE(ReadObjectDataAs(old.get(), oldBase + AsText(c.Own), c.Version)) << c.Version;
    EXPECT_EQ(old->FileName, "old.wav");
    EXPECT_EQ(old->Volume, 128);
    EXPECT_EQ(old->EndMode, 2);
    EXPECT_EQ(old->FadeOutTime, c.FadeOut);
    EXPECT_EQ(old->StartPosition, c.Start);
    EXPECT_EQ(old->VolumeCurve, nullptr);
  }

  // A placeholder's title: one line, stored in a sub-chunk read from 773 on.
  TOwnedObject<TDummySlideShowObject> dummy(NewObject<TDummySlideShowObject>());
  IPtr<IText> text = Query<IText>(static_cast<IText*>(dummy.get()));
  ASSERT_TRUE(text);
  text->SetText("a\r\nb");
  EXPECT_EQ(dummy->Title, "a b");
  EXPECT_EQ(dummy->GetDisplayName(), "a b");
  EXPECT_EQ(dummy->GetDefaultCaption(), "Platzhalter-Titel");
  const std::string dummyBytes = StoredObjectData(dummy.get(), SlideShowFileVersion);
  TOwnedObject<TDummySlideShowObject> dummyRead(NewObject<TDummySlideShowObject>());
  ASSERT_TRUE(ReadObjectDataAs(dummyRead.get(), dummyBytes, SlideShowFileVersion));
  EXPECT_EQ(dummyRead->Title, "a b");
  TOwnedObject<TDummySlideShowObject> dummyOld(NewObject<TDummySlideShowObject>());
  ASSERT_TRUE(ReadObjectDataAs(dummyOld.get(), oldBase, 772));
  EXPECT_EQ(dummyOld->Title, "");
  dummyRead->SetDuration(1234);
  EXPECT_EQ(dummyRead->PlayFrame(&Player, false), 1234);
}

TEST_F(SoundObjectTest, FadesMoveVolumesAlongTheLineOfTheShowClock) {
  TSoundSystem* system = SharedSystem();
  ASSERT_NE(system, nullptr);
  // 255 → 0 over 1000 ms: 128 after 500 ms, 0 at the end, then done.
  Player.ShowTime = 100;
  Player.FadeMusic(0, 1000);
  Player.RunEvents();
  EXPECT_EQ(system->MusicList->Volume, 255);
  Player.ShowTime = 600;
  Player.RunEvents();
  EXPECT_EQ(system->MusicList->Volume, 128);
  EXPECT_EQ(Player.Events.Count(), 1u);
  Player.ShowTime = 1100;
  Player.RunEvents();
  EXPECT_EQ(system->MusicList->Volume, 0);
  EXPECT_EQ(Player.Events.Count(), 0u);

  // Duration 0 counts as 1 ms: the first run takes the start, the next one,
  // later, ends at the target.
  Player.FadeSounds(40, 0);
  Player.RunEvents();
  EXPECT_EQ(system->SoundList->Volume, 255);
  EXPECT_EQ(Player.Events.Count(), 1u);
  Player.ShowTime = 1101;
  Player.RunEvents();
  EXPECT_EQ(system->SoundList->Volume, 40);
  EXPECT_EQ(Player.Events.Count(), 0u);

  // Both lists, each from its own volume; a new fade of both replaces the
  // running ones.
  Player.FadeMusic(255, 10000);
  Player.FadeAll(200, 1000);
  EXPECT_EQ(Player.Events.Count(), 1u);
  Player.RunEvents();
  Player.ShowTime = 1601;
  Player.RunEvents();
  EXPECT_EQ(system->SoundList->Volume, 120);  // 40 → 200
  EXPECT_EQ(system->MusicList->Volume, 100);  // 0 → 200

  // A fade of an object without a sound is done at once; so is any fade of
  // a player without a sound system.
  TSoundSlideShowObject* sound = AddSound("none.wav");
  sound->StartFade(&Player, 0, 1000);
  ASSERT_NE(sound->GetFadeEvent(), nullptr);
  EXPECT_TRUE(sound->GetFadeEvent()->Execute());
  Player.SoundSystem = nullptr;
  THighPriorityFadeSoundEvent loose(&Player);
  EXPECT_TRUE(loose.Execute());
  sound->StopFade();
  EXPECT_EQ(sound->GetFadeEvent(), nullptr);
}

TEST_F(SoundObjectTest, APlayingSoundDucksTheMusicAndBringsItBack) {
  TSoundSystem* system = SharedSystem();
  const std::string tone = WriteToneWav(Folder, "tone.wav", 8000, 1, 1000);
  TMusicProperties* music = Show->MusicProperties();
  ASSERT_NE(music, nullptr);
  music->DuckFadeTime = 200;
  music->DuckVolume = 40;
  TSoundSlideShowObject* sound = AddSound("tone.wav");
  sound->SetSoundFile("tone.wav");  // unchanged name: nothing learnt
  sound->FileName = "";
  sound->SetSoundFile("tone.wav");
  EXPECT_EQ(sound->SoundLength, 1000);
  ASSERT_EQ(sound->GetDuration(), 1400);
  ASSERT_TRUE(sound->Initialize(&Player.BackBuffer, &Player));
  ASSERT_NE(sound->GetSound(), nullptr);
  {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    EXPECT_EQ(lock->GetSoundList()->GetCount(), 1);
  }

  // Down over the first 200 ms.
  EXPECT_EQ(FrameAt(sound, 0), 200);
  EXPECT_EQ(sound->SavedMusicVolume, 255);
  EXPECT_EQ(FrameAt(sound, 100), 100);
  Player.RunEvents();
  EXPECT_EQ(GetListItemVolume(system->MusicList), 148);  // 255 → 40, halfway
  // The sound plays between the leads, the music stays down.
  EXPECT_EQ(FrameAt(sound, 200), 1000);
  EXPECT_EQ(GetListItemVolume(system->MusicList), 40);
  EXPECT_TRUE(sound->Started);
  EXPECT_TRUE(sound->GetSound()->IsPlaying());
  EXPECT_EQ(system->MusicList->Volume, 255);  // the list's own volume is not touched
  // Up over the last 200 ms, then finished.
  EXPECT_EQ(FrameAt(sound, 1200), 200);
  EXPECT_EQ(sound->SavedMusicVolume, -2);
  EXPECT_FALSE(sound->GetSound()->IsPlaying());
  EXPECT_EQ(FrameAt(sound, 1300), 100);
  Player.RunEvents();
  EXPECT_EQ(GetListItemVolume(system->MusicList), 148);
  EXPECT_EQ(FrameAt(sound, 1400), -1);
  EXPECT_EQ(sound->GetPlayState(), psFinishedItself);
  EXPECT_EQ(GetListItemVolume(system->MusicList), 255);

  // Stopped halfway through the duck, the music comes back at once and the
  // sound leaves the list.
  sound->StopPlaying();
  ASSERT_TRUE(sound->OpenSound());
  EXPECT_EQ(FrameAt(sound, 0), 200);
  FrameAt(sound, 150);
  Player.RunEvents();
  EXPECT_LT(GetListItemVolume(system->MusicList), 255);
  sound->StopPlaying();
  EXPECT_EQ(GetListItemVolume(system->MusicList), 255);
  EXPECT_EQ(Player.Events.Count(), 0u);
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  EXPECT_EQ(lock->GetSoundList()->GetCount(), 0);
}

TEST_F(SoundObjectTest, TheBackgroundMusicObjectOpensItsItem) {
  SharedSystem();
  WriteToneWav(Folder, "song.wav", 8000, 1, 500);
  TMusicProperties* music = Show->MusicProperties();
  auto* item = NewObject<TMusicPlayListItem>();
  item->FileName = "song.wav";
  music->PlayList->Add(item);
  TOwnedObject<TBackgroundMusicSlideShowObject> player(NewObject<TBackgroundMusicSlideShowObject>());
  player->Item = item;
  player->Music = music;
  EXPECT_FALSE(player->IsInitialized());
  ASSERT_TRUE(player->Initialize(&Player.BackBuffer, &Player));
  EXPECT_TRUE(player->IsInitialized());
  EXPECT_EQ(item->Length, 500);
  EXPECT_EQ(item->GetPlayLength(), 500);

  // A file that does not open fails the preparation.
  item->FileName = "gone.wav";
  item->CloseSound();
  TOwnedObject<TBackgroundMusicSlideShowObject> failing(NewObject<TBackgroundMusicSlideShowObject>());
  failing->Item = item;
  failing->Music = music;
  EXPECT_FALSE(failing->Initialize(&Player.BackBuffer, &Player));
  EXPECT_FALSE(failing->IsInitialized());
}

TEST_F(SoundObjectTest, SoundFilesFindTheSoundClass) {
  // Registered at start-up.
  ASSERT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TSoundSlideShowObject>()));
  BuildExtensionClassTable();
  for (const char* name : {"a.wav", "b.MP3", "c.ogg", "d.xm", "e.mid", "f.rmi", "g.wma"})
    EXPECT_EQ(FindObjectClassForFile(name, nullptr), ClassOf<TSoundSlideShowObject>()) << name;
  EXPECT_EQ(FindObjectClassForFile("h.txt", nullptr), nullptr);
  TSoundSlideShowObject* sound = AddSound("/music/lied.ogg");
  EXPECT_EQ(sound->GetDisplayName(), "lied.ogg");
  EXPECT_EQ(sound->GetLongDisplayName(), "Sound: /music/lied.ogg");
}

TEST_F(SoundObjectTest, TheFadeActionFadesTheTargetItNames) {
  SharedSystem();
  TSoundSlideShowObject* sound = AddSound("none.wav");
  TOwnedObject<TFadeSoundAction> action(NewObject<TFadeSoundAction>());
  ASSERT_NE(action->Settings(), nullptr);
  EXPECT_EQ(action->Settings()->Volume, 255);
  EXPECT_EQ(action->Settings()->Duration, 2000);
  EXPECT_EQ(action->Settings()->Target, 3);
  for (std::uint8_t target : {1, 2, 3}) {
    action->Settings()->Target = target;
    action->Settings()->Volume = 10 * target;
    action->Execute(&Player, sound, nullptr);
  }
  EXPECT_EQ(Player.Log, (std::vector<std::string>{"FadeSounds 10 2000", "FadeMusic 20 2000", "FadeAll 30 2000"}));
  action->Settings()->Target = 0;
  action->Settings()->Duration = 50;
  action->Execute(&Player, sound, nullptr);
  ASSERT_NE(sound->GetFadeEvent(), nullptr);
  EXPECT_EQ(sound->GetFadeEvent()->Kind, fkObjectSound);
  EXPECT_EQ(sound->GetFadeEvent()->Duration, 50);
  EXPECT_TRUE(Player.Events.Contains(sound->GetFadeEvent()));

  // Its settings: the volume was a byte before 772.
  TOwnedObject<TFadeSoundProperties> settings(NewObject<TFadeSoundProperties>());
  TOwnedObject<TMemoryStream> old = StreamOf(TBytes().Byte(77).I32(900).Byte(2));
  ASSERT_TRUE(settings->LoadFromStream(old.get(), SlideShowFileType, 771));
  EXPECT_EQ(settings->Volume, 77);
  EXPECT_EQ(settings->Duration, 900);
  EXPECT_EQ(settings->Target, 2);
  EXPECT_EQ(StoredForm(settings.get()), TBytes().I32(77).I32(900).Byte(2).Data);
}

namespace {

TColor32 WavePixel(TBitmap32& bitmap, int x, int y) { return bitmap.Pixel(x, y) | 0xFF000000; }

}  // namespace

TEST(SoundWaveViewerTest, DrawsPeaksTheCentreAndTheVolumeLine) {
  // 40 × 20: the wave lies inside the frame (38 × 18 from (1, 1)), its
  // centre at row 10; a peak of 100 lies 100 × 9 / 128 = 7 rows from it.
  TOwnedObject<TSoundWaveData> few(NewObject<TSoundWaveData>());
  few->SetSize(4);
  few->SetTotalMs(1000);
  few->SetPeak(1, 100);
  few->SetPeak(2, -100);
  TOwnedObject<TSoundWaveData> many(NewObject<TSoundWaveData>());
  many->SetSize(200);
  many->SetTotalMs(1000);
  for (int i = 0; i < 100; ++i) many->SetPeak(i, i % 2 == 0 ? 64 : -64);
  const TColor32 wave = ColorToColor32(clWindowText);
  const TColor32 shadow = ColorToColor32(clBtnShadow);
  const TColor32 orange = 0xFFFF8F00;

  TBitmap32 bitmap;
  bitmap.SetSize(40, 20);
  TSoundWaveViewer viewer;
  // Fewer peaks than pixels: a line through them, at x 1, 13, 25 and 38.
  viewer.WaveData = few.get();
  viewer.Draw(&bitmap, Rect(0, 0, 40, 20));
  EXPECT_EQ(WavePixel(bitmap, 0, 0), shadow);
  EXPECT_EQ(WavePixel(bitmap, 39, 19), shadow);
  EXPECT_EQ(WavePixel(bitmap, 13, 3), wave);
  EXPECT_EQ(WavePixel(bitmap, 25, 17), wave);
  EXPECT_NE(WavePixel(bitmap, 13, 17), wave);
  // The centre line tints what lies under it orange.
  const TColor32 centre = WavePixel(bitmap, 33, 10);
  EXPECT_GT(int(RedComponent(centre)), int(BlueComponent(centre)) + 30) << std::hex << centre;

  // More peaks than pixels: each column from its lowest to its highest peak
  // (64 → 4 rows); the silent half only marks the centre.
  viewer.WaveData = many.get();
  viewer.Draw(&bitmap, Rect(0, 0, 40, 20));
  for (int y : {6, 8, 12, 14}) EXPECT_EQ(WavePixel(bitmap, 5, y), wave) << y;
  EXPECT_NE(WavePixel(bitmap, 5, 5), wave);
  EXPECT_NE(WavePixel(bitmap, 30, 8), wave);
  EXPECT_NE(WavePixel(bitmap, 30, 10), wave);

  // Selected: highlight behind highlight text. A part of the sound: only
  // its peaks, spread over the width.
  viewer.Selected = true;
  viewer.StartMs = 500;
  viewer.EndMs = 1000;
  viewer.Draw(&bitmap, Rect(0, 0, 40, 20));
  EXPECT_EQ(WavePixel(bitmap, 5, 3), ColorToColor32(clHighlight));
  EXPECT_NE(WavePixel(bitmap, 5, 8), ColorToColor32(clHighlightText));
  viewer.StartMs = 0;
  viewer.Draw(&bitmap, Rect(0, 0, 40, 20));
  EXPECT_EQ(WavePixel(bitmap, 5, 8), ColorToColor32(clHighlightText));

  // The volume line: keys at 250 and 750 ms (x 10 and 28) with value 51
  // (row 18 − 51 × 17 / 255 = 15), carried on to both edges, a marker on
  // each key.
  TOwnedObject<TTimeToIntegerValue> curve(NewObject<TTimeToIntegerValue>());
  for (std::int32_t time : {250, 750}) {
    auto* key = NewObject<TTimeIntegerValue>();
    key->Time = time;
    key->Value = 51;
    curve->AddKey(key);
  }
  viewer.Selected = false;
  viewer.WaveData = few.get();
  viewer.VolumeCurve = curve.get();
  viewer.Draw(&bitmap, Rect(0, 0, 40, 20));
  EXPECT_EQ(WavePixel(bitmap, 2, 15), orange);
  EXPECT_EQ(WavePixel(bitmap, 19, 15), orange);
  EXPECT_EQ(WavePixel(bitmap, 37, 15), orange);
  EXPECT_NE(WavePixel(bitmap, 10, 15), orange);
  EXPECT_NE(WavePixel(bitmap, 28, 15), orange);
  EXPECT_NE(WavePixel(bitmap, 7, 15), orange);  // the marker's frame
}

TEST_F(SoundObjectTest, TheThumbnailIsTheWaveformOfTheFile) {
  WriteToneWav(Folder, "tone.wav", 8000, 1, 1000);
  TSoundSlideShowObject* sound = AddSound("tone.wav");
  EXPECT_TRUE(sound->CanMakeThumbnailInThread());
  EXPECT_FALSE(sound->HasThumbnail());
  EXPECT_EQ(sound->GetThumbnailBitmap(100, 40), nullptr);
  IPtr<ISoundObject2> second = Query<ISoundObject2>(static_cast<ISoundObject*>(sound));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetReserved1(), 0);
  EXPECT_EQ(second->GetReserved2(), 0);

  TSlideShowThumbnailInfo info(sound);
  EXPECT_FALSE(sound->IsThumbnailValid(&info));
  ASSERT_TRUE(sound->MakeThumbnail(&info));
  EXPECT_TRUE(sound->IsThumbnailValid(&info));
  EXPECT_TRUE(sound->HasThumbnail());
  TOwnedObject<TBitmap32Imp> bitmap = sound->GetThumbnailBitmap(100, 40);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->Width(), 100);
  ASSERT_EQ(bitmap->Height(), 40);
  // A sine at half level: every column reaches about 9 rows above and below
  // the centre (row 20).
  const TColor32 wave = ColorToColor32(clWindowText);
  EXPECT_EQ(WavePixel(*bitmap, 0, 0), ColorToColor32(clBtnShadow));
  for (int x : {10, 50, 90}) {
    EXPECT_EQ(WavePixel(*bitmap, x, 13), wave) << x;
    EXPECT_EQ(WavePixel(*bitmap, x, 27), wave) << x;
    EXPECT_NE(WavePixel(*bitmap, x, 5), wave) << x;
  }
  // Without a size: the document's thumbnail size.
  TOwnedObject<TBitmap32Imp> own = sound->GetThumbnailBitmap(0, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Width(), info.Settings()->GetThumbnailWidth());
  EXPECT_EQ(own->Height(), info.Settings()->GetThumbnailHeight());

  // Stored in a sub-chunk of its own and read back; copies carry it.
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> out(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    ASSERT_TRUE(sound->WriteThumbnail(out.get()));
  }
  memory->SetPosition(0);
  TSoundSlideShowObject* read = AddSound("tone.wav");
  {
    TOwnedObject<TOrvStreamWinTypes> in(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
    ASSERT_TRUE(read->ReadThumbnail(in.get()));
  }
  EXPECT_TRUE(read->IsThumbnailValid(&info));
  ASSERT_NE(read->SoundThumbnail()->GetWaveData(), nullptr);
  EXPECT_EQ(read->SoundThumbnail()->GetWaveData()->GetCount(), sound->SoundThumbnail()->GetWaveData()->GetCount());
  TOwnedObject<TBitmap32Imp> again = read->GetThumbnailBitmap(100, 40);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::vector<TColor32>(again->Bits(), again->Bits() + 4000),
            std::vector<TColor32>(bitmap->Bits(), bitmap->Bits() + 4000));
  TOwnedObject<TSlideShowObject> copy = sound->Clone();
  EXPECT_TRUE(static_cast<TSoundSlideShowObject*>(copy.get())->IsThumbnailValid(&info));
  sound->InvalidateThumbnail();
  EXPECT_FALSE(sound->IsThumbnailValid(&info));

  // A file that cannot be analysed leaves no thumbnail.
  read->FileName = "gone.wav";
  EXPECT_FALSE(read->MakeThumbnail(&info));
  EXPECT_EQ(read->GetThumbnailBitmap(100, 40), nullptr);
  EXPECT_FALSE(read->IsThumbnailValid(&info));
}

// The events thread runs fades (the objects' own, their ducking, the
// player's list fades) while the main thread plays frames, starts fades and
// stops the objects halfway or at their end.
TEST_F(SoundObjectTest, FadesRunOnTheEventsThreadWhileFramesPlayAndObjectsStop) {
  TSoundSystem* system = SharedSystem();
  WriteToneWav(Folder, "tone.wav", 8000, 1, 400);
  TMusicProperties* music = Show->MusicProperties();
  music->DuckFadeTime = 50;
  TSoundSlideShowObject* ducking = AddSound("tone.wav");
  ducking->SoundLength = 400;
  TSoundSlideShowObject* fading = AddSound("tone.wav");
  fading->SoundLength = 400;
  fading->DuckMusic = false;
  fading->UseSoundLength = false;
  fading->EndMode = 0;
  fading->FadeOutTime = 100;
  fading->SetDuration(300);

  // The show clock is read on the events thread.
  struct TThreadedPlayer : TShowPlayer {
    std::int64_t GetShowTime() override { return Clock.load(); }
    std::atomic<std::int64_t> Clock{0};
  } player;
  player.Show = Show.get();
  player.SoundSystem = system;
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread events([&] {
    while (!stop.load()) {
      RunHighPriorityEvents(&player.Events);
      ++passes;
      std::this_thread::yield();
    }
  });
  const auto awaitPass = [&] {
    for (const int seen = passes.load(); passes.load() < seen + 2;) std::this_thread::yield();
  };
  for (int round = 0; round < 12; ++round) {
    music->OwnSoundLists = round % 2 == 1;
    const std::int64_t stopAt = round % 3 == 2 ? 175 : 600;
    for (TSoundSlideShowObject* sound : {ducking, fading})
      ASSERT_TRUE(sound->Initialize(&player.BackBuffer, &player)) << round;
    for (std::int64_t time = 0; time <= stopAt; time += 25) {
      player.Clock = time;
      for (TSoundSlideShowObject* sound : {ducking, fading})
        if (sound->GetPlayState() != psFinishedItself) sound->PlayFrame(&player, false);
      if (time == 75) player.FadeAll(128, 200);
      if (time == 100) fading->StartFade(&player, 60, 100);
      if (time == 150) player.FadeMusic(255, 100);
      if (time == 200) ducking->SeekTo(200);
      awaitPass();
    }
    for (TSoundSlideShowObject* sound : {ducking, fading}) sound->StopPlaying();
    player.Fades.StopAll();
    awaitPass();
  }
  stop = true;
  events.join();

  EXPECT_EQ(player.Events.Count(), 0u);
  EXPECT_EQ(GetListItemVolume(system->MusicList), 255);
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  EXPECT_EQ(lock->GetSoundList()->GetCount(), 0);
}

namespace {

// Every mixed buffer a DSP unit of the shared system sees.
struct TSoundObjectMixCapture {
  std::vector<std::int16_t> Frames;
  static void* Take(void*, void* buffer, int length, void* param) {
    auto* capture = static_cast<TSoundObjectMixCapture*>(param);
    const auto* samples = static_cast<const std::int16_t*>(buffer);
    capture->Frames.insert(capture->Frames.end(), samples, samples + std::size_t(length) * 2);
    return buffer;
  }
};

}  // namespace

// Through the mixer: the object's sound starts at its start position, plays
// at its volume and fades out on the show clock; what comes out is ffmpeg's
// decode of the file scaled by that envelope.
TEST_F(SoundObjectTest, TheMixerPlaysTheSoundFromItsStartAlongItsFade) {
  SKIP_WITHOUT_SOUND_TOOLS("ffmpeg");
  TSoundSystem* system = SharedSystem();
  TSoundLibrary* library = system->GetFMOD()->Library();
  ASSERT_NE(library, nullptr);
  constexpr int kRate = 8000;
  const std::string file = WriteToneWav(Folder, "tone.wav", kRate, 1, 2000, 313.0, 0.6);
  const std::vector<std::int16_t> reference = ReferenceDecode(file, kRate, true);
  ASSERT_EQ(reference.size(), std::size_t(2 * 2 * kRate));

  // 1000 ms of its own at 200, stretched by the 400 ms fade-out, from 250 ms
  // into the file.
  TSoundSlideShowObject* sound = AddSound("tone.wav");
  sound->SoundLength = 2000;
  sound->StartPosition = 250;
  sound->UseSoundLength = false;
  sound->DuckMusic = false;
  sound->EndMode = 0;
  sound->FadeOutTime = 400;
  sound->Volume = 200;
  sound->SetDuration(1000);
  ASSERT_TRUE(sound->Initialize(&Player.BackBuffer, &Player));
  ASSERT_EQ(sound->GetDuration(), 1400);

  TSoundObjectMixCapture capture;
  const TSoundHandle unit = library->FSOUND_DSP_Create(&TSoundObjectMixCapture::Take, 500, &capture);
  library->FSOUND_DSP_SetActive(unit, true);
  // A frame every 50 ms, and 50 ms of sound mixed after each.
  constexpr int kStep = 50;
  constexpr int kFrames = kRate * kStep / 1000;
  std::vector<std::int16_t> mixed(std::size_t(kFrames) * 2);
  std::vector<std::int32_t> volumes;
  std::vector<bool> playing;
  for (std::int64_t time = 0; time <= 1500; time += kStep) {
    if (sound->GetPlayState() != psFinishedItself) FrameAt(sound, time);
    playing.push_back(sound->GetSound()->IsPlaying());
    volumes.push_back(playing.back() ? sound->GetSound()->GetPlayingVolume() : 0);
    library->Mix(mixed.data(), kFrames);
  }
  library->FSOUND_DSP_Free(unit);
  EXPECT_EQ(sound->GetPlayState(), psFinishedItself);

  const std::size_t start = std::size_t(250) * kRate / 1000 * 2;
  ASSERT_EQ(capture.Frames.size(), volumes.size() * kFrames * 2);
  int largest = 0;
  for (std::size_t step = 0; step < volumes.size(); ++step) {
    // 255 → 0 over 400 ms from 1000 ms on: 200 · (400 − e) / 400.
    const std::int64_t time = std::int64_t(step) * kStep;
    const std::int32_t expected =
        time < 1000 ? 200 : time >= 1400 ? 0 : static_cast<std::int32_t>(std::lround(200.0 * (1400 - time) / 400));
    ASSERT_EQ(volumes[step], expected) << time;
    // Each block goes from the volume of the one before to its own, frame by
    // frame (the first at its own); a stopped sound is not mixed.
    const double from = step == 0 ? expected : volumes[step - 1];
    for (std::size_t i = 0; i < std::size_t(kFrames) * 2; ++i) {
      const std::size_t at = step * kFrames * 2 + i;
      const double gain = from + (expected - from) * double(i / 2 + 1) / kFrames;
      const double want = playing[step] ? reference[start + at] * (gain / 255.0) : 0.0;
      largest = std::max(largest, int(std::lround(std::abs(capture.Frames[at] - want))));
    }
  }
  EXPECT_LE(largest, 1);
}

// Through the mixer: a music sound in the music list goes down to the duck
// volume over the duck time, stays there while the object's sound plays and
// comes back up over the last duck time.
TEST_F(SoundObjectTest, TheMixerLowersTheMusicWhileTheSoundPlays) {
  SKIP_WITHOUT_SOUND_TOOLS("ffmpeg");
  TSoundSystem* system = SharedSystem();
  TSoundLibrary* library = system->GetFMOD()->Library();
  ASSERT_NE(library, nullptr);
  constexpr int kRate = 8000;
  const std::string songFile = WriteToneWav(Folder, "song.wav", kRate, 1, 2000, 220.0, 0.3);
  const std::string toneFile = WriteToneWav(Folder, "tone.wav", kRate, 1, 600, 660.0, 0.3);
  const std::vector<std::int16_t> songReference = ReferenceDecode(songFile, kRate, true);
  const std::vector<std::int16_t> toneReference = ReferenceDecode(toneFile, kRate, true);
  ASSERT_EQ(toneReference.size(), std::size_t(2 * 600 * kRate / 1000));

  TOwnedObject<TSlideShowSound> song(NewObject<TSlideShowSound>());
  song->FMOD = system->GetFMOD();
  ASSERT_TRUE(song->Open(songFile, false));
  {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->Add(song.get());
    song->Play();
  }
  TMusicProperties* music = Show->MusicProperties();
  music->DuckFadeTime = 200;
  music->DuckVolume = 40;
  TSoundSlideShowObject* sound = AddSound("tone.wav");
  sound->SoundLength = 600;
  ASSERT_TRUE(sound->Initialize(&Player.BackBuffer, &Player));
  ASSERT_EQ(sound->GetDuration(), 1000);

  TSoundObjectMixCapture capture;
  const TSoundHandle unit = library->FSOUND_DSP_Create(&TSoundObjectMixCapture::Take, 500, &capture);
  library->FSOUND_DSP_SetActive(unit, true);
  constexpr int kStep = 50;
  constexpr int kFrames = kRate * kStep / 1000;
  std::vector<std::int16_t> mixed(std::size_t(kFrames) * 2);
  std::vector<std::int32_t> musicVolumes;
  for (std::int64_t time = 0; time <= 1100; time += kStep) {
    if (sound->GetPlayState() != psFinishedItself) FrameAt(sound, time);
    musicVolumes.push_back(GetListItemVolume(system->MusicList));
    library->Mix(mixed.data(), kFrames);
  }
  library->FSOUND_DSP_Free(unit);
  EXPECT_EQ(sound->GetPlayState(), psFinishedItself);

  ASSERT_EQ(capture.Frames.size(), musicVolumes.size() * kFrames * 2);
  int largest = 0;
  for (std::size_t step = 0; step < musicVolumes.size(); ++step) {
    const std::int64_t time = std::int64_t(step) * kStep;
    // 255 → 40 over the first 200 ms, 40 → 255 over the last.
    const double down = std::clamp<double>(time, 0, 200);
    const double up = std::clamp<double>(time - 800, 0, 200);
    const std::int32_t expected = static_cast<std::int32_t>(
        time < 800 ? std::lround(((200 - down) * 255 + down * 40) / 200) : std::lround(((200 - up) * 40 + up * 255) / 200));
    ASSERT_EQ(musicVolumes[step], expected) << time;
    const bool sounding = time >= 200 && time < 800;
    // Reached along the block from the volume of the one before.
    const double from = step == 0 ? expected : musicVolumes[step - 1];
    for (std::size_t i = 0; i < std::size_t(kFrames) * 2; ++i) {
      const std::size_t at = step * kFrames * 2 + i;
      const double gain = from + (expected - from) * double(i / 2 + 1) / kFrames;
      double want = songReference[at] * (gain / 255.0);
      if (sounding) want += toneReference[std::size_t(time - 200) * kRate / 1000 * 2 + i];
      largest = std::max(largest, int(std::lround(std::abs(capture.Frames[at] - want))));
    }
  }
  EXPECT_LE(largest, 1);
  IPtr<ISoundListLock> lock = system->LockSoundLists();
  lock->GetMusicList()->Remove(song.get());
}
