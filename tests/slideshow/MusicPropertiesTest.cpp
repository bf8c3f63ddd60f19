// The background music: play lengths and the list's total, M3U text,
// play-list files, the stored forms of items and settings, and the settings
// inside a document.
#include "SettingsTestObjects.h"

#include "framework/vcl/WholeFile.h"
#include "pictures/SoundWaveData.h"
#include "pictures/ThumbnailHelper.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/TimeToValue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> MusicNames(const IPtr<IStringList>& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->Get(i));
  return names;
}

std::vector<std::string> ItemFileNames(TMusicPlayList* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetItem(i)->FileName);
  return names;
}

TMusicPlayListItem* AddMusicItem(TMusicPlayList* list, const std::string& name, std::int32_t length) {
  auto* item = NewObject<TMusicPlayListItem>();
  item->FileName = name;
  item->Length = length;
  list->Add(item);
  return item;
}

}  // namespace

class MusicPropertiesTest : public SettingsTest {
protected:
  void SetUp() override {
    SettingsTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "musictest-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Folder = pattern + "/";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
    SettingsTest::TearDown();
  }

  std::string Folder;
};

TEST_F(MusicPropertiesTest, PlayLengthsAndTheListsTotal) {
  struct Case {
    std::int32_t Length, Start, End, Expected;
  };
  // -2 (never determined) and -1 (none given) both count as unknown.
  for (const Case& c : {Case{60000, 5000, 0, 55000}, Case{60000, 5000, 20000, 15000}, Case{-1, 5000, 20000, 15000},
                        Case{-1, 5000, 0, -1}, Case{-2, 0, 0, -1}, Case{0, 0, 0, 0},
                        Case{60000, -2000000000, 500000000, 2147483647}}) {
    TOwnedObject<TMusicPlayListItem> item(NewObject<TMusicPlayListItem>());
    item->Length = c.Length;
    item->StartPosition = c.Start;
    item->EndPosition = c.End;
    EXPECT_EQ(item->GetPlayLength(), c.Expected) << c.Length << " " << c.Start << " " << c.End;
    EXPECT_EQ(item->IsAvailable(), c.Length != -2);
  }

  TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
  EXPECT_EQ(list->GetTotalDuration(), 0);
  for (int i = 0; i < 3; ++i) AddMusicItem(list.get(), "a.mp3", 10000);
  EXPECT_EQ(list->GetTotalDuration(), 32000);
  // An item of unknown length adds its delay and its gap only.
  TMusicPlayListItem* unknown = AddMusicItem(list.get(), "web", -1);
  unknown->Delay = 500;
  EXPECT_EQ(list->GetTotalDuration(), 32000 + 1000 + 500);
  list->GetItem(0)->Delay = 250;
  EXPECT_EQ(list->GetTotalDuration(), 33750);
}

