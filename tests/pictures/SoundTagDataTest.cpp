/*
 * Tests of reading ID3 tags from MP3 files into categories of tags, of the binary form in which
 * they are stored, and of the metadata container built on them. The SoundTagFiles tests make their
 * files with ffmpeg, patch single bytes where ffmpeg cannot write what is needed, and compare with
 * ffprobe or with known texts. The stored form is tested without any tools, against chunks written
 * by hand into memory streams. SoundTagRows flattens a result into rows, so that whole results can
 * be compared at once.
 */
#include "pictures/SoundTagData.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/TempFolder.h"
#include "pictures/FileInfoMetaData.h"
#include "pictures/MetaDataContainers.h"
#include "pictures/SoundWaveData.h"
#include "MetaDataTestTools.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// --- fixtures ---

// MP3 files made by the ffmpeg tool: one second of a tone, tagged as asked.
class SoundTagFiles : public ::testing::Test {
 protected:
  // Skipping here keeps the body of each test in the fixture from running, so the tests can rely
  // on both paths being set.
  void SetUp() override {
    FFmpeg = FindInPath("ffmpeg");
    FFprobe = FindInPath("ffprobe");
    if (FFmpeg.empty() || FFprobe.empty()) GTEST_SKIP() << "the ffmpeg and ffprobe tools are not installed";
  }

  // An MP3 file written with the given tag options.
  std::string MakeMp3(const std::string& name, const std::vector<std::string>& tagOptions) {
    // The tone comes from ffmpeg's own signal generator, so no input file is needed.
    std::vector<std::string> args = {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                     "-c:a", "libmp3lame", "-b:a", "64k"};
    // ffmpeg applies options to the next file named, so the tag options must stand after the input
    // and before the output path, which comes last.
    args.insert(args.end(), tagOptions.begin(), tagOptions.end());
    const std::string path = FFolder / name;
    args.push_back(path);
    const TRunResult run = RunProgram(FFmpeg, args);
    // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded and
    // the path is still returned.
    EXPECT_EQ(run.ExitCode, 0) << "ffmpeg failed for " << name;
    return path;
  }

  // ID3v1 only: ffmpeg takes the fields of that tag under the ID3v2 frame names.
  std::string MakeID3v1Mp3(const std::string& name, const std::map<std::string, std::string>& fields) {
    // Version 0 turns the ID3v2 tag off; the second option appends the 128-byte ID3v1 tag to the
    // end of the file.
    std::vector<std::string> options = {"-id3v2_version", "0", "-write_id3v1", "1"};
    for (const auto& [key, value] : fields) {
      options.push_back("-metadata");
      options.push_back(key + "=" + value);
    }
    return MakeMp3(name, options);
  }