TEST_F(MusicPropertiesTest, M3UFilesReadAndWrite) {
  std::filesystem::create_directories(Folder + "sub");
  const std::string m3u = Folder + "sub/list.m3u";
  // CR LF and LF lines, track information, blank lines and comments, web
  // addresses in any case, absolute, relative, parent-folder and Windows
  // lines, and a name and a web address in Windows-1252.
  std::ofstream(m3u, std::ios::binary) << "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\none.mp3\r\n\r\n"
                                          "#EXTINF:5,Other\n# a comment\n/abs/two.ogg\n../three.wav\n"
                                          "Http://radio.example/stream\nhttps://x.example/a.mp3\r\n"
                                          "folder\\four.mp3\nm\xFCsik.mp3\nhttp://radio.example/caf\xE9";
  TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
  AddMusicItem(list.get(), "kept.mp3", 1);
  ASSERT_TRUE(list->LoadFromM3U(m3u));
  EXPECT_EQ(ItemFileNames(list.get()),
            (std::vector<std::string>{"kept.mp3", Folder + "sub/one.mp3", "/abs/two.ogg", Folder + "sub/../three.wav",
                                      "Http://radio.example/stream", "https://x.example/a.mp3",
                                      Folder + "sub/folder/four.mp3", Folder + "sub/m\xC3\xBCsik.mp3",
                                      "http://radio.example/caf\xC3\xA9"}));
  EXPECT_FALSE(list->GetItem(1)->IsAvailable());

  // A name that is no UTF-8 but names an existing file is that file.
  std::ofstream(Folder + "sub/raw\xE9.mp3") << "x";
  std::ofstream(Folder + "raw.m3u", std::ios::binary) << "sub/raw\xE9.mp3\n";
  TOwnedObject<TMusicPlayList> raw(NewObject<TMusicPlayList>());
  ASSERT_TRUE(raw->LoadFromM3U(Folder + "raw.m3u"));
  EXPECT_EQ(ItemFileNames(raw.get()), std::vector<std::string>{Folder + "sub/raw\xE9.mp3"});
  // A byte-order mark before the header, a line with a NUL byte.
  std::ofstream(Folder + "bom.m3u", std::ios::binary) << std::string("\xEF\xBB\xBF#EXTM3U\r\nbom.mp3\r\nn\0.mp3\r\n", 29);
  TOwnedObject<TMusicPlayList> marked(NewObject<TMusicPlayList>());
  ASSERT_TRUE(marked->LoadFromM3U(Folder + "bom.m3u"));
  EXPECT_EQ(ItemFileNames(marked.get()), std::vector<std::string>{Folder + "bom.mp3"});
  EXPECT_FALSE(raw->LoadFromM3U(Folder + "missing.m3u"));
  EXPECT_FALSE(raw->LoadFromM3U(Folder + "sub"));

  // Saved beside the music, bare names; into a sub-folder, "../" names; web
  // addresses and document-relative names as they are.
  TOwnedObject<TMusicPlayList> music(NewObject<TMusicPlayList>());
  AddMusicItem(music.get(), Folder + "a.mp3", 1);
  AddMusicItem(music.get(), Folder + "sub/b.mp3", 1);
  AddMusicItem(music.get(), "https://x.example/c.mp3", 1);
  AddMusicItem(music.get(), "rel/d.mp3", 1);
  ASSERT_TRUE(music->SaveToM3U(Folder + "beside.m3u"));
  EXPECT_EQ(ReadWholeFile(Folder + "beside.m3u"),
            "#EXTM3U\r\na.mp3\r\nsub/b.mp3\r\nhttps://x.example/c.mp3\r\nrel/d.mp3\r\n");
  ASSERT_TRUE(music->SaveToM3U(Folder + "sub/below.m3u"));
  EXPECT_EQ(ReadWholeFile(Folder + "sub/below.m3u"),
            "#EXTM3U\r\n../a.mp3\r\nb.mp3\r\nhttps://x.example/c.mp3\r\nrel/d.mp3\r\n");
  // Read back, the absolute entries name the same files.
  TOwnedObject<TMusicPlayList> back(NewObject<TMusicPlayList>());
  ASSERT_TRUE(back->LoadFromM3U(Folder + "sub/below.m3u"));
  ASSERT_EQ(back->GetCount(), 4);
  EXPECT_EQ(std::filesystem::path(back->GetItem(0)->FileName).lexically_normal(), Folder + "a.mp3");
  EXPECT_EQ(back->GetItem(1)->FileName, Folder + "sub/b.mp3");
  EXPECT_FALSE(music->SaveToM3U(Folder + "nowhere/x.m3u"));

  // Names whose relative line would read back as a comment or trimmed stay
  // absolute.
  TOwnedObject<TMusicPlayList> odd(NewObject<TMusicPlayList>());
  for (const std::string& name : {Folder + "#1 hit.mp3", Folder + " #2.mp3", Folder + "\xEF\xBB\xBF" "bom.mp3"})
    AddMusicItem(odd.get(), name, 1);
  ASSERT_TRUE(odd->SaveToM3U(Folder + "odd.m3u"));
  TOwnedObject<TMusicPlayList> oddBack(NewObject<TMusicPlayList>());
  ASSERT_TRUE(oddBack->LoadFromM3U(Folder + "odd.m3u"));
  EXPECT_EQ(ItemFileNames(oddBack.get()), ItemFileNames(odd.get()));
}