  // The tags ffprobe finds in the file, by its names.
  std::map<std::string, std::string> ProbeTags(const std::string& path) {
    const TRunResult run =
        RunProgram(FFprobe, {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
    std::map<std::string, std::string> tags;
    std::istringstream lines(run.Output);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t eq = line.find('=');
      // The first equals sign splits the line, so a value may contain more of them. In
      // "TAG:title=x" it is at 9, and the name is the 9 - 4 = 5 characters from position 4. Lines
      // without the prefix are dropped.
      if (line.rfind("TAG:", 0) == 0 && eq != std::string::npos) tags[line.substr(4, eq - 4)] = line.substr(eq + 1);
    }
    return tags;
  }

  // Overwrites bytes of a file at an offset from its end.
  static void PatchFromEnd(const std::string& path, std::int64_t fromEnd, const std::string& bytes) {
    // Opening for reading as well as writing keeps the contents; writing alone would empty the
    // file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // An offset of 1 is the last byte. The text must not be longer than the offset, or the file
    // grows and the tag is no longer its last 128 bytes.
    file.seekp(-fromEnd, std::ios::end);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Paths of the two tools, empty when a tool is not found.
  std::string FFmpeg, FFprobe;
  TTempFolder FFolder;
};

// (category, name, value, kind) of every tag, in order.
struct TSoundTagRow {
  std::string Category, Name, Value;
  std::int32_t Kind;
  // Compares all four members, which lets EXPECT_EQ compare whole vectors of rows.
  bool operator==(const TSoundTagRow&) const = default;
};

// GoogleTest prints rows with this when a comparison fails. It has to be in the namespace of the
// type to be found.
std::ostream& operator<<(std::ostream& out, const TSoundTagRow& row) {
  return out << "{" << row.Category << " | " << row.Name << " = " << row.Value << " (" << row.Kind << ")}";
}

// A category without tags gives one row with empty texts and kind 0, so that it still shows in a
// comparison.
std::vector<TSoundTagRow> SoundTagRows(TSoundTagData& data) {
  std::vector<TSoundTagRow> rows;
  for (int i = 0; i < data.Categories->GetCount(); ++i) {
    TFMODSoundTagCategory* category = data.Categories->GetSoundTagCategory(i);
    if (category->Tags->GetCount() == 0) rows.push_back({category->Name, "", "", 0});
    for (int j = 0; j < category->Tags->GetCount(); ++j) {
      const TFMODSoundTag* tag = category->Tags->GetTag(j);
      rows.push_back({category->Name, tag->Name, tag->Value, tag->Kind});
    }
  }
  return rows;
}

std::vector<std::string> CategoryNames(TSoundTagData& data) {
  std::vector<std::string> names;
  for (int i = 0; i < data.Categories->GetCount(); ++i) names.push_back(data.Categories->GetSoundTagCategory(i)->Name);
  return names;
}

// Gives the first match. The text for a missing tag differs from an empty string because a tag can
// be there with an empty value.
std::string ValueOf(TSoundTagData& data, const std::string& category, const std::string& name) {
  for (const TSoundTagRow& row : SoundTagRows(data))
    if (row.Category == category && row.Name == name) return row.Value;
  return "(missing)";
}

// --- reading files ---

TEST_F(SoundTagFiles, ID3v1FieldsAreThoseFFprobeReads) {
  const std::string file = MakeID3v1Mp3("tagged.mp3", {{"TIT2", "Grüße aus Köln"},
                                                       {"TPE1", "Der Künstler"},
                                                       {"TALB", "Album"},
                                                       {"TDRC", "1999"},
                                                       {"comment", "Ein Kommentar"},
                                                       {"TCON", "Rock"}});
  // What ffprobe reads becomes the expected result, under its own names, such as date for Year.
  // The title is also compared with the literal text at the end, so an error shared by both
  // readers would still show.
  const std::map<std::string, std::string> probed = ProbeTags(file);
  // Stops the test here, as at("title") below would throw without that entry.
  ASSERT_EQ(probed.count("title"), 1u) << "ffprobe found no ID3v1 tag";

  TOwnedObject<TSoundTagData> data(NewObject<TSoundTagData>());
  // The bytes in the last argument choose the tags to read: 0 asks for ID3v1, 1 for ID3v2.
  ASSERT_TRUE(data->Read(file, "", {0}));
  const std::vector<TSoundTagRow> expected = {
      {"ID3v1", "Title", probed.at("title"), 1},     {"ID3v1", "Artist", probed.at("artist"), 1},
      {"ID3v1", "Album", probed.at("album"), 1},     {"ID3v1", "Year", probed.at("date"), 1},
      {"ID3v1", "Comment", probed.at("comment"), 1}, {"ID3v1", "Genre", probed.at("genre"), 1},
  };
  EXPECT_EQ(SoundTagRows(*data), expected);
  EXPECT_EQ(ValueOf(*data, "ID3v1", "Title"), "Grüße aus Köln");
}

TEST_F(SoundTagFiles, ID3v1TextsThatAreNoUTF8AreWindows1252) {
  // The tag is the last 128 bytes, so an offset of 125 is its byte 3. The patched literal is split
  // before the e because the escape \xDF would otherwise take the e as another hex digit. Its
  // length is 7 bytes.
  const std::string file = MakeID3v1Mp3("ansi.mp3", {{"TIT2", "x"}});
  // The 30-byte title field follows "TAG".
  PatchFromEnd(file, 125, std::string("Gr\xFC\xDF" "e \x80", 7));
  TOwnedObject<TSoundTagData> data(NewObject<TSoundTagData>());
  ASSERT_TRUE(data->Read(file, "", {0}));
  // The bytes FC DF are not valid UTF-8, so the text is read as Windows-1252, where FC is ü, DF is
  // ß and 80 is €.
  EXPECT_EQ(ValueOf(*data, "ID3v1", "Title"), "Grüße €");
}

TEST_F(SoundTagFiles, GenreByteIsNamedFromTheGenreList) {
  const std::string file = MakeID3v1Mp3("genre.mp3", {{"TIT2", "Lied"}});
  struct Case {
    std::uint8_t Byte;
    const char* Genre;
  };
  // 125 is the highest byte with a name; 126 and above give "none". The expected texts follow the
  // list letter by letter, including the spelling "Psychadelic".
  for (const Case& c : {Case{17, "Rock"}, Case{0, "Blues"}, Case{67, "Psychadelic"}, Case{125, "Dance Hall"},
                        Case{126, "none"}, Case{200, "none"}, Case{255, "none"}}) {
    // The genre is the last byte of the tag, so one file serves all cases and ffmpeg runs only
    // once.
    PatchFromEnd(file, 1, std::string(1, static_cast<char>(c.Byte)));
    TOwnedObject<TSoundTagData> data(NewObject<TSoundTagData>());
    ASSERT_TRUE(data->Read(file, "", {0})) << int(c.Byte);
    EXPECT_EQ(ValueOf(*data, "ID3v1", "Genre"), c.Genre) << int(c.Byte);
  }
}

TEST_F(SoundTagFiles, KindsAskForCategoriesInTheirOrder) {
  // ID3v2.4 and ID3v1 together, as ffmpeg writes them from the same fields.
  const std::string file = MakeMp3("both.mp3", {"-write_id3v1", "1", "-metadata", "title=Titel", "-metadata",
                                                "artist=Sänger", "-metadata", "genre=Dance Hall"});
  TOwnedObject<TSoundTagData> data(NewObject<TSoundTagData>());
  ASSERT_TRUE(data->Read(file, "", {0, 1}));
  // The categories come in the order of the bytes asked for, not in the order of the tags in the
  // file.
  EXPECT_EQ(CategoryNames(*data), (std::vector<std::string>{"ID3v1", "ID3v2"}));
  EXPECT_EQ(ValueOf(*data, "ID3v2", "Title"), "Titel");
  EXPECT_EQ(ValueOf(*data, "ID3v2", "Artist"), "Sänger");
  EXPECT_EQ(ValueOf(*data, "ID3v2", "Genre"), "Dance Hall");
  EXPECT_EQ(ValueOf(*data, "ID3v2", "Album"), "(missing)") << "ID3v2 fields the tag lacks are not found";
  EXPECT_EQ(ValueOf(*data, "ID3v1", "Genre"), "Dance Hall");
  // The kind stored with a tag is not the byte that asked for it: ID3v1 is asked for with 0 and
  // stored as 1, ID3v2 is asked for with 1 and stored as 2.
  for (const TSoundTagRow& row : SoundTagRows(*data)) EXPECT_EQ(row.Kind, row.Category == "ID3v2" ? 2 : 1) << row;

  // Any byte but 1 asks for ID3v1.
  ASSERT_TRUE(data->Read(file, "", {1, 7}));
  // The second Read on the same object replaced the categories of the first; otherwise there would
  // be four.
  EXPECT_EQ(CategoryNames(*data), (std::vector<std::string>{"ID3v2", "ID3v1"}));
}

TEST_F(SoundTagFiles, UntaggedMp3GivesAnEmptyCategoryAndOtherFilesNothing) {
  // Without "-map_metadata -1" ffmpeg could carry tags over from the input, and the file would not
  // be plain.
  const std::string untagged = MakeMp3("plain.mp3", {"-id3v2_version", "0", "-map_metadata", "-1"});
  TOwnedObject<TSoundTagData> data(NewObject<TSoundTagData>());
  // A readable MP3 file without a tag counts as success and leaves one category with no tags in
  // it.
  ASSERT_TRUE(data->Read(untagged, "", {0}));
  EXPECT_EQ(SoundTagRows(*data), (std::vector<TSoundTagRow>{{"ID3v1", "", "", 0}}));

  // Files that are not read keep the categories there are.
  const std::string wav = FFolder / "tone.wav";
  ASSERT_EQ(RunProgram(FFmpeg, {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1", wav}).ExitCode, 0);
  // The extension is right but the contents are no sound, so this file gets past a check of the
  // name and must fail when it is opened.
  const std::string noise = FFolder.Write("noise.mp3", std::string(5000, 'n'));
  for (const std::string& file : {wav, noise, FFolder / "missing.mp3", std::string("http://127.0.0.1:9/song.mp3")}) {
    EXPECT_FALSE(data->Read(file, "", {0})) << file;
    // A failed Read must not clear the object: the category from the untagged file is still there
    // after each of the four.
    EXPECT_EQ(CategoryNames(*data), (std::vector<std::string>{"ID3v1"})) << file;
  }
  // The extension in any case.
  std::filesystem::copy_file(untagged, FFolder / "LOUD.MP3");
  EXPECT_TRUE(data->Read(FFolder / "LOUD.MP3", "", {0, 1}));
  EXPECT_EQ(CategoryNames(*data), (std::vector<std::string>{"ID3v1", "ID3v2"}));
}

TEST_F(SoundTagFiles, TagsAndWaveDataAreReadInSeveralThreadsAtOnce) {
  // Thumbnail threads compute waveforms while metadata is loaded elsewhere;
  // each reader has a sound library object of its own.
  const std::string file = MakeID3v1Mp3("song.mp3", {{"TIT2", "Titel"}, {"TCON", "Jazz"}});
  auto peaksOf = [](TSoundWaveData& wave) {
    std::vector<int> peaks;
    for (int i = 0; i < wave.GetCount(); ++i) peaks.push_back(wave.GetPeak(i));
    return peaks;
  };
  // The results read in a single thread come first and are the reference for all the others.
  TOwnedObject<TSoundTagData> tags(NewObject<TSoundTagData>());
  ASSERT_TRUE(tags->Read(file, "", {0, 1}));
  TOwnedObject<TSoundWaveData> wave(NewObject<TSoundWaveData>());
  ASSERT_TRUE(wave->Compute(file, "", true, -1));
  const std::vector<TSoundTagRow> expectedTags = SoundTagRows(*tags);
  const std::vector<int> expectedPeaks = peaksOf(*wave);

  constexpr int kThreads = 4;
  // Both vectors get their full size before the threads start. Each thread writes only to its own
  // element, so no lock is needed and nothing is moved in memory meanwhile.
  std::vector<std::vector<TSoundTagRow>> readTags(kThreads);
  std::vector<std::vector<int>> computedPeaks(kThreads);
  std::vector<std::thread> threads;
  // The number t is captured by value because the loop goes on changing it. Everything else is
  // captured by reference, which holds because the threads are joined before these variables go
  // away.
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        TOwnedObject<TSoundTagData> ownTags(NewObject<TSoundTagData>());
        // A thread whose reads all fail leaves its element empty, and the comparison after the
        // join reports it.
        if (ownTags->Read(file, "", {0, 1})) readTags[t] = SoundTagRows(*ownTags);
        TOwnedObject<TSoundWaveData> ownWave(NewObject<TSoundWaveData>());
        if (ownWave->Compute(file, "", true, -1)) computedPeaks[t] = peaksOf(*ownWave);
      }
    });
  // The comparisons wait for the join, since the elements may still be written before it.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(readTags[t], expectedTags) << t;
    EXPECT_EQ(computedPeaks[t], expectedPeaks) << t;
  }
}

TEST(SoundTagData, GenreList) {
  EXPECT_EQ(TSoundTagData::GenreName(0), "Blues");
  EXPECT_EQ(TSoundTagData::GenreName(1), "Classic Rock");
  EXPECT_EQ(TSoundTagData::GenreName(79), "Hard Rock");
  // 79 is the last genre of the original ID3v1 list, and 80 begins the later additions.
  EXPECT_EQ(TSoundTagData::GenreName(80), "Folk");
  EXPECT_EQ(TSoundTagData::GenreName(125), "Dance Hall");
  EXPECT_EQ(TSoundTagData::GenreName(126), "none");
  // The parameter is signed, so a negative number must be caught as well as one past the end.
  EXPECT_EQ(TSoundTagData::GenreName(-5), "none");
  EXPECT_EQ(TSoundTagData::GenreName(127), "none");
}

// --- stored form ---

TOwnedObject<TSoundTagData> SampleTagData() {
  // The sample covers the cases that matter for storing: text outside ASCII, an empty value, a
  // category without tags and a negative kind.
  TOwnedObject<TSoundTagData> data(NewObject<TSoundTagData>());
  auto* v1 = NewObject<TFMODSoundTagCategory>("ID3v1");
  // Tags and categories are handed over as plain pointers, and nothing in the tests deletes them
  // afterwards.
  v1->Tags->Add(NewObject<TFMODSoundTag>("Title", "Grüße", 1));
  v1->Tags->Add(NewObject<TFMODSoundTag>("Genre", "", 1));
  data->Categories->Add(v1);
  data->Categories->Add(NewObject<TFMODSoundTagCategory>("leer"));
  auto* v2 = NewObject<TFMODSoundTagCategory>("ID3v2");
  v2->Tags->Add(NewObject<TFMODSoundTag>("Artist", "A", -7));
  data->Categories->Add(v2);
  return data;
}

// The stored form written value by value.
void WriteHandMadeTag(IOrvStream* s, const std::string& name, const std::string& value, std::int32_t kind) {
  // Each tag is a chunk of its own with name, value and the four bytes of the kind. This order is
  // part of the stored form.
  s->BeginWriteSubChunk();
  s->WriteString(name);
  s->WriteString(value);
  s->WriteBuffer(&kind, 4);
  s->EndWriteSubChunk();
}

TEST(SoundTagData, StoredFormRoundTripsAndReadsHandMadeBlocks) {
  TOwnedObject<TSoundTagData> source = SampleTagData();
  TMemoryOrvStream saved;
  ASSERT_TRUE(source->SaveToStream(saved.get()));

  TMemoryOrvStream hand;
  // The layout is an outer chunk with the number of categories, then one chunk per category. That
  // holds the name and an inner chunk with the number of tags, followed by the tag chunks.
  hand->BeginWriteSubChunk();
  hand->WriteInteger(3);
  // Names and counts repeat SampleTagData and must be changed together with it.
  for (const auto& [name, tags] : std::vector<std::pair<std::string, int>>{{"ID3v1", 2}, {"leer", 0}, {"ID3v2", 1}}) {
    hand->BeginWriteSubChunk();
    hand->WriteString(name);
    hand->BeginWriteSubChunk();
    hand->WriteInteger(tags);
    if (name == "ID3v1") {
      WriteHandMadeTag(hand.get(), "Title", "Grüße", 1);
      WriteHandMadeTag(hand.get(), "Genre", "", 1);
    } else if (name == "ID3v2") {
      WriteHandMadeTag(hand.get(), "Artist", "A", -7);
    }
    hand->EndWriteSubChunk();
    hand->EndWriteSubChunk();
  }
  hand->EndWriteSubChunk();
  // Comparing the bytes catches a change of the format that a round trip would miss, because
  // saving and loading could change in the same way.
  EXPECT_EQ(saved.Bytes(), hand.Bytes());

  TOwnedObject<TSoundTagData> read(NewObject<TSoundTagData>());
  // This category has to be gone after loading, which shows that loading replaces the contents and
  // does not add to them.
  read->Categories->Add(NewObject<TFMODSoundTagCategory>("alt"));
  ASSERT_TRUE(read->LoadFromStream(hand.Rewind()));
  EXPECT_EQ(SoundTagRows(*read), SoundTagRows(*source));
  // Loading must end exactly behind the block, so that whatever is stored after it can be read
  // next.
  EXPECT_EQ(hand->GetPosition(), static_cast<std::int64_t>(hand.Bytes().size()));
}

TEST(SoundTagData, DamagedBlocksKeepWhatWasReadAndGiveFalse) {
  // A count of tags beyond the block: the tags there are, then the end.
  TMemoryOrvStream longCount;
  longCount->BeginWriteSubChunk();
  longCount->WriteInteger(1);
  longCount->BeginWriteSubChunk();
  longCount->WriteString("ID3v1");
  longCount->BeginWriteSubChunk();
  // The count promises 2147483647 tags and only one follows. The loader has to stop at the end of
  // the chunk instead of going by the count.
  longCount->WriteInteger(0x7FFFFFFF);
  WriteHandMadeTag(longCount.get(), "Title", "T", 1);
  longCount->EndWriteSubChunk();
  longCount->EndWriteSubChunk();
  longCount->EndWriteSubChunk();
  TOwnedObject<TSoundTagData> read(NewObject<TSoundTagData>());
  EXPECT_FALSE(read->LoadFromStream(longCount.Rewind()));
  // False reports the damage, but the tag read before the end is kept.
  EXPECT_EQ(SoundTagRows(*read), (std::vector<TSoundTagRow>{{"ID3v1", "Title", "T", 1}}));

  // A tag whose kind is cut off is still appended; the next one reads.
  TMemoryOrvStream shortTag;
  shortTag->BeginWriteSubChunk();
  shortTag->WriteInteger(1);
  shortTag->BeginWriteSubChunk();
  shortTag->WriteString("ID3v1");
  shortTag->BeginWriteSubChunk();
  shortTag->WriteInteger(2);
  shortTag->BeginWriteSubChunk();
  shortTag->WriteString("Title");
  shortTag->WriteString("T");
  // Writes two bytes where the kind takes four. Since the tag has its own chunk, the damage ends
  // there and the next tag starts in the right place.
  shortTag->WriteWord(1);
  shortTag->EndWriteSubChunk();
  WriteHandMadeTag(shortTag.get(), "Year", "1999", 1);
  shortTag->EndWriteSubChunk();
  shortTag->EndWriteSubChunk();
  shortTag->EndWriteSubChunk();
  // The same object is used again, and the rows below show that the result of the first damaged
  // block has been replaced.
  EXPECT_FALSE(read->LoadFromStream(shortTag.Rewind()));
  EXPECT_EQ(SoundTagRows(*read),
            (std::vector<TSoundTagRow>{{"ID3v1", "Title", "T", 1}, {"ID3v1", "Year", "1999", 1}}));

  // Blocks cut short anywhere fail without reading past the data.
  TOwnedObject<TSoundTagData> source = SampleTagData();
  TMemoryOrvStream whole;
  ASSERT_TRUE(source->SaveToStream(whole.get()));
  const std::string bytes = whole.Bytes();
  // Tries each shorter length from 0 to one byte less than the whole. The full length is left out
  // because it would load.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    TMemoryOrvStream cut;
    EXPECT_FALSE(read->LoadFromStream(cut.Load(bytes.substr(0, size)))) << size;
  }
}