// A list too long to be a play list (too many lines, a line too long, a file
// too large) reads as False and adds nothing; one at the bounds reads whole.
TEST_F(MusicPropertiesTest, AnM3UListBeyondItsBoundsIsTooLong) {
  const std::string longName(M3UMaxLineBytes - 4, 'n');
  struct Case {
    const char* Name;
    std::string Text;
    bool Reads;
    std::size_t Items;
  };
  std::string lines;
  for (std::size_t i = 0; i + 1 < M3UMaxLines; ++i) lines += i % 2 ? "#EXTINF:1,x\n" : "a.mp3\n";
  const Case cases[] = {
      {"lines at the bound", lines + "b.mp3", true, M3UMaxLines / 2 + 1},
      {"a line too many", lines + "b.mp3\nc.mp3", false, 0},
      {"a line at the bound", longName + ".mp3\n", true, 1},
      {"a line too long", longName + "x.mp3\n", false, 0},
      {"a file too large", std::string(M3UMaxBytes + 1, '\n'), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ofstream(Folder + "bounds.m3u", std::ios::binary | std::ios::trunc) << c.Text;
    TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
    AddMusicItem(list.get(), "kept.mp3", 1);
    EXPECT_EQ(list->LoadFromM3U(Folder + "bounds.m3u"), c.Reads);
    EXPECT_EQ(list->GetCount(), int(c.Items + 1));
  }
}

TEST_F(MusicPropertiesTest, PlayListFilesKeepEveryItemField) {
  TOwnedObject<TMusicPlayList> list(NewObject<TMusicPlayList>());
  TMusicPlayListItem* item = AddMusicItem(list.get(), "/music/a.mp3", 60000);
  item->Volume = 300;  // kept as an int32
  item->StartPosition = 1;
  item->EndPosition = 2;
  item->FadeIn = 3;
  item->FadeOut = 4;
  item->Gap = 5;
  item->Delay = 6;
  auto* key = NewObject<TTimeIntegerValue>();
  key->Time = 100;
  key->Value = 77;
  item->CreateVolumeCurve()->AddKey(key);
  auto* wave = NewObject<TSoundWaveData>();
  item->GetThumbnail()->SetWaveData(wave);
  item->GetThumbnail()->UpdateStamp("/music/a.mp3", 0, 0);
  AddMusicItem(list.get(), "b.ogg", -2);

  const std::string file = Folder + "list.bpl";
  ASSERT_TRUE(list->SaveToFile(file));
  TOwnedObject<TMusicPlayList> read(NewObject<TMusicPlayList>());
  ASSERT_TRUE(read->LoadFromFile(file));
  ASSERT_EQ(read->GetCount(), 2);
  TMusicPlayListItem* a = read->GetItem(0);
  EXPECT_EQ(a->FileName, "/music/a.mp3");
  EXPECT_EQ((std::vector<std::int32_t>{a->Volume, a->StartPosition, a->EndPosition, a->FadeIn, a->FadeOut, a->Gap,
                                       a->Delay, a->Length}),
            (std::vector<std::int32_t>{300, 1, 2, 3, 4, 5, 6, 60000}));
  ASSERT_NE(a->VolumeCurve, nullptr);
  ASSERT_EQ(a->VolumeCurve->GetCount(), 1);
  EXPECT_EQ(static_cast<TTimeIntegerValue*>(a->VolumeCurve->GetKey(0))->Value, 77);
  ASSERT_NE(a->Thumbnail, nullptr);
  EXPECT_TRUE(a->Thumbnail->HasData());
  EXPECT_EQ(read->GetItem(1)->VolumeCurve, nullptr);
  EXPECT_EQ(read->GetItem(1)->Thumbnail, nullptr);
  EXPECT_FALSE(read->GetItem(1)->IsAvailable());

  // Clones are deep.
  TOwnedObject<TMusicPlayList> copy(read->Clone());
  ASSERT_EQ(copy->GetCount(), 2);
  EXPECT_NE(copy->GetItem(0)->VolumeCurve.get(), a->VolumeCurve.get());
  EXPECT_EQ(copy->GetItem(0)->VolumeCurve->GetCount(), 1);
  EXPECT_TRUE(copy->GetItem(0)->Thumbnail->HasData());
  EXPECT_EQ(copy->GetItem(0)->Delay, 6);

  // A container of another type loads as an empty list; a file that is no
  // container fails; a failed save keeps the old file.
  {
    TOwnedObject<TOrvFileWinTypes> other(NewObject<TOrvFileWinTypes>(Folder + "other.orv", omCreate));
    other->SetFileType(1287);
    other->SetFileVersion(256);
    other->BeginWriteChunk(256);
    other->WriteInteger(5);
    other->EndWriteChunk();
    other->Close();
  }
  TOwnedObject<TMusicPlayList> empty(NewObject<TMusicPlayList>());
  EXPECT_TRUE(empty->LoadFromFile(Folder + "other.orv"));
  EXPECT_EQ(empty->GetCount(), 0);
  std::ofstream(Folder + "text.bpl") << "no container";
  EXPECT_FALSE(empty->LoadFromFile(Folder + "text.bpl"));
  EXPECT_FALSE(empty->LoadFromFile(Folder + "missing.bpl"));
}

TEST_F(MusicPropertiesTest, OlderItemsAndSettingsRead) {
  // Documents of version 771 hold the volume as a byte and stop after the
  // length; from 772 on the volume is an int32 and the delay and the two
  // sub-chunks follow.
  const TBytes oldItem = TBytes().Str("old.mp3").Byte(200).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6);
  const TBytes newItem =
      TBytes().Str("new.mp3").I32(210).I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(7).I32(4).I32(4);
  const auto settings = [](const TBytes& item, bool byteVolume) {
    TBytes bytes = TBytes().Byte(1).Byte(1).I32(1500).Byte(0);
    if (byteVolume)
      bytes.Byte(128);
    else
      bytes.I32(128);
    return bytes.Byte(1).I32(250).I32(60).Add(SubChunk(TBytes().I32(1).Add(SubChunk(item)))).Byte(1);
  };
  struct Case {
    std::int32_t Version;
    TBytes Stored;
    std::string Name;
    std::int32_t Volume, Delay;
  };
  for (const Case& c : {Case{771, settings(oldItem, true), "old.mp3", 200, 0},
                        Case{772, settings(newItem, false), "new.mp3", 210, 7},
                        Case{778, settings(newItem, false), "new.mp3", 210, 7}}) {
    TOwnedObject<TMusicProperties> music(NewObject<TMusicProperties>());
    TOwnedObject<TMemoryStream> memory = StreamOf(c.Stored);
    ASSERT_TRUE(music->LoadFromStream(memory.get(), SlideShowFileType, c.Version)) << c.Version;
    EXPECT_EQ(music->EndFadeTime, 1500);
    EXPECT_FALSE(music->LoopPlayList);
    EXPECT_EQ(music->MusicVolume, 128);
    EXPECT_TRUE(music->MusicClock);
    EXPECT_EQ(music->DuckFadeTime, 250);
    EXPECT_EQ(music->DuckVolume, 60);
    EXPECT_TRUE(music->OwnSoundLists);
    ASSERT_EQ(music->PlayList->GetCount(), 1);
    TMusicPlayListItem* item = music->PlayList->GetItem(0);
    EXPECT_EQ(item->FileName, c.Name);
    EXPECT_EQ(item->Volume, c.Volume);
    EXPECT_EQ(item->Length, 6);
    EXPECT_EQ(item->Delay, c.Delay);
  }

  // The current form: defaults, and a read that replaces the list held.
  TOwnedObject<TMusicProperties> music(NewObject<TMusicProperties>());
  EXPECT_EQ(StoredForm(music.get()),
            TBytes().Byte(1).Byte(1).I32(2000).Byte(1).I32(255).Byte(0).I32(300).I32(40).Add(SubChunk(TBytes().I32(0)))
                .Byte(0)
                .Data);
  AddMusicItem(music->PlayList.get(), "gone.mp3", 1);
  EXPECT_TRUE(LoadStoredForm(music.get(), settings(newItem, false)));
  EXPECT_EQ(ItemFileNames(music->PlayList.get()), std::vector<std::string>{"new.mp3"});
  // A list count beyond the data fails without looping.
  EXPECT_FALSE(LoadStoredForm(music.get(), TBytes().Byte(1).Byte(1).I32(1).Byte(1).I32(1).Byte(0).I32(1).I32(1).Add(
                                               SubChunk(TBytes().I32(0x7FFFFFFF)))));

  std::string names;
  music->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TSlideShowPropertiesMusicPropertiesFrame\r\nTSlideShowPropertiesMusicEditorFrame");
}