// --- the MP3 container ---

TEST_F(SoundTagFiles, MP3ContainerShowsTheID3v1TagsAndStoresThem) {
  const std::string file = MakeID3v1Mp3("song.mp3", {{"TIT2", "Titel"}, {"TPE1", "Sänger"}, {"TCON", "Jazz"}});
  IPtr<TTestFileOwner> owner = MakeRef<TTestFileOwner>(file);
  TOwnedObject<TMetaData> meta(NewObject<TMetaData>());
  // The owner supplies the file name from which the metadata is loaded.
  meta->SetOwner(Query<IInterface>(owner).get());
  meta->Load(true);
  IPtr<IInterfaceList> containers = meta->GetContainers();
  // The order is fixed: the MP3 container comes first, the one with the file information second.
  ASSERT_EQ(containers->GetCount(), 2);
  EXPECT_EQ(containers->GetAs<IInterfaceIdent>(0)->GetIdent(), MP3MetaDataIdent);
  EXPECT_EQ(containers->GetAs<IInterfaceIdent>(1)->GetIdent(), FileInfoMetaDataIdent);
  EXPECT_TRUE(meta->HasMetaData());
  // ID3v1 has a fixed set of fields, so the ones never set appear with empty values.
  const std::vector<TTagRow> expected = {{"ID3v1", "Title", "Titel"},   {"ID3v1", "Artist", "Sänger"},
                                         {"ID3v1", "Album", ""},        {"ID3v1", "Year", ""},
                                         {"ID3v1", "Comment", ""},      {"ID3v1", "Genre", "Jazz"}};
  IPtr<IMetaDataContainer> mp3 = containers->GetAs<IMetaDataContainer>(0);
  EXPECT_EQ(TagRows(mp3->GetTagLists().get()), expected);
  // The name is given in lower case, so the lookup has to ignore case.
  EXPECT_EQ(meta->GetValue("ID3v1", "artist"), "Sänger");

  // Stored with the document, read back without the file.
  TMemoryOrvStream stream;
  ASSERT_TRUE(meta->SaveToStream(stream.get()));
  // With the file gone, the tags read below can only come from the stream.
  std::filesystem::remove(file);
  TOwnedObject<TMetaData> read(NewObject<TMetaData>());
  read->SetOwner(Query<IInterface>(owner).get());
  ASSERT_TRUE(read->LoadFromStream(stream.Rewind()));
  ASSERT_EQ(read->GetContainers()->GetCount(), 2);
  EXPECT_EQ(TagRows(read->GetContainers()->GetAs<IMetaDataContainer>(0)->GetTagLists().get()), expected);
}