TEST_F(MusicPropertiesTest, TheDocumentsMusic) {
  std::ofstream(Folder + "song.mp3") << "x";
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->SetFileName(Folder + "show.qelt");
  TMusicProperties* music = show->MusicProperties();
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(show->PropertiesList()->GetProperties(1), static_cast<TProperties*>(music));
  EXPECT_EQ(music->Show, show.get());

  // The end fade counts only while there is music.
  const std::int64_t objects = show->GetTotalDuration();
  AddMusicItem(music->PlayList.get(), "song.mp3", 10000);
  AddMusicItem(music->PlayList.get(), "/elsewhere/gone.mp3", 10000);
  EXPECT_TRUE(music->HasMusic());
  EXPECT_EQ(show->GetTotalDuration(), objects + 2000);
  music->UsePlayList = false;
  EXPECT_EQ(show->GetTotalDuration(), objects);
  music->UsePlayList = true;
  music->MusicEnabled = false;
  EXPECT_FALSE(music->HasMusic());
  music->MusicEnabled = true;

  // The items' files, resolved where they resolve.
  IPtr<IFilename> files = Query<IFilename>(music);
  ASSERT_TRUE(files);
  EXPECT_EQ(MusicNames(files->GetFileNames()),
            (std::vector<std::string>{Folder + "song.mp3", "/elsewhere/gone.mp3"}));
  EXPECT_EQ(MusicNames(files->GetStoredFileNames()), (std::vector<std::string>{"song.mp3", "/elsewhere/gone.mp3"}));
  EXPECT_EQ(files->GetFileName(), "");
  files->ReplaceFileName(Folder + "song.mp3", "/new/song.mp3");
  files->ReplaceFileName("/elsewhere/gone.mp3", "back.mp3");
  EXPECT_EQ(ItemFileNames(music->PlayList.get()), (std::vector<std::string>{"/new/song.mp3", "back.mp3"}));

  // Saved and loaded with the document, and copied with it.
  music->DuckVolume = 12;
  TOwnedObject<TSlideShow> read = SavedAndLoaded(show.get());
  ASSERT_NE(read->MusicProperties(), nullptr);
  EXPECT_EQ(read->MusicProperties()->Show, read.get());
  EXPECT_EQ(read->MusicProperties()->DuckVolume, 12);
  EXPECT_EQ(ItemFileNames(read->MusicProperties()->PlayList.get()),
            (std::vector<std::string>{"/new/song.mp3", "back.mp3"}));
  TOwnedObject<TSlideShow> copy = show->CloneDocument();
  EXPECT_EQ(copy->MusicProperties()->Show, copy.get());
  EXPECT_EQ(copy->MusicProperties()->PlayList->GetCount(), 2);
}