TEST_F(SoundTagFiles, MP3ContainerOfAnUntaggedOrBrokenFile) {
  TMP3MetaDataCreator creator;
  // The decision rests on the extension, in any case; none of these files exists.
  EXPECT_TRUE(creator.CanHandle("Lied.MP3"));
  EXPECT_FALSE(creator.CanHandle("Lied.mp2"));
  EXPECT_FALSE(creator.CanHandle("Lied.wav"));

  // A file whose tags cannot be read keeps its container, in state 2.
  IPtr<IInterfaceList> containers = NewInterfaceList();
  creator.AddContainers(FFolder.Write("broken.mp3", "kein MP3"), containers.get());
  ASSERT_EQ(containers->GetCount(), 1);
  IPtr<IMetaDataContainer> broken = containers->GetAs<IMetaDataContainer>(0);
  // Loaded and having data are separate: the attempt was made, but it gave nothing to show.
  EXPECT_TRUE(broken->IsLoaded());
  EXPECT_FALSE(broken->HasData());
  TMemoryOrvStream stream;
  ASSERT_TRUE(broken->SaveToStream(stream.get()));
  // Without data only the state byte is stored, and no block follows it.
  EXPECT_EQ(stream.Bytes(), std::string(1, '\2'));

  // An untagged file has data (one empty category) but no tag list.
  IPtr<TMP3MetaDataContainer> plain = MakeRef<TMP3MetaDataContainer>();
  ASSERT_TRUE(plain->LoadFromFile(MakeMp3("plain.mp3", {"-id3v2_version", "0", "-map_metadata", "-1"})));
  // The empty category counts as data, but a category without tags gives no tag list.
  EXPECT_TRUE(plain->HasData());
  EXPECT_EQ(plain->GetTagLists()->GetCount(), 0);

  // Stored states other than 1 read nothing more; a damaged block fails.
  IPtr<TMP3MetaDataContainer> read = MakeRef<TMP3MetaDataContainer>();
  // The length is passed because a plain literal would end at its zero byte and give an empty
  // string.
  EXPECT_TRUE(read->LoadFromStream(stream.Load(std::string("\0", 1))));
  EXPECT_TRUE(read->IsLoaded());
  EXPECT_FALSE(read->HasData());
  // State 1 announces a block, but the stream ends after four more bytes. Loading fails and the
  // container stays without data.
  EXPECT_FALSE(read->LoadFromStream(stream.Load(std::string("\1\x20\0\0\0", 5))));
  EXPECT_FALSE(read->HasData());
}

}  // namespace
